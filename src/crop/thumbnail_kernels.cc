/*
 * Sends each call to the counter built for the code path code_path() reports, with a
 * byte-at-a-time loop as the default, the one case left outside x86-64.
 */
#include "crop/thumbnail_kernels.h"

#include "crop/thumbnail.h"
#include "pcx/code_scan.h"

namespace edgecut {

void count_row_bits(std::uint8_t* row, const std::uint8_t* split,
                    std::uint8_t* total, std::uint8_t* next, std::uint32_t from,
                    std::uint32_t to) {
  switch (code_path()) {
#if defined(__x86_64__)
    case CodePath::kAvx2:
      return avx2::count_row_bits(row, split, total, next, from, to);
    case CodePath::kSse2:
      return sse2::count_row_bits(row, split, total, next, from, to);
#endif
    default:
      return plain::count_row_bits(row, split, total, next, from, to);
  }
}

namespace plain {

void count_row_bits(std::uint8_t* row, const std::uint8_t* split,
                    std::uint8_t* total, std::uint8_t* next, std::uint32_t from,
                    std::uint32_t to) {
  const auto& bits = thumbnail_detail::kBitCounts.of;
  for (std::uint32_t i = from; i < to; ++i) {
    if (row[i] == 0) continue;
    total[i] = static_cast<std::uint8_t>(total[i] + bits[row[i]]);
    // The split mask picks out the bits that belong to the next cell: a row byte 0xF0 with split
    // 0x3F adds 4 to total and 2 to next.
    next[i] = static_cast<std::uint8_t>(next[i] + bits[row[i] & split[i]]);
    row[i] = 0;
  }
}

}  // namespace plain
}  // namespace edgecut
