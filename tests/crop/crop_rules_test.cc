/*
 * Checks how a found or given box becomes the box that is kept, and how that box drives the copy.
 * kept_box adds the margin, opens the sides that are left out and clips to the image; plan_crop
 * combines this with the scan and picks where the copy starts; write_crop then follows the plan.
 * Columns in a PixelBox count from the window's left edge, but rows carry the header's own numbers
 * from Ymin. A Geometry counts both from the top left corner, so tests with a Ymin above 0 show
 * whether the two are mixed up.
 */
#include "crop/crop_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "support/pcx_fixtures.h"

namespace edgecut {
namespace {

// A letter in sides lets that side be cropped: l, r, t and b for left, right, top and bottom. A
// side whose letter is absent stays at the edge of the image, whatever the margin.
CropRules rules_of(CropUnit unit, std::uint16_t margin,
                   const char* sides = "lrtb") {
  CropRules r;
  r.unit = unit;
  r.margin = margin;
  const std::string s = sides;
  r.sides = {s.find('l') != std::string::npos, s.find('r') != std::string::npos,
             s.find('t') != std::string::npos,
             s.find('b') != std::string::npos};
  return r;
}

// The margin is given in pixels. Rows move by exactly that number, while columns move by whole
// bytes, rounded up. A margin of 9 on columns 4..5 and rows 150..160 takes two columns and nine
// rows, which gives 2..7 and 141..169. With 20, the three columns and twenty rows run over all
// four edges and are cut back to 0..9 and 100..199.
TEST(KeptBox, WholeBytesClipAtEveryEdge) {
  // Ten bytes a row, rows 100..199.
  const PcxHeader h = make_header(10, 100, 199);
  const ByteBox mid = box(4, 5, 150, 160);
  struct Case {
    const char* name;
    ByteBox found;
    std::uint16_t margin;
    const char* sides;
    ByteBox want;
  };
  const Case kCases[] = {
      {"no margin", mid, 0, "lrtb", mid},
      {"one pixel is a byte column", mid, 1, "lrtb", box(3, 6, 149, 161)},
      {"eight pixels are one", mid, 8, "lrtb", box(3, 6, 142, 168)},
      {"nine are two", mid, 9, "lrtb", box(2, 7, 141, 169)},
      {"clipped at every edge", box(1, 8, 103, 196), 20, "lrtb",
       box(0, 9, 100, 199)},
      {"left off keeps column 0", mid, 1, "rtb", box(0, 6, 149, 161)},
      {"right off keeps the last column", mid, 1, "ltb", box(3, 9, 149, 161)},
      {"top off keeps Ymin", mid, 1, "lrb", box(3, 6, 100, 161)},
      {"bottom off keeps Ymax", mid, 1, "lrt", box(3, 6, 149, 199)},
      {"all off keeps the image", mid, 0, "", box(0, 9, 100, 199)},
      {"empty stays empty", ByteBox{}, 5, "", ByteBox{}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.want, byte_columns(kept_box(
                          pixels_of(c.found), h,
                          rules_of(CropUnit::kBytes, c.margin, c.sides))));
    // A box that is not in whole bytes is rounded out first.
    if (!c.found.empty()) {
      PixelBox inside = pixels_of(c.found);
      // Columns 4..5 are pixels 32..47. Moved in to 35..45 they still touch both bytes, so the
      // same box must come out. If the margin were added before the rounding, some cases would
      // give another box.
      inside.first_x += 3;
      inside.last_x -= 2;
      EXPECT_EQ(c.want,
                byte_columns(kept_box(
                    inside, h, rules_of(CropUnit::kBytes, c.margin, c.sides))));
    }
  }
}

// Xmin is 5 and Xmax 31, so the window holds 27 pixels, numbered 0..26, and the last five of the
// row's 32 are fill. Pixel crops must stop at 26, although the row has bytes for more.
TEST(KeptBox, PixelsClipToTheWindow) {
  // Four bytes a row but a window of 27 pixels, rows 0..9.
  PcxHeader h = make_header(4, 0, 9, 5);
  h.set_Xmax(5 + 26);
  PcxHeader whole_row = h;  // Xmax before Xmin: 32 pixels
  whole_row.set_Xmax(4);
  const PixelBox mid = pixel_box(10, 12, 4, 5);
  struct Case {
    const char* name;
    const PcxHeader& header;
    PixelBox found;
    std::uint16_t margin;
    const char* sides;
    PixelBox want;
  };
  // The margin of 65535 is larger than any coordinate here: unsigned arithmetic such as 10 - 65535
  // would wrap, so clipping has to come before or without the subtraction.
  const Case kCases[] = {
      {"no margin", h, mid, 0, "lrtb", mid},
      {"three pixels", h, mid, 3, "lrtb", pixel_box(7, 15, 1, 8)},
      {"clipped at every edge", h, pixel_box(2, 24, 1, 8), 3, "lrtb",
       pixel_box(0, 26, 0, 9)},
      {"clipped at a window of the whole row", whole_row,
       pixel_box(2, 24, 1, 8), 30, "lrtb", pixel_box(0, 31, 0, 9)},
      {"left off keeps pixel 0", h, mid, 1, "rtb", pixel_box(0, 13, 3, 6)},
      {"right off keeps the window's last pixel", h, mid, 1, "ltb",
       pixel_box(9, 26, 3, 6)},
      {"top off keeps Ymin", h, mid, 1, "lrb", pixel_box(9, 13, 0, 6)},
      {"bottom off keeps Ymax", h, mid, 1, "lrt", pixel_box(9, 13, 3, 9)},
      {"the largest margin", h, mid, 65535, "lrtb", pixel_box(0, 26, 0, 9)},
      {"empty stays empty", h, PixelBox{}, 5, "", PixelBox{}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.want, kept_box(c.found, c.header,
                               rules_of(CropUnit::kPixels, c.margin, c.sides)));
  }
}

// Columns 3..6 are four bytes, so the width is 32 and the left edge 3 * 8 = 24; rows 149..161 are
// 13, starting 149 - 100 = 49 below the top. The pixel box 9..70 is 62 wide. The blank plan leaves
// its empty flag at the default, and the flag wins over the box.
TEST(CropGeometry, GivesTheBoxInPixelsFromTheTopLeft) {
  const PcxHeader h = make_header(10, 100, 199);
  CropPlan bytes;
  bytes.empty = false;
  bytes.box = pixels_of(box(3, 6, 149, 161));
  CropPlan pixels;
  pixels.empty = false;
  pixels.box = pixel_box(9, 70, 100, 100);
  CropPlan blank;
  blank.box = pixel_box(9, 70, 100, 100);  // ignored: nothing to crop
  struct Case {
    const char* name;
    CropUnit unit;
    const CropPlan& plan;
    Geometry want;
  };
  const Case kCases[] = {
      {"whole bytes", CropUnit::kBytes, bytes, {32, 13, 24, 49}},
      {"pixels", CropUnit::kPixels, pixels, {62, 1, 9, 0}},
      {"no content", CropUnit::kPixels, blank, {0, 0, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Geometry g = crop_geometry(h, c.plan);
    EXPECT_EQ(c.want.width, g.width);
    EXPECT_EQ(c.want.height, g.height);
    EXPECT_EQ(c.want.left, g.left);
    EXPECT_EQ(c.want.top, g.top);
  }
}

// The colour is taken from bit 7 of the first decoded byte, the leftmost pixel. 0x80 therefore
// counts as white although its other seven pixels are black, and a run of length zero has to be
// passed over to reach that byte. Where there is no first pixel, the answer is white.
TEST(TopLeftBackground, IsTheFirstPixelsColour) {
  struct Case {
    const char* name;
    PcxHeader header;
    Bytes code;
    std::uint8_t want;
  };
  const Case kCases[] = {
      {"white", make_header(2, 0, 0), {0xC2, 0xFF}, kWhiteByte},
      {"black", make_header(2, 0, 0), {0x7F, 0xC1, 0xFF}, kBlackByte},
      {"after an empty run",
       make_header(1, 0, 0),
       {0xC0, 0xFF, 0x00},
       kBlackByte},
      {"only bit 7 counts", make_header(1, 0, 0), {0xC1, 0x80}, kWhiteByte},
      {"no data", make_header(2, 0, 0), {}, kWhiteByte},
      {"no bytes in a row", make_header(0, 0, 3), {0x00}, kWhiteByte},
      {"Ymin after Ymax", make_header(1, 4, 3), {0x00}, kWhiteByte},
      // Without code, 0xC1 is a data byte, not a run of one 0x7F.
      {"raw rows: a high byte is data",
       raw_header(make_header(2, 0, 0)),
       {0xC1, 0x7F},
       kWhiteByte},
      {"raw rows: black",
       raw_header(make_header(2, 0, 0)),
       {0x7F, 0xFF},
       kBlackByte},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Bytes file = make_file(c.header, c.code);
    ByteReader in(file.data(), file.size(), 1);
    ASSERT_TRUE(in.seek(PcxHeader::kSize));
    // Neither of the expected colours, so a call that reports success without setting the result
    // fails the test.
    std::uint8_t background = 0x55;
    ASSERT_TRUE(top_left_background(in, c.header, &background));
    EXPECT_EQ(c.want, background);
    EXPECT_EQ(PcxHeader::kSize, in.tell());  // back at the first code byte
  }
}

// Rows 10..17 of two bytes, content in pixel 5 of row 13 and pixel 10 of row
// 14: the scan's start for row 13 lies past the data's.
struct MarginPage {
  PcxHeader header = make_header(2, 10, 17);
  // Pixel 5 is bit 2 of byte 0, which makes 0xFB, and pixel 10 is bit 5 of byte 1, which makes
  // 0xDF. These are the bytes in the expected rows below.
  std::vector<Bytes> rows =
      draw_rows({"", "", "", ".....#", "..........#", "", "", ""}, 2);
  // Members are initialised in the order they are declared, so header and rows have to stay above
  // this one.
  Bytes file = make_file(header, encode_rows(rows));
};

TEST(PlanCrop, ATopMarginStartsTheCopyAtTheDataStart) {
  const MarginPage page;
  struct Case {
    const char* name;
    CropRules rules;
    std::uint32_t from_row;
    std::vector<Bytes> want_rows;
  };
  const Bytes white = {0xFF, 0xFF};
  // Pixel crops shift the rows to the left. Without a margin the box is pixels 5..10, so pixel 5
  // becomes pixel 0 (0x7F) and pixel 10 becomes pixel 5 (0xFB); a margin of one shifts by 4
  // instead, giving 0xBF and 0xFD. The six pixels still take two bytes a row.
  const Case kCases[] = {
      {"bytes, no margin",
       rules_of(CropUnit::kBytes, 0),
       13,
       {{0xFB, 0xFF}, {0xFF, 0xDF}}},
      {"bytes, a margin of two",
       rules_of(CropUnit::kBytes, 2),
       10,
       {white, white, {0xFB, 0xFF}, {0xFF, 0xDF}, white, white}},
      {"bytes, top off",
       rules_of(CropUnit::kBytes, 0, "lrb"),
       10,
       {white, white, white, {0xFB, 0xFF}, {0xFF, 0xDF}}},
      {"pixels, no margin",
       rules_of(CropUnit::kPixels, 0),
       13,
       {{0x7F, 0xFF}, {0xFB, 0xFF}}},
      {"pixels, a margin of one",
       rules_of(CropUnit::kPixels, 1),
       10,
       {white, {0xBF, 0xFF}, {0xFD, 0xFF}, white}},
      {"pixels, bottom off",
       rules_of(CropUnit::kPixels, 0, "lrt"),
       13,
       {{0x7F, 0xFF}, {0xFB, 0xFF}, white, white, white}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ByteReader in(page.file.data(), page.file.size(), 5);
    ASSERT_TRUE(in.seek(PcxHeader::kSize));
    const CropPlan plan = plan_crop(in, page.header, c.rules);
    ASSERT_FALSE(plan.truncated);
    ASSERT_FALSE(plan.empty);
    EXPECT_EQ(c.from_row, plan.from.row);
    if (c.from_row == page.header.Ymin()) {
      EXPECT_EQ(PcxHeader::kSize, plan.from.offset);
    } else {
      EXPECT_LT(PcxHeader::kSize, plan.from.offset);
    }
    Bytes output;
    ByteWriter out(&output);
    // Planning has moved the reader, and nothing seeks between the calls: write_crop has to go
    // back to plan.from by itself.
    ASSERT_TRUE(write_crop(in, page.header, c.rules, plan, out));
    // Output may still sit in the writer's buffer, so it must be flushed before the rows are
    // decoded.
    ASSERT_TRUE(out.flush());
    std::vector<Bytes> rows;
    ASSERT_TRUE(read_rows(output, &rows));
    EXPECT_EQ(c.want_rows, rows);
  }
}

CropRules given(CropUnit unit, Geometry g, std::uint16_t margin = 0,
                const char* sides = "lrtb") {
  CropRules r = rules_of(unit, margin, sides);
  r.box_given = true;
  r.given_box = g;
  return r;
}

TEST(PlanCrop, AGivenBoxIsClippedAndRounded) {
  // Four bytes a row, a window of 27 pixels, rows 10..19; one black pixel,
  // which a given box does not look at.
  PcxHeader h = make_header(4, 10, 19);
  h.set_Xmax(26);
  const Bytes file = make_file(
      h,
      encode_rows(draw_rows({"", "", "", "", "...#", "", "", "", "", ""}, 4)));
  const ByteBox no_bytes;
  const PixelBox no_pixels;
  struct Case {
    const char* name;
    CropRules rules;
    ByteBox bytes;
    PixelBox pixels;
  };
  // Ends must not be computed in plain 32-bit arithmetic: with Ymin 10, a height of 0xFFFFFFFF
  // would put the last row at 10 + 0xFFFFFFFF - 1, which wraps to 8, above the first.
  const std::uint32_t kFar = 0xFFFFFFFF;
  // Pixel crops clip at the window, byte crops at the whole row. Nine pixels from 28 lie right of
  // the window's last pixel, 26, but 28..31 are still in byte 3, so the byte crop keeps that
  // column. Three pixels from 7 reach 9 and so touch bytes 0 and 1.
  const Case kCases[] = {
      {"inside", given(CropUnit::kPixels, {5, 3, 2, 1}), no_bytes,
       pixel_box(2, 6, 11, 13)},
      {"clipped at the window and the last row",
       given(CropUnit::kPixels, {30, 20, 20, 5}), no_bytes,
       pixel_box(20, 26, 15, 19)},
      {"the largest", given(CropUnit::kPixels, {kFar, kFar, 0, 0}), no_bytes,
       pixel_box(0, 26, 10, 19)},
      {"the last pixel", given(CropUnit::kPixels, {1, 1, 26, 9}), no_bytes,
       pixel_box(26, 26, 19, 19)},
      {"no width", given(CropUnit::kPixels, {0, 3, 1, 1}), no_bytes, no_pixels},
      {"no height", given(CropUnit::kPixels, {3, 0, 1, 1}), no_bytes,
       no_pixels},
      {"0x0+0+0", given(CropUnit::kPixels, {0, 0, 0, 0}), no_bytes, no_pixels},
      {"right of the window", given(CropUnit::kPixels, {1, 1, 27, 0}), no_bytes,
       no_pixels},
      {"below the last row", given(CropUnit::kPixels, {1, 1, 0, 10}), no_bytes,
       no_pixels},
      {"far out", given(CropUnit::kPixels, {kFar, kFar, kFar, kFar}), no_bytes,
       no_pixels},
      {"a margin widens it", given(CropUnit::kPixels, {5, 3, 2, 1}, 1),
       no_bytes, pixel_box(1, 7, 10, 14)},
      {"sides left out go to the edge",
       given(CropUnit::kPixels, {5, 3, 2, 1}, 0, "lt"), no_bytes,
       pixel_box(2, 26, 11, 19)},
      {"bytes round out", given(CropUnit::kBytes, {5, 3, 2, 1}),
       box(0, 0, 11, 13), no_pixels},
      {"across a byte's end", given(CropUnit::kBytes, {3, 1, 7, 0}),
       box(0, 1, 10, 10), no_pixels},
      {"a byte's first pixel", given(CropUnit::kBytes, {1, 1, 8, 0}),
       box(1, 1, 10, 10), no_pixels},
      {"bytes clip at the row, not the window",
       given(CropUnit::kBytes, {9, 1, 28, 0}), box(3, 3, 10, 10), no_pixels},
      {"right of the row", given(CropUnit::kBytes, {1, 1, 32, 0}), no_bytes,
       no_pixels},
      {"a margin in whole bytes", given(CropUnit::kBytes, {1, 1, 8, 0}, 1),
       box(0, 2, 10, 11), no_pixels},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const MemoryRun run = run_on_memory(file, c.rules);
    ASSERT_EQ(StatusCode::kOk, run.outcome);
    // The unit decides which of the two expected boxes counts; the other one is left empty.
    const bool empty =
        c.rules.unit == CropUnit::kPixels ? c.pixels.empty() : c.bytes.empty();
    EXPECT_EQ(empty, run.plan.empty);
    if (empty) {
      // Holds byte for byte because the input was coded by encode_rows, row by row as the writer
      // does it.
      EXPECT_EQ(file, run.output);  // unchanged, as without content
    } else if (c.rules.unit == CropUnit::kPixels) {
      EXPECT_EQ(c.pixels, run.plan.box);
    } else {
      EXPECT_EQ(c.bytes, byte_columns(run.plan.box));
    }
  }
}

TEST(PlanCrop, AGivenBoxStillRefusesDataThatEndsEarly) {
  const PcxHeader h = make_header(2, 0, 9);
  // The box asks for one pixel of row 0, which is there, yet the run is refused: the data is
  // checked to its end, beyond the rows that are kept.
  const Bytes file = make_file(h, {0xC5, 0xFF});  // rows 0..1 and a half
  for (CropUnit unit : {CropUnit::kBytes, CropUnit::kPixels}) {
    EXPECT_EQ(StatusCode::kTruncated,
              run_on_memory(file, given(unit, {1, 1, 0, 0})).outcome);
  }
  // No rows at all hold no pixel, as an image without content.
  const Bytes none = make_file(make_header(0, 0, 9), {});
  const MemoryRun run =
      run_on_memory(none, given(CropUnit::kPixels, {1, 1, 0, 0}));
  EXPECT_EQ(StatusCode::kOk, run.outcome);
  EXPECT_TRUE(run.plan.empty);
}

}  // namespace
}  // namespace edgecut
