#ifndef EDGECUT_PCX_BYTE_STREAM_H_
#define EDGECUT_PCX_BYTE_STREAM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace edgecut {

// Buffered reading from a file or from memory. The one-byte path is an inline
// buffer access; -1 means no more bytes, and failed() tells a read error from
// the end of the data. Files and memory share every byte path, so tests on
// memory run the code that reads files.
class ByteReader {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  static constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

  // Reads an open file from its current position; does not own or close it.
  explicit ByteReader(std::FILE* source);

  // Reads the length bytes of an open file from offset base as a file of
  // its own: offset 0 is base, the end is base + length. It reads at
  // offsets (pread), never moving the file's position, so that readers of
  // several windows of one file may read at once. A page of a DCX file is
  // such a window.
  ByteReader(std::FILE* source, std::uint64_t base, std::uint64_t length);

  // Reads size bytes at data, handed out at most chunk_size bytes per refill
  // (small chunks put buffer ends anywhere). Reading at offset fail_offset or
  // beyond fails as a broken disk would.
  ByteReader(const std::uint8_t* data, std::size_t size,
             std::size_t chunk_size = kBufferSize,
             std::size_t fail_offset = kNever);

  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;

  int get() {
    if (cur != end) return *cur++;
    return refill() ? *cur++ : -1;
  }

  // The buffered bytes not yet handed out, for loops that walk them with a
  // pointer of their own and then hand back where they stopped.
  const std::uint8_t* window() const { return cur; }
  const std::uint8_t* window_end() const { return end; }
  void consume_to(const std::uint8_t* p) { cur = p; }
  std::uint64_t offset_of(const std::uint8_t* p) const {
    return buffer_offset + static_cast<std::uint64_t>(p - begin);
  }

  // Makes at least one byte available in the window; false at the end or on
  // an error.
  bool fill() { return cur != end || refill(); }

  // Copies up to n bytes; returns how many there were.
  std::size_t read(std::uint8_t* dst, std::size_t n);

  // Moves to an absolute offset; false when the source cannot seek there.
  bool seek(std::uint64_t offset);

  // The offset just past the source's last byte, leaving the position as it
  // is; false, and failed(), when a file cannot tell it.
  bool size(std::uint64_t* bytes);

  // The offset of the next byte get() returns.
  std::uint64_t tell() const {
    return buffer_offset + static_cast<std::uint64_t>(cur - begin);
  }

  bool failed() const { return error; }
  // The errno of the call that failed (EIO for memory), once failed().
  int error_number() const { return failure; }

 private:
  // Makes at least one byte available at cur; false at the end or on error.
  bool refill();
  void fail(int number) {
    error = true;
    failure = number;
  }

  std::FILE* file = nullptr;
  int window_fd = -1;  // a window's file: read at window_base + offset
  std::uint64_t window_base = 0;
  std::uint64_t window_size = 0;
  const std::uint8_t* memory = nullptr;
  std::size_t memory_size = 0;
  std::size_t chunk = kBufferSize;
  std::size_t fail_at = kNever;

  std::vector<std::uint8_t> buffer;     // file reads land here
  const std::uint8_t* begin = nullptr;  // the window being handed out
  const std::uint8_t* cur = nullptr;
  const std::uint8_t* end = nullptr;
  std::uint64_t buffer_offset = 0;  // source offset of begin
  bool error = false;
  int failure = 0;
};

// Buffered writing to a file or to a vector. Errors are sticky: once a write
// fails, failed() stays true and nothing more is written.
class ByteWriter {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  static constexpr std::size_t kNever = ByteReader::kNever;

  // Writes to an open file; does not own or close it.
  explicit ByteWriter(std::FILE* target);

  // Appends to memory_sink; writing the byte at offset fail_offset or beyond
  // fails as a full disk would.
  explicit ByteWriter(std::vector<std::uint8_t>* memory_sink,
                      std::size_t fail_offset = kNever);

  ByteWriter(const ByteWriter&) = delete;
  ByteWriter& operator=(const ByteWriter&) = delete;

  void put(std::uint8_t b) {
    if (cur == end) drain();
    *cur++ = static_cast<Octet>(b);
  }

  // Two bytes for one check of the room left.
  void put_pair(std::uint8_t a, std::uint8_t b) {
    if (end - cur < 2) drain();
    cur[0] = static_cast<Octet>(a);
    cur[1] = static_cast<Octet>(b);
    cur += 2;
  }

  void write(const std::uint8_t* src, std::size_t n) {
    if (static_cast<std::size_t>(end - cur) >= n) {
      std::memcpy(cur, src, n);
      cur += n;
      return;
    }
    write_across(src, n);
  }

  // count copies of the pair a, b.
  void put_pairs(std::uint8_t a, std::uint8_t b, std::size_t count);

  // Hands every buffered byte to the file or vector; false once anything
  // failed. The caller still closes the file and checks that.
  bool flush();

  // Hands on what is buffered and counts from here: size() and recall() see
  // only the bytes put after, as for a new file. The pages of a DCX file
  // follow one another through one writer, each written as its own file.
  void begin_file();

  // How many bytes were put so far, and the byte `back` places from the
  // end of them (1 is the last), -1 when fewer were put; back may be up to
  // kRecall. A writer that must not end in a look-alike of some trailer
  // asks what it ended with.
  static constexpr std::size_t kRecall = 1024;
  std::uint64_t size() const {
    return drained + static_cast<std::uint64_t>(cur - buffer.data());
  }
  int recall(std::size_t back) const;

  bool failed() const { return error; }
  // The errno of the write that failed (ENOSPC for memory), once failed().
  int error_number() const { return failure; }

 private:
  // Empties the buffer into the sink, keeping room for the next byte.
  void drain();
  void fail(int number) {
    error = true;
    failure = number;
  }
  void write_across(const std::uint8_t* src, std::size_t n);
  // Keeps the last kRecall of the n bytes leaving the buffer.
  void keep_tail(std::size_t n);

  std::FILE* file = nullptr;
  std::vector<std::uint8_t>* sink = nullptr;
  std::size_t fail_at = kNever;
  std::size_t written = 0;    // bytes handed to the sink so far
  std::uint64_t drained = 0;  // bytes that left the buffer, failed or not

  // Not a character type: a store through Octet* cannot alias the codecs'
  // state, so the compiler keeps that state in registers on the hot paths.
  enum class Octet : std::uint8_t {};

  std::vector<Octet> buffer;
  Octet* cur = nullptr;
  Octet* end = nullptr;
  // The last of the drained bytes, right-aligned: tail_size of them.
  Octet tail[kRecall] = {};
  std::size_t tail_size = 0;
  bool error = false;
  int failure = 0;
};

}  // namespace edgecut

#endif  // EDGECUT_PCX_BYTE_STREAM_H_
