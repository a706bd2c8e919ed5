#include <algorithm>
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
                  const CropBox& box, const RowStart& from, ByteWriter& out) {
  // A blank page keeps its own header and all of its rows: the box formulas
  // would give a window with Ymin after Ymax and no data, which no reader
  // takes.
  std::uint32_t first_column = box.first_column;
  std::uint32_t end_column = box.last_column + 1u;
  std::uint32_t first_row = box.first_row;
  std::uint32_t last_row = box.last_row;
  PcxHeader output_header = input_header;
  const std::uint32_t bytes_per_line = input_header.BytesPerLine();
  if (box.empty()) {
    first_column = 0;
    end_column = bytes_per_line;
    first_row = input_header.Ymin();
    last_row = input_header.Ymax();
  } else {
    output_header = crop_header(input_header, box);
  }
  out.write(output_header.bytes().data(), PcxHeader::kSize);

  if (!in.seek(from.offset)) return false;
  RleDecoder decoder(in);
  decoder.set_state(from.state);
  RleEncoder encoder(out);
  // 32-bit rows, so that a last row of 65535 ends the loop.
  for (std::uint32_t row = from.row; row <= last_row; ++row) {
    const bool kept = row >= first_row;
    for (std::uint32_t column = 0; column < bytes_per_line;) {
      // Runs are cut at the row's end, and dropped columns are decoded too:
      // only counting them finds where the kept ones start.
      const RleDecoder::Run run = decoder.take(bytes_per_line - column);
      if (run.value < 0) return false;  // the scan saw it all: the file shrank
      const std::uint32_t end = column + run.count;
      const std::uint32_t lo = std::max(column, first_column);
      const std::uint32_t hi = std::min(end, end_column);
      if (kept && lo < hi) encoder.put_run(run.value, hi - lo);
      column = end;
    }
    encoder.put(-1);
  }
  return true;
}

}  // namespace edgecut
