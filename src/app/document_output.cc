#include "app/document_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <utility>

#include "app/crop_steps.h"
#include "pcx/dcx.h"

namespace edgecut {
namespace {

// A page goes into place a block at a time, as a reader's buffer takes it.
constexpr std::size_t kCopyBlock = ByteReader::kBufferSize;

}  // namespace

// Copies size bytes from the start of `from` to offset `at` of `to`,
// through a buffer: copy_file_range, which ext4 carries out through a pipe,
// was no faster on the letter pages of bench/documents, and needs this way
// anyway between file systems.
bool copy_into_place(int from, int to, std::uint64_t at, std::uint64_t size) {
  std::vector<std::uint8_t> block(kCopyBlock);
  for (std::uint64_t done = 0; done < size;) {
    std::size_t got = 0;
    const auto want = static_cast<std::size_t>(
        std::min<std::uint64_t>(size - done, block.size()));
    if (!read_at(from, block.data(), want, done, &got)) return false;
    if (got == 0) {
      errno = EIO;  // the spool shrank
      return false;
    }
    if (!write_at(to, block.data(), got, at + done)) return false;
    done += got;
  }
  return true;
}

Status DocumentOutput::open() {
  struct stat st {};
  const bool stream = names_standard_output(name) ||
                      (::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
                       !S_ISDIR(st.st_mode));
  if (!stream) {
    Status opened = open_crop_output(file, name, input, settings);
    if (!opened.ok()) return opened;
    if (file.positional()) {
      target = file.descriptor_of_stream();
      base = dcx_directory_size(pages);
      return Status();
    }
  }
  std::FILE* f = nullptr;
  Status opened = open_spool(&f);
  if (!opened.ok()) return opened;
  spool.reset(f);
  target = ::fileno(f);
  return Status();
}

ByteWriter& DocumentOutput::writer() {
  if (!sequential) {
    sequential.emplace(spool ? spool.get() : file.stream());
    // The directory's room, filled in by finish().
    for (std::uint64_t i = 0; i < base; ++i) sequential->put(0);
  }
  return *sequential;
}

Status DocumentOutput::finish(const std::vector<std::uint64_t>& sizes) {
  if (sequential && !sequential->flush()) {
    return write_failed(*sequential, spool != nullptr);
  }
  std::vector<std::uint32_t> offsets;
  std::uint64_t at = dcx_directory_size(sizes.size());
  for (const std::uint64_t size : sizes) {
    // A directory's offsets are 32 bits.
    if (at > 0xFFFFFFFFu) {
      return Status::system(StatusCode::kCannotWriteOutput, EFBIG).about(name);
    }
    offsets.push_back(static_cast<std::uint32_t>(at));
    at += size;
  }
  const std::vector<std::uint8_t> directory = dcx_directory(offsets);
  if (!spool) {
    if (!write_at(target, directory.data(), directory.size(), 0)) {
      return Status::system(StatusCode::kCannotWriteOutput, errno).about(name);
    }
    return commit();
  }
  if (!file.stream()) {
    Status opened = open_crop_output(file, name, input, settings);
    if (!opened.ok()) return opened;
  }
  ByteWriter out(file.stream());
  out.write(directory.data(), directory.size());
  std::vector<std::uint8_t> block(ByteReader::kBufferSize);
  const int from = fileno(spool.get());
  std::uint64_t done = 0;
  for (;;) {
    std::size_t got = 0;
    if (!read_at(from, block.data(), block.size(), done, &got)) {
      return Status::system(StatusCode::kCannotWriteTemporary, errno)
          .about(temporary_dir());
    }
    if (got == 0) break;
    out.write(block.data(), got);
    done += got;
  }
  if (!out.flush()) return write_failed(out, false);
  return commit();
}

Status DocumentOutput::write_failed(const ByteWriter& w, bool to_spool) const {
  Status failed = Status::system(to_spool ? StatusCode::kCannotWriteTemporary
                                          : StatusCode::kCannotWriteOutput,
                                 w.error_number());
  return std::move(failed).about(to_spool ? temporary_dir() : name);
}

Status DocumentOutput::commit() {
  Status committed = file.commit();
  if (committed.code() == StatusCode::kSameFile) return same_file(name);
  return committed.ok() ? committed : std::move(committed).about(name);
}

}  // namespace edgecut
