// The row counter with AVX2: 32 byte columns at a time, each byte's bits
// counted by a table of the 16 nibbles. Built for AVX2 alone and called only
// on a processor that has it.
#if defined(__x86_64__)

#include <immintrin.h>

#include "crop/thumbnail_kernels.h"

#define EDGECUT_TARGET __attribute__((target("avx2")))

namespace edgecut {
namespace avx2 {
namespace {

EDGECUT_TARGET __m256i bits_of(__m256i v) {
  const __m256i table =
      _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1,
                       2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low = _mm256_and_si256(v, nibble);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
  return _mm256_add_epi8(_mm256_shuffle_epi8(table, low),
                         _mm256_shuffle_epi8(table, high));
}

EDGECUT_TARGET __m256i load(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

EDGECUT_TARGET void store(std::uint8_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

}  // namespace

EDGECUT_TARGET void count_row_bits(std::uint8_t* row, const std::uint8_t* split,
                                   std::uint8_t* total, std::uint8_t* next,
                                   std::uint32_t from, std::uint32_t to) {
  const __m256i zero = _mm256_setzero_si256();
  for (std::uint32_t i = from; i < to; i += 32) {
    const __m256i v = load(row + i);
    if (_mm256_testz_si256(v, v) != 0) continue;
    store(total + i, _mm256_add_epi8(load(total + i), bits_of(v)));
    store(next + i, _mm256_add_epi8(load(next + i), bits_of(_mm256_and_si256(
                                                        v, load(split + i)))));
    store(row + i, zero);
  }
}

}  // namespace avx2
}  // namespace edgecut

#endif
