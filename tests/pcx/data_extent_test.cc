/*
 * Checks how many bytes DataExtent takes as image data, for run-length and raw rows. An extent
 * gets its size from a byte count or a header, then take() eats blocks in file order and carries a
 * half-read run over to the next call. Spare bytes stand behind the data in most cases, so that a
 * count too high shows as well as one too low.
 */
#include "pcx/data_extent.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/pcx_fixtures.h"

namespace edgecut {
namespace {

TEST(DataExtent, EndsWithTheByteThatCompletesTheData) {
  struct Case {
    const char* name;
    std::uint64_t data;
    Bytes code;
    std::size_t taken;
  };
  const Case kCases[] = {
      {"no data takes nothing", 0, {0x41}, 0},
      {"literals", 2, {0x41, 0x42, 0x43}, 2},
      {"a run's value byte is part of it", 3, {0xC3, 0x00, 0x41}, 2},
      {"a run may go past the end", 2, {0x41, 0xC5, 0x00, 0x41}, 3},
      {"an empty run in the middle", 2, {0x41, 0xC0, 0x07, 0x42, 0x43}, 4},
      {"an empty run after the end is not taken", 1, {0x41, 0xC0, 0x07}, 1},
      {"a code that ends first is taken whole", 10, {0x41, 0xC3}, 2},
      {"the longest run", 63, {0xFF, 0x00, 0x41}, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DataExtent extent(c.data, RowCoding::kRunLength);
    EXPECT_EQ(c.taken, extent.take(c.code.data(), c.code.size()));
    // Cases that complete their data have a byte to spare, so taking less than the whole code goes
    // with being complete. 0x41 0xC3 for 10 bytes is taken whole and stays incomplete.
    EXPECT_EQ(c.taken < c.code.size(), extent.complete());
  }
}

TEST(DataExtent, BlocksMaySplitARunAnywhere) {
  // 300 equal bytes code to four runs of 63 and one of 48, so both rows make 20 bytes, and an odd
  // cut parts a run's header from its value.
  const Bytes code = encode_rows({Bytes(300, 0x00), Bytes(300, 0xFF)});
  for (std::size_t cut = 0; cut <= code.size(); ++cut) {
    SCOPED_TRACE(cut);
    DataExtent extent(600, RowCoding::kRunLength);
    const std::size_t first = extent.take(code.data(), cut);
    EXPECT_EQ(cut, first);
    Bytes rest = code;
    rest.push_back(0x41);  // trailing bytes stay out
    const std::size_t second =
        extent.take(rest.data() + cut, rest.size() - cut);
    EXPECT_EQ(code.size(), first + second);
    EXPECT_TRUE(extent.complete());
  }
}

TEST(DataExtent, TheHeaderNamesTheData) {
  EXPECT_EQ(3u * 10u, image_data_size(make_header(10, 5, 7)));
  EXPECT_EQ(0u, image_data_size(make_header(10, 7, 5)));
  EXPECT_EQ(0u, image_data_size(make_header(0, 0, 100)));
  // Rows 0 to 65535 are 65536 rows, one more than 16 bits can count.
  EXPECT_EQ(65536u * 65535u, image_data_size(make_header(65535, 0, 65535)));
  PcxHeader colours = make_header(10, 5, 7);
  colours.set_BitsPerPixel(8);
  colours.set_NPlanes(3);
  EXPECT_EQ(3u * 3u * 10u, image_data_size(colours));
}

// Rows stored without code end after their bytes, whatever they hold.
TEST(DataExtent, RawRowsEndAfterTheirBytes) {
  const Bytes data = {0xC3, 0x00, 0xFF, 0x41, 0x42};
  for (std::size_t cut = 0; cut <= data.size(); ++cut) {
    SCOPED_TRACE(cut);
    // Two rows of 2 bytes make 4: 0xC3 counts as one plain byte here, and 0x42 stays out.
    DataExtent extent(raw_header(make_header(2, 0, 1)));
    EXPECT_EQ(std::min<std::size_t>(cut, 4), extent.take(data.data(), cut));
    EXPECT_EQ(cut >= 4, extent.complete());
    EXPECT_EQ(4 - std::min<std::size_t>(cut, 4), extent.missing());
    const std::size_t rest = extent.take(data.data() + cut, data.size() - cut);
    EXPECT_EQ(cut < 4 ? 4 - cut : 0u, rest);
    EXPECT_TRUE(extent.complete());
  }
}

}  // namespace
}  // namespace edgecut
