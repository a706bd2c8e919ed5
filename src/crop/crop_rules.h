#ifndef EDGECUT_CROP_CROP_RULES_H_
#define EDGECUT_CROP_CROP_RULES_H_

#include <cstdint>

#include "crop/background.h"
#include "crop/crop.h"
#include "crop/deep_crop.h"
#include "crop/pixel_crop.h"
#include "crop/thumbnail.h"
#include "pcx/byte_stream.h"
#include "pcx/pcx_header.h"

namespace edgecut {

// Whole bytes across (the default), or single pixels.
enum class CropUnit { kBytes, kPixels };

// The sides of the box that move in; a side left out keeps the image's edge.
struct CropSides {
  bool left = true;
  bool right = true;
  bool top = true;
  bool bottom = true;
};

// The box that would be written, in pixels from the input's top-left pixel,
// without 16-bit wrap; all zero for an image without content.
struct Geometry {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t left = 0;
  std::uint32_t top = 0;
};

// How one image is cropped. The defaults are the plain byte crop of white.
struct CropRules {
  CropUnit unit = CropUnit::kBytes;
  Background background = Background::kWhite;
  std::uint16_t margin = 0;  // background pixels kept on each cropped side
  CropSides sides;
  // Groups of content pixels that the box leaves out (see GroupFinder):
  // those of at most `despeckle` pixels, and those on the image's edge.
  std::uint16_t despeckle = 0;
  bool ignore_edges = false;
  // Nothing is looked for: the box is this one, in the geometry that
  // crop_geometry gives, clipped to the image and, for bytes, rounded out to
  // whole byte columns. A width or height of 0, or a box wholly outside the
  // image, is an image without content.
  bool box_given = false;
  Geometry given_box;
};

// Whether these rules crop this page: pages of bits always, pages of 8 bits
// (1 or 3 planes) only in pixels.
bool crop_accepts(const PcxHeader& input_header, const CropRules& rules);

// The background byte the header's 16-colour palette gives a page of bits:
// with entries 0 and 1 pure black and pure white, in either order, the bit
// whose entry is white is background; with any other palette, white.
std::uint8_t palette_background(const PcxHeader& input_header);

// The background byte of the image's top-left pixel: bit 7 of the first
// data byte; white when the image has no pixel or no data. Leaves the stream
// back at the first code byte; false when it cannot seek back.
bool top_left_background(ByteReader& in, const PcxHeader& input_header,
                         std::uint8_t* background);

// What the first pass found under the rules: the box to keep, in pixels
// whatever the unit (in bytes it is whole bytes), and where the second pass
// starts decoding. With a given box the first pass only makes sure that the
// data holds every row.
struct CropPlan {
  bool truncated = false;
  bool empty = true;  // no content: the image is written unchanged
  PixelBox box;
  RowStart from;
  // The page's background, resolved: on a page of bits the byte of eight
  // background pixels; a page of 8 bits has it in `deep`, with its shape and
  // palette.
  std::uint8_t background = kWhiteByte;
  DeepPage deep;
};

// What the rules' background is on this page, into the plan: on a page of
// bits from the header's palette or the first data byte, on a page of 8
// bits with its palette, read from the end of the file. Leaves the stream
// at the first code byte; false, and failed(), when it cannot seek.
bool resolve_background(ByteReader& in, const PcxHeader& input_header,
                        const CropRules& rules, CropPlan* plan);

// Scans from the stream's position (the first code byte), then widens. A page
// of 8 bits also has its palette and background read first.
// With a thumbnail, every content pixel of every row is drawn there too, in
// the unit's width (see counted_width; the window's for a page of 8 bits),
// whatever the rules leave out of the box; the plan is the same.
CropPlan plan_crop(ByteReader& in, const PcxHeader& input_header,
                   const CropRules& rules, Thumbnail* thumbnail);

// The box to keep around the pixels found: widened by the margin and the
// sides that are not cropped, and clipped to the image, in the unit's terms.
// In bytes that is the whole bytes that hold them, widened by the margin
// rounded up to whole bytes. An empty box stays empty.
PixelBox kept_box(const PixelBox& found, const PcxHeader& input_header,
                  const CropRules& rules);

// The pixels of a row that count under the unit: all 8 x BytesPerLine in
// bytes, the window's in pixels.
std::uint32_t counted_width(const PcxHeader& input_header, CropUnit unit);

// The kept box as -r gives it, from the image's top-left pixel, in either
// unit; all zero without content.
Geometry crop_geometry(const PcxHeader& input_header, const CropPlan& plan);

// The second pass for the plan's unit; see copy_cropped and copy_pixels.
bool write_crop(ByteReader& in, const PcxHeader& input_header,
                const CropRules& rules, const CropPlan& plan, ByteWriter& out);

}  // namespace edgecut

#endif  // EDGECUT_CROP_CROP_RULES_H_
