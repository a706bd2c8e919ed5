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

// The first pass's state in pixels. It takes runs (the run-at-a-time path,
// and blocks the fast paths leave) and whole blocks.
class PixelScan {
 public:
  PixelScan(const PcxHeader& input_header, std::uint8_t background_byte,
            const RowStart& start)
      : background(background_byte),
        window(pixel_window(input_header)),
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
    return true;
  }

  bool block(const CodeBlock& b, const std::uint8_t* code,
             std::uint64_t offset) {
    const std::uint32_t end = walk.column + b.data;
    if (end < walk.bytes_per_line && end <= window.whole) {
      // Inside the whole window bytes of one row: only the first and the
      // last content unit can widen the box.
      if (b.content != 0) {
        const bool mixed = b.background != 0;
        const std::uint32_t lead = mixed ? b.lead : 0u;
        const std::uint32_t trail = mixed ? b.trail : 0u;
        const auto i = static_cast<unsigned>(__builtin_ctzll(b.content));
        const auto j = 63u - static_cast<unsigned>(__builtin_clzll(b.content));
        found_in(walk.row);
        widen_x(8u * (walk.column + lead) +
                    first_pixel(unit_value(code, b.headers, i) ^ background),
                8u * (end - trail - 1u) +
                    last_pixel(unit_value(code, b.headers, j) ^ background));
      }
      walk.column = end;
      return true;
    }
    if (b.content == 0 && (found || end < walk.bytes_per_line)) {
      // Background only, and no row start left to find.
      return walk.advance(b.data) != RowWalk::Moved::kDone;
    }
    return for_each_block_run(
        b, code, offset,
        [this](ByteValue value, std::uint32_t count, std::uint64_t next) {
          return run(value, count, next);
        });
  }

  void leave_buffer() {}
  void end() { truncated = true; }

  ScanResult result() const {
    ScanResult r;
    r.truncated = truncated;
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
  // Content in `at`, a row that started at row_start.
  void found_in(std::uint32_t at) {
    if (!found) {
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

  const std::uint8_t background;
  const Window window;
  RowWalk walk;  // the row and column under way
  RowStart row_start;

  bool found = false;
  bool truncated = false;
  std::uint32_t first_x = 0xFFFFFFFF, last_x = 0;
  std::uint32_t first_row = 0xFFFF, last_row = 0;
  RowStart first_row_start;
};

}  // namespace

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
  return first_pass(in, input_header, background, [&](const RowStart& from) {
    return PixelScan(input_header, background, from);
  });
}

}  // namespace edgecut
