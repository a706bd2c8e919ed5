#ifndef EDGECUT_APP_REVIEW_CHECK_H_
#define EDGECUT_APP_REVIEW_CHECK_H_

#include <cstdint>
#include <string>
#include <vector>

#include "crop/crop_rules.h"

namespace edgecut {

// What the rule needs of one page: its size in pixels (as its thumbnail
// covers it) and the box that was kept; pages without content (or refused)
// take no part in the medians. The page's own facts flag it whatever the
// others are.
struct PageCut {
  bool has_content = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Geometry box;
  bool dropped_near = false;  // a dropped group within 2 pixels, or cut
  bool black = false;         // the background found is black
  bool cut = false;           // content beyond the book's box was cut
};

// Why a page should be looked at; nothing set: it need not be.
struct PageCheck {
  // The side (0 left, 1 right, 2 top, 3 bottom) whose cut lies farthest
  // from the median cut of that side, past a tenth of the page's size
  // across it, and by how many per cent of that size; -1 for none.
  int side = -1;
  unsigned percent = 0;
  bool small = false;  // a box under a quarter of the median box's area
  bool dropped_near = false;
  bool black = false;
  bool cut = false;

  bool flagged() const {
    return side >= 0 || small || dropped_near || black || cut;
  }
  // Each reason as a sentence of its own.
  std::vector<std::string> reasons() const;
};

// Which pages a person should look at, and why, one a page: among at least
// 3 pages with content, a page whose cut on any side differs from the
// median cut of that side by more than a tenth of the page's size across
// that side, or whose box is less than a quarter of the median box's area
// (most likely a speck, a shadow or a page left almost blank); and any page
// whose own facts (a dropped group at the box, a black background, content
// cut by a book's box) say so.
std::vector<PageCheck> pages_to_check(const std::vector<PageCut>& pages);

}  // namespace edgecut

#endif  // EDGECUT_APP_REVIEW_CHECK_H_
