#include <algorithm>
#include <cstdint>

#include "crop/first_pass.h"
#include "crop/pixel_crop.h"
#include "crop/row_walk.h"
#include "pcx/code_scan.h"
#include "pcx/rle_decoder.h"

namespace edgecut {
namespace {

// Bit 7 is pixel 0 of a byte, so the leftmost set bit is the leading one.
std::uint32_t first_pixel(std::uint32_t bits) {
  return static_cast<std::uint32_t>(__builtin_clz(bits)) - 24u;
}
std::uint32_t last_pixel(std::uint32_t bits) {
  return 7u - static_cast<std::uint32_t>(__builtin_ctz(bits));
}

// The window in byte columns: `whole` columns of eight window pixels, then,
// when W is not a multiple of 8, one column whose window pixels are `tail`.
struct Window {
  explicit Window(std::uint32_t pixels)
      : whole(pixels / 8u),
        tail(high_bits(pixels % 8u)),
        end(whole + (tail != 0 ? 1u : 0u)) {}

  // The first content pixel of a run from column `from` on in one row, for
  // bits that differ from the background's by `diff` (not 0); false when the
  // run holds none.
  bool leftmost(std::uint32_t from, std::uint32_t diff,
                std::uint32_t* x) const {
    if (from < whole) {
      *x = 8u * from + first_pixel(diff);
      return true;
    }
    if (from != whole || (diff & tail) == 0) return false;
    *x = 8u * from + first_pixel(diff & tail);
    return true;
  }
  // The last one before column `to` (which may lie past the row's end),
  // where leftmost found content.
  std::uint32_t rightmost(std::uint32_t to, std::uint32_t diff) const {
    const std::uint32_t last = (to < end ? to : end) - 1u;
    if (last < whole) return 8u * last + last_pixel(diff);
    if ((diff & tail) != 0) return 8u * last + last_pixel(diff & tail);
    return 8u * (last - 1u) + last_pixel(diff);  // a whole byte before it
  }

  std::uint32_t whole;
  std::uint32_t tail;
  std::uint32_t end;  // one past the last column with a window pixel
};

// The first pass's state for a box alone: the first and last pixel of
// content in each row, none of the others. It takes runs (the run-at-a-time
// path, and blocks the fast paths leave) and whole blocks.
class BoxScan {
 public:
  BoxScan(const PcxHeader& input_header, std::uint8_t background_byte,
          std::uint32_t width, const RowStart& start)
      : background(background_byte),
        window(width),
        // Rows without bytes never get here; 1 keeps every division sound.
        walk(std::max<std::uint32_t>(input_header.BytesPerLine(), 1), start.row,
             input_header.Ymax()),
        row_start(start),
        first_row_start(data_start(input_header)) {}

  // count (1 or more) copies of value, next_offset just past their code.
  // False once the rows are done.
  bool run(ByteValue value, std::uint32_t count, std::uint64_t next_offset) {
    const std::uint32_t end = walk.column + count;  // one past the run
    if (value != background) {
      // A block's own runs are counted with the block.
      if (!in_block) content_bytes += count;
      const auto diff = static_cast<std::uint32_t>(value ^ background);
      if (end <= window.whole) {
        // Most content runs lie in whole window bytes of one row: every byte
        // holds content, the first and last give the edges.
        found_in(walk.row);
        widen_x(8u * walk.column + first_pixel(diff),
                8u * (end - 1u) + last_pixel(diff));
      } else {
        // The run reaches fill bits or bytes, or goes on into later rows.
        const std::uint32_t here =
            end < walk.bytes_per_line ? end : walk.bytes_per_line;
        std::uint32_t left = 0;
        if (window.leftmost(walk.column, diff, &left)) {
          found_in(walk.row);
          widen_x(left, window.rightmost(here, diff));
        }
        if (end > walk.bytes_per_line && walk.row != walk.last) {
          // Rows row+1..to_row start with this run; past a row's end, the
          // columns it reaches there are the whole row.
          const std::uint32_t rows_on = (end - 1u) / walk.bytes_per_line;
          const std::uint32_t to_row =
              rows_on > walk.last - walk.row ? walk.last : walk.row + rows_on;
          const std::uint32_t reach = end - walk.bytes_per_line;
          if (window.leftmost(0, diff, &left)) {
            if (!found) {
              found = true;
              first_row_start.offset = next_offset;
              first_row_start.state.run_value = value;
              first_row_start.state.run_remaining =
                  static_cast<std::uint16_t>(end - walk.bytes_per_line);
              first_row_start.row = walk.row + 1u;
              first_row = walk.row + 1u;
            }
            last_row = to_row;
            widen_x(left, window.rightmost(reach, diff));
          }
        }
      }
    }
    const RowWalk::Moved moved = walk.advance(count);
    if (moved != RowWalk::Moved::kNextRow) {
      return moved == RowWalk::Moved::kSameRow;
    }
    // The new row starts with the last `column` bytes of this run.
    row_start.offset = next_offset;
    row_start.state.run_value = value;
    row_start.state.run_remaining = static_cast<std::uint16_t>(walk.column);
    row_start.row = walk.row;
    row_start_pending = false;
    return true;
  }

  bool block(const CodeBlock& b, const std::uint8_t* code,
             std::uint64_t offset) {
    content_bytes += b.content_data;
    in_block = true;
    const bool more = block_units(b, code, offset);
    in_block = false;
    return more;
  }

 private:
  bool block_units(const CodeBlock& b, const std::uint8_t* code,
                   std::uint64_t offset) {
    const std::uint32_t end = walk.column + b.data;
    // Inside the whole window bytes of one row (to its very end when it
    // holds content, as the row start then matters no more): only the first
    // and the last content unit can widen the box.
    if (end <= window.whole && (end < walk.bytes_per_line || b.content != 0)) {
      if (b.content != 0) {
        const bool mixed = b.background != 0;
        const std::uint32_t lead = mixed ? b.lead : 0u;
        const std::uint32_t trail = mixed ? b.trail : 0u;
        const auto i = static_cast<unsigned>(__builtin_ctzll(b.content));
        const auto j = 63u - static_cast<unsigned>(__builtin_clzll(b.content));
        found_in(walk.row);
        widen_x(8u * (walk.column + lead) + edge_first_of(code, b.headers, i),
                8u * (end - trail - 1u) + edge_last_of(code, b.headers, j));
      }
      if (end < walk.bytes_per_line) {
        walk.column = end;
        return true;
      }
      return walk.advance(b.data) != RowWalk::Moved::kDone;
    }
    if (b.content == 0) {
      const Snapshot before{walk.row, walk.column};
      const RowWalk::Moved moved = walk.advance(b.data);
      // Where the new row starts matters only until the first content; it
      // is found by a walk over the block then, if ever. Sparse page
      // (block.pcx), -p: 0.47 of the whole run's instructions of walking
      // every such block's runs (callgrind).
      if (moved == RowWalk::Moved::kNextRow && !found) {
        row_start_pending = true;
        pending_block = b;
        pending_code = code;
        pending_offset = offset;
        pending_from = before;
      }
      return moved != RowWalk::Moved::kDone;
    }
    if (b.uniform) return runs_of(b, code, offset, b.headers | b.literals);
    return units(b, code, offset);
  }

 public:
  // Before the buffer moves on, a row start still to be found is found.
  void leave_buffer() { find_row_start(); }
  void end() { truncated = true; }

  ScanResult result() const {
    ScanResult r;
    r.truncated = truncated;
    r.content_bytes = content_bytes;
    r.first_row_start = first_row_start;
    if (found) {
      r.box.first_x = first_x;
      r.box.last_x = last_x;
      r.box.first_row = static_cast<std::uint16_t>(first_row);
      r.box.last_row = static_cast<std::uint16_t>(last_row);
    }
    return r;
  }

 private:
  struct Snapshot {
    std::uint32_t row;
    std::uint32_t column;
  };

  // Content in `at`, a row that started at row_start.
  void found_in(std::uint32_t at) {
    if (!found) {
      find_row_start();
      found = true;
      first_row_start = row_start;
      first_row = at;
    }
    last_row = at;
  }
  void widen_x(std::uint32_t left, std::uint32_t right) {
    if (left < first_x) first_x = left;
    if (right > last_x) last_x = right;
  }

  // A block that crosses a row end, with content: the units that end within
  // a row go in one step, their content from the first content unit's first
  // pixel to the last's last where that lies in whole window bytes; a run
  // across the row end, and a row's units that reach the window's tail, go
  // a run at a time. Letter page, byte crop: 0.74 of the instructions of
  // the whole run as a run at a time (callgrind).
  bool units(const CodeBlock& b, const std::uint8_t* code,
             std::uint64_t offset) {
    std::uint64_t left = b.headers | b.literals;
    std::uint32_t data_left = b.data;  // of the units in `left`
    while (left != 0) {
      const std::uint32_t room = walk.bytes_per_line - walk.column;
      if (data_left < room && walk.column + data_left <= window.whole) {
        return rest_of_row(b, code, left, data_left);
      }
      std::uint32_t sum = 0;
      std::uint32_t from = kNone;
      std::uint32_t to = 0;
      unsigned first_unit = 0;
      unsigned last_content = 0;
      unsigned last_unit = 0;
      std::uint64_t rest = left;
      for (; rest != 0 && sum != room; rest &= rest - 1) {
        const auto i = static_cast<unsigned>(__builtin_ctzll(rest));
        const std::uint32_t count = unit_count(code, b.headers, i);
        if (count > room - sum) break;
        if ((b.content >> i & 1) != 0) {
          if (from == kNone) {
            from = sum;
            first_unit = i;
          }
          to = sum + count;
          last_content = i;
        }
        sum += count;
        last_unit = i;
      }
      if (rest == left) {
        // A run across the row end.
        const auto i = static_cast<unsigned>(__builtin_ctzll(left));
        left &= left - 1;
        data_left -= code[i] & 0x3Fu;
        if (!run(code[i + 1], code[i] & 0x3Fu, offset + i + 2)) return false;
        continue;
      }
      data_left -= sum;
      if (from != kNone && walk.column + to > window.whole) {
        if (!runs_of(b, code, offset, left & ~rest)) return false;
        left = rest;
        continue;
      }
      if (from != kNone) {
        found_in(walk.row);
        widen_x(8u * (walk.column + from) +
                    edge_first_of(code, b.headers, first_unit),
                8u * (walk.column + to - 1u) +
                    edge_last_of(code, b.headers, last_content));
      }
      left = rest;
      const RowWalk::Moved moved = walk.advance(sum);
      if (moved == RowWalk::Moved::kDone) return false;
      if (moved == RowWalk::Moved::kNextRow) {
        const unsigned past = last_unit + 1u + (b.headers >> last_unit & 1);
        row_start.offset = offset + past;
        row_start.state.run_value = unit_value(code, b.headers, last_unit);
        row_start.state.run_remaining = 0;
        row_start.row = walk.row;
        row_start_pending = false;
      }
    }
    return true;
  }

  // The units `left` of a block, data_left bytes that end before the row
  // and the window's whole bytes do, the block's last content unit among
  // them if any: their content ends the block's trail before their end, so
  // only the units before the first content unit are counted.
  bool rest_of_row(const CodeBlock& b, const std::uint8_t* code,
                   std::uint64_t left, std::uint32_t data_left) {
    const std::uint64_t content = b.content & left;
    if (content != 0) {
      std::uint32_t from = 0;
      for (std::uint64_t rest = left & ((content & (0 - content)) - 1);
           rest != 0; rest &= rest - 1) {
        from += unit_count(code, b.headers,
                           static_cast<unsigned>(__builtin_ctzll(rest)));
      }
      const auto i = static_cast<unsigned>(__builtin_ctzll(content));
      const auto j = 63u - static_cast<unsigned>(__builtin_clzll(content));
      found_in(walk.row);
      widen_x(8u * (walk.column + from) + edge_first_of(code, b.headers, i),
              8u * (walk.column + data_left - b.trail - 1u) +
                  edge_last_of(code, b.headers, j));
    }
    walk.column += data_left;
    return true;
  }

  // The runs of the units `which` of a block, a run at a time.
  bool runs_of(const CodeBlock& b, const std::uint8_t* code,
               std::uint64_t offset, std::uint64_t which) {
    if (b.uniform) {
      return for_each_block_run(
          b, code, offset,
          [this](ByteValue value, std::uint32_t count, std::uint64_t next) {
            return run(value, count, next);
          });
    }
    for (; which != 0; which &= which - 1) {
      const auto i = static_cast<unsigned>(__builtin_ctzll(which));
      const std::uint32_t count = unit_count(code, b.headers, i);
      if (count == 0) continue;  // an empty run
      const unsigned past = i + 1u + (b.headers >> i & 1);
      if (!run(unit_value(code, b.headers, i), count, offset + past)) {
        return false;
      }
    }
    return true;
  }

  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  // The first and last content pixel of unit i's value.
  std::uint32_t edge_first_of(const std::uint8_t* code, std::uint64_t headers,
                              unsigned i) const {
    return first_pixel(unit_value(code, headers, i) ^ background);
  }
  std::uint32_t edge_last_of(const std::uint8_t* code, std::uint64_t headers,
                             unsigned i) const {
    return last_pixel(unit_value(code, headers, i) ^ background);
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
  const Window window;
  RowWalk walk;  // the row and column under way
  RowStart row_start;
  // A background block that crossed into a new row before any content:
  // where that row starts is found from it when needed.
  bool row_start_pending = false;
  CodeBlock pending_block;
  const std::uint8_t* pending_code = nullptr;
  std::uint64_t pending_offset = 0;
  Snapshot pending_from{0, 0};

  bool found = false;
  bool truncated = false;
  bool in_block = false;  // run() is called for a block's own units
  std::uint64_t content_bytes = 0;
  std::uint32_t first_x = 0xFFFFFFFF, last_x = 0;
  std::uint32_t first_row = 0xFFFF, last_row = 0;
  RowStart first_row_start;
};

}  // namespace

RowStart data_start(const PcxHeader& input_header) {
  RowStart start;
  start.row = input_header.Ymin();
  return start;
}

std::uint32_t pixel_window(const PcxHeader& input_header) {
  const std::uint32_t per_byte = input_header.BitsPerPixel() == 8 ? 1u : 8u;
  const std::uint32_t row = per_byte * input_header.BytesPerLine();
  // No wider than a 16-bit Xmin..Xmax can say, so that every output header
  // describes its box.
  if (input_header.Xmax() < input_header.Xmin()) {
    return row < kWidestWindow ? row : kWidestWindow;
  }
  const std::uint32_t w = input_header.Xmax() - input_header.Xmin() + 1u;
  return w < row ? w : row;
}

ScanResult scan_pixels(ByteReader& in, const PcxHeader& input_header,
                       std::uint8_t background) {
  const std::uint32_t width = pixel_window(input_header);
  return first_pass(in, input_header, background, [&](const RowStart& from) {
    return BoxScan(input_header, background, width, from);
  });
}

ScanResult scan_borders(ByteReader& in, const PcxHeader& input_header,
                        std::uint8_t background) {
  // A byte is content when any of its bits is: the box of every bit of a
  // row, in whole bytes.
  const std::uint32_t width = 8u * input_header.BytesPerLine();
  ScanResult r =
      first_pass(in, input_header, background, [&](const RowStart& from) {
        return BoxScan(input_header, background, width, from);
      });
  r.box = whole_bytes(r.box);
  return r;
}

}  // namespace edgecut
