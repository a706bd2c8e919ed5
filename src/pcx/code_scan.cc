#include "pcx/code_scan.h"

#include <algorithm>
#include <atomic>

#include "pcx/code_kernels.h"

namespace edgecut {
namespace {

CodePath best_path() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  // The AVX2 kernels also count and find bits with POPCNT and TZCNT.
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
      __builtin_cpu_supports("bmi")) {
    return CodePath::kAvx2;
  }
  return CodePath::kSse2;  // every x86-64 has it
#else
  return CodePath::kScalar;
#endif
}

std::atomic<CodePath>& current_path() {
  static std::atomic<CodePath> path{best_path()};
  return path;
}

std::uint32_t sum_counts(const std::uint8_t* code, std::uint64_t bits) {
  std::uint32_t sum = 0;
  for (; bits != 0; bits &= bits - 1) {
    sum += code[__builtin_ctzll(bits)] & 0x3Fu;
  }
  return sum;
}

std::uint32_t count_bits(std::uint64_t bits) {
  std::uint32_t n = 0;
  for (; bits != 0; bits &= bits - 1) ++n;
  return n;
}

}  // namespace

bool code_path_available(CodePath path) {
  switch (path) {
    case CodePath::kScalar:
      return true;
    case CodePath::kSse2:
      return best_path() != CodePath::kScalar;
    case CodePath::kAvx2:
      return best_path() == CodePath::kAvx2;
  }
  return false;
}

CodePath code_path() { return current_path().load(std::memory_order_relaxed); }

bool set_code_path(CodePath path) {
  if (!code_path_available(path)) return false;
  current_path().store(path, std::memory_order_relaxed);
  return true;
}

std::size_t classify_code(const std::uint8_t* code, std::size_t size,
                          std::uint8_t background, CodeUse use,
                          CodeBlock* blocks, std::size_t max_blocks) {
  switch (code_path()) {
#if defined(__x86_64__)
    case CodePath::kAvx2:
      return classify_code_avx2(code, size, background, use, blocks,
                                max_blocks);
    case CodePath::kSse2:
      return classify_code_sse2(code, size, background, use, blocks,
                                max_blocks);
#endif
    default:
      return classify_code_scalar(code, size, background, use, blocks,
                                  max_blocks);
  }
}

// The plain kernels: the same blocks, a byte at a time.
std::size_t classify_code_scalar(const std::uint8_t* code, std::size_t size,
                                 std::uint8_t background, CodeUse use,
                                 CodeBlock* blocks, std::size_t max_blocks) {
  std::size_t at = 0;
  std::size_t count = 0;
  while (count < max_blocks && at < size) {
    const std::uint8_t* p = code + at;
    const unsigned n = size - at < 64 ? static_cast<unsigned>(size - at) : 64;
    ByteMasks m;
    bool uniform = n == 64;
    for (unsigned i = 0; i < n; ++i) {
      const std::uint64_t bit = std::uint64_t{1} << i;
      const std::uint8_t c = p[i];
      if (c >= 0xC0) m.high |= bit;
      if (c == background) m.background |= bit;
      if (c == 0xC0) m.empty |= bit;
      if (c >= 0xC0 && c <= 0xC2) m.short_run |= bit;
      if (c == 0xFF) m.full |= bit;
      if (i >= 1 && c == p[i - 1]) m.same1 |= bit;
      if (i >= 2 && c == p[i - 2]) m.same2 |= bit;
      if (c != ((i & 1) != 0 ? p[1] : 0xFF)) uniform = false;
    }
    CodeBlock& b = blocks[count];
    b = CodeBlock();
    b.start = static_cast<std::uint32_t>(at);
    if (uniform) {
      unsigned equal = 1;
      while (equal < kMaxUniformBlocks && size - at >= 64 * (equal + 1) &&
             std::equal(p, p + 64, p + 64 * equal)) {
        ++equal;
      }
      classify_uniform(p[1], background, use, equal, &b);
    } else {
      classify_bits(m, n, use, &b);
      if (b.size == 0) break;
      b.data = static_cast<std::uint16_t>(sum_counts(p, b.headers) +
                                          count_bits(b.literals));
      if (use == CodeUse::kScan && b.content != 0 && b.plain != 0) {
        const std::uint64_t lead = before_first(b.content);
        const std::uint64_t trail = after_last(b.content);
        b.lead = static_cast<std::uint16_t>(sum_counts(p, b.headers & lead) +
                                            count_bits(b.literals & lead));
        b.trail = static_cast<std::uint16_t>(sum_counts(p, b.headers & trail) +
                                             count_bits(b.literals & trail));
      }
    }
    at += b.size;
    ++count;
  }
  return count;
}

}  // namespace edgecut
