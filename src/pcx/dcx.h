#ifndef EDGECUT_PCX_DCX_H_
#define EDGECUT_PCX_DCX_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace edgecut {

// A DCX file is a directory of PCX pages, as fax and scanning software
// write many pages to one file. All fields are little-endian and unsigned.
//
//   offset size field
//        0    4 magic         0x3ADE68B1
//        4    4 offset[0]     where page 1's PCX header starts
//        8    4 offset[1]     page 2, ...
//          ...                up to 1,023 offsets, ended by one of 0
//
// The directory's order is the page order. A page is a whole PCX file of
// its own (header, data and, with 8 bits in 1 plane, the palette after its
// data) and lies anywhere after the directory: in any order on disk, with
// gaps between pages. A page ends where the next page on disk starts, or at
// the file's end, so that its palette is its last 769 bytes as in a PCX
// file. We refuse a directory without its ending 0 within 1,023 entries,
// one that names no page, an offset inside the magic and the directory
// themselves, an offset at or past the file's end, and two entries naming
// the same offset; pages whose data runs into the next page on disk are
// refused by the caller, which measures the data (data_extent.h).
constexpr std::uint32_t kDcxMagic = 0x3ADE68B1;
constexpr std::size_t kDcxMaxPages = 1023;
// The magic and the most entries a directory may take, its ending 0 too.
constexpr std::size_t kDcxMaxDirectory = 4 + 4 * (kDcxMaxPages + 1);

inline std::uint32_t load_u32le(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) |
         static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[3]) << 24;
}

inline void store_u32le(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// Whether the size bytes at the start of a file begin with the magic.
inline bool is_dcx(const std::uint8_t* bytes, std::size_t size) {
  return size >= 4 && load_u32le(bytes) == kDcxMagic;
}

// The bytes of a directory of `pages` entries: the magic, the entries and
// the ending 0.
inline std::uint64_t dcx_directory_size(std::size_t pages) {
  return 4 + 4 * (std::uint64_t{pages} + 1);
}

// Where one page lies in the file, and the page that starts where it ends
// (0 when it runs to the file's end), counted from 1.
struct DcxPage {
  std::uint64_t offset = 0;
  std::uint64_t end = 0;
  std::size_t next_on_disk = 0;
};

// A directory as read from the start of a file, checked against the
// file's size.
struct DcxDirectory {
  bool valid = false;
  // Not valid: why, in words ("page 3's offset 9000 is past the file's end,
  // 5120 bytes"), for -v.
  std::string fault;
  std::vector<DcxPage> pages;  // in page order
};

// Reads the directory from the first `size` bytes of a file of file_size
// bytes (size may stop short of file_size: kDcxMaxDirectory bytes are
// enough). The magic has been seen.
DcxDirectory read_dcx_directory(const std::uint8_t* bytes, std::size_t size,
                                std::uint64_t file_size);

// The offsets a directory names, in page order, without checking them
// against a file's size: what a copy of a file that cannot seek reads to
// know how far the pages go. Empty when the entries do not end within the
// bytes given or name no page.
std::vector<std::uint32_t> dcx_offsets(const std::uint8_t* bytes,
                                       std::size_t size);

// The directory for pages written at these offsets.
std::vector<std::uint8_t> dcx_directory(
    const std::vector<std::uint32_t>& offsets);

}  // namespace edgecut

#endif  // EDGECUT_PCX_DCX_H_
