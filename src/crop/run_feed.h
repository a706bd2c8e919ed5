#ifndef EDGECUT_CROP_RUN_FEED_H_
#define EDGECUT_CROP_RUN_FEED_H_

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <vector>

#include "crop/crop.h"
#include "crop/pixel_crop.h"
#include "crop/row_walk.h"
#include "crop/unit_splats.h"
#include "pcx/code_scan.h"
#include "pcx/pcx_header.h"

namespace edgecut {
namespace run_feed_detail {

// Bit i of a byte reversed: pixel 0 of a byte (its bit 7) becomes bit 0.
struct Reversed {
  std::uint8_t of[256];
  constexpr Reversed() : of() {
    for (unsigned v = 0; v < 256; ++v) {
      unsigned r = 0;
      for (unsigned bit = 0; bit < 8; ++bit)
        r |= ((v >> bit) & 1u) << (7 - bit);
      of[v] = static_cast<std::uint8_t>(r);
    }
  }
};
constexpr Reversed kReversed;

// Eight bytes of a row as a word, the first in the low bits, on any host.
inline std::uint64_t load_word(const std::uint8_t* p) {
  // One load: the compiler does not merge the bytes of a loop into one.
  std::uint64_t w = 0;
  std::memcpy(&w, p, sizeof w);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  w = __builtin_bswap64(w);
#endif
  return w;
}

}  // namespace run_feed_detail

// Gathers each row's content pixels of pixels 0..width-1 as bits (pixel x at
// bit x mod 64 of word x div 64), and hands them to `runs` at the row's end.
// Only the words between the row's first and last content are looked at and
// cleared again, so a row of background costs nothing. Runs is told
// begin_row(start) before each row, add_words(words, low, high) for a row
// with content (words low..high holding every content bit, none past the
// width) and end_row() after it, then finish(); its box() and
// first_row_start() make the pass's result (as a GroupFinder does).
template <typename Runs>
class RunBits {
 public:
  RunBits(const PcxHeader& input_header, std::uint32_t width_px, Runs& row_runs)
      : runs(row_runs),
        width(width_px),
        bits(input_header.BytesPerLine() / 8u + 2u, 0),
        // Room past the row for a block's last splat.
        row_bytes(8u * bits.size() + kSplatRoom, 0) {}

  void begin_row(const RowStart& start) { runs.begin_row(start); }
  void finish() { runs.finish(); }
  const PixelBox& box() const { return runs.box(); }
  const RowStart& first_row_start() const { return runs.first_row_start(); }

  // The content bits `diff` (pixel 8 x at in bit 7) of byte column `at`.
  // A byte each, made words at the row's end: or-ing each into its word
  // would make every byte wait for the one before.
  void put_byte(std::uint32_t at, std::uint32_t diff) {
    row_bytes[at] = run_feed_detail::kReversed.of[diff];
    const std::uint32_t w = at / 8u;
    if (w < low) low = w;
    high = w;  // columns come left to right
  }

  // n bytes of the same bits from column `from` on.
  void put_bytes(std::uint32_t from, std::uint32_t n, std::uint32_t diff) {
    std::memset(&row_bytes[from], run_feed_detail::kReversed.of[diff], n);
    if (from / 8u < low) low = from / 8u;
    high = (from + n - 1u) / 8u;
  }

  // The row's bytes, for a block's units to be stored in directly, each as
  // its bits that differ from the background reversed (0 where none do),
  // with room past its end for a splat; then mark(from, to) for the columns
  // they took.
  std::uint8_t* row() { return row_bytes.data(); }
  void mark(std::uint32_t from, std::uint32_t to) {
    if (from >= to) return;
    if (from / 8u < low) low = from / 8u;
    high = (to - 1u) / 8u;
  }

  // Hands the row's words on and clears them.
  void end_row() {
    if (low <= high) {
      for (std::uint32_t w = low; w <= high; ++w) {
        bits[w] = run_feed_detail::load_word(&row_bytes[8u * w]);
      }
      std::memset(&row_bytes[8u * low], 0, 8u * (high - low + 1u));
      // Pixels past the width are not the image's.
      const std::uint32_t end_word = width / 64u;
      if (high >= end_word) {
        if (end_word < bits.size()) {
          bits[end_word] &= (std::uint64_t{1} << (width % 64u)) - 1u;
        }
        for (std::uint32_t w = end_word + 1u; w <= high; ++w) bits[w] = 0;
      }
      const std::uint32_t last_word = (width - 1u) / 64u;
      if (low <= last_word) {
        runs.add_words(bits.data(), low, std::min(high, last_word));
      }
      std::fill(bits.begin() + low, bits.begin() + high + 1u, std::uint64_t{0});
      low = 0xFFFFFFFF;
      high = 0;
    }
    runs.end_row();
  }

 private:
  Runs& runs;
  const std::uint32_t width;
  // The row's content bits, and the words that hold any; the same bits a
  // byte column at a time, as they come.
  std::vector<std::uint64_t> bits;
  std::vector<std::uint8_t> row_bytes;
  std::uint32_t low = 0xFFFFFFFF;
  std::uint32_t high = 0;
};

// Cuts the decoded runs of a first pass into rows and hands each row's
// content bytes to `target`: put_byte(at, diff) and put_bytes(at, n, diff)
// for n bytes alike (diff the bits that differ from the background, pixel
// 8 x at in bit 7, never 0), left to right, begin_row(start) before each row
// with where its code starts, end_row() after it, and finish() once the
// rows are read; its box() and first_row_start() make the result.
template <typename Target>
class RunFeed {
 public:
  RunFeed(const PcxHeader& input_header, std::uint8_t background_byte,
          Target& target, const RowStart& start)
      : to(target),
        background(background_byte),
        walk(input_header, start.row),
        first_start(start) {
    for (std::uint32_t v = 0; v < 256; ++v) {
      diffs[v] = splat_of(run_feed_detail::kReversed.of[v ^ background]);
    }
    to.begin_row(start);
  }

  // count (1 or more) copies of value, next_offset just past their code;
  // false once the rows are done.
  bool run(ByteValue value, std::uint32_t count, std::uint64_t next_offset) {
    const std::uint32_t diff = static_cast<std::uint32_t>(value) ^ background;
    if (count == 1 && walk.column + 1u < walk.bytes_per_line) {
      // Most literals: one byte inside the row.
      if (diff != 0) to.put_byte(walk.column, diff);
      ++walk.column;
      return true;
    }
    if (diff == 0 && walk.column + count < walk.bytes_per_line) {
      // Most of a page's margins: background inside the row.
      walk.column += count;
      return true;
    }
    return run_on(value, count, next_offset);
  }

  // A run of content, or one that reaches the row's end.
  __attribute__((noinline)) bool run_on(ByteValue value, std::uint32_t count,
                                        std::uint64_t next_offset) {
    const std::uint32_t diff = static_cast<std::uint32_t>(value) ^ background;
    return walk.across_rows(
        value, count, next_offset,
        [this, diff](std::uint32_t at, std::uint32_t n) {
          if (diff != 0) to.put_bytes(at, n, diff);
        },
        [this] { to.end_row(); },
        [this](const RowStart& start) { to.begin_row(start); });
  }

  // A classified block of code: background inside one row is passed over
  // whole (most of a page's margins), the rest a run at a time.
  bool block(const CodeBlock& b, const std::uint8_t* code,
             std::uint64_t offset) {
    if (b.content == 0 && walk.column + b.data < walk.bytes_per_line) {
      walk.column += b.data;
      return true;
    }
    if (b.content == 0) return background_rows(b, code, offset);
    if (!b.uniform && walk.column + b.data < walk.bytes_per_line) {
      // Content inside one row. A busy block (every block of a random page)
      // is stored a splat a unit; one of longer runs a run at a time, so
      // that its background is not stored, nor looked at again at the
      // row's end.
      if (b.data <= kBusyData) {
        busy_block(b, code);
      } else {
        runs_in_row(b, code);
      }
      return true;
    }
    return for_each_block_run(
        b, code, offset,
        [this](ByteValue value, std::uint32_t count, std::uint64_t next) {
          return run(value, count, next);
        });
  }

  void leave_buffer() {}
  void end() {}

 private:
  // At most two bytes a unit on average.
  static constexpr std::uint32_t kBusyData = 128;

  // Each unit stored as a splat of its bits at its place, with no branch on
  // its kind or on whether it is background (a splat of 0), the column kept
  // in a register; the bytes the last splat stored past the block's end are
  // cleared again.
  void busy_block(const CodeBlock& b, const std::uint8_t* code) {
    std::uint8_t* const bytes = to.row();
    const Splat* const splats = diffs;
    const UnitFields fields(b, code);
    const std::uint32_t from = walk.column;
    std::uint32_t at = from;
    for (std::uint64_t units = b.headers | b.literals; units != 0;
         units &= units - 1) {
      const auto i = static_cast<unsigned>(__builtin_ctzll(units));
      // An empty run counts 0: its splat stores nothing that stays.
      const std::uint32_t count = fields.count(i);
      put_unit(bytes + at, splats[fields.value(i)], count);
      at += count;
    }
    clear_splats(bytes + at);
    to.mark(from, at);
    walk.column = at;
  }

  // A step per run, the column kept in a register.
  void runs_in_row(const CodeBlock& b, const std::uint8_t* code) {
    std::uint32_t at = walk.column;
    for (std::uint64_t units = b.headers | b.literals; units != 0;
         units &= units - 1) {
      const auto i = static_cast<unsigned>(__builtin_ctzll(units));
      const std::uint32_t n = unit_count(code, b.headers, i);
      const std::uint32_t diff =
          static_cast<std::uint32_t>(unit_value(code, b.headers, i)) ^
          background;
      if (diff != 0) {
        if (n == 1) {
          to.put_byte(at, diff);
        } else if (n != 0) {
          to.put_bytes(at, n, diff);
        }
      }
      at += n;
    }
    walk.column = at;
  }

  // Background that reaches past the row's end: the rows it ends are
  // handed on whole, each next row's start found as run_on would find it,
  // without a step per run.
  bool background_rows(const CodeBlock& b, const std::uint8_t* code,
                       std::uint64_t offset) {
    const std::uint32_t end = walk.column + b.data;
    const std::uint32_t rows_done = end / walk.bytes_per_line;
    if (rows_done > walk.last - walk.row) {
      // The last row ends here: run by run, to stop where it ends.
      return for_each_block_run(
          b, code, offset,
          [this](ByteValue value, std::uint32_t count, std::uint64_t next) {
            return run(value, count, next);
          });
    }
    // `before` data bytes of the block come before the next row's start;
    // that row starts after the code of the run holding the last of them,
    // with what is left of that run.
    std::uint32_t before = walk.bytes_per_line - walk.column;
    std::uint32_t rows_left = rows_done;
    if (b.uniform) {
      // Runs of 63, "FF v" each.
      for (; rows_left != 0; --rows_left, before += walk.bytes_per_line) {
        const std::uint32_t unit = (before - 1u) / 63u;
        row_ends(offset + 2u * (unit + 1u), code[1],
                 63u * (unit + 1u) - before);
      }
    } else {
      std::uint32_t seen = 0;  // data bytes of the runs so far
      for (std::uint64_t units = b.headers | b.literals; rows_left != 0;
           units &= units - 1) {
        assert(units != 0);
        const auto i = static_cast<unsigned>(__builtin_ctzll(units));
        const auto header = static_cast<unsigned>(b.headers >> i & 1);
        seen += header != 0 ? code[i] & 0x3Fu : 1u;
        for (; rows_left != 0 && seen >= before;
             --rows_left, before += walk.bytes_per_line) {
          row_ends(offset + i + 1u + header, code[i + header], seen - before);
        }
      }
    }
    walk.column = end - rows_done * walk.bytes_per_line;
    return true;
  }

  // Ends the row and starts the next at `offset`, with `left` copies of
  // `value` still due there.
  void row_ends(std::uint64_t offset, ByteValue value, std::uint32_t left) {
    to.end_row();
    to.begin_row(walk.next_row(offset, value, left));
  }

 public:
  // What the target found; truncated unless every row was read.
  ScanResult result() {
    to.finish();
    ScanResult r;
    r.truncated = !walk.done;
    r.first_row_start = first_start;
    r.box = to.box();
    if (!r.box.empty()) r.first_row_start = to.first_row_start();
    return r;
  }

 private:
  Target& to;
  const std::uint32_t background;
  RowWalk walk;                // the row and column under way
  const RowStart first_start;  // the data's
  // Each code value's splat as the row's bytes hold it.
  Splat diffs[256];
};

}  // namespace edgecut

#endif  // EDGECUT_CROP_RUN_FEED_H_
