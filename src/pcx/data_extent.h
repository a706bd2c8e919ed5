#ifndef EDGECUT_PCX_DATA_EXTENT_H_
#define EDGECUT_PCX_DATA_EXTENT_H_

#include <cstddef>
#include <cstdint>

#include "pcx/pcx_header.h"

namespace edgecut {

// The data bytes of the image a header describes: BytesPerLine for every
// plane of every row from Ymin through Ymax (a page of colours has
// NPlanes of them, every other one), none when Ymin is past Ymax.
inline std::uint64_t image_data_size(const PcxHeader& header) {
  if (header.Ymin() > header.Ymax()) return 0;
  const std::uint64_t rows = header.Ymax() - header.Ymin() + 1u;
  const std::uint64_t planes =
      page_kind(header) == PageKind::kColours ? header.NPlanes() : 1u;
  return rows * planes * header.BytesPerLine();
}

// Finds where the stored data of a known number of data bytes ends while it
// streams past in blocks, without decoding it into anything. Rows stored
// without code end after that many bytes; run-length code ends with the
// code byte that completes the data (a run's value byte when a run does),
// code bytes as in rle_decoder.h.
class DataExtent {
 public:
  explicit DataExtent(const PcxHeader& header)
      : DataExtent(image_data_size(header), row_coding(header)) {}
  DataExtent(std::uint64_t data_bytes, RowCoding coding)
      : remaining(data_bytes), raw(coding == RowCoding::kRaw) {}

  // How many of the size bytes at data still belong to the image: size, or
  // fewer once the image is complete.
  std::size_t take(const std::uint8_t* data, std::size_t size) {
    if (raw) {
      const std::size_t n =
          remaining < size ? static_cast<std::size_t>(remaining) : size;
      remaining -= n;
      return n;
    }
    std::size_t i = 0;
    while (i < size && !complete()) {
      const std::uint8_t b = data[i++];
      if (value_due) {
        value_due = false;
        remaining -= run < remaining ? run : remaining;
      } else if ((b & 0xC0) == 0xC0) {
        value_due = true;
        run = b & 0x3Fu;
      } else {
        --remaining;
      }
    }
    return i;
  }

  bool complete() const { return remaining == 0 && !value_due; }

  // The data bytes what was taken so far falls short of.
  std::uint64_t missing() const { return remaining; }

 private:
  std::uint64_t remaining;
  bool raw;
  std::uint64_t run = 0;
  bool value_due = false;  // the last byte was a run header
};

}  // namespace edgecut

#endif  // EDGECUT_PCX_DATA_EXTENT_H_
