// The grouping first pass against a flood fill over the whole decoded page:
// the same box, and through the tool's second pass on every code path the
// same output bytes, for generated pages of specks, strokes and frames,
// every width from 1 to 17 pixels, code with runs across rows, and every
// prefix of a page. The review's pass without groups against the box-only
// passes: the same box and truncation in pixels (the window's width) and in
// bytes (every bit of a row), on every code path, for generated files, their
// prefixes and pages of many blocks, read through buffers that end anywhere;
// its picture is judged in thumbnail_test.
#include "crop/group_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "crop/crop_rules.h"
#include "support/code_paths.h"
#include "support/random_pcx.h"
#include "support/reference_groups.h"
#include "support/reference_pixels.h"
#include "support/row_scan.h"

namespace edgecut {
namespace {

int pick(std::mt19937& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// Rules that group: specks up to a few pixels, or the edges, or both, with
// any unit, background, margin and sides.
CropRules random_group_rules(std::mt19937& rng) {
  CropRules r;
  r.unit = pick(rng, 0, 1) ? CropUnit::kPixels : CropUnit::kBytes;
  r.background = pick(rng, 0, 1) ? Background::kWhite : Background::kBlack;
  r.ignore_edges = pick(rng, 0, 1) != 0;
  r.despeckle = static_cast<std::uint16_t>(
      pick(rng, 0, 2) == 0 ? pick(rng, 0, 40) : pick(rng, 0, 6));
  if (r.despeckle == 0) r.ignore_edges = true;
  if (pick(rng, 0, 3) == 0) {
    r.margin = static_cast<std::uint16_t>(pick(rng, 0, 9));
    r.sides = {pick(rng, 0, 3) != 0, pick(rng, 0, 3) != 0, pick(rng, 0, 3) != 0,
               pick(rng, 0, 3) != 0};
  }
  return r;
}

// A page of specks, strokes and sometimes a frame, in `ink` on the other
// colour, width pixels of window in rows of a byte or more to spare, whose
// fill bits are of either colour; coded by our encoder or as another writer
// might.
Bytes specky_page(std::mt19937& rng, std::uint32_t width, std::uint32_t height,
                  std::uint8_t background) {
  std::vector<std::string> picture(height, std::string(width, '.'));
  const int density = pick(rng, 1, 40);
  for (std::string& line : picture) {
    for (char& c : line) {
      if (pick(rng, 0, 99) < density) c = '#';
    }
  }
  for (int strokes = pick(rng, 0, 4); strokes > 0; --strokes) {
    // A line across or down, or a diagonal.
    std::int64_t x = pick(rng, 0, static_cast<int>(width) - 1);
    std::int64_t y = pick(rng, 0, static_cast<int>(height) - 1);
    const int dx = pick(rng, -1, 1);
    const int dy = pick(rng, -1, 1);
    for (int n = pick(rng, 1, 30); n > 0; --n) {
      if (x < 0 || y < 0 || x >= width || y >= height) break;
      picture[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
      x += dx;
      y += dy;
    }
  }
  if (pick(rng, 0, 4) == 0) {
    for (std::uint32_t x = 0; x < width; ++x) {
      picture.front()[x] = picture.back()[x] = '#';
    }
    for (std::string& line : picture) line.front() = line.back() = '#';
  }
  const std::size_t bytes =
      (width + 7) / 8 + static_cast<std::size_t>(pick(rng, 0, 1));
  const std::uint8_t fill = pick(rng, 0, 1) ? kWhiteByte : kBlackByte;
  const std::vector<Bytes> rows = draw_rows(picture, bytes, background, fill);
  const auto ymin = static_cast<std::uint16_t>(
      pick(rng, 0, 1) ? 0 : 65536 - static_cast<int>(height));
  PcxHeader h = make_header(static_cast<std::uint16_t>(bytes), ymin,
                            static_cast<std::uint16_t>(ymin + height - 1));
  h.set_Xmax(static_cast<std::uint16_t>(width - 1));
  return make_file(h,
                   pick(rng, 0, 1) ? encode_rows(rows) : messy_code(rng, rows));
}

// The plan's box in pixels for pixels, in byte columns for bytes.
PixelBox found_box(const CropPlan& plan, const CropRules& rules) {
  if (plan.empty) return PixelBox{};
  if (rules.unit == CropUnit::kPixels) return plan.found;
  const ByteBox b = byte_columns(plan.found);
  return pixel_box(b.first_column, b.last_column, b.first_row, b.last_row);
}

// The flood fill's box, as the plan would hold it before the margin.
PixelBox reference_box(const Bytes& file, const CropRules& rules) {
  const PixelBox b = reference_groups(file, rules).box;
  if (b.empty() || rules.unit == CropUnit::kPixels) return b;
  return pixel_box(b.first_x / 8, b.last_x / 8, b.first_row, b.last_row);
}

void expect_same_as_flood_fill(const Bytes& file, CropRules rules,
                               std::size_t chunk) {
  const MemoryRun want = reference_run(file, rules);
  for (CodePath path : available_code_paths()) {
    SCOPED_TRACE(code_path_name(path));
    const ScopedCodePath use(path);
    const MemoryRun run = run_on_memory(file, rules, chunk);
    ASSERT_EQ(want.outcome, run.outcome);
    ASSERT_EQ(want.output, run.output);
  }
  // The box itself, before margin and sides.
  rules.margin = 0;
  rules.sides = CropSides{};
  const MemoryRun run = run_on_memory(file, rules, chunk);
  if (run.outcome == StatusCode::kOk) {
    ASSERT_EQ(reference_box(file, rules), found_box(run.plan, rules));
  }
}

TEST(ScanGroups, MatchesAFloodFillOnSpeckyPages) {
  std::mt19937 rng(1501);
  for (int i = 0; i < 600; ++i) {
    SCOPED_TRACE(i);
    const CropRules rules = random_group_rules(rng);
    const auto width = static_cast<std::uint32_t>(pick(rng, 1, 90));
    const auto height = static_cast<std::uint32_t>(pick(rng, 1, 40));
    const Bytes file =
        specky_page(rng, width, height, byte_of(rules.background));
    expect_same_as_flood_fill(file, rules,
                              static_cast<std::size_t>(pick(rng, 1, 9)));
    if (HasFatalFailure()) return;
  }
}

TEST(ScanGroups, MatchesAFloodFillAtEveryWidthFrom1To17) {
  std::mt19937 rng(1517);
  for (std::uint32_t width = 1; width <= 17; ++width) {
    for (int i = 0; i < 40; ++i) {
      SCOPED_TRACE(testing::Message() << "width " << width << ", page " << i);
      const CropRules rules = random_group_rules(rng);
      const Bytes file =
          specky_page(rng, width, static_cast<std::uint32_t>(pick(rng, 1, 12)),
                      byte_of(rules.background));
      expect_same_as_flood_fill(file, rules, ByteReader::kBufferSize);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(ScanGroups, MatchesAFloodFillOnRowsOfSeveralWords) {
  // Groups decided in one word of a row reach pixels words away.
  std::mt19937 rng(1523);
  for (int i = 0; i < 150; ++i) {
    SCOPED_TRACE(i);
    const CropRules rules = random_group_rules(rng);
    const auto width = static_cast<std::uint32_t>(pick(rng, 100, 400));
    const auto height = static_cast<std::uint32_t>(pick(rng, 1, 30));
    const Bytes file =
        specky_page(rng, width, height, byte_of(rules.background));
    expect_same_as_flood_fill(file, rules,
                              static_cast<std::size_t>(pick(rng, 1, 9)));
    if (HasFatalFailure()) return;
  }
}

TEST(ScanGroups, MatchesAFloodFillOnGeneratedFiles) {
  // Windows of every kind, runs across rows, pieces of 63, files too short
  // or too long for their header.
  std::mt19937 rng(1515);
  for (int i = 0; i < 1500; ++i) {
    SCOPED_TRACE(i);
    const Bytes file = random_window_pcx(rng);
    expect_same_as_flood_fill(file, random_group_rules(rng),
                              static_cast<std::size_t>(pick(rng, 1, 5)));
    if (HasFatalFailure()) return;
  }
}

// Under -e, a page whose box soon reaches from the first column past the
// edge to the last before it, from the row after the top: lone pixels there,
// placed at any row, then walks that may reach an edge only rows later,
// over a few specks. For bytes the row is often whole bytes, so that the
// box can reach the fill's last but one bit.
Bytes spanning_page(std::mt19937& rng, const CropRules& rules) {
  auto bytes = static_cast<std::size_t>(pick(rng, 1, 9));
  auto width = static_cast<std::uint32_t>(8 * bytes);
  if (rules.unit == CropUnit::kPixels || pick(rng, 0, 1) == 0) {
    width = static_cast<std::uint32_t>(pick(rng, 3, 70));
    bytes = (width + 7) / 8 + static_cast<std::size_t>(pick(rng, 0, 1));
  }
  const auto height = static_cast<std::uint32_t>(pick(rng, 3, 40));
  std::vector<std::string> picture(height, std::string(width, '.'));
  const int density = pick(rng, 0, 8);
  for (std::string& line : picture) {
    for (char& c : line) {
      if (pick(rng, 0, 99) < density) c = '#';
    }
  }
  const auto last_x = static_cast<int>(width) - 1;
  const auto last_y = static_cast<int>(height) - 1;
  auto at = [&](int x, int y) -> char& {
    return picture[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
  };
  // A pixel alone: its neighbours cleared.
  auto lone = [&](int x, int y) {
    for (int v = std::max(0, y - 1); v <= std::min(last_y, y + 1); ++v) {
      for (int u = std::max(0, x - 1); u <= std::min(last_x, x + 1); ++u) {
        at(u, v) = '.';
      }
    }
    at(x, y) = '#';
  };
  lone(pick(rng, 1, std::max(1, last_x - 1)), 1);
  lone(1, pick(rng, 1, std::max(1, last_y - 1)));
  lone(std::max(1, last_x - 1), pick(rng, 1, std::max(1, last_y - 1)));
  for (int walks = pick(rng, 0, 4); walks > 0; --walks) {
    int x = pick(rng, 1, last_x);
    int y = pick(rng, 1, last_y);
    for (int n = pick(rng, 1, 3 * static_cast<int>(height)); n > 0; --n) {
      at(x, y) = '#';
      x = std::clamp(x + pick(rng, -1, 1), 0, last_x);
      y = std::clamp(y + pick(rng, -1, 2), 0, last_y);
    }
  }
  const std::uint8_t fill = pick(rng, 0, 1) ? kWhiteByte : kBlackByte;
  const std::vector<Bytes> rows =
      draw_rows(picture, bytes, byte_of(rules.background), fill);
  PcxHeader h = make_header(static_cast<std::uint16_t>(bytes), 0,
                            static_cast<std::uint16_t>(height - 1));
  h.set_Xmax(static_cast<std::uint16_t>(width - 1));
  return make_file(h,
                   pick(rng, 0, 1) ? encode_rows(rows) : messy_code(rng, rows));
}

TEST(ScanGroups, MatchesAFloodFillOnceTheBoxSpansTheRow) {
  std::mt19937 rng(1519);
  for (int i = 0; i < 800; ++i) {
    SCOPED_TRACE(i);
    CropRules rules;
    rules.unit = pick(rng, 0, 1) ? CropUnit::kPixels : CropUnit::kBytes;
    rules.background =
        pick(rng, 0, 1) ? Background::kWhite : Background::kBlack;
    rules.ignore_edges = true;
    rules.despeckle =
        static_cast<std::uint16_t>(pick(rng, 0, 3) == 0 ? pick(rng, 1, 4) : 0);
    const Bytes file = spanning_page(rng, rules);
    expect_same_as_flood_fill(file, rules,
                              static_cast<std::size_t>(pick(rng, 1, 9)));
    if (HasFatalFailure()) return;
  }
}

TEST(ScanGroups, EveryPrefixOfAPageIsTruncated) {
  std::mt19937 rng(1503);
  CropRules rules;
  rules.unit = CropUnit::kPixels;
  rules.despeckle = 2;
  const Bytes file = specky_page(rng, 30, 9, kWhiteByte);
  ASSERT_EQ(StatusCode::kOk, run_on_memory(file, rules).outcome);
  for (std::size_t n = PcxHeader::kSize; n < file.size(); ++n) {
    const Bytes cut(file.begin(), file.begin() + static_cast<long>(n));
    SCOPED_TRACE(n);
    // A cut inside a last run of white may still hold every row.
    std::vector<Bytes> rows;
    const StatusCode want =
        read_rows(cut, &rows) ? StatusCode::kOk : StatusCode::kTruncated;
    EXPECT_EQ(want, run_on_memory(cut, rules).outcome);
  }
}

TEST(ScanGroups, TheBoxStartsAtItsFirstRow) {
  // The copy starts decoding at the row where the box's topmost group
  // starts, which opened inside a run across rows, not at the data's start.
  const PcxHeader h = make_header(2, 0, 9);
  // Rows 0..2 and the first byte of row 3 white in one run; pixels 12..15
  // of row 3 and 12 of row 4 a group of five; rows 5..9 white.
  const Bytes code = {0xC7, 0xFF, 0xC1, 0xF0, 0xC1,
                      0xFF, 0xC1, 0xF7, 0xCA, 0xFF};
  const Bytes file = make_file(h, code);
  ByteReader in(file.data(), file.size());
  ASSERT_TRUE(in.seek(PcxHeader::kSize));
  const ScanResult scan =
      scan_groups(in, h, kWhiteByte, 16, GroupRules{4, false});
  EXPECT_EQ(pixel_box(12, 15, 3, 4), scan.box);
  EXPECT_FALSE(scan.truncated);
  EXPECT_EQ(3u, scan.first_row_start.row);
  EXPECT_EQ(PcxHeader::kSize + 2, scan.first_row_start.offset);
  EXPECT_EQ(0xFF, scan.first_row_start.state.run_value);
  EXPECT_EQ(1, scan.first_row_start.state.run_remaining);
  // Five pixels are a speck at 5.
  ASSERT_TRUE(in.seek(PcxHeader::kSize));
  EXPECT_TRUE(
      scan_groups(in, h, kWhiteByte, 16, GroupRules{5, false}).box.empty());
}

// scan_thumbnail's box against scan_pixels' for the window's width and
// scan_borders' (whole bytes) for every bit of a row, on every code path; the
// start of the box's first row is at or before it and, on the plain path,
// where the row at a time pass finds it.
void expect_box_of_the_box_scans(const Bytes& file, std::size_t chunk,
                                 std::uint8_t background) {
  SCOPED_TRACE(::testing::Message() << file.size() << " bytes, chunk " << chunk
                                    << ", background " << int{background});
  const PcxHeader h = header_of(file);
  ByteReader in(file.data(), file.size(), chunk);
  const std::uint32_t widths[] = {pixel_window(h), 8u * h.BytesPerLine()};
  for (const std::uint32_t width : widths) {
    SCOPED_TRACE(::testing::Message() << "width " << width);
    const bool pixels = width == widths[0];
    for (CodePath path : available_code_paths()) {
      SCOPED_TRACE(code_path_name(path));
      const ScopedCodePath use(path);
      ASSERT_TRUE(in.seek(PcxHeader::kSize));
      Thumbnail drawn(width, row_count(h));
      const ScanResult got = scan_thumbnail(in, h, background, width, drawn);
      ASSERT_TRUE(in.seek(PcxHeader::kSize));
      const ScanResult want = pixels ? scan_pixels(in, h, background)
                                     : scan_borders(in, h, background);
      ASSERT_EQ(want.truncated, got.truncated);
      if (got.truncated) continue;
      ASSERT_EQ(want.box, pixels ? got.box : whole_bytes(got.box));
      if (!got.box.empty()) {
        ASSERT_LE(got.first_row_start.row, got.box.first_row);
      }
      if (path == CodePath::kPlain && pixels) {
        ASSERT_TRUE(in.seek(PcxHeader::kSize));
        struct Ignore : RowSink {
          void add_row(const std::uint8_t*, std::uint32_t,
                       std::uint8_t) override {}
        } rows;
        const ScanResult by_rows = scan_pixels_by_rows(in, h, background, rows);
        EXPECT_EQ(by_rows.first_row_start.offset, got.first_row_start.offset);
        EXPECT_EQ(by_rows.first_row_start.row, got.first_row_start.row);
      }
    }
  }
}

std::uint8_t random_background(std::mt19937& rng) {
  return pick(rng, 0, 1) ? kWhiteByte : kBlackByte;
}

TEST(ScanThumbnail, FindsTheBoxScansBoxOnGeneratedFiles) {
  std::mt19937 rng(1718);
  for (int i = 0; i < 2000; ++i) {
    SCOPED_TRACE(i);
    const Bytes file = i % 2 ? random_pcx(rng) : random_window_pcx(rng);
    expect_box_of_the_box_scans(file,
                                static_cast<std::size_t>(pick(rng, 1, 70)),
                                random_background(rng));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(ScanThumbnail, FindsTheBoxScansBoxOnEveryPrefix) {
  std::mt19937 rng(18);
  for (int i = 0; i < 40; ++i) {
    const Bytes file = random_window_pcx(rng);
    const std::uint8_t background = random_background(rng);
    for (std::size_t n = PcxHeader::kSize; n <= file.size(); ++n) {
      SCOPED_TRACE(::testing::Message() << "file " << i << " cut at " << n);
      const Bytes prefix(file.begin(), file.begin() + static_cast<long>(n));
      expect_box_of_the_box_scans(prefix, 5, background);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(ScanThumbnail, FindsTheBoxScansBoxOnPagesOfManyBlocks) {
  std::mt19937 rng(65);
  for (int i = 0; i < 150; ++i) {
    SCOPED_TRACE(i);
    const std::uint8_t background = random_background(rng);
    const Bytes file = structured_pcx(rng, background, 900, 10);
    const std::size_t chunk = i % 3
                                  ? ByteReader::kBufferSize
                                  : static_cast<std::size_t>(pick(rng, 1, 200));
    expect_box_of_the_box_scans(file, chunk, background);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace edgecut
