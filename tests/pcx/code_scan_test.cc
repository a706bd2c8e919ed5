// The classifier: the plain path's blocks against a unit-by-unit reading of
// the code, and every other path's blocks against the plain path's, field by
// field, for code of the kinds the passes meet, cut at many lengths.
#include "pcx/code_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/code_paths.h"
#include "support/pcx_fixtures.h"

namespace edgecut {
namespace {

std::vector<CodeBlock> classify(const Bytes& code, std::size_t size,
                                std::uint8_t background, CodeUse use,
                                std::size_t max_blocks) {
  std::vector<CodeBlock> blocks(max_blocks);
  blocks.resize(classify_code(code.data(), size, background, use, blocks.data(),
                              max_blocks));
  return blocks;
}

// What the passes meet: any bytes; runs and literals as writers code them;
// long stretches of full runs of one value (many equal blocks); a page of
// background literals with a few marks.
Bytes make_code(std::mt19937& rng, int kind, std::uint8_t background) {
  auto pick = [&rng](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
  };
  Bytes code;
  // Stretches of full runs are long units of their own.
  const int units = kind == 2 ? pick(1, 6) : pick(1, 1500);
  for (int u = 0; u < units; ++u) {
    switch (kind) {
      case 0:
        code.push_back(static_cast<std::uint8_t>(pick(0, 255)));
        break;
      case 1:
        if (pick(0, 2) == 0) {
          code.push_back(static_cast<std::uint8_t>(pick(0, 0xBF)));
        } else {
          code.push_back(static_cast<std::uint8_t>(0xC0 + pick(0, 63)));
          code.push_back(static_cast<std::uint8_t>(pick(0, 255)));
        }
        break;
      case 2: {
        const int runs = pick(1, 32 * 40);  // up to 40 blocks of 64 bytes
        const auto value =
            static_cast<std::uint8_t>(pick(0, 1) != 0 ? background : 0x55);
        for (int r = 0; r < runs; ++r) {
          code.push_back(0xFF);
          code.push_back(value);
        }
        code.push_back(static_cast<std::uint8_t>(pick(0, 0xBF)));
        break;
      }
      default:
        if (pick(0, 20) == 0) {
          code.push_back(static_cast<std::uint8_t>(pick(0, 0xBF)));
        } else if (background < 0xC0 && pick(0, 1) == 0) {
          code.push_back(background);
        } else {
          code.push_back(static_cast<std::uint8_t>(0xC0 + pick(1, 3)));
          code.push_back(background);
        }
        break;
    }
  }
  return code;
}

// The plain path's blocks as the code reads a unit at a time: contiguous
// from the start, each ending after a whole unit, with the units, data,
// content and lead and trail the units give.
void expect_blocks_read_the_code(const Bytes& code, std::size_t size,
                                 std::uint8_t background, CodeUse use,
                                 const std::vector<CodeBlock>& blocks) {
  std::size_t at = 0;
  for (const CodeBlock& b : blocks) {
    ASSERT_EQ(at, b.start);
    ASSERT_LE(b.start + b.size, size);
    std::uint64_t headers = 0, literals = 0, content = 0, blank = 0;
    std::uint32_t data = 0, lead = 0, trail = 0;
    bool seen_content = false;
    std::size_t i = b.start;
    while (i < b.start + b.size) {
      const bool header = code[i] >= 0xC0;
      const std::uint32_t count = header ? code[i] & 0x3Fu : 1u;
      const std::uint8_t value = header ? code[i + 1] : code[i];
      const std::size_t bit = i - b.start;
      if (bit < 64) (header ? headers : literals) |= std::uint64_t{1} << bit;
      if (count != 0 && bit < 64) {
        (value != background ? content : blank) |= std::uint64_t{1} << bit;
      }
      if (count != 0 && value != background) {
        seen_content = true;
        trail = 0;
      } else {
        (seen_content ? trail : lead) += count;
      }
      data += count;
      i += header ? 2 : 1;
    }
    ASSERT_EQ(b.start + b.size, i) << "a block ends inside a unit";
    EXPECT_EQ(data, b.data);
    EXPECT_EQ(headers, b.headers);
    EXPECT_EQ(literals, b.literals);
    if (b.uniform) {
      EXPECT_EQ(0u, b.size % 64);
      EXPECT_EQ(data, 32u * 63u * (b.size / 64));
    } else {
      EXPECT_TRUE(b.size == 64 || b.size == 63 || i == size || i + 1 == size);
    }
    if (use == CodeUse::kScan) {
      EXPECT_EQ(content, b.content);
      EXPECT_EQ(blank, b.background);
      if (content != 0 && blank != 0) {
        EXPECT_EQ(lead, b.lead);
        EXPECT_EQ(trail, b.trail);
      }
    }
    at = i;
  }
}

void expect_same_blocks(const std::vector<CodeBlock>& want,
                        const std::vector<CodeBlock>& got) {
  ASSERT_EQ(want.size(), got.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    SCOPED_TRACE(::testing::Message() << "block " << k);
    const CodeBlock& w = want[k];
    const CodeBlock& g = got[k];
    EXPECT_EQ(w.start, g.start);
    EXPECT_EQ(w.size, g.size);
    EXPECT_EQ(w.uniform, g.uniform);
    EXPECT_EQ(w.headers, g.headers);
    EXPECT_EQ(w.literals, g.literals);
    EXPECT_EQ(w.content, g.content);
    EXPECT_EQ(w.background, g.background);
    EXPECT_EQ(w.verbatim, g.verbatim);
    EXPECT_EQ(w.data, g.data);
    EXPECT_EQ(w.lead, g.lead);
    EXPECT_EQ(w.trail, g.trail);
  }
}

TEST(CodeScan, EveryPathGivesThePlainPathsBlocks) {
  std::mt19937 rng(19);
  for (int round = 0; round < 60; ++round) {
    const int kind = round % 4;
    for (const std::uint8_t background :
         {std::uint8_t{0xFF}, std::uint8_t{0}}) {
      const Bytes code = make_code(rng, kind, background);
      std::vector<std::size_t> sizes = {code.size()};
      for (std::size_t n = 1; n <= 140 && n < code.size(); ++n) {
        sizes.push_back(n);
      }
      for (const CodeUse use : {CodeUse::kScan, CodeUse::kCopy}) {
        for (const std::size_t size : sizes) {
          for (const std::size_t max_blocks :
               {std::size_t{1}, kMaxCodeBlocks}) {
            SCOPED_TRACE(::testing::Message()
                         << "kind " << kind << ", background "
                         << int{background} << ", size " << size << " of "
                         << code.size() << ", use " << static_cast<int>(use)
                         << ", max " << max_blocks);
            const std::vector<CodeBlock> plain = [&] {
              const ScopedCodePath path(CodePath::kPlain);
              return classify(code, size, background, use, max_blocks);
            }();
            expect_blocks_read_the_code(code, size, background, use, plain);
            for (const CodePath p : available_code_paths()) {
              SCOPED_TRACE(code_path_name(p));
              const ScopedCodePath path(p);
              expect_same_blocks(
                  plain, classify(code, size, background, use, max_blocks));
            }
            if (::testing::Test::HasFailure()) return;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace edgecut
