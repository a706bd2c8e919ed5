// The kernels in plain C++, a byte at a time: the reference the vector paths
// give the same results as, on any processor, with no vector instruction.
#include <cstring>

#include "pcx/code_kernels.h"
#include "pcx/kernels.h"

#define EDGECUT_TARGET

namespace edgecut {
namespace plain {
namespace {

// Borrows the caller's bytes, so all 64 must stay readable while the Block is in use.
struct Block {
  const std::uint8_t* bytes;  // 64 of them
};
using Broadcast = std::uint8_t;
using Pattern = std::uint8_t;  // the value of the runs

Block load(const std::uint8_t* p) { return Block{p}; }

Broadcast broadcast(std::uint8_t byte) { return byte; }

// Takes the second byte without looking at the first; repeats then checks that the even places
// hold 0xFF. FF 20 over and over passes with the value 0x20.
Pattern full_runs(const Block& b) { return b.bytes[1]; }

bool repeats(const Block& b, Pattern value) {
  for (unsigned i = 0; i < 64; ++i) {
    if (b.bytes[i] != ((i & 1) != 0 ? value : 0xFF)) return false;
  }
  return true;
}

// Fills every mask whatever kUse is, where the vector paths leave some out by use. Bit i stands
// for byte i; bit 0 of same1 and bits 0 and 1 of same2 are not set, as the block holds no earlier
// byte to compare.
template <CodeUse kUse>
ByteMasks byte_masks(const Block& b, Broadcast background) {
  ByteMasks m;
  const std::uint8_t* p = b.bytes;
  for (unsigned i = 0; i < 64; ++i) {
    const std::uint64_t bit = std::uint64_t{1} << i;
    const std::uint8_t c = p[i];
    if (c >= 0xC0) m.high |= bit;
    if (c == background) m.background |= bit;
    if (c == 0xC0) m.empty |= bit;
    if (c >= 0xC0 && c <= 0xC2) m.short_run |= bit;
    if (c == 0xFF) m.full |= bit;
    if (i >= 1 && c == p[i - 1]) m.same1 |= bit;
    if (i >= 2 && c == p[i - 2]) m.same2 |= bit;
  }
  return m;
}

// Adds the low six bits of the chosen bytes: 0xC5 and 0xFF give 5 + 63 = 68. Each turn drops the
// lowest set bit, and the loop ends at 0, for which __builtin_ctzll is undefined.
std::uint32_t sum_counts(const Block& b, std::uint64_t bits) {
  std::uint32_t sum = 0;
  for (; bits != 0; bits &= bits - 1) {
    sum += b.bytes[__builtin_ctzll(bits)] & 0x3Fu;
  }
  return sum;
}

std::uint32_t count_bits(std::uint64_t bits) {
  std::uint32_t n = 0;
  for (; bits != 0; bits &= bits - 1) ++n;
  return n;
}

#include "pcx/code_scan_generic.h"

}  // namespace

std::size_t classify_code(const std::uint8_t* code, std::size_t size,
                          std::uint8_t background, CodeUse use,
                          CodeBlock* blocks, std::size_t max_blocks) {
  return classify_for(code, size, background, use, blocks, max_blocks);
}

void unit_fields(const CodeBlock& b, const std::uint8_t* code,
                 std::uint8_t* counts, std::uint8_t* values) {
  // Places that start no unit are left unwritten here, while the SSE2 version writes all 64, so a
  // caller can rely on unit starts alone.
  for (std::uint64_t units = b.headers | b.literals; units != 0;
       units &= units - 1) {
    const auto i = static_cast<unsigned>(__builtin_ctzll(units));
    counts[i] = static_cast<std::uint8_t>(unit_count(code, b.headers, i));
    values[i] = unit_value(code, b.headers, i);
  }
}

namespace {

// The set bits of each lane of x, in the lane: the first steps of the
// usual bit-slice count.
template <unsigned kLane>
std::uint64_t lane_sums(std::uint64_t x) {
  // A lane of 0xFF becomes 0xAA (2 in each pair), 0x44 (4 in each nibble), then 8. With kLane 1 x
  // is returned as it is, since a bit is its own count.
  if (kLane >= 2) x -= (x >> 1) & 0x5555555555555555u;
  if (kLane >= 4) {
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  }
  if (kLane >= 8) x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return x;
}

template <unsigned kLane>
void add_lanes(const std::uint64_t* words, const std::uint64_t* split,
               std::uint64_t* total, std::uint64_t* next, std::uint32_t from,
               std::uint32_t to) {
  for (std::uint32_t i = from; i <= to; ++i) {
    const std::uint64_t bits = words[i];
    // Rows of glyphs have many words without a stroke.
    if (bits == 0) continue;
    // One addition serves all lanes of the word, which is right only while no lane's sum carries
    // into the next.
    total[i] += lane_sums<kLane>(bits);
    next[i] += lane_sums<kLane>(bits & split[i]);
  }
}

}  // namespace

void add_bit_sums(const std::uint64_t* words, const std::uint64_t* split,
                  std::uint64_t* total, std::uint64_t* next, std::uint32_t from,
                  std::uint32_t to, unsigned lane) {
  switch (lane) {
    case 8:
      return add_lanes<8>(words, split, total, next, from, to);
    case 4:
      return add_lanes<4>(words, split, total, next, from, to);
    case 2:
      return add_lanes<2>(words, split, total, next, from, to);
    default:
      return add_lanes<1>(words, split, total, next, from, to);
  }
}

// The order must follow the fields of Kernels. The other tables use this path too: SSE2's holds
// this add_bit_sums, and AVX2's version calls it for lanes other than 8.
const Kernels kKernels = {CodePath::kPlain, classify_code, unit_fields,
                          add_bit_sums};

}  // namespace plain
}  // namespace edgecut
