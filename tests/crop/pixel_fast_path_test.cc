// The run-aware pixel passes against the per-pixel reference: the same scan
// (box, truncation and the first row's start) and the same output bytes for
// generated files with varied windows, and every prefix of them.
#include <gtest/gtest.h>

#include <random>

#include "crop/crop_rules.h"
#include "support/random_pcx.h"
#include "support/reference_pixels.h"

namespace edgecut {
namespace {

std::uint8_t random_background(std::mt19937& rng) {
  return std::uniform_int_distribution<int>(0, 1)(rng) ? kWhiteByte
                                                       : kBlackByte;
}

void expect_same_scan(const Bytes& file, std::uint8_t background,
                      std::size_t chunk) {
  const PcxHeader h = header_of(file);
  ByteReader fast_in(file.data(), file.size(), chunk);
  ByteReader reference_in(file.data(), file.size());
  ASSERT_TRUE(fast_in.seek(PcxHeader::kSize));
  ASSERT_TRUE(reference_in.seek(PcxHeader::kSize));
  const PixelScanResult fast = scan_pixels(fast_in, h, background);
  const PixelScanResult want =
      reference_pixel_scan(reference_in, h, background);
  ASSERT_EQ(want.truncated, fast.truncated);
  ASSERT_EQ(want.box, fast.box);
  ASSERT_EQ(want.first_row_start.offset, fast.first_row_start.offset);
  ASSERT_EQ(want.first_row_start.row, fast.first_row_start.row);
  ASSERT_EQ(want.first_row_start.state.run_value,
            fast.first_row_start.state.run_value);
  ASSERT_EQ(want.first_row_start.state.run_remaining,
            fast.first_row_start.state.run_remaining);
}

void expect_same_run(const Bytes& file, const CropRules& rules,
                     std::size_t chunk) {
  const MemoryRun fast = run_on_memory(file, rules, chunk);
  const MemoryRun want = reference_run(file, rules);
  ASSERT_EQ(want.outcome, fast.outcome);
  ASSERT_EQ(want.plan.pixels, fast.plan.pixels);
  ASSERT_EQ(want.output, fast.output);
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
    rules.background = background;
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
    rules.background = background;
    for (std::size_t n = 0; n <= file.size(); ++n) {
      SCOPED_TRACE(::testing::Message() << "file " << i << " cut at " << n);
      const Bytes prefix(file.begin(), file.begin() + static_cast<long>(n));
      if (n >= PcxHeader::kSize) expect_same_scan(prefix, background, 7);
      expect_same_run(prefix, rules, 64);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace edgecut
