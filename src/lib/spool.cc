#include "lib/spool.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "crop/page.h"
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

}  // namespace

bool reads_in_place(int fd, const struct stat& st) {
  return (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) &&
         lseek(fd, 0, SEEK_CUR) == 0;
}

Status copy_aside(int fd, UnnamedFileMaker make_unnamed, std::FILE** copy) {
  PcxHeader header;
  std::size_t have = 0;
  if (!read_up_to(fd, header.bytes().data(), PcxHeader::kSize, &have)) {
    return Status::system(StatusCode::kCannotReadInput, errno);
  }
  // Short, the rest of the header is zero, as a short file reads.
  if (!check_header(header)) {
    return Status::found(
        StatusCode::kNotMonochrome,
        refused_header(header, have, ", taken only from a file that seeks"));
  }

  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0') dir = "/tmp";
  const int spool = make_unnamed(dir);
  if (spool < 0) {
    return Status::system(StatusCode::kCannotWriteTemporary, errno).about(dir);
  }
  // The copy has no name: a failure to write it names its directory.
  const auto fail = [spool, dir](StatusCode code) {
    Status failed = Status::system(code, errno);
    close(spool);
    if (code != StatusCode::kCannotReadInput) failed = failed.about(dir);
    return failed;
  };
  if (!write_all(spool, header.bytes().data(), have)) {
    return fail(StatusCode::kCannotWriteTemporary);
  }
  DataExtent extent(header);
  std::vector<std::uint8_t> block(kCopyBlock);
  while (have == PcxHeader::kSize && !extent.complete()) {
    const ssize_t n = read(fd, block.data(), block.size());
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(StatusCode::kCannotReadInput);
    const std::size_t code =
        extent.take(block.data(), static_cast<std::size_t>(n));
    if (!write_all(spool, block.data(), code)) {
      return fail(StatusCode::kCannotWriteTemporary);
    }
  }
  if (lseek(spool, 0, SEEK_SET) != 0) {
    return fail(StatusCode::kCannotWriteTemporary);
  }
  *copy = fdopen(spool, "rb");
  if (*copy == nullptr) return fail(StatusCode::kCannotWriteTemporary);
  return Status();
}

}  // namespace edgecut
