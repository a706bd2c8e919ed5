// Preloaded into the built binary by the command-line tests, to put a fault
// at a moment no test can otherwise reach: when the tool creates its
// temporary output, after the scan and before the copy. EDGECUT_FAULT says
// what happens then:
//   read-error    every later read of the input fails, as on a broken disk
//   shrink:PATH   PATH loses its second half
//   link:FROM:TO  TO is replaced by a hard link to FROM
//   signal:N      signal N arrives in the middle of writing the output
// and, at another moment, when the tool opens PATH a second time (the
// second phase of --uniform):
//   touch-again:PATH  PATH's modification time moves a second on, its
//                     bytes, size and inode unchanged
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool broken = false;  // read-error has struck
int signal_due = 0;   // signal:N has struck, and N is due
int opens = 0;        // of the touch-again path
int writes = 0;       // since then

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

int open_with(const char* symbol, const char* path, int flags, va_list args) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) mode = static_cast<mode_t>(va_arg(args, int));
  if ((flags & O_CREAT) != 0 && std::strstr(path, ".edgecut-") != nullptr) {
    strike();
  }
  if ((flags & O_CREAT) == 0) on_open(path);
  using Open = int (*)(const char*, int, ...);
  return real<Open>(symbol)(path, flags, mode);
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

}  // extern "C"
