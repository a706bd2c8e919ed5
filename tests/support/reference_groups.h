#ifndef EDGECUT_TESTS_SUPPORT_REFERENCE_GROUPS_H_
#define EDGECUT_TESTS_SUPPORT_REFERENCE_GROUPS_H_

#include <cstdint>
#include <vector>

#include "crop/crop_rules.h"
#include "crop/pixel_crop.h"
#include "support/pcx_fixtures.h"

namespace edgecut {

// Which pixels of a decoded page are content: pixel (x, y) is
// content[y * width + x], row y being the header's row first_row + y.
struct ContentMask {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t first_row = 0;
  std::vector<bool> content;
};

// The box of the groups that count under the rules' despeckle and
// ignore_edges, found the plain way: a flood fill from each content pixel
// over its eight neighbours. With neither rule, the box of every content
// pixel.
PixelBox reference_group_box(const ContentMask& mask, const CropRules& rules);

// The content pixels of a whole page, read the plain way. A page of bits:
// the window's pixels for CropUnit::kPixels, every bit of the row for kBytes,
// content where the bit is not rules.background's. A page of 8 bits: the
// window's pixels, content where the value (index or colour) is not the
// background's: the top-left pixel's for Background::kAuto, else every
// index whose colour is black or white as rules.background says (the 256-colour
// trailer's, or grey i for index i without one). False when the data does
// not hold every row.
bool reference_content(const Bytes& file, const CropRules& rules,
                       ContentMask* mask);

// Both of the above: the box of the counted groups, in pixels, and whether
// the data ends early (then the box is empty).
struct ReferenceGroups {
  PixelBox box;
  bool truncated = false;
};
ReferenceGroups reference_groups(const Bytes& file, const CropRules& rules);

}  // namespace edgecut

#endif  // EDGECUT_TESTS_SUPPORT_REFERENCE_GROUPS_H_
