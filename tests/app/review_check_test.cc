// The rule that picks the pages to check: a side's cut far from the median
// cut of that side, or a box much smaller than the median box, among at
// least three pages with content.
#include "app/review_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace edgecut {
namespace {

// A 1000 x 2000 page cut by l, r, t, b pixels on its sides.
PageCut cut(std::uint32_t l, std::uint32_t r, std::uint32_t t,
            std::uint32_t b) {
  PageCut p;
  p.has_content = true;
  p.width = 1000;
  p.height = 2000;
  p.box = {1000 - l - r, 2000 - t - b, l, t};
  return p;
}

PageCut blank() { return PageCut(); }

std::vector<bool> flags(const std::vector<PageCut>& pages) {
  std::vector<bool> out;
  for (const PageCheck& c : pages_to_check(pages)) out.push_back(c.flagged());
  return out;
}

TEST(PagesToCheck, FarFromTheMedianOnAnySideOrASmallBox) {
  const PageCut usual = cut(100, 100, 200, 200);
  struct Case {
    const char* name;
    std::vector<PageCut> pages;
    std::vector<bool> want;
  };
  const std::vector<Case> kCases = {
      {"alike", {usual, usual, usual}, {false, false, false}},
      {"two pages are too few", {usual, cut(0, 0, 0, 0)}, {false, false}},
      {"blank pages do not count towards three",
       {usual, blank(), cut(600, 0, 0, 0), blank()},
       {false, false, false, false}},
      // A tenth of the width is 100 pixels: 100 more is not more than that.
      {"left cut off by exactly a tenth",
       {usual, usual, cut(200, 100, 200, 200)},
       {false, false, false}},
      {"left cut off by more than a tenth",
       {usual, usual, cut(201, 100, 200, 200)},
       {false, false, true}},
      {"a speck far out keeps the right side uncut",
       {cut(150, 150, 300, 300), cut(150, 150, 300, 300),
        cut(150, 150, 300, 300), cut(150, 0, 300, 300)},
       {false, false, false, true}},
      // Top and bottom go by a tenth of the height, 200 pixels.
      {"top off by 150 of 2000 rows is fine",
       {usual, usual, cut(100, 100, 50, 200)},
       {false, false, false}},
      {"bottom off by 201 rows",
       {usual, usual, cut(100, 100, 200, 401)},
       {false, false, true}},
      {"a box under a quarter of the median's area",
       // 390 x 800 against 800 x 1600: under a quarter.
       {usual, usual, usual, {true, 1000, 2000, {390, 800, 190, 600}}},
       {false, false, false, true}},
      {"the median of an even count is the mean of the middle two",
       // Left cuts 100, 100, 300, 300: median 200, all within 100.
       {usual, usual, cut(300, 100, 200, 200), cut(300, 100, 200, 200)},
       {false, false, false, false}},
      {"several odd pages, blank ones never",
       {usual, blank(), usual, cut(400, 100, 200, 200), usual,
        cut(100, 100, 200, 1200)},
       {false, false, false, true, false, true}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.want, flags(c.pages));
  }
}

// A byte box may reach past the page's own width: no cut, not a negative.
TEST(PagesToCheck, ABoxPastThePagesEdgeIsACutOfNothing) {
  PageCut wide = cut(100, 0, 200, 200);
  wide.box.width = 910;  // 10 pixels past the right edge
  EXPECT_EQ((std::vector<bool>{false, false, false}),
            flags({cut(100, 0, 200, 200), cut(100, 0, 200, 200), wide}));
}

// Each reason in words, the side farthest off named with its share of the
// page; a page's own facts flag it even among too few pages for medians.
TEST(PagesToCheck, SaysWhy) {
  const PageCut usual = cut(100, 100, 200, 200);
  PageCut dust = usual;
  dust.dropped_near = true;
  PageCut black = blank();
  black.black = true;
  PageCut cut_off = usual;
  cut_off.cut = true;
  struct Case {
    const char* name;
    std::vector<PageCut> pages;
    std::size_t page;
    std::vector<std::string> want;
  };
  const std::vector<Case> kCases = {
      {"left off by 30% and top by 15%: the left is named",
       {usual, usual, cut(400, 100, 500, 200)},
       2,
       {"Its cut on the left differs from the median of the run by 30% of "
        "the page."}},
      {"a small box, its bottom far off too",
       {usual, usual, usual, cut(100, 100, 200, 1700)},
       3,
       {"Its cut on the bottom differs from the median of the run by 75% of "
        "the page.",
        "Its box is under a quarter of the median's area."}},
      {"a dropped group at the box, alone",
       {dust},
       0,
       {"A dropped group comes within 2 pixels of the box or was cut by it."}},
      {"a black background, on a page without content",
       {usual, black},
       1,
       {"The background found is black."}},
      {"content cut by the book's box",
       {usual, usual, cut_off},
       2,
       {"Content was cut by the book's box."}},
      {"nothing to say", {usual, usual, usual}, 1, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<PageCheck> got = pages_to_check(c.pages);
    EXPECT_EQ(c.want, got[c.page].reasons());
    EXPECT_EQ(!c.want.empty(), got[c.page].flagged());
  }
}

}  // namespace
}  // namespace edgecut
