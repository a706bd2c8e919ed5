// The thumbnail scaler on drawn pages whose grey levels are known: cells of
// 2 and 3 pixels (the page not a multiple of the scale), cells across byte
// boundaries, a window that ends inside a byte, and either background.
#include "crop/thumbnail.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pcx/kernels.h"
#include "support/pcx_fixtures.h"

namespace edgecut {
namespace {

// A page of width x height background pixels with the listed pixels set to
// content, each row padded with fill bits of `fill` to whole bytes.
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
};

Thumbnail thumbnail_of(const Page& page, std::uint8_t background,
                       std::uint8_t fill) {
  const std::size_t bytes = (page.width + 7u) / 8u + 1u;  // a fill byte too
  Thumbnail t(page.width, page.height);
  for (const Bytes& row : draw_rows(page.picture, bytes, background, fill)) {
    t.add_row(row.data(), page.width, background);
  }
  return t;
}

// The same page given as runs of content pixels, row by row.
Thumbnail thumbnail_by_runs(const Page& page) {
  Thumbnail t(page.width, page.height);
  for (const std::string& row : page.picture) {
    for (std::uint32_t x = 0; x < page.width; ++x) {
      if (row[x] != '#') continue;
      std::uint32_t end = x;
      while (end + 1u < page.width && row[end + 1u] == '#') ++end;
      t.add_run(x, end);
      x = end;
    }
    t.end_row();
  }
  return t;
}

// And as each row's content bits in one row buffer, as the plain pass
// hands them on.
Thumbnail thumbnail_by_bytes(const Page& page) {
  Thumbnail t(page.width, page.height);
  const std::uint32_t bytes = (page.width + 7u) / 8u;
  std::vector<std::uint8_t> line(
      (bytes + kCountChunk - 1u) / kCountChunk * kCountChunk, 0);
  for (const std::string& row : page.picture) {
    for (std::uint32_t x = 0; x < page.width; ++x) {
      if (row[x] == '#') {
        line[x / 8u] =
            static_cast<std::uint8_t>(line[x / 8u] | 0x80u >> (x % 8u));
      }
    }
    t.take_row(line.data(), 0, bytes);
  }
  return t;
}

std::uint8_t at(const Thumbnail& t, std::uint32_t x, std::uint32_t y) {
  return t.grey().at(std::size_t{y} * t.width() + x);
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
  Page page(13, 3);  // a window ending inside the second byte
  page.dot(0, 0);
  page.dot(12, 2);
  page.fill_box(5, 1, 9, 1);
  for (std::uint8_t background : {kWhiteByte, kBlackByte}) {
    SCOPED_TRACE(int{background});
    // Fill bits of the content colour are not pixels and do not count.
    const Thumbnail t =
        thumbnail_of(page, background, static_cast<std::uint8_t>(~background));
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
}

// 500 x 80 pixels make 200 x 32 cells of 2.5 pixels a side: cells start at
// 0, 3, 5, 8, 10, ..., so they are 3 and 2 pixels wide and high in turn, and
// the window ends half-way through byte 62.
TEST(Thumbnail, CellsOfTwoAndThreePixelsGetTheirShare) {
  Page page(500, 80);
  page.dot(3, 0);              // cell (1, 0): 1 of 2 x 3
  page.fill_box(5, 0, 9, 0);   // cells (2, 0) and (3, 0), across bytes 0, 1
  page.fill_box(4, 3, 4, 79);  // a line down cell column 1, rows 1 to 31
  page.dot(499, 79);           // the last pixel: cell (199, 31), 2 x 2
  const Thumbnail t = thumbnail_of(page, kWhiteByte, kBlackByte);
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
  for (std::uint8_t background : {kWhiteByte, kBlackByte}) {
    SCOPED_TRACE(int{background});
    const Thumbnail t = thumbnail_of(page, background, background);
    ASSERT_EQ(200u, t.width());
    ASSERT_EQ(2u, t.height());
    EXPECT_EQ(255, at(t, 0, 0));
    EXPECT_EQ(Thumbnail::level(6, 8 * 9), at(t, 1, 0));
    EXPECT_EQ(Thumbnail::level(3, 9 * 9), at(t, 2, 0));
    EXPECT_EQ(255, at(t, 1, 1));
    EXPECT_EQ(Thumbnail::level(1, 8 * 8), at(t, 199, 1));
  }
}

TEST(Thumbnail, AFullPageIsBlackAndRowsPastItsEndAreIgnored) {
  Page page(333, 451);
  page.fill_box(0, 0, 332, 450);
  Thumbnail t = thumbnail_of(page, kWhiteByte, kWhiteByte);
  ASSERT_TRUE(t.complete());
  ASSERT_EQ(148u, t.width());  // 333 x 200 / 451 = 147.7
  for (std::uint8_t level : t.grey()) ASSERT_EQ(0, level);
  const Bytes white(43, kWhiteByte);
  t.add_row(white.data(), 333, kWhiteByte);
  for (std::uint8_t level : t.grey()) ASSERT_EQ(0, level);
}

// Random pages of many sizes against a count pixel by pixel: pixel (x, y)
// lies in cell (x * w / width, y * h / height).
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
    const std::uint8_t background = i % 2 ? kWhiteByte : kBlackByte;
    const Thumbnail t = thumbnail_of(page, background, ~background & 0xFF);
    const std::uint32_t w = t.width();
    const std::uint32_t h = t.height();
    std::vector<std::uint64_t> content(std::size_t{w} * h, 0);
    std::vector<std::uint64_t> area(std::size_t{w} * h, 0);
    for (std::uint32_t y = 0; y < height; ++y) {
      for (std::uint32_t x = 0; x < width; ++x) {
        const std::size_t cell =
            std::size_t{std::uint64_t{y} * h / height} * w +
            std::uint64_t{x} * w / width;
        ++area[cell];
        if (page.picture[y][x] == '#') ++content[cell];
      }
    }
    for (std::size_t c = 0; c < content.size(); ++c) {
      ASSERT_EQ(Thumbnail::level(content[c], area[c]), t.grey()[c])
          << "cell " << c % w << "," << c / w;
    }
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
    const Thumbnail t = thumbnail_of(page, kWhiteByte, kBlackByte);
    ASSERT_EQ(200u, t.width());
    ASSERT_EQ(rows, t.height());
    for (std::uint32_t k = 0; k < 200u * rows; ++k) {
      ASSERT_EQ(Thumbnail::level(k % (area + 1u), area), t.grey()[k])
          << "cell " << k;
    }
  }
}

// Rows of bits, runs and bytes draw the same picture: pages of dots and of
// boxes (long runs across many cells), narrower and wider than the
// thumbnail, with cells of under a byte and of more.
TEST(Thumbnail, RunsAndBytesDrawThePictureOfTheRows) {
  std::mt19937 rng(17);
  auto pick = [&rng](std::uint32_t lo, std::uint32_t hi) {
    return std::uniform_int_distribution<std::uint32_t>(lo, hi)(rng);
  };
  for (int i = 0; i < 80; ++i) {
    const std::uint32_t width = i < 10 ? pick(1, 200) : pick(1, 3000);
    const std::uint32_t height = pick(1, 500);
    SCOPED_TRACE(::testing::Message() << width << "x" << height);
    Page page(width, height);
    for (std::uint32_t d = pick(0, 300); d > 0; --d) {
      page.dot(pick(0, width - 1), pick(0, height - 1));
    }
    for (std::uint32_t k = pick(0, 6); k > 0; --k) {
      const std::uint32_t x0 = pick(0, width - 1);
      const std::uint32_t y0 = pick(0, height - 1);
      page.fill_box(x0, y0, pick(x0, width - 1),
                    pick(y0, std::min(height - 1, y0 + 20)));
    }
    const Thumbnail rows = thumbnail_of(page, kWhiteByte, kBlackByte);
    const Thumbnail runs = thumbnail_by_runs(page);
    const Thumbnail bytes = thumbnail_by_bytes(page);
    EXPECT_TRUE(runs.complete());
    EXPECT_TRUE(bytes.complete());
    ASSERT_EQ(rows.grey(), runs.grey());
    ASSERT_EQ(rows.grey(), bytes.grey());
  }
}

}  // namespace
}  // namespace edgecut
