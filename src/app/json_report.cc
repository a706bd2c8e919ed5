#include "app/json_report.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "app/base64.h"

namespace edgecut {
namespace {

// Keys in the order a reader sees them in the documentation.
using Json = nlohmann::ordered_json;

// The library's own check, the one it would apply when writing the name.
bool valid_utf8(const std::string& text) {
  try {
    (void)Json(text).dump();
    return true;
  } catch (const Json::type_error&) {
    return false;
  }
}

Json named(const std::string& name, std::uint32_t page) {
  Json j;
  if (valid_utf8(name)) {
    j["file"] = name;
  } else {
    j["file_base64"] = base64(name);
  }
  if (page != 0) j["page"] = page;
  return j;
}

std::string box_record(Json j, const PageRun& run) {
  const Geometry& g = run.geometry;
  j["left"] = g.left;
  j["top"] = g.top;
  j["width"] = g.width;
  j["height"] = g.height;
  j["image_width"] = run.image_width;
  j["image_height"] = run.image_height;
  j["content"] = run.content;
  // Only where it happened, so that every other line stays as it was.
  if (run.cut) j["cut"] = true;
  return j.dump();
}

}  // namespace

std::string json_record(const std::string& name, const FileRun& run) {
  Json j = named(name, run.status.page());
  if (!run.status.ok()) {
    j["status"] = run.status.exit_status();
    j["error"] = run.status.file_message();
    return j.dump();
  }
  return box_record(std::move(j), run);
}

std::string json_page_record(const std::string& name, std::uint32_t page,
                             const PageRun& run) {
  return box_record(named(name, page), run);
}

}  // namespace edgecut
