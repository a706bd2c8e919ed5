// Pages of 8 bits in 1 plane (palette indexes) or 3 (red, green, blue),
// cropped with -p, against a pixel-by-pixel reference written here; under
// -d and -e against the flood fill of the pages of bits, on the same
// content pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>

#include "crop/crop_rules.h"
#include "crop/deep_crop.h"
#include "support/pcx_fixtures.h"
#include "support/random_pcx.h"
#include "support/reference_groups.h"

namespace edgecut {
namespace {

using Colour = std::array<int, 3>;

// A page of planes x bytes_per_line bytes a row, all of `fill`, with a
// window of `width` pixels from Xmin 3 and rows from Ymin 5.
struct Page {
  // Each plane takes bytes_per_line bytes of a row, of which only the first `width` lie in the
  // window. Page(3, 9, 12, 3) has rows of 36 bytes, and columns 9 to 11 of each plane are filler
  // that must never count as content.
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
    // The offset is p * bytes_per_line + x, so with 12 bytes a line x = 10 goes to bytes 10, 22
    // and 34. The column may lie past the window, which tests use to mark filler, but it must stay
    // below bytes_per_line or the value lands in the next plane.
    for (std::uint32_t p = 0; p < planes; ++p) {
      rows[y][p * bytes_per_line + x] = static_cast<std::uint8_t>(c[p]);
    }
    return *this;
  }
  // The palette of 256 greys but index `i` coloured c.
  Page& with_palette(const std::vector<std::pair<int, Colour>>& entries) {
    // Each call writes all 256 greys again before the entries, so a second call drops the colours
    // of the first. With no entries the result is the plain grey palette, in which index i means
    // grey i, just as on a page without a palette.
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
    // Xmax and Ymax are inclusive, hence the - 1: 13 columns from Xmin 3 end at 15, and 6 rows
    // from Ymin 5 end at 10. The reference below adds the same 3 and 5 back by hand, so these
    // numbers must change together.
    PcxHeader h = make_header(static_cast<std::uint16_t>(bytes_per_line), 5,
                              static_cast<std::uint16_t>(5 + height - 1), 3);
    h.set_BitsPerPixel(8);
    h.set_NPlanes(static_cast<std::uint8_t>(planes));
    h.set_Xmax(static_cast<std::uint16_t>(3 + width - 1));
    if (coding == RowCoding::kRaw) h = raw_header(h);
    return h;
  }

  Bytes trailer() const {
    // A page without a palette gives no bytes at all, not even the mark; otherwise the trailer is
    // 769 bytes, the mark and then the 768 of the palette.
    if (palette.empty()) return {};
    Bytes t = {kPaletteMark};
    t.insert(t.end(), palette.begin(), palette.end());
    return t;
  }

  // Coded one scanline at a time, with runs across rows, or raw.
  Bytes file(int coding, std::mt19937& rng) const {
    // The coding is 0 for scanlines coded one by one, 1 for runs cut at random and 2 for raw rows.
    // Only coding 1 draws from rng, and every coding stands for the same pixels, so one reference
    // serves all inputs of a page.
    Bytes data = coding == 0   ? encode_rows(rows)
                 : coding == 1 ? messy_code(rng, rows)
                               : raw_rows(rows);
    // The trailer goes in after the coding step, so its bytes are stored as they are in every
    // coding.
    const Bytes t = trailer();
    data.insert(data.end(), t.begin(), t.end());
    return make_file(
        header(coding == 2 ? RowCoding::kRaw : RowCoding::kRunLength), data);
  }
};

// The value of pixel (x, y): its index (first of three) or its colour.
Colour value_of(const Page& page, std::uint32_t x, std::uint32_t y) {
  // On 1 plane the second and third values stay 0, so comparing two results compares their indexes
  // alone. Such a result is not yet a colour; is_background() turns it into one.
  Colour c = {0, 0, 0};
  for (std::uint32_t p = 0; p < page.planes; ++p) {
    c[p] = page.rows[y][p * page.bytes_per_line + x];
  }
  return c;
}

// Whether a value is the background under the rules.
bool is_background(const Page& page, const CropRules& rules, const Colour& v) {
  Colour colour = v;
  if (page.planes == 1) {
    // Without a palette an index is its own grey, so 255 is white and 0 is black. With one, the
    // entry's three bytes decide, so several indexes can be background at once.
    colour = {v[0], v[0], v[0]};
    if (!page.palette.empty()) {
      const auto i = 3 * static_cast<std::size_t>(v[0]);
      colour = {page.palette[i], page.palette[i + 1], page.palette[i + 2]};
    }
  }
  // The top-left rule compares stored values and not palette colours: two indexes with the same
  // colour are still different here, unlike under the white and black rules.
  if (rules.background == Background::kAuto) return v == value_of(page, 0, 0);
  const int shade = rules.background == Background::kBlack ? 0 : 255;
  return colour == Colour{shade, shade, shade};
}

// The page's content pixels in the window.
ContentMask content_of(const Page& page, const CropRules& rules) {
  ContentMask m;
  m.width = page.width;
  m.height = page.height;
  // This must be the Ymin that Page::header() writes, since boxes found in the mask are compared
  // with rows numbered as in the file. Columns, by contrast, count from 0 at the window's left
  // edge.
  m.first_row = 5;
  for (std::uint32_t y = 0; y < page.height; ++y) {
    for (std::uint32_t x = 0; x < page.width; ++x) {
      m.content.push_back(!is_background(page, rules, value_of(page, x, y)));
    }
  }
  return m;
}

// The given box clipped to the window and rows; empty when nothing is left.
PixelBox clipped(const Page& page, const Geometry& g) {
  PixelBox b;
  // A left equal to the width is already outside, as columns run from 0 to width - 1; the same
  // goes for top and height. The untouched PixelBox returned here is the empty one, which later
  // means that the page stays whole.
  if (g.width == 0 || g.height == 0 || g.left >= page.width ||
      g.top >= page.height) {
    return b;
  }
  b.first_x = g.left;
  // On a page of 10 columns and 5 rows, a box of 100 x 100 at (5, 2) ends at column min(9, 104) =
  // 9 and row 5 + min(4, 101) = 9, and starts at column 5 and row 7.
  b.last_x = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(page.width - 1, g.left + g.width - 1ull));
  b.first_row = static_cast<std::uint16_t>(5 + g.top);
  b.last_row = static_cast<std::uint16_t>(
      5 + std::min<std::uint64_t>(page.height - 1, g.top + g.height - 1ull));
  return b;
}

// What the crop must write, pixel by pixel: the reference.
Bytes expected_crop(const Page& page, RowCoding coding,
                    const CropRules& rules) {
  // The box is found first, by one of three ways, then passed through kept_box() with the rules,
  // and only then are the rows cut and coded. Margin and sides are not applied in this function,
  // so the reference shares kept_box() with the rules' own header.
  const PcxHeader h = page.header(coding);
  const std::uint32_t bpl = page.bytes_per_line;
  auto value = [&](std::uint32_t x, std::uint32_t y) {
    return value_of(page, x, y);
  };
  const int shade = rules.background == Background::kBlack ? 0 : 255;
  const bool top_left_rule = rules.background == Background::kAuto;
  const Colour top_left = value(0, 0);
  auto background = [&](const Colour& v) {
    return is_background(page, rules, v);
  };
  // The fill: the top-left value, or the first index of the colour.
  Colour fill = top_left_rule ? top_left : Colour{shade, shade, shade};
  if (page.planes == 1 && !top_left_rule) {
    // Counting down leaves the lowest matching index in fill[0]: with 7 and 200 both white it is
    // first 200 and then 7. When no entry has the colour, fill[0] keeps the shade itself, 255 or
    // 0.
    for (int i = 255; i >= 0; --i) {
      if (background({i, 0, 0})) fill[0] = i;
    }
  }
  PixelBox found;
  // A given box comes before the group rules: despeckle and ignore_edges are not looked at once
  // box_given is set, even if the given box turns out empty.
  if (rules.box_given) {
    found = clipped(page, rules.given_box);
  } else if (rules.despeckle != 0 || rules.ignore_edges) {
    // The groups are formed on the mask of the window alone, so filler bytes can neither join two
    // groups nor make one larger.
    found = reference_group_box(content_of(page, rules), rules);
  } else {
    // The minimum and maximum start from the fresh PixelBox, so a page with no content leaves it
    // empty. Columns stop at the window's width, which keeps filler out of the box.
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
  }
  const PixelBox b = kept_box(found, h, rules);
  PcxHeader out = h;
  std::vector<Bytes> stretches;  // each plane of each row, coded by itself
  if (b.empty()) {
    // With nothing to keep, every row is written whole, filler included, under the input's own
    // header. It is still coded afresh plane by plane, so the output need not have the runs of the
    // input.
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
    // The line length is the kept width rounded up to even: 13 columns give 14 bytes a plane, 6
    // give 6. The pad byte added below must follow the same rule or the rows and header disagree.
    out.set_BytesPerLine(static_cast<std::uint16_t>(w + w % 2));
    // The box holds file rows, counted from Ymin 5, while page.rows counts from 0, so the 5 is
    // taken off again.
    for (std::uint32_t y = b.first_row - 5u; y <= b.last_row - 5u; ++y) {
      for (std::uint32_t p = 0; p < page.planes; ++p) {
        Bytes s(page.rows[y].begin() + p * bpl + b.first_x,
                page.rows[y].begin() + p * bpl + b.last_x + 1);
        // The pad takes the fill of its own plane, not one value for all: under the top-left rule
        // with colour (10, 20, 30), the three planes end in 10, 20 and 30.
        if (w % 2 != 0) s.push_back(static_cast<std::uint8_t>(fill[p]));
        stretches.push_back(s);
      }
    }
  }
  // Every stretch is one plane of one row, so no run in the expected code crosses from one plane
  // or row to the next, even where the input's runs did.
  Bytes data =
      coding == RowCoding::kRaw ? raw_rows(stretches) : encode_rows(stretches);
  Bytes t = page.trailer();
  // Without a palette, data that would end like one is followed by the greys.
  if (t.empty() && page.planes == 1 && data.size() >= kPaletteSize + 1 &&
      data[data.size() - kPaletteSize - 1] == kPaletteMark) {
    // The small page serves only to build a trailer: the mark and the 256 greys. These leave the
    // meaning of the indexes as it was, since without a palette an index is read as its grey.
    t = Page(1, 1, 1, 1).with_palette({}).trailer();
  }
  data.insert(data.end(), t.begin(), t.end());
  return make_file(out, data);
}

CropRules pixel_rules(std::uint8_t background = kWhiteByte,
                      bool top_left = false, std::uint16_t margin = 0,
                      CropSides sides = {}) {
  CropRules r;
  r.unit = CropUnit::kPixels;
  // With top_left set, the background byte passed in has no effect.
  r.background = top_left ? Background::kAuto : background_named(background);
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
  // In the first case the marks at (4, 2) and (9, 3) give columns 4 to 9 and rows 7 to 8, so two
  // rows of 6 bytes. In the case of the top-left colour, the black fill is the content and the two
  // pixels of (10, 20, 30) are background, so the box is the whole page.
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
      // The expected bytes depend on the kind of coding but not on how runs were cut or how the
      // file is read, so they are computed once and compared for every chunk size. Chunks of 1
      // byte put a buffer end between any two bytes.
      const Bytes want = expected_crop(c.page, rc, c.rules);
      const Bytes file = c.page.file(coding, rng);
      for (std::size_t chunk :
           {std::size_t{1}, std::size_t{5}, ByteReader::kBufferSize}) {
        const MemoryRun run = run_on_memory(file, c.rules, chunk);
        ASSERT_EQ(StatusCode::kOk, run.outcome);
        EXPECT_EQ(want, run.output);
      }
    }
  }
}

// A page drawn one character a pixel, '#' ink and '.' paper, every row
// `extra` paper bytes longer than the window.
Page drawn(std::uint32_t planes, const std::vector<std::string>& picture,
           Colour ink = kBlack, std::uint8_t paper = 0xFF,
           std::uint32_t extra = 1) {
  // The first string sets the width for all, so every string of a picture must be as long. On 1
  // plane the ink's first value is its index, and as no palette is set, the default ink and paper
  // are black and white there too.
  const auto width = static_cast<std::uint32_t>(picture[0].size());
  Page page(planes, width, width + extra,
            static_cast<std::uint32_t>(picture.size()), paper);
  for (std::uint32_t y = 0; y < page.height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      if (picture[y][x] == '#') page.set(x, y, ink);
    }
  }
  return page;
}

CropRules group_rules(std::uint16_t despeckle, bool ignore_edges,
                      CropRules r = pixel_rules()) {
  // The rules come in by value and are returned changed, so helpers can be nested: given(2, 2, 0,
  // 0, group_rules(1, true)) carries both the box and the group rules.
  r.despeckle = despeckle;
  r.ignore_edges = ignore_edges;
  return r;
}

CropRules given(std::uint32_t w, std::uint32_t h, std::uint32_t x,
                std::uint32_t y, CropRules r = pixel_rules()) {
  r.box_given = true;
  // The order is width, height, left, top, the size before the place.
  r.given_box = Geometry{w, h, x, y};
  return r;
}

// Each case on 1 and 3 planes, in every coding, in chunks of every size:
// the written bytes are the reference's, and the reference read from the
// file's bytes (the fuzz target's) finds the same groups as the one drawn.
void expect_crops(const std::vector<std::string>& picture,
                  const CropRules& rules, Colour ink = kBlack,
                  std::uint8_t paper = 0xFF) {
  std::mt19937 rng(15);
  for (std::uint32_t planes : {1u, 3u}) {
    const Page page = drawn(planes, picture, ink, paper);
    for (int coding = 0; coding < 3; ++coding) {
      SCOPED_TRACE(::testing::Message()
                   << planes << " planes, coding " << coding);
      const RowCoding rc =
          coding == 2 ? RowCoding::kRaw : RowCoding::kRunLength;
      const Bytes want = expected_crop(page, rc, rules);
      const Bytes file = page.file(coding, rng);
      // This compares the two references with each other and not with the crop. It also runs for
      // rules with a given box, where expected_crop() does not use the groups.
      EXPECT_EQ(reference_group_box(content_of(page, rules), rules),
                reference_groups(file, rules).box);
      for (std::size_t chunk :
           {std::size_t{1}, std::size_t{5}, ByteReader::kBufferSize}) {
        const MemoryRun run = run_on_memory(file, rules, chunk);
        ASSERT_EQ(StatusCode::kOk, run.outcome);
        EXPECT_EQ(want, run.output);
      }
    }
  }
}

TEST(DeepCrop, GroupsCountAsOnPagesOfBits) {
  // A speck of 3 above the text and one of 4 below it; the text is 8.
  const std::vector<std::string> specks = {
      "................",  //
      ".##.............",  //
      "..#.............",  //
      "................",  //
      ".....####.......",  //
      ".....####.......",  //
      "................",  //
      "............##..",  //
      "............##..",  //
      "................",
  };
  // A frame on every edge, the text inside, a speck of 1 in it.
  const std::vector<std::string> frame = {
      "##############",  //
      "#............#",  //
      "#...###......#",  //
      "#...#.#...#..#",  //
      "#............#",  //
      "##############",
  };
  // Two arms that join rows later, the group touching the right edge at
  // one pixel, and two pixels that touch at a corner only.
  const std::vector<std::string> shapes = {
      "...............",  //
      ".#..#.......#..",  //
      ".#..#........#.",  //
      ".####.........#",  //
      "...............",  //
      "........#......",  //
      ".........#.....",  //
      "...............",
  };
  struct Case {
    const char* name;
    // The picture is held by reference, so the pictures above must be declared before the cases
    // and outlive them.
    const std::vector<std::string>& picture;
    CropRules rules;
  };
  // A group goes when its size is at most the -d number. With -d 3 the speck of 3 goes, and the
  // text and the speck of 4 leave columns 5 to 13 and rows 9 to 13. In the shapes, pixels touching
  // at a corner are one group: the slanted line counts 3 and the arms 2 + 2 + 4 = 8, so -d 7
  // leaves only the arms.
  const Case kCases[] = {
      {"-d 2: both specks count", specks, group_rules(2, false)},
      {"-d 3: the speck of 3 goes, the one of 4 stays", specks,
       group_rules(3, false)},
      {"-d 4: both go", specks, group_rules(4, false)},
      {"-d 8: every group goes, the page is blank", specks,
       group_rules(8, false)},
      {"-d 3 -m 2: the margin reaches above the text", specks,
       group_rules(3, false, pixel_rules(kWhiteByte, false, 2))},
      {"-d 3, the top-left pixel's value", specks,
       group_rules(3, false, pixel_rules(kWhiteByte, true))},
      {"-e: the specks are away from the edges", specks, group_rules(0, true)},
      {"-e: the frame goes", frame, group_rules(0, true)},
      {"-e -d 1: the frame and the speck go", frame, group_rules(1, true)},
      {"-d 5: the frame stays", frame, group_rules(5, false)},
      {"-e -s lt: the sides still apply", frame,
       group_rules(
           0, true,
           pixel_rules(kWhiteByte, false, 1, {false, true, false, true}))},
      {"-d 7: the arms join into a group of 8", shapes, group_rules(7, false)},
      {"-d 1 -e: the corner pair stays, the edge's line goes", shapes,
       group_rules(1, true)},
      {"-d 2: the corner pair goes", shapes, group_rules(2, false)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    expect_crops(c.picture, c.rules);
  }
  SCOPED_TRACE("black paper, white ink");
  // Ink and paper change places and the rules look for black, so the groups are those of the frame
  // under -e -d 1: only the text in columns 4 to 6 is left.
  expect_crops(frame, group_rules(1, true, pixel_rules(kBlackByte)), kWhite,
               0x00);
}

TEST(DeepCrop, AGivenBoxIsClippedToTheWindow) {
  const std::vector<std::string> page = {
      "..........",  //
      "..#.......",  //
      "......#...",  //
      "..........",  //
      ".........#",
  };
  struct Case {
    const char* name;
    CropRules rules;
  };
  // In the case with -d and -e, the three marks are single pixels, so the group rules alone would
  // leave nothing, yet the given box is still cut out. The last two cases use the first column and
  // row outside the page, 10 and 5.
  const Case kCases[] = {
      {"inside", given(3, 2, 4, 1)},
      {"past the right and bottom edges", given(100, 100, 5, 2)},
      {"at the top-left pixel", given(1, 1, 0, 0)},
      {"the whole page and more", given(0xFFFFFFFF, 0xFFFFFFFF, 0, 0)},
      {"with a margin, clipped",
       given(2, 2, 8, 3, pixel_rules(kWhiteByte, false, 3))},
      {"with a margin and two sides",
       given(2, 1, 4, 2,
             pixel_rules(kWhiteByte, false, 1, {true, false, false, true}))},
      {"-d and -e find nothing", given(2, 2, 0, 0, group_rules(1, true))},
      {"width 0: unchanged", given(0, 3, 1, 1)},
      {"height 0: unchanged", given(3, 0, 1, 1)},
      {"right of the window: unchanged", given(5, 5, 10, 0)},
      {"below the rows: unchanged", given(5, 5, 0, 5)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    expect_crops(page, c.rules);
  }
}

TEST(DeepCrop, ShortFilesAreTruncatedUnderEveryRule) {
  std::mt19937 rng(18);
  // A box of one pixel at the top left needs only the first row, and an empty box needs none, yet
  // a file that ends early must still be reported: the answer may not depend on where the box
  // lies.
  const CropRules kRules[] = {group_rules(2, false), group_rules(0, true),
                              given(1, 1, 0, 0), given(0, 0, 0, 0)};
  for (std::uint32_t planes : {1u, 3u}) {
    const Page page =
        drawn(planes, {"....", ".#..", "..##", "...."}, kBlack, 0xFF);
    for (int coding = 0; coding < 3; ++coding) {
      const Bytes file = page.file(coding, rng);
      for (const CropRules& rules : kRules) {
        EXPECT_EQ(StatusCode::kOk, run_on_memory(file, rules).outcome);
        // The cuts start where the 128-byte header is complete, so each prefix lacks scanline data
        // and nothing else.
        for (std::size_t n = 128; n < file.size(); ++n) {
          // Without a palette trailer the data ends with the file.
          if (planes == 1 && n >= file.size() - page.trailer().size()) break;
          SCOPED_TRACE(::testing::Message()
                       << planes << " planes, coding " << coding << ", " << n);
          const Bytes prefix(file.begin(), file.begin() + static_cast<long>(n));
          EXPECT_EQ(StatusCode::kTruncated,
                    run_on_memory(prefix, rules, 3).outcome);
        }
      }
    }
  }
}

TEST(DeepCrop, RandomSpecksUnderGroupRules) {
  std::mt19937 rng(1518);
  for (int i = 0; i < 300; ++i) {
    const std::uint32_t planes = i % 2 == 0 ? 1 : 3;
    const auto width = static_cast<std::uint32_t>(1 + rng() % 40);
    const auto bpl = width + static_cast<std::uint32_t>(rng() % 3);
    Page page(planes, width, bpl, static_cast<std::uint32_t>(1 + rng() % 12));
    if (planes == 1 && rng() % 2 == 0) page.with_palette({{9, kWhite}});
    // Dots and short strokes of a few values, some past the window.
    for (int k = static_cast<int>(rng() % 12); k > 0; --k) {
      const auto y = static_cast<std::uint32_t>(rng() % page.height);
      // The column is drawn from the whole line, not from the window, so some dots fall in the
      // filler and must change neither the box nor the size of a group.
      const auto x = static_cast<std::uint32_t>(rng() % bpl);
      const auto n = static_cast<std::uint32_t>(1 + rng() % 4);
      const int v = rng() % 2 == 0 ? 0 : static_cast<int>(rng() % 256);
      // The stroke stops at the end of the line, as one more pixel would write into the next
      // plane, or past the row in the last one.
      for (std::uint32_t j = 0; j < n && x + j < bpl; ++j) {
        page.set(x + j, y, {v, v, v});
      }
    }
    // The limit runs from 0 to 5 while a stroke has 1 to 4 pixels, so groups fall on both sides of
    // it. When it is 0 and edges count, the reference takes the plain search for the box instead.
    const CropRules rules = group_rules(
        static_cast<std::uint16_t>(rng() % 6), rng() % 2 == 0,
        pixel_rules(rng() % 3 == 0 ? kBlackByte : kWhiteByte, rng() % 4 == 0,
                    static_cast<std::uint16_t>(rng() % 3)));
    const int coding = static_cast<int>(rng() % 3);
    SCOPED_TRACE(::testing::Message() << "page " << i);
    const Bytes file = page.file(coding, rng);
    const MemoryRun run = run_on_memory(file, rules, 1 + rng() % 9);
    ASSERT_EQ(StatusCode::kOk, run.outcome);
    EXPECT_EQ(
        expected_crop(
            page, coding == 2 ? RowCoding::kRaw : RowCoding::kRunLength, rules),
        run.output);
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
      // Up to 70 pixels is more than the 63 that one run code can hold, so a stroke may need
      // several codes.
      const auto n = static_cast<std::uint32_t>(1 + rng() % 70);
      const int v = rng() % 2 == 0 ? 0 : static_cast<int>(rng() % 256);
      for (std::uint32_t j = 0; j < n && x + j < bpl; ++j) {
        // One pixel in five keeps 255 in the third plane, so the planes differ and content has to
        // be gathered from all three. On 1 plane the third value is not stored.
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
    ASSERT_EQ(StatusCode::kOk, run.outcome);
    EXPECT_EQ(
        expected_crop(
            page, coding == 2 ? RowCoding::kRaw : RowCoding::kRunLength, rules),
        run.output);
  }
}

// A page of 1 plane without a palette and a box of `rows` rows of 32 pixels,
// 13 and 14 in turn (single bytes in either coding) but a 12 at the end of
// the first: exactly kPaletteSize + 1 bytes before the crop's end when rows
// is 25. The input's own end is nowhere near it.
Page ending_like_a_palette(std::uint32_t rows) {
  Page page(1, 40, 40, rows + 6);
  for (std::uint32_t y = 0; y < rows; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) {
      // Neighbours in a row differ and all values are below 0xC0, so each is coded as one byte and
      // the data has 32 bytes a row. With 25 rows that is 800 bytes, and the 12 at offset 31
      // stands 800 - 31 = 769 from the end.
      const int v = x == 31 && y == 0 ? 12 : 13 + static_cast<int>((x + y) % 2);
      page.set(4 + x, 3 + y, {v, 0, 0});
    }
  }
  return page;
}

// The crop of such a page would read back as coloured by its own data, and
// be cropped again otherwise; the greys it was read as make it say so. Data
// a byte off, or too short to hold a palette, ends as it is.
TEST(DeepCrop, DataEndingLikeAPaletteIsFollowedByTheGreys) {
  const Bytes greys = Page(1, 1, 1, 1).with_palette({}).trailer();
  std::mt19937 rng(12);
  for (int coding = 0; coding < 3; ++coding) {
    // 24 rows make 768 bytes, one too few to hold the mark and a palette. 26 rows make 832, and
    // the byte 769 from the end is then the last of the second row, a 13.
    for (std::uint32_t rows : {25u, 24u, 26u}) {
      SCOPED_TRACE(::testing::Message() << "coding " << coding << ", " << rows);
      const Page page = ending_like_a_palette(rows);
      const MemoryRun run =
          run_on_memory(page.file(coding, rng), pixel_rules());
      ASSERT_EQ(StatusCode::kOk, run.outcome);
      EXPECT_EQ(expected_crop(
                    page, coding == 2 ? RowCoding::kRaw : RowCoding::kRunLength,
                    pixel_rules()),
                run.output);
      const std::size_t data = 32u * rows;
      ASSERT_EQ(PcxHeader::kSize + data + (rows == 25 ? greys.size() : 0),
                run.output.size());
      if (rows == 25) {
        EXPECT_EQ(kPaletteMark, run.output[PcxHeader::kSize + 31]);
        EXPECT_TRUE(std::equal(greys.begin(), greys.end(),
                               run.output.end() - kPaletteSize - 1));
      }
      // Cropping the output again must change nothing. For 25 rows the second pass reads a file
      // with a palette, and since its greys give 12, 13 and 14 no white, there is no border to
      // remove.
      const MemoryRun again = run_on_memory(run.output, pixel_rules());
      ASSERT_EQ(StatusCode::kOk, again.outcome);
      EXPECT_EQ(run.output, again.output);
    }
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
      // NPlanes is byte 65 of the header, counted from 0, so a prefix of 65 bytes ends just before
      // it.
      if (n <= 65) {
        // Short of NPlanes: no page of 8 bits.
        EXPECT_EQ(StatusCode::kNotMonochrome, run.outcome);
      } else if (n < 128) {
        // The exact outcome is left open for a header cut after NPlanes; the test asks only that
        // it is not reported as input that cannot be read.
        EXPECT_NE(StatusCode::kCannotReadInput, run.outcome);
      } else {
        EXPECT_EQ(StatusCode::kTruncated, run.outcome);
      }
    }
    EXPECT_EQ(StatusCode::kOk, run_on_memory(file, pixel_rules()).outcome);
  }
}

TEST(DeepCrop, TheDefaultModeRefusesEightBits) {
  std::mt19937 rng(1);
  for (std::uint32_t planes : {1u, 3u}) {
    const Bytes file = Page(planes, 4, 4, 2).file(0, rng);
    EXPECT_EQ(StatusCode::kNotMonochrome, run_on_memory(file).outcome);
    // Rules as built by default do not ask for pixels; pixel_rules() is what sets that unit. Both
    // calls must refuse pages that the other tests crop.
    CropRules bytes;
    EXPECT_EQ(StatusCode::kNotMonochrome, run_on_memory(file, bytes).outcome);
  }
  // Two planes are refused even with the unit set to pixels, so the number of planes is tested
  // apart from the unit.
  PcxHeader h = make_header(4, 0, 1);
  h.set_BitsPerPixel(8);
  h.set_NPlanes(2);  // neither 1 nor 3
  EXPECT_EQ(StatusCode::kNotMonochrome,
            run_on_memory(make_file(h, Bytes(16, 0)), pixel_rules()).outcome);
}

TEST(DeepCrop, ContentRunsOfARow) {
  // A column is content if any of its planes differs from the fill. Column 1 differs in green
  // alone and column 5 in red alone, and both must be found.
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
  // Runs are half open, the end being the first column after the run. Columns 0 and 1 join into
  // {0, 2} though their colours differ, and the last run, {9, 12}, is closed by the end of the
  // window with no background after it.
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
  // The clear bit is the background only where entry 0 is exactly white and entry 1 is not; all
  // other pairs here fall back to set bits, as do a palette of zeros and one with white twice.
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
      // The header's own palette starts at byte 16 with three bytes an entry, so entry 0 is bytes
      // 16 to 18 and entry 1 is bytes 19 to 21.
      h.bytes()[16 + k] = static_cast<std::uint8_t>(c.entry0[k]);
      h.bytes()[19 + k] = static_cast<std::uint8_t>(c.entry1[k]);
    }
    EXPECT_EQ(c.want, palette_background(h));
  }
}

}  // namespace
}  // namespace edgecut
