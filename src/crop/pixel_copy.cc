#include <cassert>
#include <cstdint>
#include <cstring>
#include <vector>

#include "crop/kept_rows.h"
#include "crop/pixel_crop.h"
#include "crop/row_walk.h"
#include "pcx/data_decoder.h"
#include "pcx/rle_decoder.h"
#include "pcx/rle_encoder.h"

namespace edgecut {
namespace {

// The shape of an output row: the box's pixels, then fill to the row's end.
struct RowShape {
  RowShape(const PixelBox& box, std::uint32_t output_bytes)
      : width(box.last_x - box.first_x + 1u),
        first_column(box.first_x / 8u),
        last_column(box.last_x / 8u),
        bytes((width + 7u) / 8u),
        last_bits(width - 8u * (bytes - 1u)),
        fill(output_bytes - bytes) {}

  std::uint32_t width;
  std::uint32_t first_column;  // the input columns holding the box
  std::uint32_t last_column;
  std::uint32_t bytes;      // output bytes holding the box's pixels
  std::uint32_t last_bits;  // box pixels in the last of them, 1 to 8
  std::uint32_t fill;       // background bytes after them
};

// The box starts inside a byte: output byte j takes the low bits of input
// byte first_column + j (its left byte) and the high bits of the next (its
// right byte). Rows of few long runs go by runs: a run of n equal bytes
// gives n - 1 equal output bytes, and its first byte one more with the byte
// before it. The last output byte waits for the row's end, which masks it.
struct ShiftedRows {
  ShiftedRows(const RowShape& shape, std::uint32_t first_x,
              std::uint8_t background_byte, ByteWriter& output,
              const PcxHeader& input_header)
      : row(shape),
        shift(first_x % 8u),
        last_start(shape.first_column + shape.bytes - 1u),
        background(background_byte),
        encoder(output, input_header) {}

  // The output byte between input bytes left and right.
  std::uint32_t output_byte(std::uint32_t left, std::uint32_t right) const {
    return (left << shift | right >> (8u - shift)) & 0xFFu;
  }

  // Runs that end before last_start complete output bytes only, up to the
  // last but one.
  std::uint32_t fast_end() const { return last_start + 1u; }
  void run(ByteValue value, std::uint32_t column, std::uint32_t count) {
    const auto v = static_cast<std::uint32_t>(value);
    std::uint32_t same = count - 1u;  // output bytes made of v alone
    if (column != row.first_column) {
      if (previous == v) {
        ++same;  // the common case: white after white
      } else {
        encoder.put(static_cast<ByteValue>(output_byte(previous, v)));
      }
    }
    if (same != 0) {
      encoder.put_run(static_cast<ByteValue>(output_byte(v, v)), same);
    }
    previous = v;
  }
  void piece(ByteValue value, std::uint32_t lo, std::uint32_t hi) {
    const auto v = static_cast<std::uint32_t>(value);
    const std::uint32_t from = lo > row.first_column ? lo : row.first_column;
    // Columns first_column+1..last_start complete output bytes 0..bytes-2.
    const std::uint32_t to = hi < last_start + 1u ? hi : last_start + 1u;
    if (from < to) run(value, from, to - from);
    if (lo <= last_start && last_start < hi) last_left = v;
    if (lo <= last_start + 1u && last_start + 1u < hi) last_right = v;
  }
  void end_row() {
    encoder.put(keep_high(output_byte(last_left, last_right), row.last_bits,
                          background));
    if (row.fill != 0) encoder.put_run(background, row.fill);
    encoder.put(-1);
  }

  RowShape row;
  std::uint32_t shift;       // 1 to 7
  std::uint32_t last_start;  // the left input column of the last output byte
  std::uint8_t background;
  RleEncoder encoder;
  std::uint32_t previous = 0;  // the byte before the current run
  // The left and right input bytes of the last output byte; the right one
  // may lie past the box, where its bits are masked.
  std::uint32_t last_left = 0;
  std::uint32_t last_right = 0;
};

// Decodes rows `row` through last_row, handing the kept rows' runs to `rows`.
// Runs are cut at row ends; dropped rows and columns are decoded too, since
// only counting them finds where the kept ones start. True once the last
// row has ended.
// Out of line: inlined into copy_pixels for both decoders it takes 2.5% more
// of the letter page's -p instructions (callgrind).
template <typename Decoder>
__attribute__((noinline)) bool copy_rows(
    Decoder& decoder, std::uint32_t bytes_per_line, std::uint32_t row,
    std::uint32_t first_row, std::uint32_t last_row, ShiftedRows& rows) {
  const std::uint32_t first_column = rows.row.first_column;
  const std::uint32_t fast_end = rows.fast_end();
  RowWalk walk(bytes_per_line, row, last_row);
  bool row_kept = row >= first_row;
  decoder.for_each_run([&](ByteValue value, std::uint32_t count,
                           std::uint64_t) -> RleDecoder::Step {
    if (value < 0) return {0, false};  // the scan saw it all: the file shrank
    std::uint32_t& column = walk.column;
    if (row_kept && column >= first_column && column + count < fast_end) {
      rows.run(value, column, count);
      column += count;
      return {count, true};
    }
    // No row's start is needed: 0 for where it would be. What the last row
    // leaves of the run stays due, for a copy that goes on in another way.
    const bool more = walk.across_rows(
        value, count, 0,
        [&](std::uint32_t at, std::uint32_t n) {
          if (row_kept) rows.piece(value, at, at + n);
        },
        [&] {
          if (row_kept) rows.end_row();
        },
        [&](const RowStart&) { row_kept = walk.row >= first_row; });
    return {count - walk.left_over, more};
  });
  return walk.done;
}

}  // namespace

PcxHeader pixel_crop_header(const PcxHeader& input_header,
                            const PixelBox& box) {
  if (box.empty()) return input_header;
  PcxHeader out = input_header;
  // A window from Xmax < Xmin may reach past 65535; a box there starts at 0
  // so that reading the output back gives exactly its width.
  const std::uint32_t xmin = input_header.Xmin();
  if (xmin + box.last_x > 0xFFFFu) {
    out.set_Xmin(0);
    out.set_Xmax(static_cast<std::uint16_t>(box.last_x - box.first_x));
  } else {
    out.set_Xmin(static_cast<std::uint16_t>(xmin + box.first_x));
    out.set_Xmax(static_cast<std::uint16_t>(xmin + box.last_x));
  }
  out.set_Ymin(box.first_row);
  out.set_Ymax(box.last_row);
  std::uint32_t bytes = (box.last_x - box.first_x + 8u) / 8u;
  // Readers expect even rows; 65535 has no even neighbour in 16 bits.
  if (bytes % 2u != 0 && bytes < 0xFFFFu) ++bytes;
  out.set_BytesPerLine(static_cast<std::uint16_t>(bytes));
  return out;
}

bool copy_pixels(ByteReader& in, const PcxHeader& input_header,
                 const PixelBox& box, std::uint8_t background,
                 const RowStart& from, ByteWriter& out) {
  // A blank page keeps its own header and every row, as in byte mode.
  if (box.empty()) return copy_cropped(in, input_header, PixelBox{}, from, out);
  assert(box.last_x < pixel_window(input_header));
  assert(from.row <= box.first_row);

  const PcxHeader output_header = pixel_crop_header(input_header, box);
  out.write(output_header.bytes().data(), PcxHeader::kSize);
  const RowShape shape(box, output_header.BytesPerLine());
  if (box.first_x % 8u == 0) {
    // On a byte boundary the input's bytes go out as they stand, as in a
    // byte crop, but for the last one's fill bits and the fill bytes.
    KeptRows kept;
    kept.first_column = shape.first_column;
    kept.end_column = shape.first_column + shape.width / 8u;
    kept.first_row = box.first_row;
    kept.last_row = box.last_row;
    kept.tail_bits = shape.width % 8u;
    kept.fill = shape.fill;
    kept.background = background;
    return copy_kept_rows(in, input_header, kept, from, out);
  }
  if (!in.seek(from.offset)) return false;
  ShiftedRows rows(shape, box.first_x, background, out, input_header);
  const std::uint32_t bytes_per_line = input_header.BytesPerLine();
  return with_data_decoder(in, input_header, from.state, [&](auto& decoder) {
    return copy_rows(decoder, bytes_per_line, from.row, box.first_row,
                     box.last_row, rows);
  });
}

}  // namespace edgecut
