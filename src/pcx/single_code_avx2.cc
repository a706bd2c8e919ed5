// The code of runs of one with AVX2's byte shuffle: a table of shuffles for
// each pattern of headers in eight bytes. Built for AVX2 alone and called
// only on a processor that has it.
#if defined(__x86_64__)

#include <immintrin.h>

#include <cstring>

#include "pcx/single_code.h"

#define EDGECUT_TARGET __attribute__((target("avx2,popcnt")))

namespace edgecut {
namespace avx2 {
namespace {

// For each set of the eight data bytes that need a header (bit j for byte
// j): where each code byte comes from, byte 8 standing for the header.
struct Expansions {
  std::uint8_t of[256][16];
  constexpr Expansions() : of() {
    for (unsigned m = 0; m < 256; ++m) {
      unsigned k = 0;
      for (unsigned j = 0; j < 8; ++j) {
        if ((m >> j & 1u) != 0) of[m][k++] = 8;
        of[m][k++] = static_cast<std::uint8_t>(j);
      }
      while (k < 16) of[m][k++] = 0x80;  // zero: the next store's to cover
    }
  }
};
constexpr Expansions kExpansions;

// For each set of eight code bytes to drop: where each kept byte comes from.
struct Compressions {
  std::uint8_t of[256][8];
  constexpr Compressions() : of() {
    for (unsigned m = 0; m < 256; ++m) {
      unsigned k = 0;
      for (unsigned j = 0; j < 8; ++j) {
        if ((m >> j & 1u) == 0) of[m][k++] = static_cast<std::uint8_t>(j);
      }
      while (k < 8) of[m][k++] = 0x80;
    }
  }
};
constexpr Compressions kCompressions;

EDGECUT_TARGET __m128i load16(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

EDGECUT_TARGET __m128i table16(const std::uint8_t* t) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(t));
}

}  // namespace

EDGECUT_TARGET std::size_t code_singles(const std::uint8_t* p, std::size_t n,
                                        std::uint8_t* out,
                                        const std::uint8_t* limit,
                                        std::uint8_t** end) {
  const __m128i high2 = _mm_set1_epi8(static_cast<char>(0xC0));
  const __m128i header = _mm_set1_epi8(static_cast<char>(0xC1));
  std::size_t i = 0;
  while (n - i > 16 && limit - out >= 32) {
    const __m128i v = load16(p + i);
    const __m128i after = load16(p + i + 1);
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, after)) != 0) break;
    const auto high = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, high2), high2)));
    const unsigned lo = high & 0xFFu;
    const unsigned hi = high >> 8;
    // Each half's eight bytes, then eight headers to take from.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_shuffle_epi8(_mm_unpacklo_epi64(v, header),
                                      table16(kExpansions.of[lo])));
    out += 8 + _mm_popcnt_u32(lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_shuffle_epi8(_mm_unpackhi_epi64(v, header),
                                      table16(kExpansions.of[hi])));
    out += 8 + _mm_popcnt_u32(hi);
    i += 16;
  }
  *end = out;
  return i;
}

EDGECUT_TARGET bool decode_singles(const std::uint8_t* code,
                                   std::uint64_t headers, unsigned size,
                                   std::uint8_t* out) {
  const __m256i ones = _mm256_set1_epi8(static_cast<char>(0xC1));
  const auto lo =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(code)), ones)));
  const auto hi =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(code + 32)),
          ones)));
  if ((headers & ~(std::uint64_t{lo} | std::uint64_t{hi} << 32)) != 0) {
    return false;
  }
  // A 64th byte past the block is the next block's header.
  const std::uint64_t drop =
      headers | (size < 64 ? ~std::uint64_t{0} << size : 0);
  for (unsigned k = 0; k < 64; k += 8) {
    const auto m = static_cast<unsigned>(drop >> k & 0xFFu);
    std::uint64_t w = 0;
    std::memcpy(&w, kCompressions.of[m], 8);
    const __m128i kept = _mm_shuffle_epi8(
        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(code + k)),
        _mm_cvtsi64_si128(static_cast<long long>(w)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), kept);
    out += 8 - _mm_popcnt_u32(m);
  }
  return true;
}

}  // namespace avx2
}  // namespace edgecut

#endif
