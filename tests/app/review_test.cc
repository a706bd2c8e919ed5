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
  std::vector<std::uint8_t> grey;
};

Decoded decode_png(const std::string& png) {
  Decoded d;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    return d;
  }
  image.format = PNG_FORMAT_GRAY;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    return d;
  }
  d.width = image.width;
  d.height = image.height;
  d.grey = pixels;
  return d;
}

TEST(ReviewPng, LibpngReadsBackTheLevels) {
  std::vector<std::uint8_t> levels;
  levels.reserve(7 * 5);
  for (int i = 0; i < 7 * 5; ++i) {
    levels.push_back(static_cast<std::uint8_t>(i * 7));
  }
  const std::string png = encode_grey_png(levels, 7, 5);
  ASSERT_FALSE(png.empty());
  const Decoded d = decode_png(png);
  EXPECT_EQ(7u, d.width);
  EXPECT_EQ(5u, d.height);
  EXPECT_EQ(levels, d.grey);
  EXPECT_TRUE(encode_grey_png({}, 0, 0).empty());
}

TEST(ReviewPng, Base64) {
  struct Case {
    const char* bytes;
    const char* text;
  };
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
  // Pixels 99 to 199 are thumbnail pixels 49 to 99; rows 20 to 69, 10 to 34.
  EXPECT_NE(std::string::npos,
            card.find("left:49px;top:10px;width:51px;height:25px"));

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
