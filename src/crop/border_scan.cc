#include <cstdint>

#include "crop/crop.h"
#include "crop/first_pass.h"
#include "crop/row_walk.h"
#include "pcx/code_scan.h"
#include "pcx/rle_decoder.h"

namespace edgecut {
namespace {

// The first pass's state: where the data stands and the box so far, in
// locals that stay in registers on the hot paths. It takes runs (the
// run-at-a-time path, and blocks the fast paths leave) and whole blocks.
class BorderScan {
 public:
  // The scan starts from `start`; without content it gives the data's start.
  BorderScan(const PcxHeader& input_header, std::uint8_t background_byte,
             const RowStart& start)
      : background(background_byte),
        walk(input_header, start.row),
        row_start(start),
        first_row_start(data_start(input_header)) {}

  // count (1 or more) copies of value, next_offset just past their code.
  // False once the rows are done.
  bool run(ByteValue value, std::uint32_t count, std::uint64_t next_offset) {
    const Moved moved = advance(count, value != background);
    if (moved == Moved::kNextRow) {
      // The new row starts with the last `column` bytes of this run.
      set_row_start(next_offset, value, walk.column);
    }
    return moved != Moved::kDone;
  }

  bool block(const CodeBlock& b, const std::uint8_t* code,
             std::uint64_t offset) {
    if (b.content == 0) {
      const Snapshot before{walk.row, walk.column};
      const Moved moved = advance(b.data, false);
      // Where the new row starts matters only until the first content; it
      // is found by a walk over the block then, if ever.
      if (moved == Moved::kNextRow && !found) {
        row_start_pending = true;
        pending_block = b;
        pending_code = code;
        pending_offset = offset;
        pending_from = before;
      }
      return moved != Moved::kDone;
    }
    if (b.background == 0) return advance(b.data, true) != Moved::kDone;
    if (walk.column + b.data <= walk.bytes_per_line) {
      // Within the row: the content lies between the lead and the trail.
      mark(walk.column + b.lead, std::uint32_t{b.data} - b.lead - b.trail);
      return advance(b.data, false) != Moved::kDone;
    }
    return units(b, code, offset);
  }

  // Before the buffer moves on, a row start still to be found is found.
  void leave_buffer() { find_row_start(); }

  void end() { truncated = true; }

  ScanResult result() const {
    ScanResult r;
    r.truncated = truncated;
    r.first_row_start = first_row_start;
    if (found) {
      r.box.first_x = 8u * first_column;
      r.box.last_x = 8u * last_column + 7u;
      r.box.first_row = static_cast<std::uint16_t>(first_row);
      r.box.last_row = static_cast<std::uint16_t>(last_row);
    }
    return r;
  }

 private:
  using Moved = RowWalk::Moved;
  struct Snapshot {
    std::uint32_t row;
    std::uint32_t column;
  };

  // Steps over count data bytes, content or not.
  Moved advance(std::uint32_t count, bool content) {
    if (content) mark(walk.column, count);
    return walk.advance(count);
  }

  // Content in count (1 or more) bytes from column `from` of this row on.
  void mark(std::uint32_t from, std::uint32_t count) {
    const std::uint32_t end = from + count;
    std::uint32_t to = end - 1;
    std::uint32_t to_row = walk.row;
    if (end > walk.bytes_per_line) {
      to = walk.bytes_per_line - 1;  // past the last row is no image
      if (walk.row != walk.last) {
        // They hold the end of one row and the start of the next.
        from = 0;
        const std::uint32_t rows_on = (end - 1) / walk.bytes_per_line;
        to_row =
            rows_on > walk.last - walk.row ? walk.last : walk.row + rows_on;
      }
    }
    // Rows only grow: the first content gives first_row, the last last_row.
    if (!found) {
      find_row_start();
      found = true;
      first_row_start = row_start;
      first_row = walk.row;
    }
    if (from < first_column) first_column = from;
    if (to > last_column) last_column = to;
    last_row = to_row;
  }

  void set_row_start(std::uint64_t offset, ByteValue value,
                     std::uint32_t remaining) {
    row_start.offset = offset;
    row_start.state.run_value = value;
    row_start.state.run_remaining = static_cast<std::uint16_t>(remaining);
    row_start.row = walk.row;
    row_start_pending = false;
  }

  // A block across a row end with content and background: the units up to
  // the row end go in one step, with their content between its first and
  // last byte, and a run across the row end goes the plain way.
  bool units(const CodeBlock& b, const std::uint8_t* code,
             std::uint64_t offset) {
    std::uint64_t left = b.headers | b.literals;
    std::uint32_t data_left = b.data;  // of the units in `left`
    while (left != 0) {
      const std::uint32_t room = walk.bytes_per_line - walk.column;
      if (data_left < room) return rest_of_row(b, code, left, data_left);
      std::uint32_t sum = 0;
      std::uint32_t from = 0xFFFF;
      std::uint32_t to = 0;
      unsigned last_unit = 64;
      std::uint64_t rest = left;
      // Stop at the row end, so that the row starts just past its last run.
      for (; rest != 0 && sum != room; rest &= rest - 1) {
        const auto i = static_cast<unsigned>(__builtin_ctzll(rest));
        const std::uint32_t count = unit_count(code, b.headers, i);
        if (count > room - sum) break;
        if ((b.content >> i & 1) != 0) {
          if (from == 0xFFFF) from = sum;
          to = sum + count;
        }
        sum += count;
        last_unit = i;
      }
      if (rest != left) {
        left = rest;
        data_left -= sum;
        if (from != 0xFFFF) mark(walk.column + from, to - from);
        const Moved moved = advance(sum, false);
        if (moved == Moved::kDone) return false;
        if (moved == Moved::kNextRow) {
          const unsigned end = last_unit + 1 + (b.headers >> last_unit & 1);
          set_row_start(offset + end, unit_value(code, b.headers, last_unit),
                        0);
        }
        continue;
      }
      // A run across the row end.
      const auto i = static_cast<unsigned>(__builtin_ctzll(left));
      left &= left - 1;
      data_left -= code[i] & 0x3Fu;
      if (!run(code[i + 1], code[i] & 0x3Fu, offset + i + 2)) return false;
    }
    return true;
  }

  // The units `left` of a block, data_left bytes that end before the row
  // does, the block's last content unit among them if any: their content
  // ends the block's trail before their end, so only the units before the
  // first content unit are counted.
  bool rest_of_row(const CodeBlock& b, const std::uint8_t* code,
                   std::uint64_t left, std::uint32_t data_left) {
    const std::uint64_t content = b.content & left;
    if (content != 0) {
      std::uint32_t from = 0;
      for (std::uint64_t rest = left & before_first_unit(content); rest != 0;
           rest &= rest - 1) {
        from += unit_count(code, b.headers,
                           static_cast<unsigned>(__builtin_ctzll(rest)));
      }
      mark(walk.column + from, data_left - b.trail - from);
    }
    return advance(data_left, false) != Moved::kDone;
  }

  static std::uint64_t before_first_unit(std::uint64_t units) {
    return (units & (0 - units)) - 1;
  }

  // The start of the row that the last background block crossed into, by
  // walking that block a unit at a time.
  void find_row_start() {
    if (!row_start_pending) return;
    row_start_pending = false;
    const CodeBlock& b = pending_block;
    std::uint32_t r = pending_from.row;
    std::uint32_t c = pending_from.column;
    if (b.uniform) {
      // Runs of 63: the last row end falls in the run `unit`.
      const std::uint32_t first_end = walk.bytes_per_line - c;
      const std::uint32_t rows = 1 + (b.data - first_end) / walk.bytes_per_line;
      const std::uint32_t at = first_end + (rows - 1) * walk.bytes_per_line;
      const std::uint32_t unit = (at - 1) / 63;
      row_start.offset = pending_offset + 2 * (unit + 1);
      row_start.state.run_value = pending_code[1];
      row_start.state.run_remaining =
          static_cast<std::uint16_t>(63 * (unit + 1) - at);
      row_start.row = r + rows;
      return;
    }
    for (std::uint64_t left = b.headers | b.literals; left != 0;
         left &= left - 1) {
      const auto i = static_cast<unsigned>(__builtin_ctzll(left));
      const std::uint32_t count = unit_count(pending_code, b.headers, i);
      c += count;
      if (count == 0 || c < walk.bytes_per_line) continue;
      r += c / walk.bytes_per_line;
      c %= walk.bytes_per_line;
      const unsigned end = i + 1 + (b.headers >> i & 1);
      row_start.offset = pending_offset + end;
      row_start.state.run_value = unit_value(pending_code, b.headers, i);
      row_start.state.run_remaining = static_cast<std::uint16_t>(c);
      row_start.row = r;
    }
  }

  const std::uint8_t background;
  RowWalk walk;  // the row and column under way
  RowStart row_start;

  bool found = false;
  bool truncated = false;
  std::uint32_t first_column = 0xFFFF, last_column = 0;
  std::uint32_t first_row = 0xFFFF, last_row = 0;
  RowStart first_row_start;

  // A background block that crossed into a new row before any content:
  // where that row starts is found from it when needed.
  bool row_start_pending = false;
  CodeBlock pending_block;
  const std::uint8_t* pending_code = nullptr;
  std::uint64_t pending_offset = 0;
  Snapshot pending_from{0, 0};
};

}  // namespace

RowStart data_start(const PcxHeader& input_header) {
  RowStart start;
  start.row = input_header.Ymin();
  return start;
}

ScanResult scan_borders(ByteReader& in, const PcxHeader& input_header,
                        std::uint8_t background) {
  return first_pass(in, input_header, background, [&](const RowStart& from) {
    return BorderScan(input_header, background, from);
  });
}

}  // namespace edgecut
