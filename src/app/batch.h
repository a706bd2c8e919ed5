#ifndef EDGECUT_APP_BATCH_H_
#define EDGECUT_APP_BATCH_H_

#include <cstddef>
#include <functional>
#include <shared_mutex>
#include <vector>

#include "app/limits.h"
#include "app/operands.h"
#include "app/options.h"
#include "app/review.h"
#include "app/run_one.h"

namespace edgecut {

// Runs every job, on settings.jobs threads (0: one per processor this
// process may run on), never more than kMaxJobs nor than the descriptor limit
// has room for,
// each file a run of its own. Messages come in the order of the jobs
// whatever the order of completion: "NAME: MESSAGE" for a refused file,
// the box for --report, nothing for a written file. Returns the largest exit
// status of any file. With a review, each page goes to it in the same order,
// and the threads keep to a bounded number of pages ahead of it, so that
// the thumbnails waiting there stay few.
int run_batch(const std::vector<Job>& jobs, const Settings& settings,
              Review* review = nullptr);

// The same with each job run by run_job(index) in place of run_one.
using JobRunner = std::function<FileRun(std::size_t index)>;
int run_batch(const std::vector<Job>& jobs, const Settings& settings,
              const JobRunner& run_job, Review* review = nullptr);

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
