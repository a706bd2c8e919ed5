#ifndef EDGECUT_CROP_UNIT_SPLATS_H_
#define EDGECUT_CROP_UNIT_SPLATS_H_

// Decoding a classified block's units into a row of bytes without a branch
// on their kind: each unit's count and value for the whole block at once,
// and each unit stored as 16 copies of its byte at its place in the row.

#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "pcx/code_scan.h"

namespace edgecut {

// A unit decodes to at most 63 bytes: its first 16 are stored at once
// (most units are shorter), the rest 16 at a time, and the bytes past its
// count are the next unit's to overwrite.
constexpr std::uint32_t kSplat = 16;
constexpr std::uint32_t kSplatRoom = 64;

#if defined(__x86_64__)
using Splat = __m128i;
inline Splat splat_of(std::uint32_t value) {
  return _mm_set1_epi8(static_cast<char>(value));
}
inline void put_splat(std::uint8_t* p, Splat v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
#else
struct Splat {
  std::uint64_t word;
};
inline Splat splat_of(std::uint32_t value) {
  return Splat{std::uint64_t{value & 0xFFu} * 0x0101010101010101u};
}
inline void put_splat(std::uint8_t* p, Splat v) {
  std::memcpy(p, &v.word, 8);
  std::memcpy(p + 8, &v.word, 8);
}
#endif

// Each byte value's splat.
struct Splats {
  Splat of[256];
  Splats() {
    for (std::uint32_t v = 0; v < 256; ++v) of[v] = splat_of(v);
  }
};

inline Splat diff_of(Splat value, Splat background) {
#if defined(__x86_64__)
  return _mm_xor_si128(value, background);
#else
  return Splat{value.word ^ background.word};
#endif
}

// Made once, at start.
inline const Splats kSplats;

#if defined(__x86_64__)
// For each code byte of the block that starts a unit: its count (a run's
// header's, 1 for a literal, 0 for an empty run) and its value (the byte
// after a header, a literal itself). Other bytes get what they get.
inline void unit_fields(const CodeBlock& b, const std::uint8_t* code,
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
#endif

// Each unit's count and value, at its first code byte: with SSE2 made for
// the whole block at once, so that no unit looks at its kind; elsewhere as
// each is asked for.
class UnitFields {
 public:
#if defined(__x86_64__)
  UnitFields(const CodeBlock& b, const std::uint8_t* code) {
    unit_fields(b, code, counts, values);
  }
  std::uint32_t count(unsigned i) const { return counts[i]; }
  std::uint8_t value(unsigned i) const { return values[i]; }

 private:
  alignas(16) std::uint8_t counts[64];
  alignas(16) std::uint8_t values[64];
#else
  UnitFields(const CodeBlock& b, const std::uint8_t* code)
      : code_bytes(code), headers(b.headers) {}
  std::uint32_t count(unsigned i) const {
    return unit_count(code_bytes, headers, i);
  }
  std::uint8_t value(unsigned i) const {
    return unit_value(code_bytes, headers, i);
  }

 private:
  const std::uint8_t* code_bytes;
  std::uint64_t headers;
#endif
};

// A unit's count bytes of diff at p, a splat at a time; the bytes past
// count are the next unit's to overwrite, or clear_splats' to clear.
inline void put_unit(std::uint8_t* p, Splat diff, std::uint32_t count) {
  put_splat(p, diff);
  for (std::uint32_t k = kSplat; k < count; k += kSplat) {
    put_splat(p + k, diff);
  }
}

// Zeroes again the bytes that a block's last splat stored past p.
inline void clear_splats(std::uint8_t* p) {
  std::memset(p, 0, kSplatRoom - 1u);
}

}  // namespace edgecut

#endif  // EDGECUT_CROP_UNIT_SPLATS_H_
