// Preloaded into the built binary by the command-line tests, to put a fault
// at a moment no test can otherwise reach: when the tool creates its
// temporary output (a named ".edgecut-" file, or an unnamed one opened for
// writing only, which an input's copy never is), after the scan and before
// the copy. EDGECUT_FAULT says what happens then:
//   read-error    every later read of the input fails, as on a broken disk
//   shrink:PATH   PATH loses its second half
//   link:FROM:TO  TO is replaced by a hard link to FROM
//   signal:N      signal N arrives in the middle of writing the output
//   oom           the next allocation in that thread fails (once a run)
//   hang:MARKER   MARKER is created and that thread never goes on
// and at other moments:
//   replace:PATH  PATH is replaced by a copy of itself (a new file) when
//                 the tool first asks whether it may write it
//   cpus:N        the machine has N processors, all usable
//   touch-again:PATH  PATH's modification time moves a second on when the
//                 tool opens it a second time (the second phase of
//                 --uniform), its bytes, size and inode unchanged
//   appear:PATH   a file holding "appeared" is made under PATH just before
//                 the tool links a file there
//   fifo-again:PATH  PATH is replaced by a FIFO no one writes to when the
//                 tool opens it a second time
// Beside any fault, EDGECUT_REFUSE says what the system lacks:
//   tmpfile       every open with O_TMPFILE fails with EOPNOTSUPP, as on a
//                 file system without unnamed files
//   proc          /proc is missing, as in a bare chroot
// EDGECUT_THREADS=PATH writes to PATH at exit how many threads the run
// started, and EDGECUT_CALLS=PATH how the outputs were made:
// "unnamed N named N linked N renamed N", the unnamed and the named
// temporary outputs created, and the links and renames that worked.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

bool broken = false;               // read-error has struck
int signal_due = 0;                // signal:N has struck, and N is due
int writes = 0;                    // since then
int opens = 0;                     // of the touch-again path
std::atomic<bool> starved{false};  // oom has struck in this run
thread_local bool allocation_fails = false;  // and is due in this thread
std::atomic<bool> replaced{false};
std::atomic<int> threads_started{0};
std::atomic<int> unnamed_outputs{0};
std::atomic<int> named_outputs{0};
std::atomic<int> links_made{0};
std::atomic<int> renames_made{0};

std::string fault_value() {
  const char* fault = std::getenv("EDGECUT_FAULT");
  return fault == nullptr ? std::string() : std::string(fault);
}

// The N of "name:N", or 0 when the fault is another.
long fault_number(const char* name) {
  const char* fault = std::getenv("EDGECUT_FAULT");
  const std::size_t n = std::strlen(name);
  if (fault == nullptr || std::strncmp(fault, name, n) != 0) return 0;
  return std::strtol(fault + n, nullptr, 10);
}

void strike() {
  const char* fault = std::getenv("EDGECUT_FAULT");
  if (fault == nullptr) return;
  const std::string f = fault;
  if (f == "read-error") {
    broken = true;
  } else if (f.rfind("shrink:", 0) == 0) {
    const std::string path = f.substr(7);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      (void)::truncate(path.c_str(), st.st_size / 2);
    }
  } else if (f.rfind("signal:", 0) == 0) {
    signal_due = static_cast<int>(std::strtol(f.c_str() + 7, nullptr, 10));
  } else if (f == "oom") {
    if (!starved.exchange(true)) allocation_fails = true;
  } else if (f.rfind("hang:", 0) == 0) {
    const int fd = ::creat(f.c_str() + 5, 0644);
    if (fd >= 0) ::close(fd);
    for (;;) ::pause();
  } else if (f.rfind("link:", 0) == 0) {
    const std::string rest = f.substr(5);
    const std::string from = rest.substr(0, rest.find(':'));
    const std::string to = rest.substr(rest.find(':') + 1);
    ::unlink(to.c_str());
    (void)::link(from.c_str(), to.c_str());
  }
}

void on_open(const char* path) {
  const char* fault = std::getenv("EDGECUT_FAULT");
  if (fault != nullptr && std::strncmp(fault, "fifo-again:", 11) == 0 &&
      std::strcmp(path, fault + 11) == 0 && ++opens == 2) {
    ::unlink(path);
    (void)::mkfifo(path, 0644);
    return;
  }
  if (fault == nullptr || std::strncmp(fault, "touch-again:", 12) != 0) return;
  if (std::strcmp(path, fault + 12) != 0 || ++opens != 2) return;
  struct stat st {};
  if (::stat(path, &st) != 0) return;
  struct timespec times[2] = {st.st_atim, st.st_mtim};
  times[1].tv_sec += 1;
  (void)::utimensat(AT_FDCWD, path, times, 0);
}

template <typename Fn>
Fn real(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

bool refused(const char* what) {
  const char* refuse = std::getenv("EDGECUT_REFUSE");
  return refuse != nullptr && std::strcmp(refuse, what) == 0;
}

bool under_proc(const char* path) {
  return std::strncmp(path, "/proc/", 6) == 0 && refused("proc");
}

int open_with(const char* symbol, const char* path, int flags, va_list args) {
  const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || unnamed) {
    mode = static_cast<mode_t>(va_arg(args, int));
  }
  if (unnamed && refused("tmpfile")) {
    errno = EOPNOTSUPP;
    return -1;
  }
  if (under_proc(path)) {
    errno = ENOENT;
    return -1;
  }
  const bool named_output =
      (flags & O_CREAT) != 0 && std::strstr(path, ".edgecut-") != nullptr;
  const bool unnamed_output = unnamed && (flags & O_ACCMODE) == O_WRONLY;
  if (named_output || unnamed_output) strike();
  if ((flags & O_CREAT) == 0 && !unnamed) on_open(path);
  using Open = int (*)(const char*, int, ...);
  const int fd = real<Open>(symbol)(path, flags, mode);
  if (fd >= 0 && named_output) ++named_outputs;
  if (fd >= 0 && unnamed_output) ++unnamed_outputs;
  return fd;
}

}  // namespace

extern "C" {

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = open_with("open", path, flags, args);
  va_end(args);
  return fd;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int fd = open_with("open64", path, flags, args);
  va_end(args);
  return fd;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
size_t fread(void* ptr, size_t size, size_t n, FILE* stream) {
  if (broken) {
    errno = EIO;
    return 0;
  }
  using Read = size_t (*)(void*, size_t, size_t, FILE*);
  return real<Read>("fread")(ptr, size, n, stream);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
size_t fwrite(const void* ptr, size_t size, size_t n, FILE* stream) {
  // The first block is written; the signal comes before the second.
  if (signal_due != 0 && ++writes == 2) ::kill(::getpid(), signal_due);
  using Write = size_t (*)(const void*, size_t, size_t, FILE*);
  return real<Write>("fwrite")(ptr, size, n, stream);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int ferror(FILE* stream) {
  if (broken) return 1;
  using Error = int (*)(FILE*);
  return real<Error>("ferror")(stream);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int faccessat(int dirfd, const char* path, int mode, int flags) {
  const std::string f = fault_value();
  if (f.rfind("replace:", 0) == 0 && f.substr(8) == path &&
      !replaced.exchange(true)) {
    const std::string copy = f.substr(8) + ".copy";
    const std::string cmd = "cp -p '" + f.substr(8) + "' '" + copy + "'";
    if (std::system(cmd.c_str()) == 0) {  // NOLINT(cert-env33-c)
      (void)::rename(copy.c_str(), f.substr(8).c_str());
    }
  }
  using Access = int (*)(int, const char*, int, int);
  return real<Access>("faccessat")(dirfd, path, mode, flags);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int access(const char* path, int mode) {
  if (under_proc(path)) {
    errno = ENOENT;
    return -1;
  }
  using Access = int (*)(const char*, int);
  return real<Access>("access")(path, mode);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int linkat(int from_dir, const char* from, int to_dir, const char* to,
           int flags) {
  const std::string f = fault_value();
  if (under_proc(from)) {
    errno = ENOENT;
    return -1;
  }
  if (f.rfind("appear:", 0) == 0 && f.substr(7) == to) {
    const int fd = ::creat(to, 0644);
    if (fd >= 0) {
      (void)!::write(fd, "appeared", 8);
      ::close(fd);
    }
  }
  using Link = int (*)(int, const char*, int, const char*, int);
  const int result = real<Link>("linkat")(from_dir, from, to_dir, to, flags);
  if (result == 0) ++links_made;
  return result;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int rename(const char* from, const char* to) {
  using Rename = int (*)(const char*, const char*);
  const int result = real<Rename>("rename")(from, to);
  if (result == 0) ++renames_made;
  return result;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int sched_getaffinity(pid_t pid, size_t size, cpu_set_t* set) {
  const long cpus = fault_number("cpus:");
  if (cpus > 0) {
    CPU_ZERO_S(size, set);
    for (long i = 0; i < cpus; ++i) CPU_SET_S(static_cast<int>(i), size, set);
    return 0;
  }
  using Affinity = int (*)(pid_t, size_t, cpu_set_t*);
  return real<Affinity>("sched_getaffinity")(pid, size, set);
}

long sysconf(int name) {
  const long cpus = fault_number("cpus:");
  if (cpus > 0 &&
      (name == _SC_NPROCESSORS_ONLN || name == _SC_NPROCESSORS_CONF)) {
    return cpus;
  }
  using Conf = long (*)(int);
  return real<Conf>("sysconf")(name);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
int pthread_create(pthread_t* thread, const pthread_attr_t* attr,
                   void* (*start)(void*), void* arg) {
  ++threads_started;
  using Create =
      int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  return real<Create>("pthread_create")(thread, attr, start, arg);
}

}  // extern "C"

#if EDGECUT_SHIM_MALLOC
// The allocation oom makes fail; every other goes where it always went. The
// tool links its C++ runtime in, so its operator new cannot be replaced from
// here: it fails through malloc, which that runtime calls for every new. Only
// a call from outside libc fails, so that what libc allocates for itself
// (a FILE, say) still works, as a new would not have touched it.
// glibc's own allocator, under the name it exports for such wrappers.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" void* __libc_malloc(std::size_t size);

namespace {

bool called_from_libc(const void* caller) {
  Dl_info at{};
  Dl_info libc{};
  return ::dladdr(caller, &at) != 0 &&
         ::dladdr(reinterpret_cast<const void*>(&::fopen), &libc) != 0 &&
         at.dli_fbase == libc.dli_fbase;
}

}  // namespace

// NOLINTNEXTLINE(cert-dcl54-cpp,misc-new-delete-overloads)
extern "C" void* malloc(std::size_t size) {
  if (allocation_fails && !called_from_libc(__builtin_return_address(0))) {
    allocation_fails = false;
    errno = ENOMEM;
    return nullptr;
  }
  return __libc_malloc(size);
}

#else
// The allocation oom makes fail; every other goes where it always went, so
// the usual operator delete frees it.
// NOLINTNEXTLINE(cert-dcl54-cpp,misc-new-delete-overloads)
void* operator new(std::size_t size) {
  if (allocation_fails) {
    allocation_fails = false;
    throw std::bad_alloc();
  }
  using New = void* (*)(std::size_t);
  static const New next = real<New>("_Znwm");
  return next(size);
}
#endif

namespace {

struct ThreadReport {
  ~ThreadReport() {
    const char* path = std::getenv("EDGECUT_THREADS");
    if (path == nullptr) return;
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) return;
    std::fprintf(out, "%d\n", threads_started.load());
    std::fclose(out);
  }
} report_threads;

struct CallReport {
  ~CallReport() {
    const char* path = std::getenv("EDGECUT_CALLS");
    if (path == nullptr) return;
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) return;
    std::fprintf(out, "unnamed %d named %d linked %d renamed %d\n",
                 unnamed_outputs.load(), named_outputs.load(),
                 links_made.load(), renames_made.load());
    std::fclose(out);
  }
} report_calls;

}  // namespace
