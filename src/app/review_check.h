#ifndef EDGECUT_APP_REVIEW_CHECK_H_
#define EDGECUT_APP_REVIEW_CHECK_H_

#include <cstdint>
#include <vector>

#include "crop/crop_rules.h"

namespace edgecut {

// What the rule needs of one page: its size in pixels (as its thumbnail
// covers it) and the box that was kept; pages without content (or refused)
// take no part.
struct PageCut {
  bool has_content = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Geometry box;
};

// Which pages a person should look at, one flag a page: among at least 3
// pages with content, a page whose cut on any side differs from the median
// cut of that side by more than a tenth of the page's size across that
// side, or whose box is less than a quarter of the median box's area. Such
// a cut is most likely a speck, a shadow or a page left almost blank.
std::vector<bool> pages_to_check(const std::vector<PageCut>& pages);

}  // namespace edgecut

#endif  // EDGECUT_APP_REVIEW_CHECK_H_
