#ifndef EDGECUT_CROP_ROW_SINK_H_
#define EDGECUT_CROP_ROW_SINK_H_

#include <cstdint>

namespace edgecut {

// Takes an image's rows one after another, top to bottom, whatever decoded
// them. A row is BytesPerLine bytes; pixel x is bit 7 - (x mod 8) of byte
// x div 8, and only the first `width` pixels count. A pixel is content where
// its bit differs from the same bit of `background` (kWhiteByte or
// kBlackByte).
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void add_row(const std::uint8_t* row_bits, std::uint32_t width,
                       std::uint8_t background) = 0;
};

}  // namespace edgecut

#endif  // EDGECUT_CROP_ROW_SINK_H_
