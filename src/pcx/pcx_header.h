#ifndef EDGECUT_PCX_PCX_HEADER_H_
#define EDGECUT_PCX_PCX_HEADER_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace edgecut {

// The 128 bytes at the start of every PCX file, kept exactly as they stand so
// that every byte we do not interpret passes from input to output untouched.
// Multi-byte fields are little-endian and unsigned.
//
//   offset size field         our use
//        0    1 Manufacturer  must be 10
//        1    1 Version       carried over
//        2    1 Encoding      carried over; 0: rows stored as they stand,
//                             anything else: run-length code
//        3    1 BitsPerPixel  1, or 8 (pixel crops only)
//        4    2 Xmin          left edge in pixels; rewritten
//        6    2 Ymin          first row number; rewritten
//        8    2 Xmax          right edge, inclusive; rewritten, never read
//       10    2 Ymax          last row number, inclusive; rewritten
//       12    4 HDpi, VDpi    carried over
//       16   48 Colormap      carried over
//       64    1 Reserved      carried over
//       65    1 NPlanes       1, or 3 with 8 bits
//       66    2 BytesPerLine  data bytes per row; rewritten
//       68   60 PaletteInfo, screen size, filler: carried over
//
// The image data follows at offset 128: one row for every row number from
// Ymin through Ymax. With 1 bit in 1 plane a row is BytesPerLine bytes,
// eight pixels a byte, a set bit white. With 8 bits a row is NPlanes
// stretches of BytesPerLine bytes, one a plane, a byte a pixel: an index
// into the 256-colour palette (1 plane) or the red, green and blue of the
// pixel (3 planes). Bytes past the pixel Xmax are read like any other.
//
// A file of 8 bits in 1 plane may end with that palette: the byte 12, then
// 256 entries of red, green and blue; it is found by its place at the end.
class PcxHeader {
 public:
  static constexpr std::size_t kSize = 128;
  using Bytes = std::array<std::uint8_t, kSize>;

  Bytes& bytes() { return raw; }
  const Bytes& bytes() const { return raw; }

  std::uint8_t Manufacturer() const { return raw[kManufacturer]; }
  std::uint8_t Encoding() const { return raw[kEncoding]; }
  std::uint8_t BitsPerPixel() const { return raw[kBitsPerPixel]; }
  std::uint8_t NPlanes() const { return raw[kNPlanes]; }
  std::uint16_t Xmin() const { return load_u16(kXmin); }
  std::uint16_t Ymin() const { return load_u16(kYmin); }
  std::uint16_t Xmax() const { return load_u16(kXmax); }
  std::uint16_t Ymax() const { return load_u16(kYmax); }
  std::uint16_t BytesPerLine() const { return load_u16(kBytesPerLine); }

  void set_Manufacturer(std::uint8_t v) { raw[kManufacturer] = v; }
  void set_Encoding(std::uint8_t v) { raw[kEncoding] = v; }
  void set_BitsPerPixel(std::uint8_t v) { raw[kBitsPerPixel] = v; }
  void set_NPlanes(std::uint8_t v) { raw[kNPlanes] = v; }
  void set_Xmin(std::uint16_t v) { store_u16(kXmin, v); }
  void set_Ymin(std::uint16_t v) { store_u16(kYmin, v); }
  void set_Xmax(std::uint16_t v) { store_u16(kXmax, v); }
  void set_Ymax(std::uint16_t v) { store_u16(kYmax, v); }
  void set_BytesPerLine(std::uint16_t v) { store_u16(kBytesPerLine, v); }

  friend bool operator==(const PcxHeader& a, const PcxHeader& b) {
    return a.raw == b.raw;
  }
  friend bool operator!=(const PcxHeader& a, const PcxHeader& b) {
    return !(a == b);
  }

 private:
  static constexpr std::size_t kManufacturer = 0, kEncoding = 2,
                               kBitsPerPixel = 3, kXmin = 4, kYmin = 6,
                               kXmax = 8, kYmax = 10, kNPlanes = 65,
                               kBytesPerLine = 66;

  std::uint16_t load_u16(std::size_t at) const {
    return static_cast<std::uint16_t>(raw[at] | (raw[at + 1] << 8));
  }
  void store_u16(std::size_t at, std::uint16_t v) {
    raw[at] = static_cast<std::uint8_t>(v & 0xFF);
    raw[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }

  Bytes raw{};
};

// How a page's pixels are stored, by BitsPerPixel and NPlanes.
enum class PageKind {
  kBits,     // 1 bit in 1 plane
  kIndexes,  // 8 bits in 1 plane: palette indexes
  kColours,  // 8 bits in 3 planes: red, green, blue
  kOther,    // anything else, or not a PCX file
};
PageKind page_kind(const PcxHeader& header);

// True for a file the byte crop works on: a PCX file of one bit per pixel
// in one plane. Nothing else is validated; any window and any BytesPerLine
// is accepted.
bool check_header(const PcxHeader& header);

// How the rows are stored: Encoding 0 keeps each row's bytes as they stand;
// every other value is read as run-length code.
enum class RowCoding { kRunLength, kRaw };
inline RowCoding row_coding(const PcxHeader& header) {
  return header.Encoding() == 0 ? RowCoding::kRaw : RowCoding::kRunLength;
}

// The 256-colour palette that may follow the data of 8 bits in 1 plane.
constexpr std::size_t kPaletteSize = 768;
constexpr std::uint8_t kPaletteMark = 12;

}  // namespace edgecut

#endif  // EDGECUT_PCX_PCX_HEADER_H_
