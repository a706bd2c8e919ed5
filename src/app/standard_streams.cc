#include "app/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace edgecut {
namespace {

// Set once, before any thread starts; only read afterwards.
bool closed_at_start[3] = {false, false, false};

int open_placeholder(int fd) {
  int held = -1;
  if (fd == STDOUT_FILENO) held = ::open("/dev/full", O_RDWR | O_NOCTTY);
  if (held < 0) held = ::open("/dev/null", O_RDWR | O_NOCTTY);
  return held;
}

}  // namespace

void hold_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    closed_at_start[fd] = true;
    // The lowest free descriptor is fd itself, unless a placeholder below it
    // could not be opened.
    const int held = open_placeholder(fd);
    if (held >= 0 && held != fd) {
      (void)::dup2(held, fd);
      ::close(held);
    }
  }
}

bool standard_input_closed() { return closed_at_start[STDIN_FILENO]; }

bool standard_output_closed() { return closed_at_start[STDOUT_FILENO]; }

Status close_standard_output() {
  // A failed write earlier leaves the error flag and nothing to flush.
  const bool written = std::ferror(stdout) == 0;
  errno = 0;
  const bool closed = std::fclose(stdout) == 0;
  if (written && closed && !standard_output_closed()) return Status();
  return closed ? Status(StatusCode::kCannotWriteOutput)
                : Status::system(StatusCode::kCannotWriteOutput, errno);
}

}  // namespace edgecut
