// The output that commits: what stands under the name after a commit, an
// abandoned or failed write, links, permission bits, identity, and the
// outputs written directly.
#include "app/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "app/file_fixture.h"
#include "app/signals.h"
#include "pcx/byte_stream.h"

namespace edgecut {
namespace {

namespace fs = std::filesystem;

using OutputFileTest = FileTest;

// Six bytes with a zero in the middle, so they have to be compared as bytes with a length and not
// as a C string.
const Bytes kOld = {'o', 'l', 'd', 0, 1, 2};

// An input that is none of the files a test makes.
struct stat elsewhere(mode_t mode = S_IFREG | 0644) {
  // Everything but the mode stays zero, device and inode numbers included. The mode is the one
  // thing a test varies, to see which permission bits a new output takes from its input.
  struct stat st {};
  st.st_mode = mode;
  return st;
}

// True means only that stdio took every byte. Some may still sit in the stream's buffer, so a full
// disk or a size limit may not show until a flush or the commit.
bool put(OutputFile& out, const Bytes& b) {
  return std::fwrite(b.data(), 1, b.size(), out.stream()) == b.size();
}

// Opens, writes and commits; the two results, for a table to compare.
std::pair<StatusCode, StatusCode> write_whole(
    const fs::path& name, const Bytes& b, const struct stat& input,
    OutputFile::Options options = {}) {
  OutputFile out;
  const StatusCode opened = out.open(name.c_str(), input, options).code();
  // The second code is a filler, since nothing was committed. Tables that expect kOk first can't
  // match this pair by accident.
  if (opened != StatusCode::kOk)
    return {opened, StatusCode::kCannotWriteOutput};
  // The result is dropped on purpose: a failed write has to come back from commit(), as the
  // /dev/full case expects.
  put(out, b);
  return {opened, out.commit().code()};
}

// Makes writes past the given size fail in this process. SIGXFSZ is ignored first because its
// default action would kill the process before write could return an error. The hard limit drops
// too, and an unprivileged process can't raise it again, so the tests call this only inside
// in_child.
void limit_file_size(rlim_t bytes) {
  signal(SIGXFSZ, SIG_IGN);
  const rlimit limit = {bytes, bytes};
  setrlimit(RLIMIT_FSIZE, &limit);
}

TEST_F(OutputFileTest, CommitReplacesAndAnAbandonedOutputLeavesTheOldOne) {
  struct Case {
    const char* name;
    bool old;
    bool commit;
    // The whole listing expected afterwards, so a leftover temporary file fails the test as surely
    // as a missing output does.
    std::vector<std::string> left;
  };
  const Case kCases[] = {
      {"new-committed", false, true, {"out.pcx"}},
      {"new-abandoned", false, false, {}},
      {"old-committed", true, true, {"out.pcx"}},
      {"old-abandoned", true, false, {"out.pcx"}},
  };
  const Bytes image = pattern(100000);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path d = fresh(c.name);
    if (c.old) write_bytes(d / "out.pcx", kOld);
    {
      // The inner block ends the output's life before the directory is looked at. In the abandoned
      // cases no commit runs, and the destructor alone has to leave things as they were.
      OutputFile out;
      ASSERT_EQ(StatusCode::kOk,
                out.open((d / "out.pcx").c_str(), elsewhere()).code());
      EXPECT_FALSE(names_standard_output((d / "out.pcx").string()));
      ASSERT_TRUE(put(out, image));
      if (c.commit) {
        EXPECT_EQ(StatusCode::kOk, out.commit().code());
      }
    }
    EXPECT_EQ(c.left, entries(d));
    if (!c.left.empty()) {
      EXPECT_EQ(c.commit ? image : kOld, read_bytes(d / "out.pcx"));
    }
  }
}

TEST_F(OutputFileTest, AFailingWriteLeavesTheOldBytes) {
  struct Case {
    const char* name;
    bool old;
    bool through_writer;  // the writer sees it and the output is abandoned
  };
  const Case kCases[] = {
      {"old-commit", true, false},
      {"old-writer", true, true},
      {"new-commit", false, false},
      {"new-writer", false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path d = fresh(c.name);
    if (c.old) write_bytes(d / "out.pcx", kOld);
    // Each exit code names the step that failed: 10 for the open, 11 for a flush that wrongly
    // succeeded, 12 for a commit that did not report the failure.
    const int status = in_child([&] {
      // The image is 100000 bytes against a limit of 4096, so the write can't complete whichever
      // way it is made.
      limit_file_size(4096);
      OutputFile out;
      if (out.open((d / "out.pcx").c_str(), elsewhere()).code() !=
          StatusCode::kOk) {
        return 10;
      }
      const Bytes image = pattern(100000);
      if (c.through_writer) {
        ByteWriter w(out.stream());
        w.write(image.data(), image.size());
        // A flush that succeeds is the error here. Returning without a commit destroys the output,
        // which is the abandoned path.
        return w.flush() ? 11 : 0;
      }
      put(out, image);
      return out.commit().code() == StatusCode::kCannotWriteOutput ? 0 : 12;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << ending(status);
    if (c.old) {
      EXPECT_EQ(std::vector<std::string>({"out.pcx"}), entries(d));
      EXPECT_EQ(kOld, read_bytes(d / "out.pcx"));
    } else {
      EXPECT_TRUE(entries(d).empty());
    }
  }
}

TEST_F(OutputFileTest, WhatStandsUnderTheNameAtCommitIsCheckedLast) {
  const Bytes input_bytes = pattern(300, 7);
  struct Case {
    const char* name;
    // Runs after the bytes are written and before commit(), so it stands for another process
    // changing the name in between.
    void (*change)(const fs::path& d);
    StatusCode result;
  };
  const Case kCases[] = {
      {"became-a-hard-link-of-the-input",
       [](const fs::path& d) {
         // create_hard_link needs the name to be free. When there was no old output, remove finds
         // nothing and returns false without throwing, so the same function serves both passes.
         fs::remove(d / "out.pcx");
         fs::create_hard_link(d / "in.pcx", d / "out.pcx");
       },
       StatusCode::kSameFile},
      {"became-a-symbolic-link-to-the-input",
       [](const fs::path& d) {
         fs::remove(d / "out.pcx");
         fs::create_symlink("in.pcx", d / "out.pcx");
       },
       StatusCode::kSameFile},
      {"became-a-directory",
       [](const fs::path& d) {
         fs::remove(d / "out.pcx");
         fs::create_directories(d / "out.pcx" / "inside");
       },
       StatusCode::kCannotWriteOutput},
      {"was-removed", [](const fs::path& d) { fs::remove(d / "out.pcx"); },
       StatusCode::kOk},
  };
  // A new output is linked, not renamed, and a link replaces nothing: what
  // came under its name meanwhile is looked at all the same.
  for (const bool old : {true, false}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.name) + (old ? " over an old output" : ""));
      const fs::path d = fresh(std::string(c.name) + (old ? "-old" : "-new"));
      write_bytes(d / "in.pcx", input_bytes);
      if (old) write_bytes(d / "out.pcx", kOld);
      // Taken from the real file, since the links made later are recognized by the input's
      // identity and not by its path.
      const struct stat input = stat_of(d / "in.pcx");
      OutputFile out;
      ASSERT_EQ(StatusCode::kOk,
                out.open((d / "out.pcx").c_str(), input).code());
      put(out, pattern(1000));
      c.change(d);
      EXPECT_EQ(c.result, out.commit().code());
      // Both names are there in each case: as a link, as a directory, or as the committed file.
      // Any third entry would be a leftover.
      EXPECT_EQ(std::vector<std::string>({"in.pcx", "out.pcx"}), entries(d));
      // Two of the changes make the output's name lead to the input, so writing through that name
      // would show here.
      EXPECT_EQ(input_bytes, read_bytes(d / "in.pcx"));
      if (c.result == StatusCode::kOk) {
        EXPECT_EQ(pattern(1000), read_bytes(d / "out.pcx"));
      }
    }
  }
}

// Where the file system takes unnamed files, a new output has no name at all
// until it is whole, so nothing, not even SIGKILL, can leave one behind.
TEST_F(OutputFileTest, ANewOutputHasNoNameUntilItCommits) {
  // Asks the file system itself: O_TMPFILE takes a directory and opens a file in it that has no
  // name. The probe file is gone once it is closed.
  const int probe = ::open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (probe < 0) GTEST_SKIP() << "no unnamed files here";
  ::close(probe);
  if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd";
  for (const bool sync : {false, true}) {
    SCOPED_TRACE(sync);
    const fs::path d = fresh(sync ? "synced" : "plain");
    OutputFile out;
    ASSERT_EQ(
        StatusCode::kOk,
        out.open((d / "out.pcx").c_str(), elsewhere(), {false, sync}).code());
    ASSERT_TRUE(put(out, pattern(70000)));
    // Moves the buffered bytes into the file, so the empty listing below is about a file that
    // already holds its data and not about one still unwritten.
    ASSERT_EQ(0, std::fflush(out.stream()));
    EXPECT_TRUE(entries(d).empty());
    EXPECT_EQ(StatusCode::kOk, out.commit().code());
    EXPECT_EQ(std::vector<std::string>({"out.pcx"}), entries(d));
    EXPECT_EQ(pattern(70000), read_bytes(d / "out.pcx"));
  }
  // Killed while writing: the directory is as it was.
  const fs::path d = fresh("killed");
  // SIGKILL can't be caught, so no destructor or handler gets to clean up. Code 11 is reached only
  // if the signal did not end the process.
  const int status = in_child([&] {
    OutputFile out;
    if (out.open((d / "out.pcx").c_str(), elsewhere()).code() !=
        StatusCode::kOk) {
      return 10;
    }
    put(out, pattern(70000));
    std::fflush(out.stream());
    ::kill(::getpid(), SIGKILL);
    return 11;
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
      << ending(status);
  EXPECT_TRUE(entries(d).empty());
}

TEST_F(OutputFileTest, TheInputIsRefusedBeforeAnythingChanges) {
  const Bytes input_bytes = pattern(300, 7);
  write_bytes(dir / "in.pcx", input_bytes);
  fs::create_symlink("in.pcx", dir / "link.pcx");
  fs::create_hard_link(dir / "in.pcx", dir / "hard.pcx");
  const struct stat input = stat_of(dir / "in.pcx");
  // Four ways to reach one file: its own name, a detour through ".", a symbolic link and a hard
  // link. Comparing path strings would miss the last two, so the refusal has to go by identity.
  for (const fs::path& name : {dir / "in.pcx", dir / "." / "in.pcx",
                               dir / "link.pcx", dir / "hard.pcx"}) {
    SCOPED_TRACE(name);
    OutputFile out;
    EXPECT_EQ(StatusCode::kSameFile, out.open(name.c_str(), input).code());
    // A refused open leaves no stream, so a caller must check the status before writing.
    EXPECT_EQ(nullptr, out.stream());
    EXPECT_EQ(std::vector<std::string>({"hard.pcx", "in.pcx", "link.pcx"}),
              entries(dir));
    EXPECT_EQ(input_bytes, read_bytes(dir / "in.pcx"));
  }
}

TEST_F(OutputFileTest, ADirectlyWrittenInputIsRefusedBeforeItsFirstByte) {
  // A deleted input is only reachable through its descriptor's magic link,
  // which names no path to rename over: it would be written in place.
  if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd";
  const Bytes input_bytes = pattern(300, 7);
  write_bytes(dir / "in.pcx", input_bytes);
  // Open for writing as well, so that a write through the magic link would be possible and the
  // refusal is not just a lack of permission.
  const int fd = ::open((dir / "in.pcx").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  struct stat input {};
  // The stat is taken while the name still exists. Removing the name lowers the link count but
  // leaves device and inode as they are, so the input can still be recognized.
  ASSERT_EQ(0, fstat(fd, &input));
  fs::remove(dir / "in.pcx");
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  OutputFile out;
  EXPECT_EQ(StatusCode::kSameFile, out.open(name.c_str(), input).code());
  // One byte more than the input: 301 for 300. If the file had grown, pread would return 301 and
  // the count below would not match. The spare byte is dropped before the contents are compared.
  Bytes still(input_bytes.size() + 1);
  EXPECT_EQ(static_cast<ssize_t>(input_bytes.size()),
            pread(fd, still.data(), still.size(), 0));
  still.pop_back();
  EXPECT_EQ(input_bytes, still);
  close(fd);
}

TEST_F(OutputFileTest, ReplacingTheInputOnPurpose) {
  const Bytes image = pattern(5000);
  write_bytes(dir / "in.pcx", pattern(300, 7));
  fs::permissions(dir / "in.pcx", static_cast<fs::perms>(0640));
  fs::create_symlink("in.pcx", dir / "link.pcx");
  for (const char* name : {"in.pcx", "link.pcx"}) {
    SCOPED_TRACE(name);
    // Read again on each pass, because the first pass puts a new file under in.pcx and the earlier
    // identity no longer describes it.
    const struct stat input = stat_of(dir / "in.pcx");
    // The first option permits replacing the input, the second asks for a sync. Without the first,
    // both names would be refused with kSameFile, as the tests above show.
    EXPECT_EQ(std::make_pair(StatusCode::kOk, StatusCode::kOk),
              write_whole(dir / name, image, input, {true, false}));
    EXPECT_EQ(image, read_bytes(dir / "in.pcx"));
    EXPECT_EQ(0640u, stat_of(dir / "in.pcx").st_mode & 07777);
    EXPECT_TRUE(fs::is_symlink(dir / "link.pcx"));
    EXPECT_EQ(std::vector<std::string>({"in.pcx", "link.pcx"}), entries(dir));
  }
  // Never written in place, so never where no rename can follow.
  for (const char* name : {"-", "/dev/null"}) {
    SCOPED_TRACE(name);
    OutputFile out;
    EXPECT_EQ(StatusCode::kCannotCreateOutput,
              out.open(name, elsewhere(), {true, false}).code());
  }
}

TEST_F(OutputFileTest, SymbolicLinksStayAndTheFileTheyReachIsReplaced) {
  struct Case {
    const char* name;
    // The name handed to open(), while the next field is the file that must end up with the new
    // image. For example, "two" leads to "one", which leads to sub/real.pcx.
    const char* open;
    const char* replaced;
  };
  const Case kCases[] = {
      {"relative", "one", "sub/real.pcx"},
      {"chain", "two", "sub/real.pcx"},
      {"absolute", "abs", "sub/real.pcx"},
      {"from-another-directory", "other/up", "sub/real.pcx"},
      {"dangling", "dangling", "sub/new.pcx"},
  };
  const Bytes image = pattern(2000);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path d = fresh(c.name);
    fs::create_directories(d / "sub");
    fs::create_directories(d / "other");
    write_bytes(d / "sub" / "real.pcx", kOld);
    fs::create_symlink("sub/real.pcx", d / "one");
    fs::create_symlink("one", d / "two");
    fs::create_symlink(d / "sub" / "real.pcx", d / "abs");
    // A relative target counts from the link's own directory, so this one is right only when
    // resolved from "other". Resolving it from d or the working directory would miss the file.
    fs::create_symlink("../sub/real.pcx", d / "other" / "up");
    // Its target does not exist yet, so writing through this link must create sub/new.pcx and not
    // put a file where the link is.
    fs::create_symlink("sub/new.pcx", d / "dangling");

    EXPECT_EQ(std::make_pair(StatusCode::kOk, StatusCode::kOk),
              write_whole(d / c.open, image, elsewhere()));
    EXPECT_EQ(image, read_bytes(d / c.replaced));
    // The links are compared by their text, so a link that was replaced, or rewritten to reach the
    // same file another way, is noticed.
    EXPECT_EQ(fs::path("sub/real.pcx"), fs::read_symlink(d / "one"));
    EXPECT_EQ(fs::path("one"), fs::read_symlink(d / "two"));
    EXPECT_EQ(d / "sub" / "real.pcx", fs::read_symlink(d / "abs"));
    EXPECT_EQ(fs::path("../sub/real.pcx"),
              fs::read_symlink(d / "other" / "up"));
    EXPECT_EQ(fs::path("sub/new.pcx"), fs::read_symlink(d / "dangling"));
    EXPECT_EQ(std::vector<std::string>(
                  {"abs", "dangling", "one", "other", "sub", "two"}),
              entries(d));
    EXPECT_EQ(std::vector<std::string>({"up"}), entries(d / "other"));
    // Only the dangling case adds a file to "sub". In the others the listing must hold real.pcx
    // alone, which also shows that no temporary file stayed beside the target.
    EXPECT_EQ(fs::path(c.replaced) == "sub/new.pcx"
                  ? std::vector<std::string>({"new.pcx", "real.pcx"})
                  : std::vector<std::string>({"real.pcx"}),
              entries(d / "sub"));
  }
}

// Replacing puts a new file under the name and leaves the old inode to its other links. Writing in
// place would change the image under both names.
TEST_F(OutputFileTest, AnotherHardLinkKeepsTheOldImage) {
  write_bytes(dir / "out.pcx", kOld);
  fs::create_hard_link(dir / "out.pcx", dir / "other.pcx");
  EXPECT_EQ(std::make_pair(StatusCode::kOk, StatusCode::kOk),
            write_whole(dir / "out.pcx", pattern(100), elsewhere()));
  EXPECT_EQ(pattern(100), read_bytes(dir / "out.pcx"));
  EXPECT_EQ(kOld, read_bytes(dir / "other.pcx"));
}

TEST_F(OutputFileTest, PermissionBitsOfANewAndOfAReplacedOutput) {
  struct Case {
    const char* name;
    mode_t umask_bits;
    mode_t input;
    mode_t old;  // 0: no old file
    // For a new file, the input's permission bits less the umask: 0666 without 027 gives 0640. An
    // input that is a pipe counts as 0666, so a umask of 022 gives 0644 whatever the pipe's own
    // bits. For a replaced file, the old bits as they were: 0604 stays 0604 even under 077.
    mode_t want;
  };
  const Case kCases[] = {
      {"new-less-the-umask", 027, S_IFREG | 0666, 0, 0640},
      {"new-keeps-execute", 022, S_IFREG | 0755, 0, 0755},
      {"new-from-a-private-input", 022, S_IFREG | 0600, 0, 0600},
      {"new-drops-set-id-bits", 022, S_IFREG | 06755, 0, 0755},
      {"new-from-a-pipe-as-fopen", 022, S_IFIFO | 0600, 0, 0644},
      {"replaced-keeps-its-bits", 077, S_IFREG | 0600, 0604, 0604},
      {"replaced-keeps-its-bits-2", 022, S_IFREG | 0666, 0660, 0660},
  };
  // The umask belongs to the whole process and can be read only by setting it. The case's value is
  // in force just around the write, and the saved one is put back at the end for the tests that
  // follow.
  const mode_t saved = umask(0);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const fs::path d = fresh(c.name);
    if (c.old != 0) {
      write_bytes(d / "out.pcx", kOld);
      ASSERT_EQ(0, chmod((d / "out.pcx").c_str(), c.old));
    }
    umask(c.umask_bits);
    const auto result =
        write_whole(d / "out.pcx", pattern(10), elsewhere(c.input));
    umask(0);
    EXPECT_EQ(std::make_pair(StatusCode::kOk, StatusCode::kOk), result);
    // The mask takes in the set-id and sticky bits too, so 06755 on the input must come out as
    // plain 0755.
    EXPECT_EQ(c.want, stat_of(d / "out.pcx").st_mode & 07777);
  }
  umask(saved);
}

TEST_F(OutputFileTest, AsRootAReplacedOutputKeepsItsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  write_bytes(dir / "out.pcx", kOld);
  // Root creates files as root, so the replacement has this owner and group only if they are
  // carried over from the old file.
  ASSERT_EQ(0, chown((dir / "out.pcx").c_str(), 65534, 65534));
  ASSERT_EQ(0, chmod((dir / "out.pcx").c_str(), 0640));
  EXPECT_EQ(std::make_pair(StatusCode::kOk, StatusCode::kOk),
            write_whole(dir / "out.pcx", pattern(10), elsewhere()));
  const struct stat st = stat_of(dir / "out.pcx");
  EXPECT_EQ(65534u, st.st_uid);
  EXPECT_EQ(65534u, st.st_gid);
  EXPECT_EQ(0640u, st.st_mode & 07777);
}

TEST_F(OutputFileTest, NamesThatCannotBeCreated) {
  fs::create_directory(dir / "folder");
  write_bytes(dir / "file.pcx", kOld);
  // Two links that name each other, so following them never reaches a file and resolution has to
  // give up.
  fs::create_symlink("loop2", dir / "loop1");
  fs::create_symlink("loop1", dir / "loop2");
  const std::vector<std::string> before = entries(dir);
  for (const std::string& name :
       {(dir / "folder").string(), (dir / "folder").string() + "/",
        (dir / "missing" / "out.pcx").string(),
        (dir / "file.pcx" / "out.pcx").string(), (dir / "loop1").string(),
        std::string()}) {
    SCOPED_TRACE(name);
    OutputFile out;
    EXPECT_EQ(StatusCode::kCannotCreateOutput,
              out.open(name.c_str(), elsewhere()).code());
    // A failed open may leave neither a temporary file nor a created parent such as "missing".
    EXPECT_EQ(before, entries(dir));
    EXPECT_TRUE(entries(dir / "folder").empty());
    EXPECT_EQ(kOld, read_bytes(dir / "file.pcx"));
  }
}

TEST_F(OutputFileTest, DevicesAreWrittenDirectlyAndKept) {
  struct Case {
    const char* name;
    bool sync;  // nothing to sync on a device: not a failure
    StatusCode result;
  };
  const Case kCases[] = {
      {"/dev/null", false, StatusCode::kOk},
      {"/dev/null", true, StatusCode::kOk},
      {"/dev/full", false, StatusCode::kCannotWriteOutput},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        std::make_pair(StatusCode::kOk, c.result),
        write_whole(c.name, pattern(100000), elsewhere(), {false, c.sync}));
    // A rename over the name would have left a regular file here, which a run as root could really
    // do.
    EXPECT_TRUE(S_ISCHR(stat_of(c.name).st_mode));
  }
}

TEST_F(OutputFileTest, AFifoIsWrittenDirectly) {
  const fs::path fifo = dir / "fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  Bytes got;
  // Opening a FIFO for writing waits for a reader, so the reader needs a thread of its own,
  // started first.
  std::thread reader([&] {
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    std::uint8_t block[4096];
    ssize_t n = 0;
    // read returns 0 only when the last writer has closed, so the loop also depends on the output
    // closing its descriptor.
    while ((n = read(fd, block, sizeof block)) > 0) {
      got.insert(got.end(), block, block + n);
    }
    close(fd);
  });
  // More than a Linux pipe holds by default, 65536 bytes, so the writer has to block and go on
  // while the reader drains it.
  const Bytes image = pattern(200000);
  const auto result = write_whole(fifo, image, elsewhere());
  // The join comes before any look at "got", which the reader thread fills without a lock.
  reader.join();
  EXPECT_EQ(std::make_pair(StatusCode::kOk, StatusCode::kOk), result);
  EXPECT_EQ(image, got);
  EXPECT_TRUE(S_ISFIFO(stat_of(fifo).st_mode));
  EXPECT_EQ(std::vector<std::string>({"fifo"}), entries(dir));
}

TEST_F(OutputFileTest, StandardOutputByNameOrByIdentity) {
  // "-" into a pipe.
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  int status = in_child([&] {
    // Only the child's standard output is redirected; the test runner keeps its own.
    dup2(fds[1], STDOUT_FILENO);
    OutputFile out;
    if (out.open("-", elsewhere()).code() != StatusCode::kOk) return 10;
    if (!names_standard_output("-")) return 11;
    put(out, pattern(1000));
    return out.commit().code() == StatusCode::kOk ? 0 : 12;
  });
  // The parent's copy of the write end has to go, or the read below would wait forever if the
  // child had written nothing.
  close(fds[1]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ending(status);
  // Room for twice the expected 1000 bytes, so extra output would show. One read is enough, since
  // the child has ended and its bytes already lie in the pipe.
  Bytes got(2000);
  got.resize(static_cast<std::size_t>(read(fds[0], got.data(), got.size())));
  close(fds[0]);
  EXPECT_EQ(pattern(1000), got);

  // A name for the file standard output appends to: the shell's choice
  // stands, and the file is not replaced.
  write_bytes(dir / "out.pcx", kOld);
  const ino_t inode = stat_of(dir / "out.pcx").st_ino;
  status = in_child([&] {
    // This is what a shell's ">>" sets up: the descriptor and the name lead to one file, and each
    // write goes to its end.
    const int fd = ::open((dir / "out.pcx").c_str(), O_WRONLY | O_APPEND);
    dup2(fd, STDOUT_FILENO);
    OutputFile out;
    if (out.open((dir / "out.pcx").c_str(), elsewhere()).code() !=
        StatusCode::kOk) {
      return 10;
    }
    if (!names_standard_output((dir / "out.pcx").string())) return 11;
    put(out, {'n', 'e', 'w'});
    return out.commit().code() == StatusCode::kOk ? 0 : 12;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ending(status);
  Bytes want = kOld;
  want.insert(want.end(), {'n', 'e', 'w'});
  EXPECT_EQ(want, read_bytes(dir / "out.pcx"));
  // The same inode shows that the file was extended and not replaced by a new one holding the same
  // nine bytes.
  EXPECT_EQ(inode, stat_of(dir / "out.pcx").st_ino);
}

TEST_F(OutputFileTest, AClosedPipeIsAWriteFailureNotADeath) {
  const int status = in_child([] {
    // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process. With
    // the signal ignored the write fails with an error that the program can report.
    ignore_sigpipe();
    int fds[2];
    if (pipe(fds) != 0) return 10;
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    OutputFile out;
    if (out.open("-", elsewhere()).code() != StatusCode::kOk) return 11;
    ByteWriter w(out.stream());
    const Bytes image = pattern(200000);
    w.write(image.data(), image.size());
    if (w.flush()) return 12;
    // The commit must still report the failure after the writer has already met it at the flush.
    return out.commit().code() == StatusCode::kCannotWriteOutput ? 0 : 13;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ending(status);
}

// Root passes every permission check, so an unprivileged child meets the
// directory that takes no new file.
TEST_F(OutputFileTest, WhereNoNewFileMayBeMadeAWritableFileIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  // The unprivileged child needs search permission on this directory to reach the two below it.
  ASSERT_EQ(0, chmod(dir.c_str(), 0755));
  const fs::path locked = fresh("locked");
  const fs::path open_dir = fresh("open");
  // Others may enter and read but not create, rename or remove entries, so the child can write
  // only to files that are themselves writable.
  ASSERT_EQ(0, chmod(locked.c_str(), 0755));
  ASSERT_EQ(0, chmod(open_dir.c_str(), 0777));
  // Longer than the new image, so that a missing truncation shows.
  const Bytes long_old = pattern(3000, 9);
  for (const char* name : {"writable.pcx", "full.pcx", "readonly.pcx"}) {
    write_bytes(locked / name, long_old);
    ASSERT_EQ(0, chmod((locked / name).c_str(), 0666));
  }
  ASSERT_EQ(0, chmod((locked / "readonly.pcx").c_str(), 0644));
  write_bytes(open_dir / "readonly.pcx", kOld);
  // The opposite case: the directory would allow a replacement by rename, but the file denies
  // writing. It must be refused all the same.
  ASSERT_EQ(0, chmod((open_dir / "readonly.pcx").c_str(), 0444));
  const ino_t inode = stat_of(locked / "writable.pcx").st_ino;
  const Bytes image = pattern(1000);

  const int status = in_child([&] {
    // The limit lies between the two images: 1000 bytes fit, while the 100000 for full.pcx fail
    // partway.
    limit_file_size(4096);
    // The group changes first, because after setuid the process no longer has the privilege to
    // change it.
    if (setgid(65534) != 0 || setuid(65534) != 0) return 10;
    struct Case {
      fs::path name;
      Bytes bytes;
      // When the output is to replace the input, writing in place is no fallback: writable.pcx,
      // accepted in the first case, is refused with this set and keeps the image it was given.
      bool replacing_input;
      StatusCode opened;
      StatusCode committed;
    };
    const Case kCases[] = {
        {locked / "writable.pcx", image, false, StatusCode::kOk,
         StatusCode::kOk},
        {locked / "full.pcx", pattern(100000), false, StatusCode::kOk,
         StatusCode::kCannotWriteOutput},
        {locked / "new.pcx", image, false, StatusCode::kCannotCreateOutput, {}},
        {locked / "readonly.pcx",
         image,
         false,
         StatusCode::kCannotCreateOutput,
         {}},
        {locked / "writable.pcx",
         image,
         true,
         StatusCode::kCannotCreateOutput,
         {}},
        {open_dir / "readonly.pcx",
         image,
         false,
         StatusCode::kCannotCreateOutput,
         {}},
    };
    // The exit code tells the case and the step: the second case gives 22 if its open went wrong
    // and 42 if its commit did.
    int step = 20;
    for (const Case& c : kCases) {
      ++step;
      OutputFile out;
      const StatusCode opened =
          out.open(c.name.c_str(), elsewhere(), {c.replacing_input, false})
              .code();
      if (opened != c.opened) return step;
      // A refused open ends the case, so the empty commit codes in the table are never compared.
      if (opened != StatusCode::kOk) continue;
      put(out, c.bytes);
      if (out.commit().code() != c.committed) return step + 20;
    }
    return 0;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ending(status);
  EXPECT_EQ(image, read_bytes(locked / "writable.pcx"));
  // The inode is unchanged, so the file was written in place and its old 3000 bytes were cut to
  // 1000.
  EXPECT_EQ(inode, stat_of(locked / "writable.pcx").st_ino);
  // It could not be removed from its directory, so it was emptied.
  EXPECT_EQ(0, stat_of(locked / "full.pcx").st_size);
  EXPECT_EQ(long_old, read_bytes(locked / "readonly.pcx"));
  EXPECT_EQ(kOld, read_bytes(open_dir / "readonly.pcx"));
  EXPECT_EQ(
      std::vector<std::string>({"full.pcx", "readonly.pcx", "writable.pcx"}),
      entries(locked));
  EXPECT_EQ(std::vector<std::string>({"readonly.pcx"}), entries(open_dir));
}

}  // namespace
}  // namespace edgecut
