#ifndef EDGECUT_CROP_KEPT_ROWS_H_
#define EDGECUT_CROP_KEPT_ROWS_H_

#include <cstdint>

#include "crop/crop.h"
#include "pcx/byte_stream.h"
#include "pcx/pcx_header.h"

namespace edgecut {

// What the second pass keeps of each row of first_row..last_row: the input's
// byte columns first_column up to end_column as they stand; then, for a
// pixel crop, the byte at end_column with only its first tail_bits pixels
// (0: no such byte) and the rest background, and `fill` background bytes.
struct KeptRows {
  std::uint32_t first_column = 0, end_column = 0;
  std::uint32_t first_row = 0, last_row = 0;
  std::uint32_t tail_bits = 0;
  std::uint32_t fill = 0;
  std::uint8_t background = kWhiteByte;
};

// Decodes the input again from `from` (a row at or before first_row) and
// writes the kept rows, each coded by itself, after whatever `out` holds.
// False when the input held fewer rows than on the first pass.
bool copy_kept_rows(ByteReader& in, const PcxHeader& input_header,
                    const KeptRows& kept, const RowStart& from,
                    ByteWriter& out);

}  // namespace edgecut

#endif  // EDGECUT_CROP_KEPT_ROWS_H_
