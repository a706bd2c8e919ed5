#include "app/messages.h"

#include <cstdio>

#include "app/option_table.h"

namespace edgecut {
namespace {

struct Entry {
  Outcome outcome;
  int status;
  const char* text;
};

#define EDGECUT_SHARED_OUTPUT \
  "Two inputs would be written to this file; nothing was written."
#define EDGECUT_TITLE "EDGECUT 0.1, by the edgecut developers"
#define EDGECUT_USAGE                            \
  "\n" EDGECUT_TITLE                             \
  "\n"                                           \
  "Crop white borders of PCX.NVT output files\n" \
  "\n"                                           \
  "Syntax:\tEDGECUT <orig_pcx_file> <new_pcx_file>"

// Batch scripts match these texts and statuses: change none of them.
constexpr Entry kEntries[] = {
    {Outcome::kDone, 0, ""},
    {Outcome::kUsage, 255, EDGECUT_USAGE},
    {Outcome::kCannotOpenInput, 255, "Cannot open input file."},
    {Outcome::kNotMonochrome, 2, "Invalid file format (monochrome PCX only)."},
    {Outcome::kCannotReadInput, 255, "Cannot read input file."},
    {Outcome::kSameFile, 255, "Input and output are the same file."},
    {Outcome::kTruncated, 3, "Input file is truncated."},
    {Outcome::kCannotCreateOutput, 255, "Cannot create output file."},
    {Outcome::kCannotWriteOutput, 255, "Cannot write output file."},
    // Closing a file we only read: nothing is said, the status tells.
    {Outcome::kCannotCloseInput, 255, ""},
    {Outcome::kCannotWriteTemporary, 255, "Cannot write temporary file."},
    {Outcome::kInputChanged, 255, "Input file changed during the run."},
    {Outcome::kTerminalOutput, 255, "Will not write an image to a terminal."},
    {Outcome::kOutOfMemory, 255, "Out of memory."},
    {Outcome::kCannotWriteReview, 255, "Cannot write review file."},
    {Outcome::kSharedOutput, 255, EDGECUT_SHARED_OUTPUT},
};

// Where a line must name the file, a silent outcome still needs words.
constexpr char kCannotCloseInput[] = "Cannot close input file.";

// The forms before the options: a lone `-` is a standard stream.
constexpr char kHelpForms[] = EDGECUT_TITLE
    "\n"
    "Crop white borders of PCX.NVT output files\n"
    "\n"
    "Usage: edgecut [OPTION]... IN.pcx OUT.pcx   crop one file\n"
    "       edgecut [OPTION]... IN.pcx... DIR    crop each into DIR, under "
    "its own name\n"
    "       edgecut -i [OPTION]... IN.pcx...     crop each file in place\n"
    "       edgecut -r [OPTION]... IN.pcx...     print each box, write "
    "nothing\n"
    "A lone - is standard input as IN, standard output as OUT.\n"
    "\n"
    "Options:\n";

constexpr char kTryHelp[] = " Try \"edgecut --help\".";

const Entry& entry(Outcome outcome) {
  for (const Entry& e : kEntries) {
    if (e.outcome == outcome) return e;
  }
  return kEntries[0];  // unreachable: every outcome has a row
}

}  // namespace

const char* message(Outcome outcome) { return entry(outcome).text; }

void say(const std::string& line, std::FILE* to) {
  const std::string whole = line + "\n";
  std::fwrite(whole.data(), 1, whole.size(), to);
  std::fflush(to);
}

int exit_status(Outcome outcome) { return entry(outcome).status; }

int report(Outcome outcome, std::FILE* to) {
  const Entry& e = entry(outcome);
  if (*e.text != '\0') say(e.text, to);
  return e.status;
}

const char* file_message(Outcome outcome) {
  const Entry& e = entry(outcome);
  return *e.text != '\0' ? e.text : kCannotCloseInput;
}

std::string shown_name(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (const char ch : name) {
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
        out += kHex[c >> 4];
        out += kHex[c & 15u];
      }
    }
  }
  return out;
}

int report_file(const std::string& name, Outcome outcome, std::FILE* to) {
  const Entry& e = entry(outcome);
  if (outcome == Outcome::kDone) return e.status;
  say(shown_name(name) + ": " + file_message(outcome), to);
  return e.status;
}

void report_geometry(const std::string& name, const Geometry& g,
                     std::FILE* to) {
  say(std::to_string(g.width) + "x" + std::to_string(g.height) + "+" +
          std::to_string(g.left) + "+" + std::to_string(g.top) + " " +
          shown_name(name),
      to);
}

std::string help_text() { return kHelpForms + options_help(); }

const char* collision_text() { return EDGECUT_SHARED_OUTPUT; }

const char* input_collision_text() {
  return "This input would be written over by a crop; nothing was written.";
}

const char* not_directory_text() {
  return "Not a directory; nothing was written.";
}

const char* version_line() { return EDGECUT_TITLE; }

std::string unknown_option_line(const std::string& given) {
  return "Unknown option \"" + given + "\"." + kTryHelp;
}

std::string missing_value_line(const std::string& option) {
  return "Option " + option + " needs a value." + kTryHelp;
}

std::string needless_value_line(const std::string& option) {
  return "Option " + option + " takes no value." + kTryHelp;
}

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

std::string no_input_files_line() {
  return std::string("No input files.") + kTryHelp;
}

}  // namespace edgecut
