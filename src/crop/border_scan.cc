#include <cstdint>

#include "crop/crop.h"
#include "pcx/rle_decoder.h"

namespace edgecut {

RowStart data_start(const PcxHeader& input_header) {
  RowStart start;
  start.row = input_header.Ymin();
  return start;
}

ScanResult scan_borders(ByteReader& in, const PcxHeader& input_header,
                        std::uint8_t background) {
  ScanResult result;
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

  // The box in locals, which stay in registers on the hot path.
  bool found = false;
  std::uint32_t first_column = 0xFFFF, last_column = 0;
  std::uint32_t first_row = 0xFFFF, last_row = 0;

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
    if (value != background) {
      // Content in columns from..to of this row, and perhaps rows below.
      std::uint32_t from = column;
      std::uint32_t to = end - 1;
      std::uint32_t to_row = row;
      if (end > bytes_per_line) {
        to = bytes_per_line - 1;  // past the last row is no image
        if (row != last) {
          // It holds the end of one row and the start of the next.
          from = 0;
          const std::uint32_t rows_on = (end - 1) / bytes_per_line;
          to_row = rows_on > last - row ? last : row + rows_on;
        }
      }
      // Rows only grow: the first content gives first_row, the last last_row.
      if (!found) {
        found = true;
        result.first_row_start = row_start;
        first_row = row;
      }
      if (from < first_column) first_column = from;
      if (to > last_column) last_column = to;
      last_row = to_row;
    }
    if (end < bytes_per_line) {
      column = end;
      return {count, true};
    }
    // The run reaches the end of the row, and perhaps goes on.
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
  if (found) {
    result.box.first_column = static_cast<std::uint16_t>(first_column);
    result.box.last_column = static_cast<std::uint16_t>(last_column);
    result.box.first_row = static_cast<std::uint16_t>(first_row);
    result.box.last_row = static_cast<std::uint16_t>(last_row);
  }
  return result;
}

}  // namespace edgecut
