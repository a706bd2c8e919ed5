/*
 * Finds the pages of a run whose kept box stands out and words the reasons. pages_to_check() goes
 * over the pages twice: first to copy each page's own facts and gather the cuts and areas of those
 * with content, then to measure these against the medians, which need the whole run. Entry i of
 * the result belongs to page i, and reasons() turns an entry into sentences.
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

// Takes a copy because it sorts. The list must not be empty: n of 0 would index before its start.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 != 0 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

std::vector<std::string> PageCheck::reasons() const {
  // Same order as Cuts, since side is an index into both.
  static const char* const kSides[] = {"left", "right", "top", "bottom"};
  std::vector<std::string> out;
  if (side >= 0) {
    out.push_back(std::string("Its cut on the ") + kSides[side] +
                  " differs from the median of the run by " +
                  std::to_string(percent) + "% of the page.");
  }
  if (small)
    out.emplace_back("Its box is under a quarter of the median's area.");
  if (dropped_near) {
    out.emplace_back(
        "A dropped group comes within 2 pixels of the box or was cut by it.");
  }
  if (black) out.emplace_back("The background found is black.");
  if (cut) out.emplace_back("Content was cut by the book's box.");
  return out;
}

std::vector<PageCheck> pages_to_check(const std::vector<PageCut>& pages) {
  std::vector<PageCheck> check(pages.size());
  std::array<std::vector<double>, 4> sides;
  std::vector<double> areas;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const PageCut& p = pages[i];
    check[i].dropped_near = p.dropped_near;
    check[i].black = p.black;
    check[i].cut = p.cut;
    if (!p.has_content) continue;
    const Cuts c = cuts_of(p);
    for (std::size_t s = 0; s < 4; ++s) sides[s].push_back(c[s]);
    areas.push_back(area_of(p));
  }
  // Two pages would lie equally far from their midpoint, so neither could be called the odd one.
  // The pages' own facts are already set.
  if (areas.size() < 3) return check;
  Cuts typical{};
  for (std::size_t s = 0; s < 4; ++s) typical[s] = median(sides[s]);
  const double typical_area = median(areas);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const PageCut& p = pages[i];
    if (!p.has_content) continue;
    const Cuts c = cuts_of(p);
    const std::array<double, 4> across = {
        static_cast<double>(p.width), static_cast<double>(p.width),
        static_cast<double>(p.height), static_cast<double>(p.height)};
    PageCheck& k = check[i];
    k.small = area_of(p) < typical_area / 4;
    double worst = 0;
    for (std::size_t s = 0; s < 4; ++s) {
      const double off = std::abs(c[s] - typical[s]);
      // With width 1000, a left cut of 250 against a median of 100 is off by 150, past 100, and
      // gives 15%. On a tie the earlier side stays.
      if (off > across[s] / 10 && off / across[s] > worst) {
        worst = off / across[s];
        k.side = static_cast<int>(s);
      }
    }
    // Rounded, so 10.4% shows as 10 although it passed the limit.
    if (k.side >= 0)
      k.percent = static_cast<unsigned>(std::lround(worst * 100));
  }
  return check;
}

}  // namespace edgecut
