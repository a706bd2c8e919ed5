#include "app/batch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <utility>

#include "app/json_report.h"
#include "app/limits.h"
#include "app/messages.h"
#include "app/picture_store.h"
#include "app/progress.h"
#include "app/run_one.h"
#include "app/threads.h"

namespace edgecut {
namespace {

FileRun run_job(const Job& job, const Settings& settings) {
  if (!job.refused.ok()) {
    FileRun run;
    run.status = job.refused;
    return run;
  }
  // --report writes nothing; every other form has an output, even one
  // named "", which cannot be created.
  return run_one(job.input, settings.report ? nullptr : &job.output, settings);
}

// The runs finished so far: workers fill slots in any order, the printer
// waits for the next one in order.
struct Results {
  std::mutex lock;
  std::condition_variable changed;
  // Only the runs done and not yet told hold a FileRun, so that a long
  // batch costs a pointer a job.
  std::vector<std::unique_ptr<FileRun>> runs;
  std::vector<bool> done;
  std::size_t finished = 0;
  // The slot the printer waits for: only its filling wakes the printer,
  // which redraws the progress line on its own every tenth of a second.
  std::size_t awaited = 0;
  // With a review: the jobs done with, and how far ahead of them a thread
  // may start one.
  std::condition_variable room;
  std::size_t printed = 0;
  std::size_t ahead = static_cast<std::size_t>(-1);
};

// The processors this process may run on (taskset, cgroup cpusets), not all
// those online.
unsigned usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1u;
}

// The descriptors open now: the standard ones, the signal handler's, and
// whatever the caller left open to us.
unsigned descriptors_in_use() {
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return 8;
  unsigned n = 0;
  while (const dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') ++n;
  }
  closedir(d);
  return n > 0 ? n - 1 : 0;  // less the one reading the list
}

// A job holds its input, its output, and for a moment a second descriptor
// of the output or of its directory; more threads than the soft descriptor
// limit has room for would only turn files away as unopenable.
unsigned jobs_within_descriptor_limit() {
  constexpr rlim_t kPerJob = 4;
  constexpr rlim_t kSpare = 8;  // the main thread's own use
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 ||
      limit.rlim_cur == RLIM_INFINITY) {
    return kMaxJobs;
  }
  const rlim_t used = descriptors_in_use() + kSpare;
  if (limit.rlim_cur <= used + kPerJob) return 1;
  return static_cast<unsigned>(
      std::min<rlim_t>((limit.rlim_cur - used) / kPerJob, kMaxJobs));
}

// The address space this process uses now, in bytes; 0 when unknown.
std::uint64_t address_space_in_use() {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[64] = {};
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  const long page = ::sysconf(_SC_PAGESIZE);
  if (n <= 0 || page <= 0) return 0;
  char* end = nullptr;
  const unsigned long long pages = std::strtoull(text, &end, 10);
  return end != text ? pages * static_cast<std::uint64_t>(page) : 0;
}

// Under a limit of address space (ulimit -v), each thread takes its stack
// and the buffers of the page it holds from what is left, and this thread
// keeps its own share; threads that do not fit would only fail their files
// for want of memory. 0 leaves every job to this thread.
unsigned jobs_within_memory_limit() {
  // A page of text takes about a MiB on its way through; the rest is room
  // for more.
  constexpr std::uint64_t kPerJob = ThreadGroup::kStackSize + (3u << 20) / 2;
  constexpr std::uint64_t kOwnShare = 2u << 20;
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return kMaxJobs;
  }
  const std::uint64_t used = address_space_in_use() + kOwnShare;
  if (limit.rlim_cur <= used) return 0;
  return static_cast<unsigned>(
      std::min<std::uint64_t>((limit.rlim_cur - used) / kPerJob, kMaxJobs));
}

// The threads to use for `files` files; 0 when this thread must do them.
unsigned thread_count(unsigned asked, std::size_t files) {
  unsigned n = asked == 0 ? usable_processors() : asked;
  n = std::min({n, kMaxJobs, jobs_within_descriptor_limit()});
  n = std::min(n, jobs_within_memory_limit());
  if (n == 0) return 0;
  return static_cast<unsigned>(
      std::min<std::size_t>(n, std::max<std::size_t>(files, 1)));
}

// Out of memory, or a call that failed for want of it.
bool short_of_memory(const FileRun& run) {
  return run.status.code() == StatusCode::kOutOfMemory ||
         run.status.error_number() == ENOMEM;
}

}  // namespace

int run_batch(const std::vector<Job>& jobs, const Settings& settings,
              const Telling& telling) {
  return run_batch(
      jobs, settings, [&](std::size_t i) { return run_job(jobs[i], settings); },
      telling);
}

int run_batch(const std::vector<Job>& jobs, const Settings& settings,
              const JobRunner& run_job, const Telling& telling) {
  Progress progress(jobs.size(), stderr);
  std::FILE* const lines = telling.lines;
  Review* const review = telling.review;
  int status = 0;
  // What job i came to: its line, if it has one, and its page in the review.
  // A DCX file cropped whole: a line, and a card, for each of its pages.
  auto tell_pages = [&](std::size_t i, const FileRun& run) {
    for (std::size_t k = 0; k < run.pages.size(); ++k) {
      const PageRun& page = run.pages[k];
      const auto number = static_cast<std::uint32_t>(k + 1);
      if (settings.json) {
        progress.erase();
        say(json_page_record(jobs[i].input, number, page), lines);
      } else if (settings.report) {
        progress.erase();
        report_geometry(jobs[i].input, page.geometry, lines, number);
      }
      if (settings.verbose && page.cut) {
        progress.erase();
        tell_cut(jobs[i].input, number, stderr);
      }
      if (review != nullptr) {
        FileRun one;
        static_cast<PageRun&>(one) = page;
        if (!fetch_picture(&one.view)) review->fail();
        review->add(jobs, i, number, one);
      }
    }
  };
  auto tell = [&](std::size_t i, const FileRun& run) {
    if (run.document && run.status.ok()) {
      tell_pages(i, run);
      return;
    }
    if (settings.json) {
      progress.erase();
      say(json_record(jobs[i].input, run), lines);
      status = std::max(status, run.status.exit_status());
    } else if (settings.report && run.status.ok()) {
      progress.erase();
      report_geometry(jobs[i].input, run.geometry, lines);
    } else if (!telling.named) {
      status = std::max(status, report(run.status, telling.messages));
      if (settings.verbose) tell_reason(jobs[i].input, run.status, stderr);
    } else if (!run.status.ok()) {
      progress.erase();
      // That line is about the output, which two inputs share.
      const std::string& named = run.status.code() == StatusCode::kSharedOutput
                                     ? jobs[i].output
                                     : jobs[i].input;
      // A file left as it is (-n) is told only under -v.
      if (!run.status.fine()) {
        status =
            std::max(status, report_file(named, run.status, telling.messages));
      }
      if (settings.verbose) tell_reason(jobs[i].input, run.status, stderr);
    }
    if (settings.verbose && run.status.ok() && run.cut) {
      progress.erase();
      tell_cut(jobs[i].input, 0, stderr);
    }
    if (review == nullptr) return;
    // A picture that waits in the store (-u's) comes back only now, one
    // page at a time.
    if (run.view.stored_size == 0) {
      review->add(jobs, i, 0, run);
      return;
    }
    FileRun fetched = run;
    if (!fetch_picture(&fetched.view)) review->fail();
    review->add(jobs, i, 0, fetched);
  };

  // One job at a time: this thread does each and tells it at once, with no
  // thread to start and, for -j 1, no descriptors to count. So does a run
  // whose memory limit has room for no thread.
  const bool alone = jobs.size() <= 1 || settings.jobs == 1;
  const unsigned threads = alone ? 1 : thread_count(settings.jobs, jobs.size());
  // The threads the files leave are for the pages of a DCX file.
  const unsigned all =
      settings.jobs == 1 ? 1 : thread_count(settings.jobs, kMaxJobs);
  if (alone || threads == 0) {
    set_spare_threads(threads == 0 ? 0 : all - 1);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      progress.update(i);
      tell(i, run_job(i));
    }
    set_spare_threads(0);
    progress.erase();
    return status;
  }
  set_spare_threads(all > threads ? all - threads : 0);

  Results results;
  OneAtATime one_at_a_time;
  FileRun out_of_memory;
  out_of_memory.status = Status::system(StatusCode::kOutOfMemory, ENOMEM);
  results.runs.resize(jobs.size());
  results.done.assign(jobs.size(), false);
  std::atomic<std::size_t> next{0};

  // Threads only take the next index and store the run.
  auto work = [&]() {
    for (;;) {
      const std::size_t i = next.fetch_add(1);
      if (i >= jobs.size()) {
        give_back_threads(1);
        return;
      }
      if (review != nullptr) {
        std::unique_lock<std::mutex> wait(results.lock);
        results.room.wait(wait,
                          [&] { return i - results.printed < results.ahead; });
      }
      std::unique_ptr<FileRun> run;
      try {
        run = std::make_unique<FileRun>(
            one_at_a_time.run([&] { return run_job(i); }));
      } catch (const std::bad_alloc&) {
        // Told as out of memory: a null run.
      }
      bool awaited = false;
      {
        const std::lock_guard<std::mutex> hold(results.lock);
        results.runs[i] = std::move(run);
        results.done[i] = true;
        ++results.finished;
        awaited = i == results.awaited;
      }
      // Woken after the unlock, the printer does not block on the lock at
      // once.
      if (awaited) results.changed.notify_one();
    }
  };
  ThreadGroup workers;
  // Slack enough that a thread the system puts aside stalls no one.
  results.ahead = 64u + 16u * threads;
  for (unsigned t = 0; t < threads && workers.start(work); ++t) {
  }
  // Fewer threads than asked for still do every job; none: this one does,
  // with nothing to wait for.
  if (workers.size() == 0) {
    results.ahead = static_cast<std::size_t>(-1);
    work();
  }

  // Printing happens here, in operand order, on this thread alone.
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    std::unique_lock<std::mutex> hold(results.lock);
    while (!results.done[i]) {
      const std::size_t finished = results.finished;
      hold.unlock();
      progress.update(finished);
      hold.lock();
      if (!results.done[i]) {
        results.awaited = i;
        results.changed.wait_for(hold, std::chrono::milliseconds(100));
      }
    }
    const std::unique_ptr<FileRun> run = std::move(results.runs[i]);
    const std::size_t finished = results.finished;
    hold.unlock();
    tell(i, run ? *run : out_of_memory);
    if (review != nullptr) {
      hold.lock();
      results.printed = i + 1;
      hold.unlock();
      results.room.notify_all();
    }
    progress.update(finished);
  }
  workers.join();
  set_spare_threads(0);
  progress.erase();
  return status;
}

void for_each_index(std::size_t count, unsigned jobs,
                    const std::function<void(std::size_t)>& work,
                    unsigned most) {
  std::atomic<std::size_t> next{0};
  auto loop = [&]() {
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
      work(i);
    }
    give_back_threads(1);
  };
  ThreadGroup workers;
  const unsigned threads = std::min(thread_count(jobs, count), most);
  const unsigned all = jobs == 1 ? 1 : thread_count(jobs, kMaxJobs);
  set_spare_threads(all > threads ? all - threads : 0);
  for (unsigned t = 0; t < threads && workers.start(loop); ++t) {
  }
  // Fewer threads than asked for still do every index; none: this one does.
  if (workers.size() == 0) loop();
  workers.join();
  set_spare_threads(0);
}

FileRun OneAtATime::run(const std::function<FileRun()>& job) {
  {
    const std::shared_lock<std::shared_mutex> beside_others(gate);
    FileRun first = job();
    if (!short_of_memory(first)) return first;
  }
  // The others finish the jobs they hold and wait; whatever memory this
  // run may have is then this job's alone.
  const std::unique_lock<std::shared_mutex> alone(gate);
  return job();
}

}  // namespace edgecut
