/*
 * Checks how a DCX directory, a magic number and then a list of page offsets closed by a 0, is
 * recognised, read, refused and written. Directories are built in memory by directory_of() and
 * read back with a file size that is just a number, so no page data is needed. The reader gives
 * either a valid directory with its pages or a fault text and no pages. A page's end is not
 * stored: it follows from the offsets of the other pages and the file size.
 */
#include "pcx/dcx.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace edgecut {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The magic, then the entries as given (an ending 0 only where a case puts
// one).
Bytes directory_of(const std::vector<std::uint32_t>& entries) {
  // Four bytes for the magic and four for each entry, so {16, 200, 0} makes 16 bytes.
  Bytes b(4 + 4 * entries.size());
  store_u32le(b.data(), kDcxMagic);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    store_u32le(b.data() + 4 + 4 * i, entries[i]);
  }
  return b;
}

TEST(Dcx, KnownByItsMagicLittleEndian) {
  const Bytes magic = {0xB1, 0x68, 0xDE, 0x3A};
  EXPECT_TRUE(is_dcx(magic.data(), magic.size()));
  EXPECT_FALSE(is_dcx(magic.data(), 3));
  const Bytes pcx = {0x0A, 0x05, 0x01, 0x01};
  EXPECT_FALSE(is_dcx(pcx.data(), pcx.size()));
  const Bytes big_endian = {0x3A, 0xDE, 0x68, 0xB1};
  EXPECT_FALSE(is_dcx(big_endian.data(), big_endian.size()));
}

TEST(Dcx, RefusesADirectoryItCannotReadAsOne) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> entries;
    std::uint64_t file_size;
    const char* fault;
  };
  // One entry more than the most pages and none of them 0, so the search for the ending 0 has to
  // give up at its limit. The offsets are also equal, yet the missing end is the fault named.
  const std::vector<std::uint32_t> full(kDcxMaxPages + 1, 5000);
  const Case kCases[] = {
      {"no page", {0}, 1000, "the directory names no page"},
      {"no ending 0 before the file ends",
       {16, 200},
       1000,
       "the file ends inside the directory, before its ending 0"},
      {"no ending 0 within 1023 entries", full, 9000,
       "the directory has no ending 0 within 1023 entries"},
      {"an offset inside the magic",
       {2, 0},
       1000,
       "page 1's offset 2 is inside the directory, which ends at 12"},
      {"an offset at the directory's ending 0",
       {16, 12, 0},
       1000,
       "page 2's offset 12 is inside the directory, which ends at 16"},
      {"an offset past the file's end",
       {20, 200, 1200, 0},
       1000,
       "page 3's offset 1200 is past the file's end, 1000 bytes"},
      {"an offset at the file's end",
       {16, 1000, 0},
       1000,
       "page 2's offset 1000 is past the file's end, 1000 bytes"},
      {"two entries for one page",
       {300, 20, 300, 0},
       1000,
       "page 1 and page 3 are one page, at 300"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Bytes b = directory_of(c.entries);
    // An offset is measured against the directory's end, its ending 0 included. With three entries
    // that end is 4 + 3 * 4 = 16, so offset 12 is refused while 16 is the first that can hold a
    // page.
    const DcxDirectory dir =
        read_dcx_directory(b.data(), b.size(), c.file_size);
    EXPECT_FALSE(dir.valid);
    EXPECT_EQ(c.fault, dir.fault);
    EXPECT_TRUE(dir.pages.empty());
  }
}

TEST(Dcx, PagesInAnyOrderOnDiskEndWhereTheNextOneStarts) {
  // Page 2 first on disk, a gap after it, then page 3, then page 1.
  const Bytes b = directory_of({900, 20, 500, 0});
  const DcxDirectory dir = read_dcx_directory(b.data(), b.size(), 1400);
  ASSERT_TRUE(dir.valid) << dir.fault;
  ASSERT_EQ(3u, dir.pages.size());
  struct Want {
    std::uint64_t offset, end;
    std::size_t next;
  };
  // In the order of the directory's entries, not of the disk. next counts pages from 1, and 0
  // means that none follows: page 1 at 900 is last on disk and runs to the file's end at 1400.
  // Page 2 runs from 20 to 500, so the gap behind it counts as its own.
  const Want kWant[] = {{900, 1400, 0}, {20, 500, 3}, {500, 900, 1}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kWant[i].offset, dir.pages[i].offset);
    EXPECT_EQ(kWant[i].end, dir.pages[i].end);
    EXPECT_EQ(kWant[i].next, dir.pages[i].next_on_disk);
  }
}

TEST(Dcx, TheMostPagesADirectoryHolds) {
  std::vector<std::uint32_t> entries;
  // The lowest offset allowed, right behind a full directory. The pages then follow 130 bytes
  // apart, and the file ends 130 bytes after the last one starts.
  const auto first =
      static_cast<std::uint32_t>(dcx_directory_size(kDcxMaxPages));
  for (std::uint32_t i = 0; i < kDcxMaxPages; ++i) {
    entries.push_back(first + 130 * i);
  }
  entries.push_back(0);
  const Bytes b = directory_of(entries);
  EXPECT_EQ(kDcxMaxDirectory, b.size());
  const DcxDirectory dir =
      read_dcx_directory(b.data(), b.size(), first + 130 * kDcxMaxPages);
  ASSERT_TRUE(dir.valid) << dir.fault;
  EXPECT_EQ(kDcxMaxPages, dir.pages.size());
  // Bytes past the directory's room change nothing.
  Bytes longer = b;
  longer.resize(b.size() + 64, 0x55);
  EXPECT_EQ(kDcxMaxPages, read_dcx_directory(longer.data(), longer.size(),
                                             first + 130 * kDcxMaxPages)
                              .pages.size());
}

TEST(Dcx, WritesTheDirectoryItReads) {
  const std::vector<std::uint32_t> offsets = {20, 4000, 70000};
  const Bytes b = dcx_directory(offsets);
  EXPECT_EQ(dcx_directory_size(3), b.size());
  EXPECT_EQ(directory_of({20, 4000, 70000, 0}), b);
  EXPECT_EQ(offsets, dcx_offsets(b.data(), b.size()));
  const DcxDirectory dir = read_dcx_directory(b.data(), b.size(), 80000);
  ASSERT_TRUE(dir.valid) << dir.fault;
  EXPECT_EQ(70000u, dir.pages[2].offset);
  EXPECT_EQ(80000u, dir.pages[2].end);
}

TEST(Dcx, OffsetsOfATruncatedDirectoryAreNone) {
  const Bytes b = directory_of({16, 200, 0});
  // At a cut of 12 both offsets are whole and just the ending 0 is gone. That still gives no
  // offsets, since nothing shows that the list has ended.
  for (std::size_t cut = 0; cut < b.size(); ++cut) {
    SCOPED_TRACE(cut);
    EXPECT_TRUE(dcx_offsets(b.data(), cut).empty());
    EXPECT_FALSE(read_dcx_directory(b.data(), cut, 1000).valid);
  }
  EXPECT_EQ(2u, dcx_offsets(b.data(), b.size()).size());
}

}  // namespace
}  // namespace edgecut
