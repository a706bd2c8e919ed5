/*
 * Words what the command tells its user. One group of functions prints to the stream its caller
 * passes, through say(), and some of these also return the exit status; the other group only
 * builds a line and leaves the printing to the caller. File names in reports go through
 * shown_name(), so that a control character in a name can neither break a line nor drive a
 * terminal.
 */
#include "app/messages.h"

#include <cstdio>
#include <cstring>

#include "app/option_table.h"

namespace edgecut {
namespace {

// The forms before the options: a lone `-` is a standard stream.
constexpr char kHelpForms[] =
    "\n"
    "Crop white borders of PCX.NVT output files\n"
    "\n"
    "Usage: edgecut [OPTION]... IN.pcx OUT.pcx   crop one file\n"
    "       edgecut [OPTION]... IN.pcx... DIR    crop each into DIR, under "
    "its own name\n"
    "       edgecut -i [OPTION]... IN.pcx...     crop each file in place\n"
    "       edgecut -r [OPTION]... IN.pcx...     print each box, write "
    "nothing\n"
    "       edgecut --suffix=TEXT [OPTION]... IN.pcx...\n"
    "                                          crop each beside itself, "
    "TEXT\n"
    "                                          before its extension\n"
    "A lone - is standard input as IN, standard output as OUT.\n"
    "\n"
    "Options:\n";

// Starts with a space because it follows a finished sentence on the same line.
constexpr char kTryHelp[] = " Try \"edgecut --help\".";

}  // namespace

// The line end is joined on first so that the line goes out in one fwrite, which locks the stream:
// lines from several threads do not mix. The flush shows it at once, even when the stream is a
// buffered file or pipe.
void say(const std::string& line, std::FILE* to) {
  const std::string whole = line + "\n";
  std::fwrite(whole.data(), 1, whole.size(), to);
  std::fflush(to);
}

// Page 0 stands for no page and gives an empty prefix; page 3 gives "page 3: ".
std::string page_prefix(const Status& status) {
  if (status.page() == 0) return std::string();
  return "page " + std::to_string(status.page()) + ": ";
}

// A status with an empty message prints nothing, but its exit status is still returned.
int report(const Status& status, std::FILE* to) {
  const char* text = status.message();
  if (*text != '\0') say(page_prefix(status) + text, to);
  return status.exit_status();
}

// For display only: a backslash in the name passes unchanged, so the result cannot be reliably
// turned back into the name.
std::string shown_name(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (const char ch : name) {
    // Where char is signed, bytes from 0x80 up would be negative and be escaped as control
    // characters; unsigned, they pass, and UTF-8 names stay readable.
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != 0x7F) {
      out += ch;
      continue;
    }
    switch (c) {
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\v':
        out += "\\v";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\r':
        out += "\\r";
        break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\x";
        // High half first, always two digits: byte 0x1B gives 1 and 11, so \x1b.
        out += kHex[c >> 4];
        out += kHex[c & 15u];
      }
    }
  }
  return out;
}

int report_file(const std::string& name, const Status& status, std::FILE* to) {
  if (status.ok()) return status.exit_status();
  say(shown_name(name) + ": " + page_prefix(status) + status.file_message(),
      to);
  return status.exit_status();
}

void tell_reason(const std::string& input, const Status& status,
                 std::FILE* to) {
  if (status.ok()) return;
  // The reason may quote a name too.
  say("edgecut: " + shown_name(status.file().empty() ? input : status.file()) +
          ": " + page_prefix(status) + shown_name(status.reason()),
      to);
}

// Size first, then offset: width 600, height 400, left 10 and top 20 give "600x400+10+20".
std::string geometry_text(const Geometry& g) {
  return std::to_string(g.width) + "x" + std::to_string(g.height) + "+" +
         std::to_string(g.left) + "+" + std::to_string(g.top);
}

// A page other than 0 follows the name in brackets, as in "600x400+10+20 a.dcx[2]".
void report_geometry(const std::string& name, const Geometry& g, std::FILE* to,
                     std::uint32_t page) {
  say(geometry_text(g) + " " + shown_name(name) +
          (page != 0 ? "[" + std::to_string(page) + "]" : std::string()),
      to);
}

// The parentheses matter: the title is a C string, and two of those cannot be added, so the forms
// must first join the options' std::string.
std::string help_text() { return title_line() + (kHelpForms + options_help()); }

// Taken from the status table, so that this text and the status's own message cannot drift apart.
const char* collision_text() {
  return status_message(StatusCode::kSharedOutput);
}

const char* input_collision_text() {
  return "This input would be written over by a crop; nothing was written.";
}

const char* not_directory_text() {
  return "Not a directory; nothing was written.";
}

const char* version_line() { return title_line(); }

std::string unknown_option_line(const std::string& given) {
  return "Unknown option \"" + given + "\"." + kTryHelp;
}

std::string missing_value_line(const std::string& option) {
  return "Option " + option + " needs a value." + kTryHelp;
}

std::string needless_value_line(const std::string& option) {
  return "Option " + option + " takes no value." + kTryHelp;
}

// `allowed` comes without a full stop, which is added here.
std::string bad_value_line(const std::string& option, const std::string& value,
                           const char* allowed) {
  return "Bad value \"" + value + "\" for option " + option + ": " + allowed +
         "." + kTryHelp;
}

std::string conflicting_options_line(const char* a, const char* b) {
  return std::string("Options ") + a + " and " + b +
         " cannot be used together." + kTryHelp;
}

std::string review_on_stdout_line() {
  return std::string(
             "Options --review=- and the output - cannot both write to "
             "standard output.") +
         kTryHelp;
}

std::string boxes_line(const std::string& file, std::uint64_t line,
                       const std::string& reason) {
  return shown_name(file) + ":" + std::to_string(line) + ": " +
         shown_name(reason);
}

// Takes the error number as an argument, so the caller can save errno before other calls change
// it.
std::string boxes_unreadable_line(const std::string& file, int error_number) {
  return shown_name(file) + ": " + std::strerror(error_number);
}

std::string needs_option_line(const char* option, const char* needed) {
  return std::string("Option ") + option + " needs " + needed + "." + kTryHelp;
}

// A notice beside a result, not a refusal: it returns nothing and leaves the exit status to
// others.
void tell_cut(const std::string& input, std::uint32_t page, std::FILE* to) {
  say("edgecut: " + shown_name(input) + ": " +
          (page != 0 ? "page " + std::to_string(page) + ": " : std::string()) +
          "its content reaches past the book's box, and was cut there",
      to);
}

std::string no_input_files_line() {
  return std::string("No input files.") + kTryHelp;
}

}  // namespace edgecut
