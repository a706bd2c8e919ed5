// Opening the input: a file as it is, anything that cannot seek copied aside
// to an unnamed file first, and each failure with its own result.
#include "app/input_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include "app/file_fixture.h"

namespace edgecut {
namespace {

namespace fs = std::filesystem;

// Points TMPDIR somewhere for one test and puts it back.
class TmpDir {
 public:
  // Saves the old value as its own string before changing anything: setenv may invalidate the
  // pointer that getenv returned, so keeping the pointer alone would lose the value.
  explicit TmpDir(const std::string& value) {
    const char* old = std::getenv("TMPDIR");
    // Unset and empty are kept apart, so that the destructor removes a variable that was not there
    // instead of leaving it set to an empty string.
    had = old != nullptr;
    if (had) saved = old;
    setenv("TMPDIR", value.c_str(), 1);
  }
  ~TmpDir() {
    if (had) {
      setenv("TMPDIR", saved.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  TmpDir(const TmpDir&) = delete;
  TmpDir& operator=(const TmpDir&) = delete;

 private:
  bool had = false;
  std::string saved;
};

// Puts fd in place of standard input for one test and puts it back.
class StdinFrom {
 public:
  // The initializer runs before the body, so the real standard input is duplicated first; dup2
  // then closes descriptor 0, and saved is what keeps the original reachable. The caller still
  // owns fd and closes it.
  explicit StdinFrom(int fd) : saved(dup(STDIN_FILENO)) {
    dup2(fd, STDIN_FILENO);
  }
  ~StdinFrom() {
    dup2(saved, STDIN_FILENO);
    close(saved);
  }
  StdinFrom(const StdinFrom&) = delete;
  StdinFrom& operator=(const StdinFrom&) = delete;

 private:
  int saved;
};

// Reads from the current position until fread returns 0. That happens at the end and on an error
// alike, so a failed read shows up as missing bytes in the caller's comparison.
Bytes read_rest(std::FILE* f) {
  Bytes all;
  std::uint8_t block[4096];
  std::size_t n = 0;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
    all.insert(all.end(), block, block + n);
  }
  return all;
}

// Both passes must see the same bytes: read all, seek back, read all again.
void expect_twice(std::FILE* f, const Bytes& want) {
  // A failed ASSERT in a helper leaves only the helper; the calling test goes on after it.
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(want, read_rest(f));
  ASSERT_EQ(0, std::fseek(f, 0, SEEK_SET));
  EXPECT_EQ(want, read_rest(f));
}

// A pipe with a writer on its own thread, so it may hold more than the
// pipe's buffer.
class Pipe {
 public:
  // The thread starts only once pipe() has filled fds, and it holds this, so a Pipe must stay
  // where it was built; copying is deleted for that reason too.
  explicit Pipe(Bytes bytes) {
    if (pipe(fds) != 0) std::abort();
    writer = std::thread([this, b = std::move(bytes)] {
      std::size_t done = 0;
      while (done < b.size()) {
        const ssize_t n = write(fds[1], b.data() + done, b.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      // Closing the write end is what gives the reader its end of file; without it the
      // destructor's read loop would wait forever.
      close(fds[1]);
    });
  }
  // Reads what the tool left unread, so that the writer can finish.
  ~Pipe() {
    std::uint8_t rest[4096];
    while (read(fds[0], rest, sizeof rest) > 0) {
    }
    // Join comes before closing the read end: a writer still busy when that end closes would raise
    // SIGPIPE and kill the test process.
    writer.join();
    close(fds[0]);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  int read_end() const { return fds[0]; }

 private:
  int fds[2] = {-1, -1};
  std::thread writer;
};

// An image of rows rows of bpl bytes, each byte its own code: 128 + rows *
// bpl bytes in all.
Bytes image(std::uint16_t bpl, std::uint16_t rows, unsigned seed) {
  Bytes code = pattern(std::size_t{bpl} * rows, seed);
  // In PCX a byte of 0xC0 or more starts a run, so codes are kept below that and each stands for
  // itself: 0xC5 becomes 0x05. The size of the code is then exactly rows * bpl.
  for (std::uint8_t& b : code) b = static_cast<std::uint8_t>(b % 0xC0);
  // The last row is rows - 1, so one row gives 0. rows must be at least 1, as 0 would wrap to
  // 65535.
  return make_file(make_header(bpl, 0, static_cast<std::uint16_t>(rows - 1)),
                   code);
}

Bytes joined(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

using InputSourceTest = FileTest;

TEST_F(InputSourceTest, APipeIsCopiedAsideAndReadsTheSameTwice) {
  const fs::path spool = fresh("spool");
  const TmpDir tmp(spool.string());
  struct Case {
    const char* name;
    Bytes image;
    std::size_t trailing;  // bytes after the image, not copied
    bool by_dash;
  };
  // 128 + 65409 is 65537 bytes, one more than the 64 KiB a Linux pipe holds by default, so the
  // writer blocks until someone reads. Eleven rows of 65535 make 721013 bytes. The case without
  // rows is a bare 128-byte header with 10 bytes after it.
  const Case kCases[] = {
      {"a row", image(10, 1, 3), 0, true},
      {"more than a pipe holds, by name", image(65409, 1, 3), 0, false},
      {"more than a pipe holds, by dash", image(65409, 1, 3), 0, true},
      {"several copy blocks", image(65535, 11, 3), 0, false},
      {"bytes after the image", image(1000, 3, 3), 1000, false},
      {"many bytes after the image", image(1000, 3, 3), 900 * 1024, true},
      {"no rows", image(0, 1, 3), 10, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Bytes& bytes = c.image;
    const Pipe p(joined(bytes, pattern(c.trailing, 4)));
    struct stat pipe_stat {};
    ASSERT_EQ(0, fstat(p.read_end(), &pipe_stat));
    InputSource in;
    if (c.by_dash) {
      // Standard input is put back at the end of this block, so the checks below also show that
      // the opened stream does not depend on descriptor 0.
      const StdinFrom redirect(p.read_end());
      in = open_input("-");
    } else {
      const std::string name = "/dev/fd/" + std::to_string(p.read_end());
      in = open_input(name.c_str());
    }
    ASSERT_EQ(StatusCode::kOk, in.status.code());
    EXPECT_TRUE(in.copied);
    // The identity must describe the pipe the bytes came from, not the temporary copy that in.file
    // reads.
    EXPECT_TRUE(S_ISFIFO(in.identity.st_mode));
    EXPECT_EQ(pipe_stat.st_ino, in.identity.st_ino);
    expect_twice(in.file, bytes);
    // Looked at while the copy is still open: it must have no name in the directory even during
    // use.
    EXPECT_TRUE(entries(spool).empty());
    std::fclose(in.file);
  }
}

TEST_F(InputSourceTest, ASourceWithoutAHeaderWeTakeIsRefusedBeforeAnyCopy) {
  const fs::path spool = fresh("spool");
  const TmpDir tmp(spool.string());
  PcxHeader planes = make_header(10, 0, 0);
  planes.set_NPlanes(4);
  const Bytes planar = make_file(planes, pattern(40, 6));
  // Four refusals: nothing at all, a single byte of value 10, 64 KiB of zeros, and a complete
  // image whose only trouble is its four planes, 10 bytes each for one row. Empty input gets this
  // same result, not a read error.
  for (const Bytes& bytes : {Bytes(), Bytes(1, 10), Bytes(64 * 1024, 0),
                             Bytes(planar.begin(), planar.end())}) {
    SCOPED_TRACE(bytes.size());
    const Pipe p(bytes);
    InputSource in;
    {
      const StdinFrom redirect(p.read_end());
      in = open_input("-");
    }
    EXPECT_EQ(StatusCode::kNotMonochrome, in.status.code());
    EXPECT_EQ(nullptr, in.file);
    EXPECT_TRUE(entries(spool).empty());
  }
}

TEST_F(InputSourceTest, AFileIsReadAsItIs) {
  // These bytes are no image, the first being 223, yet opening must succeed: a file that can seek
  // is handed over without the header check that piped input gets.
  const Bytes bytes = pattern(5000, 5);
  write_bytes(dir / "in.pcx", bytes);
  const struct stat file = stat_of(dir / "in.pcx");
  const int fd = ::open((dir / "in.pcx").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  for (const bool by_dash : {false, true}) {
    SCOPED_TRACE(by_dash ? "by dash" : "by name");
    // Filled only in the pass by dash, and it lasts to the end of the iteration, so descriptor 0
    // is still the redirected file when it is checked after fclose.
    std::optional<StdinFrom> redirect;
    if (by_dash) redirect.emplace(fd);
    const InputSource in = open_input(by_dash ? "-" : (dir / "in.pcx").c_str());
    ASSERT_EQ(StatusCode::kOk, in.status.code());
    EXPECT_FALSE(in.copied);
    EXPECT_EQ(file.st_ino, in.identity.st_ino);
    struct stat opened {};
    ASSERT_EQ(0, fstat(fileno(in.file), &opened));
    EXPECT_EQ(file.st_ino, opened.st_ino);
    expect_twice(in.file, bytes);
    std::fclose(in.file);
    // The caller's fclose leaves standard input itself open.
    struct stat still {};
    EXPECT_EQ(0, fstat(STDIN_FILENO, &still));
  }
  close(fd);
}

TEST_F(InputSourceTest, StandardInputPartWayThroughAFileIsCopiedFromThere) {
  const fs::path spool = fresh("spool");
  const TmpDir tmp(spool.string());
  const Bytes bytes = image(50, 20, 5);
  write_bytes(dir / "in.pcx", joined(joined(pattern(1000, 5), bytes), {1, 2}));
  const int fd = ::open((dir / "in.pcx").c_str(), O_RDONLY);
  // Duplicated descriptors share one file offset, so standard input starts at byte 1000 as well.
  // What follows there is an image of 128 + 20 * 50 = 1128 bytes, then two bytes that must not be
  // copied.
  ASSERT_EQ(1000, lseek(fd, 1000, SEEK_SET));
  InputSource in;
  {
    const StdinFrom redirect(fd);
    in = open_input("-");
  }
  close(fd);
  ASSERT_EQ(StatusCode::kOk, in.status.code());
  EXPECT_TRUE(in.copied);
  expect_twice(in.file, bytes);
  std::fclose(in.file);
}

TEST_F(InputSourceTest, WhatCannotBeOpened) {
  fs::create_directory(dir / "folder");
  write_bytes(dir / "file.pcx", {1, 2, 3});
  // A directory can be opened for reading, as the descriptor below shows, so it has to be refused
  // by what it is. The third name leads through a regular file, and the last is empty.
  for (const std::string& name :
       {(dir / "missing.pcx").string(), (dir / "folder").string(),
        (dir / "file.pcx" / "x").string(), std::string()}) {
    SCOPED_TRACE(name);
    const InputSource in = open_input(name.c_str());
    EXPECT_EQ(StatusCode::kCannotOpenInput, in.status.code());
    EXPECT_EQ(nullptr, in.file);
  }
  const int folder = ::open((dir / "folder").c_str(), O_RDONLY);
  const StdinFrom redirect(folder);
  EXPECT_EQ(StatusCode::kCannotOpenInput, open_input("-").status.code());
  close(folder);
}

TEST_F(InputSourceTest, AReadErrorWhileCopying) {
  // The write end of a pipe as standard input: every read fails.
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  const TmpDir tmp(fresh("spool").string());
  InputSource in;
  {
    const StdinFrom redirect(fds[1]);
    in = open_input("-");
  }
  close(fds[0]);
  close(fds[1]);
  // No byte arrives here, just as with an empty pipe, but the failed read must be told apart from
  // a source that merely lacks a header.
  EXPECT_EQ(StatusCode::kCannotReadInput, in.status.code());
  EXPECT_EQ(nullptr, in.file);
  EXPECT_TRUE(entries(dir / "spool").empty());
}

TEST_F(InputSourceTest, NoRoomForTheCopy) {
  write_bytes(dir / "file", {1});
  struct Case {
    const char* name;
    std::string tmpdir;
    rlim_t size_limit;  // 0: none
  };
  const Case kCases[] = {
      {"missing directory", (dir / "missing").string(), 0},
      {"not a directory", (dir / "file").string(), 0},
      {"full", fresh("full").string(), 16 * 1024},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The child keeps the size limit and the ignored signal away from later tests. Codes 10 to 13
    // tell which step failed, and ending() prints them.
    const int status = in_child([&] {
      const TmpDir tmp(c.tmpdir);
      if (c.size_limit != 0) {
        // By default SIGXFSZ would kill the child at the limit. Ignored, it lets the write fail
        // with an error that open_input can report: the copy needs 60 * 1024 + 128 = 61568 bytes
        // and may have 16384.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {c.size_limit, c.size_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      // Within what a pipe holds, so no writer is needed.
      int fds[2];
      if (pipe(fds) != 0) return 10;
      const Bytes bytes = image(60 * 1024, 1, 1);
      if (write(fds[1], bytes.data(), bytes.size()) !=
          static_cast<ssize_t>(bytes.size())) {
        return 11;
      }
      // With a write end still open, a read after the last byte would wait instead of reporting
      // the end.
      close(fds[1]);
      const std::string name = "/dev/fd/" + std::to_string(fds[0]);
      const InputSource in = open_input(name.c_str());
      if (in.status.code() != StatusCode::kCannotWriteTemporary) return 12;
      return in.file == nullptr ? 0 : 13;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << ending(status);
  }
  EXPECT_TRUE(entries(dir / "full").empty());
}

TEST_F(InputSourceTest, WithoutAnUnnamedFileTheNamedOneGoesAtOnce) {
  for (const bool try_unnamed : {true, false}) {
    SCOPED_TRACE(try_unnamed ? "unnamed" : "named, then removed");
    const fs::path d = fresh(try_unnamed ? "unnamed" : "named");
    const int fd = open_unnamed_temporary(d.c_str(), try_unnamed);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(entries(d).empty());
    const char text[] = "spooled";
    // sizeof counts the closing zero, 8 bytes in all, so what is read back is a complete string
    // for EXPECT_STREQ.
    ASSERT_EQ(static_cast<ssize_t>(sizeof text), write(fd, text, sizeof text));
    char back[sizeof text] = {};
    // pread names its offset, as the write has left the descriptor's own position at 8.
    EXPECT_EQ(static_cast<ssize_t>(sizeof text),
              pread(fd, back, sizeof back, 0));
    EXPECT_STREQ(text, back);
    close(fd);
  }
}

}  // namespace
}  // namespace edgecut
