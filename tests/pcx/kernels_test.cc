// The kernels beside the classifier, on every code path: a classified
// block's unit fields against its units read one at a time.
#include "pcx/kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pcx/code_scan.h"
#include "support/code_paths.h"
#include "support/pcx_fixtures.h"

namespace edgecut {
namespace {

int pick(std::mt19937& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

TEST(UnitFields, EveryPathReadsEachUnitsCountAndValue) {
  std::mt19937 rng(64);
  for (int round = 0; round < 300; ++round) {
    // Literals, runs of any count (empty ones too) and any value, cut
    // anywhere, so that blocks of every size end the buffer.
    Bytes code;
    for (int u = pick(rng, 1, 200); u > 0; --u) {
      if (pick(rng, 0, 1)) {
        code.push_back(static_cast<std::uint8_t>(pick(rng, 0, 0xBF)));
      } else {
        code.push_back(static_cast<std::uint8_t>(0xC0 + pick(rng, 0, 63)));
        code.push_back(static_cast<std::uint8_t>(pick(rng, 0, 255)));
      }
    }
    code.resize(
        static_cast<std::size_t>(pick(rng, 1, static_cast<int>(code.size()))));
    std::vector<CodeBlock> blocks(kMaxCodeBlocks);
    blocks.resize(classify_code(code.data(), code.size(), 0xFF, CodeUse::kScan,
                                blocks.data(), blocks.size()));
    for (const CodeBlock& b : blocks) {
      if (b.uniform) continue;  // its units are runs of 63, read as such
      const std::uint8_t* at = code.data() + b.start;
      for (const CodePath path : available_code_paths()) {
        SCOPED_TRACE(::testing::Message() << code_path_name(path) << ", round "
                                          << round << ", block at " << b.start);
        const ScopedCodePath use(path);
        std::uint8_t counts[64];
        std::uint8_t values[64];
        kernels().unit_fields(b, at, counts, values);
        for (std::uint64_t units = b.headers | b.literals; units != 0;
             units &= units - 1) {
          const auto i = static_cast<unsigned>(__builtin_ctzll(units));
          ASSERT_EQ(unit_count(at, b.headers, i), counts[i]) << "unit " << i;
          ASSERT_EQ(unit_value(at, b.headers, i), values[i]) << "unit " << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace edgecut
