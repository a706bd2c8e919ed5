#include <cstdint>

#include "crop/pixel_crop.h"

namespace edgecut {

// Placeholder until the pixel passes land: finds nothing.
std::uint32_t pixel_window(const PcxHeader& input_header) {
  const std::uint32_t row = 8u * input_header.BytesPerLine();
  if (input_header.Xmax() < input_header.Xmin()) return row;
  const std::uint32_t w = input_header.Xmax() - input_header.Xmin() + 1u;
  return w < row ? w : row;
}

PixelScanResult scan_pixels(ByteReader& in, const PcxHeader& input_header,
                            std::uint8_t background) {
  (void)in;
  (void)background;
  PixelScanResult r;
  r.first_row_start = data_start(input_header);
  return r;
}

}  // namespace edgecut
