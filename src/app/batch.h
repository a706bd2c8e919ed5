#ifndef EDGECUT_APP_BATCH_H_
#define EDGECUT_APP_BATCH_H_

#include <vector>

#include "app/operands.h"
#include "app/options.h"

namespace edgecut {

// Runs every job, on settings.jobs threads (0: one per processor this
// process may run on), never more than kMaxJobs nor than the descriptor limit
// has room for,
// each file a run of its own. Messages come in the order of the jobs
// whatever the order of completion: "NAME: MESSAGE" for a refused file,
// the box for --report, nothing for a written file. Returns the largest exit
// status of any file.
int run_batch(const std::vector<Job>& jobs, const Settings& settings);

}  // namespace edgecut

#endif  // EDGECUT_APP_BATCH_H_
