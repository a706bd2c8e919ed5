/*
 * Checks the first pass over a PCX image, which looks for the box around its non-white bytes. The
 * tests build whole files in memory and pass them to scan(), which steps over the header and
 * returns what scan_borders found. Expected boxes hold byte columns, counted from 0, and row
 * numbers, counted from Ymin.
 */
#include <gtest/gtest.h>

#include "crop/crop.h"
#include "support/pcx_fixtures.h"

namespace edgecut {
namespace {

// The header has to be read off first: scan_borders takes the reader where it stands and must meet
// the first code byte there.
ScanResult scan(const PcxHeader& h, const Bytes& code,
                std::size_t chunk = ByteReader::kBufferSize) {
  const Bytes file = make_file(h, code);
  ByteReader in(file.data(), file.size(), chunk);
  Bytes skip(PcxHeader::kSize);
  in.read(skip.data(), skip.size());
  return scan_borders(in, h);
}

TEST(ScanBorders, FindsTheBoxOfNonWhiteBytes) {
  std::vector<Bytes> one_pixel = white_rows(10, 50);
  one_pixel[40][7] = 0x7F;
  std::vector<Bytes> first_data_row = white_rows(4, 100);
  first_data_row[0][1] = 0x00;
  std::vector<Bytes> black_fill = white_rows(6, 5);
  for (Bytes& row : black_fill) row[5] = 0xF0;  // padded with black bits
  black_fill[2][1] = 0x00;
  std::vector<Bytes> corners = white_rows(5, 4);
  corners[0][0] = corners[3][4] = 0x00;

  struct Case {
    const char* name;
    PcxHeader header;
    std::vector<Bytes> rows;
    ByteBox want;
  };
  const Case kCases[] = {
      {"a single black pixel", make_header(10, 0, 49), one_pixel,
       box(7, 7, 40, 40)},
      {"row numbers count from Ymin", make_header(4, 100, 199), first_data_row,
       box(1, 1, 100, 100)},
      {"fill bytes are content", make_header(6, 0, 4), black_fill,
       box(1, 5, 0, 4)},
      {"content in the corners", make_header(5, 7, 10), corners,
       box(0, 4, 7, 10)},
      {"white page", make_header(3, 0, 2), white_rows(3, 3), ByteBox{}},
      {"no bytes in a row", make_header(0, 0, 9), white_rows(0, 10), ByteBox{}},
      {"Ymin after Ymax", make_header(3, 5, 4), {}, ByteBox{}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Fills of three bytes split some of the two-byte runs between two fills of the buffer.
    const ScanResult got = scan(c.header, encode_rows(c.rows), 3);
    EXPECT_FALSE(got.truncated);
    EXPECT_EQ(c.want, byte_columns(got.box));
  }
}

TEST(ScanBorders, FollowsRunsAcrossRowEnds) {
  // Three rows of two bytes: white, then a black run of three from the second
  // byte of row 0 into row 1, then white again.
  const Bytes code = {0xC1, 0xFF, 0xC3, 0x00, 0xC2, 0xFF};
  const ScanResult got = scan(make_header(2, 0, 2), code);
  EXPECT_FALSE(got.truncated);
  EXPECT_EQ(box(0, 1, 0, 1), byte_columns(got.box));
}

// Ymax is the largest 16-bit value here. A 16-bit row counter tested with <= would wrap from 65535
// to 0 and the scan would not end.
TEST(ScanBorders, EndsAfterRow65535) {
  std::vector<Bytes> rows = white_rows(1, 3);
  rows[2][0] = 0x00;
  const ScanResult got = scan(make_header(1, 65533, 65535), encode_rows(rows));
  EXPECT_FALSE(got.truncated);
  EXPECT_EQ(box(0, 0, 65535, 65535), byte_columns(got.box));
}

TEST(ScanBorders, StopsAtTheFirstMissingByte) {
  struct Case {
    const char* name;
    Bytes code;
  };
  // The header asks for eight bytes, two rows of four. The third case ends on a run header without
  // its value byte; the fourth gives 4 + 3 = 7 bytes, one too few.
  const Case kCases[] = {
      {"no data at all", {}},
      {"one row short", encode_rows(white_rows(4, 1))},
      {"run header at the end", {0xC4, 0xFF, 0xC4}},
      {"run cut short of the last row", {0xC4, 0xFF, 0xC3, 0xFF}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(scan(make_header(4, 0, 1), c.code).truncated);
  }
  // A header that names four gigabytes over an empty file ends at once.
  EXPECT_TRUE(scan(make_header(65535, 0, 65535), {}).truncated);
}

}  // namespace
}  // namespace edgecut
