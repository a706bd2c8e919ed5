#include <cstdint>

#include "crop/crop.h"
#include "pcx/rle_decoder.h"
#include "pcx/rle_encoder.h"

namespace edgecut {

PcxHeader crop_header(const PcxHeader& input_header, const CropBox& box) {
  PcxHeader out = input_header;
  const std::uint16_t xmin = input_header.Xmin();
  // The window is cut at byte boundaries, so the right edge is the last pixel
  // of the last byte kept, even past the old Xmax.
  out.set_Xmax(static_cast<std::uint16_t>(box.last_column * 8 + xmin + 7));
  out.set_Xmin(static_cast<std::uint16_t>(xmin + box.first_column * 8));
  out.set_Ymin(box.first_row);
  out.set_Ymax(box.last_row);
  out.set_BytesPerLine(
      static_cast<std::uint16_t>(box.last_column - box.first_column + 1));
  return out;
}

bool copy_cropped(ByteReader& in, const PcxHeader& input_header,
                  const CropBox& box, ByteWriter& out) {
  // A blank page keeps its own header and all of its rows: the box formulas
  // would give a window with Ymin after Ymax and no data, which no reader
  // takes.
  CropBox keep = box;
  PcxHeader output_header = input_header;
  if (box.empty()) {
    keep.first_column = 0;
    keep.last_column = static_cast<std::uint16_t>(input_header.BytesPerLine() - 1);
    keep.first_row = input_header.Ymin();
    keep.last_row = input_header.Ymax();
  } else {
    output_header = crop_header(input_header, box);
  }
  out.write(output_header.bytes().data(), PcxHeader::kSize);

  if (!in.seek(PcxHeader::kSize)) return false;
  RleDecoder decoder(in);
  decoder.reset();
  RleEncoder encoder(out);
  const std::uint32_t bytes_per_line = input_header.BytesPerLine();
  const std::uint32_t last = input_header.Ymax();
  for (std::uint32_t row = input_header.Ymin(); row <= last; ++row) {
    const bool row_kept = row >= keep.first_row && row <= keep.last_row;
    for (std::uint32_t column = 0; column < bytes_per_line; ++column) {
      const ByteValue v = decoder.next();
      // The scan saw every byte, so the file changed under us.
      if (v < 0) return false;
      if (row_kept && column >= keep.first_column &&
          column <= keep.last_column) {
        encoder.put(v);
      }
    }
    encoder.put(-1);
  }
  return true;
}

}  // namespace edgecut
