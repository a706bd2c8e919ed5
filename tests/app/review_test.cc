// The review page's pieces: PNG through libpng read back by libpng, base64,
// names as HTML text, and a card's parts. The page as a whole is judged in
// a browser (tests/review/).
#include "app/review.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string>
#include <vector>

#include "app/base64.h"
#include "app/review_png.h"

namespace edgecut {
namespace {

struct Decoded {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

Decoded decode_png(const std::string& png) {
  Decoded d;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    return d;
  }
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    return d;
  }
  d.width = image.width;
  d.height = image.height;
  d.rgba = pixels;
  return d;
}

// Every cell of the palette, read back by libpng as its colour: greys for
// kept content, a colour of their own, never grey, for content left out,
// and a background that is wholly transparent.
TEST(ReviewPng, LibpngReadsBackTheCells) {
  std::vector<std::uint8_t> cells(256);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    cells[i] = static_cast<std::uint8_t>(i);
  }
  const std::string png = encode_page_png(cells, 16, 16);
  ASSERT_FALSE(png.empty());
  const Decoded d = decode_png(png);
  ASSERT_EQ(16u, d.width);
  ASSERT_EQ(16u, d.height);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    const std::uint8_t* p = &d.rgba[4 * static_cast<std::size_t>(i)];
    const CellColour c = cell_colour(static_cast<std::uint8_t>(i));
    EXPECT_EQ((std::vector<int>{c.red, c.green, c.blue, c.alpha}),
              (std::vector<int>{p[0], p[1], p[2], p[3]}));
    if (i < kDroppedFirst) {
      EXPECT_TRUE(p[0] == i && p[1] == i && p[2] == i && p[3] == 255);
    } else if (i <= kDroppedLast) {
      EXPECT_GT(p[0] - p[2], 100);  // far from grey
      EXPECT_EQ(255, p[3]);
    } else if (i == kHaloCell) {
      EXPECT_GT(p[0] - p[2], 100);
      EXPECT_TRUE(p[3] > 0 && p[3] < 255);  // the page shows through
    } else {
      EXPECT_EQ(0, p[3]);
    }
  }
  // A lone pixel's level is the lightest of the left-out colours.
  EXPECT_EQ(kDroppedFirst, dropped_cell(191));
  EXPECT_EQ(kDroppedLast, dropped_cell(0));
  EXPECT_TRUE(encode_page_png({}, 0, 0).empty());
}

TEST(ReviewPng, Base64) {
  struct Case {
    const char* bytes;
    const char* text;
  };
  // One, two and three bytes over a whole group give the two, one and no padding signs. The last
  // case has the top bit set in each byte, which would go wrong if char were widened with its
  // sign.
  const Case kCases[] = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xff\xfe\xfd", "//79"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(c.text, base64(c.bytes));
  }
}

TEST(ReviewHtml, NamesAreTextWhateverTheirBytes) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  const Case kCases[] = {
      {"plain", "page 1.pcx", "page 1.pcx"},
      {"markup", "<a href='x'>&\".pcx",
       "&lt;a href=&#39;x&#39;&gt;&amp;&quot;.pcx"},
      {"UTF-8 stays",
       "s\xc3\xa9"
       "ance \xe2\x82\xac.pcx",
       "s\xc3\xa9"
       "ance \xe2\x82\xac.pcx"},
      {"a stray byte",
       "a\xff"
       "b",
       "a\\xffb"},
      {"a cut sequence", "a\xe2\x82", "a\\xe2\\x82"},
      {"an overlong form", "\xc0\xaf", "\\xc0\\xaf"},
      {"a control character", "a\tb\n", "a\\tb\\n"},
      // Two names that differ only in bytes that are not text still differ.
      {"reversed bytes", "\xfe\xff.pcx", "\\xfe\\xff.pcx"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text, html_text(c.bytes));
  }
}

TEST(ReviewHtml, ACardShowsTheBoxTheMessageOrNoContent) {
  FileRun run;
  run.view.width = 400;
  run.view.height = 200;
  run.view.counted_width = 400;
  run.view.thumb_width = 200;
  run.view.thumb_height = 100;
  run.view.png_base64 = "AAAA";
  run.geometry = {101, 50, 99, 20};
  const std::string card = review_card(3, "a<b.pcx", run);
  EXPECT_NE(std::string::npos, card.find("id=\"p3\""));
  EXPECT_NE(std::string::npos, card.find("a&lt;b.pcx"));
  EXPECT_NE(std::string::npos, card.find("101x50+99+20"));
  EXPECT_NE(std::string::npos, card.find("400 x 200 pixels"));
  // Pixels 99 to 199 are thumbnail pixels 49 to 99; rows 20 to 69, 10 to
  // 34; each 3 more for the padding.
  EXPECT_NE(std::string::npos,
            card.find("left:52px;top:13px;width:51px;height:25px"));

  run.geometry = Geometry();
  const std::string blank = review_card(1, "b.pcx", run);
  EXPECT_NE(std::string::npos, blank.find("no content"));
  EXPECT_EQ(std::string::npos, blank.find("class=\"box\""));

  run.status = Status(StatusCode::kTruncated);
  const std::string refused = review_card(2, "c.pcx", run);
  EXPECT_NE(std::string::npos, refused.find("Input file is truncated."));
  EXPECT_EQ(std::string::npos, refused.find("<img"));
}

}  // namespace
}  // namespace edgecut
