// Pages of 8 bits in 1 plane (palette indexes) or 3 (red, green, blue),
// cropped with -p, against a pixel-by-pixel reference written here.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "crop/crop_rules.h"
#include "crop/deep_crop.h"
#include "support/pcx_fixtures.h"
#include "support/random_pcx.h"

namespace edgecut {
namespace {

using Colour = std::array<int, 3>;

// A page of planes x bytes_per_line bytes a row, all of `fill`, with a
// window of `width` pixels from Xmin 3 and rows from Ymin 5.
struct Page {
  std::uint32_t planes, width, bytes_per_line, height;
  std::vector<Bytes> rows;  // a scanline each: every plane's bytes in turn
  Bytes palette;            // empty, or the 768 bytes of a trailer

  Page(std::uint32_t n_planes, std::uint32_t w, std::uint32_t bpl,
       std::uint32_t h, std::uint8_t fill = 0xFF)
      : planes(n_planes),
        width(w),
        bytes_per_line(bpl),
        height(h),
        rows(h, Bytes(n_planes * bpl, fill)) {}

  // Sets pixel (x, y) to a colour (1 plane: its first value, the index).
  Page& set(std::uint32_t x, std::uint32_t y, Colour c) {
    for (std::uint32_t p = 0; p < planes; ++p) {
      rows[y][p * bytes_per_line + x] = static_cast<std::uint8_t>(c[p]);
    }
    return *this;
  }
  // The palette of 256 greys but index `i` coloured c.
  Page& with_palette(const std::vector<std::pair<int, Colour>>& entries) {
    palette.resize(kPaletteSize);
    for (std::size_t i = 0; i < 256; ++i) {
      for (std::size_t k = 0; k < 3; ++k) {
        palette[3 * i + k] = static_cast<std::uint8_t>(i);
      }
    }
    for (const auto& e : entries) {
      for (std::size_t k = 0; k < 3; ++k) {
        palette[3 * static_cast<std::size_t>(e.first) + k] =
            static_cast<std::uint8_t>(e.second[k]);
      }
    }
    return *this;
  }

  PcxHeader header(RowCoding coding) const {
    PcxHeader h = make_header(static_cast<std::uint16_t>(bytes_per_line), 5,
                              static_cast<std::uint16_t>(5 + height - 1), 3);
    h.set_BitsPerPixel(8);
    h.set_NPlanes(static_cast<std::uint8_t>(planes));
    h.set_Xmax(static_cast<std::uint16_t>(3 + width - 1));
    if (coding == RowCoding::kRaw) h = raw_header(h);
    return h;
  }

  Bytes trailer() const {
    if (palette.empty()) return {};
    Bytes t = {kPaletteMark};
    t.insert(t.end(), palette.begin(), palette.end());
    return t;
  }

  // Coded one scanline at a time, with runs across rows, or raw.
  Bytes file(int coding, std::mt19937& rng) const {
    Bytes data = coding == 0   ? encode_rows(rows)
                 : coding == 1 ? messy_code(rng, rows)
                               : raw_rows(rows);
    const Bytes t = trailer();
    data.insert(data.end(), t.begin(), t.end());
    return make_file(
        header(coding == 2 ? RowCoding::kRaw : RowCoding::kRunLength), data);
  }
};

// What the crop must write, pixel by pixel: the reference.
Bytes expected_crop(const Page& page, RowCoding coding,
                    const CropRules& rules) {
  const PcxHeader h = page.header(coding);
  const std::uint32_t bpl = page.bytes_per_line;
  auto value = [&](std::uint32_t x, std::uint32_t y) {
    Colour c = {0, 0, 0};
    for (std::uint32_t p = 0; p < page.planes; ++p) {
      c[p] = page.rows[y][p * bpl + x];
    }
    return c;
  };
  auto colour = [&](const Colour& v) {
    if (page.planes == 3) return v;
    if (page.palette.empty()) return Colour{v[0], v[0], v[0]};
    const auto i = 3 * static_cast<std::size_t>(v[0]);
    return Colour{page.palette[i], page.palette[i + 1], page.palette[i + 2]};
  };
  const int shade = rules.background == kBlackByte ? 0 : 255;
  const Colour top_left = value(0, 0);
  auto background = [&](const Colour& v) {
    if (rules.top_left) return v == top_left;
    return colour(v) == Colour{shade, shade, shade};
  };
  // The fill: the top-left value, or the first index of the colour.
  Colour fill = rules.top_left ? top_left : Colour{shade, shade, shade};
  if (page.planes == 1 && !rules.top_left) {
    for (int i = 255; i >= 0; --i) {
      if (background({i, 0, 0})) fill[0] = i;
    }
  }
  PixelBox found;
  for (std::uint32_t y = 0; y < page.height; ++y) {
    for (std::uint32_t x = 0; x < page.width; ++x) {
      if (background(value(x, y))) continue;
      found.first_x = std::min(found.first_x, x);
      found.last_x = std::max(found.last_x, x);
      found.first_row = std::min<std::uint16_t>(
          found.first_row, static_cast<std::uint16_t>(5 + y));
      found.last_row = std::max<std::uint16_t>(
          found.last_row, static_cast<std::uint16_t>(5 + y));
    }
  }
  const PixelBox b = widen_box(found, h, rules);
  PcxHeader out = h;
  std::vector<Bytes> stretches;  // each plane of each row, coded by itself
  if (b.empty()) {
    for (const Bytes& row : page.rows) {
      for (std::uint32_t p = 0; p < page.planes; ++p) {
        stretches.emplace_back(row.begin() + p * bpl,
                               row.begin() + (p + 1) * bpl);
      }
    }
  } else {
    const std::uint32_t w = b.last_x - b.first_x + 1;
    out.set_Xmin(static_cast<std::uint16_t>(3 + b.first_x));
    out.set_Xmax(static_cast<std::uint16_t>(3 + b.last_x));
    out.set_Ymin(b.first_row);
    out.set_Ymax(b.last_row);
    out.set_BytesPerLine(static_cast<std::uint16_t>(w + w % 2));
    for (std::uint32_t y = b.first_row - 5u; y <= b.last_row - 5u; ++y) {
      for (std::uint32_t p = 0; p < page.planes; ++p) {
        Bytes s(page.rows[y].begin() + p * bpl + b.first_x,
                page.rows[y].begin() + p * bpl + b.last_x + 1);
        if (w % 2 != 0) s.push_back(static_cast<std::uint8_t>(fill[p]));
        stretches.push_back(s);
      }
    }
  }
  Bytes data =
      coding == RowCoding::kRaw ? raw_rows(stretches) : encode_rows(stretches);
  const Bytes t = page.trailer();
  data.insert(data.end(), t.begin(), t.end());
  return make_file(out, data);
}

CropRules pixel_rules(std::uint8_t background = kWhiteByte,
                      bool top_left = false, std::uint16_t margin = 0,
                      CropSides sides = {}) {
  CropRules r;
  r.unit = CropUnit::kPixels;
  r.background = background;
  r.top_left = top_left;
  r.margin = margin;
  r.sides = sides;
  return r;
}

const Colour kWhite = {255, 255, 255};
const Colour kBlack = {0, 0, 0};

TEST(DeepCrop, MatchesThePixelByPixelReference) {
  struct Case {
    const char* name;
    Page page;
    CropRules rules;
  };
  const Case kCases[] = {
      {"1 plane, no palette: 255 is white, odd width",
       Page(1, 13, 14, 6).set(4, 2, {7, 0, 0}).set(9, 3, {254, 0, 0}),
       pixel_rules()},
      {"1 plane, every index of white is background",
       Page(1, 13, 14, 6, 7)
           .with_palette({{7, kWhite}, {200, kWhite}, {255, {255, 0, 0}}})
           .set(1, 1, {200, 0, 0})
           .set(5, 4, {255, 0, 0}),
       pixel_rules()},
      {"1 plane, a palette without white: all content",
       Page(1, 5, 6, 3, 9).with_palette({{255, {1, 1, 1}}}), pixel_rules()},
      {"1 plane, black", Page(1, 9, 10, 4, 0).set(8, 3, {3, 0, 0}),
       pixel_rules(kBlackByte)},
      {"1 plane, the top-left index",
       Page(1, 9, 10, 4, 40).set(2, 1, {255, 0, 0}),
       pixel_rules(kWhiteByte, true)},
      {"3 planes, the box at every edge",
       Page(3, 11, 12, 5).set(0, 0, kBlack).set(10, 4, {255, 254, 255}),
       pixel_rules()},
      {"3 planes, content in one plane only",
       Page(3, 19, 20, 7).set(3, 2, {255, 255, 0}).set(17, 5, {255, 0, 255}),
       pixel_rules()},
      {"3 planes, fill bytes past the window are not content",
       Page(3, 9, 12, 3).set(10, 1, kBlack).set(4, 1, {9, 9, 9}),
       pixel_rules()},
      {"3 planes, black",
       Page(3, 21, 22, 4, 0).set(20, 0, kWhite).set(6, 3, {0, 0, 1}),
       pixel_rules(kBlackByte)},
      {"3 planes, the top-left colour",
       Page(3, 10, 10, 4, 0).set(0, 0, {10, 20, 30}).set(5, 2, {10, 20, 30}),
       pixel_rules(kWhiteByte, true)},
      {"3 planes, a margin and two sides",
       Page(3, 30, 30, 9).set(12, 4, kBlack).set(14, 5, kBlack),
       pixel_rules(kWhiteByte, false, 3, {true, false, true, false})},
      {"3 planes, a margin clipped at the edges",
       Page(3, 7, 8, 3).set(1, 1, kBlack), pixel_rules(kWhiteByte, false, 9)},
      {"3 planes, blank", Page(3, 7, 8, 3), pixel_rules()},
      {"1 plane, blank with a palette",
       Page(1, 7, 8, 3, 3).with_palette({{3, kWhite}}), pixel_rules()},
  };
  std::mt19937 rng(8);
  for (const Case& c : kCases) {
    for (int coding = 0; coding < 3; ++coding) {
      SCOPED_TRACE(::testing::Message() << c.name << ", coding " << coding);
      const RowCoding rc =
          coding == 2 ? RowCoding::kRaw : RowCoding::kRunLength;
      const Bytes want = expected_crop(c.page, rc, c.rules);
      const Bytes file = c.page.file(coding, rng);
      for (std::size_t chunk :
           {std::size_t{1}, std::size_t{5}, ByteReader::kBufferSize}) {
        const MemoryRun run = run_on_memory(file, c.rules, chunk);
        ASSERT_EQ(Outcome::kDone, run.outcome);
        EXPECT_EQ(want, run.output);
      }
    }
  }
}

TEST(DeepCrop, RandomPagesWithRunsAcrossPlanesAndRows) {
  std::mt19937 rng(24);
  for (int i = 0; i < 200; ++i) {
    const std::uint32_t planes = i % 2 == 0 ? 1 : 3;
    const auto width = static_cast<std::uint32_t>(1 + rng() % 90);
    const auto bpl = width + static_cast<std::uint32_t>(rng() % 3);
    Page page(planes, width, bpl, static_cast<std::uint32_t>(1 + rng() % 9));
    if (planes == 1 && rng() % 2 == 0) page.with_palette({{9, kWhite}});
    // A few strokes of one value, long enough to run across plane ends.
    for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
      const auto y = static_cast<std::uint32_t>(rng() % page.height);
      const auto x = static_cast<std::uint32_t>(rng() % width);
      const auto n = static_cast<std::uint32_t>(1 + rng() % 70);
      const int v = rng() % 2 == 0 ? 0 : static_cast<int>(rng() % 256);
      for (std::uint32_t j = 0; j < n && x + j < bpl; ++j) {
        page.set(x + j, y, {v, v, rng() % 5 == 0 ? 255 : v});
      }
    }
    const CropRules rules =
        pixel_rules(rng() % 3 == 0 ? kBlackByte : kWhiteByte, rng() % 4 == 0,
                    static_cast<std::uint16_t>(rng() % 3));
    const int coding = static_cast<int>(rng() % 3);
    SCOPED_TRACE(::testing::Message() << "page " << i);
    const Bytes file = page.file(coding, rng);
    const MemoryRun run = run_on_memory(file, rules, 1 + rng() % 9);
    ASSERT_EQ(Outcome::kDone, run.outcome);
    EXPECT_EQ(
        expected_crop(
            page, coding == 2 ? RowCoding::kRaw : RowCoding::kRunLength, rules),
        run.output);
  }
}

TEST(DeepCrop, AShortFileIsTruncatedAtEveryLength) {
  std::mt19937 rng(3);
  const Page page = Page(3, 5, 6, 3).set(2, 1, kBlack);
  for (int coding = 0; coding < 3; ++coding) {
    const Bytes file = page.file(coding, rng);
    Bytes data;
    for (std::size_t n = 0; n < file.size(); ++n) {
      SCOPED_TRACE(::testing::Message() << "coding " << coding << ", " << n);
      const Bytes prefix(file.begin(), file.begin() + static_cast<long>(n));
      const MemoryRun run = run_on_memory(prefix, pixel_rules(), 3);
      if (n <= 65) {
        // Short of NPlanes: no page of 8 bits.
        EXPECT_EQ(Outcome::kNotMonochrome, run.outcome);
      } else if (n < 128) {
        EXPECT_NE(Outcome::kCannotReadInput, run.outcome);
      } else {
        EXPECT_EQ(Outcome::kTruncated, run.outcome);
      }
    }
    EXPECT_EQ(Outcome::kDone, run_on_memory(file, pixel_rules()).outcome);
  }
}

TEST(DeepCrop, TheDefaultModeRefusesEightBits) {
  std::mt19937 rng(1);
  for (std::uint32_t planes : {1u, 3u}) {
    const Bytes file = Page(planes, 4, 4, 2).file(0, rng);
    EXPECT_EQ(Outcome::kNotMonochrome, run_on_memory(file).outcome);
    CropRules bytes;
    EXPECT_EQ(Outcome::kNotMonochrome, run_on_memory(file, bytes).outcome);
  }
  PcxHeader h = make_header(4, 0, 1);
  h.set_BitsPerPixel(8);
  h.set_NPlanes(2);  // neither 1 nor 3
  EXPECT_EQ(Outcome::kNotMonochrome,
            run_on_memory(make_file(h, Bytes(16, 0)), pixel_rules()).outcome);
}

TEST(DeepCrop, ContentRunsOfARow) {
  Page page = Page(3, 12, 12, 1);
  page.set(0, 0, kBlack).set(1, 0, {255, 0, 255}).set(5, 0, {1, 255, 255});
  page.set(9, 0, kBlack).set(10, 0, kBlack).set(11, 0, kBlack);
  DeepPage d;
  d.planes = 3;
  d.bytes_per_line = 12;
  d.width = 12;
  d.fill = {0xFF, 0xFF, 0xFF};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
  for_each_content_run(
      d, page.rows[0].data(),
      [&](std::uint32_t a, std::uint32_t b) { runs.emplace_back(a, b); });
  EXPECT_EQ((std::vector<std::pair<std::uint32_t, std::uint32_t>>{
                {0, 2}, {5, 6}, {9, 12}}),
            runs);
}

TEST(PaletteBackground, IsTheBitWhoseEntryIsWhite) {
  struct Case {
    const char* name;
    Colour entry0, entry1;
    std::uint8_t want;
  };
  const Case kCases[] = {
      {"0 black, 1 white: set bits white", kBlack, kWhite, kWhiteByte},
      {"0 white, 1 black: clear bits white", kWhite, kBlack, kBlackByte},
      {"neither: as white", {255, 0, 0}, kWhite, kWhiteByte},
      {"both white: as white", kWhite, kWhite, kWhiteByte},
      {"all zero: as white", kBlack, kBlack, kWhiteByte},
      {"nearly white is not white", {254, 255, 255}, kBlack, kWhiteByte},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PcxHeader h = make_header(2, 0, 0);
    for (std::size_t k = 0; k < 3; ++k) {
      h.bytes()[16 + k] = static_cast<std::uint8_t>(c.entry0[k]);
      h.bytes()[19 + k] = static_cast<std::uint8_t>(c.entry1[k]);
    }
    EXPECT_EQ(c.want, palette_background(h));
  }
}

}  // namespace
}  // namespace edgecut
