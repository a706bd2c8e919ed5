/*
 * Checks the window width a header gives and the scan that finds the box of content pixels in
 * run-length coded rows. Most cases build a header and coded rows, pass them through one helper
 * that makes a file in memory, and compare the box, the truncation flag or the place where the
 * box's first row starts. Columns in a box count from the window's left edge, while rows carry the
 * header's own numbers from Ymin. Small read buffers in some tests make runs and rows straddle
 * refills.
 */
#include <gtest/gtest.h>

#include <string>

#include "crop/pixel_crop.h"
#include "support/pcx_fixtures.h"

namespace edgecut {
namespace {

ScanResult scan(const PcxHeader& h, const Bytes& code,
                std::uint8_t background = kWhiteByte,
                std::size_t chunk = ByteReader::kBufferSize) {
  // The reader is given a pointer into this buffer, so the buffer has to stay alive until the scan
  // returns.
  const Bytes file = make_file(h, code);
  ByteReader in(file.data(), file.size(), chunk);
  // The scan starts where the reader stands, so the header must be skipped first. EXPECT rather
  // than ASSERT, because a fatal assertion cannot be used in a function that returns a value.
  EXPECT_TRUE(in.seek(PcxHeader::kSize));
  return scan_pixels(in, h, background);
}

// A header whose window is `width` pixels from Xmin (Xmax may wrap below
// Xmin).
PcxHeader window_header(std::uint16_t bytes_per_line, std::uint16_t ymin,
                        std::uint16_t ymax, std::uint16_t xmin, int width) {
  PcxHeader h = make_header(bytes_per_line, ymin, ymax, xmin);
  // A width of 0 puts Xmax just before Xmin, which selects the whole row: Xmin 9 gives Xmax 8.
  h.set_Xmax(static_cast<std::uint16_t>(xmin + width - 1));
  return h;
}

// The width is Xmax - Xmin + 1, cut to the row's 8 * BytesPerLine pixels. When Xmax is before Xmin
// it is the whole row, but at most 65536: 8742 bytes hold 69936 pixels and still give 65536.
TEST(PixelWindow, IsXmaxToXminCutToTheRow) {
  struct Case {
    const char* name;
    std::uint16_t bytes_per_line, xmin, xmax;
    std::uint32_t want;
  };
  const Case kCases[] = {
      {"as wide as the row", 2, 0, 15, 16},
      {"fill bits", 2, 4, 4 + 11, 12},
      {"a fill byte", 3, 0, 15, 16},
      {"one pixel", 1, 7, 7, 1},
      {"wider than the row", 2, 0, 100, 16},
      {"Xmax before Xmin", 3, 10, 9, 24},
      {"widest", 65535, 0, 65535, 65536},
      {"no bytes", 0, 0, 7, 0},
      {"Xmax before Xmin, no wider than 65536", 8742, 1, 0, 65536},
      {"Xmax before Xmin, the widest row", 65535, 10, 9, 65536},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PcxHeader h = make_header(c.bytes_per_line, 0, 0, c.xmin);
    h.set_Xmax(c.xmax);
    EXPECT_EQ(c.want, pixel_window(h));
  }
}

TEST(ScanPixels, FindsTheBoxOfContentPixels) {
  const std::uint8_t w = kWhiteByte, b = kBlackByte;
  struct Case {
    const char* name;
    PcxHeader header;
    std::vector<Bytes> rows;
    std::uint8_t background;
    PixelBox want;
  };
  // In the rows given as bytes, the high bit is the leftmost pixel and a set bit is white: 0xDF is
  // black at pixel 2 only. With a nine-pixel window, the second byte counts only by its high bit,
  // which is set in both 0xBF and 0x80, so that box stays empty.
  const Case kCases[] = {
      {"one pixel inside a byte", make_header(2, 0, 1),
       draw_rows({"", "...#"}, 2), w, pixel_box(3, 3, 1, 1)},
      {"across a byte boundary", make_header(4, 0, 2),
       draw_rows({"", ".......#", "........##"}, 4), w, pixel_box(7, 9, 1, 2)},
      {"a box inside one byte", make_header(3, 5, 7),
       draw_rows({"", "...........##", "..........#"}, 3), w,
       pixel_box(10, 12, 6, 7)},
      {"last pixel of a row of odd bytes", make_header(3, 0, 0),
       draw_rows({std::string(23, '.') + "#"}, 3), w, pixel_box(23, 23, 0, 0)},
      {"black fill bits are no content", window_header(2, 0, 1, 0, 12),
       draw_rows({"#...........", ".....#......"}, 2, w, b), w,
       pixel_box(0, 5, 0, 1)},
      {"the window's last pixel is", window_header(2, 0, 0, 3, 12),
       draw_rows({"...........#"}, 2, w, b), w, pixel_box(11, 11, 0, 0)},
      {"a 0x00 fill byte is no content",
       window_header(2, 0, 1, 0, 8),
       {{0xFF, 0x00}, {0xDF, 0x00}},
       w,
       pixel_box(2, 2, 1, 1)},
      {"only fill holds black",
       window_header(2, 0, 1, 0, 9),
       {{0xFF, 0xBF}, {0xFF, 0x80}},
       w,
       PixelBox{}},
      {"Xmax before Xmin: the whole row counts",
       window_header(2, 0, 0, 9, 0),
       {{0xFF, 0xFE}},
       w,
       pixel_box(15, 15, 0, 0)},
      {"a window wider than the row",
       window_header(1, 0, 0, 0, 40),
       {{0xFE}},
       w,
       pixel_box(7, 7, 0, 0)},
      {"black background", make_header(2, 0, 2),
       draw_rows({"", "....#", "......#"}, 2, b, b), b, pixel_box(4, 6, 1, 2)},
      {"black background, white fill bits", window_header(1, 0, 0, 0, 3),
       draw_rows({"..#"}, 1, b, w), b, pixel_box(2, 2, 0, 0)},
      {"black background, white is content",
       make_header(1, 0, 0),
       {{0xFF}},
       b,
       pixel_box(0, 7, 0, 0)},
      {"black background, black page",
       make_header(2, 0, 1),
       {{0, 0}, {0, 0}},
       b,
       PixelBox{}},
      {"row numbers count from Ymin", make_header(1, 300, 302),
       draw_rows({"", "", "#"}, 1), w, pixel_box(0, 0, 302, 302)},
      {"white page", make_header(3, 0, 2), white_rows(3, 3), w, PixelBox{}},
      {"no bytes in a row", make_header(0, 0, 9), white_rows(0, 10), w,
       PixelBox{}},
      {"Ymin after Ymax", make_header(3, 5, 4), {}, w, PixelBox{}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ScanResult got = scan(c.header, encode_rows(c.rows), c.background, 3);
    EXPECT_FALSE(got.truncated);
    EXPECT_EQ(c.want, got.box);
  }
}

// Each width from 1 to 17 at each bit offset in a byte, in a window three
// pixels wider: black fill bits after the window are no content.
TEST(ScanPixels, FindsEveryWidthAtEveryOffset) {
  for (int width = 1; width <= 17; ++width) {
    for (int left = 0; left < 8; ++left) {
      SCOPED_TRACE(::testing::Message()
                   << "width " << width << ", left " << left);
      // The three white pixels after the content keep it apart from the black fill, so a scan that
      // counted fill bits would return a box too far to the right.
      const int pixels = left + width + 3;  // the window
      // Rounded up to whole bytes: left 7 and width 17 make 27 pixels, so 4 bytes with 5 fill
      // bits.
      const auto bytes_per_line = static_cast<std::uint16_t>((pixels + 7) / 8);
      std::string line(static_cast<std::size_t>(pixels), '.');
      line[static_cast<std::size_t>(left)] = '#';
      // For width 1 this is the same pixel as the line above.
      line[static_cast<std::size_t>(left + width - 1)] = '#';
      const std::vector<Bytes> rows =
          draw_rows({std::string(line.size(), '.'), line}, bytes_per_line,
                    kWhiteByte, kBlackByte);
      const ScanResult got = scan(
          window_header(bytes_per_line, 0, 1, 0, pixels), encode_rows(rows));
      const auto first = static_cast<std::uint32_t>(left);
      EXPECT_EQ(
          pixel_box(first, first + static_cast<std::uint32_t>(width) - 1, 1, 1),
          got.box);
    }
  }
}

TEST(ScanPixels, FollowsRunsAcrossRowEnds) {
  struct Case {
    const char* name;
    PcxHeader header;
    Bytes code;
    PixelBox want;
    RowStart first_row;  // where the box's first row starts
  };
  RowStart in_run;  // row 2 starts with the last two bytes of a run
  // Four code bytes are already consumed here, including the pair 0xC3 0xF7. The offset alone
  // would lose the two bytes still owed from that run, so the state has to carry them.
  in_run.offset = PcxHeader::kSize + 4;
  in_run.state.run_value = 0xF7;
  in_run.state.run_remaining = 2;
  in_run.row = 2;
  RowStart at_start;
  RowStart after_run;  // row 1 starts after a run of one
  after_run.offset = PcxHeader::kSize + 2;
  after_run.state.run_value = 0xFF;
  // A used-up run still leaves its value in the state, and the value is compared too.
  after_run.state.run_remaining = 0;
  after_run.row = 1;
  const Case kCases[] = {
      // Rows of two bytes, 12 pixels: a white row and a byte, then a run
      // whose first byte has black only in fill bits; row 2 is its last two.
      {"content first in a run's second row",
       window_header(2, 0, 3, 0, 12),
       {0xC3, 0xFF, 0xC3, 0xF7, 0xC2, 0xFF},
       pixel_box(4, 4, 2, 2),
       in_run},
      {"a black run over three rows",
       make_header(1, 0, 4),
       {0xC1, 0xFF, 0xC3, 0x00, 0xC1, 0xFF},
       pixel_box(0, 7, 1, 3),
       after_run},
      {"a run over the rows of a narrow window",
       window_header(3, 0, 1, 0, 3),
       {0xC6, 0xBF},
       pixel_box(1, 1, 0, 1),
       at_start},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const ScanResult got = scan(c.header, c.code, kWhiteByte, 2);
    EXPECT_FALSE(got.truncated);
    EXPECT_EQ(c.want, got.box);
    EXPECT_EQ(c.first_row.offset, got.first_row_start.offset);
    EXPECT_EQ(c.first_row.state.run_value, got.first_row_start.state.run_value);
    EXPECT_EQ(c.first_row.state.run_remaining,
              got.first_row_start.state.run_remaining);
    EXPECT_EQ(c.first_row.row, got.first_row_start.row);
  }
}

// A 16-bit row number cannot go past 65535, so a loop that only tested for a row beyond Ymax would
// never end here.
TEST(ScanPixels, EndsAfterRow65535) {
  const std::vector<Bytes> rows = draw_rows({"", "", ".#"}, 1);
  const ScanResult got = scan(make_header(1, 65533, 65535), encode_rows(rows));
  EXPECT_FALSE(got.truncated);
  EXPECT_EQ(pixel_box(1, 1, 65535, 65535), got.box);
}

TEST(ScanPixels, StopsAtTheFirstMissingByte) {
  const std::vector<Bytes> rows = draw_rows({"..#", "", "#"}, 2);
  const Bytes code = encode_rows(rows);
  // Pins the encoding, because the cut positions below are offsets into it. 0xDF needs a count
  // byte before it since its two top bits are set; 0x7F stands alone.
  ASSERT_EQ(Bytes({0xC1, 0xDF, 0xC1, 0xFF, 0xC2, 0xFF, 0x7F, 0xC1, 0xFF}),
            code);
  // Every cut is truncated, and keeps the box of what came before it.
  for (std::size_t n = 0; n < code.size(); ++n) {
    SCOPED_TRACE(::testing::Message() << "cut at " << n);
    const ScanResult got =
        scan(make_header(2, 0, 2),
             Bytes(code.begin(), code.begin() + static_cast<long>(n)));
    EXPECT_TRUE(got.truncated);
    // Two bytes deliver 0xDF, pixel 2 of row 0. The seventh is 0x7F, pixel 0 of row 2, which
    // widens the box even though that row is incomplete.
    const PixelBox want = n >= 7   ? pixel_box(0, 2, 0, 2)
                          : n >= 2 ? pixel_box(2, 2, 0, 0)
                                   : PixelBox{};
    EXPECT_EQ(want, got.box);
  }
  // The first run fills row 0 exactly; the second has a count but no value byte.
  EXPECT_TRUE(scan(make_header(4, 0, 1), {0xC4, 0xFF, 0xC4}).truncated);
  // A header that names four gigabytes over an empty file ends at once.
  EXPECT_TRUE(scan(make_header(65535, 0, 65535), {}).truncated);
}

}  // namespace
}  // namespace edgecut
