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
class RleEncoder {
 public:
  explicit RleEncoder(ByteWriter& output) : out(output) {}

  void put(ByteValue value) {
    if (value == pending_value && pending_count < 63) {
      ++pending_count;
      return;
    }
    if (pending_value != -1) {
      const auto byte = static_cast<std::uint8_t>(pending_value);
      if (pending_count > 2 || pending_value >= 0xC0) {
        out.put(static_cast<std::uint8_t>(0xC0 + pending_count));
        pending_count = 1;
      }
      for (int i = 0; i < pending_count; ++i) out.put(byte);
    }
    pending_value = value;
    pending_count = 1;
  }

 private:
  ByteWriter& out;
  ByteValue pending_value = -1;  // -1: nothing pending
  std::int16_t pending_count = 0;
};

}  // namespace edgecut

#endif  // EDGECUT_PCX_RLE_ENCODER_H_
