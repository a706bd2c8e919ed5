#include <cstdint>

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

  // Marks content in columns from..to of the current row. Rows only grow,
  // so the first content gives first_row and every later one last_row.
  auto widen = [&](std::uint32_t from, std::uint32_t to) {
    if (box.empty()) {
      result.first_row_start = row_start;
      box.first_row = static_cast<std::uint16_t>(row);
    }
    if (from < box.first_column)
      box.first_column = static_cast<std::uint16_t>(from);
    if (to > box.last_column) box.last_column = static_cast<std::uint16_t>(to);
    box.last_row = static_cast<std::uint16_t>(row);
  };

  // Whole runs: a run may go on into the next rows.
  decoder.for_each_run([&](ByteValue value, std::uint32_t count,
                           std::uint64_t next_offset) -> RleDecoder::Step {
    if (value < 0) {
      // Stopping here refuses at once a header that names billions of bytes
      // over a file that holds none of them.
      result.truncated = true;
      return {0, false};
    }
    const std::uint32_t end = column + count;  // one past the run
    if (end < bytes_per_line) {
      if (value != 0xFF) widen(column, end - 1);
      column = end;
      return {count, true};
    }
    // The run reaches the end of the row, and perhaps goes on.
    const std::uint32_t rows_on = (end - 1) / bytes_per_line;
    if (value != 0xFF) {
      if (rows_on == 0 || row == last) {
        widen(column, bytes_per_line - 1);  // past the last row is no image
      } else {
        // It holds the end of one row and the start of the next.
        widen(0, bytes_per_line - 1);
        const std::uint32_t run_last_row =
            rows_on > last - row ? last : row + rows_on;
        box.last_row = static_cast<std::uint16_t>(run_last_row);
      }
    }
    const std::uint32_t rows_done = end / bytes_per_line;
    if (rows_done > last - row) return {count, false};  // past the row Ymax
    row += rows_done;
    column = end % bytes_per_line;
    // The new row starts with the last `column` bytes of this run.
    row_start.offset = next_offset;
    row_start.state.run_value = value;
    row_start.state.run_remaining = static_cast<std::uint16_t>(column);
    row_start.row = row;
    return {count, true};
  });
  return result;
}

}  // namespace edgecut
