#include "pcx/kernels.h"

#include <atomic>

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

const Kernels& table_of(CodePath path) {
  switch (path) {
#if defined(__x86_64__)
    case CodePath::kAvx2:
      return avx2::kKernels;
    case CodePath::kSse2:
      return sse2::kKernels;
#endif
    default:
      return plain::kKernels;
  }
}

// Looked up once for the run, and again only when a path is forced.
std::atomic<const Kernels*>& current() {
  static std::atomic<const Kernels*> table{&table_of(best_path())};
  return table;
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

const Kernels& kernels() { return *current().load(std::memory_order_relaxed); }

CodePath code_path() { return kernels().path; }

bool set_code_path(CodePath path) {
  if (!code_path_available(path)) return false;
  current().store(&table_of(path), std::memory_order_relaxed);
  return true;
}

}  // namespace edgecut
