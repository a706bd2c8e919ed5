// The kernels beside the classifier, on every code path: a classified
// block's unit fields against its units read one at a time, and the
// thumbnail's bit sums against a count bit by bit, in lanes of each width,
// for words of every density and ranges of any length and start.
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

TEST(BitSums, EveryPathCountsEachLanesBits) {
  std::mt19937 rng(8);
  for (int round = 0; round < 400; ++round) {
    const unsigned lane = 1u << pick(rng, 0, 3);
    const auto size = static_cast<std::uint32_t>(pick(rng, 1, 40));
    const auto from = static_cast<std::uint32_t>(pick(rng, 0, int(size) - 1));
    const auto to =
        static_cast<std::uint32_t>(pick(rng, int(from), int(size) - 1));
    const int density = pick(rng, 0, 100);
    std::vector<std::uint64_t> words(size);
    std::vector<std::uint64_t> split(size);
    for (std::uint32_t i = 0; i < size; ++i) {
      for (unsigned bit = 0; bit < 64; ++bit) {
        if (pick(rng, 0, 99) < density) words[i] |= std::uint64_t{1} << bit;
        if (pick(rng, 0, 1)) split[i] |= std::uint64_t{1} << bit;
      }
      if (pick(rng, 0, 3) == 0) words[i] = 0;  // whole words of background
    }
    // Sums of earlier rows, small enough for one more row in every lane.
    std::vector<std::uint64_t> total(size);
    std::vector<std::uint64_t> next(size);
    const unsigned room = (1u << lane) - 1u - lane;
    for (std::uint32_t i = 0; i < size; ++i) {
      for (unsigned k = 0; k < 64; k += lane) {
        const auto n = static_cast<std::uint64_t>(pick(rng, 0, int(room)));
        total[i] |= n << k;
        next[i] |= static_cast<std::uint64_t>(pick(rng, 0, int(n))) << k;
      }
    }
    // Bit by bit.
    std::vector<std::uint64_t> want_total = total;
    std::vector<std::uint64_t> want_next = next;
    for (std::uint32_t i = from; i <= to; ++i) {
      for (unsigned bit = 0; bit < 64; ++bit) {
        if ((words[i] >> bit & 1u) == 0) continue;
        const std::uint64_t one = std::uint64_t{1} << (bit / lane * lane);
        want_total[i] += one;
        if ((split[i] >> bit & 1u) != 0) want_next[i] += one;
      }
    }
    for (const CodePath path : available_code_paths()) {
      SCOPED_TRACE(::testing::Message()
                   << code_path_name(path) << ", round " << round << ", lane "
                   << lane << ", words " << from << " to " << to);
      const ScopedCodePath use(path);
      std::vector<std::uint64_t> got_total = total;
      std::vector<std::uint64_t> got_next = next;
      kernels().add_bit_sums(words.data(), split.data(), got_total.data(),
                             got_next.data(), from, to, lane);
      ASSERT_EQ(want_total, got_total);
      ASSERT_EQ(want_next, got_next);
    }
  }
}

}  // namespace
}  // namespace edgecut
