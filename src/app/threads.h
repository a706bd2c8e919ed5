#ifndef EDGECUT_APP_THREADS_H_
#define EDGECUT_APP_THREADS_H_

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace edgecut {

// Worker threads with a small stack each. A worker needs little stack, and
// the 8 MiB a thread gets by default would, under a limit of address space
// (ulimit -v), take the room its pages need. Joined when destroyed.
// Under a limit of address space (ulimit -v) every thread's allocations go to
// the one heap: glibc would reserve 64 MiB of address space for each
// thread's own, which such a limit refuses, at every allocation. Call before
// any thread starts.
void share_one_heap_under_a_memory_limit();

// The threads a run may still start beside those at work: a batch of files
// leaves what its files do not take, and each worker's once it has no file
// left; the pages of a DCX file take what is spare, so that one document
// alone is cropped on every thread and a batch of them on no more threads
// than a batch of files.
void set_spare_threads(unsigned count);
// Up to `most` of the spare threads, now the caller's to start.
unsigned take_spare_threads(unsigned most);
void give_back_threads(unsigned count);

class ThreadGroup {
 public:
  // Enough for the deepest worker path with room to spare; see threads.cc.
  static constexpr std::size_t kStackSize = 512 * 1024;

  ThreadGroup() = default;
  ~ThreadGroup() { join(); }
  ThreadGroup(const ThreadGroup&) = delete;
  ThreadGroup& operator=(const ThreadGroup&) = delete;

  // Runs work on a new thread; false when the system has no thread or stack
  // to give, or no memory, and then work is not run.
  bool start(const std::function<void()>& work);

  std::size_t size() const { return threads.size(); }

  // Waits for every thread started.
  void join();

 private:
  std::vector<pthread_t> threads;
};

}  // namespace edgecut

#endif  // EDGECUT_APP_THREADS_H_
