#ifndef EDGECUT_PCX_RLE_ENCODER_H_
#define EDGECUT_PCX_RLE_ENCODER_H_

#include <cstdint>

#include "pcx/byte_stream.h"
#include "pcx/rle_decoder.h"

namespace edgecut {

// Writes data bytes in the run-length code that RleDecoder reads. Runs are
// cut into pieces of at most 63; a run of 3 or more, or of any value that
// would read as a run header (0xC0 and up), gets a header. -1 ends a row and
// flushes, so no run ever crosses the end of a row; every row must end so.
//
// put() takes one byte, put_run() many equal ones; put_run(v, n) writes
// exactly what n calls of put(v) would.
class RleEncoder {
 public:
  explicit RleEncoder(ByteWriter& output) : out(output) {}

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
    auto count = static_cast<std::uint32_t>(pending_count);
    while (n > 63 - count) {  // fill the piece, write it, start the next
      n -= 63 - count;
      pending_count = 63;
      write_pending();
      count = 0;
    }
    pending_count = static_cast<std::int16_t>(count + n);
  }

 private:
  void write_pending() {
    if (pending_value == -1) return;
    const auto byte = static_cast<std::uint8_t>(pending_value);
    if (pending_count > 2 || pending_value >= 0xC0) {
      out.put_pair(static_cast<std::uint8_t>(0xC0 + pending_count), byte);
    } else if (pending_count == 2) {
      out.put_pair(byte, byte);
    } else {
      out.put(byte);
    }
  }

  ByteWriter& out;
  ByteValue pending_value = -1;  // -1: nothing pending
  std::int16_t pending_count = 0;
};

}  // namespace edgecut

#endif  // EDGECUT_PCX_RLE_ENCODER_H_
