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
  RleEncoder encoder(out);
  std::uint32_t row = from.row;
  if (bytes_per_line == 0) {  // rows without bytes: nothing to decode
    for (; row <= last_row; ++row) encoder.put(-1);
    return true;
  }
  if (row > last_row) return true;

  RleDecoder decoder(in);
  decoder.set_state(from.state);
  std::uint32_t column = 0;
  bool row_kept = row >= first_row;
  bool complete = false;
  // Runs are cut at row ends; dropped columns are decoded too, since only
  // counting them finds where the kept ones start.
  decoder.for_each_run([&](ByteValue value, std::uint32_t count,
                           std::uint64_t) -> RleDecoder::Step {
    if (value < 0) return {0, false};  // the scan saw it all: the file shrank
    // Most runs lie inside the kept columns of a kept row.
    if (row_kept && column >= first_column && column + count < end_column) {
      encoder.put_run(value, count);
      column += count;
      return {count, true};
    }
    std::uint32_t left = count;
    for (;;) {
      const std::uint32_t room = bytes_per_line - column;
      const std::uint32_t piece = left < room ? left : room;
      if (row_kept) {
        const std::uint32_t lo = column > first_column ? column : first_column;
        const std::uint32_t end = column + piece;
        const std::uint32_t hi = end < end_column ? end : end_column;
        if (lo < hi) encoder.put_run(value, hi - lo);
      }
      left -= piece;
      column += piece;
      if (column == bytes_per_line) {
        encoder.put(-1);
        column = 0;
        if (row == last_row) {
          complete = true;
          return {count - left, false};
        }
        ++row;
        row_kept = row >= first_row;
      }
      if (left == 0) return {count, true};
    }
  });
  return complete;
}

}  // namespace edgecut
