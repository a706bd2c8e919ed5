#ifndef EDGECUT_CROP_DEEP_CROP_H_
#define EDGECUT_CROP_DEEP_CROP_H_

#include <array>
#include <cstdint>
#include <vector>

#include "crop/background.h"
#include "crop/crop.h"
#include "crop/group_finder.h"
#include "crop/pixel_crop.h"
#include "crop/thumbnail.h"
#include "pcx/byte_stream.h"
#include "pcx/pcx_header.h"

namespace edgecut {

// Pages of 8 bits, cropped in pixels. A pixel's value is its palette index
// (1 plane) or its red, green and blue (3 planes); it is content when that
// value is not the background's. A row is decoded whole into a buffer of
// NPlanes x BytesPerLine bytes, so runs may cross from plane to plane and
// from row to row as they like.

// What the passes know of such a page: its shape, its background, and the
// 256-colour palette that may follow its data.
struct DeepPage {
  std::uint32_t planes = 1;  // 1 or 3
  std::uint32_t bytes_per_line = 0;
  std::uint32_t width = 0;  // the window, in pixels
  bool has_palette = false;
  std::array<std::uint8_t, kPaletteSize> palette{};
  // 1 plane: the indexes that are background. 3 planes: the background's
  // byte in each plane. Either way fill[p] is what fills plane p's rows.
  std::array<bool, 256> background_index{};
  std::array<std::uint8_t, 3> fill{};
  // 3 planes, where the background is a range of colours (a cell of them,
  // -b auto, or a colour widened by --fuzz): a pixel is background when each
  // plane's value lies in low[p]..high[p]; else it is fill's colour exactly.
  bool ranged = false;
  std::array<std::uint8_t, 3> low{};
  std::array<std::uint8_t, 3> high{};
};

// Whether a file of `size` bytes has room for the 256-colour palette after
// its header: only then may its last kPaletteSize + 1 bytes be one.
inline bool palette_fits(std::uint64_t size) {
  return size >= PcxHeader::kSize + 1 + kPaletteSize;
}

// Reads the palette from the end of the input (when the page has 1 plane),
// the top-left pixel (kTopLeft) or the most common cell of colours (kAuto),
// and fills in the page; kPalette is as kWhite. With `fuzz`, a colour whose
// channels each lie within fuzz of the background's (of the cell's range,
// for kAuto) is background too. Leaves the stream where it was. False when
// the source cannot seek; the caller asks failed().
bool read_deep_page(ByteReader& in, const PcxHeader& input_header,
                    Background background, std::uint8_t fuzz, DeepPage* page);

// The content runs of one decoded row: visit(first_x, end_x) for each
// stretch of content pixels in the window, left to right, end_x one past
// the last.
template <typename Visit>
void for_each_content_run(const DeepPage& page, const std::uint8_t* row,
                          Visit&& visit);

// First pass: decodes every row from the stream's position (the first data
// byte) and finds the box of content pixels. Stops at the first missing byte.
// With a thumbnail, each row's content pixels are drawn there too.
ScanResult scan_deep(ByteReader& in, const PcxHeader& input_header,
                     const DeepPage& page, Thumbnail* thumbnail = nullptr);

// First pass by groups: as scan_deep, but the box is that of the groups of
// content pixels that count under `rules` (see GroupFinder), the same box
// that a page of bits with the same content pixels gives. With a thumbnail,
// every content pixel is drawn there too, before any group is left out.
ScanResult scan_deep_groups(ByteReader& in, const PcxHeader& input_header,
                            const DeepPage& page, const GroupRules& rules,
                            Thumbnail* thumbnail = nullptr);

// The header of the crop: as pixel_crop_header, but a byte a pixel.
PcxHeader deep_crop_header(const PcxHeader& input_header, const PixelBox& box);

// Second pass: writes the header, each of the box's rows with every plane
// cut to the box and filled to the row's end (each plane's stretch coded by
// itself), then the palette if the input has one. A page of 1 plane without
// one gets the palette of 256 greys, the colours it was read as, when its
// data would otherwise end in what reads as a palette. An empty box writes the
// image unchanged. Decodes from `from`, a row at or before the box's first.
// False when the input held fewer rows than on the first pass. `out` takes
// the whole file from its first byte, so what it recalls is the file's end.
bool copy_deep(ByteReader& in, const PcxHeader& input_header,
               const DeepPage& page, const PixelBox& box, const RowStart& from,
               ByteWriter& out);

// ---------------------------------------------------------------------------

namespace deep_detail {

inline std::uint64_t load8(const std::uint8_t* p) {
  std::uint64_t v = 0;
  __builtin_memcpy(&v, p, 8);
  return v;
}

// Whether pixel x of a row of 3 planes lies in the background's range.
inline bool in_range(const DeepPage& page, const std::uint8_t* row,
                     std::uint32_t x) {
  const std::uint32_t stride = page.bytes_per_line;
  for (std::uint32_t p = 0; p < 3; ++p) {
    const std::uint8_t v = row[p * stride + x];
    if (v < page.low[p] || v > page.high[p]) return false;
  }
  return true;
}

// One past the last pixel from x on (at most end) of the colour red, green,
// blue, eight at a time and then one at a time.
inline std::uint32_t skip_colour(const std::uint8_t* row, std::uint32_t stride,
                                 std::uint32_t x, std::uint32_t end,
                                 std::uint8_t red, std::uint8_t green,
                                 std::uint8_t blue) {
  const std::uint64_t r = red * 0x0101010101010101u;
  const std::uint64_t g = green * 0x0101010101010101u;
  const std::uint64_t b = blue * 0x0101010101010101u;
  while (x + 8 <= end && ((load8(row + x) ^ r) | (load8(row + stride + x) ^ g) |
                          (load8(row + 2 * stride + x) ^ b)) == 0) {
    x += 8;
  }
  while (x < end && row[x] == red && row[stride + x] == green &&
         row[2 * stride + x] == blue) {
    ++x;
  }
  return x;
}

// One past the pixels from x on of pixel x's colour (x < end): a look at
// the next pixel first, so that on noise, where it differs, the look is
// all it costs.
inline std::uint32_t skip_same(const std::uint8_t* row, std::uint32_t stride,
                               std::uint32_t x, std::uint32_t end) {
  const std::uint8_t r = row[x];
  const std::uint8_t g = row[stride + x];
  const std::uint8_t b = row[2 * stride + x];
  ++x;
  if (x == end || row[x] != r || row[stride + x] != g ||
      row[2 * stride + x] != b) {
    return x;
  }
  return skip_colour(row, stride, x + 1, end, r, g, b);
}

// One past the last background pixel from x on (at most end).
inline std::uint32_t skip_background(const DeepPage& page,
                                     const std::uint8_t* row, std::uint32_t x,
                                     std::uint32_t end) {
  const std::uint32_t stride = page.bytes_per_line;
  if (page.planes == 3 && page.ranged) {
    // A pixel in the range, then as many of its very colour as follow: on
    // clean paper, most of them (the letter page in 3 planes: 2.3x fewer
    // instructions for -p; noise 1.01x more).
    while (x < end && in_range(page, row, x))
      x = skip_same(row, stride, x, end);
    return x;
  }
  if (page.planes == 3) {
    return skip_colour(row, stride, x, end, page.fill[0], page.fill[1],
                       page.fill[2]);
  }
  const std::uint64_t f = page.fill[0] * 0x0101010101010101u;
  while (x + 8 <= end && load8(row + x) == f) x += 8;
  while (x < end && page.background_index[row[x]]) ++x;
  return x;
}

inline std::uint32_t skip_content(const DeepPage& page, const std::uint8_t* row,
                                  std::uint32_t x, std::uint32_t end) {
  const std::uint32_t stride = page.bytes_per_line;
  if (page.planes == 3 && page.ranged) {
    while (x < end && !in_range(page, row, x)) ++x;
    return x;
  }
  if (page.planes == 3) {
    while (x < end &&
           (row[x] != page.fill[0] || row[stride + x] != page.fill[1] ||
            row[2 * stride + x] != page.fill[2])) {
      ++x;
    }
    return x;
  }
  while (x < end && !page.background_index[row[x]]) ++x;
  return x;
}

}  // namespace deep_detail

template <typename Visit>
void for_each_content_run(const DeepPage& page, const std::uint8_t* row,
                          Visit&& visit) {
  const std::uint32_t end = page.width;
  std::uint32_t x = 0;
  for (;;) {
    x = deep_detail::skip_background(page, row, x, end);
    if (x == end) return;
    const std::uint32_t first = x;
    x = deep_detail::skip_content(page, row, x, end);
    visit(first, x);
  }
}

}  // namespace edgecut

#endif  // EDGECUT_CROP_DEEP_CROP_H_
