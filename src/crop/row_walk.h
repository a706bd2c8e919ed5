#ifndef EDGECUT_CROP_ROW_WALK_H_
#define EDGECUT_CROP_ROW_WALK_H_

#include <algorithm>
#include <cstdint>

#include "crop/crop.h"
#include "pcx/pcx_header.h"
#include "pcx/rle_decoder.h"

namespace edgecut {

// A pass's place in the rows of the data, and the walk of a run across their
// ends, which every pass shares: the code does not mark rows, so a run goes
// on from one row into the next, and a pass stops after its last row.
struct RowWalk {
  RowWalk(std::uint32_t row_bytes, std::uint32_t first_row,
          std::uint32_t last_row)
      : bytes_per_line(row_bytes), last(last_row), row(first_row) {}
  // The whole data of a first pass, from first_row on.
  RowWalk(const PcxHeader& input_header, std::uint32_t first_row)
      : RowWalk(input_header.BytesPerLine(), first_row, input_header.Ymax()) {}

  // count copies of `value` from the column on, next_offset just past their
  // code: put(column, n) for each row's piece, end_row() at each row's end,
  // then begin_row(start) with where the next row's code starts (past this
  // run's, with what is left of it). False once the last row has ended;
  // left_over then holds the copies it did not reach.
  template <typename Put, typename EndRow, typename BeginRow>
  bool across_rows(ByteValue value, std::uint32_t count,
                   std::uint64_t next_offset, Put put, EndRow end_row,
                   BeginRow begin_row) {
    std::uint32_t left = count;
    for (;;) {
      const std::uint32_t take = std::min(left, bytes_per_line - column);
      put(column, take);
      column += take;
      left -= take;
      if (column != bytes_per_line) return true;
      if (!row_ended(end_row)) {
        left_over = left;
        return false;
      }
      begin_row(row_start(next_offset, value, left));
      if (left == 0) return true;
    }
  }

  enum class Moved { kSameRow, kNextRow, kDone };

  // The column moves on by n data bytes, over whatever row ends they pass,
  // without a step for each: still in this row, in a later one, or past the
  // end of the last (done).
  Moved advance(std::uint32_t n) {
    const std::uint32_t end = column + n;
    if (end < bytes_per_line) {
      column = end;
      return Moved::kSameRow;
    }
    const std::uint32_t rows_done = end / bytes_per_line;
    if (rows_done > last - row) {
      done = true;
      return Moved::kDone;
    }
    row += rows_done;
    column = end % bytes_per_line;
    return Moved::kNextRow;
  }

  // The column has reached the row's end: end_row(), then on to the next
  // row; false, and done, once it was the last.
  template <typename EndRow>
  bool row_ended(EndRow end_row) {
    end_row();
    if (row == last) {
      done = true;
      return false;
    }
    column = 0;
    ++row;
    return true;
  }

  // Steps to the next row, whose code starts at `offset` with `left` copies
  // of `value` still due there: its start.
  RowStart next_row(std::uint64_t offset, ByteValue value, std::uint32_t left) {
    ++row;
    return row_start(offset, value, left);
  }

  // Where the row under way starts: at `offset`, with `left` copies of
  // `value` still due there.
  RowStart row_start(std::uint64_t offset, ByteValue value,
                     std::uint32_t left) const {
    RowStart start;
    start.offset = offset;
    start.state.run_value = value;
    start.state.run_remaining = static_cast<std::uint16_t>(left);
    start.row = row;
    return start;
  }

  const std::uint32_t bytes_per_line;
  const std::uint32_t last;  // 32 bits: Ymax 65535 ends
  std::uint32_t row;
  std::uint32_t column = 0;
  bool done = false;            // the last row has ended
  std::uint32_t left_over = 0;  // of the run that ended it (across_rows)
};

}  // namespace edgecut

#endif  // EDGECUT_CROP_ROW_WALK_H_
