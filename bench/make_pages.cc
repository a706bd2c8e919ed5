// Writes the benchmark pages into a folder, the same bytes on every run:
//   block.pcx    20000 x 20000, white but for a black block in the middle
//   random.pcx   16000 x 16000 random bits
//   largest.pcx  65535 rows of 8190 bytes, white but for a few bytes
//   letter-rgb.pcx  the letter page in 8 bits and 3 planes (with LETTER)
//   widest.pcx   2000 rows of the widest, 65535 bytes (the window the whole
//                row), with a scanner's line down the left, lines of
//                letter-like marks, dust, and 16 rows of random bits
//   stripes.pcx  2000 rows of the widest, every other pixel black: the most
//                runs a row can hold (262140), each its own group all the way
//                down, the most that grouping (-d, -e) ever keeps
// (The letter page is examples/sample.pcx.)
//
//   make_pages DIR [LETTER]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "pcx/byte_stream.h"
#include "pcx/pcx_header.h"
#include "pcx/rle_decoder.h"
#include "pcx/rle_encoder.h"

namespace {

using Row = std::vector<std::uint8_t>;

// Writes rows 0..height-1 of width_px pixels, each made by fill(row, bytes);
// a window wider than 16 bits is written as the whole row (Xmax before Xmin).
bool write_page(const std::string& path, int width_px, int height,
                const std::function<void(int, Row&)>& fill) {
  const int bytes_per_line = (width_px + 7) / 8;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  edgecut::PcxHeader h;
  h.set_Manufacturer(10);
  h.bytes()[1] = 5;
  h.bytes()[2] = 1;
  h.set_BitsPerPixel(1);
  h.set_NPlanes(1);
  h.set_Xmax(static_cast<std::uint16_t>(width_px - 1));
  if (width_px > 65536) h.set_Xmin(static_cast<std::uint16_t>(width_px));
  h.set_Ymax(static_cast<std::uint16_t>(height - 1));
  h.set_BytesPerLine(static_cast<std::uint16_t>(bytes_per_line));
  h.bytes()[12] = h.bytes()[14] = 44;  // 300 dpi
  h.bytes()[13] = h.bytes()[15] = 1;
  h.bytes()[19] = h.bytes()[20] = h.bytes()[21] = 0xFF;
  h.bytes()[68] = 1;
  edgecut::ByteWriter out(file);
  out.write(h.bytes().data(), edgecut::PcxHeader::kSize);
  edgecut::RleEncoder encoder(out);
  Row row(static_cast<std::size_t>(bytes_per_line));
  for (int y = 0; y < height; ++y) {
    fill(y, row);
    for (std::uint8_t b : row) encoder.put(b);
    encoder.put(-1);
  }
  const bool ok = out.flush();
  return std::fclose(file) == 0 && ok;
}

// The 1-bit page at `from` again in 8 bits and 3 planes: a set bit is
// (255, 255, 255), a clear one (0, 0, 0), in every plane.
bool write_rgb_page(const std::string& from, const std::string& path) {
  std::FILE* in_file = std::fopen(from.c_str(), "rb");
  if (in_file == nullptr) return false;
  edgecut::ByteReader in(in_file);
  edgecut::PcxHeader h;
  in.read(h.bytes().data(), edgecut::PcxHeader::kSize);
  const int width = h.Xmax() - h.Xmin() + 1;
  const int bytes_per_line = width + width % 2;
  edgecut::PcxHeader out_header = h;
  out_header.set_BitsPerPixel(8);
  out_header.set_NPlanes(3);
  out_header.set_BytesPerLine(static_cast<std::uint16_t>(bytes_per_line));
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::fclose(in_file);
    return false;
  }
  edgecut::ByteWriter out(file);
  out.write(out_header.bytes().data(), edgecut::PcxHeader::kSize);
  edgecut::RleDecoder decoder(in);
  edgecut::RleEncoder encoder(out);
  Row bits(h.BytesPerLine());
  for (int y = h.Ymin(); y <= h.Ymax(); ++y) {
    for (std::uint8_t& b : bits) b = static_cast<std::uint8_t>(decoder.next());
    for (int plane = 0; plane < 3; ++plane) {
      for (int x = 0; x < bytes_per_line; ++x) {
        const auto at = static_cast<std::size_t>(x / 8);
        const bool set = x >= width || ((bits[at] >> (7 - x % 8)) & 1) != 0;
        encoder.put(set ? 0xFF : 0x00);
      }
      encoder.put(-1);
    }
  }
  const bool ok = out.flush() && !in.failed();
  std::fclose(in_file);
  return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: make_pages DIR [LETTER]\n");
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = write_page(dir + "/block.pcx", 20000, 20000, [](int y, Row& row) {
    std::fill(row.begin(), row.end(), 0xFF);
    if (y >= 9000 && y < 11000) {
      std::fill(row.begin() + 1125, row.begin() + 1375, 0x00);
    }
  });
  std::mt19937 rng(16000);
  ok = ok &&
       write_page(dir + "/random.pcx", 16000, 16000, [&rng](int, Row& row) {
         for (std::uint8_t& b : row) b = static_cast<std::uint8_t>(rng());
       });
  ok = ok &&
       write_page(dir + "/largest.pcx", 8190 * 8, 65535, [](int y, Row& row) {
         std::fill(row.begin(), row.end(), 0xFF);
         if (y == 100 || y == 65000) row[y == 100 ? 10 : 8000] = 0x7E;
       });
  std::mt19937 dust(65535);
  ok = ok &&
       write_page(
           dir + "/widest.pcx", 65535 * 8, 2000, [&dust](int y, Row& row) {
             std::fill(row.begin(), row.end(), 0xFF);
             row[0] = 0x3F;  // the scanner's line: pixels 0 and 1 of every row
             if (y >= 500 && y < 900 && (y / 12) % 3 != 2) {
               // Lines of marks 8 bytes wide, a few pixels apart.
               for (std::size_t c = 64; c + 8 < row.size(); c += 64) {
                 for (std::size_t k = 0; k < 8; ++k) {
                   const auto bits = (static_cast<std::size_t>(y) + k) % 7 << 3;
                   row[c + k] = static_cast<std::uint8_t>(0x81u | bits);
                 }
               }
             }
             if (y >= 1600 && y < 1616) {
               for (std::uint8_t& b : row)
                 b = static_cast<std::uint8_t>(dust());
             }
             if (y % 37 == 0) row[dust() % row.size()] = 0xEF;  // specks
           });
  ok = ok &&
       write_page(dir + "/stripes.pcx", 65535 * 8, 2000, [](int, Row& row) {
         std::fill(row.begin(), row.end(), 0x55);
       });
  if (argc == 3) {
    ok = ok && write_rgb_page(argv[2], dir + "/letter-rgb.pcx");
  }
  if (!ok) std::fprintf(stderr, "make_pages: cannot write into %s\n", argv[1]);
  return ok ? 0 : 1;
}
