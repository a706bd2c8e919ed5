#ifndef EDGECUT_APP_RUN_H_
#define EDGECUT_APP_RUN_H_

#include "app/messages.h"

namespace edgecut {

// One whole run of `edgecut IN OUT`: checks the arguments and the input,
// scans, writes the output, and tells how it ended. Writes nothing itself.
Outcome run_tool(int argc, const char* const* argv);

}  // namespace edgecut

#endif  // EDGECUT_APP_RUN_H_
