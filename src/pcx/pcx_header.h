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
//        2    1 Encoding      carried over; data is always read as RLE
//        3    1 BitsPerPixel  must be 1
//        4    2 Xmin          left edge in pixels; rewritten
//        6    2 Ymin          first row number; rewritten
//        8    2 Xmax          right edge, inclusive; rewritten, never read
//       10    2 Ymax          last row number, inclusive; rewritten
//       12    4 HDpi, VDpi    carried over
//       16   48 Colormap      carried over
//       64    1 Reserved      carried over
//       65    1 NPlanes       must be 1
//       66    2 BytesPerLine  data bytes per row; rewritten
//       68   60 PaletteInfo, screen size, filler: carried over
//
// The image data follows at offset 128: one row for every row number from
// Ymin through Ymax, each of BytesPerLine bytes, eight pixels a byte, a set
// bit white. Bytes past the pixel Xmax are read like any other.
class PcxHeader {
 public:
  static constexpr std::size_t kSize = 128;
  using Bytes = std::array<std::uint8_t, kSize>;

  Bytes& bytes() { return raw; }
  const Bytes& bytes() const { return raw; }

  std::uint8_t Manufacturer() const { return raw[kManufacturer]; }
  std::uint8_t BitsPerPixel() const { return raw[kBitsPerPixel]; }
  std::uint8_t NPlanes() const { return raw[kNPlanes]; }
  std::uint16_t Xmin() const { return load_u16(kXmin); }
  std::uint16_t Ymin() const { return load_u16(kYmin); }
  std::uint16_t Xmax() const { return load_u16(kXmax); }
  std::uint16_t Ymax() const { return load_u16(kYmax); }
  std::uint16_t BytesPerLine() const { return load_u16(kBytesPerLine); }

  void set_Manufacturer(std::uint8_t v) { raw[kManufacturer] = v; }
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
  static constexpr std::size_t kManufacturer = 0, kBitsPerPixel = 3, kXmin = 4,
                               kYmin = 6, kXmax = 8, kYmax = 10, kNPlanes = 65,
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

// True for a file we work on: a PCX file of one bit per pixel in one plane.
// Nothing else is validated; any window and any BytesPerLine is accepted.
bool check_header(const PcxHeader& header);

}  // namespace edgecut

#endif  // EDGECUT_PCX_PCX_HEADER_H_
