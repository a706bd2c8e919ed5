#include "app/boxes_file.h"

#include <sys/types.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/base64.h"
#include "app/messages.h"
#include "lib/stdio_file.h"
#include "pcx/dcx.h"

namespace edgecut {
namespace {

using Json = nlohmann::json;

constexpr std::uint64_t kMaxCoordinate = 0xFFFFFFFFu;

// getline's buffer, which it grows as it likes.
struct LineBuffer {
  char* data = nullptr;
  std::size_t room = 0;
  LineBuffer() = default;
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;
  ~LineBuffer() { std::free(data); }
};

std::string quoted(const char* key) { return std::string("\"") + key + "\""; }

// A whole number from lo to hi under `key`, as --box takes them; "" when it
// is one, else why not.
std::string take_number(const Json& line, const char* key, std::uint64_t lo,
                        std::uint64_t hi, std::uint64_t* n) {
  const auto it = line.find(key);
  if (it == line.end()) return quoted(key) + " is missing";
  const Json& v = *it;
  if (!v.is_number()) return quoted(key) + " is not a number";
  const std::string range =
      " (" + std::to_string(lo) + " to " + std::to_string(hi) + ")";
  // JSON has one kind of number: 1e2 is the whole number 100.
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (std::floor(d) != d) {
      return quoted(key) + " is not a whole number: " + v.dump();
    }
    if (d < static_cast<double>(lo) || d > static_cast<double>(hi)) {
      return quoted(key) + " is out of range: " + v.dump() + range;
    }
    *n = static_cast<std::uint64_t>(d);
    return std::string();
  }
  if (!v.is_number_unsigned() || v.get<std::uint64_t>() < lo ||
      v.get<std::uint64_t>() > hi) {
    return quoted(key) + " is out of range: " + v.dump() + range;
  }
  *n = v.get<std::uint64_t>();
  return std::string();
}

// The input a line names, as the command line gave it: "file" as text, or
// "file_base64" for a name that is not.
std::string take_name(const Json& line, std::string* name) {
  const auto text = line.find("file");
  const auto bytes = line.find("file_base64");
  if (text != line.end() && bytes != line.end()) {
    return "both \"file\" and \"file_base64\"";
  }
  if (text != line.end()) {
    if (!text->is_string()) return "\"file\" is not a string";
    *name = text->get<std::string>();
    return std::string();
  }
  if (bytes == line.end()) return "\"file\" is missing";
  if (!bytes->is_string() || !from_base64(bytes->get<std::string>(), name)) {
    return "\"file_base64\" is not base64";
  }
  return std::string();
}

bool blank(const std::string& line) {
  return line.find_first_not_of(" \t\r") == std::string::npos;
}

// One line into the table; "" when it was taken (or passed over), else why
// not.
std::string take_line(const std::string& text, BoxTable* table) {
  if (blank(text)) return std::string();
  const Json line = Json::parse(text, nullptr, false);
  if (line.is_discarded()) return "not valid JSON";
  if (!line.is_object()) return "not a JSON object";
  // A refused file's line from --json: it has no box to give.
  if (line.contains("status") && !line.contains("left")) return std::string();
  std::string name;
  std::string why = take_name(line, &name);
  if (!why.empty()) return why;
  std::uint64_t page = 0;
  if (line.contains("page")) {
    why = take_number(line, "page", 1, kDcxMaxPages, &page);
    if (!why.empty()) return why;
  }
  std::uint64_t g[4] = {};
  const char* const keys[4] = {"left", "top", "width", "height"};
  for (std::size_t k = 0; k < 4; ++k) {
    why = take_number(line, keys[k], 0, kMaxCoordinate, &g[k]);
    if (!why.empty()) return why;
  }
  Geometry box;
  box.left = static_cast<std::uint32_t>(g[0]);
  box.top = static_cast<std::uint32_t>(g[1]);
  box.width = static_cast<std::uint32_t>(g[2]);
  box.height = static_cast<std::uint32_t>(g[3]);
  FileBoxes& boxes = table->at(name);
  if (page == 0) {
    boxes.whole = box;
  } else {
    boxes.pages[static_cast<std::uint32_t>(page)] = box;
  }
  return std::string();
}

}  // namespace

const Geometry* FileBoxes::box_of(std::uint32_t page) const {
  if (page == 0) {
    // A PCX file is a page of its own, the first.
    if (whole) return &*whole;
    const auto first = pages.find(1);
    return first != pages.end() ? &first->second : nullptr;
  }
  const auto own = pages.find(page);
  if (own != pages.end()) return &own->second;
  return whole ? &*whole : nullptr;
}

const FileBoxes* BoxTable::find(const std::string& input) const {
  const auto it = boxes.find(input);
  return it != boxes.end() ? &it->second : nullptr;
}

bool read_box_lines(std::FILE* in, const std::string& name, BoxTable* table,
                    std::string* error) {
  // getline takes a line of any length, NUL bytes and all.
  LineBuffer buffer;
  std::uint64_t number = 0;
  for (;;) {
    const ssize_t n = ::getline(&buffer.data, &buffer.room, in);
    if (n < 0) break;
    ++number;
    std::string text(buffer.data, static_cast<std::size_t>(n));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const std::string why = take_line(text, table);
    if (!why.empty()) {
      *error = boxes_line(name, number, why);
      return false;
    }
  }
  if (std::ferror(in) != 0) {
    *error = boxes_unreadable_line(name, errno);
    return false;
  }
  return true;
}

bool read_boxes_file(const std::string& path, BoxTable* table,
                     std::string* error) {
  if (path == "-") return read_box_lines(stdin, path, table, error);
  const File in(std::fopen(path.c_str(), "r"));
  if (!in) {
    *error = boxes_unreadable_line(path, errno);
    return false;
  }
  return read_box_lines(in.get(), path, table, error);
}

CropRules rules_with_box(const CropRules& rules, const Geometry* box) {
  if (box == nullptr) return rules;
  CropRules boxed = rules;
  boxed.box_given = true;
  boxed.given_box = *box;
  return boxed;
}

}  // namespace edgecut
