#include <cassert>
#include <cstdint>
#include <limits>

#include "crop/crop.h"
#include "crop/kept_rows.h"
#include "crop/pixel_crop.h"
#include "crop/row_walk.h"
#include "pcx/data_decoder.h"
#include "pcx/rle_decoder.h"
#include "pcx/rle_encoder.h"

namespace edgecut {
namespace {

// The second pass's state: where the data stands, and what of it is kept.
// It takes runs (the run-at-a-time path, and blocks the fast paths leave),
// stretches of literals and whole blocks.
class CroppedCopy {
 public:
  CroppedCopy(RleEncoder& to, std::uint32_t row_bytes, const KeptRows& kept,
              std::uint32_t start_row)
      : encoder(to),
        first_column(kept.first_column),
        end_column(kept.end_column),
        kept_end(kept.end_column + (kept.tail_bits != 0 ? 1u : 0u)),
        first_row(kept.first_row),
        tail_bits(kept.tail_bits),
        fill(kept.fill),
        background(kept.background),
        walk(row_bytes, start_row, kept.last_row),
        row_kept(start_row >= kept.first_row) {}

  // count (1 or more) copies of value; false once the last row is written.
  // Runs are cut at row ends; dropped columns are stepped over too, since
  // only counting them finds where the kept ones start.
  bool run(ByteValue value, std::uint32_t count) {
    std::uint32_t& column = walk.column;
    if (row_kept && column >= first_column && column + count < end_column) {
      encoder.put_run(value, count);
      column += count;
      return true;
    }
    // No row's start is needed: 0 for where it would be.
    return walk.across_rows(
        value, count, 0,
        [this, value](std::uint32_t at, std::uint32_t n) {
          if (!row_kept) return;
          const std::uint32_t lo = at > first_column ? at : first_column;
          const std::uint32_t end = at + n;
          const std::uint32_t hi = end < end_column ? end : end_column;
          if (lo < hi) encoder.put_run(value, hi - lo);
          if (tail_bits != 0 && at <= end_column && end_column < end) {
            tail_value = static_cast<std::uint8_t>(value);
          }
        },
        [this] { end_kept_row(); },
        [this](const RowStart&) { row_kept = walk.row >= first_row; });
  }
  bool run(ByteValue value, std::uint32_t count, std::uint64_t) {
    return run(value, count);
  }

  bool block(const CodeBlock& b, const std::uint8_t* code, std::uint64_t) {
    std::uint32_t& column = walk.column;
    const std::uint32_t n = b.data;
    // Most blocks lie inside the kept columns of a kept row.
    if (row_kept && column >= first_column && column + n < end_column) {
      keep(b, code, b.headers | b.literals);
      column += n;
      return true;
    }
    if (b.uniform) return run(code[1], n);  // runs of one value are one
    if (n <= until_kept()) return skip(n);
    return split(b, code);
  }

  void leave_buffer() {}
  void end() {}  // the scan saw it all: the file shrank

  bool complete() const { return walk.done; }

 private:
  // Data bytes from here to the next kept one: none of them is written.
  std::uint32_t until_kept() const {
    constexpr std::uint32_t kNever = std::numeric_limits<std::uint32_t>::max();
    const std::uint32_t column = walk.column;
    const std::uint32_t row = walk.row;
    const std::uint32_t bytes_per_line = walk.bytes_per_line;
    if (row_kept) {
      if (column < first_column) return first_column - column;
      if (column < kept_end) return 0;
      if (row == walk.last) return kNever;  // the copy ends with this row
      return bytes_per_line - column + first_column;
    }
    const std::uint64_t to_box =
        std::uint64_t{bytes_per_line - column} +
        std::uint64_t{first_row - row - 1} * bytes_per_line + first_column;
    return to_box < kNever ? static_cast<std::uint32_t>(to_box) : kNever;
  }

  // Steps over n data bytes that until_kept() says are dropped.
  bool skip(std::uint32_t n) {
    const RowWalk::Moved moved = walk.advance(n);
    if (moved == RowWalk::Moved::kSameRow) return true;
    // No row after this one holds a kept byte before where they end: one
    // row end is all the encoder needs.
    end_kept_row();
    if (moved == RowWalk::Moved::kDone) return false;
    row_kept = walk.row >= first_row;
    return true;
  }

  // Units of a block whose data is all kept, in one row: verbatim units go
  // out as they stand, a stretch of them at a time; a unit that is not
  // verbatim goes through the encoder, and so does one whose value the
  // encoder holds.
  void keep(const CodeBlock& b, const std::uint8_t* code, std::uint64_t units) {
    if (b.uniform) {
      encoder.put_run(code[1], b.data);
      return;
    }
    std::uint64_t starts = (units & ~b.verbatim) | (units & (0 - units));
    while (starts != 0) {
      const auto s = static_cast<unsigned>(__builtin_ctzll(starts));
      starts &= starts - 1;
      const std::uint64_t before_next = (starts & (0 - starts)) - 1;
      std::uint64_t stretch =
          units & before_next & ~((std::uint64_t{2} << s) - 1);
      put_unit(b, code, s);
      while (stretch != 0) {
        const auto i = static_cast<unsigned>(__builtin_ctzll(stretch));
        if (unit_value(code, b.headers, i) != encoder.held()) break;
        put_unit(b, code, i);
        stretch &= stretch - 1;
      }
      if (stretch == 0) continue;
      const auto first = static_cast<unsigned>(__builtin_ctzll(stretch));
      const auto last = 63u - static_cast<unsigned>(__builtin_clzll(stretch));
      // Two equal literals at the end are a run of two held back.
      if (last > first && (stretch >> (last - 1) & 1) != 0 &&
          (b.literals >> last & 1) != 0 &&
          (b.literals >> (last - 1) & 1) != 0 && code[last] == code[last - 1]) {
        encoder.put_coded(code + first, last - 1 - first, code[last], 2);
      } else {
        encoder.put_coded(code + first, last - first,
                          unit_value(code, b.headers, last),
                          unit_count(code, b.headers, last));
      }
    }
  }

  void put_unit(const CodeBlock& b, const std::uint8_t* code, unsigned i) {
    const std::uint32_t count = unit_count(code, b.headers, i);
    if (count != 0) encoder.put_run(unit_value(code, b.headers, i), count);
  }

  // A block that holds a row end or an edge of the kept columns: the units
  // up to the next of them go in one step, kept or stepped over, and a run
  // across it goes by pieces.
  bool split(const CodeBlock& b, const std::uint8_t* code) {
    std::uint32_t& column = walk.column;
    std::uint64_t left = b.headers | b.literals;
    std::uint32_t data_left = b.data;  // of the units in `left`
    while (left != 0) {
      const bool kept =
          row_kept && column >= first_column && column < end_column;
      const std::uint32_t room = kept ? end_column - column : until_kept();
      std::uint64_t fit = 0;
      std::uint32_t sum = 0;
      if (data_left <= room) {
        // All the rest fits: no need to count it unit by unit.
        fit = left;
        sum = data_left;
      } else {
        for (std::uint64_t rest = left; rest != 0; rest &= rest - 1) {
          const std::uint64_t bit = rest & (0 - rest);
          const std::uint32_t count = unit_count(
              code, b.headers, static_cast<unsigned>(__builtin_ctzll(bit)));
          if (count > room - sum) break;
          sum += count;
          fit |= bit;
        }
      }
      if (fit != 0) {
        left &= ~fit;
        data_left -= sum;
        if (kept) {
          keep(b, code, fit);
          column += sum;
          if (column == walk.bytes_per_line && !row_end()) return false;
        } else if (!skip(sum)) {
          return false;
        }
        continue;
      }
      // A run across the edge, or the unit holding the tail byte.
      const auto i = static_cast<unsigned>(__builtin_ctzll(left));
      left &= left - 1;
      const std::uint32_t count = unit_count(code, b.headers, i);
      data_left -= count;
      if (!run(unit_value(code, b.headers, i), count)) return false;
    }
    return true;
  }

  // Ends the encoder's row, after the tail byte and fill of a kept row.
  void end_kept_row() {
    if (row_kept) {
      if (tail_bits != 0) {
        encoder.put(keep_high(tail_value, tail_bits, background));
      }
      if (fill != 0) encoder.put_run(background, fill);
    }
    encoder.put(-1);
  }

  // The end of the row at column: false once it was the last.
  bool row_end() {
    if (!walk.row_ended([this] { end_kept_row(); })) return false;
    row_kept = walk.row >= first_row;
    return true;
  }

  RleEncoder& encoder;
  const std::uint32_t first_column, end_column;
  const std::uint32_t kept_end;  // past the tail byte, if there is one
  const std::uint32_t first_row;
  const std::uint32_t tail_bits;  // pixels kept of the tail byte, 1 to 7
  const std::uint32_t fill;
  const std::uint8_t background;
  std::uint8_t tail_value = 0;
  RowWalk walk;  // the row and column under way, up to the last kept row
  bool row_kept;
};

}  // namespace

PcxHeader crop_header(const PcxHeader& input_header, const PixelBox& box) {
  assert(box.first_x % 8u == 0 && box.last_x % 8u == 7u);
  PcxHeader out = input_header;
  const std::uint32_t xmin = input_header.Xmin();
  // The window is cut at byte boundaries, so the right edge is the last pixel
  // of the last byte kept, even past the old Xmax.
  out.set_Xmax(static_cast<std::uint16_t>(box.last_x + xmin));
  out.set_Xmin(static_cast<std::uint16_t>(xmin + box.first_x));
  out.set_Ymin(box.first_row);
  out.set_Ymax(box.last_row);
  out.set_BytesPerLine(
      static_cast<std::uint16_t>((box.last_x - box.first_x + 1u) / 8u));
  return out;
}

bool copy_cropped(ByteReader& in, const PcxHeader& input_header,
                  const PixelBox& box, const RowStart& from, ByteWriter& out) {
  // A blank page keeps its own header and all of its rows: the box formulas
  // would give a window with Ymin after Ymax and no data, which no reader
  // takes.
  KeptRows kept;
  PcxHeader output_header = input_header;
  if (box.empty()) {
    kept.first_column = 0;
    kept.end_column = input_header.BytesPerLine();
    kept.first_row = input_header.Ymin();
    kept.last_row = input_header.Ymax();
  } else {
    kept.first_column = box.first_x / 8u;
    kept.end_column = box.last_x / 8u + 1u;
    kept.first_row = box.first_row;
    kept.last_row = box.last_row;
    output_header = crop_header(input_header, box);
  }
  out.write(output_header.bytes().data(), PcxHeader::kSize);
  return copy_kept_rows(in, input_header, kept, from, out);
}

bool copy_kept_rows(ByteReader& in, const PcxHeader& input_header,
                    const KeptRows& kept, const RowStart& from,
                    ByteWriter& out) {
  if (!in.seek(from.offset)) return false;
  RleEncoder encoder(out, input_header);
  std::uint32_t row = from.row;
  const std::uint32_t bytes_per_line = input_header.BytesPerLine();
  if (bytes_per_line == 0) {  // rows without bytes: nothing to decode
    for (; row <= kept.last_row; ++row) encoder.put(-1);
    return true;
  }
  if (row > kept.last_row) return true;

  CroppedCopy copy(encoder, bytes_per_line, kept, row);
  for_each_data(in, input_header, from.state, kWhiteByte, CodeUse::kCopy, copy);
  return copy.complete();
}

}  // namespace edgecut
