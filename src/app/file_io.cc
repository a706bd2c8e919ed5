/*
 * Wraps the POSIX calls for temporary and positioned file work, so that callers see one success or
 * failure instead of partial transfers and interrupted calls. The reads and writes take their own
 * offsets, leaving the descriptor's position alone.
 */
#include "app/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "app/input_source.h"

namespace edgecut {

const char* temporary_dir() {
  const char* dir = std::getenv("TMPDIR");
  return dir == nullptr || *dir == '\0' ? "/tmp" : dir;
}

Status open_spool(std::FILE** spool) {
  const int fd = open_unnamed_temporary(temporary_dir());
  *spool = fd < 0 ? nullptr : fdopen(fd, "w+b");
  if (*spool == nullptr) {
    // Saved first, since close may change errno. A failed fdopen leaves the descriptor ours to
    // close; after success the stream owns it.
    const int error = errno;
    if (fd >= 0) ::close(fd);
    return Status::system(StatusCode::kCannotWriteTemporary, error)
        .about(temporary_dir());
  }
  return Status();
}

bool read_at(int fd, std::uint8_t* data, std::size_t size, std::uint64_t at,
             std::size_t* got) {
  *got = 0;
  while (*got < size) {
    const ssize_t n =
        ::pread(fd, data + *got, size - *got, static_cast<off_t>(at + *got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // End of file is no failure: asking 100 bytes at offset 950 of a 1000-byte file gives true
    // with *got 50.
    if (n == 0) break;
    *got += static_cast<std::size_t>(n);
  }
  return true;
}

bool write_at(int fd, const std::uint8_t* data, std::size_t size,
              std::uint64_t at) {
  while (size != 0) {
    const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
    at += static_cast<std::uint64_t>(n);
  }
  return true;
}

std::uint64_t size_of(std::FILE* file) {
  struct stat st {};
  const int fd = fileno(file);
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    return static_cast<std::uint64_t>(st.st_size);
  }
  // Unlike the fstat way, this leaves the position at the end; what cannot seek counts as 0 bytes.
  const off_t end = ::lseek(fd, 0, SEEK_END);
  return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

}  // namespace edgecut
