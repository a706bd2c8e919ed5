#ifndef EDGECUT_APP_OPERANDS_H_
#define EDGECUT_APP_OPERANDS_H_

#include <string>
#include <vector>

#include "app/options.h"

namespace edgecut {

// One file of a run: its input, and where its crop goes (empty for
// --report, which writes nothing).
struct Job {
  std::string input;
  std::string output;
  // Standard input has no name to write under or to replace.
  bool nameless = false;
};

// What the operands mean under the settings.
struct JobList {
  enum class Form {
    kUsage,      // too few operands
    kSingle,     // IN OUT: messages as they always were
    kSeveral,    // IN... DIR, -i IN..., --report IN...: "NAME: MESSAGE"
    kCollision,  // two inputs would be written to one output name
  };
  Form form = Form::kUsage;
  std::vector<Job> jobs;
  std::string collision;        // for kCollision: that output name
  bool names_an_input = false;  // it is an input of the run (--suffix)
};

// The name with suffix put before the extension of its last component
// (page.pcx -> page-cropped.pcx); a name without one (or only a leading dot)
// gets suffix at its end.
std::string with_suffix(const std::string& name, const std::string& suffix);

// --report, --in-place and --suffix take every operand as an input. Otherwise,
// with two operands or more, a last operand that names an existing directory
// takes the others as inputs, each written there under its base name, as cp
// does; else the first two are IN and OUT and the rest are ignored.
JobList list_jobs(const Settings& settings);

}  // namespace edgecut

#endif  // EDGECUT_APP_OPERANDS_H_
