/*
 * Checks the bytes RleEncoder writes, against codes worked out by hand, by decoding them back, and
 * by comparing its bulk call with its single one. put() takes one data byte, or -1 to end a row.
 * The encoder holds back the current run until another value, a full piece of 63 or the row's end
 * settles it, so a test ends its row and then flushes the ByteWriter before it looks at the
 * output. Raw coding goes through the same calls but adds no headers.
 */
#include "pcx/rle_encoder.h"

#include <gtest/gtest.h>

#include <random>

#include "support/code_paths.h"
#include "support/pcx_fixtures.h"

namespace edgecut {
namespace {

Bytes run(std::size_t n, std::uint8_t value) { return Bytes(n, value); }

TEST(RleEncoder, CodesEachRowByItself) {
  struct Case {
    const char* name;
    std::vector<Bytes> rows;
    Bytes code;
  };
  // A run is 0xC0 plus its count, then the value. Bytes from 0xC0 up would read as headers, so
  // they need one even when alone; lower bytes get one from three on, as a pair costs two bytes
  // either way. Longer runs are cut into 63s and the remainder follows the same rules: 100 is 63 +
  // 37, which gives 0xFF and 0xE5, while the last byte of 64 zeros stays a literal.
  const Case kCases[] = {
      {"one byte", {{0x10}}, {0x10}},
      {"two equal bytes stay literal", {{0x10, 0x10}}, {0x10, 0x10}},
      {"three make a run", {{0x10, 0x10, 0x10}}, {0xC3, 0x10}},
      {"a single 0xC0 needs a header", {{0xC0}}, {0xC1, 0xC0}},
      {"0xBF is still a literal", {{0xBF}}, {0xBF}},
      {"two high bytes", {{0xC5, 0xC5}}, {0xC2, 0xC5}},
      {"white", {{0xFF}}, {0xC1, 0xFF}},
      {"63 in one piece", {run(63, 0x07)}, {0xFF, 0x07}},
      {"64 zero bytes", {run(64, 0x00)}, {0xFF, 0x00, 0x00}},
      {"100 zero bytes", {run(100, 0x00)}, {0xFF, 0x00, 0xE5, 0x00}},
      {"127 zero bytes", {run(127, 0x00)}, {0xFF, 0x00, 0xFF, 0x00, 0x00}},
      {"65 high bytes", {run(65, 0xD0)}, {0xFF, 0xD0, 0xC2, 0xD0}},
      {"no run across a row end", {{0x00}, {0x00}}, {0x00, 0x00}},
      {"runs end with the row",
       {{0x01, 0x01, 0x01}, {0x01, 0x01, 0x01}},
       {0xC3, 0x01, 0xC3, 0x01}},
      {"mixed",
       {{0x01, 0x02, 0x02, 0xFF, 0xFF, 0xFF, 0xFF}},
       {0x01, 0x02, 0x02, 0xC4, 0xFF}},
      {"empty rows write nothing", {{}, {}, {0x05}, {}}, {0x05}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.code, encode_rows(c.rows));
  }
}

TEST(RleEncoder, EndOfRowWithNothingPendingWritesNothing) {
  Bytes code;
  ByteWriter out(&code);
  RleEncoder encoder(out);
  // A row end with no run held back must not write an empty run, neither before the first byte nor
  // after a row that has already ended.
  for (int i = 0; i < 200; ++i) encoder.put(-1);
  encoder.put(0x33);
  encoder.put(-1);
  for (int i = 0; i < 200; ++i) encoder.put(-1);
  out.flush();
  EXPECT_EQ(Bytes({0x33}), code);
}

TEST(RleEncoder, WhatItWritesDecodesBack) {
  std::vector<Bytes> rows;
  for (int len : {1, 2, 3, 62, 63, 64, 126, 127, 128, 200}) {
    for (int value : {0x00, 0x3F, 0xBF, 0xC0, 0xC1, 0xFE, 0xFF}) {
      Bytes row =
          run(static_cast<std::size_t>(len), static_cast<std::uint8_t>(value));
      // Flipping the lowest bit gives a value that differs from the run's, so the run is ended by
      // another byte and not by the row's end.
      row.push_back(static_cast<std::uint8_t>(value ^ 1));
      rows.push_back(row);
    }
  }
  const Bytes code = encode_rows(rows);
  // Kept as int because decode() shows missing data as 0x100, which no byte can equal, so code
  // that ends too early cannot pass.
  std::vector<int> want;
  for (const Bytes& r : rows) want.insert(want.end(), r.begin(), r.end());
  EXPECT_EQ(want, decode(code, want.size()));
}

// put_bytes(p, n) writes what n calls of put(p[i]) would, after whatever
// run is held back, on every code path: runs about each 63-byte piece, high
// bytes alone and in runs, single bytes between runs and across its blocks,
// noise with a pair or a run now and then (which stops the 16 bytes at a
// time of the AVX2 path) at every place in 16.
TEST(RleEncoder, PutBytesWritesWhatPutWould) {
  Bytes mixed;
  for (int i = 0; i < 3000; ++i) {
    // Neighbours lie 37 apart modulo 251, so no two are equal and no run ever forms.
    mixed.push_back(static_cast<std::uint8_t>((i * 37) % 251));
  }
  Bytes runs;
  for (std::size_t n :
       {1u, 2u, 3u, 62u, 63u, 64u, 65u, 126u, 127u, 128u, 300u}) {
    for (int value : {0x00, 0xBF, 0xC0, 0xFF}) {
      runs.insert(runs.end(), n, static_cast<std::uint8_t>(value));
      runs.push_back(0x55);
    }
  }
  Bytes high(500, 0);
  for (std::size_t i = 0; i < high.size(); ++i) {
    // Steps of 7 within 0xC0..0xFF: each byte needs its own header and none repeats the one
    // before.
    high[i] = static_cast<std::uint8_t>(0xC0 + (i * 7) % 64);
  }
  std::mt19937 rng(15);
  Bytes noise;
  for (int i = 0; i < 5000; ++i) {
    noise.push_back(static_cast<std::uint8_t>(rng()));
    if (i % 97 == 0) noise.push_back(noise.back());
    // Adds 2 to 6 equal high bytes, the number changing with i.
    if (i % 389 == 0)
      noise.insert(noise.end(), static_cast<std::size_t>(i % 5 + 2), 0xC3);
  }
  Bytes pairs;
  for (int k = 0; k < 40; ++k) {
    for (int j = 0; j < 17 + k; ++j) {
      // Values run from 0xB8 to 0xC7, so literals and bytes that need a header alternate in blocks
      // of eight. Each group is one byte longer than the last, which moves its closing pair on to
      // a new place in 16.
      pairs.push_back(static_cast<std::uint8_t>(0xB8 + j % 16));
    }
    pairs.push_back(pairs.back());
  }
  struct Case {
    const char* name;
    Bytes held;  // put() one at a time first
    Bytes bytes;
  };
  const Case kCases[] = {
      {"one byte", {}, {0x10}},
      {"singles across blocks", {}, mixed},
      {"runs about 63", {}, runs},
      {"high singles", {}, high},
      {"joins the held run", run(10, 0x20), run(60, 0x20)},
      {"joins a full held run", run(63, 0x20), run(70, 0x20)},
      {"after a held high byte", {0xC7}, {0xC7, 0xC7, 0x01, 0xC7}},
      {"ends in a pair", {}, {0x01, 0x02, 0x03, 0x03}},
      {"ends in a high single", {0x05}, {0x01, 0x02, 0xE0}},
      {"noise", {}, noise},
      {"noise after a held run", run(5, noise[0]), noise},
      {"a pair at every place", {0xB8}, pairs},
  };
  for (const CodePath path : available_code_paths()) {
    // Set before the encoders are made and held to the end of this round, then the earlier path is
    // taken again.
    const ScopedCodePath taken(path);
    for (const RowCoding coding : {RowCoding::kRunLength, RowCoding::kRaw}) {
      for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::Message()
                     << c.name << ", " << code_path_name(path));
        Bytes want;
        Bytes got;
        ByteWriter want_out(&want);
        ByteWriter got_out(&got);
        RleEncoder by_put(want_out, coding);
        RleEncoder by_bytes(got_out, coding);
        // Both encoders take these bytes through put(), so they enter the comparison with the same
        // run held back.
        for (const std::uint8_t b : c.held) {
          by_put.put(b);
          by_bytes.put(b);
        }
        for (const std::uint8_t b : c.bytes) by_put.put(b);
        by_bytes.put_bytes(c.bytes.data(), c.bytes.size());
        // What is held back is the same too: the next byte joins it alike.
        for (RleEncoder* e : {&by_put, &by_bytes}) {
          // Without this byte a wrong count in the held run could go unseen. In "joins the held
          // run" 10 + 60 + 1 bytes make 71, so under run-length coding both must write 0xFF 0x20
          // 0xC8 0x20.
          e->put(c.bytes.back());
          e->put(-1);
        }
        want_out.flush();
        got_out.flush();
        EXPECT_EQ(want, got);
      }
    }
  }
}

TEST(RleEncoder, RawRowsAreWrittenAsTheyStand) {
  const std::vector<Bytes> rows = {
      {0xC5, 0xC5, 0x01}, {}, run(200, 0x00), {0xFF}, run(64, 0xD0)};
  Bytes data;
  ByteWriter out(&data);
  RleEncoder encoder(out, RowCoding::kRaw);
  for (const Bytes& row : rows) {
    for (std::size_t i = 0; i < row.size();) {
      // Half the bytes one at a time, the rest as runs.
      std::size_t n = 1;
      while (i + n < row.size() && row[i + n] == row[i]) ++n;
      if (i % 2 == 0) {
        for (std::size_t k = 0; k < n; ++k) encoder.put(row[i]);
      } else {
        encoder.put_run(row[i], static_cast<std::uint32_t>(n));
      }
      i += n;
    }
    encoder.put(-1);
  }
  out.flush();
  // Raw output is the rows joined with nothing between them: 0xC5 gets no header, and neither the
  // empty row nor a row end leaves a trace.
  EXPECT_EQ(raw_rows(rows), data);
}

}  // namespace
}  // namespace edgecut
