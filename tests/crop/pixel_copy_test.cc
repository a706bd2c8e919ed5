#include <gtest/gtest.h>

#include <random>
#include <string>

#include "crop/crop_rules.h"
#include "crop/pixel_crop.h"
#include "support/code_paths.h"
#include "support/pcx_fixtures.h"

namespace edgecut {
namespace {

// Box columns count from the window's left edge, so the new Xmin is the old one plus the first
// column: 100 + 30 = 130. Bytes per line is the width in bytes rounded up to even. If the right
// edge would pass 65535, as 65530 + 20 does, the window starts at 0 instead and keeps its width. A
// row of 65535 bytes can't be rounded up in 16 bits, so it stays odd.
TEST(PixelCropHeader, MovesTheWindowToThePixelBox) {
  struct Case {
    const char* name;
    std::uint16_t xmin, bytes_per_line;
    PixelBox box;
    std::uint16_t want_xmin, want_xmax, want_bytes_per_line;
  };
  const Case kCases[] = {
      {"one pixel, rows kept even", 0, 4, pixel_box(9, 9, 3, 3), 9, 9, 2},
      {"eight pixels across a byte boundary", 0, 4, pixel_box(5, 12, 0, 0), 5,
       12, 2},
      {"nine pixels", 16, 4, pixel_box(0, 8, 0, 0), 16, 24, 2},
      {"seventeen pixels: three bytes, made four", 0, 4, pixel_box(7, 23, 0, 0),
       7, 23, 4},
      {"window offset", 100, 10, pixel_box(30, 61, 2, 5), 130, 161, 4},
      {"past Xmax 65535: from 0", 65530, 4, pixel_box(10, 20, 0, 0), 0, 10, 2},
      {"ends at Xmax 65535", 65500, 8, pixel_box(3, 35, 0, 0), 65503, 65535, 6},
      {"65535 bytes stay odd", 0, 65535, pixel_box(0, 524279, 0, 0), 0, 65527,
       65535},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const PcxHeader in = make_header(c.bytes_per_line, 0, 600, c.xmin);
    const PcxHeader out = pixel_crop_header(in, c.box);
    EXPECT_EQ(c.want_xmin, out.Xmin());
    EXPECT_EQ(c.want_xmax, out.Xmax());
    EXPECT_EQ(c.want_bytes_per_line, out.BytesPerLine());
    EXPECT_EQ(c.box.first_row, out.Ymin());
    EXPECT_EQ(c.box.last_row, out.Ymax());
    EXPECT_EQ(in, with_window_of(out, in));  // every other byte is the input's
  }
  // An empty box leaves the header as it is, so the odd three bytes per line aren't rounded up to
  // four.
  const PcxHeader in = make_header(3, 4, 5);
  EXPECT_EQ(in, pixel_crop_header(in, PixelBox{}));
}

// A page with content in its first and last rows and columns.
std::vector<std::string> pattern_page(std::size_t width, std::size_t height) {
  std::vector<std::string> page(height, std::string(width, '.'));
  for (std::size_t r = 0; r < height; ++r) {
    for (std::size_t x = 0; x < width; ++x) {
      if ((x * 7 + r * 3) % 5 == 0) page[r][x] = '#';
    }
  }
  // The crop gives back the page's exact size only if content touches its four edges, and two
  // opposite corners are enough for that. The pattern alone doesn't ensure it: in a page of 9 by 2
  // the last pixel gives (8 * 7 + 3) % 5 = 4 and would stay background.
  page.front().front() = page.back().back() = '#';
  return page;
}

// The test cases fill this by position, so the order of the fields matters: the four borders, then
// what lies past the window, then the window's origin.
struct Padding {
  std::size_t left, right, top, bottom;
  std::size_t fill_bytes = 0;  // past the window's last byte
  std::uint8_t background = kWhiteByte;
  std::uint8_t fill = kBlackByte;  // the colour of the bits past the window
  std::uint16_t xmin = 0, ymin = 0;
  bool whole_row = false;  // Xmax before Xmin: the window is the whole row
};

// Pads a page with background pixels, crops it in pixels, and expects the
// page back, each row filled with background bits to an even byte count.
void expect_page_back(const std::vector<std::string>& page, const Padding& p) {
  const std::size_t width = p.left + page[0].size() + p.right;
  std::vector<std::string> padded(p.top, std::string(width, '.'));
  for (const std::string& line : page) {
    padded.push_back(std::string(p.left, '.') + line +
                     std::string(p.right, '.'));
  }
  padded.resize(padded.size() + p.bottom, std::string(width, '.'));
  const std::size_t bytes_per_line = (width + 7) / 8 + p.fill_bytes;
  const auto last_row = static_cast<std::uint16_t>(p.ymin + padded.size() - 1);
  PcxHeader in = make_header(static_cast<std::uint16_t>(bytes_per_line), p.ymin,
                             last_row, p.xmin);
  in.set_Xmax(static_cast<std::uint16_t>(p.whole_row ? p.xmin - 1
                                                     : p.xmin + width - 1));
  const Bytes file = make_file(
      in, encode_rows(draw_rows(padded, bytes_per_line, p.background, p.fill)));
  CropRules rules;
  rules.unit = CropUnit::kPixels;
  rules.background = background_named(p.background);
  // Read 3 bytes at a time, so that runs and blocks stop at every place,
  // and in whole buffers.
  for (const std::size_t chunk : {std::size_t{3}, ByteReader::kBufferSize}) {
    SCOPED_TRACE(::testing::Message() << "read " << chunk << " at a time");
    const MemoryRun run = run_on_memory(file, rules, chunk);
    ASSERT_EQ(StatusCode::kOk, run.outcome);

    const auto first_x = static_cast<std::uint32_t>(p.left);
    const PcxHeader want = pixel_crop_header(
        in,
        pixel_box(
            first_x, first_x + static_cast<std::uint32_t>(page[0].size()) - 1,
            static_cast<std::uint16_t>(p.ymin + p.top),
            static_cast<std::uint16_t>(p.ymin + p.top + page.size() - 1)));
    EXPECT_EQ(
        make_file(want, encode_rows(draw_rows(page, want.BytesPerLine(),
                                              p.background, p.background))),
        run.output);
  }
}

TEST(CopyPixels, PaddedPageCropsBackToThePage) {
  const std::uint8_t w = kWhiteByte, b = kBlackByte;
  struct Case {
    const char* name;
    std::size_t width, height;
    Padding padding;
  };
  // The 700 white pixels on the left are 87 whole bytes, more than the 63 one PCX run can hold. In
  // the case with odd bytes, 3 + 9 + 12 = 24 pixels take three bytes, and the nine that are kept
  // take two.
  const Case kCases[] = {
      {"border on every side", 21, 4, {13, 6, 2, 3}},
      {"no border", 16, 3, {0, 0, 0, 0}},
      {"inside one byte", 3, 2, {10, 3, 1, 1}},
      {"odd bytes a row", 9, 2, {3, 12, 0, 1}},
      {"long white runs both sides", 30, 2, {700, 900, 1, 1}},
      {"black background, white fill", 11, 3, {5, 4, 1, 1, 0, b, w}},
      {"black background, black fill", 11, 3, {5, 4, 1, 1, 0, b, b}},
      {"a 0x00 fill byte", 12, 2, {4, 0, 1, 0, 1, w, b}},
      {"Xmax before Xmin", 13, 2, {3, 8, 0, 0, 0, w, w, 40, 0, true}},
      {"window offset, rows from Ymin", 6, 2, {2, 2, 2, 2, 0, w, b, 300, 500}},
      {"Xmin near the 16-bit wrap", 8, 1, {5, 3, 0, 0, 0, w, b, 65533}},
      {"the last row is 65535", 5, 2, {1, 1, 1, 0, 0, w, b, 0, 65532}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    expect_page_back(pattern_page(c.width, c.height), c.padding);
  }
}

// Offsets 0 to 7 cover the possible bit shifts between input and output bytes; offset 8 drops a
// whole byte with no shift. Widths up to 17 need one to three bytes before the rounding to even.
TEST(CopyPixels, EveryWidthAtEveryOffsetCropsBack) {
  for (const std::uint8_t background : {kWhiteByte, kBlackByte}) {
    for (std::size_t width = 1; width <= 17; ++width) {
      for (std::size_t left = 0; left <= 8; ++left) {
        SCOPED_TRACE(::testing::Message()
                     << "background " << int{background} << ", width " << width
                     << ", left " << left);
        Padding p = {left, 5, 1, 1};
        p.background = background;
        // Fill in the opposite colour would look like content if it were taken for pixels, and
        // would widen the box.
        p.fill = static_cast<std::uint8_t>(~background);
        expect_page_back(pattern_page(width, 2), p);
        // A failed ASSERT returns from the helper but not from this test, so the loops have to
        // stop here.
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// A picture of noise whose rows all start and end with content.
std::vector<std::string> noise_picture(std::size_t width, std::size_t height,
                                       unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> page(height, std::string(width, '#'));
  for (std::string& line : page) {
    for (std::size_t x = 1; x + 1 < width; ++x) {
      line[x] = (rng() & 1u) != 0 ? '#' : '.';
    }
  }
  return page;
}

// Rows of many short runs are copied through a row buffer once the first few
// show it, on every code path: every shift, boxes within a word and across
// several, last bytes partly filled and whole, rows that hold many blocks of
// code (decoded whole on the AVX2 path) and the blocks that cross rows.
TEST(CopyPixels, NoisePagesAtEveryOffsetCropBack) {
  for (const CodePath path : available_code_paths()) {
    const ScopedCodePath taken(path);
    for (const std::uint8_t background : {kWhiteByte, kBlackByte}) {
      for (std::size_t width :
           {2u, 9u, 63u, 64u, 65u, 71u, 72u, 130u, 200u, 1500u, 4100u}) {
        for (std::size_t left = 1; left <= 7; ++left) {
          SCOPED_TRACE(::testing::Message()
                       << code_path_name(path) << ", background "
                       << int{background} << ", width " << width << ", left "
                       << left);
          Padding p = {left, 5, 2, 1};
          p.background = background;
          p.fill = static_cast<std::uint8_t>(~background);
          expect_page_back(
              noise_picture(width, 40, static_cast<unsigned>(width + left)), p);
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
}

TEST(CopyPixels, KeepsTheWidestWindow) {
  // Xmax before Xmin: the first 65536 pixels of a row of 65535 bytes, whose
  // black fill bytes beyond are not content. All but the window's first
  // three pixels and its last are kept; from Xmin 2 the box's end would pass
  // Xmax 65535.
  std::string line(65536 - 4, '.');
  line.front() = line.back() = '#';
  // The window's 65536 pixels take 8192 bytes, which leaves 57343 bytes of fill to reach the
  // largest BytesPerLine.
  const std::size_t fill_bytes = 65535 - 65536 / 8;
  // The box ends at column 65534, so its right edge is exactly 65535 from Xmin 1 and one too far
  // from Xmin 2.
  for (const std::uint16_t xmin : {std::uint16_t{1}, std::uint16_t{2}}) {
    SCOPED_TRACE(xmin);
    expect_page_back({line}, {3, 1, 0, 0, fill_bytes, kWhiteByte, kBlackByte,
                              xmin, 0, true});
  }
}

// Content at both ends of a window wider than a 16-bit Xmax can reach from
// Xmin, and in the row's last byte, past the window.
TEST(CopyPixels, AWindowPastXmax65535ReadsBackAsItsBox) {
  struct Case {
    const char* name;
    std::uint32_t last_x;  // the second content pixel
    std::uint16_t want_xmin, want_xmax, want_bytes_per_line;
  };
  const Case kCases[] = {
      {"the whole window: from 0", 65535, 0, 65535, 8192},
      {"ends at Xmax 65535", 65534, 1, 65535, 8192},
      {"a box that fits", 99, 1, 100, 14},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PcxHeader h = make_header(8742, 0, 0, 1);
    h.set_Xmax(0);
    Bytes row(8742, kWhiteByte);
    row[0] = 0x7F;
    row[c.last_x / 8] &= static_cast<std::uint8_t>(~(0x80u >> (c.last_x % 8)));
    row.back() = 0x00;
    CropRules rules;
    rules.unit = CropUnit::kPixels;
    const MemoryRun run =
        run_on_memory(make_file(h, encode_rows({row})), rules);
    ASSERT_EQ(StatusCode::kOk, run.outcome);
    EXPECT_EQ(pixel_box(0, c.last_x, 0, 0), run.plan.box);
    const PcxHeader out = header_of(run.output);
    EXPECT_EQ(c.want_xmin, out.Xmin());
    EXPECT_EQ(c.want_xmax, out.Xmax());
    EXPECT_EQ(c.want_bytes_per_line, out.BytesPerLine());
    EXPECT_EQ(c.last_x + 1, pixel_window(out));
    const MemoryRun again = run_on_memory(run.output, rules);
    ASSERT_EQ(StatusCode::kOk, again.outcome);
    EXPECT_EQ(run.output, again.output);
  }
}

TEST(CopyPixels, RunsCrossingRowsAreWrittenRowByRow) {
  // Rows of two bytes, 12 pixels: a white run over row 0 and a byte, then a
  // run of 0xF7 whose first byte is black only in fill bits, over the rest
  // of row 1 and row 2, and a white row. Only pixel 4 of row 2 is content.
  PcxHeader h = make_header(2, 0, 3);
  h.set_Xmax(11);
  const Bytes code = {0xC3, 0xFF, 0xC3, 0xF7, 0xC2, 0xFF};
  CropRules rules;
  rules.unit = CropUnit::kPixels;
  const MemoryRun run = run_on_memory(make_file(h, code), rules, 1);
  ASSERT_EQ(StatusCode::kOk, run.outcome);
  EXPECT_EQ(pixel_box(4, 4, 2, 2), run.plan.box);
  PcxHeader want = h;
  want.set_Xmin(4);
  want.set_Xmax(4);
  want.set_Ymin(2);
  want.set_Ymax(2);
  // One black pixel, white fill bits and a white fill byte.
  EXPECT_EQ(make_file(want, {0x7F, 0xC1, 0xFF}), run.output);
}

TEST(CopyPixels, ABlankImageIsWrittenWholeUnderItsOwnHeader) {
  struct Case {
    const char* name;
    PcxHeader header;
    Bytes code;
    std::uint8_t background;
  };
  PcxHeader odd = make_header(3, 7, 9, 16);
  odd.set_Xmax(30);  // 15 pixels in three bytes
  const std::vector<std::string> blank(3, std::string(15, '.'));
  const Bytes white_page =
      encode_rows(draw_rows(blank, 3, kWhiteByte, kBlackByte));
  const Bytes black_page =
      encode_rows(draw_rows(blank, 3, kBlackByte, kWhiteByte));
  const Case kCases[] = {
      {"white page, black fill bits", odd, white_page, kWhiteByte},
      {"black page, white fill bits", odd, black_page, kBlackByte},
      {"no bytes in a row", make_header(0, 0, 4), {}, kWhiteByte},
      {"Ymin after Ymax", make_header(2, 9, 3), {0x00, 0x11}, kWhiteByte},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Bytes file = make_file(c.header, c.code);
    CropRules rules;
    rules.unit = CropUnit::kPixels;
    rules.background = background_named(c.background);
    const MemoryRun run = run_on_memory(file, rules);
    ASSERT_EQ(StatusCode::kOk, run.outcome);
    EXPECT_TRUE(run.plan.empty);
    std::vector<Bytes> rows;
    ASSERT_TRUE(read_rows(file, &rows));
    EXPECT_EQ(make_file(c.header, encode_rows(rows)), run.output);
  }
}

TEST(CopyPixels, EveryCutOfTheDataIsTruncated) {
  const std::vector<Bytes> rows = draw_rows({"", "...#..#", "", "#"}, 2);
  const Bytes file = make_file(make_header(2, 0, 3), encode_rows(rows));
  CropRules rules;
  rules.unit = CropUnit::kPixels;
  for (std::size_t n = PcxHeader::kSize; n < file.size(); ++n) {
    SCOPED_TRACE(::testing::Message() << "cut at " << n);
    const Bytes cut(file.begin(), file.begin() + static_cast<long>(n));
    EXPECT_EQ(StatusCode::kTruncated, run_on_memory(cut, rules).outcome);
  }
  EXPECT_EQ(StatusCode::kOk, run_on_memory(file, rules).outcome);
}

TEST(CopyPixels, AnInputThatShrankIsNotWrittenAsComplete) {
  const std::vector<Bytes> rows = draw_rows({"", "", "..#"}, 2);
  const PcxHeader h = make_header(2, 0, 2);
  const Bytes file = make_file(h, encode_rows(rows));
  ByteReader whole(file.data(), file.size());
  ASSERT_TRUE(whole.seek(PcxHeader::kSize));
  const ScanResult scan = scan_pixels(whole, h, kWhiteByte);
  ASSERT_FALSE(scan.truncated);

  const Bytes shorter(file.begin(), file.end() - 1);
  ByteReader in(shorter.data(), shorter.size());
  Bytes out_bytes;
  ByteWriter out(&out_bytes);
  EXPECT_FALSE(
      copy_pixels(in, h, scan.box, kWhiteByte, scan.first_row_start, out));
}

}  // namespace
}  // namespace edgecut
