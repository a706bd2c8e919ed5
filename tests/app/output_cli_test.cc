// What a run leaves behind when it fails late, is interrupted, or works on
// pipes, through the built binary: whatever stood under the output name
// stays byte for byte, and no file is added beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "app/cli_fixture.h"

namespace edgecut {
namespace {

namespace fs = std::filesystem;

const Bytes kOld = {'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'};

std::set<std::string> names_in(const fs::path& d) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(d)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

TEST_F(Cli, ALateFailureLeavesTheOldOutputExactlyAsItWas) {
  const Bytes input = noise_page(1000, 120, 7);
  struct Case {
    const char* name;
    const char* args;
    std::string prefix;
    int status;
    const char* out;
  };
  const std::string full = "trap '' XFSZ; ulimit -f 64;";
  const Case kCases[] = {
      {"disk full", "in.pcx out.pcx", full, 255, "Cannot write output file.\n"},
      {"disk full through a symbolic link", "in.pcx link.pcx", full, 255,
       "Cannot write output file.\n"},
      {"disk full through a hard link", "in.pcx hard.pcx", full, 255,
       "Cannot write output file.\n"},
      // SIGXFSZ left as the shell gives it: the write fails all the same.
      {"file-size limit", "in.pcx out.pcx", "ulimit -f 64;", 255,
       "Cannot write output file.\n"},
      {"read error in the second pass", "in.pcx out.pcx", fault("read-error"),
       255, "Cannot read input file.\n"},
      {"input shrinks between the passes", "in.pcx out.pcx",
       fault("shrink:in.pcx"), 3, "Input file is truncated.\n"},
      {"the output becomes the input during the scan", "in.pcx out.pcx",
       fault("link:in.pcx:out.pcx"), 255,
       "Input and output are the same file.\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directory(dir);
    write_bytes(dir / "in.pcx", input);
    write_bytes(dir / "out.pcx", kOld);
    fs::create_symlink("out.pcx", dir / "link.pcx");
    fs::create_hard_link(dir / "out.pcx", dir / "hard.pcx");
    const std::set<std::string> before = names_in(dir);

    const Result r = run(c.args, c.prefix);
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.out, r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(before, names_in(dir));
    EXPECT_TRUE(fs::is_symlink(dir / "link.pcx"));
    EXPECT_EQ(kOld, read_bytes(dir / "hard.pcx"));
    if (std::string(c.name).find("becomes the input") == std::string::npos) {
      EXPECT_EQ(kOld, read_bytes(dir / "out.pcx"));
    }
    if (c.status == 255) {
      EXPECT_EQ(input, read_bytes(dir / "in.pcx"));
    }
  }
}

TEST_F(Cli, AnInterruptedWriteLeavesTheOldBytesAndSaysBySignal) {
  write_bytes(dir / "in.pcx", noise_page(1000, 600, 7));
  for (const int sig : {2, 15, 1}) {
    SCOPED_TRACE(sig);
    write_bytes(dir / "out.pcx", kOld);
    const std::set<std::string> before = names_in(dir);
    // The signal comes from outside, in the middle of the writing.
    const Result r =
        run("in.pcx out.pcx", fault("signal:" + std::to_string(sig)));
    EXPECT_EQ(128 + sig, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(kOld, read_bytes(dir / "out.pcx"));
    EXPECT_EQ(before, names_in(dir));
  }
}

TEST_F(Cli, PipesAndStandardStreams) {
  const Bytes input = noise_page(1000, 120, 7);
  write_bytes(dir / "in.pcx", input);
  ASSERT_EQ(0, run("in.pcx want.pcx").status);
  const Bytes want = read_bytes(dir / "want.pcx");
  struct Case {
    const char* args;
    const char* prefix;
  };
  // A pipe larger than the reader's buffer, in every spelling of it.
  const Case kCases[] = {
      {"- out.pcx", "cat in.pcx |"},
      {"/dev/stdin out.pcx", "cat in.pcx |"},
      {"<(cat in.pcx) out.pcx", ""},
      {"- out.pcx <in.pcx", ""},
      // The shell exits before the fixture's own redirections.
      {"in.pcx - >out.pcx 2>&1; exit \\$?; :", ""},
      {"- - <in.pcx >out.pcx 2>&1; exit \\$?; :", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    write_bytes(dir / "out.pcx", kOld);
    const Result r = run(c.args, c.prefix);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.out + r.err);
    EXPECT_EQ(want, read_bytes(dir / "out.pcx"));
  }
}

// Rows stored without code come through a pipe as they come from a file:
// the copy aside ends where their bytes end, not where code would.
TEST_F(Cli, RawRowsFromAPipeCropAsFromAFile) {
  std::vector<Bytes> rows = white_rows(8, 100);
  rows[50][3] = 0x00;
  const Bytes file =
      make_file(raw_header(make_header(8, 0, 99)), raw_rows(rows));
  write_bytes(dir / "raw.pcx", file);
  ASSERT_EQ(0, run("raw.pcx want.pcx").status);
  const Result report = run("-r raw.pcx");
  ASSERT_EQ(0, report.status);
  EXPECT_EQ("8x1+24+50 raw.pcx\n", report.out);
  const Result piped = run("-r -", "cat raw.pcx |");
  EXPECT_EQ(0, piped.status);
  EXPECT_EQ("8x1+24+50 -\n", piped.out);
  const Result r = run("- out.pcx", "cat raw.pcx |");
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.out + r.err);
  EXPECT_EQ(read_bytes(dir / "want.pcx"), read_bytes(dir / "out.pcx"));
  // Short, it is refused as from a file.
  write_bytes(dir / "short.pcx", Bytes(file.begin(), file.end() - 9));
  const Result cut = run("-v - out.pcx", "cat short.pcx |");
  EXPECT_EQ(3, cut.status);
  EXPECT_EQ("Input file is truncated.\n", cut.out);
  EXPECT_EQ("edgecut: -: the data ends in row 99 of 100\n", cut.err);
}

TEST_F(Cli, MessagesGoToStandardErrorWhenTheImageIsOnStandardOutput) {
  write_bytes(dir / "in.pcx", noise_page(1000, 600, 7));
  write_bytes(dir / "bad.pcx", Bytes(200, 1));
  struct Case {
    const char* args;
    int status;
    const char* err;
  };
  const Case kCases[] = {
      {"missing.pcx -", 255, "Cannot open input file.\n"},
      {"bad.pcx -", 2, "Invalid file format (monochrome PCX only).\n"},
      {"bad.pcx /dev/stdout", 2,
       "Invalid file format (monochrome PCX only).\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    const Result r = run(c.args);
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(c.err, r.err);
  }
  // A reader that stops early: a write failure, not death by SIGPIPE.
  const Result r = run(
      "in.pcx - 2>err.txt | head -c 1 >/dev/null; exit \\${PIPESTATUS[0]}; :");
  EXPECT_EQ(255, r.status);
  EXPECT_EQ("Cannot write output file.\n", read_file(dir / "err.txt"));
}

// The fixture's own redirections come after the arguments; these cases
// end the shell first to keep theirs.
std::string alone(const std::string& args) {
  return args + " 2>err.txt; exit \\$?; :";
}

// Once closed, a standard descriptor is never a file the run opens: no
// message lands in an image, and an image for standard output fails.
TEST_F(Cli, AClosedStandardOutputTakesNoFileAndNoImage) {
  write_bytes(dir / "in.pcx", noise_page(100, 20, 7));
  ASSERT_EQ(0, run("in.pcx want.pcx").status);
  const Bytes want = read_bytes(dir / "want.pcx");
  struct Case {
    const char* args;
    int status;
    const char* err;
  };
  const Case kCases[] = {
      {"in.pcx - >&-", 255, "Cannot write output file.\n"},
      {"in.pcx /dev/stdout >&-", 255, "Cannot write output file.\n"},
      {"in.pcx out.pcx >&-", 0, ""},
      {"- out.pcx <&-", 255, ""},  // the message went to standard output
      {"- out.pcx <&- >&-", 255, ""},
      {"in.pcx out.pcx >&- 2>&-", 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    fs::remove(dir / "out.pcx");
    const Result r = run(alone(c.args));
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.err, read_file(dir / "err.txt"));
    if (c.status == 0) {
      EXPECT_EQ(want, read_bytes(dir / "out.pcx"));
    } else {
      EXPECT_FALSE(fs::exists(dir / "out.pcx"));
    }
  }
  EXPECT_EQ("Cannot open input file.\n", run("- out.pcx <&-").out);

  // A batch whose messages once went into whichever file had descriptor 1.
  std::string names;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "p" + std::to_string(i) + ".pcx";
    write_bytes(dir / name, noise_page(60 + static_cast<std::size_t>(i), 9, 7));
    names += name + " ";
  }
  for (const char* d : {"closed", "open"}) {
    fs::create_directories(dir / d);
    for (const int i : {3, 17, 30}) {
      fs::create_directories(dir / d / ("p" + std::to_string(i) + ".pcx"));
    }
  }
  const Result closed = run(alone("-j 3 " + names + "closed >&-"));
  EXPECT_EQ(255, closed.status);
  EXPECT_EQ("", read_file(dir / "err.txt"));
  const Result open = run("-j 3 " + names + "open");
  EXPECT_EQ(255, open.status);
  EXPECT_EQ(3, std::count(open.out.begin(), open.out.end(), '\n'));
  for (int i = 0; i < 40; ++i) {
    if (i == 3 || i == 17 || i == 30) continue;
    const std::string name = "p" + std::to_string(i) + ".pcx";
    SCOPED_TRACE(name);
    EXPECT_EQ(read_bytes(dir / "open" / name),
              read_bytes(dir / "closed" / name));
  }
}

TEST_F(Cli, AFailingStandardOutputFailsReportHelpAndVersion) {
  write_bytes(dir / "in.pcx", noise_page(10, 10, 7));
  write_bytes(dir / "bad.pcx", Bytes(200, 1));
  struct Case {
    const char* args;
    int status;
    const char* err;
  };
  const Case kCases[] = {
      {"-r in.pcx in.pcx >/dev/full", 255, "Cannot write output file.\n"},
      {"-r bad.pcx in.pcx >/dev/full", 255,
       "bad.pcx: Invalid file format (monochrome PCX only).\n"
       "Cannot write output file.\n"},
      {"-r in.pcx >&-", 255, "Cannot write output file.\n"},
      {"-h >/dev/full", 255, "Cannot write output file.\n"},
      {"--help >&-", 255, "Cannot write output file.\n"},
      {"-V >/dev/full", 255, "Cannot write output file.\n"},
      {"--version >&-", 255, "Cannot write output file.\n"},
      {"-r in.pcx >/dev/null", 0, ""},
      {"-V >/dev/null", 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    const Result r = run(alone(c.args));
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.err, read_file(dir / "err.txt"));
  }
}

TEST_F(Cli, NeverWritesAnImageToATerminal) {
  write_bytes(dir / "in.pcx", noise_page(10, 10, 7));
  const char kText[] = "Will not write an image to a terminal.";
  struct Case {
    const char* args;
    bool stdout_too;  // on the terminal, with standard error
    std::string seen;
    const char* file;  // where the message went instead, if not there
  };
  const std::string line = std::string(kText) + "\r\n";
  const Case kCases[] = {
      {"in.pcx -", true, line, nullptr},
      {"- - <in.pcx", true, line, nullptr},
      {"in.pcx /dev/stdout", true, line, nullptr},
      {"in.pcx - 2>err.txt", true, "", "err.txt"},
      {"in.pcx /dev/tty >msg.txt", false, "", "msg.txt"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    const TerminalRun r = run_on_terminal(dir, c.args, c.stdout_too);
    EXPECT_EQ(255, r.status);
    EXPECT_EQ(c.seen, r.seen);
    if (c.file != nullptr) {
      EXPECT_EQ(std::string(kText) + "\n", read_file(dir / c.file));
    }
  }
}

TEST_F(Cli, PermissionBitsOfANewAndOfAReplacedOutput) {
  write_bytes(dir / "in.pcx", noise_page(10, 10, 7));
  fs::permissions(dir / "in.pcx", fs::perms(0640));
  write_bytes(dir / "old.pcx", kOld);
  fs::permissions(dir / "old.pcx", fs::perms(0604));
  ASSERT_EQ(0, run("in.pcx new.pcx", "umask 022;").status);
  ASSERT_EQ(0, run("in.pcx old.pcx", "umask 077;").status);
  EXPECT_EQ(fs::perms(0640), fs::status(dir / "new.pcx").permissions());
  EXPECT_EQ(fs::perms(0604), fs::status(dir / "old.pcx").permissions());
  ASSERT_EQ(0, run("in.pcx new2.pcx", "umask 027;").status);
  EXPECT_EQ(fs::perms(0640), fs::status(dir / "new2.pcx").permissions());
}

// A new output is made without a name and linked under it once whole; where
// that cannot be, or a file came under the name meanwhile, a named temporary
// file is renamed over it. Either way the same image, bits and names.
TEST_F(Cli, ANewOutputIsLinkedWholeOrFallsBackToARename) {
  const int probe = ::open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (probe < 0) GTEST_SKIP() << "no unnamed files here";
  ::close(probe);
  write_bytes(dir / "in.pcx", noise_page(300, 40, 7));
  fs::permissions(dir / "in.pcx", fs::perms(0666));
  ASSERT_EQ(0, run("in.pcx want.pcx").status);
  const Bytes want = read_bytes(dir / "want.pcx");
  fs::remove(dir / "want.pcx");
  const fs::perms none = fs::perms::none;
  struct Case {
    const char* name;
    const char* refuse;
    const char* fault;
    const char* calls;
    fs::perms old;  // the bits of an old output under the name, or none
    fs::perms bits;
  };
  const Case kCases[] = {
      {"new", "", "none", "unnamed 1 named 0 linked 1 renamed 0", none,
       fs::perms(0640)},
      {"replaced", "", "none", "unnamed 0 named 1 linked 0 renamed 1",
       fs::perms(0604), fs::perms(0604)},
      {"no unnamed files", "EDGECUT_REFUSE=tmpfile", "none",
       "unnamed 0 named 1 linked 0 renamed 1", none, fs::perms(0640)},
      {"no /proc", "EDGECUT_REFUSE=proc", "none",
       "unnamed 0 named 1 linked 0 renamed 1", none, fs::perms(0640)},
      // Linked under a temporary name, then renamed over what appeared.
      {"a file appeared", "", "appear:out.pcx",
       "unnamed 1 named 0 linked 1 renamed 1", none, fs::perms(0640)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    if (c.old != none) {
      write_bytes(dir / "out.pcx", kOld);
      fs::permissions(dir / "out.pcx", c.old);
    }
    const Result r = run("in.pcx out.pcx",
                         std::string("umask 027; EDGECUT_CALLS=calls.txt ") +
                             c.refuse + " " + fault(c.fault));
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(std::string(c.calls) + "\n", read_file(dir / "calls.txt"));
    EXPECT_EQ(want, read_bytes(dir / "out.pcx"));
    EXPECT_EQ(c.bits, fs::status(dir / "out.pcx").permissions());
    EXPECT_EQ(std::set<std::string>({"calls.txt", "in.pcx", "out.pcx"}),
              names_in(dir));
    fs::remove(dir / "out.pcx");
    fs::remove(dir / "calls.txt");
  }
}

// A signal in the middle of writing a new output, made either way, leaves
// no name behind.
TEST_F(Cli, AnInterruptedNewOutputLeavesNothing) {
  write_bytes(dir / "in.pcx", noise_page(1000, 600, 7));
  const std::set<std::string> before = names_in(dir);
  for (const char* refuse : {"", "EDGECUT_REFUSE=tmpfile"}) {
    for (const int sig : {2, 15}) {
      SCOPED_TRACE(std::string(refuse) + " " + std::to_string(sig));
      const Result r =
          run("in.pcx out.pcx", std::string(refuse) + " " +
                                    fault("signal:" + std::to_string(sig)));
      EXPECT_EQ(128 + sig, r.status);
      EXPECT_EQ(before, names_in(dir));
    }
  }
}

// Where the directory takes no new file but the output may be written, it
// is written in place, as it always was.
TEST_F(Cli, WithoutATemporaryFileTheOutputIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  if (!nobody_can_run_the_tool())
    GTEST_SKIP() << "another user cannot reach the tool";
  write_bytes(dir / "in.pcx", noise_page(10, 10, 7));
  write_bytes(dir / "out.pcx", kOld);
  fs::permissions(dir, fs::perms(0755));
  fs::permissions(dir / "in.pcx", fs::perms(0644));
  ASSERT_EQ(0, ::chown((dir / "out.pcx").c_str(), 65534, 65534));
  ASSERT_EQ(0, run("in.pcx want.pcx").status);
  struct stat before {};
  ASSERT_EQ(0, ::stat((dir / "out.pcx").c_str(), &before));
  const std::set<std::string> names = names_in(dir);

  const std::string cmd = "cd '" + dir.string() +
                          "' && setpriv --reuid=65534 --regid=65534 "
                          "--clear-groups '" EDGECUT_BINARY "' in.pcx out.pcx";
  // setpriv is util-linux's; the test needs nothing else.
  const int raw = std::system(cmd.c_str());  // NOLINT(cert-env33-c)
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  EXPECT_EQ(read_bytes(dir / "want.pcx"), read_bytes(dir / "out.pcx"));
  struct stat after {};
  ASSERT_EQ(0, ::stat((dir / "out.pcx").c_str(), &after));
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(names, names_in(dir));
  // And a name that does not exist yet cannot be made there.
  const std::string create = "cd '" + dir.string() +
                             "' && setpriv --reuid=65534 --regid=65534 "
                             "--clear-groups '" EDGECUT_BINARY
                             "' in.pcx new.pcx >new.txt";
  const int refused = std::system(create.c_str());  // NOLINT(cert-env33-c)
  EXPECT_TRUE(WIFEXITED(refused) && WEXITSTATUS(refused) == 255);
  EXPECT_EQ("Cannot create output file.\n", read_file(dir / "new.txt"));
  EXPECT_FALSE(fs::exists(dir / "new.pcx"));
}

// Written in place, an output has lost its old bytes at the start; a
// failure or a signal then leaves it empty (or removed), never a partial
// image under its name.
TEST_F(Cli, WrittenInPlaceAFailureOrASignalLeavesNoPartialImage) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  if (!nobody_can_run_the_tool())
    GTEST_SKIP() << "another user cannot reach the tool";
  struct Case {
    const char* name;
    std::string prefix;
    std::string env;
    int status;
    const char* out;
  };
  const Case kCases[] = {
      {"full disk", "ulimit -f 64;", "", 255, "Cannot write output file.\n"},
      {"read error", "", fault("read-error"), 255, "Cannot read input file.\n"},
      {"SIGINT", "", fault("signal:2"), 128 + 2, ""},
      {"SIGTERM", "", fault("signal:15"), 128 + 15, ""},
      {"SIGHUP", "", fault("signal:1"), 128 + 1, ""},
      {"SIGQUIT", "ulimit -c 0;", fault("signal:3"), 128 + 3, ""},
  };
  const Bytes input = noise_page(1000, 600, 7);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir);
    fs::create_directory(dir);
    write_bytes(dir / "in.pcx", input);
    write_bytes(dir / "out.pcx", kOld);
    fs::permissions(dir, fs::perms(0755));
    fs::permissions(dir / "in.pcx", fs::perms(0644));
    ASSERT_EQ(0, ::chown((dir / "out.pcx").c_str(), 65534, 65534));
    const std::set<std::string> before = names_in(dir);
    const Result r = run("in.pcx out.pcx", c.prefix + as_nobody(c.env));
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.out, r.out);
    EXPECT_EQ(before, names_in(dir));
    EXPECT_EQ(Bytes(), read_bytes(dir / "out.pcx"));
  }
}

// Where the directory has the sticky bit, a file of a third user may be
// written but not renamed over: it is written in place.
TEST_F(Cli, InASharedDirectoryAnotherUsersFileIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  if (!nobody_can_run_the_tool())
    GTEST_SKIP() << "another user cannot reach the tool";
  write_bytes(dir / "in.pcx", noise_page(10, 10, 7));
  ASSERT_EQ(0, run("in.pcx want.pcx").status);
  fs::create_directory(dir / "shared");
  fs::permissions(dir, fs::perms(0755));
  fs::permissions(dir / "shared", fs::perms(01777));
  fs::permissions(dir / "in.pcx", fs::perms(0644));
  write_bytes(dir / "shared" / "out.pcx", kOld);
  fs::permissions(dir / "shared" / "out.pcx", fs::perms(0666));
  ASSERT_EQ(0, ::chown((dir / "shared" / "out.pcx").c_str(), 65533, 65533));
  struct stat before {};
  ASSERT_EQ(0, ::stat((dir / "shared" / "out.pcx").c_str(), &before));

  const Result r = run("in.pcx shared/out.pcx", as_nobody());
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.out + r.err);
  EXPECT_EQ(read_bytes(dir / "want.pcx"), read_bytes(dir / "shared/out.pcx"));
  struct stat after {};
  ASSERT_EQ(0, ::stat((dir / "shared" / "out.pcx").c_str(), &after));
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(65533u, after.st_uid);
  EXPECT_EQ(std::set<std::string>({"out.pcx"}), names_in(dir / "shared"));
}

// Another run renames its result over the name while this one looks at it:
// the name is looked at again, not refused.
TEST_F(Cli, ANameReplacedWhileLookedAtIsLookedAtAgain) {
  write_bytes(dir / "in.pcx", noise_page(40, 30, 7));
  ASSERT_EQ(0, run("in.pcx want.pcx").status);
  const Result r = run("-i in.pcx", fault("replace:in.pcx"));
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.out + r.err);
  EXPECT_EQ(read_bytes(dir / "want.pcx"), read_bytes(dir / "in.pcx"));
  EXPECT_EQ(std::set<std::string>({"in.pcx", "want.pcx"}), names_in(dir));
}

TEST_F(Cli, OutOfMemoryRefusesTheFileAndKeepsTheOldOutput) {
  write_bytes(dir / "in.pcx", noise_page(40, 30, 7));
  write_bytes(dir / "out.pcx", kOld);
  const std::set<std::string> before = names_in(dir);
  const Result r = run("in.pcx out.pcx", fault("oom"));
  EXPECT_EQ(255, r.status);
  EXPECT_EQ("Out of memory.\n", r.out);
  EXPECT_EQ("", r.err);
  EXPECT_EQ(kOld, read_bytes(dir / "out.pcx"));
  EXPECT_EQ(before, names_in(dir));
}

// Standard input that never ends: what is no image is refused before
// anything is copied, and an image is copied only as far as its rows go.
// The file-size limit only keeps a failure from filling the disk.
TEST_F(Cli, AnEndlessStandardInputIsReadOnlyAsFarAsTheImage) {
  write_bytes(dir / "in.pcx", noise_page(1000, 120, 7));
  ASSERT_EQ(0, run("in.pcx want.pcx").status);
  fs::create_directory(dir / "spool");
  const std::string limits = "export TMPDIR=spool; ulimit -f 1000;";
  const Result zero = run("- out.pcx </dev/zero", limits);
  EXPECT_EQ(2, zero.status);
  EXPECT_EQ("Invalid file format (monochrome PCX only).\n", zero.out);
  EXPECT_FALSE(fs::exists(dir / "out.pcx"));

  const Result image = run("- out.pcx", limits + "cat in.pcx /dev/zero |");
  EXPECT_EQ(0, image.status);
  EXPECT_EQ("", image.out + image.err);
  EXPECT_EQ(read_bytes(dir / "want.pcx"), read_bytes(dir / "out.pcx"));
  EXPECT_TRUE(names_in(dir / "spool").empty());
}

}  // namespace
}  // namespace edgecut
