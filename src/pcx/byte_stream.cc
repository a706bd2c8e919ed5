/*
 * Moves bytes in blocks between a file, a window of one, or memory and the code that takes or puts
 * them singly. The reader hands out the stretch from cur to end; refill() fetches the next, and
 * buffer_offset ties begin to its place in the source. The writer gathers bytes until drain()
 * passes them on, while keep_tail() saves the last ones for recall(). Bytes still in the writer's
 * buffer need flush() or begin_file() to reach the sink, as destruction does not send them.
 */
#include "pcx/byte_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace edgecut {

// Offsets count from 0 at the stream's present position, while seek() is absolute in the file, so
// the two agree when the stream stands at its first byte.
ByteReader::ByteReader(std::FILE* source) : file(source), buffer(kBufferSize) {
  // Our buffer is the only one: stdio's would cost a second copy.
  std::setvbuf(source, nullptr, _IONBF, 0);
  begin = cur = end = buffer.data();
}

ByteReader::ByteReader(std::FILE* source, std::uint64_t base,
                       std::uint64_t length)
    : window_fd(fileno(source)),
      window_base(base),
      window_size(length),
      buffer(kBufferSize) {
  begin = cur = end = buffer.data();
}

// A chunk of 0 is raised to 1, as an empty refill would read as the end.
ByteReader::ByteReader(const std::uint8_t* data, std::size_t size,
                       std::size_t chunk_size, std::size_t fail_offset)
    : memory(data),
      memory_size(size),
      chunk(std::max<std::size_t>(chunk_size, 1)),
      fail_at(fail_offset) {
  begin = cur = end = data;
}

bool ByteReader::refill() {
  if (error) return false;
  buffer_offset = tell();
  if (window_fd >= 0) {
    // A seek may have gone past the window; the min keeps the subtraction from wrapping, so offset
    // 120 of 100 leaves 0.
    const std::uint64_t left =
        window_size - std::min<std::uint64_t>(buffer_offset, window_size);
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
    ssize_t n = 0;
    do {
      n = ::pread(window_fd, buffer.data(), want,
                  static_cast<off_t>(window_base + buffer_offset));
    } while (n < 0 && errno == EINTR);
    if (n < 0) fail(errno);
    begin = cur = buffer.data();
    end = begin + (n > 0 ? n : 0);
    return n > 0;
  }
  if (file != nullptr) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file);
    if (n == 0 && std::ferror(file)) fail(errno);
    begin = cur = buffer.data();
    end = begin + n;
    return n != 0;
  }
  const std::size_t at = static_cast<std::size_t>(buffer_offset);
  std::size_t n = std::min(chunk, memory_size - std::min(at, memory_size));
  if (at >= fail_at) {
    fail(EIO);
    n = 0;
  } else {
    // With 10 bytes, chunk 4 and fail_at 9, a refill at 8 gives 1 byte and the next, at 9, fails.
    n = std::min(n, fail_at - at);
  }
  begin = cur = memory + std::min(at, memory_size);
  end = begin + n;
  return n != 0;
}

std::size_t ByteReader::read(std::uint8_t* dst, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    if (cur == end && !refill()) break;
    const std::size_t take =
        std::min(n - done, static_cast<std::size_t>(end - cur));
    std::memcpy(dst + done, cur, take);
    cur += take;
    done += take;
  }
  return done;
}

bool ByteReader::seek(std::uint64_t offset) {
  if (error) return false;
  // Within the current window no source call is needed.
  if (offset >= buffer_offset &&
      offset <= buffer_offset + static_cast<std::uint64_t>(end - begin)) {
    // The end itself counts as inside: the window is then empty and the next refill goes on from
    // there.
    cur = begin + (offset - buffer_offset);
    return true;
  }
  if (window_fd >= 0) {
    begin = cur = end = buffer.data();
  } else if (file != nullptr) {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<long>::max())) {
      fail(EOVERFLOW);
      return false;
    }
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) {
      fail(errno);
      return false;
    }
    std::clearerr(file);
    begin = cur = end = buffer.data();
  } else {
    // Past the end the pointer stops at the end of the data, but buffer_offset keeps the offset
    // asked for: seeking to 25 in 10 bytes gives tell() 25 and no data.
    const std::size_t at =
        static_cast<std::size_t>(std::min<std::uint64_t>(offset, memory_size));
    begin = cur = end = memory + at;
  }
  buffer_offset = offset;
  return true;
}

bool ByteReader::size(std::uint64_t* bytes) {
  if (error) return false;
  if (window_fd >= 0) {
    *bytes = window_size;
    return true;
  }
  if (file == nullptr) {
    *bytes = memory_size;
    return true;
  }
  // The file stands just past the window: back there once the end is known.
  const long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) {
    fail(errno);
    return false;
  }
  const long last = std::ftell(file);
  if (last < 0 || std::fseek(file, here, SEEK_SET) != 0) {
    fail(errno);
    return false;
  }
  *bytes = static_cast<std::uint64_t>(last);
  return true;
}

ByteWriter::ByteWriter(std::FILE* target) : file(target), buffer(kBufferSize) {
  // Unbuffered stdio, so that a failing write shows in our fwrite's result.
  std::setvbuf(target, nullptr, _IONBF, 0);
  cur = buffer.data();
  end = cur + buffer.size();
}

ByteWriter::ByteWriter(std::vector<std::uint8_t>* memory_sink,
                       std::size_t fail_offset)
    : sink(memory_sink), fail_at(fail_offset), buffer(kBufferSize) {
  cur = buffer.data();
  end = cur + buffer.size();
}

void ByteWriter::drain() {
  const std::size_t n = static_cast<std::size_t>(cur - buffer.data());
  // Reset even after an error, so that put() finds room; a failed writer swallows bytes.
  cur = buffer.data();
  if (n == 0) return;
  // Comes before the error test, so size() and recall() go on counting bytes that were not
  // written.
  keep_tail(n);
  if (error) return;
  if (file != nullptr) {
    if (std::fwrite(buffer.data(), 1, n, file) != n) fail(errno);
  } else {
    const std::size_t room = fail_at - std::min(written, fail_at);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
    sink->insert(sink->end(), bytes, bytes + std::min(n, room));
    if (n > room) fail(ENOSPC);
  }
  written += n;
}

void ByteWriter::keep_tail(std::size_t n) {
  drained += n;
  if (n >= kRecall) {
    std::memcpy(tail, buffer.data() + (n - kRecall), kRecall);
    tail_size = kRecall;
    return;
  }
  // Old bytes slide left and new ones join at the right: 1000 kept and 100 new leave the last 1024
  // in order.
  std::memmove(tail, tail + n, kRecall - n);
  std::memcpy(tail + (kRecall - n), buffer.data(), n);
  tail_size = std::min(kRecall, tail_size + n);
}

int ByteWriter::recall(std::size_t back) const {
  const auto buffered = static_cast<std::size_t>(cur - buffer.data());
  if (back == 0) return -1;
  if (back <= buffered) return static_cast<int>(buffer[buffered - back]);
  back -= buffered;
  if (back > tail_size) return -1;
  return static_cast<int>(tail[kRecall - back]);
}

void ByteWriter::write_across(const std::uint8_t* src, std::size_t n) {
  while (n != 0) {
    if (cur == end) drain();
    const std::size_t take = std::min(n, static_cast<std::size_t>(end - cur));
    std::memcpy(cur, src, take);
    cur += take;
    src += take;
    n -= take;
  }
}

void ByteWriter::put_pairs(std::uint8_t a, std::uint8_t b, std::size_t count) {
  // A long run codes to many equal pairs: store them 32 bytes at a time,
  // through a local pointer, which no store can change.
  const std::uint64_t pairs =
      (std::uint64_t{a} | std::uint64_t{b} << 8) * 0x0001000100010001u;
  // Each 64-bit word holds four pairs with a in the low byte, which comes first in memory on a
  // little-endian machine.
  const std::uint64_t pattern[4] = {pairs, pairs, pairs, pairs};
  std::size_t left = 2 * count;
  while (left != 0) {
    if (end - cur < 2) drain();
    // Rounded down to even, so that no pair is split: 7 bytes of room take 6.
    std::size_t room = static_cast<std::size_t>(end - cur) & ~std::size_t{1};
    if (room > left) room = left;
    left -= room;
    Octet* p = cur;
    for (; room >= sizeof pattern; room -= sizeof pattern) {
      std::memcpy(p, pattern, sizeof pattern);
      p += sizeof pattern;
    }
    std::memcpy(p, pattern, room);
    cur = p + room;
  }
}

void ByteWriter::begin_file() {
  // Must come before the counters are cleared, or the old file's buffered bytes would count as the
  // new one's. written is not reset: it goes on over the whole sink.
  drain();
  drained = 0;
  tail_size = 0;
}

bool ByteWriter::flush() {
  drain();
  if (!error && file != nullptr && std::fflush(file) != 0) fail(errno);
  return !error;
}

}  // namespace edgecut
