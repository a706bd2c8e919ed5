/*
 * Checks reading and writing of byte streams over memory and over stdio files by comparing results
 * with a predictable byte pattern. The reader tests vary the chunk size so that gets, block reads
 * and seeks cross refill points, and they tell a clean end from a read error. The writer tests put
 * bytes, flush, and then inspect the sink, since delivery and failure are checked only after a
 * flush.
 */
#include "pcx/byte_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "support/pcx_fixtures.h"

namespace edgecut {
namespace {

// The product is cut to a byte, so i = 20 gives 260 and is stored as 4. As 13 is odd, the values
// run through all 256 before repeating, and a byte lost or doubled shifts everything after it.
Bytes counting(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 13);
  return b;
}

Bytes get_all(ByteReader& in) {
  Bytes got;
  // A negative value ends the loop for a read error as well as for the end of data, so callers
  // check failed() to tell them apart.
  for (int v = in.get(); v >= 0; v = in.get()) {
    got.push_back(static_cast<std::uint8_t>(v));
  }
  return got;
}

TEST(ByteReader, HandsOutEveryByteWhateverTheChunk) {
  const Bytes data = counting(1000);
  // The sizes leave one byte over (999), fit the data exactly (1000) and exceed it (65536).
  for (std::size_t chunk : {1u, 2u, 7u, 999u, 1000u, 65536u}) {
    SCOPED_TRACE(chunk);
    ByteReader in(data.data(), data.size(), chunk);
    EXPECT_EQ(data, get_all(in));
    EXPECT_EQ(-1, in.get());
    EXPECT_FALSE(in.failed());
    EXPECT_EQ(1000u, in.tell());
  }
}

TEST(ByteReader, ReadTakesWhatThereIs) {
  const Bytes data = counting(300);
  ByteReader in(data.data(), data.size(), 7);
  Bytes head(128);
  EXPECT_EQ(128u, in.read(head.data(), head.size()));
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 128), head);
  Bytes rest(500);
  // Only 300 - 128 = 172 bytes remain, and a short count at the end is not a failure.
  EXPECT_EQ(172u, in.read(rest.data(), rest.size()));
  EXPECT_FALSE(in.failed());
}

TEST(ByteReader, SeeksBackInsideAndOutsideTheWindow) {
  const Bytes data = counting(300);
  for (std::size_t chunk : {3u, 65536u}) {
    SCOPED_TRACE(chunk);
    ByteReader in(data.data(), data.size(), chunk);
    for (int i = 0; i < 200; ++i) in.get();
    // The target is 72 bytes back, further than a 3-byte chunk spans, while the large chunk covers
    // all 300 bytes.
    ASSERT_TRUE(in.seek(128));
    EXPECT_EQ(128u, in.tell());
    EXPECT_EQ(Bytes(data.begin() + 128, data.end()), get_all(in));
  }
}

TEST(ByteReader, AReadErrorIsStickyAndToldApartFromTheEnd) {
  const Bytes data = counting(100);
  // The last argument makes reading fail after 40 bytes. That is 16 + 16 + 8, so the error falls
  // inside a chunk and the 8 good bytes before it must still be handed out.
  ByteReader in(data.data(), data.size(), 16, 40);
  EXPECT_EQ(Bytes(data.begin(), data.begin() + 40), get_all(in));
  EXPECT_TRUE(in.failed());
  EXPECT_EQ(-1, in.get());
  EXPECT_FALSE(in.seek(0));
}

TEST(ByteReader, ReadsAFileAcrossItsBufferEnds) {
  const Bytes data = counting(3 * ByteReader::kBufferSize + 5);
  std::FILE* f = std::tmpfile();
  ASSERT_NE(nullptr, f);
  ASSERT_EQ(data.size(), std::fwrite(data.data(), 1, data.size(), f));
  // C requires a repositioning or flush between writing and reading the same stream.
  std::rewind(f);
  ByteReader in(f);
  EXPECT_EQ(data, get_all(in));
  ASSERT_TRUE(in.seek(10));
  EXPECT_EQ(data[10], in.get());
  ASSERT_TRUE(in.seek(2 * ByteReader::kBufferSize + 1));
  EXPECT_EQ(data[2 * ByteReader::kBufferSize + 1], in.get());
  EXPECT_FALSE(in.failed());
  // The test owns the file and closes it while the reader is still in scope.
  std::fclose(f);
}

TEST(ByteReader, AWindowOfAFileIsAFileOfItsOwn) {
  const Bytes data = counting(3 * ByteReader::kBufferSize);
  std::FILE* f = std::tmpfile();
  ASSERT_NE(nullptr, f);
  ASSERT_EQ(data.size(), std::fwrite(data.data(), 1, data.size(), f));
  // Puts the written bytes into the file but leaves the position at its end, where the ftell check
  // below expects it.
  ASSERT_EQ(0, std::fflush(f));
  struct Case {
    const char* name;
    std::uint64_t base, length;
  };
  const Case kCases[] = {
      {"from the start", 0, 1000},
      {"inside", 777, 5000},
      {"across buffer ends", 1000, 2 * ByteReader::kBufferSize + 10},
      {"to the file's end", 5000, data.size() - 5000},
      {"past the file's end: what there is", data.size() - 10, 100},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Clips the window to the file: the last case asks for 100 bytes but only 10 exist.
    const std::size_t end =
        std::min<std::size_t>(data.size(), c.base + c.length);
    const Bytes want(data.begin() + static_cast<std::ptrdiff_t>(c.base),
                     data.begin() + static_cast<std::ptrdiff_t>(end));
    ByteReader in(f, c.base, c.length);
    std::uint64_t size = 0;
    ASSERT_TRUE(in.size(&size));
    // The size is the length asked for, even where the file ends sooner.
    EXPECT_EQ(c.length, size);
    EXPECT_EQ(want, get_all(in));
    EXPECT_FALSE(in.failed());
    // Offsets are the window's own.
    ASSERT_TRUE(in.seek(3));
    EXPECT_EQ(3u, in.tell());
    EXPECT_EQ(want[3], in.get());
    // The file's own position is never moved.
    EXPECT_EQ(static_cast<long>(data.size()), std::ftell(f));
  }
  std::fclose(f);
}

TEST(ByteWriter, BeginsAFileAnewForTheNextPage) {
  Bytes sink;
  ByteWriter out(&sink);
  out.write(Bytes(2000, 0x0C).data(), 2000);
  EXPECT_EQ(0x0C, out.recall(1));
  // Restarts the count and the look-back but keeps what was written, so the sink ends with 2000 +
  // 1 bytes.
  out.begin_file();
  EXPECT_EQ(0u, out.size());
  EXPECT_EQ(-1, out.recall(1));
  out.put(0x41);
  EXPECT_EQ(1u, out.size());
  EXPECT_EQ(0x41, out.recall(1));
  EXPECT_EQ(-1, out.recall(2));
  ASSERT_TRUE(out.flush());
  EXPECT_EQ(2001u, sink.size());
}

TEST(ByteWriter, DeliversEveryByteOnFlush) {
  const Bytes data = counting(3 * ByteWriter::kBufferSize + 5);
  Bytes sink;
  ByteWriter out(&sink);
  out.write(data.data(), 100);
  for (std::size_t i = 100; i < data.size(); ++i) out.put(data[i]);
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(data, sink);
}

TEST(ByteWriter, AFullSinkFailsAndStaysFailed) {
  const Bytes data = counting(ByteWriter::kBufferSize + 10);
  Bytes sink;
  // The sink accepts 1000 bytes; those stay delivered although the flush reports failure.
  ByteWriter out(&sink, 1000);
  out.write(data.data(), data.size());
  EXPECT_FALSE(out.flush());
  EXPECT_TRUE(out.failed());
  EXPECT_EQ(1000u, sink.size());
}

// The look-back sees the last bytes put, whether they still sit in the buffer,
// have left it, or straddle a drain; small drains (flushes) shift the tail.
TEST(ByteWriter, RecallsTheLastBytesPutAcrossDrains) {
  const Bytes data = counting(2 * ByteWriter::kBufferSize + 700);
  for (std::size_t piece : {std::size_t{1}, std::size_t{300},
                            std::size_t{ByteWriter::kBufferSize - 1}}) {
    SCOPED_TRACE(piece);
    Bytes sink;
    ByteWriter out(&sink);
    EXPECT_EQ(-1, out.recall(1));
    for (std::size_t at = 0; at < data.size(); at += piece) {
      const std::size_t n = std::min(piece, data.size() - at);
      out.write(data.data() + at, n);
      // Only this piece size flushes midway, so drains also happen with a partly filled buffer.
      if (piece == 300) out.flush();
      const std::size_t size = at + n;
      ASSERT_EQ(size, out.size());
      for (std::size_t back : {std::size_t{1}, std::size_t{769},
                               std::size_t{ByteWriter::kRecall}}) {
        // Looking back beyond the start gives -1. With pieces of 300, a distance of 769 first
        // succeeds at size 900, giving data[131].
        const int want = back <= size ? data[size - back] : -1;
        ASSERT_EQ(want, out.recall(back)) << "after " << size;
      }
    }
  }
}

TEST(ByteWriter, ADeviceThatIsFullFails) {
  std::FILE* f = std::fopen("/dev/full", "wb");
  if (f == nullptr) GTEST_SKIP() << "no /dev/full";
  ByteWriter out(f);
  out.put(1);
  // One byte fits in stdio's buffer, so the error appears only if flush pushes it through to the
  // device.
  EXPECT_FALSE(out.flush());
  std::fclose(f);
}

}  // namespace
}  // namespace edgecut
