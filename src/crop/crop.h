#ifndef EDGECUT_CROP_CROP_H_
#define EDGECUT_CROP_CROP_H_

#include <cstdint>

#include "pcx/byte_stream.h"
#include "pcx/pcx_header.h"
#include "pcx/rle_decoder.h"

namespace edgecut {

// The box of non-white bytes: byte columns from 0 at the start of a row, and
// row numbers as the header counts them, from Ymin. It starts inverted, so an
// image without content leaves first_row > last_row.
struct CropBox {
  std::uint16_t first_column = 0xFFFF;
  std::uint16_t last_column = 0;
  std::uint16_t first_row = 0xFFFF;
  std::uint16_t last_row = 0;

  bool empty() const { return first_row > last_row; }

  friend bool operator==(const CropBox& a, const CropBox& b) {
    return a.first_column == b.first_column && a.last_column == b.last_column &&
           a.first_row == b.first_row && a.last_row == b.last_row;
  }
};

// Where a row's data begins in the code: the stream offset and the decoder's
// state there (a row may start inside a run), so a pass can start at that row
// without decoding the rows before it.
struct RowStart {
  std::uint64_t offset = PcxHeader::kSize;
  RleDecoder::State state;
  std::uint32_t row = 0;
};

// The start of the image data: row Ymin at offset 128.
RowStart data_start(const PcxHeader& input_header);

struct ScanResult {
  CropBox box;
  // The data ended (or failed to read) before the rows the header names.
  bool truncated = false;
  // Where the box's first row begins; the data's start for an empty box.
  RowStart first_row_start;
};

// The byte of eight background pixels: white (set bits) unless told.
constexpr std::uint8_t kWhiteByte = 0xFF;
constexpr std::uint8_t kBlackByte = 0x00;

// First pass: decodes every row from the stream's position (the first code
// byte) and finds the box of bytes other than `background`, a run at a time.
// Stops at the first missing byte.
ScanResult scan_borders(ByteReader& in, const PcxHeader& input_header,
                        std::uint8_t background = kWhiteByte);

// The header of the cropped image: the input's, with the window moved to the
// box's whole byte columns and rows. Arithmetic wraps at 16 bits.
PcxHeader crop_header(const PcxHeader& input_header, const CropBox& box);

// Second pass: writes the output header and the box's rows, each row coded
// by itself, decoding the input again from `from` (a row at or before the
// box's first row) up to the box's last row. An image without content is
// written whole under its own header. False when the input held fewer rows
// than on the first pass; the caller asks the streams' failed().
bool copy_cropped(ByteReader& in, const PcxHeader& input_header,
                  const CropBox& box, const RowStart& from, ByteWriter& out);

}  // namespace edgecut

#endif  // EDGECUT_CROP_CROP_H_
