#include "lib/spool.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "crop/page.h"
#include "pcx/data_extent.h"
#include "pcx/dcx.h"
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

// A source read through one block, for the copy of a DCX file: it hands the
// spool exactly the bytes asked for, however the reads fall.
class Feed {
 public:
  Feed(int source, int spool) : in(source), out(spool), block(kCopyBlock) {}

  // Copies until `to` bytes have been copied in all, or the source ends;
  // false on a read or write error (errno set, *write_failed says which).
  bool copy_to(std::uint64_t to) {
    while (copied < to) {
      if (!available()) return !failed;
      const auto n = static_cast<std::size_t>(
          std::min<std::uint64_t>(to - copied, end - at));
      if (!put(block.data() + at, n)) return false;
      at += n;
    }
    return true;
  }

  // Copies the bytes that the extent takes; false on an error.
  bool copy_extent(DataExtent* extent) {
    while (!extent->complete()) {
      if (!available()) return !failed;
      const std::size_t n = extent->take(block.data() + at, end - at);
      if (!put(block.data() + at, n)) return false;
      at += n;
    }
    return true;
  }

  // Copies up to n bytes into dst too; how many in *got.
  bool copy_into(std::uint8_t* dst, std::size_t n, std::size_t* got) {
    *got = 0;
    while (*got < n) {
      if (!available()) return !failed;
      const std::size_t take = std::min(n - *got, end - at);
      std::memcpy(dst + *got, block.data() + at, take);
      if (!put(block.data() + at, take)) return false;
      at += take;
      *got += take;
    }
    return true;
  }

  std::uint64_t position() const { return copied; }
  bool write_failed() const { return spool_failed; }

 private:
  // At least one byte in the block; false at the end or on a read error.
  bool available() {
    if (at < end) return true;
    at = end = 0;
    for (;;) {
      const ssize_t n = read(in, block.data(), block.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failed = true;
      if (n <= 0) return false;
      end = static_cast<std::size_t>(n);
      return true;
    }
  }

  bool put(const std::uint8_t* data, std::size_t n) {
    if (!write_all(out, data, n)) {
      failed = spool_failed = true;
      return false;
    }
    copied += n;
    return true;
  }

  int in;
  int out;
  std::vector<std::uint8_t> block;
  std::size_t at = 0;
  std::size_t end = 0;
  std::uint64_t copied = 0;
  bool failed = false;
  bool spool_failed = false;
};

// The rest of a DCX file, its first `have` bytes (header) already read:
// the directory, then every byte up to the page that starts last, that
// page's header and the data it names and, with 8 bits in 1 plane, the 769
// bytes of a palette after it. Whatever the directory holds, the copy is
// judged by the caller, as a file would be: one the directory cannot be
// read from stops after it.
bool copy_document(int fd, int spool, const std::uint8_t* header,
                   std::size_t have, bool* write_failed) {
  Feed feed(fd, spool);
  std::vector<std::uint8_t> directory(header, header + have);
  directory.resize(kDcxMaxDirectory);
  std::size_t got = 0;
  // The entries past the header's bytes, one at a time, up to the ending 0.
  const bool done = [&] {
    if (!write_all(spool, header, have)) return false;
    std::size_t size = have;
    for (std::size_t at = 4;;) {
      while (at + 4 <= size && load_u32le(directory.data() + at) != 0) at += 4;
      if (at + 4 <= size || size >= kDcxMaxDirectory) break;
      const std::size_t step = at + 4 - size;
      if (!feed.copy_into(directory.data() + size, step, &got)) return false;
      size += got;
      if (got != step) break;
    }
    const std::vector<std::uint32_t> offsets =
        dcx_offsets(directory.data(), size);
    if (offsets.empty()) return true;
    const std::uint64_t last =
        *std::max_element(offsets.begin(), offsets.end());
    // A directory short enough leaves the start of a page among the
    // header's bytes, the directory's own having been read one by one.
    PcxHeader page;
    std::size_t known = 0;
    if (last < size) {
      known = std::min(PcxHeader::kSize, size - static_cast<std::size_t>(last));
      std::memcpy(page.bytes().data(), directory.data() + last, known);
    } else if (!feed.copy_to(last - have)) {
      return false;
    }
    if (!feed.copy_into(page.bytes().data() + known, PcxHeader::kSize - known,
                        &got)) {
      return false;
    }
    if (known + got != PcxHeader::kSize ||
        page_kind(page) == PageKind::kOther) {
      return true;
    }
    DataExtent extent(page);
    if (!feed.copy_extent(&extent)) return false;
    if (page_kind(page) != PageKind::kIndexes) return true;
    std::uint8_t palette[kPaletteSize + 1];
    return feed.copy_into(palette, sizeof palette, &got);
  }();
  *write_failed = feed.write_failed();
  return done;
}

}  // namespace

bool reads_in_place(int fd, const struct stat& st) {
  return (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) &&
         lseek(fd, 0, SEEK_CUR) == 0;
}

Status copy_aside(int fd, UnnamedFileMaker make_unnamed, std::FILE** copy,
                  bool documents) {
  PcxHeader header;
  std::size_t have = 0;
  if (!read_up_to(fd, header.bytes().data(), PcxHeader::kSize, &have)) {
    return Status::system(StatusCode::kCannotReadInput, errno);
  }
  const bool document = documents && is_dcx(header.bytes().data(), have);
  // Short, the rest of the header is zero, as a short file reads.
  if (!document && !check_header(header)) {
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
  if (document) {
    bool write_failed = false;
    if (!copy_document(fd, spool, header.bytes().data(), have, &write_failed)) {
      return fail(write_failed ? StatusCode::kCannotWriteTemporary
                               : StatusCode::kCannotReadInput);
    }
  } else if (!write_all(spool, header.bytes().data(), have)) {
    return fail(StatusCode::kCannotWriteTemporary);
  }
  DataExtent extent(document ? 0 : image_data_size(header), row_coding(header));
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
