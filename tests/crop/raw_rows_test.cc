// Rows stored without code (Encoding 0): every crop of such a page is the
// crop of the same page in run-length code, written without code.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "crop/crop_rules.h"
#include "support/code_paths.h"
#include "support/pcx_fixtures.h"
#include "support/random_pcx.h"
#include "support/reference_pixels.h"

namespace edgecut {
namespace {

// A coded file as Encoding 0 stores it; false when its data is short.
bool as_raw(const Bytes& coded, Bytes* raw) {
  std::vector<Bytes> rows;
  // A failed read returns before *raw is touched, so callers must test the result before they use
  // it.
  if (!read_rows(coded, &rows)) return false;
  *raw = make_file(raw_header(header_of(coded)), raw_rows(rows));
  return true;
}

CropRules rules_of(CropUnit unit, std::uint8_t background, std::uint16_t margin,
                   const char* sides) {
  CropRules r;
  r.unit = unit;
  r.background = background_named(background);
  r.margin = margin;
  const std::string s = sides;
  // The flags go in as left, right, top, bottom, whatever the order of the letters: "rb" gives
  // false, true, false, true.
  r.sides = {s.find('l') != std::string::npos, s.find('r') != std::string::npos,
             s.find('t') != std::string::npos,
             s.find('b') != std::string::npos};
  return r;
}

struct Mode {
  const char* name;
  CropRules rules;
};
const Mode kModes[] = {
    {"bytes", rules_of(CropUnit::kBytes, kWhiteByte, 0, "lrtb")},
    {"bytes, black, a margin",
     rules_of(CropUnit::kBytes, kBlackByte, 9, "lrtb")},
    {"bytes, left and top", rules_of(CropUnit::kBytes, kWhiteByte, 0, "lt")},
    {"pixels", rules_of(CropUnit::kPixels, kWhiteByte, 0, "lrtb")},
    {"pixels, black, a margin",
     rules_of(CropUnit::kPixels, kBlackByte, 3, "lrtb")},
    {"pixels, right and bottom",
     rules_of(CropUnit::kPixels, kWhiteByte, 1, "rb")},
};

TEST(RawRows, CropAsTheirCodedFormInEveryMode) {
  std::mt19937 rng(18);
  int compared = 0;
  for (int i = 0; i < 300; ++i) {
    // Used by the structured pages alone: the 100 pages with i a multiple of 3 are window pages,
    // which take no background.
    const std::uint8_t background = i % 2 == 0 ? kWhiteByte : kBlackByte;
    const Bytes coded = i % 3 == 0 ? random_window_pcx(rng)
                                   : structured_pcx(rng, background, 150, 12);
    Bytes raw;
    // Pages with a refused header or short data are passed over without being counted.
    if (!check_header(header_of(coded)) || !as_raw(coded, &raw)) continue;
    ++compared;
    for (const Mode& m : kModes) {
      SCOPED_TRACE(::testing::Message() << "page " << i << ", " << m.name);
      const MemoryRun want = run_on_memory(coded, m.rules);
      ASSERT_EQ(StatusCode::kOk, want.outcome);
      Bytes want_raw;
      // The coded crop is decoded and stored raw first, since the two outputs differ in encoding
      // and could not be compared byte for byte.
      ASSERT_TRUE(as_raw(want.output, &want_raw));
      // The reference crops the raw page itself, so the expected bytes do not rest on the coded
      // run alone.
      EXPECT_EQ(want_raw, reference_run(raw, m.rules).output);
      for (CodePath path : available_code_paths()) {
        const ScopedCodePath use(path);
        // A chunk of 1 ends the buffer after each byte, and 7 ends it at places unrelated to the
        // row ends; neither may change the output.
        for (std::size_t chunk :
             {std::size_t{1}, std::size_t{7}, ByteReader::kBufferSize}) {
          const MemoryRun got = run_on_memory(raw, m.rules, chunk);
          ASSERT_EQ(StatusCode::kOk, got.outcome);
          ASSERT_EQ(want_raw, got.output);
        }
      }
    }
  }
  // At most 100 window pages can be counted, so passing this bound takes structured pages too.
  EXPECT_GT(compared, 100);
}

TEST(RawRows, AShortFileIsTruncatedAtEveryLength) {
  // Odd BytesPerLine, bytes that would read as run headers, a run across
  // the row end.
  std::vector<Bytes> rows = white_rows(3, 4);
  rows[1] = {0xFF, 0xC5, 0xC0};
  rows[2] = {0xC0, 0x00, 0xFF};
  const Bytes file =
      make_file(raw_header(make_header(3, 7, 10)), raw_rows(rows));
  for (const Mode& m : kModes) {
    for (std::size_t n = 0; n <= file.size(); ++n) {
      SCOPED_TRACE(::testing::Message() << m.name << ", first " << n);
      const Bytes prefix(file.begin(), file.begin() + static_cast<long>(n));
      // A header cut short names fewer bytes, or none.
      const PcxHeader h = header_of(prefix);
      // The whole header gives 10 - 7 + 1 = 4 rows. Ymin above Ymax is caught first, or the
      // unsigned sum would wrap to a huge count.
      const std::size_t rows_named =
          h.Ymin() <= h.Ymax() ? h.Ymax() - h.Ymin() + 1u : 0u;
      const std::size_t data = n > PcxHeader::kSize ? n - PcxHeader::kSize : 0;
      // The header is judged before the length, so a refused header wins over missing data. With 4
      // rows of 3 bytes, 11 data bytes are truncated and 12 are enough.
      const StatusCode want = !check_header(h) ? StatusCode::kNotMonochrome
                              : data < rows_named * h.BytesPerLine()
                                  ? StatusCode::kTruncated
                                  : StatusCode::kOk;
      EXPECT_EQ(want, run_on_memory(prefix, m.rules, 2).outcome);
    }
  }
  // What follows the last row is left alone, as in coded files.
  Bytes longer = file;
  longer.push_back(0x00);
  const MemoryRun run = run_on_memory(longer, kModes[0].rules);
  ASSERT_EQ(StatusCode::kOk, run.outcome);
  std::vector<Bytes> out_rows;
  ASSERT_TRUE(read_rows(run.output, &out_rows));
  EXPECT_EQ(0, header_of(run.output).Encoding());
  // The white rows 0 and 3 go. Both side columns stay, as row 2 has content at the left and row 1
  // at the right, which leaves 2 rows of 3 bytes.
  EXPECT_EQ(std::vector<Bytes>(rows.begin() + 1, rows.begin() + 3), out_rows);
  EXPECT_EQ(PcxHeader::kSize + 6, run.output.size());
}

}  // namespace
}  // namespace edgecut
