/*
 * Starts threads that each run their own copy of a work function, and keeps an atomic count of
 * threads still allowed. Starting never consults that count, so callers take from it first and
 * give back themselves. Joining waits for the whole group.
 */
#include "app/threads.h"

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <new>

namespace edgecut {
namespace {

std::atomic<unsigned> spare_threads{0};

extern "C" void* run_work(void* arg) {
  std::unique_ptr<std::function<void()>> work(
      static_cast<std::function<void()>*>(arg));
  (*work)();
  return nullptr;
}

}  // namespace

void set_spare_threads(unsigned count) { spare_threads.store(count); }

unsigned take_spare_threads(unsigned most) {
  unsigned spare = spare_threads.load();
  unsigned taken = 0;
  do {
    // With 3 spare and most 5, this takes 3 and leaves 0. A failed exchange reloads spare, so the
    // share is worked out afresh.
    taken = spare < most ? spare : most;
  } while (taken != 0 &&
           !spare_threads.compare_exchange_weak(spare, spare - taken));
  return taken;
}

void give_back_threads(unsigned count) { spare_threads.fetch_add(count); }

void share_one_heap_under_a_memory_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    (void)mallopt(M_ARENA_MAX, 1);
  }
}

// A worker's deepest stack is a page's review thumbnail being compressed by
// libpng and zlib, some tens of KiB; the passes keep their buffers on the
// heap.
bool ThreadGroup::start(const std::function<void()>& work) {
  std::unique_ptr<std::function<void()>> copy;
  try {
    // Room is made before the thread exists, so push_back below cannot throw and lose a running
    // thread.
    threads.reserve(threads.size() + 1);
    copy = std::make_unique<std::function<void()>>(work);
  } catch (const std::bad_alloc&) {
    return false;
  }
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread{};
  const bool ok = pthread_attr_setstacksize(&attr, kStackSize) == 0 &&
                  pthread_create(&thread, &attr, run_work, copy.get()) == 0;
  pthread_attr_destroy(&attr);
  if (!ok) return false;
  (void)copy.release();  // the thread's now
  threads.push_back(thread);
  return true;
}

void ThreadGroup::join() {
  for (pthread_t t : threads) pthread_join(t, nullptr);
  // Emptied so the destructor's join cannot join a thread twice.
  threads.clear();
}

}  // namespace edgecut
