#ifndef EDGECUT_PCX_RLE_ENCODER_H_
#define EDGECUT_PCX_RLE_ENCODER_H_

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pcx/byte_stream.h"
#include "pcx/pcx_header.h"
#include "pcx/rle_decoder.h"

namespace edgecut {

// Writes data bytes in the run-length code that RleDecoder reads. Runs are
// cut into pieces of at most 63; a run of 3 or more, or of any value that
// would read as a run header (0xC0 and up), gets a header. -1 ends a row and
// flushes, so no run ever crosses the end of a row; every row must end so.
//
// put() takes one byte, put_run() many equal ones; put_run(v, n) writes
// exactly what n calls of put(v) would, and put_bytes(p, n) what n calls of
// put(p[i]) would. put_coded() takes code that needs no coding.
//
// For rows stored without code (RowCoding::kRaw) it writes the data bytes as
// they are; the runs it holds back are only ever written out whole then.
class RleEncoder {
 public:
  explicit RleEncoder(ByteWriter& output,
                      RowCoding coding = RowCoding::kRunLength)
      : out(output), raw(coding == RowCoding::kRaw) {}
  // In the coding the header's Encoding names.
  RleEncoder(ByteWriter& output, const PcxHeader& header)
      : RleEncoder(output, row_coding(header)) {}

  void put(ByteValue value) {
    if (value == pending_value && pending_count < 63) {
      ++pending_count;
      return;
    }
    write_pending();
    pending_value = value;
    pending_count = 1;
  }

  // n (1 or more) copies of a data byte 0 to 255.
  void put_run(ByteValue value, std::uint32_t n) {
    if (value != pending_value) {
      write_pending();
      pending_value = value;
      pending_count = 0;
    }
    const auto count = static_cast<std::uint32_t>(pending_count);
    if (n <= 63 - count) {
      pending_count = static_cast<std::int16_t>(count + n);
      return;
    }
    // The piece held back fills up; it and every full piece after it are
    // written once a byte follows, and the last (1 to 63) is held back.
    const std::uint32_t after = n - (63 - count);
    const std::uint32_t written = 1 + (after - 1) / 63;
    if (raw) {
      put_copies(static_cast<std::uint8_t>(value), 63 * written);
    } else if (written == 1) {
      out.put_pair(0xFF, static_cast<std::uint8_t>(value));
    } else {
      out.put_pairs(0xFF, static_cast<std::uint8_t>(value), written);
    }
    pending_count = static_cast<std::int16_t>(after - 63 * (written - 1));
  }

  // n data bytes in one pass: each run found a word at a time where it is
  // long, and its code put into a block that is written when full.
  void put_bytes(const std::uint8_t* p, std::size_t n) {
    if (n == 0) return;
    std::size_t i = equal_span(p, n);
    put_run(p[0], static_cast<std::uint32_t>(i));  // may join the held run
    if (raw) {
      while (i < n) {
        const std::size_t k = equal_span(p + i, n - i);
        put_run(p[i], static_cast<std::uint32_t>(k));
        i += k;
      }
      return;
    }
    code_rest(p, i, n);
  }

  // The value of the run held back, not yet written; -1 for none.
  ByteValue held() const { return pending_value; }

  // Writes the run held back, then `size` bytes of code that this encoder
  // would write as they stand (whole units, none of the first's value
  // held back, each verbatim after the one before, as CodeBlock says), then
  // holds back count (1 to 63) copies of value: the same bytes as putting the
  // data that code and that run stand for.
  void put_coded(const std::uint8_t* code, std::size_t size, ByteValue value,
                 std::uint32_t count) {
    assert(!raw);
    write_pending();
    out.write(code, size);
    pending_value = value;
    pending_count = static_cast<std::int16_t>(count);
  }

 private:
  // put_bytes from p[i], where a run begins that differs from the one held
  // back, so the held one is written whole as the next begins.
  void code_rest(const std::uint8_t* p, std::size_t i, std::size_t n) {
    constexpr std::size_t kBlock = 1024;
    // Room past kBlock for the code of two runs written before a flush.
    std::uint8_t code[kBlock + 8];
    std::uint8_t* d = code;
    auto value = static_cast<std::uint32_t>(pending_value);
    auto count = static_cast<std::uint32_t>(pending_count);
    while (i < n) {
      const std::uint8_t b = p[i];
      std::size_t k = 1;
      if (i + 1 < n && p[i + 1] == b) k = equal_span(p + i, n - i);
      i += k;
      write_code(d, value, count);
      value = b;
      if (k > 63) {
        // Full pieces of 63 go out now; the last 1 to 63 are held.
        const std::size_t full = (k - 1) / 63;
        out.write(code, static_cast<std::size_t>(d - code));
        d = code;
        out.put_pairs(0xFF, b, full);
        k -= 63 * full;
      }
      count = static_cast<std::uint32_t>(k);
      if (d - code >= static_cast<std::ptrdiff_t>(kBlock)) {
        out.write(code, static_cast<std::size_t>(d - code));
        d = code;
      }
    }
    out.write(code, static_cast<std::size_t>(d - code));
    pending_value = static_cast<ByteValue>(value);
    pending_count = static_cast<std::int16_t>(count);
  }

  // Writes the code of count (0 to 63) copies of value at d and moves d
  // past it; 0 copies of a value below 0xC0 write nothing. Masks, not
  // selections, which the compiler makes branches: on random pages whether
  // a byte needs a header is a coin toss.
  static void write_code(std::uint8_t*& d, std::uint32_t value,
                         std::uint32_t count) {
    const std::uint32_t header =
        0u - (static_cast<std::uint32_t>(count > 2) |
              static_cast<std::uint32_t>(value >= 0xC0));
    d[0] =
        static_cast<std::uint8_t>(value ^ ((value ^ (0xC0u + count)) & header));
    d[1] = static_cast<std::uint8_t>(value);
    d += count ^ ((count ^ 2u) & header);
  }

  // The length of the stretch of bytes equal to p[0] in p[0..n), n >= 1.
  static std::size_t equal_span(const std::uint8_t* p, std::size_t n) {
    const std::uint64_t v = p[0] * std::uint64_t{0x0101010101010101};
    std::size_t i = 1;
    while (i + 8 <= n) {
      std::uint64_t w = 0;
      std::memcpy(&w, p + i, 8);
      if (w != v) break;
      i += 8;
    }
    while (i < n && p[i] == p[0]) ++i;
    return i;
  }

  void write_pending() {
    if (pending_value == -1) return;
    const auto byte = static_cast<std::uint8_t>(pending_value);
    if (raw) {
      put_copies(byte, static_cast<std::uint32_t>(pending_count));
    } else if (pending_count > 2 || pending_value >= 0xC0) {
      out.put_pair(static_cast<std::uint8_t>(0xC0 + pending_count), byte);
    } else if (pending_count == 2) {
      out.put_pair(byte, byte);
    } else {
      out.put(byte);
    }
  }

  void put_copies(std::uint8_t byte, std::uint32_t n) {
    if (n / 2 != 0) out.put_pairs(byte, byte, n / 2);
    if (n % 2 != 0) out.put(byte);
  }

  ByteWriter& out;
  const bool raw;
  ByteValue pending_value = -1;  // -1: nothing pending
  std::int16_t pending_count = 0;
};

}  // namespace edgecut

#endif  // EDGECUT_PCX_RLE_ENCODER_H_
