#ifndef EDGECUT_APP_BATCH_H_
#define EDGECUT_APP_BATCH_H_

#include <cstddef>
#include <cstdio>
#include <functional>
#include <shared_mutex>
#include <vector>

#include "app/limits.h"
#include "app/operands.h"
#include "app/options.h"
#include "app/review.h"
#include "app/run_one.h"

namespace edgecut {

// How each job's run is told, in job order whatever the order of
// completion: its line on `lines` (standard error where the image or the
// review goes to standard output), and its page to the review, if any.
struct Telling {
  std::FILE* lines = stdout;
  // "NAME: MESSAGE" for a refused file; false for the one file of IN OUT,
  // which is told by its message alone.
  bool named = true;
  Review* review = nullptr;
};

// Runs every job, on settings.jobs threads (0: one per processor this
// process may run on), never more than kMaxJobs nor than the descriptor limit
// has room for, each file a run of its own. Tells each run as it is due:
// the message of a refused file (and under -v its reason), the box for
// --report, a line of --json, nothing for a written file; then its page to
// the review, whose threads keep to a bounded number of pages ahead of it,
// so that the thumbnails waiting there stay few. Returns the largest exit
// status of any file.
int run_batch(const std::vector<Job>& jobs, const Settings& settings,
              const Telling& telling);

// The same with each job run by run_job(index) in place of run_one.
using JobRunner = std::function<FileRun(std::size_t index)>;
int run_batch(const std::vector<Job>& jobs, const Settings& settings,
              const JobRunner& run_job, const Telling& telling);

// Runs jobs beside each other, and one that ran out of memory beside others
// once more alone, so that a limit of memory (ulimit -v) that holds one page
// at a time slows a batch instead of failing its files.
class OneAtATime {
 public:
  FileRun run(const std::function<FileRun()>& job);

 private:
  std::shared_mutex gate;
};

// Runs work(i) for every i below count, on as many threads as a batch of
// count files takes with settings.jobs `jobs`, and at most `most`; prints
// nothing.
void for_each_index(std::size_t count, unsigned jobs,
                    const std::function<void(std::size_t)>& work,
                    unsigned most = kMaxJobs);

}  // namespace edgecut

#endif  // EDGECUT_APP_BATCH_H_
