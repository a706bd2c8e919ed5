#include <cstdint>
#include <limits>

#include "crop/crop.h"
#include "pcx/rle_decoder.h"

namespace edgecut {

RowStart data_start(const PcxHeader& input_header) {
  RowStart start;
  start.row = input_header.Ymin();
  return start;
}

ScanResult scan_borders(ByteReader& in, const PcxHeader& input_header) {
  ScanResult result;
  CropBox& box = result.box;
  result.first_row_start = data_start(input_header);
  const std::uint32_t bytes_per_line = input_header.BytesPerLine();
  const std::uint32_t last = input_header.Ymax();  // 32 bits: Ymax 65535 ends
  std::uint32_t row = input_header.Ymin();
  if (bytes_per_line == 0 || row > last) return result;  // no data at all

  RleDecoder decoder(in);
  decoder.reset();
  RowStart row_start = result.first_row_start;
  row_start.offset = in.tell();
  row_start.state = decoder.state();
  std::uint32_t column = 0;
  for (;;) {
    // Whole runs: a run may go on into the next rows.
    const RleDecoder::Run run =
        decoder.take(std::numeric_limits<std::uint32_t>::max());
    if (run.value < 0) {
      // Stopping here refuses at once a header that names billions of bytes
      // over a file that holds none of them.
      result.truncated = true;
      return result;
    }
    const std::uint32_t end = column + run.count;  // one past the run
    if (run.value != 0xFF) {
      if (box.empty()) result.first_row_start = row_start;
      std::uint32_t run_last_row = row;
      if (end <= bytes_per_line || row == last) {
        // Within the row; past the last row's end lies no image.
        const std::uint32_t run_last_column =
            end <= bytes_per_line ? end - 1 : bytes_per_line - 1;
        if (column < box.first_column) {
          box.first_column = static_cast<std::uint16_t>(column);
        }
        if (run_last_column > box.last_column) {
          box.last_column = static_cast<std::uint16_t>(run_last_column);
        }
      } else {
        // It holds the end of one row and the start of the next.
        box.first_column = 0;
        box.last_column = static_cast<std::uint16_t>(bytes_per_line - 1);
        const std::uint32_t rows_on = (end - 1) / bytes_per_line;
        run_last_row = rows_on > last - row ? last : row + rows_on;
      }
      if (row < box.first_row) box.first_row = static_cast<std::uint16_t>(row);
      if (run_last_row > box.last_row) {
        box.last_row = static_cast<std::uint16_t>(run_last_row);
      }
    }
    if (end < bytes_per_line) {
      column = end;
      continue;
    }
    const std::uint32_t rows_done = end / bytes_per_line;
    if (rows_done > last - row) return result;  // past the row Ymax
    row += rows_done;
    column = end % bytes_per_line;
    // The new row starts with the last `column` bytes of this run.
    row_start.offset = in.tell();
    row_start.state.run_value = run.value;
    row_start.state.run_remaining = static_cast<std::uint16_t>(column);
    row_start.row = row;
  }
}

}  // namespace edgecut
