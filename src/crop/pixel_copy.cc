#include <cstdint>

#include "crop/pixel_crop.h"

namespace edgecut {

// Placeholder until the pixel passes land.
PcxHeader pixel_crop_header(const PcxHeader& input_header,
                            const PixelBox& box) {
  (void)box;
  return input_header;
}

bool copy_pixels(ByteReader& in, const PcxHeader& input_header,
                 const PixelBox& box, std::uint8_t background,
                 const RowStart& from, ByteWriter& out) {
  (void)box;
  (void)background;
  return copy_cropped(in, input_header, CropBox{}, from, out);
}

}  // namespace edgecut
