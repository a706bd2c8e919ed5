#ifndef EDGECUT_CROP_UNIFORM_BOX_H_
#define EDGECUT_CROP_UNIFORM_BOX_H_

#include <cstdint>

#include "crop/crop_rules.h"
#include "pcx/pcx_header.h"

namespace edgecut {

// The boxes pages share are PixelBoxes whose rows count from each page's
// first row (Ymin) rather than as its header numbers them, so that pages of
// different windows, sizes and Ymin compare. The union of no box is empty.
// The rules a page is scanned under for a shared box: the found box alone,
// without margin or sides, which each page applies after the union.
CropRules found_rules(const CropRules& rules);

// The found box of a plan made under found_rules, its rows from the page's
// first; in byte mode its whole bytes.
PixelBox page_box(const PcxHeader& input_header, const CropPlan& found);

// The smallest box holding both.
PixelBox united(const PixelBox& a, const PixelBox& b);

// The plan that crops this page to the shared box: clipped to the page
// (its window in pixel mode, its whole rows of bytes in byte mode), then
// widened by the page's margin and sides. A shared box that is empty, or
// that misses the page entirely, leaves the page unchanged. found is the
// page's own plan under found_rules: where its second pass may start.
CropPlan uniform_plan(const PcxHeader& input_header, const CropRules& rules,
                      const PixelBox& shared, const CropPlan& found);

}  // namespace edgecut

#endif  // EDGECUT_CROP_UNIFORM_BOX_H_
