#include "crop/group_scan.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "crop/crop.h"
#include "crop/first_pass.h"
#include "pcx/code_scan.h"

namespace edgecut {
namespace {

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

// Cuts the decoded runs into rows, gathers each row's content pixels as bits
// (pixel x at bit x mod 64 of word x div 64), and hands their runs to the
// finder at the row's end. Only the words between the row's first and last
// content are looked at and cleared again, so a row of background costs
// nothing past its decoding.
class RunFeed {
 public:
  RunFeed(const PcxHeader& input_header, std::uint8_t background_byte,
          std::uint32_t width_px, GroupFinder& group_finder,
          const RowStart& start)
      : finder(group_finder),
        background(background_byte),
        bytes_per_line(input_header.BytesPerLine()),
        last(input_header.Ymax()),
        width(width_px),
        row(start.row),
        first_start(start),
        bits(bytes_per_line / 8u + 2u, 0) {
    finder.begin_row(start);
  }

  // count (1 or more) copies of value, next_offset just past their code;
  // false once the rows are done.
  bool run(ByteValue value, std::uint32_t count, std::uint64_t next_offset) {
    const std::uint32_t diff = static_cast<std::uint32_t>(value) ^ background;
    if (count == 1 && column + 1u < bytes_per_line) {
      // Most literals: one byte inside the row.
      if (diff != 0) put_byte(column, diff);
      ++column;
      return true;
    }
    if (diff == 0 && column + count < bytes_per_line) {
      // Most of a page's margins: background inside the row.
      column += count;
      return true;
    }
    return run_on(value, count, next_offset);
  }

  // A run of content, or one that reaches the row's end.
  __attribute__((noinline)) bool run_on(ByteValue value, std::uint32_t count,
                                        std::uint64_t next_offset) {
    const std::uint32_t diff = static_cast<std::uint32_t>(value) ^ background;
    std::uint32_t left = count;
    for (;;) {
      const std::uint32_t take = std::min(left, bytes_per_line - column);
      if (diff != 0) put_bytes(column, take, diff);
      column += take;
      left -= take;
      if (column != bytes_per_line) return true;
      end_row();
      if (row == last) {
        done = true;
        return false;
      }
      ++row;
      column = 0;
      // The next row starts with what is left of this run.
      RowStart start;
      start.offset = next_offset;
      start.state.run_value = value;
      start.state.run_remaining = static_cast<std::uint16_t>(left);
      start.row = row;
      finder.begin_row(start);
      if (left == 0) return true;
    }
  }

  // A classified block of code: background inside one row is passed over
  // whole (most of a page's margins), the rest a run at a time.
  bool block(const CodeBlock& b, const std::uint8_t* code,
             std::uint64_t offset) {
    if (b.content == 0 && column + b.data < bytes_per_line) {
      column += b.data;
      return true;
    }
    if (b.uniform) {
      // Runs of 63 of one value, each code pair in turn.
      for (std::uint32_t k = 0; k < b.size; k += 2) {
        if (!run(code[1], 63, offset + k + 2)) return false;
      }
      return true;
    }
    for (std::uint64_t units = b.headers | b.literals; units != 0;
         units &= units - 1) {
      const auto i = static_cast<unsigned>(__builtin_ctzll(units));
      const std::uint32_t count = unit_count(code, b.headers, i);
      if (count == 0) continue;  // an empty run
      const unsigned past = i + 1u + static_cast<unsigned>(b.headers >> i & 1);
      if (!run(unit_value(code, b.headers, i), count, offset + past)) {
        return false;
      }
    }
    return true;
  }

  void leave_buffer() {}
  void end() {}

  // The box of the groups that count; truncated unless every row was read.
  PixelScanResult result() {
    finder.finish();
    PixelScanResult r;
    r.truncated = !done;
    r.first_row_start = first_start;
    r.box = finder.box();
    if (!r.box.empty()) r.first_row_start = finder.first_row_start();
    return r;
  }

 private:
  void put_byte(std::uint32_t at, std::uint32_t diff) {
    const std::uint32_t w = at / 8u;
    bits[w] |= std::uint64_t{kReversed.of[diff]} << (8u * (at % 8u));
    if (w < low) low = w;
    if (w > high) high = w;
  }

  void put_bytes(std::uint32_t from, std::uint32_t n, std::uint32_t diff) {
    if (diff != 0xFF || n < 16) {
      for (std::uint32_t i = 0; i < n; ++i) put_byte(from + i, diff);
      return;
    }
    // Whole words of content, with their partial words at either end.
    const std::uint32_t end = from + n;
    std::uint32_t at = from;
    for (; at % 8u != 0; ++at) put_byte(at, diff);
    for (; at + 8u <= end; at += 8u) bits[at / 8u] = ~std::uint64_t{0};
    if (from / 8u < low) low = from / 8u;
    if ((at - 1u) / 8u > high) high = (at - 1u) / 8u;
    for (; at < end; ++at) put_byte(at, diff);
  }

  // Hands the row's pixels to the finder and clears its words.
  void end_row() {
    if (low <= high) {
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
        finder.add_words(bits.data(), low, std::min(high, last_word));
      }
      for (std::uint32_t w = low; w <= high; ++w) bits[w] = 0;
      low = 0xFFFFFFFF;
      high = 0;
    }
    finder.end_row();
  }

  GroupFinder& finder;
  const std::uint32_t background;
  const std::uint32_t bytes_per_line;
  const std::uint32_t last;  // 32 bits: Ymax 65535 ends
  const std::uint32_t width;
  std::uint32_t row;
  std::uint32_t column = 0;
  bool done = false;
  const RowStart first_start;  // the data's

  // The row's content bits, and the words that hold any.
  std::vector<std::uint64_t> bits;
  std::uint32_t low = 0xFFFFFFFF;
  std::uint32_t high = 0;
};

}  // namespace

PixelScanResult scan_groups(ByteReader& in, const PcxHeader& input_header,
                            std::uint8_t background, std::uint32_t width,
                            const GroupRules& rules) {
  if (width == 0) {
    PixelScanResult none;
    none.first_row_start = data_start(input_header);
    return none;  // no pixel at all
  }
  GroupFinder finder(width, input_header.Ymin(), input_header.Ymax(), rules);
  return first_pass(in, input_header, background, [&](const RowStart& from) {
    return RunFeed(input_header, background, width, finder, from);
  });
}

}  // namespace edgecut
