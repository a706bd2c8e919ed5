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

// Units 0..n-1 of a block's masks, n up to 64.
inline std::uint64_t units_below(unsigned n) {
  return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1u;
}

// Each byte value's bits reversed, as a splat.
struct ReversedSplats {
  Splat of[256];
  constexpr ReversedSplats() : of() {
    for (unsigned v = 0; v < 256; ++v) {
      for (unsigned k = 0; k < kSplat; ++k) of[v].bytes[k] = kReversed.of[v];
    }
  }
};
constexpr ReversedSplats kReversedSplats;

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
        // Room past the row for a block's last splat.
        bits(input_header.BytesPerLine() / 8u + 2u + kSplatRoom / 8u, 0) {}

  void begin_row(const RowStart& start) { runs.begin_row(start); }
  void finish() { runs.finish(); }
  const PixelBox& box() const { return runs.box(); }
  const RowStart& first_row_start() const { return runs.first_row_start(); }

  // The content bits `diff` (pixel 8 x at in bit 7) of byte column `at`.
  // A byte each, in the byte of its word: or-ing each into its word would
  // make every byte wait for the one before.
  void put_byte(std::uint32_t at, std::uint32_t diff) {
    row()[at] = run_feed_detail::kReversed.of[diff];
    const std::uint32_t w = at / 8u;
    if (w < low) low = w;
    high = w;  // columns come left to right
  }

  // n bytes of the same bits from column `from` on.
  void put_bytes(std::uint32_t from, std::uint32_t n, std::uint32_t diff) {
    std::memset(row() + from, run_feed_detail::kReversed.of[diff], n);
    if (from / 8u < low) low = from / 8u;
    high = (from + n - 1u) / 8u;
  }

  // The row's bytes, for a block's units to be stored in directly, each as
  // its bits that differ from the background reversed (0 where none do),
  // with room past its end for a splat; then mark(from, to) for the columns
  // they took.
  std::uint8_t* row() { return reinterpret_cast<std::uint8_t*>(bits.data()); }
  void mark(std::uint32_t from, std::uint32_t to) {
    if (from >= to) return;
    if (from / 8u < low) low = from / 8u;
    high = (to - 1u) / 8u;
  }

  // Hands the row's words on and clears them.
  void end_row() {
    if (low <= high) {
      std::uint64_t* const words = bits.data();
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
      // Byte column 8 x w + k holds bits 8k to 8k + 7 of word w.
      for (std::uint32_t w = low; w <= high; ++w) {
        words[w] = __builtin_bswap64(words[w]);
      }
#endif
      // Pixels past the width are not the image's.
      const std::uint32_t end_word = width / 64u;
      if (high >= end_word) {
        words[end_word] &= (std::uint64_t{1} << (width % 64u)) - 1u;
      }
      const std::uint32_t last_word = (width - 1u) / 64u;
      if (low <= last_word) {
        runs.add_words(words, low, std::min(high, last_word));
      }
      std::fill(words + low, words + high + 1u, std::uint64_t{0});
      low = 0xFFFFFFFF;
      high = 0;
    }
    runs.end_row();
  }

 private:
  Runs& runs;
  const std::uint32_t width;
  // The row's content bits, each byte column's in its byte as they come;
  // words low..high may hold any.
  std::vector<std::uint64_t> bits;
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
  // whole (most of a page's margins), and so are the rows that background
  // reaches past; content goes into the row's bytes a unit at a time.
  bool block(const CodeBlock& b, const std::uint8_t* code,
             std::uint64_t offset) {
    if (b.content == 0 && walk.column + b.data < walk.bytes_per_line) {
      walk.column += b.data;
      return true;
    }
    if (b.content == 0) return background_rows(b, code, offset);
    if (b.uniform) {
      if (walk.column + b.data < walk.bytes_per_line) {
        // Runs of 63 of one value of content inside the row, at once.
        to.put_bytes(walk.column, b.data,
                     static_cast<std::uint32_t>(code[1]) ^ background);
        walk.column += b.data;
        return true;
      }
      return for_each_block_run(
          b, code, offset,
          [this](ByteValue value, std::uint32_t count, std::uint64_t next) {
            return run(value, count, next);
          });
    }
    return units(b, code, offset);
  }

  void leave_buffer() {}
  void end() {}

 private:
  // Each unit stored as a splat of its bits at its place, with no branch on
  // its kind or on whether it is background (a splat of 0), the column kept
  // in a register; the unit that reaches the row's end takes the exact way,
  // and the bytes a splat stored past the last unit are cleared again. A
  // run at a time, as uniform blocks go, the review of a book of 60 letter
  // pages (-r -p --review -j 1) takes 24% longer, its -p -e 16%.
  bool units(const CodeBlock& b, const std::uint8_t* code,
             std::uint64_t offset) {
    std::uint8_t* const bytes = to.row();
    const Splat* const splats = run_feed_detail::kReversedSplats.of;
    const std::uint64_t headers = b.headers;
    const std::uint32_t row_end = walk.bytes_per_line;
    const UnitFields fields(b, code);
    std::uint32_t at = walk.column;
    std::uint32_t from = at;  // where this row's part of the block starts
    unsigned first = 0;       // and its first unit
    for (std::uint64_t units = headers | b.literals; units != 0;
         units &= units - 1) {
      const auto i = static_cast<unsigned>(__builtin_ctzll(units));
      // An empty run counts 0: its splat stores nothing that stays.
      const std::uint32_t count = fields.count(i);
      if (at + count >= row_end) {
        clear_splats(bytes + at);
        mark_part(b, fields, first, i, from, at);
        walk.column = at;
        const unsigned past = i + 1u + static_cast<unsigned>(headers >> i & 1);
        if (!run_on(fields.value(i), count, offset + past)) return false;
        at = walk.column;
        from = at;
        first = i + 1u;
        continue;
      }
      // The background's bits are all set or all clear, so the bits that
      // differ from it, reversed, are those of the value's difference.
      put_unit(bytes + at, splats[fields.value(i) ^ background], count);
      at += count;
    }
    clear_splats(bytes + at);
    mark_part(b, fields, first, 64, from, at);
    walk.column = at;
    return true;
  }

  // Marks a row's part of a block, units first..end-1 stored at columns
  // from..at-1, from its first content unit to its last only: a row's end
  // falls in the margins, and a block of a page of glyphs' code starts and
  // ends in background, which the row's end need not look at again.
  void mark_part(const CodeBlock& b, const UnitFields& fields, unsigned first,
                 unsigned end, std::uint32_t from, std::uint32_t at) {
    using run_feed_detail::units_below;
    const std::uint64_t part =
        (b.headers | b.literals) & units_below(end) & ~units_below(first);
    const std::uint64_t content = b.content & part;
    if (content == 0) return;
    // The block's lead and trail where the part starts or ends it.
    const auto first_content = static_cast<unsigned>(__builtin_ctzll(content));
    const auto last_content =
        63u - static_cast<unsigned>(__builtin_clzll(content));
    const std::uint32_t lead =
        first == 0 ? b.lead
                   : data_of(fields, part & units_below(first_content));
    const std::uint32_t trail =
        end == 64 ? b.trail
                  : data_of(fields, part & ~units_below(last_content + 1u));
    to.mark(from + lead, at - trail);
  }

  // The data bytes of the units in `units`.
  static std::uint32_t data_of(const UnitFields& fields, std::uint64_t units) {
    std::uint32_t n = 0;
    for (; units != 0; units &= units - 1) {
      n += fields.count(static_cast<unsigned>(__builtin_ctzll(units)));
    }
    return n;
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
};

}  // namespace edgecut

#endif  // EDGECUT_CROP_RUN_FEED_H_
