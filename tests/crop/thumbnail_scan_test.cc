// The first pass for a thumbnail against the tool's own scans and the row at
// a time pass: the same box and truncation in pixels (the window's width)
// and in bytes (every bit of a row), the same first row start as the
// grouping pass gives, on every code path, and the same picture as the rows
// give, on generated files, their prefixes and pages of many blocks, read
// through buffers that end anywhere.
#include "crop/thumbnail_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "crop/crop.h"
#include "crop/crop_rules.h"
#include "support/code_paths.h"
#include "support/random_pcx.h"
#include "support/row_scan.h"

namespace edgecut {
namespace {

int pick(std::mt19937& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

void expect_same_scans(const Bytes& file, std::size_t chunk,
                       std::uint8_t background) {
  SCOPED_TRACE(::testing::Message() << file.size() << " bytes, chunk " << chunk
                                    << ", background " << int{background});
  const PcxHeader h = header_of(file);
  ByteReader in(file.data(), file.size(), chunk);
  const std::uint32_t widths[] = {pixel_window(h), 8u * h.BytesPerLine()};
  for (const std::uint32_t width : widths) {
    SCOPED_TRACE(::testing::Message() << "width " << width);
    ASSERT_TRUE(in.seek(PcxHeader::kSize));
    Thumbnail by_rows(width, row_count(h));
    const bool rows_truncated =
        width == widths[0]
            ? scan_pixels_by_rows(in, h, background, by_rows).truncated
            : scan_borders_by_rows(in, h, background, by_rows).truncated;
    for (CodePath path : available_code_paths()) {
      SCOPED_TRACE(code_path_name(path));
      const ScopedCodePath use(path);
      ASSERT_TRUE(in.seek(PcxHeader::kSize));
      Thumbnail drawn(width, row_count(h));
      const ScanResult got = scan_thumbnail(in, h, background, width, drawn);
      ASSERT_EQ(rows_truncated, got.truncated);
      ASSERT_TRUE(in.seek(PcxHeader::kSize));
      if (width == widths[0]) {
        const ScanResult want = scan_pixels(in, h, background);
        ASSERT_EQ(want.truncated, got.truncated);
        if (got.truncated) continue;
        ASSERT_EQ(want.box, got.box);
      } else {
        const ScanResult want = scan_borders(in, h, background);
        ASSERT_EQ(want.truncated, got.truncated);
        if (got.truncated) continue;
        ASSERT_EQ(want.box, whole_bytes(got.box));
      }
      ASSERT_EQ(by_rows.grey(), drawn.grey());
      EXPECT_TRUE(drawn.complete());
    }
  }
}

std::uint8_t random_background(std::mt19937& rng) {
  return pick(rng, 0, 1) ? kWhiteByte : kBlackByte;
}

TEST(ThumbnailScan, MatchesTheScansOnGeneratedFiles) {
  std::mt19937 rng(1718);
  for (int i = 0; i < 2000; ++i) {
    SCOPED_TRACE(i);
    const Bytes file = i % 2 ? random_pcx(rng) : random_window_pcx(rng);
    expect_same_scans(file, static_cast<std::size_t>(pick(rng, 1, 70)),
                      random_background(rng));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(ThumbnailScan, MatchesTheScansOnEveryPrefix) {
  std::mt19937 rng(18);
  for (int i = 0; i < 40; ++i) {
    const Bytes file = random_window_pcx(rng);
    const std::uint8_t background = random_background(rng);
    for (std::size_t n = PcxHeader::kSize; n <= file.size(); ++n) {
      SCOPED_TRACE(::testing::Message() << "file " << i << " cut at " << n);
      const Bytes prefix(file.begin(), file.begin() + static_cast<long>(n));
      expect_same_scans(prefix, 5, background);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(ThumbnailScan, MatchesTheScansOnPagesOfManyBlocks) {
  std::mt19937 rng(65);
  for (int i = 0; i < 150; ++i) {
    SCOPED_TRACE(i);
    const std::uint8_t background = random_background(rng);
    const Bytes file = structured_pcx(rng, background, 900, 10);
    const std::size_t chunk = i % 3
                                  ? ByteReader::kBufferSize
                                  : static_cast<std::size_t>(pick(rng, 1, 200));
    expect_same_scans(file, chunk, background);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// Code that runs on over row ends: runs of 63 of `value` for all the data,
// then whatever the last run leaves over.
Bytes runs_over_rows(std::uint32_t data_bytes, std::uint8_t value) {
  Bytes code;
  for (std::uint32_t left = data_bytes; left > 0;) {
    const std::uint32_t n = std::min<std::uint32_t>(left, 63);
    code.push_back(static_cast<std::uint8_t>(0xC0u | n));
    code.push_back(value);
    left -= n;
  }
  return code;
}

// Pages where a row's bytes are counted in bulk (cells 8 pixels wide or
// more) and the ways in have edges: cells more than 31 rows high (the byte
// sums must move on before they overflow), runs that cross row ends, a
// window that ends inside a byte with content in its fill bits and past it,
// and literals mixed with runs in one block.
TEST(ThumbnailScan, MatchesTheRowsWhereRowsAreCountedInBulk) {
  struct Case {
    const char* name;
    std::uint16_t bytes_per_line;
    std::uint16_t rows;
    std::uint16_t window;  // pixels across
    Bytes code;
  };
  Bytes mixed;
  for (int k = 0; k < 4000; ++k) {
    // A literal, a short run, a long one of background, a run of content.
    mixed.push_back(static_cast<std::uint8_t>(0x11 * (k % 11)));
    mixed.push_back(0xC3);
    mixed.push_back(static_cast<std::uint8_t>(k));
    mixed.push_back(0xFF);
    mixed.push_back(0xFF);
    mixed.push_back(0xC0 | 17);
    mixed.push_back(0x0F);
  }
  Bytes counts;
  for (int k = 0; k < 9000; ++k) {
    // Content runs of every count, ending on and beside 16 and 32 bytes,
    // between runs of background and empty runs; literals; values of 0xC0
    // and over, which only a run can hold.
    const int n = 1 + k % 63;
    counts.push_back(static_cast<std::uint8_t>(0xC0 | n));
    counts.push_back(static_cast<std::uint8_t>(k % 5 == 0 ? 0xE7 : 0x3C));
    if (k % 7 == 0) counts.push_back(0xC0);  // an empty run
    counts.push_back(static_cast<std::uint8_t>(0xC0 | (1 + k % 20)));
    counts.push_back(0xFF);
    counts.push_back(static_cast<std::uint8_t>(0x21 + k % 50));
    counts.push_back(0xC1);
    counts.push_back(static_cast<std::uint8_t>(0xC0 + k % 64));
  }
  const Case kCases[] = {
      {"black page, cells of 40 rows", 213, 8000, 1704,
       runs_over_rows(213u * 8000u, 0x00)},
      {"grey page, cells of 33 rows", 220, 6600, 1755,
       runs_over_rows(220u * 6600u, 0x5A)},
      {"runs across row ends, window inside a byte", 250, 300, 1997,
       runs_over_rows(250u * 300u, 0x81)},
      {"literals and runs mixed, window inside a byte", 251, 400, 2003, mixed},
      {"runs of every count, cells not whole bytes", 263, 1500, 2099, counts},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PcxHeader h = make_header(c.bytes_per_line, 0,
                              static_cast<std::uint16_t>(c.rows - 1u));
    h.set_Xmax(static_cast<std::uint16_t>(c.window - 1u));
    for (const std::uint8_t background : {kWhiteByte, kBlackByte}) {
      expect_same_scans(make_file(h, c.code), ByteReader::kBufferSize,
                        background);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace edgecut
