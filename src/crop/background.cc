#include <algorithm>
#include <cstdint>

#include "crop/crop_rules.h"
#include "pcx/code_scan.h"
#include "pcx/data_decoder.h"
#include "pcx/data_extent.h"

namespace edgecut {
namespace {

// The data bytes other than `background`, over the image's data: at most
// eight bits of the other colour each, so that few of them settle the
// count without one. Blocks are classified against the same byte.
class BytesOther {
 public:
  BytesOther(std::uint8_t background_byte, std::uint64_t data_bytes)
      : background(background_byte), left(data_bytes) {}

  bool run(ByteValue value, std::uint32_t count, std::uint64_t) {
    const std::uint64_t n = std::min<std::uint64_t>(count, left);
    if (value != background) found += n;
    left -= n;
    return left != 0;
  }
  bool block(const CodeBlock& b, const std::uint8_t* code, std::uint64_t) {
    if (b.data > left) {
      return for_each_block_run(
          b, code, 0,
          [this](ByteValue value, std::uint32_t count, std::uint64_t next) {
            return run(value, count, next);
          });
    }
    left -= b.data;
    found += b.content_data;
    return left != 0;
  }
  void leave_buffer() {}
  void end() {}

  std::uint64_t count() const { return found; }

 private:
  const std::uint8_t background;
  std::uint64_t left;
  std::uint64_t found = 0;
};

// Set bits of each byte value: the plain x86-64 target has no popcount
// instruction, and the library call costs more than the count.
struct BitCounts {
  std::uint8_t of[256];
  constexpr BitCounts() : of() {
    for (int v = 0; v < 256; ++v) {
      int n = 0;
      for (int bits = v; bits != 0; bits >>= 1) n += bits & 1;
      of[v] = static_cast<std::uint8_t>(n);
    }
  }
};
constexpr BitCounts kBitCounts;

// The set bits among the first `width` pixels of every row.
class SetBits {
 public:
  SetBits(std::uint32_t bytes_per_line, std::uint32_t rows, std::uint32_t width)
      : row_bytes(bytes_per_line),
        rows_left(rows),
        whole(width / 8u),
        tail(high_bits(width % 8u)) {}

  bool run(ByteValue value, std::uint32_t count, std::uint64_t) {
    const std::uint32_t bits = kBitCounts.of[value];
    const std::uint32_t tail_bits =
        kBitCounts.of[static_cast<unsigned>(value) & tail];
    while (count != 0) {
      const std::uint32_t n = std::min(count, row_bytes - column);
      const std::uint32_t end = column + n;
      if (column < whole) {
        found += std::uint64_t{bits} * (std::min(end, whole) - column);
      }
      if (tail != 0 && column <= whole && whole < end) found += tail_bits;
      count -= n;
      column = end;
      if (column == row_bytes) {
        column = 0;
        if (--rows_left == 0) return false;
      }
    }
    return true;
  }
  bool block(const CodeBlock& b, const std::uint8_t* code, std::uint64_t at) {
    return for_each_block_run(
        b, code, at,
        [this](ByteValue value, std::uint32_t count, std::uint64_t next) {
          return run(value, count, next);
        });
  }
  void leave_buffer() {}
  void end() {}

  std::uint64_t count() const { return found; }

 private:
  const std::uint32_t row_bytes;
  std::uint32_t rows_left;
  const std::uint32_t whole;  // window bytes of eight pixels
  const std::uint32_t tail;   // the window's pixels of the next, as a mask
  std::uint32_t column = 0;
  std::uint64_t found = 0;
};

}  // namespace

bool majority_settled(std::uint8_t guess, std::uint64_t bytes_other,
                      std::uint64_t pixels) {
  // At most eight bits of the other colour a byte: 16 x bytes <= pixels
  // leaves them at most half, a tie that white wins and black does not.
  const std::uint64_t most_other = 16u * bytes_other;
  return guess == kWhiteByte ? most_other <= pixels : most_other < pixels;
}

std::uint64_t counted_pixels(const PcxHeader& input_header, CropUnit unit) {
  const std::uint64_t rows =
      input_header.Ymin() <= input_header.Ymax()
          ? input_header.Ymax() - input_header.Ymin() + 1u
          : 0u;
  return rows * counted_width(input_header, unit);
}

bool majority_is_black(ByteReader& in, const PcxHeader& input_header,
                       CropUnit unit, bool* black) {
  *black = false;
  const std::uint32_t rows =
      input_header.Ymin() <= input_header.Ymax()
          ? input_header.Ymax() - input_header.Ymin() + 1u
          : 0u;
  const std::uint32_t bytes_per_line = input_header.BytesPerLine();
  const std::uint64_t pixels = counted_pixels(input_header, unit);
  if (pixels == 0 || bytes_per_line == 0) return true;
  const std::uint64_t start = in.tell();
  SetBits set(bytes_per_line, rows, counted_width(input_header, unit));
  for_each_data(in, input_header, RleDecoder::State{}, kWhiteByte,
                CodeUse::kScan, set);
  *black = 2u * set.count() < pixels;
  return in.seek(start);
}

namespace {

// The bit most of the counted pixels of a page of bits have, as its
// background byte; white on a tie. The palette's white is counted against
// first, as most pages are mostly that: few bytes of other values settle it
// without counting a bit. The stream is left where it was.
bool majority_background(ByteReader& in, const PcxHeader& input_header,
                         CropUnit unit, std::uint8_t* background) {
  *background = kWhiteByte;
  const std::uint64_t pixels = counted_pixels(input_header, unit);
  if (pixels == 0 || input_header.BytesPerLine() == 0) return true;
  const std::uint64_t start = in.tell();
  const std::uint8_t guess = palette_background(input_header);
  BytesOther other(guess, image_data_size(input_header));
  for_each_data(in, input_header, RleDecoder::State{}, guess, CodeUse::kScan,
                other);
  if (!in.seek(start)) return false;
  if (majority_settled(guess, other.count(), pixels)) {
    *background = guess;
    return true;
  }
  bool black = false;
  if (!majority_is_black(in, input_header, unit, &black)) return false;
  if (black) *background = kBlackByte;
  return true;
}

}  // namespace

std::uint8_t palette_background(const PcxHeader& input_header) {
  // Entry 0 at byte 16, entry 1 at byte 19, three bytes each.
  const auto& h = input_header.bytes();
  auto is = [&h](std::size_t at, std::uint8_t v) {
    return h[at] == v && h[at + 1] == v && h[at + 2] == v;
  };
  if (is(16, 0xFF) && is(19, 0x00)) return kBlackByte;  // clear bits white
  return kWhiteByte;  // set bits white, or a palette that says neither
}

bool top_left_background(ByteReader& in, const PcxHeader& input_header,
                         std::uint8_t* background) {
  *background = kWhiteByte;
  if (input_header.BytesPerLine() == 0 ||
      input_header.Ymin() > input_header.Ymax()) {
    return true;  // no pixel at all
  }
  const std::uint64_t start = in.tell();
  const ByteValue first =
      with_data_decoder(in, input_header, RleDecoder::State{},
                        [](auto& decoder) { return decoder.next(); });
  if (first >= 0 && (first & 0x80) == 0) *background = kBlackByte;
  return in.seek(start);
}

bool resolve_background(ByteReader& in, const PcxHeader& input_header,
                        const CropRules& rules, CropPlan* plan) {
  if (page_kind(input_header) != PageKind::kBits) {
    return read_deep_page(in, input_header, rules.background, rules.fuzz,
                          &plan->deep);
  }
  switch (rules.background) {
    case Background::kWhite:
      plan->background = kWhiteByte;
      return true;
    case Background::kBlack:
      plan->background = kBlackByte;
      return true;
    case Background::kPalette:
      plan->background = palette_background(input_header);
      return true;
    case Background::kTopLeft:
      return top_left_background(in, input_header, &plan->background);
    case Background::kAuto:
      break;
  }
  return majority_background(in, input_header, rules.unit, &plan->background);
}

}  // namespace edgecut
