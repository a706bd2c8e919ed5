#include "crop/uniform_box.h"

#include <gtest/gtest.h>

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
  in.read(read.bytes().data(), PcxHeader::kSize);
  return plan_crop(in, read, found_rules(rules));
}

TEST(FoundRules, DropMarginAndSides) {
  CropRules r;
  r.unit = CropUnit::kPixels;
  r.margin = 9;
  r.sides = {false, true, false, true};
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
  EXPECT_EQ((pixel_box(9, 10, 1, 2)), page_box(h, found_plan(h, rows, pixels)));
  // In bytes: the whole byte column, 8 to 15.
  const CropRules bytes = in_unit(CropUnit::kBytes);
  EXPECT_EQ((pixel_box(8, 15, 1, 2)), page_box(h, found_plan(h, rows, bytes)));
  const std::vector<Bytes> blank = white_rows(2, 4);
  EXPECT_TRUE(page_box(h, found_plan(h, blank, pixels)).empty());
}

TEST(United, TakesTheSmallestBoxHoldingBoth) {
  const PixelBox a = pixel_box(10, 20, 5, 6);
  const PixelBox b = pixel_box(15, 40, 1, 3);
  EXPECT_EQ((pixel_box(10, 40, 1, 6)), united(a, b));
  EXPECT_EQ(a, united(a, PixelBox()));
  EXPECT_EQ(b, united(PixelBox(), b));
  EXPECT_TRUE(united(PixelBox(), PixelBox()).empty());
}

TEST(UniformPlan, ClipsTheSharedBoxToEachPageThenWidens) {
  // Pages of four bytes (32 pixels) and 10 rows from Ymin 100, with a window
  // of 27 pixels.
  PcxHeader h = make_header(4, 100, 109);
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
    EXPECT_EQ(h.Ymin(), p.from.row);
    if (c.empty) continue;
    if (c.unit == CropUnit::kPixels) {
      EXPECT_EQ(c.want_pixels, p.box);
    } else {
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
      EXPECT_TRUE(w.flush());
      return out;
    }());
  }
}

}  // namespace
}  // namespace edgecut
