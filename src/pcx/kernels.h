#ifndef EDGECUT_PCX_KERNELS_H_
#define EDGECUT_PCX_KERNELS_H_

// Every kernel of an instruction set behind one table, picked once for the
// run: plain C++ (every machine, and the reference for the others), SSE2
// (every x86-64) or AVX2. EDGECUT_CODE_PATH or set_code_path forces one
// table for every kernel; plain uses no vector instruction at all.

#include <cstddef>
#include <cstdint>

namespace edgecut {

enum class CodePath { kPlain, kSse2, kAvx2 };

bool code_path_available(CodePath path);

// "plain", "sse2" or "avx2".
const char* code_path_name(CodePath path);

// The path every kernel takes: the fastest this processor has, unless
// set_code_path chose another.
CodePath code_path();

// Forces a path, for tests and benchmarks; false, and no change, when the
// processor lacks it.
bool set_code_path(CodePath path);

struct CodeBlock;
enum class CodeUse;

struct Kernels {
  CodePath path;
  // See classify_code in code_scan.h.
  std::size_t (*classify_code)(const std::uint8_t* code, std::size_t size,
                               std::uint8_t background, CodeUse use,
                               CodeBlock* blocks, std::size_t max_blocks);
  // For each code byte of a classified block (code[0..b.size)) that starts
  // a unit: counts[i] its count (a run's header's, 1 for a literal, 0 for an
  // empty run) and values[i] its value (the byte after a header, a literal
  // itself). Other bytes get what they get.
  void (*unit_fields)(const CodeBlock& b, const std::uint8_t* code,
                      std::uint8_t* counts, std::uint8_t* values);
  // For each word i of from..to: in each lane of `lane` bits (8, 4, 2 or 1;
  // lane k bits k x lane and up), total[i] += the set bits of words[i] in
  // it, next[i] += those of words[i] & split[i]. The caller keeps every sum
  // below 2^lane.
  void (*add_bit_sums)(const std::uint64_t* words, const std::uint64_t* split,
                       std::uint64_t* total, std::uint64_t* next,
                       std::uint32_t from, std::uint32_t to, unsigned lane);
};

// The table of the path the run takes.
const Kernels& kernels();

// Each path's table, in its own file.
namespace plain {
extern const Kernels kKernels;
}
#if defined(__x86_64__)
namespace sse2 {
extern const Kernels kKernels;
}
namespace avx2 {
extern const Kernels kKernels;
}
#endif

}  // namespace edgecut

#endif  // EDGECUT_PCX_KERNELS_H_
