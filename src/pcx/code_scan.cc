#include "pcx/code_scan.h"

#include <atomic>

#include "pcx/code_kernels.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace edgecut {
namespace {

#if defined(__x86_64__)
// The AVX2 kernels also count and find bits with POPCNT and TZCNT. A few
// CPUID instructions, once, when a pass first asks: __builtin_cpu_supports
// would link in libgcc's probe, which runs dozens of them before main at
// every start, --version too, and a virtual machine traps each one.
bool has_avx2_kernels() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  if ((c & bit_POPCNT) == 0 || (c & bit_AVX) == 0 || (c & bit_OSXSAVE) == 0) {
    return false;
  }
  // The system keeps the AVX registers across switches: XCR0 bits 1 and 2.
  unsigned xcr0 = 0, xcr0_high = 0;
  __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
  if ((xcr0 & 6u) != 6u) return false;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  return (b & bit_AVX2) != 0 && (b & bit_BMI) != 0;
}
#endif

CodePath best_path() {
#if defined(__x86_64__)
  if (has_avx2_kernels()) return CodePath::kAvx2;
  return CodePath::kSse2;  // every x86-64 has it
#else
  return CodePath::kPlain;
#endif
}

std::atomic<CodePath>& current_path() {
  static std::atomic<CodePath> path{best_path()};
  return path;
}

}  // namespace

bool code_path_available(CodePath path) {
  switch (path) {
    case CodePath::kPlain:
      return true;
    case CodePath::kSse2:
      return best_path() != CodePath::kPlain;
    case CodePath::kAvx2:
      return best_path() == CodePath::kAvx2;
  }
  return false;
}

const char* code_path_name(CodePath path) {
  switch (path) {
    case CodePath::kPlain:
      return "plain";
    case CodePath::kSse2:
      return "sse2";
    case CodePath::kAvx2:
      return "avx2";
  }
  return "?";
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
      return avx2::classify_code(code, size, background, use, blocks,
                                 max_blocks);
    case CodePath::kSse2:
      return sse2::classify_code(code, size, background, use, blocks,
                                 max_blocks);
#endif
    default:
      return plain::classify_code(code, size, background, use, blocks,
                                  max_blocks);
  }
}

}  // namespace edgecut
