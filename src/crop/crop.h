#ifndef EDGECUT_CROP_CROP_H_
#define EDGECUT_CROP_CROP_H_

#include <cstdint>

#include "pcx/byte_stream.h"
#include "pcx/pcx_header.h"
#include "pcx/rle_decoder.h"

namespace edgecut {

// The one box of the crop, from the first pass to the output header: pixel
// columns from 0 at the start of a row, and row numbers as the header counts
// them, from Ymin. It starts inverted, so the box of no content is empty.
// In bytes the box is whole bytes (whole_bytes): pixel x lies in byte
// x / 8.
struct PixelBox {
  std::uint32_t first_x = 0xFFFFFFFF;
  std::uint32_t last_x = 0;
  std::uint16_t first_row = 0xFFFF;
  std::uint16_t last_row = 0;

  bool empty() const { return first_row > last_row || first_x > last_x; }

  friend bool operator==(const PixelBox& a, const PixelBox& b) {
    return a.first_x == b.first_x && a.last_x == b.last_x &&
           a.first_row == b.first_row && a.last_row == b.last_row;
  }
};

// The box rounded out to whole bytes, the byte crop's unit; an empty box
// stays empty.
inline PixelBox whole_bytes(PixelBox b) {
  if (b.empty()) return PixelBox();
  b.first_x &= ~7u;
  b.last_x |= 7u;
  return b;
}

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

// What a first pass found.
struct ScanResult {
  PixelBox box;
  // The data ended (or failed to read) before the rows the header names.
  bool truncated = false;
  // The box-only pass: data bytes other than the background's, counted at
  // least (a run past the last row all of it), for a cheap bound on how many
  // pixels are not background.
  std::uint64_t content_bytes = 0;
  // Where the box's first row begins; the data's start for an empty box.
  RowStart first_row_start;
};

// The byte of eight background pixels: white (set bits) unless told.
constexpr std::uint8_t kWhiteByte = 0xFF;
constexpr std::uint8_t kBlackByte = 0x00;

// First pass: decodes every row from the stream's position (the first code
// byte) and finds the box of bytes other than `background`, in whole bytes,
// a run at a time. Stops at the first missing byte.
ScanResult scan_borders(ByteReader& in, const PcxHeader& input_header,
                        std::uint8_t background = kWhiteByte);

// The header of the cropped image: the input's, with the window moved to the
// box's whole bytes and rows. Arithmetic wraps at 16 bits.
PcxHeader crop_header(const PcxHeader& input_header, const PixelBox& box);

// Second pass: writes the output header and the box's rows, each row coded
// by itself, decoding the input again from `from` (a row at or before the
// box's first row) up to the box's last row. An image without content is
// written whole under its own header. False when the input held fewer rows
// than on the first pass; the caller asks the streams' failed().
// The box is in whole bytes.
bool copy_cropped(ByteReader& in, const PcxHeader& input_header,
                  const PixelBox& box, const RowStart& from, ByteWriter& out);

}  // namespace edgecut

#endif  // EDGECUT_CROP_CROP_H_
