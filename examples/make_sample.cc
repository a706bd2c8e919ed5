// Draws the sample page: a US Letter page at 300 dpi, black text and a figure
// on white, with an inch of white margin, written as a 1-bit PCX file whose
// rows are padded with white bits (a set bit is white).
//
//   make_sample OUT.pcx
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pcx/byte_stream.h"
#include "pcx/pcx_header.h"
#include "pcx/rle_encoder.h"

namespace {

constexpr int kWidth = 2550, kHeight = 3300, kDpi = 300;
// 2550 bits need 319 bytes; the even count of 320 gives 2560 bits, so each row ends in 10 padding
// bits.
constexpr int kBytesPerLine =
    320;  // 2550 pixels, rounded up to an even byte count

// A 5x7 font for the letters we print; '#' is ink.
struct Glyph {
  char c;
  // Seven rows from the top down, each at least five characters long, because text() reads columns
  // 0 to 4 without a length check.
  const char* rows[7];
};
// text() searches this table by character. One that has no entry, such as the space, draws nothing
// but still takes up a cell.
const Glyph kFont[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {',', {"     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "}},
};

// The page in memory, one flag per pixel, row after row: pixel (x, y) is at y * kWidth + x, and
// true is ink. This is the reverse of the file, where a set bit is white, so main() inverts it
// when packing.
class Page {
 public:
  Page() : ink(static_cast<std::size_t>(kWidth) * kHeight, false) {}

  // Points off the page are dropped here, so fill(), text() and ring() need no clipping of their
  // own.
  void dot(int x, int y) {
    if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) {
      ink[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] =
          true;
    }
  }

  // x1 and y1 are excluded: fill(left, 420, right, 430) inks ten rows, 420 to 429.
  void fill(int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) dot(x, y);
    }
  }

  // Text in the 5x7 font, each font pixel scale x scale; returns the width.
  int text(int x, int y, const std::string& s, int scale) {
    const int start = x;
    for (char c : s) {
      for (const Glyph& g : kFont) {
        if (g.c != c) continue;
        for (int r = 0; r < 7; ++r) {
          for (int k = 0; k < 5; ++k) {
            if (g.rows[r][k] == '#') {
              fill(x + k * scale, y + r * scale, x + (k + 1) * scale,
                   y + (r + 1) * scale);
            }
          }
        }
      }
      // Five font columns and one blank one. The step is outside the font search, so that
      // characters without a glyph advance too.
      x += 6 * scale;
    }
    return x - start;
  }

  // Inks the pixels whose distance from the centre is above radius - thickness and at most radius:
  // for 60 and 8, above 52 and up to 60.
  void ring(int cx, int cy, int radius, int thickness) {
    for (int y = cy - radius; y <= cy + radius; ++y) {
      for (int x = cx - radius; x <= cx + radius; ++x) {
        const double d = std::hypot(x - cx, y - cy);
        if (d <= radius && d > radius - thickness) dot(x, y);
      }
    }
  }

  // Unlike dot(), this has no bounds check, so the caller must keep x and y on the page.
  bool at(int x, int y) const {
    return ink[static_cast<std::size_t>(y) * kWidth +
               static_cast<std::size_t>(x)];
  }

 private:
  std::vector<bool> ink;
};

void draw(Page& page) {
  const int left = 300, right = kWidth - 300;
  page.text(left, 300, "EDGECUT SAMPLE PAGE", 12);
  page.fill(left, 420, right, 430);

  // Paragraphs of words, wrapped at the right margin.
  const char* words[] = {
      "CROP", "WHITE",  "BORDERS", "OF",   "A",   "SCANNED", "PAGE",  "IN",
      "TWO",  "PASSES", "OVER",    "THE",  "RUN", "LENGTH",  "CODE",  "AND",
      "KEEP", "EVERY",  "BYTE",    "THAT", "IS",  "NOT",     "WHITE."};
  // A fixed seed picks the same words on every run. The unsigned arithmetic wraps by definition,
  // so overflow is harmless here.
  unsigned seed = 7;
  int y = 520;
  for (int paragraph = 0; paragraph < 3; ++paragraph) {
    int x = left + 80;
    for (int n = 0; n < 70; ++n) {
      // The word is chosen from the upper 16 bits, as the low bits of such a generator repeat
      // after short periods. The first step from 7 gives 3429651764, whose upper half is 52332;
      // modulo 23 words that is 7, "IN".
      seed = seed * 1103515245u + 12345u;
      const std::string word =
          words[(seed >> 16) % (sizeof words / sizeof *words)];
      // 24 is text()'s advance of 6 * scale at scale 4. The two must agree, or words would wrap
      // too early or run past the margin.
      const int width = static_cast<int>(word.size()) * 24;
      if (x + width > right) {
        x = left;
        y += 60;
      }
      // The extra 24 is one empty cell between words.
      x += page.text(x, y, word, 4) + 24;
    }
    y += 120;
  }

  // A figure: a framed plot with rings, and its caption.
  const int top = y + 40, bottom = top + 900;
  page.fill(left + 200, top, right - 200, top + 6);
  page.fill(left + 200, bottom - 6, right - 200, bottom);
  page.fill(left + 200, top, left + 206, bottom);
  page.fill(right - 206, top, right - 200, bottom);
  // Radii 60, 145, 230, 315 and 400. The largest leaves 50 pixels to the frame's outer edge above
  // and below, as the frame is 900 high.
  for (int r = 60; r <= 400; r += 85)
    page.ring(kWidth / 2, (top + bottom) / 2, r, 8);
  page.text(left + 200, bottom + 40, "FIGURE 1. RINGS", 5);
  // Two characters at scale 5 advance 60 pixels, so starting 30 left of the middle centres them.
  page.text(kWidth / 2 - 30, kHeight - 420, "12", 5);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample OUT.pcx\n");
    return 2;
  }
  Page page;
  draw(page);

  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "make_sample: cannot create %s\n", argv[1]);
    return 1;
  }
  edgecut::PcxHeader h;
  h.set_Manufacturer(10);
  h.bytes()[1] = 5;  // Version 3.0
  h.bytes()[2] = 1;  // run-length coded
  h.set_BitsPerPixel(1);
  h.set_NPlanes(1);
  h.set_Xmin(0);
  h.set_Ymin(0);
  // Xmax and Ymax are inclusive, hence the - 1: columns 0 to 2549 make 2550.
  h.set_Xmax(kWidth - 1);
  h.set_Ymax(kHeight - 1);
  // The resolution, across and then down, each as 16 bits with the low byte first: 300 is 44 + 1 *
  // 256.
  h.bytes()[12] = kDpi & 0xFF;
  h.bytes()[13] = kDpi >> 8;
  h.bytes()[14] = kDpi & 0xFF;
  h.bytes()[15] = kDpi >> 8;
  // Colormap: entry 0 black, entry 1 white.
  std::memset(&h.bytes()[19], 0xFF, 3);
  h.set_BytesPerLine(kBytesPerLine);
  h.bytes()[68] = 1;  // PaletteInfo: monochrome

  edgecut::ByteWriter out(file);
  out.write(h.bytes().data(), edgecut::PcxHeader::kSize);
  edgecut::RleEncoder encoder(out);
  for (int y = 0; y < kHeight; ++y) {
    for (int b = 0; b < kBytesPerLine; ++b) {
      // The leftmost pixel ends up in the highest bit, since each later one shifts it up. In byte
      // 318, x runs from 2544 to 2551, so its last two bits are padding; byte 319 is all padding,
      // 0xFF.
      int byte = 0;
      for (int bit = 0; bit < 8; ++bit) {
        // The width test must come first: at(2550, y) would read the first pixel of the next row,
        // and on the last row past the end of ink.
        const int x = b * 8 + bit;
        // Set bits are white; pixels past the width pad with white.
        const bool white = x >= kWidth || !page.at(x, y);
        byte = (byte << 1) | (white ? 1 : 0);
      }
      encoder.put(byte);
    }
    // -1 is no byte value; it closes the row, so that each row is coded by itself.
    encoder.put(-1);
  }
  // The flush has to come before the close, while the file can still take the writer's bytes. The
  // result of fclose counts as well, because a write error may show up only then.
  const bool ok = out.flush() && std::fclose(file) == 0;
  if (!ok) std::fprintf(stderr, "make_sample: cannot write %s\n", argv[1]);
  return ok ? 0 : 1;
}
