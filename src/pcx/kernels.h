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

// Byte columns are counted in chunks of this many: a row, its split bits
// and its sums have room for whole chunks.
constexpr std::uint32_t kCountChunk = 32;

struct Kernels {
  CodePath path;
  // See classify_code in code_scan.h.
  std::size_t (*classify_code)(const std::uint8_t* code, std::size_t size,
                               std::uint8_t background, CodeUse use,
                               CodeBlock* blocks, std::size_t max_blocks);
  // For each byte column i of from..to-1 (both multiples of kCountChunk):
  // total[i] += the set bits of row[i], next[i] += those of row[i] &
  // split[i]; then row[i] = 0. Sums of a byte each: the caller moves them on
  // before 32 rows could overflow them.
  void (*count_row_bits)(std::uint8_t* row, const std::uint8_t* split,
                         std::uint8_t* total, std::uint8_t* next,
                         std::uint32_t from, std::uint32_t to);
  // For each code byte of a classified block (code[0..b.size)) that starts
  // a unit: counts[i] its count (a run's header's, 1 for a literal, 0 for an
  // empty run) and values[i] its value (the byte after a header, a literal
  // itself). Other bytes get what they get.
  void (*unit_fields)(const CodeBlock& b, const std::uint8_t* code,
                      std::uint8_t* counts, std::uint8_t* values);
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
