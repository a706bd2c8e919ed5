// Every code path of the passes against the per-byte reference: the same
// outcome, box and output bytes, and the plain path's first row start, for
// generated files and their prefixes, buffer ends anywhere (between a header
// and its value byte, inside a block of 64), and both backgrounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "pcx/rle_decoder.h"
#include "pcx/rle_encoder.h"
#include "support/code_paths.h"
#include "support/random_pcx.h"
#include "support/reference_passes.h"

namespace edgecut {
namespace {

int pick(std::mt19937& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// The scan alone, for where it says the box's first row starts.
ScanResult scan_only(const Bytes& file, std::size_t chunk,
                     std::uint8_t background) {
  ByteReader in(file.data(), file.size(), chunk);
  PcxHeader h;
  in.read(h.bytes().data(), PcxHeader::kSize);
  return scan_borders(in, h, background);
}

void expect_same_start(const RowStart& want, const RowStart& got) {
  EXPECT_EQ(want.offset, got.offset);
  EXPECT_EQ(want.state.run_value, got.state.run_value);
  EXPECT_EQ(want.state.run_remaining, got.state.run_remaining);
  EXPECT_EQ(want.row, got.row);
}

void expect_same(const Bytes& file, std::size_t chunk,
                 std::uint8_t background) {
  SCOPED_TRACE(::testing::Message()
               << "chunk " << chunk << ", background " << int{background});
  const MemoryRun reference = reference_run(file, background);
  const ScanResult plain = [&] {
    const ScopedCodePath use(CodePath::kPlain);
    return scan_only(file, chunk, background);
  }();
  for (CodePath path : available_code_paths()) {
    SCOPED_TRACE(code_path_name(path));
    const ScopedCodePath use(path);
    const MemoryRun fast =
        run_on_memory(file, chunk, ByteReader::kNever, ByteWriter::kNever,
                      kToolPasses, background);
    ASSERT_EQ(reference.outcome, fast.outcome);
    if (fast.outcome == StatusCode::kOk) {
      ASSERT_EQ(reference.box, fast.box);
    }
    ASSERT_EQ(reference.output, fast.output);
    const ScanResult scan = scan_only(file, chunk, background);
    EXPECT_EQ(plain.truncated, scan.truncated);
    expect_same_start(plain.first_row_start, scan.first_row_start);
  }
}

constexpr std::uint8_t kBackgrounds[] = {kWhiteByte, kBlackByte};

TEST(FastPath, EveryPathMatchesTheReferenceOnGeneratedFiles) {
  std::mt19937 rng(20261222);
  for (int i = 0; i < 2000; ++i) {
    const Bytes file = random_pcx(rng);
    SCOPED_TRACE(::testing::Message()
                 << "file " << i << ", " << file.size() << " bytes");
    for (std::uint8_t background : kBackgrounds) {
      expect_same(file, 1 + static_cast<std::size_t>(i % 5) * 37, background);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(FastPath, EveryPathMatchesTheReferenceOnEveryPrefix) {
  std::mt19937 rng(7);
  for (int i = 0; i < 120; ++i) {
    const Bytes file = random_pcx(rng);
    for (std::size_t n = 0; n <= file.size(); ++n) {
      SCOPED_TRACE(::testing::Message() << "file " << i << " cut at " << n);
      const Bytes prefix(file.begin(), file.begin() + static_cast<long>(n));
      expect_same(prefix, 64, kBackgrounds[n % 2]);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// Pages of many blocks, read through buffers of every size around a block's,
// so that a buffer ends in every place a block can.
TEST(FastPath, EveryPathMatchesTheReferenceOnPagesOfManyBlocks) {
  std::mt19937 rng(64);
  static const std::size_t kChunks[] = {
      1,  2,  3,  5,   13,  31,  32,  33,  63,
      64, 65, 66, 100, 127, 128, 129, 500, ByteReader::kBufferSize};
  for (int i = 0; i < 300; ++i) {
    const std::uint8_t background = kBackgrounds[i % 2];
    const Bytes file = structured_pcx(rng, background, 700, 8);
    SCOPED_TRACE(::testing::Message()
                 << "page " << i << ", " << file.size() << " bytes");
    for (std::size_t chunk : kChunks) {
      expect_same(file, chunk, background);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

TEST(FastPath, EveryPathMatchesTheReferenceOnEveryPrefixOfAPage) {
  std::mt19937 rng(65);
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t background = kBackgrounds[i % 2];
    const Bytes file = structured_pcx(rng, background, 200, 4);
    for (std::size_t n = PcxHeader::kSize; n <= file.size(); ++n) {
      SCOPED_TRACE(::testing::Message() << "page " << i << " cut at " << n);
      const Bytes prefix(file.begin(), file.begin() + static_cast<long>(n));
      expect_same(prefix, 1 + n % 97, background);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// Long runs of one value code to "FF v" over and over, which the block paths
// take many blocks at a time; the row where content starts must still be
// found exactly, also where one run spans many rows.
TEST(FastPath, EveryPathMatchesTheReferenceOnLongRuns) {
  struct Case {
    const char* name;
    std::uint16_t width, height;
    std::uint8_t fill;
    int mark_row, mark_column;  // -1: no mark
    enum { kByRow, kAcrossRows, kMessy } coding;
  };
  const Case kCases[] = {
      {"a page of full runs", 8190, 10, 0xFF, -1, 0, Case::kByRow},
      {"a mark after nine rows of full runs", 8190, 10, 0xFF, 9, 4000,
       Case::kByRow},
      {"a mark in the first row", 8190, 3, 0xFF, 0, 8000, Case::kByRow},
      {"rows of one run each", 63, 1500, 0xFF, 1400, 10, Case::kByRow},
      {"narrow rows under long runs", 5, 3000, 0xFF, 2999, 2,
       Case::kAcrossRows},
      {"narrow rows, cut anyhow", 5, 3000, 0xFF, 2999, 2, Case::kMessy},
      {"rows of one byte", 1, 5000, 0xFF, 4000, 0, Case::kAcrossRows},
      {"runs across rows of 100", 100, 700, 0xFF, 650, 99, Case::kAcrossRows},
      {"long runs of black", 4096, 9, 0x00, 7, 100, Case::kAcrossRows},
      {"long runs of a grey", 2016, 40, 0x55, 39, 2015, Case::kByRow},
  };
  std::mt19937 rng(63);
  static const std::size_t kChunks[] = {
      1, 63, 64, 65, 2048, 4095, ByteReader::kBufferSize};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<Bytes> rows(c.height, Bytes(c.width, c.fill));
    if (c.mark_row >= 0) {
      rows[static_cast<std::size_t>(c.mark_row)]
          [static_cast<std::size_t>(c.mark_column)] = 0x3C;
    }
    Bytes code;
    if (c.coding == Case::kByRow) {
      code = encode_rows(rows);
    } else if (c.coding == Case::kMessy) {
      code = messy_code(rng, rows);
    } else {  // all rows as one, in runs of 63
      Bytes data;
      for (const Bytes& row : rows)
        data.insert(data.end(), row.begin(), row.end());
      code = encode_rows({data});
    }
    const Bytes file = make_file(
        make_header(c.width, 0, static_cast<std::uint16_t>(c.height - 1)),
        code);
    for (std::uint8_t background : kBackgrounds) {
      for (std::size_t chunk : kChunks) {
        expect_same(file, chunk, background);
        if (::testing::Test::HasFatalFailure()) return;
      }
      for (std::size_t n = PcxHeader::kSize; n < file.size(); n += 61) {
        SCOPED_TRACE(::testing::Message() << "cut at " << n);
        expect_same(Bytes(file.begin(), file.begin() + static_cast<long>(n)),
                    64 + n % 3, background);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
}

// Content just after a stretch of whole blocks of runs: the row it is in
// started inside the stretch, at any place in a run.
TEST(FastPath, TheFirstContentRowStartsInsideLongRuns) {
  static const std::uint16_t kWidths[] = {1, 2, 5, 7, 62, 63, 64, 100, 2017};
  static const std::size_t kBlocks[] = {1, 2, 5};
  for (std::uint16_t width : kWidths) {
    for (std::size_t blocks : kBlocks) {
      for (int d = -3; d <= 3; ++d) {
        const std::size_t at = blocks * 2016 + static_cast<std::size_t>(d + 3);
        SCOPED_TRACE(::testing::Message()
                     << "width " << width << ", content at " << at);
        Bytes data(at + 3 * std::size_t{width}, 0xFF);
        data[at] = 0x3C;
        const std::size_t height = (data.size() + width - 1) / width;
        data.resize(height * width, 0xFF);
        const Bytes file = make_file(
            make_header(width, 0, static_cast<std::uint16_t>(height - 1)),
            encode_rows({data}));  // rows joined: runs of 63 across them
        for (std::size_t chunk : {std::size_t{7}, ByteReader::kBufferSize}) {
          expect_same(file, chunk, kWhiteByte);
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
}

// Visitors that take part of a run, stop at random, and mix in next() calls
// must see the very bytes that next() alone gives, across buffer ends.
TEST(FastPath, ForEachRunHandsOutWhatNextDoes) {
  std::mt19937 rng(11);
  for (int i = 0; i < 500; ++i) {
    const Bytes file = random_pcx(rng);
    const Bytes code(file.begin() + PcxHeader::kSize, file.end());
    const std::vector<int> want = decode(code, code.size() * 64 + 3);
    ByteReader in(code.data(), code.size(),
                  static_cast<std::size_t>(pick(rng, 1, 9)));
    RleDecoder decoder(in);
    std::vector<int> got;
    while (got.size() < want.size()) {
      if (pick(rng, 0, 3) == 0) {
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
            value < 0 ? count
                      : static_cast<std::uint32_t>(pick(rng, 0, int(count)));
        got.insert(got.end(), taken, value < 0 ? 0x100 : value);
        return {taken, pick(rng, 0, 4) != 0};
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
      if (pick(rng, 0, 9) == 0) {
        one.put(-1);
        many.put(-1);
        continue;
      }
      static const int kValues[] = {0x00, 0x01, 0xBF, 0xC0, 0xFF};
      const int v = kValues[pick(rng, 0, 4)];
      const auto n = static_cast<std::uint32_t>(pick(rng, 1, 140));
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
