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
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace edgecut {
namespace {

// A slot goes kFree -> kCreating -> kRecorded (a name) or kWriting (an
// output written in place, by its descriptor) -> kFree in its owner's hands;
// a written one goes to kBusy for each write and back. The handler takes a
// recorded or written slot to kTaken and leaves it there, as the process is
// ending; a busy one it waits for, so that no write lands after it has
// emptied the file. Only the owner writes the name or descriptor, and only
// in kCreating.
enum SlotState : int { kFree, kCreating, kRecorded, kWriting, kBusy, kTaken };

static_assert(std::atomic<int>::is_always_lock_free,
              "the handler may only touch lock-free atomics");
static_assert(std::atomic<bool>::is_always_lock_free,
              "the handler may only touch lock-free atomics");

// The states apart from the names, and left to static zero (kFree) rather
// than a constructor. A slot's room for its name is allocated the first time
// the slot is used and kept for the run: 256 names of PATH_MAX bytes in the
// binary's own data would add a megabyte to the least a run needs, which a
// limit of address space (ulimit -v) counts before the first instruction.
static_assert(kFree == 0, "free slots are the zero state");
std::atomic<int> g_states[kTemporarySlots];
char* g_names[kTemporarySlots];
int g_descriptors[kTemporarySlots];

// Set by the handler before it looks at any slot; a slot claimed after that
// is given back unused, so no file appears behind the handler's back.
std::atomic<bool> g_dying{false};

// /dev/null, opened at the start above the standard descriptors: the handler
// puts it under standard output and error, so that what its cleanup makes
// fail in other threads is never reported.
int g_quiet = -1;

// How long the handler waits for other threads to finish creating a file, or
// a write to one written in place. Either takes microseconds to
// milliseconds; only a hung file system takes this long.
constexpr long kCreatingWaitNs = 2'000'000'000L;

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t cleanup_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : kCleanupSignals) sigaddset(&set, signo);
  return set;
}

long nanoseconds_since(const timespec& start) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1'000'000'000L +
         (now.tv_nsec - start.tv_nsec);
}

extern "C" void remove_temporaries_and_die(int signo) {
  if (g_quiet >= 0) {
    (void)dup2(g_quiet, STDOUT_FILENO);
    (void)dup2(g_quiet, STDERR_FILENO);
  }
  g_dying.store(true, std::memory_order_seq_cst);
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (int i = 0; i < kTemporarySlots; ++i) {
    int state = g_states[i].load(std::memory_order_seq_cst);
    for (;;) {
      // Another thread is between creating its file and recording the name,
      // or in the middle of a write, with these signals held off; it gets
      // there in a moment, unless its file system hangs.
      while ((state == kCreating || state == kBusy) &&
             nanoseconds_since(start) < kCreatingWaitNs) {
        const timespec pause{0, 100'000};
        nanosleep(&pause, nullptr);
        state = g_states[i].load(std::memory_order_seq_cst);
      }
      if (state != kRecorded && state != kWriting && state != kBusy) break;
      // A write that outlasts the wait is a hung file system's: the file is
      // emptied all the same, as the best left to do.
      if (g_states[i].compare_exchange_strong(state, kTaken,
                                              std::memory_order_seq_cst)) {
        // A file written in place has lost its old bytes already; what is
        // left must not pass for an image.
        if (state == kRecorded) unlink(g_names[i]);
        if (state != kRecorded) (void)ftruncate(g_descriptors[i], 0);
        break;
      }
      // The owner moved it on meanwhile (a write begun or ended, a file
      // finished): the state it holds now, in `state`, is looked at again.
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

// Claims a free slot for its owner; -1 with errno when all are taken or the
// process is ending (EINTR: no new file may appear then).
int claim_slot() {
  for (int i = 0; i < kTemporarySlots; ++i) {
    int expected = kFree;
    if (g_states[i].compare_exchange_strong(expected, kCreating,
                                            std::memory_order_seq_cst)) {
      // After the claim: either the handler sees the slot, or we see it.
      if (g_dying.load(std::memory_order_seq_cst)) {
        g_states[i].store(kFree, std::memory_order_seq_cst);
        errno = EINTR;
        return -1;
      }
      return i;
    }
  }
  errno = EMFILE;
  return -1;
}

// Fills in file, or sets errno; runs with the cleanup signals blocked on this
// thread, so the handler never waits on a slot of its own thread. make(name)
// makes the file under name, failing with EEXIST where one is there, and
// returns its descriptor or -1.
template <typename Make>
void make_in_slot(const std::string& prefix, TemporaryFile& file, Make make) {
  constexpr std::size_t kSuffix = 6;
  if (prefix.size() + kSuffix >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return;
  }
  const int slot = claim_slot();
  if (slot < 0) return;
  // Only the owner of a claimed slot sets its room; the handler looks at it
  // only once the slot is recorded, after the store below.
  if (g_names[slot] == nullptr) {
    g_names[slot] = static_cast<char*>(std::malloc(PATH_MAX));
    if (g_names[slot] == nullptr) {
      g_states[slot].store(kFree, std::memory_order_seq_cst);
      errno = ENOMEM;
      return;
    }
  }
  char* const name = g_names[slot];
  std::memcpy(name, prefix.data(), prefix.size());
  name[prefix.size() + kSuffix] = '\0';
  for (int attempt = 0; attempt < 100; ++attempt) {
    random_suffix(name + prefix.size());
    const int fd = make(name);
    if (fd >= 0) {
      g_states[slot].store(kRecorded, std::memory_order_seq_cst);
      file.fd = fd;
      file.slot = slot;
      // Sized before the file existed: nothing here may throw.
      file.name.replace(file.name.size() - kSuffix, kSuffix,
                        name + prefix.size(), kSuffix);
      return;
    }
    if (errno != EEXIST && errno != EINTR) break;
    if (g_dying.load(std::memory_order_seq_cst)) break;
  }
  const int saved = errno;
  g_states[slot].store(kFree, std::memory_order_seq_cst);
  errno = saved;
}

// The path under /proc through which an unnamed file's descriptor can be
// linked: linkat with AT_EMPTY_PATH would need CAP_DAC_READ_SEARCH.
void descriptor_path(int fd, char (&path)[32]) {
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
}

// Runs fn with the cleanup signals blocked on this thread, so that the
// handler never waits on a slot of its own thread; errno passes through.
template <typename Fn>
void with_cleanup_signals_blocked(Fn fn) {
  const sigset_t block = cleanup_signal_set();
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &block, &old);
  fn();
  const int saved = errno;
  // A signal that came meanwhile is delivered here, and finds the slot.
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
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
  // A file-size limit makes a write fail with EFBIG, like a full disk,
  // instead of ending the process with our temporary file left behind.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  if (sigaction(SIGXFSZ, &ignore, nullptr) != 0) ok = false;
  if (g_quiet < 0) {
    // Above the standard descriptors, which may be closed and are not ours.
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    g_quiet = fd > STDERR_FILENO ? fd : fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (fd >= 0 && fd <= STDERR_FILENO) close(fd);
  }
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
  // The name's room is taken before any file exists, so that running out of
  // memory cannot leave one unrecorded.
  file.name = prefix + "XXXXXX";
  with_cleanup_signals_blocked([&] {
    make_in_slot(prefix, file, [mode](const char* name) {
      return open(name, O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode);
    });
  });
  if (file.fd < 0) {
    const int saved = errno;
    file.name.clear();
    errno = saved;
  }
  return file;
}

bool can_link_unnamed() {
  static const bool usable = access("/proc/self/fd", X_OK) == 0;
  return usable;
}

bool link_unnamed(int fd, const char* name) {
  char path[32];
  descriptor_path(fd, path);
  return linkat(AT_FDCWD, path, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0;
}

TemporaryFile link_temporary(int fd, const std::string& prefix) {
  TemporaryFile file;
  file.name = prefix + "XXXXXX";
  char path[32];
  descriptor_path(fd, path);
  with_cleanup_signals_blocked([&] {
    make_in_slot(prefix, file, [fd, &path](const char* name) {
      return linkat(AT_FDCWD, path, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0
                 ? fd
                 : -1;
    });
  });
  if (file.fd < 0) {
    const int saved = errno;
    file.name.clear();
    errno = saved;
  }
  return file;
}

int record_direct_output(int fd) {
  int slot = -1;
  with_cleanup_signals_blocked([&] {
    slot = claim_slot();
    if (slot < 0) return;
    g_descriptors[slot] = fd;
    g_states[slot].store(kWriting, std::memory_order_seq_cst);
  });
  return slot;
}

bool write_direct_output(int slot, int fd, const void* data, std::size_t n) {
  if (slot < 0 || slot >= kTemporarySlots) {
    errno = EBADF;
    return false;
  }
  bool ok = false;
  with_cleanup_signals_blocked([&] {
    int expected = kWriting;
    // Taken: the handler has emptied the file, and it stays empty.
    if (!g_states[slot].compare_exchange_strong(expected, kBusy,
                                                std::memory_order_seq_cst)) {
      errno = EINTR;
      return;
    }
    const auto* p = static_cast<const char*>(data);
    ok = true;
    while (n > 0) {
      const ssize_t done = ::write(fd, p, n);
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) {
        if (done == 0) errno = EIO;
        ok = false;
        break;
      }
      p += done;
      n -= static_cast<std::size_t>(done);
    }
    const int saved = errno;
    expected = kBusy;
    g_states[slot].compare_exchange_strong(expected, kWriting,
                                           std::memory_order_seq_cst);
    errno = saved;
  });
  return ok;
}

void forget_temporary(int slot) {
  if (slot < 0 || slot >= kTemporarySlots) return;
  // Fails only when the handler has taken the slot; then it stays taken.
  int expected = kRecorded;
  if (g_states[slot].compare_exchange_strong(expected, kFree,
                                             std::memory_order_seq_cst)) {
    return;
  }
  expected = kWriting;
  g_states[slot].compare_exchange_strong(expected, kFree,
                                         std::memory_order_seq_cst);
}

}  // namespace edgecut
