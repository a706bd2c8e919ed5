/*
 * Tests cropping a set of pages to one common box. A page's own plan, made without margin or
 * sides, becomes a box through page_box; SharedBox gathers such boxes with add, and box() gives
 * for each side the value left once the farthest few are dropped; uniform_plan then clips that box
 * to a page and adds the margin. The shared box counts rows from a page's first row, while a
 * plan's box counts from the header's Ymin, so several headers here start at row 50 or 100 to show
 * a missing shift.
 */
#include "crop/uniform_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "pcx/byte_stream.h"
#include "support/pcx_fixtures.h"

namespace edgecut {

namespace {

CropRules in_unit(CropUnit unit) {
  CropRules r;
  r.unit = unit;
  return r;
}

// The plan of a drawn page under found_rules, as the first phase makes it.
CropPlan found_plan(const PcxHeader& h, const std::vector<Bytes>& rows,
                    const CropRules& rules) {
  const Bytes file = make_file(h, encode_rows(rows));
  ByteReader in(file.data(), file.size());
  PcxHeader read;
  // The header is taken off first, so that plan_crop gets the reader standing at the first coded
  // row.
  in.read(read.bytes().data(), PcxHeader::kSize);
  return plan_crop(in, read, found_rules(rules));
}

TEST(FoundRules, DropMarginAndSides) {
  CropRules r;
  r.unit = CropUnit::kPixels;
  r.margin = 9;
  r.sides = {false, true, false, true};
  // A margin kept here would be counted into the shared box and then added again by uniform_plan.
  // The unit has to stay, since it decides whether a box ends at pixels or at whole bytes.
  const CropRules f = found_rules(r);
  EXPECT_EQ(0, f.margin);
  EXPECT_TRUE(f.sides.left && f.sides.right && f.sides.top && f.sides.bottom);
  EXPECT_EQ(CropUnit::kPixels, f.unit);
}

TEST(PageBox, CountsFromThePagesTopLeftPixel) {
  // Rows 50..53 of two bytes: Ymin does not shift the box.
  const std::vector<Bytes> rows =
      draw_rows({"................", "..........#.....", ".........##.....",
                 "................"},
                2);
  const PcxHeader h = make_header(2, 50, 53);
  const CropRules pixels = in_unit(CropUnit::kPixels);
  // The ink is at x 10 in the second row and at x 9 and 10 in the third, so the box is 9 to 10
  // across and rows 1 to 2, though the header numbers those rows 51 and 52.
  EXPECT_EQ((pixel_box(9, 10, 1, 2)), page_box(h, found_plan(h, rows, pixels)));
  // In bytes: the whole byte column, 8 to 15.
  const CropRules bytes = in_unit(CropUnit::kBytes);
  EXPECT_EQ((pixel_box(8, 15, 1, 2)), page_box(h, found_plan(h, rows, bytes)));
  const std::vector<Bytes> blank = white_rows(2, 4);
  EXPECT_TRUE(page_box(h, found_plan(h, blank, pixels)).empty());
}

TEST(SharedBox, LeavesOutTheFarthestOnEachSide) {
  // A body of text at x 10..20, rows 5..9, on most pages; a cover wider
  // everywhere, a stamp in the left margin, a page askew down and right.
  const PixelBox text = pixel_box(10, 20, 5, 9);
  const PixelBox cover = pixel_box(0, 30, 0, 14);
  const PixelBox stamp = pixel_box(2, 18, 6, 9);
  const PixelBox askew = pixel_box(12, 24, 7, 12);
  struct Case {
    const char* name;
    std::vector<PixelBox> boxes;
    std::size_t outliers;
    PixelBox want;
  };
  // Each side is ranked by itself, so the result need not be any one page's box. With one left out
  // of the five boxes, the left sides 0, 2, 10, 10, 12 give 2, the right sides 30, 24, 20, 20, 18
  // give 24, the tops give 5 and the bottoms 12. In the case without overlap the ranks give left
  // 20 and right 4, which cross, so the union 0 to 30 stands across, while the rows 2 to 3 do not
  // cross and are kept.
  const Case kCases[] = {
      {"none left out: the union", {text, cover, stamp, askew}, 0, cover},
      {"the farthest on each side",
       {text, cover, stamp, askew, text},
       1,
       pixel_box(2, 24, 5, 12)},
      {"the two farthest", {text, cover, stamp, askew, text}, 2, text},
      {"in any order", {askew, text, stamp, text, cover}, 2, text},
      {"ties: one of two equal is left out, the other stays",
       {cover, cover, text},
       1,
       cover},
      {"boxes without content take no part",
       {PixelBox(), text, PixelBox(), askew},
       0,
       pixel_box(10, 24, 5, 12)},
      {"fewer boxes than outliers: the one that reaches least far",
       {text, cover},
       5,
       text},
      {"a single box stays", {askew}, 1, askew},
      {"content that does not overlap keeps the union across",
       {pixel_box(0, 4, 0, 3), pixel_box(20, 30, 2, 9)},
       1,
       pixel_box(0, 30, 2, 3)},
      {"no box", {}, 3, PixelBox()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SharedBox shared(c.outliers);
    for (const PixelBox& b : c.boxes) shared.add(b);
    EXPECT_EQ(c.want, shared.box());
  }
}

// Against every value of each side sorted: the (N+1)-th farthest, for many
// books in many orders.
TEST(SharedBox, KeepsWhatASortOfEveryBoxGives) {
  // The fixed seed gives the same books on every run, so a failure can be repeated.
  std::minstd_rand random(29);
  const auto below = [&random](std::uint32_t n) {
    return static_cast<std::uint32_t>(random() % n);
  };
  for (int book = 0; book < 200; ++book) {
    const std::size_t pages = 1 + below(40);
    const std::size_t outliers = below(6);
    std::vector<std::uint32_t> left, top, right, bottom;
    SharedBox shared(outliers);
    for (std::size_t i = 0; i < pages; ++i) {
      // Overlapping boxes: each holds x 100..110 and rows 50..60.
      const PixelBox b = pixel_box(below(101), 110 + below(100),
                                   static_cast<std::uint16_t>(below(51)),
                                   static_cast<std::uint16_t>(60 + below(50)));
      shared.add(b);
      // The sides are read back from the box, not from the draws, because the order in which the
      // calls above are evaluated is unspecified. Left is at most 100 and right at least 110, so
      // the ranked sides cannot cross and a plain sort is enough to predict the result.
      left.push_back(b.first_x);
      top.push_back(b.first_row);
      right.push_back(b.last_x);
      bottom.push_back(b.last_row);
    }
    // One value must remain on each side: 3 pages with 5 outliers give k = 2, the one that reaches
    // least far. A book has at least one page, so the subtraction cannot wrap.
    const std::size_t k = std::min(outliers, pages - 1);
    std::sort(left.begin(), left.end());
    std::sort(top.begin(), top.end());
    // Sorting through reverse iterators puts the largest first, so that index k counts from the
    // farthest on these two sides as well.
    std::sort(right.rbegin(), right.rend());
    std::sort(bottom.rbegin(), bottom.rend());
    EXPECT_EQ((pixel_box(left[k], right[k], static_cast<std::uint16_t>(top[k]),
                         static_cast<std::uint16_t>(bottom[k]))),
              shared.box())
        << pages << " pages, " << outliers << " left out";
  }
}

TEST(CutsContent, WhenThePagesBoxReachesPastTheOneWritten) {
  // Rows of a page from Ymin 50: the plan's box counts from the header's.
  const PcxHeader h = make_header(4, 50, 69);
  CropPlan plan;
  plan.empty = false;
  // Less the Ymin of 50, rows 55 to 64 are the page's rows 5 to 14, which is how the found boxes
  // below count them.
  plan.box = pixel_box(8, 23, 55, 64);
  struct Case {
    const char* name;
    PixelBox found;
    bool cut;
  };
  // Each cutting case moves one side out by a single pixel or row; a box that just meets the
  // plan's on all four sides loses nothing.
  const Case kCases[] = {
      {"inside", pixel_box(8, 23, 5, 14), false},
      {"left", pixel_box(7, 23, 5, 14), true},
      {"right", pixel_box(8, 24, 5, 14), true},
      {"top", pixel_box(8, 23, 4, 14), true},
      {"bottom", pixel_box(8, 23, 5, 15), true},
      {"no content", PixelBox(), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.cut, cuts_content(h, c.found, plan));
  }
  // A page the shared box misses is written whole.
  EXPECT_FALSE(cuts_content(h, pixel_box(0, 31, 0, 19), CropPlan()));
}

TEST(UniformPlan, ClipsTheSharedBoxToEachPageThenWidens) {
  // Pages of four bytes (32 pixels) and 10 rows from Ymin 100, with a window
  // of 27 pixels.
  PcxHeader h = make_header(4, 100, 109);
  // The window now ends inside the last byte: pixels 24 to 26 of it belong to the page and 27 to
  // 31 are fill.
  h.set_Xmax(26);
  const CropPlan none;  // the page's own plan: no content
  struct Case {
    const char* name;
    CropUnit unit;
    PixelBox shared;
    std::uint16_t margin;
    bool empty;
    PixelBox want_pixels;  // in pixel mode
    ByteBox want_bytes;    // in byte mode
  };
  // Clipping comes before the margin. The shared x 3 to 90 and rows 2 to 40 end at the window's 26
  // and the last row 9, which is 109 with Ymin added. A margin of 2 takes x 3 to 9 out to 1 to 11
  // and rows 102 to 104 out to 100 to 106. In bytes the limit is the row's 32 pixels, so x up to
  // 31 keeps byte 3 whole.
  const Case kCases[] = {
      {"inside",
       CropUnit::kPixels,
       {3, 9, 2, 4},
       0,
       false,
       pixel_box(3, 9, 102, 104),
       {}},
      {"clipped to the window and the rows",
       CropUnit::kPixels,
       {3, 90, 2, 40},
       0,
       false,
       pixel_box(3, 26, 102, 109),
       {}},
      {"then the margin",
       CropUnit::kPixels,
       {3, 9, 2, 4},
       2,
       false,
       pixel_box(1, 11, 100, 106),
       {}},
      {"past the window misses the page",
       CropUnit::kPixels,
       {27, 30, 0, 0},
       0,
       true,
       {},
       {}},
      {"below the rows misses it",
       CropUnit::kPixels,
       {0, 3, 10, 12},
       0,
       true,
       {},
       {}},
      {"no shared box", CropUnit::kPixels, PixelBox(), 0, true, {}, {}},
      {"bytes: whole columns of the row, not the window",
       CropUnit::kBytes,
       {8, 31, 0, 9},
       0,
       false,
       {},
       box(1, 3, 100, 109)},
      {"bytes: clipped to the row",
       CropUnit::kBytes,
       {16, 63, 5, 5},
       0,
       false,
       {},
       box(2, 3, 105, 105)},
      {"bytes: past the row misses the page",
       CropUnit::kBytes,
       {32, 39, 5, 5},
       0,
       true,
       {},
       {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CropRules r = in_unit(c.unit);
    r.margin = c.margin;
    const CropPlan p = uniform_plan(h, r, c.shared, none);
    EXPECT_EQ(c.empty, p.empty);
    // Checked before the empty cases are skipped, since the plan must start at the page's first
    // row even when the shared box misses it.
    EXPECT_EQ(h.Ymin(), p.from.row);
    if (c.empty) continue;
    if (c.unit == CropUnit::kPixels) {
      EXPECT_EQ(c.want_pixels, p.box);
    } else {
      // The plan's box is in pixels in both units; x 8 to 31, for example, is byte columns 1 to 3.
      EXPECT_EQ(c.want_bytes, byte_columns(p.box));
    }
  }
}

TEST(UniformPlan, WritesWhatThePagesOwnBoxWouldWhenItIsTheSharedOne) {
  // A page whose box is the union: the same plan, and the same bytes, as
  // cropping it alone.
  const std::vector<Bytes> rows =
      draw_rows({"........................", "....#...................",
                 "...........##...........", "........................"},
                3);
  const PcxHeader h = make_header(3, 0, 3);
  for (const CropUnit unit : {CropUnit::kBytes, CropUnit::kPixels}) {
    SCOPED_TRACE(unit == CropUnit::kBytes ? "bytes" : "pixels");
    CropRules r = in_unit(unit);
    // found_plan drops this margin and uniform_plan adds it, so it counts once: in pixels, ink at
    // x 4 to 12 in rows 1 to 2 gives a box of 3 to 13 and rows 0 to 3.
    r.margin = 1;
    const CropPlan found = found_plan(h, rows, r);
    const CropPlan p = uniform_plan(h, r, page_box(h, found), found);
    const Bytes file = make_file(h, encode_rows(rows));
    EXPECT_EQ(run_on_memory(file, r).output, [&] {
      ByteReader in(file.data(), file.size());
      PcxHeader read;
      in.read(read.bytes().data(), PcxHeader::kSize);
      Bytes out;
      ByteWriter w(&out);
      EXPECT_TRUE(write_crop(in, read, r, p, w));
      // Flushed before the bytes are returned, so that anything the writer still holds is compared
      // too.
      EXPECT_TRUE(w.flush());
      return out;
    }());
  }
}

}  // namespace
}  // namespace edgecut
