/*
 * Compares the crops of a run's pages and flags those that stand out. A first pass gathers the
 * four cuts and the box area of each page with content, their medians describe the typical page,
 * and a second pass measures each page against it. Flags keep the order of the pages.
 */
#include "app/review_check.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace edgecut {
namespace {

// The cut on each side: left, right, top, bottom.
using Cuts = std::array<double, 4>;

Cuts cuts_of(const PageCut& p) {
  const double right = static_cast<double>(p.width) - p.box.left - p.box.width;
  const double bottom =
      static_cast<double>(p.height) - p.box.top - p.box.height;
  // A byte box may reach past the window; that is no cut, not a negative one.
  return {static_cast<double>(p.box.left), std::max(right, 0.0),
          static_cast<double>(p.box.top), std::max(bottom, 0.0)};
}

double area_of(const PageCut& p) {
  return static_cast<double>(p.box.width) * static_cast<double>(p.box.height);
}

// Takes a copy because it sorts. An even count averages the middle two: 10, 20, 40, 50 gives 30.
// The values must not be empty.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 != 0 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

std::vector<bool> pages_to_check(const std::vector<PageCut>& pages) {
  std::vector<bool> check(pages.size(), false);
  std::array<std::vector<double>, 4> sides;
  std::vector<double> areas;
  for (const PageCut& p : pages) {
    if (!p.has_content) continue;
    const Cuts c = cuts_of(p);
    for (std::size_t s = 0; s < 4; ++s) sides[s].push_back(c[s]);
    areas.push_back(area_of(p));
  }
  // Also keeps median() from being called with no values.
  if (areas.size() < 3) return check;
  Cuts typical{};
  for (std::size_t s = 0; s < 4; ++s) typical[s] = median(sides[s]);
  const double typical_area = median(areas);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const PageCut& p = pages[i];
    if (!p.has_content) continue;
    const Cuts c = cuts_of(p);
    // In the order of Cuts, so left and right are measured against the width, top and bottom
    // against the height.
    const std::array<double, 4> across = {
        static_cast<double>(p.width), static_cast<double>(p.width),
        static_cast<double>(p.height), static_cast<double>(p.height)};
    bool odd = area_of(p) < typical_area / 4;
    // On a page 1000 wide with a typical left cut of 50, a cut of 150 passes and 151 is flagged.
    for (std::size_t s = 0; s < 4; ++s) {
      odd = odd || std::abs(c[s] - typical[s]) > across[s] / 10;
    }
    check[i] = odd;
  }
  return check;
}

}  // namespace edgecut
