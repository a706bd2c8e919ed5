#ifndef EDGECUT_APP_OPERANDS_H_
#define EDGECUT_APP_OPERANDS_H_

#include <string>
#include <vector>

#include "app/options.h"
#include "crop/status.h"

namespace edgecut {

// One file of a run: its input, and where its crop goes (empty for
// --report, which writes nothing).
struct Job {
  std::string input;
  std::string output;
  // Not ok: the file is refused so, before anything is opened.
  Status refused;
};

// What the operands mean under the settings.
struct JobList {
  enum class Form {
    kUsage,         // too few operands
    kSingle,        // IN OUT: the message alone, without the name
    kBatch,         // IN... DIR, -i IN..., --report IN...: "NAME: MESSAGE"
    kCollision,     // two inputs would be written to one output name
    kNotDirectory,  // IN... NAME with NAME no directory
  };
  Form form = Form::kUsage;
  std::vector<Job> jobs;
  // kCollision: that output name; kNotDirectory: the last operand.
  std::string named;
  bool names_an_input = false;  // kCollision: it is an input (--suffix)
};

// The name with suffix put before the extension of its last component
// (page.pcx -> page-cropped.pcx); a name without one (or only a leading dot)
// gets suffix at its end.
std::string with_suffix(const std::string& name, const std::string& suffix);

// --report, --in-place and --suffix take every operand as an input.
// Otherwise a last operand that names an existing directory takes the others
// as inputs, each written there under its base name, as cp does; else two
// operands are IN and OUT, and more are refused, so that a mistyped folder
// never makes the second input an output.
//
// With several outputs, each is compared by identity with every input before
// any file is written: one that is an input (its own, or another's through a
// link) is refused as the same file, and standard input, which has no name
// to write under or replace, as an input that cannot be opened.
JobList list_jobs(const Settings& settings);

}  // namespace edgecut

#endif  // EDGECUT_APP_OPERANDS_H_
