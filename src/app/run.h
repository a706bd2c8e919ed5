#ifndef EDGECUT_APP_RUN_H_
#define EDGECUT_APP_RUN_H_

namespace edgecut {

// One whole run of the command: reads the command line, crops or reports
// each file, writes every message, and returns the exit status.
int run_tool(int argc, char** argv);

}  // namespace edgecut

#endif  // EDGECUT_APP_RUN_H_
