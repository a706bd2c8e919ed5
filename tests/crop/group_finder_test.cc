/*
 * Checks which box the crop plan finds once small groups of touching content pixels, or groups
 * that reach an edge, no longer count towards it. Pages are drawn as text, '#' for content and '.'
 * for background, turned into a PCX file in memory and run through the tool by run_on_memory,
 * whose plan gives the box to compare. Tables of cases hold a picture, the two group rules and the
 * box wanted, and a loop runs each case under its name. One test also decodes the output to show
 * that leaving a group out of the box does not erase its pixels, and one feeds hand-written run
 * codes in place of a drawn page.
 */
#include "crop/group_finder.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "crop/crop_rules.h"
#include "support/pcx_fixtures.h"

namespace edgecut {
namespace {

// Fields not set here, background among them, keep the defaults of CropRules. The white pages
// below depend on that, and a test with a black page has to change the background itself.
CropRules group_rules(CropUnit unit, std::uint16_t despeckle, bool edges) {
  CropRules r;
  r.unit = unit;
  r.despeckle = despeckle;
  r.ignore_edges = edges;
  return r;
}

// A drawn page of rows 0.., its rows as wide as the widest line, rounded up
// to bytes, with the window `window` pixels wide (0: the widest line).
Bytes drawn_page(const std::vector<std::string>& picture,
                 std::uint32_t window = 0, std::uint8_t fill = kWhiteByte,
                 std::uint8_t background = kWhiteByte) {
  // Starting at 1 keeps a picture of empty lines at one byte a row and keeps Xmax from wrapping
  // below zero.
  std::size_t widest = 1;
  for (const std::string& line : picture)
    widest = std::max(widest, line.size());
  // Ten columns give (10 + 7) / 8 = 2 bytes, which leaves six fill bits after the last pixel of
  // each row.
  const std::size_t bytes = (widest + 7) / 8;
  // The last row is inclusive, so a picture of five lines has rows 0 to 4. The picture needs at
  // least one line: with none, size() - 1 would wrap to row 65535.
  PcxHeader h = make_header(static_cast<std::uint16_t>(bytes), 0,
                            static_cast<std::uint16_t>(picture.size() - 1));
  // Xmax names the last column, not a count, hence the 1 taken off. It has to come from the window
  // and not from the byte count, or the fill bits would become part of the page in pixel units.
  h.set_Xmax(static_cast<std::uint16_t>((window != 0 ? window : widest) - 1));
  return make_file(h, encode_rows(draw_rows(picture, bytes, background, fill)));
}

// Runs the whole tool on the file and returns the planned box in the unit of the rules: pixel
// columns for pixels, byte columns for bytes. An empty plan should compare equal to PixelBox{}
// either way.
PixelBox plan_box(const Bytes& file, const CropRules& rules) {
  const MemoryRun run = run_on_memory(file, rules);
  // EXPECT and not ASSERT, because gtest's fatal checks return without a value and so can't be
  // used in a function that returns one. After a failure here the box is still compared.
  EXPECT_EQ(StatusCode::kOk, run.outcome);
  if (rules.unit == CropUnit::kPixels) return run.plan.box;
  const ByteBox b = byte_columns(run.plan.box);
  // With nothing found, the byte columns in b stand for no content, so they are dropped for the
  // default box.
  if (run.plan.empty) return PixelBox{};
  // The x fields carry byte columns here: content at pixels 3 to 4 comes back as column 0 to 0.
  // This lets the tables use one type for both units.
  return pixel_box(b.first_column, b.last_column, b.first_row, b.last_row);
}

TEST(GroupFinder, LeavesOutTheGroupsTheRulesName) {
  const PixelBox none;
  struct Case {
    const char* name;
    std::vector<std::string> picture;
    // The largest group, in pixels, that is left out; the limit itself is included. 0 leaves out
    // no group for its size.
    std::uint16_t despeckle;
    // Whether a group with even one pixel in the first or last row or column is left out as a
    // whole, however large it is.
    bool edges;
    PixelBox want;
  };
  // Limits are set just where a wrong join or count would change the box. In the first two cases
  // the right-hand group has 3 pixels: limit 3 drops it and the box ends at column 3, limit 2
  // keeps it and the box ends at column 8. The U has two arms of 5 pixels and a bottom of 6, so
  // limit 12 keeps it only if all 16 are counted as one group. The spiral has 54 pixels, hence
  // limits 53 and 54. Changing a picture means counting its pixels again.
  const Case kCases[] = {
      {"a speck of N pixels goes",
       {"..........", ".###......", ".###...##.", ".###...#..", ".........."},
       3,
       false,
       pixel_box(1, 3, 1, 3)},
      {"a speck of N+1 pixels stays",
       {"..........", ".###......", ".###...##.", ".###...#..", ".........."},
       2,
       false,
       pixel_box(1, 8, 1, 3)},
      {"pixels touching at a corner are one group",
       {"........", ".#......", "..#.....", "...#....", "........"},
       2,
       false,
       pixel_box(1, 3, 1, 3)},
      {"pixels apart by one are two groups",
       {"........", ".#.#.#..", "........", ".#.#.#..", "........"},
       1,
       false,
       none},
      {"a pixel two columns on in the next row is a group of its own",
       {"..........", ".#......#.", "...#....#.", ".........."},
       1,
       false,
       pixel_box(8, 8, 1, 2)},
      {"a pixel two columns back in the next row is a group of its own",
       {"..........", "...#....#.", ".#......#.", ".........."},
       1,
       false,
       pixel_box(8, 8, 1, 2)},
      {"a U joins its arms at the bottom",
       {"..........", ".#......#.", ".#......#.", ".#......#.", ".#......#.",
        ".#......#.", "..######..", ".........."},
       12,
       false,
       pixel_box(1, 8, 1, 6)},
      {"each arm of a U alone is a speck",
       {"..........", ".#......#.", ".#......#.", ".#......#.", ".#......#.",
        ".#......#.", "..........", ".........."},
       5,
       false,
       none},
      {"a spiral joins as it winds in",
       {"...........", ".#########.", ".........#.", ".#######.#.",
        ".#.....#.#.", ".#.###.#.#.", ".#.#.#.#.#.", ".#.#...#.#.",
        ".#.#####.#.", ".#.......#.", ".#########.", "..........."},
       53,
       false,
       pixel_box(1, 9, 1, 10)},
      {"a spiral of 54 pixels is one speck",
       {"...........", ".#########.", ".........#.", ".#######.#.",
        ".#.....#.#.", ".#.###.#.#.", ".#.#.#.#.#.", ".#.#...#.#.",
        ".#.#####.#.", ".#.......#.", ".#########.", "..........."},
       54,
       false,
       none},
      {"a V opens as two and closes as one",
       {"#.......#", ".#.....#.", "..#...#..", "...#.#...", "....#....",
        "........."},
       8,
       false,
       pixel_box(0, 8, 0, 4)},
      {"an X crosses between rows",
       {".........", ".#.....#.", "..#...#..", "...#.#...", "....#....",
        "...#.#...", "..#...#..", ".#.....#.", "........."},
       12,
       false,
       pixel_box(1, 7, 1, 7)},
      {"a group on the top edge goes",
       {"....#.....", "....#.....", "..........", "..###.....", "..###.....",
        ".........."},
       0,
       true,
       pixel_box(2, 4, 3, 4)},
      {"a group that touches the left edge at one pixel goes",
       {"..........", "..###.....", "#.###.....", ".#........", "..#.......",
        "...#......", ".........."},
       0,
       true,
       none},
      {"the right and bottom edges",
       {"..........", "..###....#", "..###....#", "..........", "......#...",
        "......#..."},
       0,
       true,
       pixel_box(2, 4, 1, 2)},
      {"a frame goes, the text inside stays",
       {"##########", "#........#", "#..##....#", "#...#....#", "#........#",
        "##########"},
       0,
       true,
       pixel_box(3, 4, 2, 3)},
      {"specks and edges together",
       {"#.........", "..........", "..###..#..", "..###.....", "..........",
        ".........#"},
       1,
       true,
       pixel_box(2, 4, 2, 3)},
      // Once the box reaches columns 1 and 8 from row 1, only its last row
      // can move: the groups below still go or count by their edges.
      {"under a box across the page, a group down to the bottom goes",
       {"..........", ".#......#.", "..........", "....#.....", "....#.....",
        "....#....."},
       0,
       true,
       pixel_box(1, 8, 1, 1)},
      {"and one that ends above it takes the box down",
       {"..........", ".#......#.", "..........", "....#.....", "....#.....",
        ".........."},
       0,
       true,
       pixel_box(1, 8, 1, 4)},
      {"a group that reaches the left edge only later goes",
       {"..........", ".#......#.", "..........", "...#......", "..#...#...",
        ".#........", "#.........", ".........."},
       0,
       true,
       pixel_box(1, 8, 1, 4)},
      {"and one that reaches the right edge",
       {"..........", ".#......#.", "..........", "......#...", "...#...#..",
        "........#.", ".........#", ".........."},
       0,
       true,
       pixel_box(1, 8, 1, 4)},
      {"the box reaches row 1 last",
       {"..........", "....#.....", "..........", ".#......#.", "..........",
        "....##....", "....#....#", "...#......", ".........."},
       0,
       true,
       pixel_box(1, 8, 1, 7)},
      {"with specks left out too, a speck under the box still goes",
       {"..........", ".##....##.", ".##....##.", "..........", "....###...",
        "..........", ".........."},
       3,
       true,
       pixel_box(1, 8, 1, 2)},
      {"and a group past the limit still counts",
       {"..........", ".##....##.", ".##....##.", "..........", "....###...",
        ".....#....", ".........."},
       3,
       true,
       pixel_box(1, 8, 1, 5)},
      {"a lone pixel in the one row", {"...#...."}, 0, true, none},
      {"a lone pixel kept with specks off",
       {"...#...."},
       0,
       false,
       pixel_box(3, 3, 0, 0)},
      {"a blank page", {"........", "........"}, 3, true, none},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const CropRules rules =
        group_rules(CropUnit::kPixels, c.despeckle, c.edges);
    EXPECT_EQ(c.want, plan_box(drawn_page(c.picture), rules));
    // White ink on black gives the same box.
    CropRules black = rules;
    // The rules must change together with the page, otherwise the black background itself would be
    // taken as content.
    black.background = Background::kBlack;
    EXPECT_EQ(c.want, plan_box(drawn_page(c.picture, 0, kBlackByte, kBlackByte),
                               black));
  }
}

// A row of `width` background pixels with content at the ranges given.
std::string drawn_row(
    std::size_t width,
    const std::vector<std::pair<std::size_t, std::size_t>>& inked) {
  std::string line(width, '.');
  for (const auto& [from, to] : inked) {
    // Both ends are drawn, so {59, 59} is one pixel. The end must be less than width, since
    // line[x] is not checked.
    for (std::size_t x = from; x <= to; ++x) line[x] = '#';
  }
  return line;
}

// A group past the limit (or on an edge) is decided early; what joins it
// later, in a row or through the row above, shares its fate.
TEST(GroupFinder, WhatJoinsADecidedGroupSharesItsFate) {
  struct Case {
    const char* name;
    std::vector<std::string> picture;
    std::uint16_t despeckle;
    bool edges;
    PixelBox want;
  };
  // In the first case the block at columns 2 to 3 passes the limit of 9 with its tenth pixel in
  // row 7, while the arm at column 8 has only 7. Row 8 joins them at the corners, so the arm
  // counts after all and the box starts at its top, row 1. Without row 8 the arm is dropped and
  // the box starts at row 3. In the wide rows a separate pair of pixels lies beyond the joined
  // group, to show that the decision does not spread to pixels that merely share the row.
  const Case kCases[] = {
      {"a short arm from the top row joins a counted one at the bottom",
       {"..........", "........#.", "........#.", "..##....#.", "..##....#.",
        "..##....#.", "..##....#.", "..##....#.", "....####..", ".........."},
       9,
       false,
       pixel_box(2, 8, 1, 8)},
      {"and alone it is a speck",
       {"..........", "........#.", "........#.", "..##....#.", "..##....#.",
        "..##....#.", "..##....#.", "..##....#.", "..........", ".........."},
       9,
       false,
       pixel_box(2, 3, 3, 7)},
      {"a group that meets an edge group goes with it",
       {"..........", "......##..", "......##..", ".....#....", "#...#.....",
        ".###......", ".........."},
       0,
       true,
       PixelBox{}},
      {"one run joins a counted group and a speck",
       {"............", ".###....#...", ".###........", ".###....#...",
        "....#####...", "............"},
       6,
       false,
       pixel_box(1, 8, 1, 4)},
      // Rows of several words: a decided group reaches leftwards and
      // rightwards across them, through the rows' runs together.
      {"across words, leftwards",
       {drawn_row(200, {}), drawn_row(200, {{180, 190}}),
        drawn_row(200, {{60, 181}}), drawn_row(200, {{59, 59}}),
        drawn_row(200, {{20, 21}}), drawn_row(200, {})},
       8,
       false,
       pixel_box(59, 190, 1, 3)},
      {"across words, rightwards",
       {drawn_row(200, {}), drawn_row(200, {{10, 20}}),
        drawn_row(200, {{19, 130}}), drawn_row(200, {{131, 131}}),
        drawn_row(200, {{170, 171}}), drawn_row(200, {})},
       8,
       false,
       pixel_box(10, 131, 1, 3)},
      {"an edge group across words takes in what it meets",
       {drawn_row(200, {}), drawn_row(200, {{0, 3}}),
        drawn_row(200, {{3, 140}, {150, 152}}), drawn_row(200, {{141, 149}}),
        drawn_row(200, {{100, 101}}), drawn_row(200, {})},
       0,
       true,
       pixel_box(100, 101, 4, 4)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const CropRules rules =
        group_rules(CropUnit::kPixels, c.despeckle, c.edges);
    EXPECT_EQ(c.want, plan_box(drawn_page(c.picture), rules));
  }
}

// The rules decide only where the box ends, not what is copied. Four blocks of 6 pixels pass the
// limit of 4 and set the box, while the single pixel between them is too small to count but lies
// inside it.
TEST(GroupFinder, ASpeckInsideTheBoxIsKept) {
  const std::vector<std::string> picture = {
      "............", ".###....###.", ".###....###.", "......#.....",
      ".###....###.", ".###....###.", "............"};
  const Bytes file = drawn_page(picture);
  const MemoryRun run =
      run_on_memory(file, group_rules(CropUnit::kPixels, 4, false));
  // Fatal, because the plan and the output read below mean nothing if the run failed.
  ASSERT_EQ(StatusCode::kOk, run.outcome);
  EXPECT_EQ(pixel_box(1, 10, 1, 5), run.plan.box);
  std::vector<Bytes> rows;
  // Must succeed before rows[2] is read. The box starts at row 1, so output row 2 is input row 3.
  ASSERT_TRUE(read_rows(run.output, &rows));
  // Row 3 of the input, from pixel 1: the speck at pixel 6 is pixel 5.
  EXPECT_EQ(draw_rows({".....#....", ""}, 2)[0], rows[2]);
}

TEST(GroupFinder, BytesCountTheFillBits) {
  // Ten pixels of window in two bytes: bits 10..15 are fill, black here.
  const std::vector<std::string> picture = {"..........", "...##.....",
                                            "...##.....", ".........."};
  struct Case {
    const char* name;
    CropUnit unit;
    // Colour of the bits between the window's last pixel and the end of the row's last byte.
    std::uint8_t fill;
    bool edges;
    PixelBox want;  // byte columns for bytes
  };
  // The drawn group has 4 pixels, over the limit of 1, so it counts in each case. Black fill adds
  // a strip of 6 bits in each of 4 rows. In bytes that strip is a group too: it widens the box to
  // byte column 1 and rows 0 to 3, unless edges are ignored, when it goes because it reaches the
  // last bit. In pixels the page ends at column 9 and the strip is not seen at all.
  const Case kCases[] = {
      {"black fill is content in bytes", CropUnit::kBytes, kBlackByte, false,
       pixel_box(0, 1, 0, 3)},
      {"and touches the right edge", CropUnit::kBytes, kBlackByte, true,
       pixel_box(0, 0, 1, 2)},
      {"white fill is nothing", CropUnit::kBytes, kWhiteByte, true,
       pixel_box(0, 0, 1, 2)},
      {"fill never counts in pixels", CropUnit::kPixels, kBlackByte, false,
       pixel_box(3, 4, 1, 2)},
      {"nor touches the window's edge", CropUnit::kPixels, kBlackByte, true,
       pixel_box(3, 4, 1, 2)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CropRules rules = group_rules(c.unit, 1, c.edges);
    EXPECT_EQ(c.want, plan_box(drawn_page(picture, 10, c.fill), rules));
  }
}

TEST(GroupFinder, RunsAcrossRowEndsInTheCode) {
  // Four rows of one byte in one run of black, then a run of white across
  // the next three rows, then a speck. Rows 0..7.
  const PcxHeader h = make_header(1, 0, 7);
  // Each pair is a run: 0xC0 plus the length, then the byte to repeat. With one byte a row, 0xC4
  // 0x00 fills rows 0 to 3, and 0xC3 0xFF fills rows 4 to 6. The last byte, 0xFE, has one black
  // bit, at pixel 7 of row 7.
  const Bytes code = {0xC4, 0x00, 0xC3, 0xFF, 0xC1, 0xFE};
  const Bytes file = make_file(h, code);
  struct Case {
    const char* name;
    std::uint16_t despeckle;
    bool edges;
    PixelBox want;
  };
  // The block is 4 rows of 8 pixels, so limit 32 is just enough to drop it, which needs the pixels
  // of one run to be counted over all the rows it covers. The speck touches the right and bottom
  // edges and the block the top, so ignoring edges leaves nothing.
  const Case kCases[] = {
      {"the block stays", 1, false, pixel_box(0, 7, 0, 3)},
      {"without rules the speck counts", 0, false, pixel_box(0, 7, 0, 7)},
      {"a bigger block is a speck too", 32, false, PixelBox{}},
      {"both on an edge", 0, true, PixelBox{}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.want, plan_box(file, group_rules(CropUnit::kPixels, c.despeckle,
                                                 c.edges)));
  }
}

}  // namespace
}  // namespace edgecut
