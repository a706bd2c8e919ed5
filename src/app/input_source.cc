#include "app/input_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/signals.h"
#include "pcx/data_extent.h"
#include "pcx/pcx_header.h"

namespace edgecut {
namespace {

// Large enough that a copy costs few system calls, small enough to be a
// constant no image size changes.
constexpr std::size_t kCopyBlock = 256 * 1024;

bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size != 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads up to size bytes, fewer only at the end; false on a read error.
bool read_up_to(int fd, std::uint8_t* data, std::size_t size,
                std::size_t* got) {
  *got = 0;
  while (*got < size) {
    const ssize_t n = read(fd, data + *got, size - *got);
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    *got += static_cast<std::size_t>(n);
  }
  return true;
}

// Copies the image left on fd to an unnamed temporary file and hands that
// back at its start. The header is checked before anything is written, and
// the copy stops where the code of the rows it names ends: an endless or
// oversized source costs no more than the image it starts with.
InputResult copy_aside(int fd, std::FILE** copy, Cause* cause) {
  PcxHeader header;
  std::size_t have = 0;
  if (!read_up_to(fd, header.bytes().data(), PcxHeader::kSize, &have)) {
    *cause = system_cause(errno);
    return InputResult::kCannotRead;
  }
  // Short, the rest of the header is zero, as a short file reads.
  if (!check_header(header)) {
    *cause = found_cause(
        refused_header(header, have, ", taken only from a file that seeks"));
    return InputResult::kNotMonochrome;
  }

  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') dir = "/tmp";
  const int spool = open_unnamed_temporary(dir);
  if (spool < 0) {
    *cause = system_cause(errno, dir);
    return InputResult::kCannotWriteTemporary;
  }
  // The copy has no name: a failure to write it names its directory.
  const auto fail = [spool, dir, cause](InputResult result) {
    const int error = errno;
    close(spool);
    *cause = system_cause(error, result == InputResult::kCannotRead
                                     ? std::string()
                                     : std::string(dir));
    return result;
  };
  if (!write_all(spool, header.bytes().data(), have)) {
    return fail(InputResult::kCannotWriteTemporary);
  }
  DataExtent extent(header);
  std::vector<std::uint8_t> block(kCopyBlock);
  while (have == PcxHeader::kSize && !extent.complete()) {
    const ssize_t n = read(fd, block.data(), block.size());
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(InputResult::kCannotRead);
    const std::size_t code =
        extent.take(block.data(), static_cast<std::size_t>(n));
    if (!write_all(spool, block.data(), code)) {
      return fail(InputResult::kCannotWriteTemporary);
    }
  }
  if (lseek(spool, 0, SEEK_SET) != 0) {
    return fail(InputResult::kCannotWriteTemporary);
  }
  *copy = fdopen(spool, "rb");
  if (*copy == nullptr) return fail(InputResult::kCannotWriteTemporary);
  return InputResult::kOpened;
}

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
      in.cause = system_cause(errno);
      return in;
    }
  }
  if (fstat(fd, &in.identity) != 0 || S_ISDIR(in.identity.st_mode)) {
    in.cause = system_cause(S_ISDIR(in.identity.st_mode) ? EISDIR : errno);
    if (!dash) close(fd);
    return in;
  }
  const bool may_wait = S_ISFIFO(in.identity.st_mode) ||
                        S_ISSOCK(in.identity.st_mode) || isatty(fd) != 0;
  if (files_only && may_wait) {
    if (!dash) close(fd);
    in.result = InputResult::kWouldWait;
    in.cause = found_cause(
        "a FIFO or a terminal, which this run would have "
        "to read twice");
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
      in.cause = fd < 0 ? system_cause(errno)
                        : found_cause("replaced while it was opened");
      if (fd >= 0) close(fd);
      return in;
    }
  } else if (!dash) {
    // Reads wait for data as they always did.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      in.cause = system_cause(errno);
      close(fd);
      return in;
    }
  }

  // The passes seek to absolute offsets, so a file must start at 0 for us.
  const bool seekable =
      (S_ISREG(in.identity.st_mode) || S_ISBLK(in.identity.st_mode)) &&
      lseek(fd, 0, SEEK_CUR) == 0;
  if (seekable) {
    // Our own descriptor for standard input too, so that the caller may
    // close what it got like any other file.
    const int own = dash ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : fd;
    if (own >= 0) in.file = fdopen(own, "rb");
    if (in.file == nullptr) {
      in.cause = system_cause(errno);
      if (own >= 0) close(own);
      return in;
    }
    in.result = InputResult::kOpened;
    return in;
  }

  in.result = copy_aside(fd, &in.file, &in.cause);
  in.copied = in.result == InputResult::kOpened;
  if (!dash) close(fd);
  return in;
}

}  // namespace edgecut
