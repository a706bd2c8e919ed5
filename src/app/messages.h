#ifndef EDGECUT_APP_MESSAGES_H_
#define EDGECUT_APP_MESSAGES_H_

namespace edgecut {

// How a run ended; messages.cc gives each its text and exit status.
enum class Outcome {
  kDone,
  kUsage,
  kCannotOpenInput,
  kNotMonochrome,
  kCannotReadInput,
  kSameFile,
  kTruncated,
  kCannotCreateOutput,
  kCannotWriteOutput,
  kCannotCloseInput,
};

// The text written to standard output for an outcome, without its final line
// end; empty when nothing is written.
const char* message(Outcome outcome);

int exit_status(Outcome outcome);

// Writes the outcome's text, if any, as one line on standard output (never
// on standard error) and returns its exit status.
int report(Outcome outcome);

}  // namespace edgecut

#endif  // EDGECUT_APP_MESSAGES_H_
