#include <cstdint>

#include "crop/pixel_crop.h"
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
        tail(pixels % 8u == 0 ? 0u : (0xFF00u >> (pixels % 8u)) & 0xFFu),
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

}  // namespace

std::uint32_t pixel_window(const PcxHeader& input_header) {
  const std::uint32_t row = 8u * input_header.BytesPerLine();
  if (input_header.Xmax() < input_header.Xmin()) return row;
  const std::uint32_t w = input_header.Xmax() - input_header.Xmin() + 1u;
  return w < row ? w : row;
}

PixelScanResult scan_pixels(ByteReader& in, const PcxHeader& input_header,
                            std::uint8_t background) {
  PixelScanResult result;
  result.first_row_start = data_start(input_header);
  const std::uint32_t bytes_per_line = input_header.BytesPerLine();
  const std::uint32_t last = input_header.Ymax();  // 32 bits: Ymax 65535 ends
  std::uint32_t row = input_header.Ymin();
  if (bytes_per_line == 0 || row > last) return result;  // no data at all

  const Window window(pixel_window(input_header));
  RleDecoder decoder(in);
  decoder.reset();
  RowStart row_start = result.first_row_start;
  row_start.offset = in.tell();
  row_start.state = decoder.state();
  std::uint32_t column = 0;

  // The box in locals, which stay in registers on the hot path.
  bool found = false;
  std::uint32_t first_x = 0xFFFFFFFF, last_x = 0;
  std::uint32_t first_row = 0xFFFF, last_row = 0;
  const auto widen_x = [&](std::uint32_t left, std::uint32_t right) {
    if (left < first_x) first_x = left;
    if (right > last_x) last_x = right;
  };

  decoder.for_each_run([&](ByteValue value, std::uint32_t count,
                           std::uint64_t next_offset) -> RleDecoder::Step {
    if (value < 0) {
      result.truncated = true;
      return {0, false};
    }
    const std::uint32_t end = column + count;  // one past the run
    if (value != background) {
      const auto diff = static_cast<std::uint32_t>(value ^ background);
      if (end <= window.whole) {
        // Most content runs lie in whole window bytes of one row: every byte
        // holds content, the first and last give the edges.
        if (!found) {
          found = true;
          result.first_row_start = row_start;
          first_row = row;
        }
        last_row = row;
        widen_x(8u * column + first_pixel(diff),
                8u * (end - 1u) + last_pixel(diff));
      } else {
        // The run reaches fill bits or bytes, or goes on into later rows.
        const std::uint32_t here = end < bytes_per_line ? end : bytes_per_line;
        std::uint32_t left = 0;
        if (window.leftmost(column, diff, &left)) {
          if (!found) {
            found = true;
            result.first_row_start = row_start;
            first_row = row;
          }
          last_row = row;
          widen_x(left, window.rightmost(here, diff));
        }
        if (end > bytes_per_line && row != last) {
          // Rows row+1..to_row start with this run; past a row's end, the
          // columns it reaches there are the whole row.
          const std::uint32_t rows_on = (end - 1u) / bytes_per_line;
          const std::uint32_t to_row =
              rows_on > last - row ? last : row + rows_on;
          const std::uint32_t reach = end - bytes_per_line;
          if (window.leftmost(0, diff, &left)) {
            if (!found) {
              found = true;
              result.first_row_start.offset = next_offset;
              result.first_row_start.state.run_value = value;
              result.first_row_start.state.run_remaining =
                  static_cast<std::uint16_t>(end - bytes_per_line);
              result.first_row_start.row = row + 1u;
              first_row = row + 1u;
            }
            last_row = to_row;
            widen_x(left, window.rightmost(reach, diff));
          }
        }
      }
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
    result.box.first_x = first_x;
    result.box.last_x = last_x;
    result.box.first_row = static_cast<std::uint16_t>(first_row);
    result.box.last_row = static_cast<std::uint16_t>(last_row);
  }
  return result;
}

}  // namespace edgecut
