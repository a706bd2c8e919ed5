// Interruption: the handler removes the temporary files still recorded and
// the process ends by the signal; a closed pipe is an error, not a death.
#include "app/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/file_fixture.h"

namespace edgecut {
namespace {

namespace fs = std::filesystem;

using Signals = FileTest;

TEST_F(Signals, RecordedFilesGoAndTheProcessDiesOfTheSignal) {
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signo);
    const fs::path d = fresh("case" + std::to_string(signo));
    fs::create_directory(d / "sub");
    // The signal has to end a child, not the test program. Each return value names the step that
    // failed, and 13 means that raise came back without ending the process.
    const int status = in_child([&] {
      if (!install_signal_handlers()) return 10;
      const TemporaryFile a =
          create_temporary((d / ".edgecut-").string(), 0600);
      // A second directory shows that the handler goes by each file's recorded path, not by one
      // directory.
      const TemporaryFile b =
          create_temporary((d / "sub" / ".edgecut-").string(), 0600);
      // Renamed, then forgotten, as a committed output is: it must stay.
      const TemporaryFile c =
          create_temporary((d / ".edgecut-").string(), 0600);
      if (a.fd < 0 || b.fd < 0 || c.fd < 0) return 11;
      if (std::rename(c.name.c_str(), (d / "kept").c_str()) != 0) return 12;
      // Forgetting follows the rename, so that at every moment before it the handler still has the
      // temporary name to remove.
      forget_temporary(c.slot);
      raise(signo);
      return 13;
    });
    // Ending by the signal itself, not by an exit status made to look like it, is what lets a
    // calling shell see the interruption.
    ASSERT_TRUE(WIFSIGNALED(status)) << ending(status);
    EXPECT_EQ(signo, WTERMSIG(status));
    // The files of a and b are gone, while c's stays under its new name.
    EXPECT_EQ(std::vector<std::string>({"kept", "sub"}), entries(d));
    EXPECT_TRUE(entries(d / "sub").empty());
  }
}

// An unnamed file needs no record; the name one is given later by
// link_temporary is recorded like any other, and link_unnamed's name is the
// output's own.
TEST_F(Signals, LinkedNamesAreRecordedAndUnnamedFilesLeaveNothing) {
  // Not every file system supports O_TMPFILE, and linking such a file can fail separately, so both
  // are tried before the child runs.
  const int probe = ::open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (probe < 0 || !can_link_unnamed()) GTEST_SKIP() << "no unnamed files";
  ::close(probe);
  const int status = in_child([&] {
    if (!install_signal_handlers()) return 10;
    // This one never gets a name, so it disappears when the child's descriptors close, with
    // nothing for the handler to do.
    const int a = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const int b = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const int c = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (a < 0 || b < 0 || c < 0) return 11;
    const TemporaryFile t = link_temporary(b, (dir / ".edgecut-").string());
    // The descriptor stays the same and the file gains a name: the prefix and six more characters.
    if (t.fd != b || t.name.size() != (dir / ".edgecut-XXXXXX").string().size())
      return 12;
    if (!fs::exists(t.name)) return 13;
    if (!link_unnamed(c, (dir / "kept").c_str())) return 14;
    // A name taken is refused, never replaced.
    if (link_unnamed(a, (dir / "kept").c_str()) || errno != EEXIST) return 15;
    // At this point b has a recorded temporary name and c has its final one; only the latter may
    // survive.
    raise(SIGTERM);
    return 16;
  });
  ASSERT_TRUE(WIFSIGNALED(status)) << ending(status);
  EXPECT_EQ(SIGTERM, WTERMSIG(status));
  EXPECT_EQ(std::vector<std::string>({"kept"}), entries(dir));
}

TEST_F(Signals, ASignalIgnoredAtTheStartStaysIgnored) {
  const int status = in_child([&] {
    // The setting is made before the handlers are installed, as a parent such as nohup leaves it
    // for the program it starts.
    signal(SIGHUP, SIG_IGN);
    if (!install_signal_handlers()) return 10;
    const TemporaryFile t =
        create_temporary((dir / ".edgecut-").string(), 0600);
    if (t.fd < 0) return 11;
    // With the signal ignored, raise returns and the child goes on to return 0. The temporary file
    // is still there afterwards, as no handler ran to remove it.
    raise(SIGHUP);
    return 0;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ending(status);
  EXPECT_EQ(1u, entries(dir).size());
}

TEST_F(Signals, AClosedPipeIsAWriteErrorOnceHandled) {
  const int status = in_child([] {
    install_signal_handlers();
    int fds[2];
    if (pipe(fds) != 0) return 10;
    // With the only reading end closed, the next write raises SIGPIPE. Its default action would
    // kill the child, and WIFEXITED below would be false.
    close(fds[0]);
    const char byte = 'x';
    if (write(fds[1], &byte, 1) != -1 || errno != EPIPE) return 11;
    return 0;
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ending(status);
}

TEST_F(Signals, NewFilesAreExclusiveAndNamedByThePrefix) {
  const std::string prefix = (dir / ".edgecut-").string();
  const TemporaryFile a = create_temporary(prefix, 0640);
  const TemporaryFile b = create_temporary(prefix, 0640);
  ASSERT_GE(a.fd, 0);
  ASSERT_GE(b.fd, 0);
  EXPECT_NE(a.name, b.name);
  for (const TemporaryFile* t : {&a, &b}) {
    // Six characters are added to the prefix, which is otherwise kept as given.
    EXPECT_EQ(prefix.size() + 6, t->name.size());
    EXPECT_EQ(0, t->name.compare(0, prefix.size(), prefix));
    // Close-on-exec keeps the descriptor from passing to any program started later.
    EXPECT_NE(0, fcntl(t->fd, F_GETFD) & FD_CLOEXEC);
    close(t->fd);
    unlink(t->name.c_str());
    // The record is dropped last: until the file is gone, the handler must still know its name.
    forget_temporary(t->slot);
  }
}

TEST_F(Signals, SlotsAreReusedAndTheLastOneRefusesCleanly) {
  const std::string prefix = (dir / ".edgecut-").string();
  // Far more files in a row than there are slots.
  for (int i = 0; i < 3 * kTemporarySlots; ++i) {
    const TemporaryFile t = create_temporary(prefix, 0600);
    ASSERT_GE(t.fd, 0) << i;
    close(t.fd);
    unlink(t.name.c_str());
    forget_temporary(t.slot);
  }
  std::vector<TemporaryFile> held;
  for (int i = 0; i < kTemporarySlots; ++i) {
    held.push_back(create_temporary(prefix, 0600));
    ASSERT_GE(held.back().fd, 0) << i;
  }
  const TemporaryFile one_more = create_temporary(prefix, 0600);
  // With every slot held, the next file is refused with EMFILE. The count of entries shows that
  // the refusal left no file that nobody has recorded.
  EXPECT_EQ(-1, one_more.fd);
  EXPECT_EQ(EMFILE, errno);
  EXPECT_EQ(static_cast<std::size_t>(kTemporarySlots), entries(dir).size());
  // The slots belong to the whole process, so any left taken here would be missing for tests that
  // run later in it.
  for (const TemporaryFile& t : held) {
    close(t.fd);
    unlink(t.name.c_str());
    forget_temporary(t.slot);
  }
}

TEST_F(Signals, FailuresLeaveNoFileAndSayWhy) {
  struct Case {
    const char* name;
    std::string prefix;
    int error;
  };
  write_bytes(dir / "file", {1});
  const Case kCases[] = {
      {"missing directory", (dir / "missing" / ".edgecut-").string(), ENOENT},
      {"under a file", (dir / "file" / ".edgecut-").string(), ENOTDIR},
      {"too long to record", dir.string() + "/" + std::string(5000, 'x'),
       ENAMETOOLONG},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Cleared so that an error left by the case before cannot pass for this one's.
    errno = 0;
    const TemporaryFile t = create_temporary(c.prefix, 0600);
    EXPECT_EQ(-1, t.fd);
    EXPECT_EQ(c.error, errno);
    // The plain file made above is the one entry allowed: a failed creation adds nothing.
    EXPECT_EQ(std::vector<std::string>({"file"}), entries(dir));
  }
}

}  // namespace
}  // namespace edgecut
