#ifndef EDGECUT_CROP_THUMBNAIL_KERNELS_H_
#define EDGECUT_CROP_THUMBNAIL_KERNELS_H_

#include <cstdint>

namespace edgecut {

// Byte columns are counted in chunks of this many: a row, its split bits
// and its sums have room for whole chunks.
constexpr std::uint32_t kCountChunk = 32;

// For each byte column i of from..to-1 (both multiples of kCountChunk):
// total[i] += the set bits of row[i], next[i] += those of row[i] & split[i];
// then row[i] = 0. Sums of a byte each: the caller moves them on before 32
// rows could overflow them. On the code path the process takes.
void count_row_bits(std::uint8_t* row, const std::uint8_t* split,
                    std::uint8_t* total, std::uint8_t* next, std::uint32_t from,
                    std::uint32_t to);

namespace plain {
void count_row_bits(std::uint8_t* row, const std::uint8_t* split,
                    std::uint8_t* total, std::uint8_t* next, std::uint32_t from,
                    std::uint32_t to);
}
#if defined(__x86_64__)
namespace sse2 {
void count_row_bits(std::uint8_t* row, const std::uint8_t* split,
                    std::uint8_t* total, std::uint8_t* next, std::uint32_t from,
                    std::uint32_t to);
}
namespace avx2 {
void count_row_bits(std::uint8_t* row, const std::uint8_t* split,
                    std::uint8_t* total, std::uint8_t* next, std::uint32_t from,
                    std::uint32_t to);
}
#endif

}  // namespace edgecut

#endif  // EDGECUT_CROP_THUMBNAIL_KERNELS_H_
