// The run-aware passes against the per-byte reference: the same outcome, box
// and output bytes for generated files and every prefix of them.
#include <gtest/gtest.h>

#include <random>

#include "pcx/rle_decoder.h"
#include "pcx/rle_encoder.h"
#include "support/random_pcx.h"
#include "support/reference_passes.h"

namespace edgecut {
namespace {

void expect_same(const Bytes& file, std::size_t chunk) {
  const MemoryRun fast = run_on_memory(file, chunk);
  const MemoryRun reference = reference_run(file);
  ASSERT_EQ(reference.outcome, fast.outcome);
  if (fast.outcome == Outcome::kDone) {
    ASSERT_EQ(reference.box, fast.box);
  }
  ASSERT_EQ(reference.output, fast.output);
}

TEST(FastPath, MatchesTheReferenceOnGeneratedFiles) {
  std::mt19937 rng(20261222);
  for (int i = 0; i < 3000; ++i) {
    const Bytes file = random_pcx(rng);
    SCOPED_TRACE(::testing::Message()
                 << "file " << i << ", " << file.size() << " bytes");
    expect_same(file, 1 + static_cast<std::size_t>(i % 5) * 37);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(FastPath, MatchesTheReferenceOnEveryPrefix) {
  std::mt19937 rng(7);
  for (int i = 0; i < 150; ++i) {
    const Bytes file = random_pcx(rng);
    for (std::size_t n = 0; n <= file.size(); ++n) {
      SCOPED_TRACE(::testing::Message() << "file " << i << " cut at " << n);
      expect_same(Bytes(file.begin(), file.begin() + static_cast<long>(n)), 64);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// Visitors that take part of a run, stop at random, and mix in next() calls
// must see the very bytes that next() alone gives, across buffer ends.
TEST(FastPath, ForEachRunHandsOutWhatNextDoes) {
  std::mt19937 rng(11);
  auto pick = [&rng](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
  };
  for (int i = 0; i < 500; ++i) {
    const Bytes file = random_pcx(rng);
    const Bytes code(file.begin() + PcxHeader::kSize, file.end());
    const std::vector<int> want = decode(code, code.size() * 64 + 3);
    ByteReader in(code.data(), code.size(),
                  static_cast<std::size_t>(pick(1, 9)));
    RleDecoder decoder(in);
    std::vector<int> got;
    while (got.size() < want.size()) {
      if (pick(0, 3) == 0) {
        const int v = decoder.next();
        got.push_back(v < 0 ? 0x100 : v);
        continue;
      }
      std::uint64_t last_offset = 0;
      decoder.for_each_run([&](ByteValue value, std::uint32_t count,
                               std::uint64_t next_offset) -> RleDecoder::Step {
        EXPECT_GE(count, 1u);
        last_offset = next_offset;
        const auto taken =
            value < 0
                ? count
                : static_cast<std::uint32_t>(pick(0, static_cast<int>(count)));
        got.insert(got.end(), taken, value < 0 ? 0x100 : value);
        return {taken, pick(0, 4) != 0};
      });
      // The stream stands just past the code of the run last seen.
      ASSERT_EQ(last_offset, in.tell());
    }
    got.resize(want.size());
    ASSERT_EQ(want, got) << "file " << i;
  }
}

TEST(FastPath, PutRunWritesWhatPutDoes) {
  std::mt19937 rng(13);
  for (int i = 0; i < 500; ++i) {
    Bytes by_byte, by_run;
    ByteWriter a(&by_byte), b(&by_run);
    RleEncoder one(a), many(b);
    for (int k = 0; k < 40; ++k) {
      if (std::uniform_int_distribution<int>(0, 9)(rng) == 0) {
        one.put(-1);
        many.put(-1);
        continue;
      }
      static const int kValues[] = {0x00, 0x01, 0xBF, 0xC0, 0xFF};
      const int v = kValues[std::uniform_int_distribution<int>(0, 4)(rng)];
      const auto n = static_cast<std::uint32_t>(
          std::uniform_int_distribution<int>(1, 140)(rng));
      for (std::uint32_t j = 0; j < n; ++j) one.put(v);
      many.put_run(v, n);
    }
    one.put(-1);
    many.put(-1);
    a.flush();
    b.flush();
    ASSERT_EQ(by_byte, by_run) << "case " << i;
  }
}

}  // namespace
}  // namespace edgecut
