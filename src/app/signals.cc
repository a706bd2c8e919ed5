#include "app/signals.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace edgecut {
namespace {

// A slot goes kFree -> kCreating -> kRecorded -> kFree in its owner's hands;
// the handler takes a recorded slot to kTaken and leaves it there, as the
// process is ending. Only the owner writes the name, and only in kCreating.
enum SlotState : int { kFree, kCreating, kRecorded, kTaken };

static_assert(std::atomic<int>::is_always_lock_free,
              "the handler may only touch lock-free atomics");

// The states apart from the names, and left to static zero (kFree) rather
// than a constructor, so that only the names in use are ever paged in: 256
// names of PATH_MAX bytes would otherwise add a megabyte to every run.
static_assert(kFree == 0, "free slots are the zero state");
std::atomic<int> g_states[kTemporarySlots];
char g_names[kTemporarySlots][PATH_MAX];

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t cleanup_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : kCleanupSignals) sigaddset(&set, signo);
  return set;
}

extern "C" void remove_temporaries_and_die(int signo) {
  for (int i = 0; i < kTemporarySlots; ++i) {
    int state = g_states[i].load(std::memory_order_acquire);
    // Another thread is between creating its file and recording the name,
    // with these signals held off; it gets there in a moment.
    while (state == kCreating) {
      state = g_states[i].load(std::memory_order_acquire);
    }
    if (state == kRecorded && g_states[i].compare_exchange_strong(
                                  state, kTaken, std::memory_order_acq_rel)) {
      unlink(g_names[i]);
    }
  }
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signo, &default_action, nullptr);
  // Still blocked while we run: it ends the process as soon as we return.
  raise(signo);
}

// Six letters and digits; O_EXCL makes a clash harmless, so the mixing only
// needs to make one unlikely.
void random_suffix(char* out) {
  static std::atomic<std::uint64_t> counter{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t x = static_cast<std::uint64_t>(now.tv_nsec) ^
                    (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                    (static_cast<std::uint64_t>(getpid()) << 42) ^
                    counter.fetch_add(0x9E3779B97F4A7C15u);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  x ^= x >> 31;
  static constexpr char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int i = 0; i < 6; ++i) {
    out[i] = kAlphabet[x % 62];
    x /= 62;
  }
}

// Claims a free slot for its owner; -1 when all are taken.
int claim_slot() {
  for (int i = 0; i < kTemporarySlots; ++i) {
    int expected = kFree;
    if (g_states[i].compare_exchange_strong(expected, kCreating,
                                            std::memory_order_acquire)) {
      return i;
    }
  }
  return -1;
}

// Fills in file, or sets errno; runs with the cleanup signals blocked on this
// thread, so the handler never waits on a slot of its own thread.
void create_in_slot(const std::string& prefix, mode_t mode,
                    TemporaryFile& file) {
  constexpr std::size_t kSuffix = 6;
  if (prefix.size() + kSuffix >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return;
  }
  const int slot = claim_slot();
  if (slot < 0) {
    errno = EMFILE;
    return;
  }
  char* const name = g_names[slot];
  std::memcpy(name, prefix.data(), prefix.size());
  name[prefix.size() + kSuffix] = '\0';
  for (int attempt = 0; attempt < 100; ++attempt) {
    random_suffix(name + prefix.size());
    const int fd =
        open(name, O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
    if (fd >= 0) {
      g_states[slot].store(kRecorded, std::memory_order_release);
      file.fd = fd;
      file.slot = slot;
      file.name = name;
      return;
    }
    if (errno != EEXIST && errno != EINTR) break;
  }
  const int saved = errno;
  g_states[slot].store(kFree, std::memory_order_release);
  errno = saved;
}

}  // namespace

bool ignore_sigpipe() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  return sigaction(SIGPIPE, &ignore, nullptr) == 0;
}

bool install_signal_handlers() {
  bool ok = ignore_sigpipe();
  struct sigaction cleanup {};
  cleanup.sa_handler = remove_temporaries_and_die;
  // One handler at a time per thread: a second signal waits for the first.
  cleanup.sa_mask = cleanup_signal_set();
  cleanup.sa_flags = SA_RESTART;
  for (int signo : kCleanupSignals) {
    struct sigaction old {};
    if (sigaction(signo, nullptr, &old) != 0) {
      ok = false;
      continue;
    }
    if (old.sa_handler == SIG_IGN) continue;
    if (sigaction(signo, &cleanup, nullptr) != 0) ok = false;
  }
  return ok;
}

TemporaryFile create_temporary(const std::string& prefix, mode_t mode) {
  TemporaryFile file;
  const sigset_t block = cleanup_signal_set();
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &block, &old);
  create_in_slot(prefix, mode, file);
  const int saved = errno;
  // A signal that came meanwhile is delivered here, and finds the name.
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = saved;
  return file;
}

void forget_temporary(int slot) {
  if (slot < 0 || slot >= kTemporarySlots) return;
  int expected = kRecorded;
  // Fails only when the handler has taken the slot; then it stays taken.
  g_states[slot].compare_exchange_strong(expected, kFree,
                                         std::memory_order_release);
}

}  // namespace edgecut
