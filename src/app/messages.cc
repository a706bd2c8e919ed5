#include "app/messages.h"

#include <cstdio>

namespace edgecut {
namespace {

struct Entry {
  Outcome outcome;
  int status;
  const char* text;
};

// Batch scripts match these texts and statuses: change none of them.
constexpr Entry kEntries[] = {
    {Outcome::kDone, 0, ""},
    {Outcome::kUsage, 255,
     "\n"
     "EDGECUT 0.1, by the edgecut developers\n"
     "Crop white borders of PCX.NVT output files\n"
     "\n"
     "Syntax:\tEDGECUT <orig_pcx_file> <new_pcx_file>"},
    {Outcome::kCannotOpenInput, 255, "Cannot open input file."},
    {Outcome::kNotMonochrome, 2, "Invalid file format (monochrome PCX only)."},
    {Outcome::kCannotReadInput, 255, "Cannot read input file."},
    {Outcome::kSameFile, 255, "Input and output are the same file."},
    {Outcome::kTruncated, 3, "Input file is truncated."},
    {Outcome::kCannotCreateOutput, 255, "Cannot create output file."},
    {Outcome::kCannotWriteOutput, 255, "Cannot write output file."},
    // Closing a file we only read; its result is the status, as always.
    {Outcome::kCannotCloseInput, 255, ""},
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
