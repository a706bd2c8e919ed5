#ifndef EDGECUT_CROP_PIXEL_CROP_H_
#define EDGECUT_CROP_PIXEL_CROP_H_

#include <cstdint>

#include "crop/crop.h"
#include "pcx/byte_stream.h"
#include "pcx/pcx_header.h"

namespace edgecut {

// Pixel x of a row is bit 7 - (x mod 8) of byte x div 8; a set bit is white.
// Only the window's pixels count: the bits past Xmax at the end of a row are
// fill, and writers pad them with either colour.

// The first `bits` (0 to 8) pixels of a byte, as a mask.
inline std::uint32_t high_bits(std::uint32_t bits) {
  return (0xFF00u >> bits) & 0xFFu;
}

// Keeps the first `bits` pixels of a byte and makes the rest background.
inline std::uint8_t keep_high(std::uint32_t value, std::uint32_t bits,
                              std::uint8_t background) {
  const std::uint32_t mask = high_bits(bits);
  return static_cast<std::uint8_t>((value & mask) | (background & ~mask));
}

// The window's width W in pixels: Xmax - Xmin + 1, cut to the row's
// 8 x BytesPerLine pixels (BytesPerLine with 8 bits a pixel); when Xmax <
// Xmin the row's first min(that, kWidestWindow) pixels.
constexpr std::uint32_t kWidestWindow = 65536;
std::uint32_t pixel_window(const PcxHeader& input_header);

// First pass in pixels, for a box alone: the box of the window's pixels
// whose bit is not the background's (`background` is kWhiteByte or
// kBlackByte), from the stream's position (the first code byte). Stops at
// the first missing byte. The same pass as scan_borders (crop.h), which
// counts every bit of a row in whole bytes.
ScanResult scan_pixels(ByteReader& in, const PcxHeader& input_header,
                       std::uint8_t background);

// The header of the pixel crop: Xmin and Xmax moved to the box, or 0 and
// width - 1 where the box's last pixel would pass Xmax 65535; the box's rows,
// BytesPerLine the box's bytes rounded up to an even number (65535 stays odd).
// Every other byte is the input's.
PcxHeader pixel_crop_header(const PcxHeader& input_header, const PixelBox& box);

// Second pass in pixels: writes the header and, for each of the box's rows,
// its pixels shifted to the start of the row and background fill bits to the
// row's end, each row coded by itself, decoding from `from` (a row at or
// before the box's first row). An empty box writes the image unchanged, as
// copy_cropped does. False when the input held fewer rows than on the first
// pass; the caller asks the streams' failed().
bool copy_pixels(ByteReader& in, const PcxHeader& input_header,
                 const PixelBox& box, std::uint8_t background,
                 const RowStart& from, ByteWriter& out);

}  // namespace edgecut

#endif  // EDGECUT_CROP_PIXEL_CROP_H_
