// The row counter with SSE2, which every x86-64 has: 16 byte columns at a
// time, each byte's bits counted by halves, quarters and nibbles.
#if defined(__x86_64__)

#include <emmintrin.h>

#include "crop/thumbnail_kernels.h"

namespace edgecut {
namespace sse2 {
namespace {

__m128i bits_of(__m128i v) {
  const __m128i ones = _mm_set1_epi8(0x55);
  const __m128i pairs = _mm_set1_epi8(0x33);
  const __m128i nibbles = _mm_set1_epi8(0x0F);
  v = _mm_sub_epi8(v, _mm_and_si128(_mm_srli_epi16(v, 1), ones));
  v = _mm_add_epi8(_mm_and_si128(v, pairs),
                   _mm_and_si128(_mm_srli_epi16(v, 2), pairs));
  return _mm_and_si128(_mm_add_epi8(v, _mm_srli_epi16(v, 4)), nibbles);
}

__m128i load(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

void store(std::uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

}  // namespace

void count_row_bits(std::uint8_t* row, const std::uint8_t* split,
                    std::uint8_t* total, std::uint8_t* next, std::uint32_t from,
                    std::uint32_t to) {
  const __m128i zero = _mm_setzero_si128();
  for (std::uint32_t i = from; i < to; i += 16) {
    const __m128i v = load(row + i);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)) == 0xFFFF) continue;
    store(total + i, _mm_add_epi8(load(total + i), bits_of(v)));
    store(next + i, _mm_add_epi8(load(next + i),
                                 bits_of(_mm_and_si128(v, load(split + i)))));
    store(row + i, zero);
  }
}

}  // namespace sse2
}  // namespace edgecut

#endif
