// The kernels in plain C++, a byte at a time: the reference the vector paths
// give the same results as, on any processor, with no vector instruction.
#include <cstring>

#include "pcx/code_kernels.h"
#include "pcx/kernels.h"

#define EDGECUT_TARGET

namespace edgecut {
namespace plain {
namespace {

struct Block {
  const std::uint8_t* bytes;  // 64 of them
};
using Broadcast = std::uint8_t;
using Pattern = std::uint8_t;  // the value of the runs

Block load(const std::uint8_t* p) { return Block{p}; }

Broadcast broadcast(std::uint8_t byte) { return byte; }

Pattern full_runs(const Block& b) { return b.bytes[1]; }

bool repeats(const Block& b, Pattern value) {
  for (unsigned i = 0; i < 64; ++i) {
    if (b.bytes[i] != ((i & 1) != 0 ? value : 0xFF)) return false;
  }
  return true;
}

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

void count_row_bits(std::uint8_t* row, const std::uint8_t* split,
                    std::uint8_t* total, std::uint8_t* next, std::uint32_t from,
                    std::uint32_t to) {
  for (std::uint32_t i = from; i < to; ++i) {
    if (row[i] == 0) continue;
    total[i] = static_cast<std::uint8_t>(total[i] + count_bits(row[i]));
    next[i] =
        static_cast<std::uint8_t>(next[i] + count_bits(row[i] & split[i]));
    row[i] = 0;
  }
}

void unit_fields(const CodeBlock& b, const std::uint8_t* code,
                 std::uint8_t* counts, std::uint8_t* values) {
  for (std::uint64_t units = b.headers | b.literals; units != 0;
       units &= units - 1) {
    const auto i = static_cast<unsigned>(__builtin_ctzll(units));
    counts[i] = static_cast<std::uint8_t>(unit_count(code, b.headers, i));
    values[i] = unit_value(code, b.headers, i);
  }
}

const Kernels kKernels = {CodePath::kPlain, classify_code, count_row_bits,
                          unit_fields};

}  // namespace plain
}  // namespace edgecut
