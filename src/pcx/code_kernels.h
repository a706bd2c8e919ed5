#ifndef EDGECUT_PCX_CODE_KERNELS_H_
#define EDGECUT_PCX_CODE_KERNELS_H_

// What the classifier's paths share: the bit logic that turns the masks of
// a block's bytes into its units, and each path's entry points. Only
// kernels*.cc include this.

#include <cstddef>
#include <cstdint>

#include "pcx/code_scan.h"

namespace edgecut {

// Per-byte facts of one block, bit i for byte i, as the vector compares give
// them. same1 and same2 compare with bytes before the block in bits 0 and 1,
// where their value is never used.
struct ByteMasks {
  std::uint64_t high = 0;        // 0xC0 and up
  std::uint64_t background = 0;  // the background byte
  std::uint64_t empty = 0;       // 0xC0, the header of an empty run
  std::uint64_t short_run = 0;   // 0xC0 to 0xC2
  std::uint64_t full = 0;        // 0xFF, the header of a run of 63
  std::uint64_t same1 = 0;       // equal to the byte before
  std::uint64_t same2 = 0;       // equal to the byte two before
};

// The headers of a block that starts at a unit: in each stretch of high
// bytes the first, third, fifth... Adding a stretch's lowest bit to the mask
// clears the stretch, so `high & ~(high + starts)` keeps exactly the
// stretches that begin at those starts; the headers of a stretch that begins
// at an even bit are its even bits.
inline std::uint64_t headers_of(std::uint64_t high) {
  constexpr std::uint64_t kEven = 0x5555555555555555u;
  const std::uint64_t starts = high & ~(high << 1);
  const std::uint64_t from_even = high & ~(high + (starts & kEven));
  const std::uint64_t from_odd = high & ~(high + (starts & ~kEven));
  return (from_even & kEven) | (from_odd & ~kEven);
}

inline std::uint64_t low_bits(unsigned n) {
  return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

// Fills size and the unit masks of *b from the byte masks of its first n
// bytes (1 to 64). A header in byte n-1 has its value past the block, so the
// block ends before it; size 0 means the block was only that header.
__attribute__((always_inline)) inline void classify_bits(const ByteMasks& m,
                                                         unsigned n,
                                                         CodeUse use,
                                                         CodeBlock* b) {
  const std::uint64_t high = m.high & low_bits(n);
  std::uint64_t headers = headers_of(high);
  unsigned size = n;
  if ((headers >> (n - 1) & 1) != 0) {
    headers &= ~(std::uint64_t{1} << (n - 1));
    --size;
  }
  const std::uint64_t literals = low_bits(size) & ~(high | headers << 1);
  b->size = static_cast<std::uint16_t>(size);
  b->headers = headers;
  b->literals = literals;
  b->uniform = false;
  b->lead = 0;
  b->trail = 0;
  if (use == CodeUse::kScan) {
    const std::uint64_t runs = headers & ~m.empty;
    const std::uint64_t background_value = m.background >> 1;
    b->content = (literals & ~m.background) | (runs & ~background_value);
    b->background = (literals & m.background) | (runs & background_value);
    b->verbatim = 0;
    return;
  }
  b->content = 0;
  b->background = 0;
  // The unit before a unit at bit i always has its value in byte i-1.
  const std::uint64_t same = (literals & m.same1) | (headers & (m.same2 >> 1));
  const std::uint64_t after_full = (headers & m.full) << 2;
  // The second of exactly two equal literals: the encoder writes them so.
  const std::uint64_t second_of_two = literals & (literals << 1) & m.same1 &
                                      ~(m.same1 << 1) & ~std::uint64_t{3};
  // Headers the encoder never writes: empty runs, and runs of one or two of
  // a value below 0xC0.
  const std::uint64_t recoded =
      headers & (m.empty | (m.short_run & ~(high >> 1)));
  b->verbatim = (headers | literals) & ~recoded &
                (~same | after_full | second_of_two) & ~std::uint64_t{1};
}

// A uniform block of `blocks` times 64 bytes, each 32 runs of 63 of value.
inline void classify_uniform(std::uint8_t value, std::uint8_t background,
                             CodeUse use, unsigned blocks, CodeBlock* b) {
  constexpr std::uint64_t kEven = 0x5555555555555555u;
  b->size = static_cast<std::uint16_t>(64 * blocks);
  b->headers = kEven;
  b->literals = 0;
  b->data = static_cast<std::uint16_t>(32 * 63 * blocks);
  b->lead = 0;
  b->trail = 0;
  b->uniform = true;
  const bool blank = use == CodeUse::kScan && value == background;
  b->content = use == CodeUse::kScan && !blank ? kEven : 0;
  b->content_data = b->content != 0 ? b->data : 0;
  b->background = blank ? kEven : 0;
  b->verbatim = use == CodeUse::kCopy ? kEven & ~std::uint64_t{1} : 0;
}

// Bits needed for lead and trail: the units before the first content unit
// and after the last.
inline std::uint64_t before_first(std::uint64_t content) {
  return (content & (0 - content)) - 1;
}
inline std::uint64_t after_last(std::uint64_t content) {
  const unsigned last = 63u - static_cast<unsigned>(__builtin_clzll(content));
  return ~((std::uint64_t{2} << last) - 1);
}

// Each path's classify_code, made from code_scan_generic.h, and the other
// kernels that another path's table shares.
namespace plain {
std::size_t classify_code(const std::uint8_t* code, std::size_t size,
                          std::uint8_t background, CodeUse use,
                          CodeBlock* blocks, std::size_t max_blocks);
void add_bit_sums(const std::uint64_t* words, const std::uint64_t* split,
                  std::uint64_t* total, std::uint64_t* next, std::uint32_t from,
                  std::uint32_t to, unsigned lane);
}  // namespace plain

#if defined(__x86_64__)
namespace sse2 {
std::size_t classify_code(const std::uint8_t* code, std::size_t size,
                          std::uint8_t background, CodeUse use,
                          CodeBlock* blocks, std::size_t max_blocks);
void unit_fields(const CodeBlock& b, const std::uint8_t* code,
                 std::uint8_t* counts, std::uint8_t* values);
}  // namespace sse2
namespace avx2 {
std::size_t classify_code(const std::uint8_t* code, std::size_t size,
                          std::uint8_t background, CodeUse use,
                          CodeBlock* blocks, std::size_t max_blocks);
}  // namespace avx2
#endif

}  // namespace edgecut

#endif  // EDGECUT_PCX_CODE_KERNELS_H_
