#include "crop/group_scan.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "crop/crop.h"
#include "pcx/rle_decoder.h"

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
        bits(bytes_per_line / 8u + 2u, 0) {
    finder.begin_row(start);
  }

  // count (1 or more) copies of value, next_offset just past their code;
  // how many it took, and false once the rows are done.
  RleDecoder::Step run(ByteValue value, std::uint32_t count,
                       std::uint64_t next_offset) {
    const std::uint32_t diff = static_cast<std::uint32_t>(value) ^ background;
    if (count == 1 && column + 1u < bytes_per_line) {
      // Most literals: one byte inside the row.
      if (diff != 0) put_byte(column, diff);
      ++column;
      return {1, true};
    }
    std::uint32_t left = count;
    for (;;) {
      const std::uint32_t take = std::min(left, bytes_per_line - column);
      if (diff != 0) put_bytes(column, take, diff);
      column += take;
      left -= take;
      if (column != bytes_per_line) return {count, true};
      end_row();
      if (row == last) {
        done = true;
        return {count - left, false};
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
      if (left == 0) return {count, true};
    }
  }

  // Whether every row was read.
  bool complete() const { return done; }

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

  // Hands the row's runs to the finder and clears its words.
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
      std::uint64_t before = 0;  // the bit before this word's first
      std::uint32_t first = 0;
      for (std::uint32_t w = low; w <= high; ++w) {
        const std::uint64_t c = bits[w];
        bits[w] = 0;
        // A set bit where a run starts or where the pixel after it is.
        std::uint64_t edges = c ^ (c << 1 | before);
        before = c >> 63;
        const std::uint32_t base = 64u * w;
        while (edges != 0) {
          const auto at = static_cast<std::uint32_t>(__builtin_ctzll(edges));
          edges &= edges - 1u;
          if ((c >> at & 1u) != 0) {
            first = base + at;
          } else {
            finder.add_run(first, base + at - 1u);
          }
        }
      }
      if (before != 0) finder.add_run(first, 64u * high + 63u);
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

  // The row's content bits, and the words that hold any.
  std::vector<std::uint64_t> bits;
  std::uint32_t low = 0xFFFFFFFF;
  std::uint32_t high = 0;
};

}  // namespace

PixelScanResult scan_groups(ByteReader& in, const PcxHeader& input_header,
                            std::uint8_t background, std::uint32_t width,
                            const GroupRules& rules) {
  PixelScanResult result;
  RowStart start = data_start(input_header);
  result.first_row_start = start;
  if (input_header.BytesPerLine() == 0 ||
      input_header.Ymin() > input_header.Ymax() || width == 0) {
    return result;  // no data at all
  }
  RleDecoder decoder(in);
  decoder.reset();
  start.offset = in.tell();
  start.state = decoder.state();
  GroupFinder finder(width, input_header.Ymin(), input_header.Ymax(), rules);
  RunFeed feed(input_header, background, width, finder, start);
  decoder.for_each_run([&feed](ByteValue value, std::uint32_t count,
                               std::uint64_t next_offset) -> RleDecoder::Step {
    if (value < 0) return {0, false};
    return feed.run(value, count, next_offset);
  });
  result.truncated = !feed.complete();
  finder.finish();
  result.box = finder.box();
  if (!result.box.empty()) result.first_row_start = finder.first_row_start();
  return result;
}

}  // namespace edgecut
