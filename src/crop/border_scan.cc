#include <cstdint>

#include "crop/crop.h"
#include "pcx/rle_decoder.h"

namespace edgecut {

ScanResult scan_borders(ByteReader& in, const PcxHeader& input_header) {
  ScanResult result;
  CropBox& box = result.box;
  RleDecoder decoder(in);
  decoder.reset();
  const std::uint32_t bytes_per_line = input_header.BytesPerLine();
  // 32-bit row counter, so that Ymax 65535 ends the loop.
  const std::uint32_t last = input_header.Ymax();
  for (std::uint32_t row = input_header.Ymin(); row <= last; ++row) {
    for (std::uint32_t column = 0; column < bytes_per_line; ++column) {
      const ByteValue v = decoder.next();
      if (v == 0xFF) continue;
      if (v < 0) {
        // Without this stop a header naming billions of bytes would be
        // scanned in full over a file that holds none of them.
        result.truncated = true;
        return result;
      }
      const auto c = static_cast<std::uint16_t>(column);
      const auto r = static_cast<std::uint16_t>(row);
      if (c < box.first_column) box.first_column = c;
      if (c > box.last_column) box.last_column = c;
      if (r < box.first_row) box.first_row = r;
      if (r > box.last_row) box.last_row = r;
    }
  }
  return result;
}

}  // namespace edgecut
