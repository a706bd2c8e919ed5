#ifndef EDGECUT_CROP_DEEP_ROWS_H_
#define EDGECUT_CROP_DEEP_ROWS_H_

#include <cstdint>
#include <cstring>

#include "crop/crop.h"
#include "pcx/byte_stream.h"
#include "pcx/data_decoder.h"
#include "pcx/pcx_header.h"
#include "pcx/rle_decoder.h"

namespace edgecut {

// Decodes the next `size` data bytes into row, a run at a time; false when
// the data ends first. What is left of the last run stays due.
template <typename Decoder>
bool read_row(Decoder& decoder, std::uint8_t* row, std::uint32_t size) {
  if (size == 0) return true;
  std::uint32_t filled = 0;
  decoder.for_each_run([&](ByteValue value, std::uint32_t count,
                           std::uint64_t) -> RleDecoder::Step {
    if (value < 0) return {0, false};
    const std::uint32_t n = count < size - filled ? count : size - filled;
    std::memset(row + filled, value, n);
    filled += n;
    return {n, filled != size};
  });
  return filled == size;
}

}  // namespace edgecut

#endif  // EDGECUT_CROP_DEEP_ROWS_H_
