// The thumbnail on drawn pages whose grey levels are known, given each row's
// content as words on every code path: cells of 2 and 3 pixels (the page
// not a multiple of the scale), cells across byte boundaries and more than
// 31 rows high, a window that ends inside a byte. Then the thumbnail that
// each first pass draws (pages of bits in bytes and in pixels, with groups
// and without, with a given box, pages of 8 bits) against the picture drawn
// the plain way from the decoded page, on every code path.
#include "crop/thumbnail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "crop/crop_rules.h"
#include "support/code_paths.h"
#include "support/pcx_fixtures.h"
#include "support/random_pcx.h"
#include "support/reference_groups.h"
#include "support/reference_thumbnail.h"
#include "support/row_scan.h"

namespace edgecut {
namespace {

// A page of width x height background pixels with the listed pixels set to
// content.
struct Page {
  std::uint32_t width;
  std::uint32_t height;
  std::vector<std::string> picture;

  Page(std::uint32_t w, std::uint32_t h)
      : width(w), height(h), picture(h, std::string(w, '.')) {}
  void dot(std::uint32_t x, std::uint32_t y) { picture.at(y).at(x) = '#'; }
  void fill_box(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                std::uint32_t y1) {
    for (std::uint32_t y = y0; y <= y1; ++y) {
      for (std::uint32_t x = x0; x <= x1; ++x) dot(x, y);
    }
  }
  ContentMask mask() const {
    ContentMask m;
    m.width = width;
    m.height = height;
    for (const std::string& row : picture) {
      for (const char c : row) m.content.push_back(c == '#');
    }
    return m;
  }
};

// The page's rows as words, as a pass hands them on: every other row with
// all its words, zero ones too, the rest with those from its first content
// to its last. On every code path, which must draw the same picture.
Thumbnail thumbnail_of(const Page& page) {
  const std::uint32_t count = (page.width + 63u) / 64u;
  std::vector<Thumbnail> drawn;
  for (const CodePath path : available_code_paths()) {
    SCOPED_TRACE(code_path_name(path));
    const ScopedCodePath use(path);
    Thumbnail t(page.width, page.height);
    std::vector<std::uint64_t> words(count, 0);
    for (std::uint32_t y = 0; y < page.height; ++y) {
      std::uint32_t low = 0xFFFFFFFF;
      std::uint32_t high = 0;
      for (std::uint32_t x = 0; x < page.width; ++x) {
        if (page.picture[y][x] != '#') continue;
        words[x / 64u] |= std::uint64_t{1} << (x % 64u);
        low = std::min(low, x / 64u);
        high = std::max(high, x / 64u);
      }
      if (y % 2 == 1) {
        low = 0;
        high = count - 1u;
      }
      if (low <= high) t.add_words(words.data(), low, high);
      t.end_row();
      std::fill(words.begin(), words.end(), std::uint64_t{0});
    }
    drawn.push_back(t);
  }
  for (const Thumbnail& t : drawn) EXPECT_EQ(drawn.front().grey(), t.grey());
  return drawn.front();
}

std::uint8_t at(const Thumbnail& t, std::uint32_t x, std::uint32_t y) {
  return t.grey().at(std::size_t{y} * t.width() + x);
}

// A dropped group near the box, by its own pixels and not its cell's: a
// 1000 x 1000 page in cells of 5 pixels, its box pixels 100..899 both ways.
TEST(Thumbnail, ADroppedGroupIsNearWithinTwoPixelsOrAcrossTheEdge) {
  struct Case {
    const char* name;
    std::uint32_t x0, x1, y0, y1;
    bool near;
  };
  const Case kCases[] = {
      {"two pixels right", 901, 901, 500, 500, true},
      {"three pixels right, in the same cell", 902, 903, 500, 500, false},
      {"two rows above", 500, 510, 98, 98, true},
      {"at a corner, diagonally", 97, 98, 97, 98, true},
      {"across the left edge", 90, 120, 400, 400, true},
      {"wholly inside", 400, 420, 400, 420, false},
      {"far out", 5, 6, 5, 6, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Thumbnail t(1000, 1000);
    ASSERT_EQ(200u, t.width());
    EXPECT_FALSE(t.dropped_near(100, 100, 800, 800, 2));
    t.mark_dropped(c.x0, c.x1, c.y0, c.y1);
    EXPECT_EQ(c.near, t.dropped_near(100, 100, 800, 800, 2));
    // Its cells are marked, however small it is; others are not.
    EXPECT_TRUE(t.dropped(c.x0 / 5, c.y0 / 5));
    EXPECT_TRUE(t.dropped(c.x1 / 5, c.y1 / 5));
    EXPECT_FALSE(t.dropped((c.x1 / 5 + 100) % 200, (c.y1 / 5 + 100) % 200));
  }
}

// A larger picture of the same page, as the review's larger view asks,
// which keeps its marks alone.
TEST(Thumbnail, ALargerSideOnRequest) {
  Thumbnail t(2550, 3300, 800);
  EXPECT_EQ(618u, t.width());
  EXPECT_EQ(800u, t.height());
  t.marks_only();
  t.mark_dropped(2251, 2252, 1200, 1201);
  EXPECT_TRUE(t.dropped(2251 * 618 / 2550, 1200 * 800 / 3300));
  EXPECT_FALSE(t.dropped_near(300, 300, 1950, 2615, 2));
}

TEST(Thumbnail, SizeKeepsTheLongerSideAt200OrThePagesOwn) {
  struct Case {
    std::uint32_t width, height, want_width, want_height;
  };
  const Case kCases[] = {
      {2550, 3300, 155, 200}, {2560, 3300, 155, 200}, {100, 50, 100, 50},
      {200, 200, 200, 200},   {201, 3, 200, 3},       {1, 5000, 1, 200},
      {5000, 1, 200, 1},      {0, 10, 0, 0},          {10, 0, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    const Thumbnail t(c.width, c.height);
    EXPECT_EQ(c.want_width, t.width());
    EXPECT_EQ(c.want_height, t.height());
    EXPECT_EQ(std::size_t{c.want_width} * c.want_height, t.grey().size());
  }
}

TEST(Thumbnail, LevelIsWhiteForNoContentAndDarkensWithItsShare) {
  EXPECT_EQ(255, Thumbnail::level(0, 9));
  EXPECT_EQ(191, Thumbnail::level(1, 400));  // a speck still shows
  EXPECT_EQ(96, Thumbnail::level(1, 2));
  EXPECT_EQ(0, Thumbnail::level(9, 9));
}

TEST(Thumbnail, APageAsSmallAsAThumbnailIsItsOwnPicture) {
  Page page(13, 3);
  page.dot(0, 0);
  page.dot(12, 2);
  page.fill_box(5, 1, 9, 1);
  const Thumbnail t = thumbnail_of(page);
  ASSERT_TRUE(t.complete());
  ASSERT_EQ(13u, t.width());
  ASSERT_EQ(3u, t.height());
  for (std::uint32_t y = 0; y < 3; ++y) {
    for (std::uint32_t x = 0; x < 13; ++x) {
      SCOPED_TRACE(::testing::Message() << x << "," << y);
      EXPECT_EQ(page.picture[y][x] == '#' ? 0 : 255, at(t, x, y));
    }
  }
}

// 500 x 80 pixels make 200 x 32 cells of 2.5 pixels a side: cells start at
// 0, 3, 5, 8, 10, ..., so they are 3 and 2 pixels wide and high in turn.
TEST(Thumbnail, CellsOfTwoAndThreePixelsGetTheirShare) {
  Page page(500, 80);
  page.dot(3, 0);              // cell (1, 0): 1 of 2 x 3
  page.fill_box(5, 0, 9, 0);   // cells (2, 0) and (3, 0), across bytes 0, 1
  page.fill_box(4, 3, 4, 79);  // a line down cell column 1, rows 1 to 31
  page.dot(499, 79);           // the last pixel: cell (199, 31), 2 x 2
  const Thumbnail t = thumbnail_of(page);
  ASSERT_TRUE(t.complete());
  ASSERT_EQ(200u, t.width());
  ASSERT_EQ(32u, t.height());
  EXPECT_EQ(Thumbnail::level(1, 6), at(t, 1, 0));
  EXPECT_EQ(160, at(t, 1, 0));
  EXPECT_EQ(Thumbnail::level(3, 9), at(t, 2, 0));  // pixels 5, 6, 7
  EXPECT_EQ(Thumbnail::level(2, 6), at(t, 3, 0));  // pixels 8, 9
  EXPECT_EQ(255, at(t, 0, 0));
  EXPECT_EQ(255, at(t, 4, 0));
  for (std::uint32_t y = 1; y < 31; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(96, at(t, 1, y));  // half of every cell, 3 or 2 rows high
    EXPECT_EQ(255, at(t, 0, y));
    EXPECT_EQ(255, at(t, 2, y));
  }
  EXPECT_EQ(Thumbnail::level(1, 4), at(t, 199, 31));
  EXPECT_EQ(144, at(t, 199, 31));
  EXPECT_EQ(255, at(t, 198, 31));
}

// 1700 x 17 pixels make 200 x 2 cells of 8.5: 9 and 8 pixels wide in turn,
// each cell of a byte and a bit.
TEST(Thumbnail, CellsWiderThanAByteStartInsideBytes) {
  Page page(1700, 17);
  page.fill_box(15, 0, 17, 2);  // 6 pixels in cell (1, 0), 3 in cell (2, 0)
  page.dot(1699, 16);
  const Thumbnail t = thumbnail_of(page);
  ASSERT_EQ(200u, t.width());
  ASSERT_EQ(2u, t.height());
  EXPECT_EQ(255, at(t, 0, 0));
  EXPECT_EQ(Thumbnail::level(6, 8 * 9), at(t, 1, 0));
  EXPECT_EQ(Thumbnail::level(3, 9 * 9), at(t, 2, 0));
  EXPECT_EQ(255, at(t, 1, 1));
  EXPECT_EQ(Thumbnail::level(1, 8 * 8), at(t, 199, 1));
}

// 200 x 9000 pixels make cells of 1 x 45: taller than the 31 rows the sums
// of a lane hold, and every one of them full.
TEST(Thumbnail, CellsTallerThanTheSumsHoldCountEveryRow) {
  Page page(1600, 9000);  // 36 x 200 cells of 8 x 45 pixels
  page.fill_box(0, 0, 1599, 8999);
  const Thumbnail t = thumbnail_of(page);
  ASSERT_EQ(36u, t.width());
  ASSERT_EQ(200u, t.height());
  for (std::uint8_t level : t.grey()) ASSERT_EQ(0, level);
}

TEST(Thumbnail, AFullPageIsBlackAndRowsPastItsEndAreIgnored) {
  Page page(333, 451);
  page.fill_box(0, 0, 332, 450);
  Thumbnail t = thumbnail_of(page);
  ASSERT_TRUE(t.complete());
  ASSERT_EQ(148u, t.width());  // 333 x 200 / 451 = 147.7
  for (std::uint8_t level : t.grey()) ASSERT_EQ(0, level);
  const std::vector<std::uint64_t> more = {
      ~0ull, ~0ull, ~0ull, ~0ull, ~0ull, (std::uint64_t{1} << (333 % 64)) - 1u};
  t.add_words(more.data(), 0, 5);
  t.end_row();
  EXPECT_TRUE(t.complete());
  for (std::uint8_t level : t.grey()) ASSERT_EQ(0, level);
}

// Random pages of many sizes (cells of one pixel, of a few, of a byte and
// more) against the picture drawn pixel by pixel.
TEST(Thumbnail, RandomPagesMatchACountPixelByPixel) {
  std::mt19937 rng(200);
  auto pick = [&rng](std::uint32_t lo, std::uint32_t hi) {
    return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng);
  };
  for (int i = 0; i < 60; ++i) {
    const std::uint32_t width = pick(1, 3000);
    const std::uint32_t height = pick(1, 700);
    SCOPED_TRACE(::testing::Message() << width << "x" << height);
    Page page(width, height);
    const std::uint32_t dots = pick(0, width * height / 4 + 1);
    for (std::uint32_t d = 0; d < dots; ++d) {
      page.dot(pick(0, width - 1), pick(0, height - 1));
    }
    for (std::uint32_t k = pick(0, 4); k > 0; --k) {
      const std::uint32_t x0 = pick(0, width - 1);
      const std::uint32_t y0 = pick(0, height - 1);
      page.fill_box(x0, y0, pick(x0, width - 1),
                    pick(y0, std::min(height - 1, y0 + 40)));
    }
    ASSERT_EQ(reference_thumbnail(page.mask()), thumbnail_of(page).grey());
  }
}

// Every share of a cell, from none to all of it, gets the level of its own
// division: cells of 17 x 17 and of 16 x 16 pixels, cell k holding k modulo
// (area + 1) content pixels.
TEST(Thumbnail, EveryShareOfACellGetsItsLevel) {
  for (const std::uint32_t side : {17u, 16u}) {
    SCOPED_TRACE(side);
    const std::uint32_t area = side * side;
    const std::uint32_t rows = (area + 1u + 199u) / 200u + 1u;
    Page page(200u * side, rows * side);
    for (std::uint32_t k = 0; k < 200u * rows; ++k) {
      const std::uint32_t x0 = k % 200u * side;
      const std::uint32_t y0 = k / 200u * side;
      for (std::uint32_t n = 0; n < k % (area + 1u); ++n) {
        page.dot(x0 + n % side, y0 + n / side);
      }
    }
    const Thumbnail t = thumbnail_of(page);
    ASSERT_EQ(200u, t.width());
    ASSERT_EQ(rows, t.height());
    for (std::uint32_t k = 0; k < 200u * rows; ++k) {
      ASSERT_EQ(Thumbnail::level(k % (area + 1u), area), t.grey()[k])
          << "cell " << k;
    }
  }
}

// --- The thumbnail the first passes draw.

int pick(std::mt19937& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// The plan's thumbnail against the plain one of the rules' content pixels,
// on every code path: the same picture whenever the page holds every row,
// and the same truncation. The page's size is the pass's: the unit's width
// (every bit of a row in bytes; a page of 8 bits has only pixels).
void expect_plain_picture(const Bytes& file, const CropRules& rules,
                          std::size_t chunk) {
  const PcxHeader h = header_of(file);
  ContentMask mask;
  const bool whole = reference_content(file, rules, &mask);
  const std::uint32_t width = page_kind(h) == PageKind::kBits
                                  ? counted_width(h, rules.unit)
                                  : pixel_window(h);
  const std::vector<std::uint8_t> want =
      whole ? reference_thumbnail(mask) : std::vector<std::uint8_t>();
  for (const CodePath path : available_code_paths()) {
    SCOPED_TRACE(code_path_name(path));
    const ScopedCodePath use(path);
    ByteReader in(file.data(), file.size(), chunk);
    ASSERT_TRUE(in.seek(PcxHeader::kSize));
    Thumbnail drawn(width, row_count(h));
    const CropPlan plan = plan_crop(in, h, rules, &drawn);
    ASSERT_FALSE(in.failed());
    ASSERT_EQ(!whole, plan.truncated);
    if (!whole) continue;
    ASSERT_TRUE(drawn.complete());
    ASSERT_EQ(want, drawn.grey());
  }
}

// Any unit, background, group rule or a given box.
CropRules random_rules(std::mt19937& rng) {
  CropRules r;
  r.unit = pick(rng, 0, 1) ? CropUnit::kPixels : CropUnit::kBytes;
  const Background backgrounds[] = {Background::kWhite, Background::kBlack,
                                    Background::kAuto, Background::kPalette};
  r.background = backgrounds[pick(rng, 0, 3)];
  switch (pick(rng, 0, 4)) {
    case 0:
      r.despeckle = static_cast<std::uint16_t>(pick(rng, 1, 8));
      break;
    case 1:
      r.ignore_edges = true;
      break;
    case 2:
      r.box_given = true;
      r.given_box = Geometry{5, 3, 2, 1};
      break;
    default:
      break;
  }
  return r;
}

TEST(DrawnThumbnail, EveryPassOnPagesOfBitsDrawsThePlainPicture) {
  std::mt19937 rng(1718);
  for (int i = 0; i < 1500; ++i) {
    SCOPED_TRACE(i);
    const int kind = i % 3;
    const std::uint8_t ink = pick(rng, 0, 1) ? kWhiteByte : kBlackByte;
    const Bytes file = kind == 0   ? random_pcx(rng)
                       : kind == 1 ? random_window_pcx(rng)
                                   : structured_pcx(rng, ink, 900, 10);
    const std::size_t chunk = pick(rng, 0, 2)
                                  ? ByteReader::kBufferSize
                                  : static_cast<std::size_t>(pick(rng, 1, 70));
    expect_plain_picture(file, random_rules(rng), chunk);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(DrawnThumbnail, EveryPrefixOfAPageIsTruncatedOrDrawn) {
  std::mt19937 rng(18);
  for (int i = 0; i < 30; ++i) {
    const Bytes file = random_window_pcx(rng);
    const CropRules rules = random_rules(rng);
    for (std::size_t n = PcxHeader::kSize; n <= file.size(); ++n) {
      SCOPED_TRACE(::testing::Message() << "file " << i << " cut at " << n);
      expect_plain_picture(
          Bytes(file.begin(), file.begin() + static_cast<long>(n)), rules, 5);
      if (::testing::Test::HasFatalFailure()) return;
    }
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

// Large pages whose cells are more than 31 rows high (the lanes' sums must
// be counted before they overflow), runs that cross row ends, a window that
// ends inside a byte with content in its fill bits, and literals mixed with
// runs in one block.
TEST(DrawnThumbnail, LargePagesOfTallCellsDrawThePlainPicture) {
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
    // Content runs of every count between runs of background and empty
    // runs; literals; values of 0xC0 and over, which only a run can hold.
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
    const Bytes file = make_file(h, c.code);
    for (const Background background :
         {Background::kWhite, Background::kBlack}) {
      for (const CropUnit unit : {CropUnit::kPixels, CropUnit::kBytes}) {
        CropRules rules;
        rules.background = background;
        rules.unit = unit;
        expect_plain_picture(file, rules, ByteReader::kBufferSize);
        rules.despeckle = 3;
        expect_plain_picture(file, rules, ByteReader::kBufferSize);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// A page of 8 bits, 1 plane (with or without the palette after its data)
// or 3, of random strokes in a few values.
Bytes deep_page(std::mt19937& rng) {
  const auto planes = static_cast<std::uint32_t>(pick(rng, 0, 1) ? 1 : 3);
  const auto width = static_cast<std::uint32_t>(pick(rng, 1, 600));
  const auto bpl = width + static_cast<std::uint32_t>(pick(rng, 0, 2));
  const auto height = static_cast<std::uint32_t>(pick(rng, 1, 300));
  const auto fill = static_cast<std::uint8_t>(pick(rng, 0, 1) ? 0xFF : 0x00);
  std::vector<Bytes> rows(height, Bytes(planes * bpl, fill));
  for (int k = pick(rng, 0, 60); k > 0; --k) {
    const auto y = static_cast<std::uint32_t>(pick(rng, 0, int(height) - 1));
    const auto x = static_cast<std::uint32_t>(pick(rng, 0, int(width) - 1));
    const auto v = static_cast<std::uint8_t>(pick(rng, 0, 3) * 85);
    for (std::uint32_t n = static_cast<std::uint32_t>(pick(rng, 1, 200));
         n > 0 && x + n - 1u < bpl; --n) {
      for (std::uint32_t p = 0; p < planes; ++p) {
        rows[std::min(height - 1u, y + n % 3u)][p * bpl + x + n - 1u] = v;
      }
    }
  }
  PcxHeader h = make_header(static_cast<std::uint16_t>(bpl), 2,
                            static_cast<std::uint16_t>(2 + height - 1));
  h.set_BitsPerPixel(8);
  h.set_NPlanes(static_cast<std::uint8_t>(planes));
  h.set_Xmax(static_cast<std::uint16_t>(width - 1));
  Bytes data = pick(rng, 0, 1) ? encode_rows(rows) : messy_code(rng, rows);
  if (planes == 1 && pick(rng, 0, 1)) {
    data.push_back(kPaletteMark);
    for (int i = 0; i < 256; ++i) {
      for (int k = 0; k < 3; ++k) data.push_back(static_cast<std::uint8_t>(i));
    }
  }
  return make_file(h, data);
}

TEST(DrawnThumbnail, PagesOfEightBitsDrawThePlainPicture) {
  std::mt19937 rng(88);
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    CropRules rules = random_rules(rng);
    rules.unit = CropUnit::kPixels;
    const Bytes file = deep_page(rng);
    expect_plain_picture(file, rules,
                         static_cast<std::size_t>(pick(rng, 1, 90)));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace edgecut
