#ifndef EDGECUT_CROP_UNIFORM_BOX_H_
#define EDGECUT_CROP_UNIFORM_BOX_H_

#include <cstddef>
#include <cstdint>
#include <vector>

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

// The union of a book's boxes that leaves out, on each side, the
// `outliers` boxes that reach farthest there (a cover, a stamp in a
// margin): each side keeps only its outliers + 1 farthest values, so that a
// book of any length costs the same. The union of no box is empty.
class SharedBox {
 public:
  explicit SharedBox(std::size_t outliers = 0) : keep(outliers + 1) {}
  void add(const PixelBox& b);
  // Where a side's outliers would leave it past the other side of its axis
  // (two pages whose content does not overlap), that axis is the plain
  // union: no content is cut for want of a box.
  PixelBox box() const;

 private:
  // The `keep` farthest values of one side so far; `low` when the side
  // reaches out toward 0.
  static void put(std::vector<std::uint32_t>* side, std::uint32_t value,
                  std::size_t keep, bool low);
  static std::uint32_t farthest(const std::vector<std::uint32_t>& side,
                                bool low);

  std::size_t keep;
  std::vector<std::uint32_t> left, top, right, bottom;
};

// Whether the crop to `plan` cuts content: the page's found box (as
// page_box gives it) reaches past the box written on some side.
bool cuts_content(const PcxHeader& input_header, const PixelBox& found,
                  const CropPlan& plan);

// The plan that crops this page to the shared box: clipped to the page
// (its window in pixel mode, its whole rows of bytes in byte mode), then
// widened by the page's margin and sides. A shared box that is empty, or
// that misses the page entirely, leaves the page unchanged. found is the
// page's own plan under found_rules: where its second pass may start.
CropPlan uniform_plan(const PcxHeader& input_header, const CropRules& rules,
                      const PixelBox& shared, const CropPlan& found);

}  // namespace edgecut

#endif  // EDGECUT_CROP_UNIFORM_BOX_H_
