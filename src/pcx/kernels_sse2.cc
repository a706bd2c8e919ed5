// The classifier's primitives with SSE2, which every x86-64 processor has: a
// block is four vectors of 16 bytes.
#if defined(__x86_64__)

#include <emmintrin.h>

#include <cstring>

#include "pcx/code_kernels.h"
#include "pcx/kernels.h"

#define EDGECUT_TARGET

namespace edgecut {
namespace sse2 {
namespace {

struct Block {
  __m128i v[4];
};
using Broadcast = __m128i;
using Pattern = __m128i;

Block load(const std::uint8_t* p) {
  Block b;
  for (int k = 0; k < 4; ++k) {
    b.v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
  }
  return b;
}

Broadcast broadcast(std::uint8_t byte) {
  return _mm_set1_epi8(static_cast<char>(byte));
}

// The first two bytes over and over, the first 0xFF.
Pattern full_runs(const Block& b) {
  return _mm_or_si128(_mm_shuffle_epi32(_mm_shufflelo_epi16(b.v[0], 0), 0),
                      _mm_set1_epi16(0x00FF));
}

// True when the 64 bytes repeat the 16 of pattern.
bool repeats(const Block& b, Pattern pattern) {
  __m128i same = _mm_cmpeq_epi8(b.v[0], pattern);
  for (int k = 1; k < 4; ++k) {
    same = _mm_and_si128(same, _mm_cmpeq_epi8(b.v[k], pattern));
  }
  return _mm_movemask_epi8(same) == 0xFFFF;
}

std::uint64_t mask_of(const __m128i (&v)[4]) {
  std::uint64_t bits = 0;
  for (int k = 0; k < 4; ++k) {
    const auto m = static_cast<std::uint16_t>(_mm_movemask_epi8(v[k]));
    bits |= std::uint64_t{m} << (16 * k);
  }
  return bits;
}

// Bytes 0x80..0xFF as signed bytes in order: x ^ 0x80 compares unsigned x.
__m128i flip(__m128i v) {
  return _mm_xor_si128(v, _mm_set1_epi8(static_cast<char>(0x80)));
}

template <CodeUse kUse>
__attribute__((always_inline)) inline ByteMasks byte_masks(
    const Block& b, Broadcast background) {
  const __m128i(&v)[4] = b.v;
  const __m128i above_bf = _mm_set1_epi8(0x3F);  // 0xBF, flipped
  const __m128i c0 = _mm_set1_epi8(static_cast<char>(0xC0));
  ByteMasks m;
  __m128i x[4];
  __m128i r[4];
  for (int k = 0; k < 4; ++k) x[k] = flip(v[k]);
  for (int k = 0; k < 4; ++k) r[k] = _mm_cmpgt_epi8(x[k], above_bf);
  m.high = mask_of(r);
  for (int k = 0; k < 4; ++k) r[k] = _mm_cmpeq_epi8(v[k], c0);
  m.empty = mask_of(r);
  if (kUse == CodeUse::kScan) {
    for (int k = 0; k < 4; ++k) r[k] = _mm_cmpeq_epi8(v[k], background);
    m.background = mask_of(r);
    return m;
  }
  const __m128i below_c3 = _mm_set1_epi8(0x43);  // 0xC3, flipped
  const __m128i ff = _mm_set1_epi8(static_cast<char>(0xFF));
  for (int k = 0; k < 4; ++k) {
    r[k] = _mm_and_si128(_mm_cmpgt_epi8(x[k], above_bf),
                         _mm_cmpgt_epi8(below_c3, x[k]));
  }
  m.short_run = mask_of(r);
  for (int k = 0; k < 4; ++k) r[k] = _mm_cmpeq_epi8(v[k], ff);
  m.full = mask_of(r);
  __m128i s2[4];
  for (int k = 0; k < 4; ++k) {
    const __m128i before = k == 0 ? _mm_setzero_si128() : v[k - 1];
    const __m128i back1 =
        _mm_or_si128(_mm_slli_si128(v[k], 1), _mm_srli_si128(before, 15));
    const __m128i back2 =
        _mm_or_si128(_mm_slli_si128(v[k], 2), _mm_srli_si128(before, 14));
    r[k] = _mm_cmpeq_epi8(v[k], back1);
    s2[k] = _mm_cmpeq_epi8(v[k], back2);
  }
  m.same1 = mask_of(r);
  m.same2 = mask_of(s2);
  return m;
}

// The 16 bits of `bits` as 16 bytes of 0xFF or 0.
__m128i spread(std::uint32_t bits) {
  __m128i m = _mm_cvtsi32_si128(static_cast<int>(bits & 0xFFFF));
  m = _mm_unpacklo_epi8(m, m);
  m = _mm_unpacklo_epi16(m, m);
  m = _mm_unpacklo_epi32(m, m);
  const __m128i select =
      _mm_set1_epi64x(static_cast<long long>(0x8040201008040201u));
  return _mm_cmpeq_epi8(_mm_and_si128(m, select), select);
}

std::uint32_t sum_counts(const Block& b, std::uint64_t bits) {
  const __m128i low6 = _mm_set1_epi8(0x3F);
  __m128i total = _mm_setzero_si128();
  for (int k = 0; k < 4; ++k) {
    const auto part = static_cast<std::uint32_t>(bits >> (16 * k));
    const __m128i counts =
        _mm_and_si128(_mm_and_si128(b.v[k], low6), spread(part));
    total = _mm_add_epi64(total, _mm_sad_epu8(counts, _mm_setzero_si128()));
  }
  total = _mm_add_epi64(total, _mm_unpackhi_epi64(total, total));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(total));
}

// No POPCNT instruction on every x86-64: the usual bit-slice sum.
std::uint32_t count_bits(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
  return static_cast<std::uint32_t>((x * 0x0101010101010101u) >> 56);
}

#include "pcx/code_scan_generic.h"

}  // namespace

std::size_t classify_code(const std::uint8_t* code, std::size_t size,
                          std::uint8_t background, CodeUse use,
                          CodeBlock* blocks, std::size_t max_blocks) {
  return classify_for(code, size, background, use, blocks, max_blocks);
}

// A block's unit fields all at once, so that no unit looks at its kind.
// With the plain path's fields, made a unit at a time, the review of a book
// of 60 letter pages (-r -p --review -j 1) takes 33% longer, its -p -e 17%
// (see crop/unit_splats.h). The AVX2 table takes these too.
void unit_fields(const CodeBlock& b, const std::uint8_t* code,
                 std::uint8_t* counts, std::uint8_t* values) {
  // A block shorter than 64 bytes may end the buffer: read a copy.
  alignas(16) std::uint8_t copy[64 + 16];
  const std::uint8_t* in = code;
  if (b.size < 64) {
    std::memset(copy, 0, sizeof copy);
    std::memcpy(copy, code, b.size);
    in = copy;
  }
  const __m128i high2 = _mm_set1_epi8(static_cast<char>(0xC0));
  const __m128i low6 = _mm_set1_epi8(0x3F);
  const __m128i one = _mm_set1_epi8(1);
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
  for (unsigned q = 0; q < 4; ++q) {
    // A header's value at 63 would lie past the block: none is there.
    const __m128i after =
        q < 3 ? _mm_loadu_si128(
                    reinterpret_cast<const __m128i*>(in + 16 * (q + 1)))
              : _mm_setzero_si128();
    const __m128i next =
        _mm_or_si128(_mm_srli_si128(v, 1), _mm_slli_si128(after, 15));
    const __m128i header = _mm_cmpeq_epi8(_mm_and_si128(v, high2), high2);
    _mm_store_si128(reinterpret_cast<__m128i*>(counts + 16 * q),
                    _mm_or_si128(_mm_and_si128(header, _mm_and_si128(v, low6)),
                                 _mm_andnot_si128(header, one)));
    _mm_store_si128(
        reinterpret_cast<__m128i*>(values + 16 * q),
        _mm_or_si128(_mm_and_si128(header, next), _mm_andnot_si128(header, v)));
    v = after;
  }
}

// The thumbnail's bit sums take the plain path's: the processors without
// AVX2 are few.
const Kernels kKernels = {CodePath::kSse2, classify_code, unit_fields,
                          plain::add_bit_sums};

}  // namespace sse2
}  // namespace edgecut

#endif  // defined(__x86_64__)
