#ifndef EDGECUT_APP_RUN_ONE_H_
#define EDGECUT_APP_RUN_ONE_H_

#include <string>

#include "app/cause.h"
#include "app/messages.h"
#include "app/options.h"
#include "crop/crop_rules.h"

namespace edgecut {

struct FileRun {
  Outcome outcome = Outcome::kDone;
  Geometry geometry;  // the box that was, or would be, written
  Cause cause;        // unless kDone: why, for -v
};

// One file: opens and checks the input, scans it, and writes its crop to
// `output` (nothing is written when `output` is null, as for --report).
// Prints nothing.
FileRun run_one(const std::string& input, const std::string* output,
                const Settings& settings);

}  // namespace edgecut

#endif  // EDGECUT_APP_RUN_ONE_H_
