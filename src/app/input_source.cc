#include "app/input_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/signals.h"
#include "lib/spool.h"

namespace edgecut {
namespace {

int open_unnamed(const char* dir) { return open_unnamed_temporary(dir); }

}  // namespace

int open_unnamed_temporary(const char* dir, bool try_unnamed) {
#ifdef O_TMPFILE
  if (try_unnamed) {
    int fd = -1;
    do {
      fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) return fd;
  }
#else
  (void)try_unnamed;
#endif
  std::string prefix = dir;
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  const TemporaryFile t = create_temporary(prefix + ".edgecut-", 0600);
  if (t.fd < 0) return -1;
  const bool removed = unlink(t.name.c_str()) == 0;
  const int error = errno;
  forget_temporary(t.slot);
  if (removed) return t.fd;
  close(t.fd);
  errno = error;
  return -1;
}

InputSource open_input(const char* name, bool files_only) {
  InputSource in;
  const bool dash = std::strcmp(name, "-") == 0;
  int fd = STDIN_FILENO;
  if (!dash) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer; a FIFO that is
    // to be read after all is opened again below, and waits then.
    do {
      fd = ::open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      in.status = Status::system(StatusCode::kCannotOpenInput, errno);
      return in;
    }
  }
  if (fstat(fd, &in.identity) != 0 || S_ISDIR(in.identity.st_mode)) {
    in.status = Status::system(StatusCode::kCannotOpenInput,
                               S_ISDIR(in.identity.st_mode) ? EISDIR : errno);
    if (!dash) close(fd);
    return in;
  }
  const bool may_wait = S_ISFIFO(in.identity.st_mode) ||
                        S_ISSOCK(in.identity.st_mode) || isatty(fd) != 0;
  if (files_only && may_wait) {
    if (!dash) close(fd);
    in.unread = true;
    in.status = Status::found(StatusCode::kCannotOpenInput,
                              "a FIFO or a terminal, which this run would "
                              "have to read twice");
    return in;
  }
  if (!dash && S_ISFIFO(in.identity.st_mode)) {
    // Read as before: the open waits for the FIFO's writer.
    close(fd);
    do {
      fd = ::open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    struct stat now {};
    if (fd < 0 || fstat(fd, &now) != 0 || now.st_dev != in.identity.st_dev ||
        now.st_ino != in.identity.st_ino) {
      in.status = fd < 0 ? Status::system(StatusCode::kCannotOpenInput, errno)
                         : Status::found(StatusCode::kCannotOpenInput,
                                         "replaced while it was opened");
      if (fd >= 0) close(fd);
      return in;
    }
  } else if (!dash) {
    // Reads wait for data as they always did.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      in.status = Status::system(StatusCode::kCannotOpenInput, errno);
      close(fd);
      return in;
    }
  }

  if (reads_in_place(fd, in.identity)) {
    // Our own descriptor for standard input too, so that the caller may
    // close what it got like any other file.
    const int own = dash ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : fd;
    if (own >= 0) in.file = fdopen(own, "rb");
    if (in.file == nullptr) {
      in.status = Status::system(StatusCode::kCannotOpenInput, errno);
      if (own >= 0) close(own);
      return in;
    }
    in.status = Status();
    return in;
  }

  in.status = copy_aside(fd, open_unnamed, &in.file, /*documents=*/true);
  in.copied = in.status.ok();
  if (!dash) close(fd);
  return in;
}

}  // namespace edgecut
