#include "app/messages.h"

#include <cstdio>

namespace edgecut {
namespace {

struct Entry {
  Outcome outcome;
  int status;
  const char* text;
};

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
    // Closing a file we only read; its result is the status, as always.
    {Outcome::kCannotCloseInput, 255, ""},
    {Outcome::kCannotWriteTemporary, 255, "Cannot write temporary file."},
    {Outcome::kOutOfMemory, 255, "Out of memory."},
};

// Where a line must name the file, a silent outcome still needs words.
constexpr char kCannotCloseInput[] = "Cannot close input file.";

constexpr char kHelp[] = EDGECUT_USAGE
    "\n"
    "\n"
    "  -p, --pixels             crop to the pixel, not to whole bytes\n"
    "  -b, --background=COLOUR  white (the default), black, or auto: the\n"
    "                           colour of the top-left pixel\n"
    "  -m, --margin=N           keep up to N background pixels on each "
    "cropped\n"
    "                           side (0 to 65535)\n"
    "  -s, --sides=SIDES        crop only these sides, any of l r t b (lrtb)\n"
    "  -r, --report             write nothing; print WIDTHxHEIGHT+LEFT+TOP "
    "NAME\n"
    "                           for every file named\n"
    "  -i, --in-place           replace every file named by its crop\n"
    "  -j, --jobs=N             crop N files at once (one per processor)\n"
    "  -h, --help               show this text\n"
    "  -V, --version            show the title line";

constexpr char kTryHelp[] = " Try \"edgecut --help\".";

const Entry& entry(Outcome outcome) {
  for (const Entry& e : kEntries) {
    if (e.outcome == outcome) return e;
  }
  return kEntries[0];  // unreachable: every outcome has a row
}

std::string option_name(int short_name, const char* long_name) {
  return std::string("--") + long_name + " (-" + static_cast<char>(short_name) +
         ")";
}

const char* allowed_values(int short_name) {
  switch (short_name) {
    case 'b':
      return "white, black or auto";
    case 'm':
      return "a number from 0 to 65535";
    case 's':
      return "one or more of the letters l, r, t, b";
    case 'j':
      return "a number from 1 to 256";
    default:
      return "";
  }
}

}  // namespace

const char* message(Outcome outcome) { return entry(outcome).text; }

int exit_status(Outcome outcome) { return entry(outcome).status; }

void say(const std::string& line, std::FILE* to) {
  const std::string whole = line + "\n";
  std::fwrite(whole.data(), 1, whole.size(), to);
  std::fflush(to);
}

int report(Outcome outcome, std::FILE* to) {
  const Entry& e = entry(outcome);
  if (*e.text != '\0') say(e.text, to);
  return e.status;
}

int report_file(const std::string& name, Outcome outcome, std::FILE* to) {
  const Entry& e = entry(outcome);
  if (outcome == Outcome::kDone) return e.status;
  say(name + ": " + (*e.text != '\0' ? e.text : kCannotCloseInput), to);
  return e.status;
}

void report_geometry(const std::string& name, const Geometry& g,
                     std::FILE* to) {
  say(std::to_string(g.width) + "x" + std::to_string(g.height) + "+" +
          std::to_string(g.left) + "+" + std::to_string(g.top) + " " + name,
      to);
}

const char* help_text() { return kHelp; }

const char* collision_text() {
  return "Two inputs would be written to this file; nothing was written.";
}

const char* version_line() { return EDGECUT_TITLE; }

std::string unknown_option_line(const std::string& given) {
  return "Unknown option \"" + given + "\"." + kTryHelp;
}

std::string missing_value_line(int short_name, const char* long_name) {
  return "Option " + option_name(short_name, long_name) + " needs a value." +
         kTryHelp;
}

std::string needless_value_line(int short_name, const char* long_name) {
  return "Option " + option_name(short_name, long_name) + " takes no value." +
         kTryHelp;
}

std::string bad_value_line(int short_name, const char* long_name,
                           const char* value) {
  return "Bad value \"" + std::string(value) + "\" for option " +
         option_name(short_name, long_name) + ": " +
         allowed_values(short_name) + "." + kTryHelp;
}

std::string conflicting_options_line(const char* a, const char* b) {
  return std::string("Options ") + a + " and " + b +
         " cannot be used together." + kTryHelp;
}

}  // namespace edgecut
