// The classifier's primitives with AVX2: a block is two vectors of 32 bytes.
// Only these functions are built for AVX2 (with POPCNT and TZCNT), and
// code_scan.cc calls them only on a processor that has it, so the program
// still runs on any x86-64.
#if defined(__x86_64__)

#include <immintrin.h>

#include <cstring>

#include "pcx/code_kernels.h"
#include "pcx/kernels.h"

#define EDGECUT_TARGET __attribute__((target("avx2,popcnt,bmi")))

namespace edgecut {
namespace avx2 {
namespace {

struct Block {
  __m256i lo, hi;
};
using Broadcast = __m256i;
using Pattern = __m256i;

EDGECUT_TARGET Block load(const std::uint8_t* p) {
  return Block{_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
               _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32))};
}

EDGECUT_TARGET Broadcast broadcast(std::uint8_t byte) {
  return _mm256_set1_epi8(static_cast<char>(byte));
}

// The first two bytes over and over, the first 0xFF.
EDGECUT_TARGET Pattern full_runs(const Block& b) {
  return _mm256_or_si256(_mm256_broadcastw_epi16(_mm256_castsi256_si128(b.lo)),
                         _mm256_set1_epi16(0x00FF));
}

// True when the 64 bytes repeat the 32 of pattern.
EDGECUT_TARGET bool repeats(const Block& b, Pattern pattern) {
  return _mm256_movemask_epi8(
             _mm256_and_si256(_mm256_cmpeq_epi8(b.lo, pattern),
                              _mm256_cmpeq_epi8(b.hi, pattern))) == -1;
}

EDGECUT_TARGET std::uint64_t mask_of(__m256i lo, __m256i hi) {
  const auto a = static_cast<std::uint32_t>(_mm256_movemask_epi8(lo));
  const auto b = static_cast<std::uint32_t>(_mm256_movemask_epi8(hi));
  return std::uint64_t{a} | std::uint64_t{b} << 32;
}

// Bytes 0x80..0xFF as signed bytes in order: x ^ 0x80 compares unsigned x.
EDGECUT_TARGET __m256i flip(__m256i v) {
  return _mm256_xor_si256(v, _mm256_set1_epi8(static_cast<char>(0x80)));
}

// The vector of the bytes k places before each byte of v, the earlier ones
// from `before`.
template <int k>
EDGECUT_TARGET __m256i back(__m256i v, __m256i before) {
  return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(before, v, 0x21),
                            16 - k);
}

template <CodeUse kUse>
__attribute__((always_inline)) EDGECUT_TARGET inline ByteMasks byte_masks(
    const Block& b, Broadcast background) {
  const __m256i lo = b.lo;
  const __m256i hi = b.hi;
  const __m256i above_bf = _mm256_set1_epi8(0x3F);  // 0xBF, flipped
  const __m256i c0 = _mm256_set1_epi8(static_cast<char>(0xC0));
  ByteMasks m;
  const __m256i xl = flip(lo);
  const __m256i xh = flip(hi);
  m.high =
      mask_of(_mm256_cmpgt_epi8(xl, above_bf), _mm256_cmpgt_epi8(xh, above_bf));
  m.empty = mask_of(_mm256_cmpeq_epi8(lo, c0), _mm256_cmpeq_epi8(hi, c0));
  if (kUse == CodeUse::kScan) {
    m.background = mask_of(_mm256_cmpeq_epi8(lo, background),
                           _mm256_cmpeq_epi8(hi, background));
    return m;
  }
  const __m256i below_c3 = _mm256_set1_epi8(0x43);  // 0xC3, flipped
  const __m256i ff = _mm256_set1_epi8(static_cast<char>(0xFF));
  m.short_run = mask_of(_mm256_and_si256(_mm256_cmpgt_epi8(xl, above_bf),
                                         _mm256_cmpgt_epi8(below_c3, xl)),
                        _mm256_and_si256(_mm256_cmpgt_epi8(xh, above_bf),
                                         _mm256_cmpgt_epi8(below_c3, xh)));
  m.full = mask_of(_mm256_cmpeq_epi8(lo, ff), _mm256_cmpeq_epi8(hi, ff));
  const __m256i none = _mm256_setzero_si256();
  m.same1 = mask_of(_mm256_cmpeq_epi8(lo, back<1>(lo, none)),
                    _mm256_cmpeq_epi8(hi, back<1>(hi, lo)));
  m.same2 = mask_of(_mm256_cmpeq_epi8(lo, back<2>(lo, none)),
                    _mm256_cmpeq_epi8(hi, back<2>(hi, lo)));
  return m;
}

// The 32 bits of `bits` as 32 bytes of 0xFF or 0.
EDGECUT_TARGET __m256i spread(std::uint32_t bits) {
  const __m256i bytes = _mm256_shuffle_epi8(
      _mm256_set1_epi32(static_cast<int>(bits)),
      _mm256_setr_epi64x(0, 0x0101010101010101, 0x0202020202020202,
                         0x0303030303030303));
  const __m256i select =
      _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201u));
  return _mm256_cmpeq_epi8(_mm256_and_si256(bytes, select), select);
}

EDGECUT_TARGET std::uint32_t sum_counts(const Block& v, std::uint64_t bits) {
  const __m256i low6 = _mm256_set1_epi8(0x3F);
  const __m256i a = _mm256_and_si256(_mm256_and_si256(v.lo, low6),
                                     spread(static_cast<std::uint32_t>(bits)));
  const __m256i b =
      _mm256_and_si256(_mm256_and_si256(v.hi, low6),
                       spread(static_cast<std::uint32_t>(bits >> 32)));
  const __m256i sums =
      _mm256_add_epi64(_mm256_sad_epu8(a, _mm256_setzero_si256()),
                       _mm256_sad_epu8(b, _mm256_setzero_si256()));
  const __m128i half = _mm_add_epi64(_mm256_castsi256_si128(sums),
                                     _mm256_extracti128_si256(sums, 1));
  return static_cast<std::uint32_t>(
      _mm_cvtsi128_si32(_mm_add_epi64(half, _mm_unpackhi_epi64(half, half))));
}

EDGECUT_TARGET std::uint32_t count_bits(std::uint64_t x) {
  return static_cast<std::uint32_t>(_mm_popcnt_u64(x));
}

#include "pcx/code_scan_generic.h"

}  // namespace

EDGECUT_TARGET std::size_t classify_code(const std::uint8_t* code,
                                         std::size_t size,
                                         std::uint8_t background, CodeUse use,
                                         CodeBlock* blocks,
                                         std::size_t max_blocks) {
  return classify_for(code, size, background, use, blocks, max_blocks);
}

// The thumbnail's bit sums in lanes of 8 (every page of 1,600 pixels or
// more), four words at a time, each byte's bits counted by two lookups of
// a nibble's. Against the plain path's sums this earns only 6 to 8% of
// the review of a book of 60 letter pages (-r -p --review -j 1; 6 to 7% of
// its -p -d 8), short of the 10% a second way must earn. It stays because
// that review would otherwise take some 1.15 times as long as at the
// release the review is held to within 1.10 times of.
namespace {

EDGECUT_TARGET __m256i byte_bits_of(__m256i v) {
  const __m256i table =
      _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1,
                       2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i low = _mm256_and_si256(v, nibble);
  const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
  return _mm256_add_epi8(_mm256_shuffle_epi8(table, low),
                         _mm256_shuffle_epi8(table, high));
}

// Four words from p, or the first `left` of them under `mask`.
EDGECUT_TARGET __m256i load(const std::uint64_t* p, __m256i mask,
                            std::uint32_t left) {
  if (left >= 4u)
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return _mm256_maskload_epi64(reinterpret_cast<const long long*>(p), mask);
}

EDGECUT_TARGET void store(std::uint64_t* p, __m256i mask, std::uint32_t left,
                          __m256i v) {
  if (left >= 4u) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  } else {
    _mm256_maskstore_epi64(reinterpret_cast<long long*>(p), mask, v);
  }
}

}  // namespace

EDGECUT_TARGET void add_bit_sums(const std::uint64_t* words,
                                 const std::uint64_t* split,
                                 std::uint64_t* total, std::uint64_t* next,
                                 std::uint32_t from, std::uint32_t to,
                                 unsigned lane) {
  if (lane != 8) {
    plain::add_bit_sums(words, split, total, next, from, to, lane);
    return;
  }
  // Byte k of a word is its lane k on this little-endian processor. The
  // last one to three words are loaded and stored under a mask: nothing
  // past `to` is touched.
  const __m256i all = _mm256_set1_epi64x(-1);
  for (std::uint32_t i = from; i <= to; i += 4u) {
    const std::uint32_t left = to - i + 1u;
    const __m256i mask =
        left >= 4u ? all
                   : _mm256_cmpgt_epi64(
                         _mm256_set1_epi64x(static_cast<long long>(left)),
                         _mm256_setr_epi64x(0, 1, 2, 3));
    const __m256i v = load(words + i, mask, left);
    if (_mm256_testz_si256(v, v) != 0) continue;
    const __m256i in_next = _mm256_and_si256(v, load(split + i, mask, left));
    store(total + i, mask, left,
          _mm256_add_epi8(load(total + i, mask, left), byte_bits_of(v)));
    store(next + i, mask, left,
          _mm256_add_epi8(load(next + i, mask, left), byte_bits_of(in_next)));
  }
}

const Kernels kKernels = {CodePath::kAvx2, classify_code, sse2::unit_fields,
                          add_bit_sums};

}  // namespace avx2
}  // namespace edgecut

#endif  // defined(__x86_64__)
