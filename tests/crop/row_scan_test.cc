// The first pass a row at a time against the tool's own scans: the same
// box, truncation and first row start (as the plain path gives it)
// in bytes and in pixels, on generated files, their prefixes and pages of
// many blocks, read through buffers that end anywhere; and a crop planned
// this way writes the same bytes. Every row reaches the row sink.
#include "support/row_scan.h"

#include <gtest/gtest.h>

#include <random>

#include "crop/crop_rules.h"
#include "crop/thumbnail.h"
#include "support/code_paths.h"
#include "support/random_pcx.h"

namespace edgecut {
namespace {

int pick(std::mt19937& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// Counts the rows it is given and checks the width it is told.
class RowCounter : public RowSink {
 public:
  explicit RowCounter(std::uint32_t width) : want_width(width) {}
  void add_row(const std::uint8_t*, std::uint32_t width,
               std::uint8_t) override {
    // A wrong width is reported without ending the scan, so the row count is still checked
    // afterwards.
    EXPECT_EQ(want_width, width);
    ++rows;
  }
  std::uint32_t want_width;
  std::uint32_t rows = 0;
};

// A row start is a place in the code plus the run still open there: two starts at one offset
// differ if the copies still due differ.
void expect_same_start(const RowStart& want, const RowStart& got) {
  EXPECT_EQ(want.offset, got.offset);
  EXPECT_EQ(want.state.run_value, got.state.run_value);
  EXPECT_EQ(want.state.run_remaining, got.state.run_remaining);
  EXPECT_EQ(want.row, got.row);
}

// The scans by rows run once and serve as the expected result for each code path. An ASSERT that
// fails here returns from this helper alone, so the tests ask HasFatalFailure after calling it.
void expect_same_scans(const Bytes& file, std::size_t chunk,
                       std::uint8_t background) {
  SCOPED_TRACE(::testing::Message() << file.size() << " bytes, chunk " << chunk
                                    << ", background " << int{background});
  const PcxHeader h = header_of(file);
  ByteReader in(file.data(), file.size(), chunk);
  // One reader serves all the scans, so it must be put back to the first data byte before each of
  // them.
  ASSERT_TRUE(in.seek(PcxHeader::kSize));
  // In bytes a row is as wide as all its stored bits, fill bits included; in pixels it is as wide
  // as the window.
  RowCounter byte_rows(8u * h.BytesPerLine());
  const ScanResult by_rows = scan_borders_by_rows(in, h, background, byte_rows);
  ASSERT_TRUE(in.seek(PcxHeader::kSize));
  RowCounter pixel_rows(pixel_window(h));
  const ScanResult pixels_by_rows =
      scan_pixels_by_rows(in, h, background, pixel_rows);
  // A truncated scan may stop before the last row, so the counts are held to the header's rows
  // only when the data is whole.
  if (!by_rows.truncated) {
    EXPECT_EQ(row_count(h), byte_rows.rows);
    EXPECT_EQ(row_count(h), pixel_rows.rows);
  }
  for (CodePath path : available_code_paths()) {
    SCOPED_TRACE(code_path_name(path));
    const ScopedCodePath use(path);
    ASSERT_TRUE(in.seek(PcxHeader::kSize));
    const ScanResult bytes = scan_borders(in, h, background);
    ASSERT_TRUE(in.seek(PcxHeader::kSize));
    const ScanResult pixels = scan_pixels(in, h, background);
    ASSERT_EQ(bytes.truncated, by_rows.truncated);
    ASSERT_EQ(pixels.truncated, pixels_by_rows.truncated);
    // Truncation is compared before this point; a box from data that ran out is not compared.
    if (bytes.truncated) continue;
    ASSERT_EQ(bytes.box, by_rows.box);
    ASSERT_EQ(pixels.box, pixels_by_rows.box);
    // On the other paths the box and the truncation must match, but the row start is not compared.
    if (path == CodePath::kPlain) {
      expect_same_start(bytes.first_row_start, by_rows.first_row_start);
      expect_same_start(pixels.first_row_start, pixels_by_rows.first_row_start);
    }
  }
}

// plan_crop with a thumbnail: the plan of the scan that draws it.
CropPlan plan_with_thumbnail(ByteReader& in, const PcxHeader& h,
                             const CropRules& rules) {
  // The thumbnail must have the size of the page as the unit counts it. It lives only for this
  // call; what the caller gets is the plan.
  Thumbnail thumbnail(counted_width(h, rules.unit), row_count(h));
  return plan_crop(in, h, rules, &thumbnail);
}
// The writing pass is the usual write_crop, so a difference in the output comes from the plan.
const RulesPasses kByRows = {plan_with_thumbnail, write_crop};

void expect_same_crop(const Bytes& file, const CropRules& rules,
                      std::size_t chunk) {
  const MemoryRun want = run_on_memory(file, rules, chunk);
  // Same file, rules and chunk as the run above, with only the passes exchanged. Outcomes are
  // compared too, so a cut file must fail in the same way.
  const MemoryRun got = run_on_memory(file, rules, chunk, ByteReader::kNever,
                                      ByteWriter::kNever, kByRows);
  ASSERT_EQ(want.outcome, got.outcome);
  ASSERT_EQ(want.output, got.output);
}

CropRules random_rules(std::mt19937& rng, std::uint8_t background) {
  CropRules rules;
  rules.background = background_named(background);
  rules.unit = pick(rng, 0, 1) ? CropUnit::kPixels : CropUnit::kBytes;
  // pick(0, 2) is nonzero two times in three, so about a third of the rules have a margin, of 1 to
  // 20.
  rules.margin =
      static_cast<std::uint16_t>(pick(rng, 0, 2) ? 0 : pick(rng, 1, 20));
  // Each side is cropped three times in four, independently. Braces evaluate from left to right,
  // so a seed gives the same sides on each run.
  rules.sides = {pick(rng, 0, 3) != 0, pick(rng, 0, 3) != 0,
                 pick(rng, 0, 3) != 0, pick(rng, 0, 3) != 0};
  return rules;
}

std::uint8_t random_background(std::mt19937& rng) {
  return pick(rng, 0, 1) ? kWhiteByte : kBlackByte;
}

TEST(RowScan, MatchesTheScansOnGeneratedFiles) {
  std::mt19937 rng(1717);
  for (int i = 0; i < 3000; ++i) {
    SCOPED_TRACE(i);
    const Bytes file = i % 2 ? random_pcx(rng) : random_window_pcx(rng);
    const std::uint8_t background = random_background(rng);
    // Drawn once and named, so that the scans and the crop read the file through the same buffer
    // size.
    const auto chunk = static_cast<std::size_t>(pick(rng, 1, 70));
    expect_same_scans(file, chunk, background);
    expect_same_crop(file, random_rules(rng, background), chunk);
    // Stops at the first file that fails, while its trace still names i; going on would bury it
    // under later failures.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(RowScan, MatchesTheScansOnEveryPrefix) {
  std::mt19937 rng(17);
  for (int i = 0; i < 60; ++i) {
    const Bytes file = random_window_pcx(rng);
    const std::uint8_t background = random_background(rng);
    // Drawn once for each file, outside the loop over lengths, so its prefixes differ in nothing
    // but where they end.
    const CropRules rules = random_rules(rng, background);
    // Starts at a whole header, as expect_same_scans needs to seek past it; the first prefix has
    // no data at all.
    for (std::size_t n = PcxHeader::kSize; n <= file.size(); ++n) {
      SCOPED_TRACE(::testing::Message() << "file " << i << " cut at " << n);
      const Bytes prefix(file.begin(), file.begin() + static_cast<long>(n));
      expect_same_scans(prefix, 5, background);
      expect_same_crop(prefix, rules, 64);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(RowScan, MatchesTheScansOnPagesOfManyBlocks) {
  std::mt19937 rng(64);
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    const std::uint8_t background = random_background(rng);
    const Bytes file = structured_pcx(rng, background, 900, 10);
    // Two pages in three are read with the full buffer, the rest with 1 to 200 bytes, so blocks
    // are also met at buffer ends.
    const std::size_t chunk = i % 3
                                  ? ByteReader::kBufferSize
                                  : static_cast<std::size_t>(pick(rng, 1, 200));
    expect_same_scans(file, chunk, background);
    expect_same_crop(file, random_rules(rng, background), chunk);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace edgecut
