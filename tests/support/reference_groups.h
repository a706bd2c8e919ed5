#ifndef EDGECUT_TESTS_SUPPORT_REFERENCE_GROUPS_H_
#define EDGECUT_TESTS_SUPPORT_REFERENCE_GROUPS_H_

#include <cstdint>

#include "crop/crop_rules.h"
#include "crop/pixel_crop.h"
#include "support/pcx_fixtures.h"

namespace edgecut {

// The box of the counted groups found the plain way: the whole page decoded,
// then a flood fill from each content pixel over its eight neighbours. The
// pixels are the window's for CropUnit::kPixels, every bit of the row for
// kBytes; the box is in pixels either way. truncated when the data does not
// hold every row (then the box is empty).
struct ReferenceGroups {
  PixelBox box;
  bool truncated = false;
};
ReferenceGroups reference_groups(const Bytes& file, const CropRules& rules);

}  // namespace edgecut

#endif  // EDGECUT_TESTS_SUPPORT_REFERENCE_GROUPS_H_
