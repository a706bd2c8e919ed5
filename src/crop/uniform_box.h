#ifndef EDGECUT_CROP_UNIFORM_BOX_H_
#define EDGECUT_CROP_UNIFORM_BOX_H_

#include <cstdint>

#include "crop/crop_rules.h"
#include "pcx/pcx_header.h"

namespace edgecut {

// A box in pixels from a page's top-left pixel, so that pages of different
// windows, sizes and Ymin compare; last_x and last_y are inclusive. Starts
// inverted: the union of no box is empty.
struct PageBox {
  std::uint32_t first_x = 0xFFFFFFFF;
  std::uint32_t last_x = 0;
  std::uint32_t first_y = 0xFFFFFFFF;
  std::uint32_t last_y = 0;

  bool empty() const { return first_x > last_x || first_y > last_y; }

  friend bool operator==(const PageBox& a, const PageBox& b) {
    return a.first_x == b.first_x && a.last_x == b.last_x &&
           a.first_y == b.first_y && a.last_y == b.last_y;
  }
};

// The rules a page is scanned under for a shared box: the found box alone,
// without margin or sides, which each page applies after the union.
CropRules found_rules(const CropRules& rules);

// The found box of a plan made under found_rules, in page pixels; in byte
// mode its whole byte columns (8 x column to 8 x column + 7).
PageBox page_box(const PcxHeader& input_header, const CropPlan& found);

// The smallest box holding both.
PageBox united(const PageBox& a, const PageBox& b);

// The plan that crops this page to the shared box: clipped to the page
// (its window in pixel mode, its whole rows of bytes in byte mode), then
// widened by the page's margin and sides. A shared box that is empty, or
// that misses the page entirely, leaves the page unchanged. found is the
// page's own plan under found_rules: where its second pass may start.
CropPlan uniform_plan(const PcxHeader& input_header, const CropRules& rules,
                      const PageBox& shared, const CropPlan& found);

}  // namespace edgecut

#endif  // EDGECUT_CROP_UNIFORM_BOX_H_
