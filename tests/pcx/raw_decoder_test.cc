/*
 * Checks RawDecoder, which groups equal neighbouring bytes into runs and gives values from 0xC0 up
 * no special meaning. Runs are read through for_each_run(), whose visitor returns how much of a
 * run it takes and whether to go on, and single bytes through next(). Both draw on the same state,
 * so a run left half taken by one is finished by the other. ByteReader's chunk size is varied to
 * put buffer ends inside runs.
 */
#include "pcx/raw_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/pcx_fixtures.h"

namespace edgecut {
namespace {

struct Handed {
  int value;
  std::uint32_t count;
  // Offset in the input just past the run: three 0x11 bytes from the start give 3. The end has
  // value -1, count 1 and the offset of the input's end.
  std::uint64_t next_offset;
  friend bool operator==(const Handed& a, const Handed& b) {
    return a.value == b.value && a.count == b.count &&
           a.next_offset == b.next_offset;
  }
};

// Every run handed out until the end, and the end itself.
std::vector<Handed> runs_of(const Bytes& data, std::size_t chunk) {
  ByteReader in(data.data(), data.size(), chunk);
  RawDecoder decoder(in);
  std::vector<Handed> runs;
  decoder.for_each_run([&](ByteValue v, std::uint32_t n,
                           std::uint64_t next) -> RawDecoder::Step {
    runs.push_back({v, n, next});
    // Takes the whole run and goes on until the value is -1, so the end itself is recorded before
    // the loop stops.
    return {n, v >= 0};
  });
  return runs;
}

TEST(RawDecoder, EqualBytesAreOneRunAndCodeBytesAreData) {
  struct Case {
    const char* name;
    Bytes data;
    std::vector<Handed> runs;
  };
  const Case kCases[] = {
      {"nothing", {}, {{-1, 1, 0}}},
      {"bytes that would be run headers",
       {0xC5, 0x00, 0xFF},
       {{0xC5, 1, 1}, {0x00, 1, 2}, {0xFF, 1, 3}, {-1, 1, 3}}},
      {"a stretch of equal bytes",
       {0x11, 0x11, 0x11, 0xC0},
       {{0x11, 3, 3}, {0xC0, 1, 4}, {-1, 1, 4}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.runs, runs_of(c.data, ByteReader::kBufferSize));
  }
}

TEST(RawDecoder, GivesEveryByteWhateverTheBufferEnds) {
  Bytes data;
  for (int i = 0; i < 700; ++i) {
    // Six 0xFF bytes, then five that vary, in turn. Chunks of 1 and 3 bytes are shorter than the
    // stretches of 0xFF and so must cut them.
    data.push_back(static_cast<std::uint8_t>(i % 11 < 6 ? 0xFF : i * 37));
  }
  for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{64},
                            ByteReader::kBufferSize}) {
    SCOPED_TRACE(chunk);
    Bytes got;
    for (const Handed& r : runs_of(data, chunk)) {
      if (r.value >= 0)
        got.insert(got.end(), r.count, static_cast<std::uint8_t>(r.value));
    }
    EXPECT_EQ(data, got);
  }
}

TEST(RawDecoder, WhatAVisitorLeavesComesNextAndIsItsState) {
  const Bytes data = {0x01, 0x01, 0x01, 0x01, 0x02};
  ByteReader in(data.data(), data.size());
  RawDecoder decoder(in);
  decoder.for_each_run(
      [](ByteValue, std::uint32_t, std::uint64_t) -> RawDecoder::Step {
        return {1, false};
      });
  EXPECT_EQ(0x01, decoder.state().run_value);
  EXPECT_EQ(3u, decoder.state().run_remaining);
  // One byte was taken, yet all four equal bytes have been read from the input; the other three
  // exist only as run_remaining.
  EXPECT_EQ(4u, in.tell());
  std::vector<int> rest(5);
  for (int& v : rest) v = decoder.next();
  EXPECT_EQ(std::vector<int>({0x01, 0x01, 0x01, 0x02, -1}), rest);
}

TEST(RawDecoder, RunsLongerThanItsStateAreCut) {
  const Bytes data(200000, 0xFF);
  std::uint64_t total = 0;
  for (const Handed& r : runs_of(data, ByteReader::kBufferSize)) {
    if (r.value < 0) break;
    // 200000 equal bytes need at least four runs under this limit, and the sum below shows that no
    // byte is lost where they are cut.
    EXPECT_LE(r.count, 0xFFFFu);
    total += r.count;
  }
  EXPECT_EQ(data.size(), total);
}

}  // namespace
}  // namespace edgecut
