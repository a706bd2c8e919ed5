#include "crop/status.h"

#include <cstring>

#include "edgecut/edgecut.h"

namespace edgecut {
namespace {

struct Entry {
  StatusCode code;
  int exit;
  const char* text;
};

#define EDGECUT_TITLE \
  "EDGECUT " EDGECUT_VERSION_STRING ", by the edgecut developers"

// Batch scripts match these texts and statuses: change none of them.
constexpr Entry kEntries[] = {
    {StatusCode::kOk, 0, ""},
    {StatusCode::kCannotOpenInput, 255, "Cannot open input file."},
    {StatusCode::kNotMonochrome, 2,
     "Invalid file format (monochrome PCX only)."},
    {StatusCode::kCannotReadInput, 255, "Cannot read input file."},
    {StatusCode::kSameFile, 255, "Input and output are the same file."},
    {StatusCode::kTruncated, 3, "Input file is truncated."},
    {StatusCode::kCannotWriteOutput, 255, "Cannot write output file."},
    {StatusCode::kCannotWriteTemporary, 255, "Cannot write temporary file."},
    {StatusCode::kOutOfMemory, 255, "Out of memory."},
    // Only the library is called with a null pointer or an unknown value.
    {StatusCode::kInvalidArgument, 255, "Invalid argument."},
    {StatusCode::kUsage, 255,
     "\n" EDGECUT_TITLE "\n"
     "Crop white borders of PCX.NVT output files\n"
     "\n"
     "Syntax:\tEDGECUT <orig_pcx_file> <new_pcx_file>"},
    {StatusCode::kCannotCreateOutput, 255, "Cannot create output file."},
    // Closing a file we only read: nothing is said, the status tells.
    {StatusCode::kCannotCloseInput, 255, ""},
    {StatusCode::kInputChanged, 255, "Input file changed during the run."},
    {StatusCode::kTerminalOutput, 255,
     "Will not write an image to a terminal."},
    {StatusCode::kCannotWriteReview, 255, "Cannot write review file."},
    {StatusCode::kSharedOutput, 255,
     "Two inputs would be written to this file; nothing was written."},
    {StatusCode::kLeftAsItIs, 0, ""},
    {StatusCode::kInvalidDcx, 255, "Invalid DCX directory."},
};

// Where a line must name the file, a silent status still needs words.
constexpr char kCannotCloseInput[] = "Cannot close input file.";
constexpr char kLeftAsItIs[] = "The output exists; left as it is.";

const Entry& entry(StatusCode code) {
  for (const Entry& e : kEntries) {
    if (e.code == code) return e;
  }
  return kEntries[0];  // unreachable: every code has a row
}

}  // namespace

const char* title_line() { return EDGECUT_TITLE; }

const char* status_message(StatusCode code) { return entry(code).text; }

int status_exit(StatusCode code) { return entry(code).exit; }

const char* Status::message() const { return status_message(what); }

const char* Status::file_message() const {
  if (what == StatusCode::kLeftAsItIs) return kLeftAsItIs;
  const char* text = message();
  return *text != '\0' || ok() ? text : kCannotCloseInput;
}

int Status::exit_status() const { return status_exit(what); }

std::string Status::reason() const {
  if (error != 0) return std::strerror(error);
  // Every refusal keeps a cause; should one not, its message stands in.
  return seen.empty() ? std::string(file_message()) : seen;
}

}  // namespace edgecut
