#include "pcx/code_scan.h"

#include <atomic>

#include "pcx/code_kernels.h"

#if defined(__x86_64__) && defined(__GLIBC__) && \
    __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define EDGECUT_LOADER_CPU_FEATURES 1
#endif

namespace edgecut {
namespace {

#if defined(__x86_64__)
// The AVX2 kernels also count and find bits with POPCNT and TZCNT.
bool has_avx2_kernels() {
#if defined(EDGECUT_LOADER_CPU_FEATURES)
  // glibc's loader probed the processor (and the system's support for the
  // AVX registers) before the program started. Asking it runs no CPUID,
  // which a virtual machine traps; __builtin_cpu_supports would link in
  // libgcc's probe, which runs dozens of them at every start, --version too.
  return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(POPCNT) &&
         CPU_FEATURE_ACTIVE(BMI1);
#else
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
         __builtin_cpu_supports("bmi");
#endif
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
