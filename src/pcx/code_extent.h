#ifndef EDGECUT_PCX_CODE_EXTENT_H_
#define EDGECUT_PCX_CODE_EXTENT_H_

#include <cstddef>
#include <cstdint>

#include "pcx/pcx_header.h"

namespace edgecut {

// The data bytes of the image a header describes: BytesPerLine for every row
// from Ymin through Ymax, none when Ymin is past Ymax.
inline std::uint64_t image_data_size(const PcxHeader& header) {
  if (header.Ymin() > header.Ymax()) return 0;
  const std::uint64_t rows = header.Ymax() - header.Ymin() + 1u;
  return rows * header.BytesPerLine();
}

// Finds where the code of a known number of data bytes ends while the code
// streams past in blocks, without decoding it into anything: the last code
// byte needed is the one that completes the data (a run's value byte when a
// run does). Code bytes are as in rle_decoder.h.
class CodeExtent {
 public:
  explicit CodeExtent(std::uint64_t data_bytes) : remaining(data_bytes) {}

  // How many of the size bytes at code still belong to the image's code:
  // size, or fewer once the data is complete.
  std::size_t take(const std::uint8_t* code, std::size_t size) {
    std::size_t i = 0;
    while (i < size && !complete()) {
      const std::uint8_t b = code[i++];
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

  // The data bytes the code so far falls short of.
  std::uint64_t missing() const { return remaining; }

 private:
  std::uint64_t remaining;
  std::uint64_t run = 0;
  bool value_due = false;  // the last byte was a run header
};

}  // namespace edgecut

#endif  // EDGECUT_PCX_CODE_EXTENT_H_
