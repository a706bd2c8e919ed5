#include "app/messages.h"

#include <cstdio>

namespace edgecut {
namespace {

struct Entry {
  Outcome outcome;
  const char* text;
  int status;
};

// Batch scripts match these texts and statuses: change none of them.
constexpr Entry kEntries[] = {
    {Outcome::kDone, "", 0},
    {Outcome::kUsage,
     "\n"
     "EDGECUT 0.1, by the edgecut developers\n"
     "Crop white borders of PCX.NVT output files\n"
     "\n"
     "Syntax:\tEDGECUT <orig_pcx_file> <new_pcx_file>",
     255},
    {Outcome::kCannotOpenInput, "Cannot open input file.", 255},
    {Outcome::kNotMonochrome, "Invalid file format (monochrome PCX only).", 2},
    {Outcome::kCannotReadInput, "Cannot read input file.", 255},
    {Outcome::kSameFile, "Input and output are the same file.", 255},
    {Outcome::kTruncated, "Input file is truncated.", 3},
    {Outcome::kCannotCreateOutput, "Cannot create output file.", 255},
    {Outcome::kCannotWriteOutput, "Cannot write output file.", 255},
    // Closing a file we only read; its result is the status, as always.
    {Outcome::kCannotCloseInput, "", 255},
};

const Entry& entry(Outcome outcome) {
  for (const Entry& e : kEntries) {
    if (e.outcome == outcome) return e;
  }
  return kEntries[0];  // unreachable: every outcome has a row
}

}  // namespace

const char* message(Outcome outcome) { return entry(outcome).text; }

int exit_status(Outcome outcome) { return entry(outcome).status; }

int report(Outcome outcome) {
  const Entry& e = entry(outcome);
  if (*e.text != '\0') {
    std::fputs(e.text, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }
  return e.status;
}

}  // namespace edgecut
