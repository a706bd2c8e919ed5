// The options through the built binary: what each one writes, and how the
// command line is refused before any file is opened.
#include <gtest/gtest.h>

#include "app/cli_fixture.h"
#include "app/option_table.h"
#include "crop/deep_crop.h"
#include "crop/pixel_crop.h"

namespace edgecut {
namespace {

namespace fs = std::filesystem;

// Three bytes across, five rows; two black pixels, 11 and 12, in row 2.
const PcxHeader kHeader = make_header(3, 0, 4);

// The mark is the middle byte of row 2 and covers pixels 8 to 15. 0xE7 is 1110 0111 in binary, so
// its two clear bits are pixels 11 and 12.
std::vector<Bytes> marked_rows(std::uint8_t background, std::uint8_t mark) {
  std::vector<Bytes> rows(5, Bytes(3, background));
  rows[2][1] = mark;
  return rows;
}

Bytes white_page() {
  return make_file(kHeader, encode_rows(marked_rows(0xFF, 0xE7)));
}
// Each byte is the complement of the one in white_page(): 0x18 sets the two bits that 0xE7 clears,
// so the content is in the same place on the opposite background.
Bytes black_page() {
  return make_file(kHeader, encode_rows(marked_rows(0x00, 0x18)));
}

Bytes byte_crop(const std::vector<Bytes>& rows, const ByteBox& b) {
  std::vector<Bytes> kept;
  for (std::uint32_t r = b.first_row; r <= b.last_row; ++r) {
    kept.emplace_back(rows[r].begin() + b.first_column,
                      rows[r].begin() + b.last_column + 1);
  }
  return make_file(crop_header(kHeader, pixels_of(b)), encode_rows(kept));
}

// The rows are given as packed bytes, already shifted so that the first pixel kept is the top bit
// of the first byte; nothing here works them out from the page.
Bytes pixel_crop(const PixelBox& b, const std::vector<Bytes>& rows) {
  return make_file(pixel_crop_header(kHeader, b), encode_rows(rows));
}

// Columns come first, then rows, in the same order as box() takes them, and both ends are
// included: pixels(11, 12, 2, 2) is two pixels wide and one row high.
PixelBox pixels(std::uint32_t x0, std::uint32_t x1, std::uint16_t y0,
                std::uint16_t y1) {
  PixelBox b;
  b.first_x = x0;
  b.last_x = x1;
  b.first_row = y0;
  b.last_row = y1;
  return b;
}

TEST_F(Cli, EachOptionWritesItsCrop) {
  write_bytes(dir / "white.pcx", white_page());
  write_bytes(dir / "black.pcx", black_page());
  const std::vector<Bytes> white = marked_rows(0xFF, 0xE7);
  const std::vector<Bytes> black = marked_rows(0x00, 0x18);
  struct Case {
    const char* args;
    Bytes want;
  };
  const Case kCases[] = {
      {"white.pcx out.pcx", byte_crop(white, box(1, 1, 2, 2))},
      {"-b white white.pcx out.pcx", byte_crop(white, box(1, 1, 2, 2))},
      {"-b black black.pcx out.pcx", byte_crop(black, box(1, 1, 2, 2))},
      {"--background=auto black.pcx out.pcx",
       byte_crop(black, box(1, 1, 2, 2))},
      {"-b auto white.pcx out.pcx", byte_crop(white, box(1, 1, 2, 2))},
      // Black on white read as white on black: every byte is content.
      {"-b black white.pcx out.pcx", byte_crop(white, box(0, 2, 0, 4))},
      {"-m 1 white.pcx out.pcx", byte_crop(white, box(0, 2, 1, 3))},
      {"-m 9 white.pcx out.pcx", byte_crop(white, box(0, 2, 0, 4))},
      {"-s t white.pcx out.pcx", byte_crop(white, box(0, 2, 2, 4))},
      {"-s lr white.pcx out.pcx", byte_crop(white, box(1, 1, 0, 4))},
      {"white.pcx out.pcx -p",
       pixel_crop(pixels(11, 12, 2, 2), {{0x3F, 0xFF}})},
      {"-p -b black black.pcx out.pcx",
       pixel_crop(pixels(11, 12, 2, 2), {{0xC0, 0x00}})},
      {"-p -m 2 -s lrb white.pcx out.pcx",
       pixel_crop(pixels(9, 14, 0, 4), {{0xFF, 0xFF},
                                        {0xFF, 0xFF},
                                        {0xCF, 0xFF},
                                        {0xFF, 0xFF},
                                        {0xFF, 0xFF}})},
      {"-p -s tb white.pcx out.pcx",
       pixel_crop(pixels(0, 23, 2, 2), {{0xFF, 0xE7, 0xFF, 0xFF}})},
      // The two pixels are one group of two, away from the edges.
      {"-p -d 1 white.pcx out.pcx",
       pixel_crop(pixels(11, 12, 2, 2), {{0x3F, 0xFF}})},
      {"-p --despeckle=2 white.pcx out.pcx", white_page()},
      {"-d 2 white.pcx out.pcx", white_page()},
      // Without the edges' groups a pixel of background stays around what
      // is kept, as -m 1 keeps it.
      {"-e -p white.pcx out.pcx",
       pixel_crop(pixels(10, 13, 1, 3),
                  {{0xFF, 0xFF}, {0x9F, 0xFF}, {0xFF, 0xFF}})},
      {"--ignore-edges white.pcx out.pcx", byte_crop(white, box(0, 2, 1, 3))},
      {"-p -b black -d 1 -e black.pcx out.pcx",
       pixel_crop(pixels(10, 13, 1, 3),
                  {{0x00, 0x00}, {0x60, 0x00}, {0x00, 0x00}})},
      {"-p -e -m 2 white.pcx out.pcx",
       pixel_crop(pixels(9, 14, 0, 4), {{0xFF, 0xFF},
                                        {0xFF, 0xFF},
                                        {0xCF, 0xFF},
                                        {0xFF, 0xFF},
                                        {0xFF, 0xFF}})},
      {"-p --box=5x1+10+2 white.pcx out.pcx",
       pixel_crop(pixels(10, 14, 2, 2), {{0x9F, 0xFF}})},
      {"--box=1x1+15+2 white.pcx out.pcx", byte_crop(white, box(1, 1, 2, 2))},
      {"-p -m 1 --box 1x1+0+0 white.pcx out.pcx",
       pixel_crop(pixels(0, 1, 0, 1), {{0xFF, 0xFF}, {0xFF, 0xFF}})},
      {"--box=0x0+0+0 white.pcx out.pcx", white_page()},
      {"-p --box=1x1+24+0 white.pcx out.pcx", white_page()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    const Result r = run(c.args);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(c.want, read_bytes(dir / "out.pcx"));
    fs::remove(dir / "out.pcx");
  }
}

TEST_F(Cli, ReportsTheBoxOfEveryFileAndTheLargestRefusal) {
  write_bytes(dir / "white.pcx", white_page());
  write_bytes(dir / "blank.pcx",
              make_file(kHeader, encode_rows(white_rows(3, 5))));
  write_bytes(dir / "short.pcx", make_file(kHeader, {0xC7, 0xFF}));
  write_bytes(dir / "colour.pcx", Bytes(200, 0));
  // A scanner's line along the top row, the two pixels below it.
  std::vector<Bytes> framed = marked_rows(0xFF, 0xE7);
  framed[0] = Bytes(3, 0x00);
  write_bytes(dir / "framed.pcx", make_file(kHeader, encode_rows(framed)));
  // Standard output holds the boxes alone; a refused file's line goes to
  // standard error, for a program reading the boxes.
  struct Case {
    const char* args;
    int status;
    const char* out;
    const char* err;
  };
  const Case kCases[] = {
      {"-r white.pcx", 0, "8x1+8+2 white.pcx\n", ""},
      {"white.pcx --report -p", 0, "2x1+11+2 white.pcx\n", ""},
      {"-r -p -m 3 white.pcx", 0, "8x5+8+0 white.pcx\n", ""},
      {"-r -m 3 white.pcx", 0, "24x5+0+0 white.pcx\n", ""},
      {"-r blank.pcx white.pcx", 0, "0x0+0+0 blank.pcx\n8x1+8+2 white.pcx\n",
       ""},
      {"-r white.pcx short.pcx colour.pcx blank.pcx", 3,
       "8x1+8+2 white.pcx\n"
       "0x0+0+0 blank.pcx\n",
       "short.pcx: Input file is truncated.\n"
       "colour.pcx: Invalid file format (monochrome PCX only).\n"},
      {"-r -p -d 2 white.pcx", 0, "0x0+0+0 white.pcx\n", ""},
      {"-r -p framed.pcx", 0, "24x3+0+0 framed.pcx\n", ""},
      {"-r -p -e framed.pcx", 0, "4x3+10+1 framed.pcx\n", ""},
      {"-r -e framed.pcx", 0, "24x3+0+1 framed.pcx\n", ""},
      {"-r -p -d 24 framed.pcx", 0, "0x0+0+0 framed.pcx\n", ""},
      {"-r -p --box=100x100+20+3 white.pcx", 0, "4x2+20+3 white.pcx\n", ""},
      {"-r --box=100x100+20+3 white.pcx", 0, "8x2+16+3 white.pcx\n", ""},
      {"-r --box=1x1+0+0 short.pcx", 3, "",
       "short.pcx: Input file is truncated.\n"},
      {"-r colour.pcx missing.pcx", 255, "",
       "colour.pcx: Invalid file format (monochrome PCX only).\n"
       "missing.pcx: Cannot open input file.\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    const Result r = run(c.args);
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.out, r.out);
    EXPECT_EQ(c.err, r.err);
  }
  EXPECT_EQ(white_page(), read_bytes(dir / "white.pcx"));
  EXPECT_EQ(5u, static_cast<std::size_t>(std::distance(
                    fs::directory_iterator(dir), fs::directory_iterator())));
}

// A page of 8 bits in 3 planes, 12 x 6, white: a line along the top row, a
// block of 3 x 2 at (4, 2) and a speck of 1 at (10, 4), all black.
std::vector<Bytes> colour_rows() {
  std::vector<Bytes> rows(6, Bytes(36, 0xFF));
  // A row holds its planes one after another, 12 bytes each and one byte per pixel, so pixel x is
  // at x, 12 + x and 24 + x. All three must be 0 for black.
  auto black = [&rows](std::size_t x, std::size_t y) {
    for (std::size_t p = 0; p < 3; ++p) rows[y][12 * p + x] = 0x00;
  };
  for (std::size_t x = 0; x < 12; ++x) black(x, 0);
  for (std::size_t x = 4; x < 7; ++x) black(x, 2), black(x, 3);
  black(10, 4);
  return rows;
}

PcxHeader colour_header() {
  PcxHeader h = make_header(12, 0, 5);
  h.set_BitsPerPixel(8);
  h.set_NPlanes(3);
  return h;
}

// The crop to b of a page of 3 planes, `rows` under `header`: each plane's
// stretch coded by itself, an odd width filled with `fill`'s byte of that
// plane to an even BytesPerLine.
Bytes colour_crop(const std::vector<Bytes>& rows, const PcxHeader& header,
                  const PixelBox& b, const Bytes& fill = Bytes(3, 0xFF)) {
  std::vector<Bytes> stretches;
  const std::uint32_t stride = header.BytesPerLine();
  for (std::uint32_t y = b.first_row; y <= b.last_row; ++y) {
    for (std::uint32_t p = 0; p < 3; ++p) {
      Bytes s(rows[y].begin() + stride * p + b.first_x,
              rows[y].begin() + stride * p + b.last_x + 1);
      if (s.size() % 2 != 0) s.push_back(fill[p]);
      stretches.push_back(s);
    }
  }
  return make_file(deep_crop_header(header, b), encode_rows(stretches));
}

Bytes colour_crop(const PixelBox& b) {
  return colour_crop(colour_rows(), colour_header(), b);
}

// One box for pages of 8 bits: the union of both pages' boxes, each page
// copied with its own planes.
TEST_F(Cli, UniformCropOnPagesOfEightBits) {
  // A white page with a single black pixel at (1, 5), one row below anything on the first page.
  std::vector<Bytes> other(6, Bytes(36, 0xFF));
  for (std::size_t p = 0; p < 3; ++p) other[5][12 * p + 1] = 0x00;
  write_bytes(dir / "colour.pcx",
              make_file(colour_header(), encode_rows(colour_rows())));
  write_bytes(dir / "other.pcx",
              make_file(colour_header(), encode_rows(other)));
  fs::create_directory(dir / "out");
  // By itself the first page would give 12x5+0+0 and the other 1x1+1+5. Both lines show 12x6
  // because the box is the union, rows 0 to 5.
  const Result report = run("-p -u -r colour.pcx other.pcx");
  EXPECT_EQ(0, report.status);
  EXPECT_EQ("12x6+0+0 colour.pcx\n12x6+0+0 other.pcx\n", report.out);
  const Result r = run("-p -u -d 1 colour.pcx other.pcx out");
  EXPECT_EQ(0, r.status) << r.out;
  // The speck and the lone pixel of the other page leave the union: the line
  // and the block, rows 0 to 3, columns 0 to 11.
  EXPECT_EQ(colour_crop(pixels(0, 11, 0, 3)),
            read_bytes(dir / "out/colour.pcx"));
}

TEST_F(Cli, GroupsAndAGivenBoxOnPagesOfEightBits) {
  write_bytes(dir / "colour.pcx",
              make_file(colour_header(), encode_rows(colour_rows())));
  write_bytes(dir / "short.pcx", make_file(colour_header(), {0xC9, 0xFF}));
  struct Case {
    const char* args;
    const char* report;
    PixelBox box;  // written with the same options
  };
  const Case kCases[] = {
      {"-p", "12x5+0+0", pixels(0, 11, 0, 4)},
      {"-p -d 1", "12x4+0+0", pixels(0, 11, 0, 3)},
      {"-p -e", "9x5+3+1", pixels(3, 11, 1, 5)},
      {"-p -e -d 1", "5x4+3+1", pixels(3, 7, 1, 4)},
      {"-p --box=20x2+8+4", "4x2+8+4", pixels(8, 11, 4, 5)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    const Result r = run(std::string("-r ") + c.args + " colour.pcx");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(std::string(c.report) + " colour.pcx\n", r.out);
    const Result w = run(std::string(c.args) + " colour.pcx out.pcx");
    EXPECT_EQ(0, w.status);
    EXPECT_EQ("", w.out + w.err);
    EXPECT_EQ(colour_crop(c.box), read_bytes(dir / "out.pcx"));
    fs::remove(dir / "out.pcx");
  }
  // A given box still reads every row.
  const Result r = run("-p --box=1x1+0+0 short.pcx out.pcx");
  EXPECT_EQ(3, r.status);
  EXPECT_EQ("Input file is truncated.\n", r.out);
  EXPECT_FALSE(fs::exists(dir / "out.pcx"));
}

// Grey paper: a page of 3 planes, 40 x 20, at 245 with noise of 4 either
// way (241 in two corners, 249 below and above them), a block of ink at 30 over
// columns 10 to 19 and rows 5 to 9, and a faint mark at 232 on (30, 15).
std::vector<Bytes> grey_rows() {
  std::vector<Bytes> rows(20, Bytes(120));
  for (std::size_t y = 0; y < 20; ++y) {
    for (std::size_t x = 0; x < 40; ++x) {
      auto v = static_cast<std::uint8_t>(245 + (x * 7 + y * 3) % 9 - 4);
      if ((x == 0 && y == 0) || (x == 39 && y == 19)) v = 241;
      if ((x == 0 && y == 1) || (x == 39 && y == 18)) v = 249;
      if (x >= 10 && x < 20 && y >= 5 && y < 10) v = 30;
      if (x == 30 && y == 15) v = 232;
      for (std::size_t p = 0; p < 3; ++p) rows[y][40 * p + x] = v;
    }
  }
  return rows;
}

// --fuzz widens the background by N levels in every channel: the colour
// named, the top-left pixel's, or the cell auto finds (240 to 247 here).
TEST_F(Cli, FuzzCropsGreyPaperOfEightBits) {
  PcxHeader h = make_header(40, 0, 19);
  h.set_BitsPerPixel(8);
  h.set_NPlanes(3);
  const std::vector<Bytes> rows = grey_rows();
  write_bytes(dir / "grey.pcx", make_file(h, encode_rows(rows)));
  const PixelBox ink = pixels(10, 19, 5, 9);
  const PixelBox ink_and_mark = pixels(10, 30, 5, 15);
  struct Case {
    const char* args;
    const char* report;
    PixelBox box;
  };
  const Case kCases[] = {
      {"-p", "40x20+0+0", pixels(0, 39, 0, 19)},
      {"-p --fuzz=2", "21x11+10+5", ink_and_mark},
      {"-p --fuzz=7", "21x11+10+5", ink_and_mark},
      {"-p --fuzz=8", "10x5+10+5", ink},
      {"-p -b white", "40x20+0+0", pixels(0, 39, 0, 19)},
      {"-p -b white --fuzz=13", "40x20+0+0", pixels(0, 39, 0, 19)},
      {"-p -b white --fuzz=14", "21x11+10+5", ink_and_mark},
      {"-p -b white --fuzz=10%", "10x5+10+5", ink},
      {"-p -b top-left --fuzz=8", "21x11+10+5", ink_and_mark},
      {"-p -b top-left --fuzz=9", "10x5+10+5", ink},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    const Result r = run(std::string("-r ") + c.args + " grey.pcx");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(std::string(c.report) + " grey.pcx\n", r.out);
    const Result w = run(std::string(c.args) + " grey.pcx out.pcx");
    EXPECT_EQ(0, w.status) << w.err;
    // Odd widths are filled with the background's own fill: the cell's
    // level (246, 30 of 31, for 240 to 247) under auto, else the colour
    // named.
    const bool auto_cell = std::string(c.args).find("-b") == std::string::npos;
    const std::uint8_t fill =
        auto_cell                                                   ? 246
        : std::string(c.args).find("top-left") != std::string::npos ? 241
                                                                    : 255;
    EXPECT_EQ(colour_crop(rows, h, c.box, Bytes(3, fill)),
              read_bytes(dir / "out.pcx"));
    fs::remove(dir / "out.pcx");
  }
}

// On a page of bits there is no level between the two colours: --fuzz
// changes nothing, in bytes or in pixels.
TEST_F(Cli, FuzzLeavesPagesOfBitsAsTheyAre) {
  for (const Bytes& page : {white_page(), black_page(), marked_page(5)}) {
    write_bytes(dir / "in.pcx", page);
    for (const char* args : {"", "-p ", "-p -b black ", "-p -b top-left "}) {
      SCOPED_TRACE(args);
      ASSERT_EQ(0, run(std::string(args) + "in.pcx plain.pcx").status);
      const Result r = run(std::string(args) + "--fuzz=255 in.pcx fuzzed.pcx");
      EXPECT_EQ(0, r.status) << r.err;
      EXPECT_EQ(read_bytes(dir / "plain.pcx"), read_bytes(dir / "fuzzed.pcx"));
    }
  }
}

TEST_F(Cli, HelpVersionAndBadCommandLines) {
  write_bytes(dir / "in.pcx", white_page());
  struct Case {
    const char* args;
    int status;
    std::string out;
  };
  const std::string help_start =
      "EDGECUT 0.1, by the edgecut developers\n"
      "Crop white borders of PCX.NVT output files\n\nUsage: edgecut ";
  const Case kCases[] = {
      {"-V", 0, "EDGECUT 0.1, by the edgecut developers\n"},
      {"--version in.pcx out.pcx", 0,
       "EDGECUT 0.1, by the edgecut developers\n"},
      {"-m x in.pcx out.pcx", 255,
       "Bad value \"x\" for option --margin (-m): a number from 0 to 65535. "
       "Try \"edgecut --help\".\n"},
      {"in.pcx out.pcx -b grey", 255,
       "Bad value \"grey\" for option --background (-b): white, black, auto, "
       "palette or top-left. Try \"edgecut --help\".\n"},
      {"--nope in.pcx out.pcx", 255,
       "Unknown option \"--nope\". Try \"edgecut --help\".\n"},
      {"-p", 255, kUsage},
      {"-p in.pcx", 255, kUsage},
      {"-r", 255, "No input files. Try \"edgecut --help\".\n"},
      {"-i -p", 255, "No input files. Try \"edgecut --help\".\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    const Result r = run(c.args);
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.out, r.out);
    EXPECT_EQ("", r.err);
    EXPECT_FALSE(fs::exists(dir / "out.pcx"));
  }
  for (const char* args : {"-h", "in.pcx --help out.pcx"}) {
    SCOPED_TRACE(args);
    const Result r = run(args);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(help_start, r.out.substr(0, help_start.size()));
    for (const char* form :
         {"IN.pcx OUT.pcx", "IN.pcx... DIR", "-i [OPTION]... IN.pcx...",
          "-r [OPTION]... IN.pcx...", "--suffix=TEXT [OPTION]... IN.pcx...",
          "A lone - is standard input"}) {
      EXPECT_NE(std::string::npos, r.out.find(form)) << form;
    }
    // Every option of the table, by both names.
    for (std::size_t i = 0; i < kOptionCount; ++i) {
      const OptionRow& row = kOptionRows[i];
      EXPECT_NE(std::string::npos, r.out.find(std::string("--") + row.name))
          << row.name;
      // The letter as getopt takes it: an optional value only attached.
      if (row.letter != '\0') {
        const std::string value = row.value == OptionValue::kOptional
                                      ? std::string("[") + row.value_name + "]"
                                      : std::string();
        EXPECT_NE(std::string::npos,
                  r.out.find(std::string("  -") + row.letter + value + ", --"))
            << row.letter;
      }
    }
    EXPECT_FALSE(fs::exists(dir / "out.pcx"));
  }
}

// A scan in place twice is the scan once: the text the first crop keeps
// never touches the new edges, where -e would leave it out the second time.
TEST_F(Cli, ASecondCropInPlaceChangesNothing) {
  // A frame on the page's edge, and lines of text inside it, one of them
  // running into the frame, specks beside them.
  std::vector<std::string> picture(40, std::string(72, '.'));
  for (std::string& row : picture) row[0] = row[71] = '#';
  picture[0] = picture[39] = std::string(72, '#');
  // Glyphs of nine pixels, more than -d 8 leaves out.
  for (std::size_t line = 0; line < 4; ++line) {
    for (std::size_t x = 9; x < 60; x += 4) {
      for (std::size_t y = 0; y < 3; ++y) {
        picture[8 + 7 * line + y].replace(x, 3, "###");
      }
    }
  }
  picture[36].replace(30, 41, std::string(41, '#'));  // a rule into the frame
  picture[20][66] = '#';                              // a speck
  PcxHeader h = make_header(10, 0, 39);
  h.set_Xmax(71);
  write_bytes(dir / "scan.pcx",
              make_file(h, encode_rows(draw_rows(picture, 10))));
  for (const char* options :
       {"-p -e", "-p -d 8 -e", "-e", "-p -e -m 3", "-p -e -s lt"}) {
    SCOPED_TRACE(options);
    fs::copy_file(dir / "scan.pcx", dir / "once.pcx",
                  fs::copy_options::overwrite_existing);
    ASSERT_EQ(0, run(std::string("-i ") + options + " once.pcx").status);
    const Bytes once = read_bytes(dir / "once.pcx");
    ASSERT_NE(read_bytes(dir / "scan.pcx"), once);
    ASSERT_EQ(0, run(std::string("-i ") + options + " once.pcx").status);
    EXPECT_EQ(once, read_bytes(dir / "once.pcx"));
  }
}

}  // namespace
}  // namespace edgecut
