#ifndef EDGECUT_TESTS_SUPPORT_ROW_SCAN_H_
#define EDGECUT_TESTS_SUPPORT_ROW_SCAN_H_

#include <cstdint>

#include "crop/crop.h"
#include "crop/pixel_crop.h"
#include "pcx/byte_stream.h"
#include "pcx/pcx_header.h"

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

// The first pass a row at a time, as the simplest check of the tool's own
// passes and of what they hand on: each row is decoded into a buffer of one
// row, its edges are found there, and then it goes to `rows`. Slower than
// scan_borders and scan_pixels, which never build a row, and finds the same
// box, truncation and start of the box's first row. In bytes every bit of a
// row counts; in pixels only the window's (`rows` is told the width).
ScanResult scan_borders_by_rows(ByteReader& in, const PcxHeader& input_header,
                                std::uint8_t background, RowSink& rows);
ScanResult scan_pixels_by_rows(ByteReader& in, const PcxHeader& input_header,
                               std::uint8_t background, RowSink& rows);

// The rows those passes hand on: none where a row has no bytes.
inline std::uint32_t row_count(const PcxHeader& h) {
  return h.Ymin() > h.Ymax() || h.BytesPerLine() == 0
             ? 0u
             : h.Ymax() - h.Ymin() + 1u;
}

}  // namespace edgecut

#endif  // EDGECUT_TESTS_SUPPORT_ROW_SCAN_H_
