/*
 * Checks the second pass: the header written for a crop, the rows copied under it and the failures
 * reported on the way. Most tests go through run_on_memory, which scans and copies a file held in
 * memory, and compare the whole output, so both the pixels and the way they are coded are fixed.
 * The shrinking input is the exception: it calls scan_borders and copy_cropped itself, to put a
 * different input under the second pass.
 */
#include <gtest/gtest.h>

#include "crop/crop.h"
#include "support/pcx_fixtures.h"

namespace edgecut {
namespace {

TEST(CropHeader, MovesTheWindowToWholeBytes) {
  struct Case {
    const char* name;
    std::uint16_t xmin, xmax, bytes_per_line;
    ByteBox box;
    std::uint16_t want_xmin, want_xmax, want_bytes_per_line;
  };
  // The new Xmin is the old one plus eight times the first column, and Xmax is the last pixel of
  // the last column: 16 + 2 * 8 = 32 and 16 + 5 * 8 + 7 = 63. Xmax may grow past the old one, as
  // from 12 to 15. In the last case 65528 + 16 wraps to 8.
  const Case kCases[] = {
      {"middle of a page", 0, 799, 100, box(10, 29, 50, 149), 80, 239, 20},
      {"window offset", 16, 16 + 8 * 8 - 1, 8, box(2, 5, 0, 0), 32, 63, 4},
      {"odd width is kept", 0, 63, 8, box(3, 5, 0, 0), 24, 47, 3},
      {"right edge past the old Xmax", 0, 12, 2, box(0, 1, 0, 0), 0, 15, 2},
      {"wraps at 16 bits", 65528, 65535, 3, box(2, 2, 0, 0), 8, 15, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PcxHeader in = make_header(c.bytes_per_line, 0, 600, c.xmin);
    in.set_Xmax(c.xmax);
    const PcxHeader out = crop_header(in, pixels_of(c.box));
    EXPECT_EQ(c.want_xmin, out.Xmin());
    EXPECT_EQ(c.want_xmax, out.Xmax());
    EXPECT_EQ(c.want_bytes_per_line, out.BytesPerLine());
    // Rows go into the header as they are, since the box already counts them from Ymin; only
    // columns are relative to Xmin.
    EXPECT_EQ(c.box.first_row, out.Ymin());
    EXPECT_EQ(c.box.last_row, out.Ymax());
    EXPECT_EQ(in, with_window_of(out, in));  // every other byte is the input's
  }
}

// No byte is 0xFF, so the scan must find exactly this page inside white padding. 0xC7 has both top
// bits set and would be read as a run header; the writer has to code even a single one as a run.
std::vector<Bytes> pattern_rows(std::size_t width, std::size_t height) {
  std::vector<Bytes> rows(height, Bytes(width));
  for (std::size_t r = 0; r < height; ++r) {
    for (std::size_t c = 0; c < width; ++c) {
      rows[r][c] = static_cast<std::uint8_t>(
          (r * 31 + c * 7) % 5 == 0 ? 0xC7 : (r + c) & 0x0F);
    }
  }
  return rows;
}

// Pads a page with white, crops it, and expects the page back.
TEST(CopyCropped, PaddedPageCropsBackToThePage) {
  struct Case {
    const char* name;
    std::size_t width, height, left, right, top, bottom;
    std::uint16_t ymin, xmin;
  };
  // A run holds at most 63 bytes, so the left border of 130 needs at least three runs.
  const Case kCases[] = {
      {"border on every side", 5, 4, 3, 2, 6, 1, 0, 0},
      {"no border", 3, 3, 0, 0, 0, 0, 0, 0},
      {"one byte", 1, 1, 70, 70, 2, 2, 10, 8},
      {"wide border, long white runs", 2, 2, 130, 200, 1, 1, 0, 0},
      {"offsets", 4, 3, 1, 1, 1, 1, 300, 40},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<Bytes> page = pattern_rows(c.width, c.height);
    const std::size_t width = c.left + c.width + c.right;
    std::vector<Bytes> padded = white_rows(width, c.top + c.height + c.bottom);
    for (std::size_t r = 0; r < c.height; ++r) {
      std::copy(page[r].begin(), page[r].end(),
                padded[c.top + r].begin() + static_cast<long>(c.left));
    }
    const auto last_row =
        static_cast<std::uint16_t>(c.ymin + padded.size() - 1);
    const PcxHeader in = make_header(static_cast<std::uint16_t>(width), c.ymin,
                                     last_row, c.xmin);
    const MemoryRun run = run_on_memory(make_file(in, encode_rows(padded)), 5);
    ASSERT_EQ(StatusCode::kOk, run.outcome);

    const PcxHeader want = crop_header(
        in, pixels_of(box(
                static_cast<std::uint16_t>(c.left),
                static_cast<std::uint16_t>(c.left + c.width - 1),
                static_cast<std::uint16_t>(c.ymin + c.top),
                static_cast<std::uint16_t>(c.ymin + c.top + c.height - 1))));
    // Comparing files instead of decoded rows also catches a changed header byte or a different
    // choice of runs.
    EXPECT_EQ(make_file(want, encode_rows(page)), run.output);
  }
}

TEST(CopyCropped, AFullImageKeepsItsHeaderButForXmax) {
  std::vector<Bytes> rows = white_rows(4, 3);
  // Content in two opposite corners makes the box the full image.
  rows[0][0] = rows[2][3] = 0x00;
  PcxHeader in = make_header(4, 0, 2);
  in.set_Xmax(27);  // the last four pixels are fill
  const MemoryRun run = run_on_memory(make_file(in, encode_rows(rows)));
  ASSERT_EQ(StatusCode::kOk, run.outcome);
  PcxHeader want = in;
  // Whole bytes leave no fill outside the window: four bytes end at pixel 31.
  want.set_Xmax(31);
  EXPECT_EQ(make_file(want, encode_rows(rows)), run.output);
}

TEST(CopyCropped, RunsCrossingRowsAreWrittenRowByRow) {
  // Four rows of three bytes: a white run covers row 0 and the first byte of
  // row 1, a black run of five the rest of rows 1 and 2, a white run of two
  // starts row 3.
  const Bytes code = {0xC4, 0xFF, 0xC5, 0x00, 0xC2, 0xFF, 0x01};
  const MemoryRun run = run_on_memory(make_file(make_header(3, 0, 3), code));
  ASSERT_EQ(StatusCode::kOk, run.outcome);
  EXPECT_EQ(box(0, 2, 1, 3), run.box);
  std::vector<Bytes> rows;
  ASSERT_TRUE(read_rows(run.output, &rows));
  EXPECT_EQ(std::vector<Bytes>({{0xFF, 0, 0}, {0, 0, 0}, {0xFF, 0xFF, 0x01}}),
            rows);
  // Runs stop at the end of a row, so the five black bytes become two and three. The pair is
  // written as two plain bytes, since a run would be no shorter, while a single 0xFF needs the
  // prefix 0xC1 to be read as data.
  EXPECT_EQ(Bytes({0xC1, 0xFF, 0x00, 0x00, 0xC3, 0x00, 0xC2, 0xFF, 0x01}),
            Bytes(run.output.begin() + PcxHeader::kSize, run.output.end()));
}

TEST(CopyCropped, ABlankImageIsWrittenWholeUnderItsOwnHeader) {
  struct Case {
    const char* name;
    PcxHeader header;
    Bytes code;
  };
  PcxHeader odd = make_header(3, 7, 9, 16);
  odd.set_Xmax(30);
  const Case kCases[] = {
      {"white page", odd, {0xC9, 0xFF}},
      {"white page, runs of 63",
       make_header(100, 0, 1),
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xCB, 0xFF}},
      {"no bytes in a row", make_header(0, 0, 4), {}},
      {"Ymin after Ymax", make_header(2, 9, 3), {0x00, 0x11}},
      {"empty runs", make_header(1, 0, 0), {0xC0, 0x00, 0xC1, 0xFF}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Bytes file = make_file(c.header, c.code);
    const MemoryRun run = run_on_memory(file);
    ASSERT_EQ(StatusCode::kOk, run.outcome);
    std::vector<Bytes> rows;
    ASSERT_TRUE(read_rows(file, &rows));
    // The rows are coded afresh, not copied: the run of nine white bytes comes out as three runs
    // of three. That is why the output is compared with the encoded rows and not with the input
    // file.
    EXPECT_EQ(make_file(c.header, encode_rows(rows)), run.output);
    // Cropping again changes nothing.
    EXPECT_EQ(run.output, run_on_memory(run.output).output);
  }
}

TEST(CopyCropped, AnInputThatShrankIsNotWrittenAsComplete) {
  std::vector<Bytes> rows = white_rows(2, 3);
  rows[2][0] = 0;  // the box's last row is the image's
  const PcxHeader h = make_header(2, 0, 2);
  const Bytes file = make_file(h, encode_rows(rows));
  ByteReader whole(file.data(), file.size());
  Bytes skip(PcxHeader::kSize);
  whole.read(skip.data(), skip.size());
  const ScanResult scan = scan_borders(whole, h);
  ASSERT_FALSE(scan.truncated);

  // Row 2 is coded 0x00, 0xC1, 0xFF, so the cut takes the value of its last run. The lost byte is
  // white and lies right of the box, but the copy must fail all the same, or a damaged input would
  // pass as complete.
  const Bytes shorter(file.begin(), file.end() - 1);
  ByteReader in(shorter.data(), shorter.size());
  Bytes out_bytes;
  ByteWriter out(&out_bytes);
  EXPECT_FALSE(copy_cropped(in, h, scan.box, scan.first_row_start, out));
}

TEST(RunOnMemory, ReportsFailuresOfTheStreams) {
  std::vector<Bytes> rows = white_rows(50, 40);
  // One black byte inside the page gives the run something to crop.
  rows[20][20] = 0;
  const Bytes file = make_file(make_header(50, 0, 39), encode_rows(rows));
  EXPECT_EQ(StatusCode::kCannotReadInput,
            run_on_memory(file, 16, 100).outcome);  // during the scan
  EXPECT_EQ(StatusCode::kCannotReadInput, run_on_memory(file, 16, 10).outcome);
  EXPECT_EQ(StatusCode::kCannotWriteOutput,
            run_on_memory(file, 16, ByteReader::kNever, 100).outcome);
  // The last row is one run of 50 white bytes, and the cut leaves its header without a value.
  // Input that simply ends is told apart from a read that fails.
  EXPECT_EQ(StatusCode::kTruncated,
            run_on_memory(Bytes(file.begin(), file.end() - 1)).outcome);
  // An input too short for a header is refused as a wrong format, not as truncated.
  EXPECT_EQ(StatusCode::kNotMonochrome, run_on_memory(Bytes{}).outcome);
}

}  // namespace
}  // namespace edgecut
