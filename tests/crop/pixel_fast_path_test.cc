// The run-aware pixel passes, on every code path, against the per-pixel
// reference: the same scan (box, truncation and the first row's start) and
// the same output bytes for generated files with varied windows, every
// prefix of them, and pages of many blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "crop/crop_rules.h"
#include "support/code_paths.h"
#include "support/random_pcx.h"
#include "support/reference_pixels.h"

namespace edgecut {
namespace {

std::uint8_t random_background(std::mt19937& rng) {
  return std::uniform_int_distribution<int>(0, 1)(rng) ? kWhiteByte
                                                       : kBlackByte;
}

void expect_same_scan_on(const Bytes& file, std::uint8_t background,
                         std::size_t chunk) {
  const PcxHeader h = header_of(file);
  ByteReader fast_in(file.data(), file.size(), chunk);
  ByteReader reference_in(file.data(), file.size());
  ASSERT_TRUE(fast_in.seek(PcxHeader::kSize));
  ASSERT_TRUE(reference_in.seek(PcxHeader::kSize));
  const ScanResult fast = scan_pixels(fast_in, h, background);
  const ScanResult want = reference_pixel_scan(reference_in, h, background);
  ASSERT_EQ(want.truncated, fast.truncated);
  ASSERT_EQ(want.box, fast.box);
  ASSERT_EQ(want.first_row_start.offset, fast.first_row_start.offset);
  ASSERT_EQ(want.first_row_start.row, fast.first_row_start.row);
  ASSERT_EQ(want.first_row_start.state.run_value,
            fast.first_row_start.state.run_value);
  ASSERT_EQ(want.first_row_start.state.run_remaining,
            fast.first_row_start.state.run_remaining);
}

void expect_same_scan(const Bytes& file, std::uint8_t background,
                      std::size_t chunk) {
  for (CodePath path : available_code_paths()) {
    SCOPED_TRACE(code_path_name(path));
    const ScopedCodePath use(path);
    expect_same_scan_on(file, background, chunk);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

void expect_same_run(const Bytes& file, const CropRules& rules,
                     std::size_t chunk) {
  const MemoryRun want = reference_run(file, rules);
  for (CodePath path : available_code_paths()) {
    SCOPED_TRACE(code_path_name(path));
    const ScopedCodePath use(path);
    const MemoryRun fast = run_on_memory(file, rules, chunk);
    ASSERT_EQ(want.outcome, fast.outcome);
    ASSERT_EQ(want.plan.box, fast.plan.box);
    ASSERT_EQ(want.output, fast.output);
  }
}

// The file with its window moved: Xmin 0 and Xmax as given.
Bytes with_window(Bytes file, std::uint16_t xmax) {
  PcxHeader h = header_of(file);
  h.set_Xmin(0);
  h.set_Xmax(xmax);
  std::copy(h.bytes().begin(), h.bytes().end(), file.begin());
  return file;
}

TEST(PixelFastPath, MatchesTheReferenceOnGeneratedFiles) {
  std::mt19937 rng(20261223);
  auto pick = [&rng](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
  };
  for (int i = 0; i < 4000; ++i) {
    const Bytes file = random_window_pcx(rng);
    const std::uint8_t background = random_background(rng);
    const auto chunk = static_cast<std::size_t>(pick(1, 9)) *
                       static_cast<std::size_t>(pick(1, 13));
    SCOPED_TRACE(::testing::Message()
                 << "file " << i << ", " << file.size() << " bytes, chunk "
                 << chunk << ", background " << int{background});
    expect_same_scan(file, background, chunk);
    CropRules rules;
    rules.unit = CropUnit::kPixels;
    rules.background = background_named(background);
    expect_same_run(file, rules, chunk);
    // Margins and fixed sides start the copy above the box, or keep edges.
    rules.margin = static_cast<std::uint16_t>(pick(0, 3) ? pick(0, 12) : 9999);
    rules.sides = {pick(0, 1) != 0, pick(0, 1) != 0, pick(0, 1) != 0,
                   pick(0, 1) != 0};
    expect_same_run(file, rules, chunk);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(PixelFastPath, MatchesTheReferenceOnEveryPrefix) {
  std::mt19937 rng(8);
  for (int i = 0; i < 150; ++i) {
    const Bytes file = random_window_pcx(rng);
    const std::uint8_t background = random_background(rng);
    CropRules rules;
    rules.unit = CropUnit::kPixels;
    rules.background = background_named(background);
    for (std::size_t n = 0; n <= file.size(); ++n) {
      SCOPED_TRACE(::testing::Message() << "file " << i << " cut at " << n);
      const Bytes prefix(file.begin(), file.begin() + static_cast<long>(n));
      if (n >= PcxHeader::kSize) expect_same_scan(prefix, background, 7);
      expect_same_run(prefix, rules, 64);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// Pages of many blocks, whose window ends at the row's end, inside its last
// byte, a few bytes before it, or wraps; read through buffers that end
// anywhere in a block and through whole ones. Boxes that start on a byte
// boundary take the byte copy's paths, with a masked last byte and fill.
TEST(PixelFastPath, EveryPathMatchesTheReferenceOnPagesOfManyBlocks) {
  std::mt19937 rng(4096);
  auto pick = [&rng](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
  };
  static const std::size_t kChunks[] = {1,  33,  64,
                                        65, 129, ByteReader::kBufferSize};
  for (int i = 0; i < 300; ++i) {
    const std::uint8_t background = random_background(rng);
    Bytes file = structured_pcx(rng, background, 700, 8);
    const std::uint32_t row_pixels = 8u * header_of(file).BytesPerLine();
    switch (pick(0, 3)) {
      case 0:
        break;  // the whole row
      case 1:   // fill bits in the last byte
        file = with_window(
            file, static_cast<std::uint16_t>(int(row_pixels) - 1 - pick(0, 7)));
        break;
      case 2:  // whole fill bytes too
        file = with_window(file, static_cast<std::uint16_t>(std::max(
                                     0, int(row_pixels) - 1 - pick(8, 40))));
        break;
      default:  // Xmax before Xmin: the whole row again
        file = with_window(file, 0xFFFF);
        PcxHeader h = header_of(file);
        h.set_Xmin(5);
        h.set_Xmax(4);
        std::copy(h.bytes().begin(), h.bytes().end(), file.begin());
    }
    const std::size_t chunk = kChunks[static_cast<std::size_t>(i) %
                                      (sizeof kChunks / sizeof kChunks[0])];
    SCOPED_TRACE(::testing::Message() << "page " << i << ", " << file.size()
                                      << " bytes, chunk " << chunk);
    expect_same_scan(file, background, chunk);
    CropRules rules;
    rules.unit = CropUnit::kPixels;
    rules.background = background_named(background);
    expect_same_run(file, rules, chunk);
    rules.margin = static_cast<std::uint16_t>(pick(0, 20));
    rules.sides = {pick(0, 1) != 0, pick(0, 1) != 0, pick(0, 1) != 0,
                   pick(0, 1) != 0};
    expect_same_run(file, rules, chunk);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace edgecut
