/*
 * Checks how RleDecoder turns run-length code into data bytes, one for each next(), with -1 at the
 * end of the input. A table covers runs, literals, empty runs and cut-off code through decode();
 * the other tests hold a decoder themselves to see how far it reads and what reset() discards.
 */
#include "pcx/rle_decoder.h"

#include <gtest/gtest.h>

#include "support/pcx_fixtures.h"

namespace edgecut {
namespace {

// Lies outside 0..255, so it cannot be mistaken for a data byte.
constexpr int kEnd = 0x100;  // how decode() shows -1

TEST(RleDecoder, DecodesCodeBytes) {
  struct Case {
    const char* name;
    Bytes code;
    std::vector<int> data;
  };
  const Case kCases[] = {
      {"literals and a run", {0x41, 0xC3, 0x00, 0x07}, {0x41, 0, 0, 0, 0x07}},
      {"byte after a header is a value", {0xC1, 0xC5}, {0xC5}},
      {"longest run", {0xFF, 0x00}, std::vector<int>(63, 0x00)},
      {"largest literal", {0xBF, 0xBF}, {0xBF, 0xBF}},
      {"empty run yields nothing", {0xC0, 0x12, 0x41}, {0x41}},
      {"empty runs in a row",
       {0xC0, 0xC5, 0xC0, 0x00, 0xC2, 0x07},
       {0x07, 0x07}},
      {"end of the input, then for ever", {0x41}, {0x41, kEnd, kEnd, kEnd}},
      {"empty input", {}, {kEnd, kEnd}},
      {"header as the last byte", {0xC3}, {kEnd, kEnd, kEnd, kEnd}},
      {"empty run cut off", {0xC0}, {kEnd, kEnd}},
      {"empty run, then the end", {0xC0, 0x12}, {kEnd}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The expected size sets how many times next() is called, so each kEnd in the table is one
    // more call at the end. For {0xC3} that is four calls, one past the run's count of three.
    EXPECT_EQ(c.data, decode(c.code, c.data.size()));
  }
}

TEST(RleDecoder, ReadsNoCodeByteBeforeItIsNeeded) {
  const Bytes code = {0xC2, 0x05, 0x41};
  ByteReader in(code.data(), code.size());
  RleDecoder decoder(in);
  EXPECT_EQ(0x05, decoder.next());
  EXPECT_EQ(0x05, decoder.next());
  EXPECT_EQ(2u, in.tell());
}

TEST(RleDecoder, ResetDropsTheRestOfARun) {
  const Bytes code = {0xC5, 0x00, 0x41};
  ByteReader in(code.data(), code.size());
  RleDecoder decoder(in);
  EXPECT_EQ(0x00, decoder.next());
  decoder.reset();
  EXPECT_EQ(0x41, decoder.next());
  EXPECT_EQ(-1, decoder.next());
}

TEST(RleDecoder, ManyEmptyRunsEndAtTheEndOfTheFile) {
  Bytes code;
  // One next() has to pass over all 20000 bytes before it can report the end.
  for (int i = 0; i < 10000; ++i) code.insert(code.end(), {0xC0, 0x00});
  EXPECT_EQ(std::vector<int>({kEnd, kEnd}), decode(code, 2));
}

}  // namespace
}  // namespace edgecut
