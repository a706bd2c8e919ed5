// The library against the command. Every page of a set (the sample page,
// its twin in 8 bits and 3 planes, and pages made here of each kind the
// command crops or refuses) is cropped under every option set the command's
// options make, through the C API from memory and through the built binary:
// the bytes written, the box (as --json gives it, read by a JSON parser) and
// the status with its message must agree. From and to descriptors (a file,
// a pipe, a file read part-way) the library gives what it gives from memory,
// and from a pipe what the command gives from standard input.
#include "edgecut/edgecut.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/cli_fixture.h"
#include "support/pcx_fixtures.h"

namespace edgecut {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Pages

// A page of bits drawn as rectangles of ink on white, packed with ink as
// clear bits (or set ones) and the fill bits after the window as asked.
struct BitPage {
  std::uint32_t width;
  std::uint32_t height;
  // Indexed by row and then by pixel; true is ink, whichever bit value it is packed as later.
  std::vector<std::vector<bool>> ink;

  BitPage(std::uint32_t w, std::uint32_t h)
      : width(w), height(h), ink(h, std::vector<bool>(w, false)) {}

  // Both corners belong to the rectangle, so equal corners draw one pixel. Whatever lies past the
  // right or bottom edge is dropped, and the page itself is returned so that calls can be chained.
  BitPage& rect(std::uint32_t x0, std::uint32_t y0, std::uint32_t x1,
                std::uint32_t y1) {
    for (std::uint32_t y = y0; y <= y1 && y < height; ++y) {
      for (std::uint32_t x = x0; x <= x1 && x < width; ++x) ink[y][x] = true;
    }
    return *this;
  }
  // Lines of letter-like marks inside a margin.
  BitPage& text(std::uint32_t margin) {
    // Seeded from the size alone, so a page of a given size has the same text on every run; the
    // unsigned arithmetic wraps without harm.
    unsigned seed = width * 31u + height;
    // The margin must not exceed the height or the width, as the unsigned differences would wrap.
    // With height 120 and margin 30, lines start at rows 30, 40 and so on to 80.
    for (std::uint32_t y = margin; y + 8 < height - margin; y += 10) {
      for (std::uint32_t x = margin; x + 6 < width - margin;) {
        seed = seed * 1103515245u + 12345u;
        // A mark is 2 to 5 pixels wide, with a gap of 1 to 4 after it. It starts 0 to 2 rows below
        // y and ends 5 to 7 rows below, so at least two white rows separate the lines.
        const std::uint32_t w = 2 + (seed >> 16) % 4;
        rect(x, y + (seed >> 20) % 3, x + w - 1, y + 5 + (seed >> 24) % 3);
        x += w + 1 + (seed >> 12) % 4;
      }
    }
    return *this;
  }

  // Needs 8 * bytes_per_line to be at least the width, or the rightmost pixels are lost. Whatever
  // a row holds past the width is fill.
  std::vector<Bytes> rows(std::uint32_t bytes_per_line, bool ink_set = false,
                          bool fill_set = true) const {
    std::vector<Bytes> out;
    for (const std::vector<bool>& line : ink) {
      Bytes row(bytes_per_line, 0);
      for (std::uint32_t x = 0; x < 8 * bytes_per_line; ++x) {
        // With ink_set false, ink gives a clear bit and white a set one; true turns both round.
        // The leftmost pixel is the highest bit: x 10 goes into byte 1 as 0x20.
        const bool set = x < width ? line[x] == ink_set : fill_set;
        if (set)
          row[x / 8] =
              static_cast<std::uint8_t>(row[x / 8] | (0x80u >> (x % 8)));
      }
      out.push_back(row);
    }
    return out;
  }

  Bytes file(std::uint32_t bytes_per_line, bool raw = false,
             bool ink_set = false, bool fill_set = true) const {
    // The rows run from 0 to height - 1, so the page must have at least one.
    PcxHeader h = make_header(static_cast<std::uint16_t>(bytes_per_line), 0,
                              static_cast<std::uint16_t>(height - 1));
    // The cast keeps the low 16 bits, so a page wider than 65536 pixels needs its window set again
    // afterwards.
    h.set_Xmax(static_cast<std::uint16_t>(width - 1));
    const std::vector<Bytes> r = rows(bytes_per_line, ink_set, fill_set);
    return raw ? make_file(raw_header(h), raw_rows(r))
               : make_file(h, encode_rows(r));
  }
};

// A page of 8 bits: `planes` stretches of bytes_per_line bytes a row, each
// coded by itself, then the 256-colour palette when one is given.
Bytes deep_file(std::uint32_t width, std::uint32_t bytes_per_line,
                std::uint32_t planes, const std::vector<Bytes>& stretches,
                const Bytes& palette) {
  // The stretches come row by row, with the planes of a row one after another, so their number
  // must be a multiple of planes: 75 stretches in 3 planes are 25 rows.
  const auto rows = static_cast<std::uint16_t>(stretches.size() / planes);
  PcxHeader h = make_header(static_cast<std::uint16_t>(bytes_per_line), 0,
                            static_cast<std::uint16_t>(rows - 1));
  h.set_BitsPerPixel(8);
  h.set_NPlanes(static_cast<std::uint8_t>(planes));
  h.set_Xmax(static_cast<std::uint16_t>(width - 1));
  Bytes file = make_file(h, encode_rows(stretches));
  // The palette goes after the last row, behind its mark byte; without one the file ends with its
  // rows.
  if (!palette.empty()) {
    file.push_back(kPaletteMark);
    file.insert(file.end(), palette.begin(), palette.end());
  }
  return file;
}

// A page of bits again in 8 bits and 3 planes, as bench/make_pages makes
// letter-rgb.pcx of the sample page: a set bit (255, 255, 255), a clear one
// (0, 0, 0).
Bytes rgb_twin(const Bytes& bits) {
  const PcxHeader h = header_of(bits);
  std::vector<Bytes> rows;
  EXPECT_TRUE(read_rows(bits, &rows));
  const std::uint32_t width = h.Xmax() - h.Xmin() + 1u;
  // Rounded up to an even length, so a width of 41 takes 42 bytes and the last one is padding.
  const std::uint32_t bytes_per_line = width + width % 2;
  std::vector<Bytes> stretches;
  for (const Bytes& row : rows) {
    Bytes plane(bytes_per_line);
    for (std::uint32_t x = 0; x < bytes_per_line; ++x) {
      // The width is tested first, so padding comes out white without looking at the bits of the
      // source row.
      const bool set = x >= width || ((row[x / 8] >> (7 - x % 8)) & 1) != 0;
      plane[x] = set ? 0xFF : 0x00;
    }
    // Black and white have equal red, green and blue, so one plane serves for all three.
    for (int p = 0; p < 3; ++p) stretches.push_back(plane);
  }
  return deep_file(width, bytes_per_line, 3, stretches, {});
}

// Greys, but for index 7, which is red.
Bytes grey_palette() {
  Bytes palette(kPaletteSize);
  for (std::size_t i = 0; i < kPaletteSize; ++i) {
    // Entry n takes bytes 3n to 3n + 2, so all three get the value n; the last index, 767, gives
    // 255, which still fits a byte.
    palette[i] = static_cast<std::uint8_t>(i / 3);
  }
  // Entry 7 starts at byte 7 * 3 = 21.
  palette[21] = 0xFF;
  palette[22] = palette[23] = 0;
  return palette;
}

Bytes read_sample() { return read_bytes(EDGECUT_SAMPLE); }

struct Page {
  // Used as the stem of the file in pages/ and out/ and as the key in records(), so it must be
  // unique. It also goes into command lines unquoted, so it must hold no spaces.
  std::string name;
  Bytes bytes;
};

std::vector<Page> pages() {
  std::vector<Page> all;
  const Bytes sample = read_sample();
  all.push_back({"sample", sample});
  all.push_back({"letter-rgb", rgb_twin(sample)});

  // 300 pixels need 38 bytes, which leaves four fill bits at the end of each row.
  const BitPage text = BitPage(300, 120).text(30);
  all.push_back({"bits", text.file(38)});
  all.push_back({"raw-rows", text.file(38, true)});
  // Ink is packed as set bits here, and both the white and the fill bits are clear.
  all.push_back({"white-as-clear-bits", [&] {
                   Bytes f = text.file(38, false, true, false);
                   // A palette that says so: entry 0 white, entry 1 black.
                   std::fill(f.begin() + 16, f.begin() + 19, 0xFF);
                   // The header's palette starts at byte 16 with three bytes an entry, so entry 1
                   // is bytes 19 to 21.
                   std::fill(f.begin() + 19, f.begin() + 22, 0x00);
                   return f;
                 }()});
  BitPage specks = BitPage(300, 120).text(30);
  // Marks of one, two and four pixels outside the text's margin of 30, so that they widen the box
  // unless they are taken out.
  specks.rect(2, 3, 2, 3).rect(290, 8, 291, 8).rect(5, 110, 6, 111);
  all.push_back({"specks", specks.file(38)});
  BitPage edges = BitPage(300, 120).text(30);
  // Bars that touch the top, the left and the lower right edge of the page, for the option sets
  // with -e.
  edges.rect(0, 0, 299, 0).rect(0, 0, 1, 119).rect(296, 60, 299, 119);
  all.push_back({"edges", edges.file(38)});
  // Windows that end inside a byte, with black fill bits after them, and
  // rows longer than the window.
  BitPage odd = BitPage(77, 40).text(4);
  // Column 76 is the window's last and the fifth bit of its byte, so this ink lies right against
  // the fill bits.
  odd.rect(76, 20, 76, 22);
  all.push_back({"odd-width", odd.file(10, false, false, false)});
  // 12 bytes hold 96 pixels, so 19 bits, more than two whole bytes, follow the window.
  all.push_back({"odd-width-raw", odd.file(12, true)});
  // No ink at all, which exercises the content flag of the box.
  all.push_back({"blank", BitPage(64, 20).file(8)});
  all.push_back(
      {"block", BitPage(4000, 2000).rect(1800, 900, 2199, 1099).file(500)});
  all.push_back({"random", noise_page(400, 300, 7)});
  // Rows of the widest kind, 65535 bytes, the window the whole row.
  {
    BitPage widest(8 * 65535u, 12);
    widest.rect(0, 0, 1, 11)
        .rect(300000, 4, 300400, 6)
        .rect(524000, 9, 524001, 9);
    Bytes f = widest.file(65535);
    // 524280 pixels do not fit the 16-bit window fields, so the Xmax set by file() is cut down. An
    // Xmin past Xmax replaces it, and the changed header is copied back over the start of the
    // file.
    PcxHeader h = header_of(f);
    h.set_Xmin(65535);
    h.set_Xmax(0);
    std::copy(h.bytes().begin(), h.bytes().end(), f.begin());
    all.push_back({"widest", f});
  }
  {
    // 0x55 is a clear bit and a set bit in turn, so the page is one-pixel stripes of ink from the
    // first row to the last.
    std::vector<Bytes> rows(20, Bytes(4000, 0x55));
    all.push_back(
        {"stripes", make_file(make_header(4000, 0, 19), encode_rows(rows))});
  }
  {
    // The most rows a header can name.
    std::vector<Bytes> rows(65535, Bytes(4, 0xFF));
    // 0x7E in byte 1 leaves x 8 and x 15 clear, and 0xF0 in byte 3 leaves x 28 to 31 clear. The
    // ink therefore spans x 8 to 31 and rows 100 to 65000, with tens of thousands of white rows
    // between.
    rows[100][1] = 0x7E;
    rows[65000][3] = 0xF0;
    all.push_back(
        {"largest", make_file(make_header(4, 0, 65534), encode_rows(rows))});
  }

  // 8 bits in 1 plane: indexes, background 0xFF by palette or by the
  // top-left pixel; in 3 planes: colours.
  {
    std::vector<Bytes> rows(30, Bytes(42, 0xFF));
    for (std::uint32_t y = 8; y < 20; ++y) {
      for (std::uint32_t x = 10; x < 25; ++x)
        rows[y][x] = static_cast<std::uint8_t>(x + y);
    }
    // A lone pixel near the top right corner. Under grey_palette its index is the red entry; in
    // the page without a palette it is just an index unlike the background.
    rows[2][39] = 7;
    all.push_back({"indexes", deep_file(41, 42, 1, rows, grey_palette())});
    all.push_back({"indexes-no-palette", deep_file(41, 42, 1, rows, {})});
  }
  {
    std::vector<Bytes> stretches;
    for (std::uint32_t y = 0; y < 25; ++y) {
      for (std::uint32_t p = 0; p < 3; ++p) {
        Bytes s(34, 0xFF);
        if (y > 5 && y < 15) {
          // The planes get 0, 40 and 80, so the block in rows 6 to 14 has one colour that differs
          // between planes.
          for (std::uint32_t x = 12; x < 20; ++x)
            s[x] = static_cast<std::uint8_t>(40 * p);
        }
        if (y == 22) s[1] = 0x10;  // a speck near the edge
        stretches.push_back(s);
      }
    }
    all.push_back({"colours", deep_file(33, 34, 3, stretches, {})});
  }

  // Refused: cut short, and not a page at all.
  {
    const Bytes whole = text.file(38);
    // Keeps the 128 bytes of the header and 572 bytes of coded rows.
    all.push_back({"truncated", Bytes(whole.begin(), whole.begin() + 700)});
    all.push_back({"header-only", Bytes(whole.begin(), whole.begin() + 128)});
  }
  all.push_back({"not-pcx", Bytes(300, 'x')});
  PcxHeader two_bits = make_header(4, 0, 0);
  // Neither 1 nor 8 bits. The body 0xC4 0x00 is a run of four zero bytes, one full row, so the
  // page is not refused for being short.
  two_bits.set_BitsPerPixel(2);
  all.push_back({"two-bits", make_file(two_bits, {0xC4, 0x00})});
  return all;
}

// ---------------------------------------------------------------------------
// Option sets: the command's arguments, and the same as library options.

struct OptionSet {
  // Must say the same as set: the text goes to the command and set to the library, and the results
  // are compared.
  const char* args;
  // Starts from the defaults and changes just the fields its arguments name.
  void (*set)(edgecut_options* o);
};

const OptionSet kRules[] = {
    {"", [](edgecut_options*) {}},
    {"-b white",
     [](edgecut_options* o) { o->background = EDGECUT_BACKGROUND_WHITE; }},
    {"-b black",
     [](edgecut_options* o) { o->background = EDGECUT_BACKGROUND_BLACK; }},
    {"-b auto",
     [](edgecut_options* o) { o->background = EDGECUT_BACKGROUND_AUTO; }},
    {"-b palette",
     [](edgecut_options* o) { o->background = EDGECUT_BACKGROUND_PALETTE; }},
    {"-m 3", [](edgecut_options* o) { o->margin = 3; }},
    {"-m 17", [](edgecut_options* o) { o->margin = 17; }},
    {"-m 65535", [](edgecut_options* o) { o->margin = 65535; }},
    {"-s lt",
     [](edgecut_options* o) {
       o->sides = EDGECUT_SIDE_LEFT | EDGECUT_SIDE_TOP;
     }},
    {"-s rb",
     [](edgecut_options* o) {
       o->sides = EDGECUT_SIDE_RIGHT | EDGECUT_SIDE_BOTTOM;
     }},
    {"-s t", [](edgecut_options* o) { o->sides = EDGECUT_SIDE_TOP; }},
    {"-d 1", [](edgecut_options* o) { o->despeckle = 1; }},
    {"-d 8", [](edgecut_options* o) { o->despeckle = 8; }},
    {"-e", [](edgecut_options* o) { o->ignore_edges = 1; }},
    {"-d 8 -e",
     [](edgecut_options* o) {
       o->despeckle = 8;
       o->ignore_edges = 1;
     }},
    {"--box=10x5+3+2",
     [](edgecut_options* o) {
       // box_given tells a box of all zeros from no box, which the 0x0+0+0 set relies on.
       o->box_given = 1;
       // The values stand in the order of the argument, 10x5+3+2.
       o->box = {10, 5, 3, 2};
     }},
    {"--box=0x0+0+0", [](edgecut_options* o) { o->box_given = 1; }},
    {"--box=99999x99999+0+0",
     [](edgecut_options* o) {
       // More rows than a header's 16-bit fields can give a page, so the box runs past the bottom.
       o->box_given = 1;
       o->box = {99999, 99999, 0, 0};
     }},
    {"--box=10x5+3+2 -m 3 -s tb",
     [](edgecut_options* o) {
       o->box_given = 1;
       o->box = {10, 5, 3, 2};
       o->margin = 3;
       o->sides = EDGECUT_SIDE_TOP | EDGECUT_SIDE_BOTTOM;
     }},
    {"-b auto -d 1 -e -m 9",
     [](edgecut_options* o) {
       o->background = EDGECUT_BACKGROUND_AUTO;
       o->despeckle = 1;
       o->ignore_edges = 1;
       o->margin = 9;
     }},
    {"-b palette -e -s lrb",
     [](edgecut_options* o) {
       o->background = EDGECUT_BACKGROUND_PALETTE;
       o->ignore_edges = 1;
       // Taking the top's flag out of all the sides leaves the three that the letters lrb name.
       o->sides = EDGECUT_SIDES_ALL & ~EDGECUT_SIDE_TOP;
     }},
};

// Each rule set in bytes and with -p.
struct Options {
  std::string args;
  edgecut_options options;
};

std::vector<Options> option_sets() {
  std::vector<Options> sets;
  for (const bool pixels : {false, true}) {
    for (const OptionSet& r : kRules) {
      Options o;
      // The space is added only when arguments follow, so the plain set is exactly "-p"; the
      // descriptor test finds its sets by their whole text.
      o.args = pixels
                   ? std::string("-p") + (*r.args != '\0' ? " " : "") + r.args
                   : r.args;
      // Must come before set, which leaves the fields it does not name as they are.
      edgecut_options_init(&o.options);
      o.options.pixels = pixels ? 1 : 0;
      r.set(&o.options);
      sets.push_back(o);
    }
  }
  return sets;
}

// ---------------------------------------------------------------------------
// Through the library

struct Crop {
  edgecut_status status = EDGECUT_OK;
  // Stays empty when the library gives no output, so a refusal compares as no bytes.
  Bytes output;
  edgecut_box box{};
};

Crop from_memory(const Bytes& page, const edgecut_options& options) {
  Crop c;
  void* out = nullptr;
  std::size_t size = 0;
  c.status = edgecut_crop_memory(page.data(), page.size(), &options, &out,
                                 &size, &c.box);
  const auto* bytes = static_cast<const std::uint8_t*>(out);
  // Copied out before the library's buffer is given back below; a call that returned no buffer
  // leaves the output empty.
  if (out != nullptr) c.output.assign(bytes, bytes + size);
  edgecut_free(out);
  return c;
}

// Reads from where the descriptor stands and leaves it open for the caller to close.
Crop to_memory_from_fd(int fd, const edgecut_options& options) {
  Crop c;
  void* out = nullptr;
  std::size_t size = 0;
  c.status = edgecut_crop_fd_to_memory(fd, &options, &out, &size, &c.box);
  const auto* bytes = static_cast<const std::uint8_t*>(out);
  if (out != nullptr) c.output.assign(bytes, bytes + size);
  edgecut_free(out);
  return c;
}

// Compares every field without stopping at the first difference, for refusals too, where the
// output and the box must agree just as on success.
void expect_same(const Crop& want, const Crop& got) {
  EXPECT_EQ(want.status, got.status);
  EXPECT_EQ(want.output, got.output);
  EXPECT_EQ(want.box.width, got.box.width);
  EXPECT_EQ(want.box.height, got.box.height);
  EXPECT_EQ(want.box.left, got.box.left);
  EXPECT_EQ(want.box.top, got.box.top);
  EXPECT_EQ(want.box.image_width, got.box.image_width);
  EXPECT_EQ(want.box.image_height, got.box.image_height);
  EXPECT_EQ(want.box.content, got.box.content);
}

// A pipe that a thread fills with `bytes` and closes, so that a reader may
// take them at its own pace; the read end is the caller's to close.
class Pipe {
 public:
  // The thread uses the caller's bytes by reference, so they must outlive this object.
  explicit Pipe(const Bytes& bytes) {
    int fds[2] = {-1, -1};
    EXPECT_EQ(0, ::pipe(fds));
    read_fd = fds[0];
    // A pipe holds a limited amount, so filling it from the reading thread could block for ever.
    // The write end is copied into the lambda because fds is gone once the constructor returns,
    // and its closing is what gives the reader the end of input.
    writer = std::thread([fd = fds[1], &bytes] {
      std::size_t done = 0;
      while (done < bytes.size()) {
        // A write may take fewer bytes than offered, so done keeps the place for the next one.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;  // the reader has gone
        done += static_cast<std::size_t>(n);
      }
      ::close(fd);
    });
  }
  ~Pipe() {
    // The read end is closed before the join: a writer blocked on a full pipe then gets an error
    // and ends, where otherwise the join would wait for ever.
    if (read_fd >= 0) ::close(read_fd);
    writer.join();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  int fd() const { return read_fd; }
  // Closes the read end, so that a writer still at it stops.
  void close_reading() {
    ::close(read_fd);
    // Keeps the destructor from closing the number again, which by then may belong to another open
    // file.
    read_fd = -1;
  }

 private:
  int read_fd = -1;
  std::thread writer;
};

class Library : public Cli {
 protected:
  // A pipe's writer may find its reader gone: a write error, not the end.
  void SetUp() override {
    Cli::SetUp();
    // The setting holds for the whole process, so the old handler is kept and put back in
    // TearDown.
    old_sigpipe = std::signal(SIGPIPE, SIG_IGN);
  }
  void TearDown() override {
    std::signal(SIGPIPE, old_sigpipe);
    Cli::TearDown();
  }
  void (*old_sigpipe)(int) = SIG_DFL;

  // Writes every page into pages/, under its name with .pcx.
  std::vector<Page> write_pages() {
    fs::create_directories(dir / "pages");
    std::vector<Page> all = pages();
    for (const Page& p : all)
      write_bytes(dir / "pages" / (p.name + ".pcx"), p.bytes);
    return all;
  }

  // Each name has a space before it, so the list can be appended straight to the options.
  std::string page_list(const std::vector<Page>& all) const {
    std::string list;
    for (const Page& p : all) list += " pages/" + p.name + ".pcx";
    return list;
  }
};

// --json's record of each page, by its name.
std::map<std::string, nlohmann::json> records(const std::string& lines) {
  std::map<std::string, nlohmann::json> by_name;
  std::istringstream in(lines);
  std::string line;
  // Each line is one JSON object. A line that does not parse or names no file throws, which fails
  // the test.
  while (std::getline(in, line)) {
    const nlohmann::json j = nlohmann::json::parse(line);
    const fs::path file = j.at("file").get<std::string>();
    // The stem turns pages/bits.pcx back into the page's name, bits.
    by_name[file.stem().string()] = j;
  }
  return by_name;
}

TEST_F(Library, CropsEveryPageAsTheCommandDoesUnderEveryOptionSet) {
  const std::vector<Page> all = write_pages();
  const std::string list = page_list(all);
  for (const Options& set : option_sets()) {
    SCOPED_TRACE(set.args);
    // Emptied for each set, so that a page written under an earlier one cannot pass for this run's
    // output or break the check that a refused page leaves no file.
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    // The pages are cropped by four jobs, so the checks below look results up by name and do not
    // rely on their order.
    const Result cropped = run(set.args + " -j 4" + list + " out");
    const Result json = run("--json -j 4 " + set.args + list);
    const std::map<std::string, nlohmann::json> boxes = records(json.out);
    // Stops here if a record is missing, since the lookup by name below would throw.
    ASSERT_EQ(all.size(), boxes.size()) << json.out << json.err;
    int worst = 0;
    for (const Page& page : all) {
      SCOPED_TRACE(page.name);
      const Crop c = from_memory(page.bytes, set.options);
      const nlohmann::json& j = boxes.at(page.name);
      const fs::path written = dir / "out" / (page.name + ".pcx");
      // A run over many pages must exit with the highest status of any of them: with refusals of 2
      // and 3 in the set, that is 3.
      worst = std::max(worst, edgecut_status_exit_code(c.status));
      // A refused page has a status and an error in its record, a line with its name in the
      // command's output, and no file.
      if (c.status != EDGECUT_OK) {
        EXPECT_EQ(edgecut_status_exit_code(c.status),
                  j.at("status").get<int>());
        EXPECT_EQ(edgecut_status_message(c.status),
                  j.at("error").get<std::string>());
        EXPECT_NE(std::string::npos,
                  cropped.out.find("pages/" + page.name + ".pcx: " +
                                   edgecut_status_message(c.status) + "\n"));
        EXPECT_TRUE(c.output.empty());
        EXPECT_FALSE(fs::exists(written));
        continue;
      }
      // A record without a status is how --json shows success.
      EXPECT_FALSE(j.contains("status"));
      EXPECT_EQ(read_bytes(written), c.output);
      EXPECT_EQ(j.at("width").get<std::uint32_t>(), c.box.width);
      EXPECT_EQ(j.at("height").get<std::uint32_t>(), c.box.height);
      EXPECT_EQ(j.at("left").get<std::uint32_t>(), c.box.left);
      EXPECT_EQ(j.at("top").get<std::uint32_t>(), c.box.top);
      EXPECT_EQ(j.at("image_width").get<std::uint32_t>(), c.box.image_width);
      EXPECT_EQ(j.at("image_height").get<std::uint32_t>(), c.box.image_height);
      // The library gives an integer flag and the record a boolean.
      EXPECT_EQ(j.at("content").get<bool>(), c.box.content != 0);
    }
    EXPECT_EQ(worst, cropped.status);
    EXPECT_EQ(worst, json.status);
  }
}

TEST_F(Library, FromAndToDescriptorsAsFromMemory) {
  const std::vector<Page> all = write_pages();
  // These must match the texts built by option_sets() letter for letter.
  const std::string kArgs[] = {"", "-p", "-p -d 8 -e", "-b auto"};
  std::vector<Options> sets;
  for (const Options& o : option_sets()) {
    if (std::find(std::begin(kArgs), std::end(kArgs), o.args) !=
        std::end(kArgs)) {
      sets.push_back(o);
    }
  }
  // Fails if one of the texts above no longer names a set, where the loop would otherwise just
  // test fewer.
  ASSERT_EQ(4u, sets.size());
  for (const Options& set : sets) {
    for (const Page& page : all) {
      SCOPED_TRACE(set.args + " " + page.name);
      // The result from memory is the measure for each way in and out below.
      const Crop want = from_memory(page.bytes, set.options);
      const fs::path in_name = dir / "pages" / (page.name + ".pcx");
      const fs::path out_name = dir / "fd-out.pcx";

      // A file to a file.
      {
        const int in = ::open(in_name.c_str(), O_RDONLY);
        const int out =
            ::open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        Crop got;
        got.status = edgecut_crop_fd(in, &set.options, out, &got.box);
        ::close(in);
        ::close(out);
        // The file is read back only on success; after a refusal the output stays empty, as it is
        // in want.
        if (got.status == EDGECUT_OK) got.output = read_bytes(out_name);
        expect_same(want, got);
      }
      // Memory to a file, and a file to memory.
      {
        const int out =
            ::open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        Crop got;
        got.status = edgecut_crop_memory_to_fd(
            page.bytes.data(), page.bytes.size(), &set.options, out, &got.box);
        ::close(out);
        if (got.status == EDGECUT_OK) got.output = read_bytes(out_name);
        expect_same(want, got);
        const int in = ::open(in_name.c_str(), O_RDONLY);
        expect_same(want, to_memory_from_fd(in, set.options));
        ::close(in);
      }
      // The box alone, as -r finds it.
      {
        // Without output pointers the call still gives the status and the box, and both must equal
        // those of a full crop.
        Crop box;
        box.status =
            edgecut_crop_memory(page.bytes.data(), page.bytes.size(),
                                &set.options, nullptr, nullptr, &box.box);
        Crop bare = want;
        bare.output.clear();
        expect_same(bare, box);
      }
      // A page further into a file is copied aside from there; a page of 8
      // bits, whose palette ends the file, is refused as from a pipe.
      const PageKind kind = page_kind(header_of(page.bytes));
      const bool deep =
          kind == PageKind::kIndexes || kind == PageKind::kColours;
      {
        Bytes later(1000, 0x5A);
        later.insert(later.end(), page.bytes.begin(), page.bytes.end());
        write_bytes(dir / "later.pcx", later);
        const int in = ::open((dir / "later.pcx").c_str(), O_RDONLY);
        // The library has to start at this position: from the file's start it would meet the 0x5A
        // bytes in place of a header.
        ASSERT_EQ(1000, ::lseek(in, 1000, SEEK_SET));
        const Crop got = to_memory_from_fd(in, set.options);
        ::close(in);
        if (deep) {
          EXPECT_EQ(EDGECUT_NOT_MONOCHROME, got.status);
        } else {
          expect_same(want, got);
        }
      }
      // A pipe, against the command reading the same from standard input.
      {
        Pipe pipe(page.bytes);
        const Crop got = to_memory_from_fd(pipe.fd(), set.options);
        pipe.close_reading();
        // An ignored SIGPIPE stays ignored in the programs started from here, so cat reports a
        // write error when the command stops reading early; sending its messages to /dev/null
        // keeps them away.
        const Result command =
            run(set.args + " - piped.pcx",
                "cat pages/" + page.name + ".pcx 2>/dev/null |");
        EXPECT_EQ(edgecut_status_exit_code(got.status), command.status);
        const std::string message = edgecut_status_message(got.status);
        // The message for success is empty and the command then prints nothing; any other is
        // printed as one line.
        EXPECT_EQ(message.empty() ? "" : message + "\n", command.out);
        if (got.status == EDGECUT_OK) {
          EXPECT_EQ(read_bytes(dir / "piped.pcx"), got.output);
        } else {
          EXPECT_FALSE(fs::exists(dir / "piped.pcx"));
        }
        // Removed so that the next page's check for a missing file sees only its own run.
        fs::remove(dir / "piped.pcx");
        if (deep) {
          EXPECT_EQ(EDGECUT_NOT_MONOCHROME, got.status);
        } else {
          expect_same(want, got);
        }
      }
    }
  }
}

TEST_F(Library, RefusesWhatTheCommandRefusesBeforeWriting) {
  const Bytes page = BitPage(64, 20).rect(10, 5, 20, 8).file(8);
  write_bytes(dir / "page.pcx", page);
  edgecut_options defaults;
  edgecut_options_init(&defaults);

  // One file as input and output: refused, and left whole.
  {
    const int in = ::open((dir / "page.pcx").c_str(), O_RDONLY);
    // Opened without O_TRUNC, which would empty the page before the call. The two descriptors have
    // different numbers, so the library must tell that they are one file.
    const int out = ::open((dir / "page.pcx").c_str(), O_WRONLY);
    edgecut_box box{};
    EXPECT_EQ(EDGECUT_SAME_FILE, edgecut_crop_fd(in, &defaults, out, &box));
    EXPECT_EQ(0u, box.width);
    ::close(in);
    ::close(out);
    EXPECT_EQ(page, read_bytes(dir / "page.pcx"));
  }

  fs::create_directory(dir / "folder");
  // A directory can be opened for reading but not read as a file; as it is open only to read, it
  // serves as an unwritable output as well.
  const int folder = ::open((dir / "folder").c_str(), O_RDONLY);
  const int page_fd = ::open((dir / "page.pcx").c_str(), O_RDONLY);
  const int write_only =
      ::open((dir / "other.pcx").c_str(), O_WRONLY | O_CREAT, 0644);
  // Writes to this device fail as if the disk were full.
  const int full = ::open("/dev/full", O_WRONLY);
  struct Case {
    const char* name;
    int in;
    int out;
    edgecut_status status;
  };
  // The cases with a bad input have -1 as output too, so they also show that the input is judged
  // first. The number 1000 stands for a descriptor that is not open.
  const Case kCases[] = {
      {"a descriptor not open", 1000, -1, EDGECUT_CANNOT_OPEN_INPUT},
      {"a directory", folder, -1, EDGECUT_CANNOT_OPEN_INPUT},
      {"an input open only to write", write_only, -1,
       EDGECUT_CANNOT_OPEN_INPUT},
      {"an output not open", page_fd, 1000, EDGECUT_CANNOT_WRITE_OUTPUT},
      {"an output open only to read", page_fd, folder,
       EDGECUT_CANNOT_WRITE_OUTPUT},
      {"a full disk", page_fd, full, EDGECUT_CANNOT_WRITE_OUTPUT},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ::lseek(page_fd, 0, SEEK_SET);
    // Three cases share page_fd and a call may move its position, hence the rewind before each.
    // The box pointer may be null.
    EXPECT_EQ(c.status, edgecut_crop_fd(c.in, &defaults, c.out, nullptr));
  }
  for (const int fd : {folder, page_fd, write_only, full}) ::close(fd);
}

TEST_F(Library, OptionsOutOfRangeAndNullPointers) {
  const Bytes page = BitPage(64, 20).rect(10, 5, 20, 8).file(8);
  struct Case {
    const char* name;
    void (*spoil)(edgecut_options* o);
  };
  // 65536 is the first value past the limit for the margin; the rest are likewise values that the
  // options do not allow.
  const Case kCases[] = {
      {"margin past 65535", [](edgecut_options* o) { o->margin = 65536; }},
      {"specks past 65535", [](edgecut_options* o) { o->despeckle = 70000; }},
      {"no side", [](edgecut_options* o) { o->sides = 0; }},
      {"a side that is none", [](edgecut_options* o) { o->sides = 16; }},
      {"a background that is none",
       [](edgecut_options* o) { o->background = 4; }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    edgecut_options o;
    edgecut_options_init(&o);
    c.spoil(&o);
    void* out = &o;  // not left as it was
    // The size and the box's width start at 1, so that the zeros expected below prove the library
    // cleared them on refusal.
    std::size_t size = 1;
    edgecut_box box{};
    box.width = 1;
    EXPECT_EQ(
        EDGECUT_INVALID_ARGUMENT,
        edgecut_crop_memory(page.data(), page.size(), &o, &out, &size, &box));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(0u, size);
    EXPECT_EQ(0u, box.width);
  }
  void* out = nullptr;
  EXPECT_EQ(EDGECUT_INVALID_ARGUMENT,
            edgecut_crop_memory(nullptr, 5, nullptr, &out, nullptr, nullptr));
  // Asking for the output without a place for its size is refused.
  EXPECT_EQ(EDGECUT_INVALID_ARGUMENT,
            edgecut_crop_memory(page.data(), page.size(), nullptr, &out,
                                nullptr, nullptr));
  // Without options, the defaults; an empty input is no page.
  edgecut_options defaults;
  edgecut_options_init(&defaults);
  const Crop want = from_memory(page, defaults);
  ASSERT_EQ(EDGECUT_OK, want.status);
  std::size_t size = 0;
  ASSERT_EQ(EDGECUT_OK, edgecut_crop_memory(page.data(), page.size(), nullptr,
                                            &out, &size, nullptr));
  EXPECT_EQ(want.output, Bytes(static_cast<std::uint8_t*>(out),
                               static_cast<std::uint8_t*>(out) + size));
  edgecut_free(out);
  // A null input with size 0 is allowed as an argument and judged as a page that is none, unlike
  // the null input of 5 bytes above.
  EXPECT_EQ(
      EDGECUT_NOT_MONOCHROME,
      edgecut_crop_memory(nullptr, 0, nullptr, nullptr, nullptr, nullptr));
  // Freeing null must do nothing, which from_memory relies on after a refusal.
  edgecut_free(nullptr);
}

TEST_F(Library, EachStatusHasTheCommandsTextAndExitStatus) {
  struct Case {
    const char* message;
    edgecut_status status;
    int exit;
  };
  // A file that is no monochrome page exits with 2 and a truncated one with 3, so scripts can tell
  // them from the other failures, which share 255.
  const Case kCases[] = {
      {"", EDGECUT_OK, 0},
      {"Cannot open input file.", EDGECUT_CANNOT_OPEN_INPUT, 255},
      {"Invalid file format (monochrome PCX only).", EDGECUT_NOT_MONOCHROME, 2},
      {"Cannot read input file.", EDGECUT_CANNOT_READ_INPUT, 255},
      {"Input and output are the same file.", EDGECUT_SAME_FILE, 255},
      {"Input file is truncated.", EDGECUT_TRUNCATED, 3},
      {"Cannot write output file.", EDGECUT_CANNOT_WRITE_OUTPUT, 255},
      {"Cannot write temporary file.", EDGECUT_CANNOT_WRITE_TEMPORARY, 255},
      {"Out of memory.", EDGECUT_OUT_OF_MEMORY, 255},
      {"Invalid argument.", EDGECUT_INVALID_ARGUMENT, 255},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.message);
    EXPECT_STREQ(c.message, edgecut_status_message(c.status));
    EXPECT_EQ(c.exit, edgecut_status_exit_code(c.status));
  }
  // Values that name no status give null and -1, so callers must check before printing the text.
  // The table holds ten statuses; an eleventh numbered 10 would need this list changed.
  for (const int none : {-1, 10, 255}) {
    EXPECT_EQ(nullptr, edgecut_status_message(none));
    EXPECT_EQ(-1, edgecut_status_exit_code(none));
  }
  // The texts are the command's, where it prints them.
  const Bytes sample = read_sample();
  // The first 500 bytes hold the whole header, so the command gets as far as the rows before it
  // finds the file short.
  write_bytes(dir / "cut.pcx", Bytes(sample.begin(), sample.begin() + 500));
  EXPECT_EQ(std::string(edgecut_status_message(EDGECUT_TRUNCATED)) + "\n",
            run("cut.pcx out.pcx").out);
  EXPECT_EQ(
      std::string(edgecut_status_message(EDGECUT_CANNOT_OPEN_INPUT)) + "\n",
      run("missing.pcx out.pcx").out);
}

TEST_F(Library, TheVersionIsTheCommands) {
  // The constants are fixed when the caller is compiled and the functions answer from the library,
  // so a header and a library of different versions show up here.
  EXPECT_EQ(unsigned{EDGECUT_VERSION_NUMBER}, edgecut_version_number());
  EXPECT_STREQ(EDGECUT_VERSION_STRING, edgecut_version_string());
  EXPECT_EQ(std::string("EDGECUT ") + edgecut_version_string() +
                ", by the edgecut developers\n",
            run("--version").out);
}

}  // namespace
}  // namespace edgecut
