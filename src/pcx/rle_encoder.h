#ifndef EDGECUT_PCX_RLE_ENCODER_H_
#define EDGECUT_PCX_RLE_ENCODER_H_

#include <cassert>
#include <cstddef>
#include <cstdint>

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
// exactly what n calls of put(v) would. put_coded() takes code that needs no
// coding.
//
// For rows stored without code (RowCoding::kRaw) it writes the data bytes as
// they are; the runs it holds back are only ever written out whole then.
//
// LoneBytes::kMost is for data where most bytes stand alone and take any
// value, as in a busy row shifted by some bits: whether such a byte needs a
// header is then a coin toss, so both forms are stored and the right length
// kept, with no branch. Where a branch guesses well it is cheaper.
enum class LoneBytes { kFew, kMost };

template <LoneBytes kLone>
class BasicRleEncoder {
 public:
  explicit BasicRleEncoder(ByteWriter& output,
                           RowCoding coding = RowCoding::kRunLength)
      : out(output), raw(coding == RowCoding::kRaw) {}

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
  void write_pending() {
    if (pending_value == -1) return;
    const auto byte = static_cast<std::uint8_t>(pending_value);
    if (raw) {
      put_copies(byte, static_cast<std::uint32_t>(pending_count));
      return;
    }
    if constexpr (kLone == LoneBytes::kMost) {
      if (pending_count == 1) {
        const bool header = byte >= 0xC0;
        const auto first = static_cast<std::uint8_t>(
            byte ^
            ((byte ^ 0xC1u) & (0u - static_cast<std::uint32_t>(header))));
        out.put_pair_or_first(first, byte, header);
        return;
      }
    }
    if (pending_count > 2 || pending_value >= 0xC0) {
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

using RleEncoder = BasicRleEncoder<LoneBytes::kFew>;

}  // namespace edgecut

#endif  // EDGECUT_PCX_RLE_ENCODER_H_
