#include "crop/uniform_box.h"

#include <algorithm>

#include "crop/crop.h"
#include "crop/pixel_crop.h"

namespace edgecut {

CropRules found_rules(const CropRules& rules) {
  CropRules r = rules;
  r.margin = 0;
  r.sides = CropSides();
  return r;
}

PixelBox page_box(const PcxHeader& input_header, const CropPlan& found) {
  PixelBox b;
  if (found.empty) return b;
  const std::uint32_t ymin = input_header.Ymin();
  // What counts, before -e's pixel of margin widens it.
  b.first_x = found.found.first_x;
  b.last_x = found.found.last_x;
  b.first_row = static_cast<std::uint16_t>(found.found.first_row - ymin);
  b.last_row = static_cast<std::uint16_t>(found.found.last_row - ymin);
  return b;
}

namespace {

// Whether a reaches farther out than b on a side that reaches toward 0
// (low) or away from it.
struct Farther {
  bool low;
  bool operator()(std::uint32_t a, std::uint32_t b) const {
    return low ? a < b : a > b;
  }
};

}  // namespace

void SharedBox::put(std::vector<std::uint32_t>* side, std::uint32_t value,
                    std::size_t keep, bool low) {
  // A heap whose top is the kept value that reaches least far: a page costs
  // a look at it, and log N steps when the page replaces it.
  const Farther farther{low};
  if (side->size() < keep) {
    side->push_back(value);
    std::push_heap(side->begin(), side->end(), farther);
    return;
  }
  if (!farther(value, side->front())) return;
  std::pop_heap(side->begin(), side->end(), farther);
  side->back() = value;
  std::push_heap(side->begin(), side->end(), farther);
}

std::uint32_t SharedBox::farthest(const std::vector<std::uint32_t>& side,
                                  bool low) {
  return *std::min_element(side.begin(), side.end(), Farther{low});
}

void SharedBox::add(const PixelBox& b) {
  if (b.empty()) return;
  put(&left, b.first_x, keep, true);
  put(&top, b.first_row, keep, true);
  put(&right, b.last_x, keep, false);
  put(&bottom, b.last_row, keep, false);
}

PixelBox SharedBox::box() const {
  PixelBox u;
  if (left.empty()) return u;
  // Each side's heap top; with fewer boxes than outliers + 1, the one that
  // reaches least far.
  u.first_x = left.front();
  u.last_x = right.front();
  u.first_row = static_cast<std::uint16_t>(top.front());
  u.last_row = static_cast<std::uint16_t>(bottom.front());
  if (u.first_x > u.last_x) {
    u.first_x = farthest(left, true);
    u.last_x = farthest(right, false);
  }
  if (u.first_row > u.last_row) {
    u.first_row = static_cast<std::uint16_t>(farthest(top, true));
    u.last_row = static_cast<std::uint16_t>(farthest(bottom, false));
  }
  return u;
}

bool cuts_content(const PcxHeader& input_header, const PixelBox& found,
                  const CropPlan& plan) {
  if (found.empty() || plan.empty) return false;
  const std::uint32_t ymin = input_header.Ymin();
  const PixelBox& k = plan.box;
  return found.first_x < k.first_x || found.last_x > k.last_x ||
         found.first_row + ymin < k.first_row ||
         found.last_row + ymin > k.last_row;
}

CropPlan uniform_plan(const PcxHeader& input_header, const CropRules& rules,
                      const PixelBox& shared, const CropPlan& found) {
  CropPlan plan;
  plan.from = data_start(input_header);
  // The page is copied with what its own scan learnt of it: its background,
  // and on a page of 8 bits its planes and palette.
  plan.background = found.background;
  plan.deep = found.deep;
  const std::uint32_t ymin = input_header.Ymin();
  const std::uint32_t rows =
      input_header.Ymax() >= ymin ? input_header.Ymax() - ymin + 1u : 0u;
  const std::uint32_t width = rules.unit == CropUnit::kBytes
                                  ? 8u * input_header.BytesPerLine()
                                  : pixel_window(input_header);
  if (shared.empty() || shared.first_x >= width || shared.first_row >= rows) {
    return plan;  // empty: written unchanged
  }
  const std::uint32_t last_x = std::min(shared.last_x, width - 1u);
  const auto first_row = static_cast<std::uint16_t>(shared.first_row + ymin);
  const auto last_row = static_cast<std::uint16_t>(
      std::min<std::uint32_t>(shared.last_row, rows - 1u) + ymin);
  plan.empty = false;
  PixelBox b;
  b.first_x = shared.first_x;
  b.last_x = last_x;
  b.first_row = first_row;
  b.last_row = last_row;
  plan.box = kept_box(b, input_header, rules);
  // The page's own scan knows where its first content row starts; the
  // shared box starts there or above, and then the copy decodes from the
  // data's start.
  if (!found.empty && found.from.row <= plan.box.first_row) {
    plan.from = found.from;
  }
  return plan;
}

}  // namespace edgecut
