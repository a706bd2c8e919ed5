// Many files through the built binary: a target directory, jobs on threads,
// and the progress line on a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>

#include "app/cli_fixture.h"

namespace edgecut {
namespace {

namespace fs = std::filesystem;

// The regular files in a directory, by relative name; links left out.
std::map<std::string, Bytes> contents(const fs::path& root) {
  // The map is ordered by name, so two listings compare equal whatever order the directory is
  // walked in, and a file that should not be there fails the comparison just as a missing one
  // does.
  std::map<std::string, Bytes> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    // is_regular_file() follows a symbolic link to what it points at, so links need the second
    // test. A hard link is an ordinary file here and is listed with its bytes.
    if (e.is_regular_file() && !e.is_symlink()) {
      files[e.path().lexically_relative(root).string()] = read_bytes(e.path());
    }
  }
  return files;
}

// Expected crops come from the program's own IN OUT form, not from stored bytes: these tests check
// that a batch agrees with that form, not that the crop itself is right.
class Batch : public Cli {
 protected:
  // The crop of a page, as the two-operand form writes it.
  Bytes crop_of(const Bytes& input) {
    // The scratch files live in dir and are removed again, so that a later listing of the whole of
    // dir does not find them.
    write_bytes(dir / "one.pcx", input);
    EXPECT_EQ(0, run("one.pcx one-out.pcx").status);
    Bytes out = read_bytes(dir / "one-out.pcx");
    fs::remove(dir / "one.pcx");
    fs::remove(dir / "one-out.pcx");
    return out;
  }
};

// Only the base name of an input counts for its output: sub/b.pcx becomes out/b.pcx. A refused
// input does not stop the others, and the exit status is the largest of theirs: 2 for a wrong
// format, 3 for a truncated file, 255 for one that cannot be opened. Two inputs with the same
// output name stop the whole batch, so there not even c.pcx is written.
TEST_F(Batch, WritesEachInputIntoTheTargetDirectory) {
  const Bytes a = marked_page(1), b = marked_page(2), c = marked_page(3);
  const Bytes crop_a = crop_of(a), crop_b = crop_of(b), crop_c = crop_of(c);
  struct Case {
    const char* name;
    const char* args;
    int status;
    const char* out;
    std::map<std::string, Bytes> want;  // in out/, afterwards
  };
  const Case kCases[] = {
      {"one input", "a.pcx out", 0, "", {{"a.pcx", crop_a}}},
      {"a slash after the directory", "a.pcx out/", 0, "", {{"a.pcx", crop_a}}},
      {"several, one in a folder",
       "a.pcx sub/b.pcx c.pcx out",
       0,
       "",
       {{"a.pcx", crop_a}, {"b.pcx", crop_b}, {"c.pcx", crop_c}}},
      {"refused among good ones, the largest status",
       "bad.pcx a.pcx short.pcx missing.pcx c.pcx out",
       255,
       "bad.pcx: Invalid file format (monochrome PCX only).\n"
       "short.pcx: Input file is truncated.\n"
       "missing.pcx: Cannot open input file.\n",
       {{"a.pcx", crop_a}, {"c.pcx", crop_c}}},
      {"statuses 2 and 3 give 3",
       "bad.pcx short.pcx a.pcx out",
       3,
       "bad.pcx: Invalid file format (monochrome PCX only).\n"
       "short.pcx: Input file is truncated.\n",
       {{"a.pcx", crop_a}}},
      {"two inputs, one base name: nothing written",
       "a.pcx c.pcx sub/a.pcx out",
       255,
       "out/a.pcx: Two inputs would be written to this file; nothing was "
       "written.\n",
       {}},
      {"the same name twice",
       "a.pcx a.pcx out",
       255,
       "out/a.pcx: Two inputs would be written to this file; nothing was "
       "written.\n",
       {}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    // Each case starts from an empty tree, so a crop left by the case before cannot pass for one
    // of its own.
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "sub");
    write_bytes(dir / "a.pcx", a);
    write_bytes(dir / "sub" / "a.pcx", a);
    write_bytes(dir / "sub" / "b.pcx", b);
    write_bytes(dir / "c.pcx", c);
    // The first byte is 7 where a PCX file has 10, and 300 bytes are more than a header, so the
    // format is at fault here and not the length.
    write_bytes(dir / "bad.pcx", Bytes(300, 7));
    // The data is a single run, header 0xC5 and value 0, which stands for five data bytes: fewer
    // than the header's rows call for.
    write_bytes(dir / "short.pcx", make_file(make_header(4, 0, 9), {0xC5, 0}));
    const Result r = run(k.args);
    EXPECT_EQ(k.status, r.status);
    EXPECT_EQ(k.out, r.out);
    // A cropping run puts its messages on standard output, so standard error stays empty. With -r
    // they move to standard error, as ANameNeverBreaksALine shows.
    EXPECT_EQ("", r.err);
    // The whole folder is compared, so an output begun for a refused input would fail here too.
    EXPECT_EQ(k.want, contents(dir / "out"));
    EXPECT_EQ(a, read_bytes(dir / "a.pcx"));
  }
}

// The output name for out/a.pcx in the folder out is out/a.pcx itself, so that input is refused
// with 255 while b.pcx is still cropped.
TEST_F(Batch, AnInputAlreadyInTheTargetDirectoryIsLeftAlone) {
  fs::create_directory(dir / "out");
  write_bytes(dir / "out" / "a.pcx", marked_page(1));
  write_bytes(dir / "b.pcx", marked_page(2));
  const Result r = run("out/a.pcx b.pcx out");
  EXPECT_EQ(255, r.status);
  EXPECT_EQ("out/a.pcx: Input and output are the same file.\n", r.out);
  EXPECT_EQ(marked_page(1), read_bytes(dir / "out" / "a.pcx"));
  EXPECT_EQ(crop_of(marked_page(2)), read_bytes(dir / "out" / "b.pcx"));
}

// With three or more operands and no option that names outputs, the last must be an existing
// folder. That is settled before the inputs are looked at: new.pcx and extra do not exist either,
// yet the one message is about "more". Two operands mean IN OUT, and -i is obeyed even after the
// operands, which makes the last of them an input as well.
TEST_F(Batch, AMissingTargetFolderWritesNothing) {
  const Bytes a = marked_page(1), b = marked_page(2), c = marked_page(3);
  const std::map<std::string, Bytes> untouched = {
      {"a.pcx", a}, {"b.pcx", b}, {"c.pcx", c}};
  struct Case {
    const char* name;
    const char* args;
    int status;
    const char* out;
    std::map<std::string, Bytes> changes;  // to the files, afterwards
  };
  const Case kCases[] = {
      {"no such folder",
       "a.pcx b.pcx c.pcx cropped",
       255,
       "cropped: Not a directory; nothing was written.\n",
       {}},
      {"with a slash, in pixels",
       "-p a.pcx b.pcx c.pcx cropped/",
       255,
       "cropped/: Not a directory; nothing was written.\n",
       {}},
      {"the last is a file",
       "a.pcx b.pcx c.pcx",
       255,
       "c.pcx: Not a directory; nothing was written.\n",
       {}},
      {"a missing file and more",
       "a.pcx new.pcx extra more",
       255,
       "more: Not a directory; nothing was written.\n",
       {}},
      {"two operands are still IN OUT",
       "a.pcx new.pcx",
       0,
       "",
       {{"new.pcx", crop_of(a)}}},
      {"an option after them makes every one an input",
       "a.pcx b.pcx c.pcx -i",
       0,
       "",
       {{"a.pcx", crop_of(a)}, {"b.pcx", crop_of(b)}, {"c.pcx", crop_of(c)}}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    fs::remove_all(dir);
    // No folder is made inside dir, so every target named by the cases is either missing or a
    // plain file.
    fs::create_directories(dir);
    for (const auto& f : untouched) write_bytes(dir / f.first, f.second);
    const Result r = run(k.args);
    EXPECT_EQ(k.status, r.status);
    EXPECT_EQ(k.out, r.out);
    EXPECT_EQ("", r.err);
    // Start from the files as they were and lay the case's changes over them, so a case lists only
    // what differs.
    std::map<std::string, Bytes> want = untouched;
    for (const auto& f : k.changes) want[f.first] = f.second;
    EXPECT_EQ(want, contents(dir));  // and no other file
  }
}

// A name in the target folder that leads to another input, through a
// symbolic or a hard link, would replace that input, perhaps before it is
// read: it is refused before any file is written, whatever the order.
TEST_F(Batch, AnOutputThatIsAnotherInputIsRefused) {
  // In each case just the input whose output leads to src/b.pcx is refused. src/b.pcx itself is
  // still cropped into out/b.pcx.
  const Bytes a = marked_page(1), b = marked_page(2);
  struct Case {
    const char* name;
    const char* link;  // in out/, to src/b.pcx
    bool hard;
    const char* args;
    const char* out;
    // contents() leaves symbolic links out, so the link shows up only in the hard link case, where
    // out/a.pcx is listed with the uncropped bytes of b.
    std::map<std::string, Bytes> want;  // in out/, afterwards
  };
  const Case kCases[] = {
      {"a symbolic link, the earlier output",
       "a.pcx",
       false,
       "-j 1 src/a.pcx src/b.pcx out",
       "src/a.pcx: Input and output are the same file.\n",
       {{"b.pcx", crop_of(b)}}},
      {"a symbolic link, the later output",
       "c.pcx",
       false,
       "-j 1 src/b.pcx src/c.pcx out",
       "src/c.pcx: Input and output are the same file.\n",
       {{"b.pcx", crop_of(b)}}},
      {"a hard link, on threads",
       "a.pcx",
       true,
       "-j 4 src/a.pcx src/b.pcx out",
       "src/a.pcx: Input and output are the same file.\n",
       {{"a.pcx", b}, {"b.pcx", crop_of(b)}}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "src");
    write_bytes(dir / "src" / "a.pcx", a);
    write_bytes(dir / "src" / "b.pcx", b);
    write_bytes(dir / "src" / "c.pcx", marked_page(3));
    if (k.hard) {
      fs::create_hard_link(dir / "src" / "b.pcx", dir / "out" / k.link);
    } else {
      // A relative link target is resolved from the folder that holds the link, so from out/ the
      // way to the input is ../src/b.pcx.
      fs::create_symlink("../src/b.pcx", dir / "out" / k.link);
    }
    const Result r = run(k.args);
    EXPECT_EQ(255, r.status);
    EXPECT_EQ(k.out, r.out);
    EXPECT_EQ("", r.err);
    // This is the file at risk: a write through the link would have put another page's crop in its
    // place.
    EXPECT_EQ(b, read_bytes(dir / "src" / "b.pcx"));
    EXPECT_EQ(a, read_bytes(dir / "src" / "a.pcx"));
    EXPECT_EQ(k.want, contents(dir / "out"));
  }
}

// Two outputs that are one file under two names (a link from one to the
// other, existing or not yet) would leave one of the two crops there: each
// is refused for both inputs, named by the output, and the others go on.
TEST_F(Batch, TwoOutputsThatAreOneFileAreRefusedForBoth) {
  // Unlike two inputs with the same output name, which stop the whole batch, this collision costs
  // only the two inputs involved: z.pcx is cropped in every case, though the status is 255.
  const Bytes x = marked_page(1), y = marked_page(2), z = marked_page(3);
  struct Case {
    const char* name;
    // When false, the link points at a name that does not exist yet, so the collision has to be
    // seen without an existing file to compare.
    bool existing;  // out/y.pcx is there before the run
    const char* args;
    const char* out;
    std::map<std::string, Bytes> want;  // regular files, afterwards
  };
  const Case kCases[] = {
      {"a link to an output not yet written",
       false,
       "-j 1 in/x.pcx in/y.pcx in/z.pcx out",
       "out/x.pcx: Two inputs would be written to this file; nothing was "
       "written.\n"
       "out/y.pcx: Two inputs would be written to this file; nothing was "
       "written.\n",
       {{"out/z.pcx", crop_of(z)}}},
      {"a link to an existing output, on threads",
       true,
       "-j 4 in/x.pcx in/y.pcx in/z.pcx out",
       "out/x.pcx: Two inputs would be written to this file; nothing was "
       "written.\n"
       "out/y.pcx: Two inputs would be written to this file; nothing was "
       "written.\n",
       {{"out/y.pcx", Bytes{'o', 'l', 'd'}}, {"out/z.pcx", crop_of(z)}}},
      {"beside their inputs",
       false,
       "--suffix=-c in/x.pcx in/y.pcx in/z.pcx",
       "in/x-c.pcx: Two inputs would be written to this file; nothing was "
       "written.\n"
       "in/y-c.pcx: Two inputs would be written to this file; nothing was "
       "written.\n",
       {{"in/z-c.pcx", crop_of(z)}}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    fs::remove_all(dir);
    fs::create_directories(dir / "in");
    fs::create_directories(dir / "out");
    write_bytes(dir / "in" / "x.pcx", x);
    write_bytes(dir / "in" / "y.pcx", y);
    write_bytes(dir / "in" / "z.pcx", z);
    // The cases with --suffix write beside the inputs, so the link has to be laid in in/ between
    // the suffixed names; the others need it in out/.
    const bool suffix = std::string(k.args).find("--suffix") == 0;
    const fs::path from =
        suffix ? dir / "in" / "x-c.pcx" : dir / "out" / "x.pcx";
    // The target is a bare name because both ends of the link are in the same folder.
    fs::create_symlink(suffix ? "y-c.pcx" : "y.pcx", from);
    if (k.existing) write_bytes(dir / "out" / "y.pcx", {'o', 'l', 'd'});
    const Result r = run(k.args);
    EXPECT_EQ(255, r.status);
    EXPECT_EQ(k.out, r.out);
    EXPECT_EQ("", r.err);
    // The listing covers all of dir, so the three inputs are added to what the case expects; they
    // must come through unchanged.
    std::map<std::string, Bytes> want = k.want;
    want["in/x.pcx"] = x;
    want["in/y.pcx"] = y;
    want["in/z.pcx"] = z;
    EXPECT_EQ(want, contents(dir));
  }
}

// -n leaves an output that exists as it is, unread input and all, and says
// nothing (under -v why), so that a batch run again does only what is left;
// one that comes to exist while the crop is made is left alone too.
TEST_F(Batch, NoClobberLeavesWhatExists) {
  // Skipping an output is not a failure: the status is 0 in every case, even when nothing was
  // written.
  const Bytes a = marked_page(1), b = marked_page(2);
  const Bytes kOld = {'o', 'l', 'd'};
  struct Case {
    const char* name;
    const char* args;
    // Shell text placed before the command. Only the last case has any: it makes new.pcx appear,
    // with its own content, while the program is at work.
    std::string prefix;
    const char* err;
    std::map<std::string, Bytes> want;  // regular files, afterwards
  };
  const Case kCases[] = {
      {"two operands", "-n a.pcx old.pcx", "", "", {{"old.pcx", kOld}}},
      {"into a folder",
       "-n -j 1 a.pcx b.pcx out",
       "",
       "",
       {{"out/a.pcx", kOld}, {"out/b.pcx", crop_of(b)}}},
      {"beside the inputs",
       "-n --suffix=-c a.pcx b.pcx",
       "",
       "",
       {{"a-c.pcx", crop_of(a)}, {"b-c.pcx", kOld}}},
      {"said under -v",
       "-v -n a.pcx old.pcx",
       "",
       "edgecut: a.pcx: the output old.pcx exists, so it is left as it is\n",
       {{"old.pcx", kOld}}},
      {"a link that leads nowhere is a name taken",
       "-n a.pcx dangling.pcx",
       "",
       "",
       {}},
      {"a file that comes under the name meanwhile",
       "-n a.pcx new.pcx",
       fault("appear:new.pcx"),
       "",
       {{"new.pcx", Bytes{'a', 'p', 'p', 'e', 'a', 'r', 'e', 'd'}}}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
    write_bytes(dir / "a.pcx", a);
    write_bytes(dir / "b.pcx", b);
    write_bytes(dir / "old.pcx", kOld);
    write_bytes(dir / "out" / "a.pcx", kOld);
    // With --suffix=-c this is the output name of b.pcx. There is no a-c.pcx, so in that case
    // a.pcx is cropped and b.pcx is skipped.
    write_bytes(dir / "b-c.pcx", kOld);
    fs::create_symlink("nowhere.pcx", dir / "dangling.pcx");
    // Taken from the disk before the run, so every file already there must keep its bytes; the
    // case then adds only what the run should create.
    std::map<std::string, Bytes> want = contents(dir);
    for (const auto& [name, bytes] : k.want) want[name] = bytes;
    const Result r = run(k.args, k.prefix);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(k.err, r.err);
    EXPECT_EQ(want, contents(dir));
    // Writing through the dangling link would have created this file. contents() skips the link
    // itself, hence the separate check.
    EXPECT_FALSE(fs::exists(dir / "nowhere.pcx"));
  }
  // In place the output is the input, which exists, so -n would leave nothing to do; the pair is
  // refused as a usage error.
  const Result both = run("-n -i a.pcx");
  EXPECT_EQ(255, both.status);
  EXPECT_EQ(
      "Options --in-place and --no-clobber cannot be used together. Try "
      "\"edgecut --help\".\n",
      both.out);
}

// A name holding a line end or another control character cannot forge or
// break a line: -r and the messages show it escaped, --json keeps its bytes.
TEST_F(Batch, ANameNeverBreaksALine) {
  // After the line end comes text shaped like a line of the -r report, so printed raw the name
  // would pass for a second file with an empty crop.
  const std::string evil = "evil\n0x0+0+0 a.pcx";
  write_bytes(dir / evil, marked_page(1));
  write_bytes(dir / "tab\tesc\x1b.pcx", {'n', 'o'});
  // Inside single quotes the line end is passed as it is. The $'...' form leaves it to the shell
  // to turn \t and \x1b into the tab and escape bytes of the second name.
  const std::string names = "'evil\n0x0+0+0 a.pcx' $'tab\\tesc\\x1b.pcx'";
  const Result report = run("-v -r " + names);
  // The two-byte file gives status 2. The good file is still reported.
  EXPECT_EQ(2, report.status);
  EXPECT_EQ("8x1+8+1 evil\\n0x0+0+0 a.pcx\n", report.out);
  EXPECT_EQ(
      "tab\\tesc\\x1b.pcx: Invalid file format (monochrome PCX "
      "only).\n"
      "edgecut: tab\\tesc\\x1b.pcx: the file ends after 2 bytes, "
      "inside the 128-byte header\n",
      report.err);
  const Result json = run("--json " + names);
  EXPECT_NE(std::string::npos,
            json.out.find("\"file\":\"evil\\n0x0+0+0 a.pcx\""));
  EXPECT_NE(std::string::npos,
            json.out.find("\"file\":\"tab\\tesc\\u001b.pcx\""));
}

// In place, a FIFO or a terminal named as an input is refused as it always
// was, but before anything reads it: reading first could wait forever.
TEST_F(Batch, InPlaceAFifoOrATerminalIsRefusedUnread) {
  // Nothing ever opens the FIFO for writing, so a plain open for reading would block.
  ASSERT_EQ(0, ::mkfifo((dir / "fifo").c_str(), 0644));
  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(0, ::grantpt(master));
  ASSERT_EQ(0, ::unlockpt(master));
  // ptsname() returns a static buffer, so the name is copied at once. grantpt() and unlockpt()
  // have to come before anything opens the terminal by that name.
  const std::string terminal = ::ptsname(master);
  write_bytes(dir / "a.pcx", marked_page(1));
  // If the program did wait on either input, timeout would end it with status 124 and the check
  // for 255 would fail, instead of the test hanging. The master side stays open during the run, as
  // closing it would hang up the terminal and end such a wait early.
  const Result r = run("-v -j 1 -i fifo " + terminal + " a.pcx", "timeout 20");
  ::close(master);
  EXPECT_EQ(255, r.status);
  EXPECT_EQ("fifo: Cannot create output file.\n" + terminal +
                ": Cannot create output file.\n",
            r.out);
  EXPECT_EQ(
      "edgecut: fifo: not a regular file, so not replaced by its crop\n"
      "edgecut: " +
          terminal + ": not a regular file, so not replaced by its crop\n",
      r.err);
  // The refusals before it do not keep the last operand from being cropped.
  EXPECT_EQ(crop_of(marked_page(1)), read_bytes(dir / "a.pcx"));
}

// A batch of hundreds of files looks at its names on its threads before any
// job starts; an output that is another input is still refused, in a
// target folder and in place, and every other file is cropped.
TEST_F(Batch, ALargeBatchRefusesAnOutputThatIsAnInput) {
  constexpr int kFiles = 300;
  // Counting from 1000 gives every name four digits, p1000.pcx to p1299.pcx.
  auto name = [](int i) { return "p" + std::to_string(1000 + i) + ".pcx"; };
  for (const bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "in place" : "into a folder");
    fs::remove_all(dir);
    fs::create_directories(dir / "src");
    fs::create_directories(dir / "out");
    std::string args = in_place ? "-j 4 -i" : "-j 4";
    for (int i = 0; i < kFiles; ++i) {
      // The pages repeat in a cycle of seven: file 250 holds marked_page(6), as 250 % 7 is 5, and
      // file 7 holds marked_page(1).
      write_bytes(dir / "src" / name(i), marked_page(i % 7 + 1));
      args += " src/" + name(i);
    }
    std::string want;
    if (in_place) {
      // A second name for file 250, late among the operands.
      fs::create_hard_link(dir / "src" / name(250), dir / "src" / "twin.pcx");
      // The twin is the last operand, so its message comes after that of file 250: messages follow
      // the order of the operands, not the order in which threads finish.
      args += " src/twin.pcx";
      want = "src/" + name(250) +
             ": Input and output are the same file.\n"
             "src/twin.pcx: Input and output are the same file.\n";
    } else {
      // Output 7 would be written over input 250.
      fs::create_hard_link(dir / "src" / name(250), dir / "out" / name(7));
      args += " out";
      want = "src/" + name(7) + ": Input and output are the same file.\n";
    }
    const Result r = run(args);
    EXPECT_EQ(255, r.status);
    EXPECT_EQ(want, r.out);
    // True in both modes: in place file 250 is refused, and in a folder the write that would have
    // reached it through out/p1007.pcx is.
    EXPECT_EQ(marked_page(250 % 7 + 1), read_bytes(dir / "src" / name(250)));
    // A sample of the ends, the neighbours of file 250 and file 7, since each crop_of() runs the
    // program once more.
    for (int i : {0, 7, 249, 251, kFiles - 1}) {
      const Bytes page = marked_page(i % 7 + 1);
      if (in_place && i != 250) {
        EXPECT_EQ(crop_of(page), read_bytes(dir / "src" / name(i)));
      } else if (!in_place && i != 7) {
        EXPECT_EQ(crop_of(page), read_bytes(dir / "out" / name(i)));
      }
    }
  }
}

// In place every operand is its own output; two operands that are one file
// would both replace it, so both are refused.
TEST_F(Batch, InPlaceTwoNamesForOneFileAreRefused) {
  const Bytes a = marked_page(1), b = marked_page(2);
  write_bytes(dir / "a.pcx", a);
  write_bytes(dir / "b.pcx", b);
  // The link and its target are two names for one file, found by following the link. Each operand
  // is refused under the name it was given.
  fs::create_symlink("a.pcx", dir / "link.pcx");
  const Result r = run("-i a.pcx b.pcx link.pcx");
  EXPECT_EQ(255, r.status);
  EXPECT_EQ(
      "a.pcx: Input and output are the same file.\n"
      "link.pcx: Input and output are the same file.\n",
      r.out);
  EXPECT_EQ(a, read_bytes(dir / "a.pcx"));
  EXPECT_EQ(crop_of(b), read_bytes(dir / "b.pcx"));
  EXPECT_TRUE(fs::is_symlink(dir / "link.pcx"));
}

// Standard input has no name to write under or to replace.
TEST_F(Batch, StandardInputIsRefusedWhereAnInputIsNamedForItsOutput) {
  const Bytes a = marked_page(1);
  write_bytes(dir / "a.pcx", a);
  fs::create_directory(dir / "out");
  // Standard input does hold a readable page, so the refusal is for the operand "-" itself and not
  // for lack of data.
  const Result folder = run("a.pcx - out <a.pcx");
  EXPECT_EQ(255, folder.status);
  EXPECT_EQ("-: Cannot open input file.\n", folder.out);
  // The extra parentheses keep the commas in the map's type and braces from being taken as
  // separators of the macro's arguments.
  EXPECT_EQ((std::map<std::string, Bytes>{{"a.pcx", crop_of(a)}}),
            contents(dir / "out"));
  // a.pcx is still the full page, as the first run wrote only into out/.
  const Result in_place = run("-i - a.pcx <a.pcx");
  EXPECT_EQ(255, in_place.status);
  EXPECT_EQ("-: Cannot open input file.\n", in_place.out);
  EXPECT_EQ(crop_of(a), read_bytes(dir / "a.pcx"));
}

// Results must not depend on the number of threads: neither the files, nor the messages and report
// lines, nor their order.
TEST_F(Batch, ManyJobsGiveWhatOneGives) {
  std::string names;
  for (int i = 0; i < 60; ++i) {
    const std::string name = "p" + std::to_string(i) + ".pcx";
    Bytes b = marked_page(i);
    if (i % 9 == 4) b.resize(b.size() - 1);  // truncated
    if (i % 13 == 6) b[0] = 0;               // not a PCX file
    write_bytes(dir / name, b);
    names += name + " ";
  }
  names += "missing.pcx ";
  // The round with -j 1 fills these two, and every later round is compared with them.
  std::map<std::string, Bytes> first;
  std::string first_out;
  // The empty string leaves the number of jobs to the program.
  for (const char* jobs : {"-j 1", "-j 7", "--jobs=64", ""}) {
    SCOPED_TRACE(jobs);
    // Emptied for each round, so crops from an earlier one cannot hide a file that this one failed
    // to write.
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    const Result r = run(std::string(jobs) + " " + names + "out");
    EXPECT_EQ(255, r.status);
    const Result report = run(std::string(jobs) + " -r -p " + names);
    EXPECT_EQ(255, report.status);
    // True in the first round only, because that round leaves crops behind. The count: 7 files are
    // truncated (4, 13, up to 58) and 5 have a wrong first byte (6, 19, 32, 45, 58). File 58 is in
    // both sets and is added back once, so 49 crops remain.
    if (first.empty()) {
      first = contents(dir / "out");
      first_out = r.out + report.out;
      EXPECT_EQ(60u - 7u - 5u + 1u, first.size());
      continue;
    }
    EXPECT_EQ(first_out, r.out + report.out);
    EXPECT_EQ(first, contents(dir / "out"));
  }
}

TEST_F(Batch, InPlaceReplacesEachInputOrLeavesItAsItWas) {
  // A file that cannot be replaced keeps its old bytes whole, even when the write fails part of
  // the way, and the other operands are still done.
  const Bytes a = marked_page(1), b = marked_page(2),
              noise = noise_page(1000, 120, 3);
  const Bytes crop_a = crop_of(a), crop_b = crop_of(b);
  struct Case {
    const char* name;
    const char* args;
    // Shell text placed before the command. The failing write uses it to cap the size of files and
    // to ignore SIGXFSZ, so that the write returns an error instead of the signal killing the
    // program.
    std::string prefix;
    int status;
    const char* out;
    std::map<std::string, Bytes> want;  // every file, afterwards
  };
  const std::map<std::string, Bytes> untouched = {
      {"a.pcx", a}, {"b.pcx", b}, {"bad.pcx", Bytes(200, 5)}, {"n.pcx", noise}};
  // Gives the untouched files with the changes laid over them, so each case expects a complete
  // listing.
  auto with = [&](const std::map<std::string, Bytes>& changes) {
    std::map<std::string, Bytes> all = untouched;
    for (const auto& c : changes) all[c.first] = c.second;
    return all;
  };
  const Case kCases[] = {
      {"two files", "-i a.pcx b.pcx", "", 0, "",
       with({{"a.pcx", crop_a}, {"b.pcx", crop_b}})},
      {"one of them refused", "b.pcx --in-place bad.pcx", "", 2,
       "bad.pcx: Invalid file format (monochrome PCX only).\n",
       with({{"b.pcx", crop_b}})},
      {"a failing write", "-i n.pcx a.pcx", "trap '' XFSZ; ulimit -f 64;", 255,
       "n.pcx: Cannot write output file.\n", with({{"a.pcx", crop_a}})},
      {"through a symbolic link", "-i link.pcx", "", 0, "",
       with({{"a.pcx", crop_a}})},
      {"a directory, standard input, a missing file", "-i sub - none.pcx", "",
       255,
       "sub: Cannot open input file.\n-: Cannot open input file.\n"
       "none.pcx: Cannot open input file.\n",
       untouched},
      {"no file at all", "-i", "", 255,
       "No input files. Try \"edgecut --help\".\n", untouched},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    fs::remove_all(dir);
    fs::create_directories(dir / "sub");
    for (const auto& f : untouched) write_bytes(dir / f.first, f.second);
    // An unusual mode, which a newly created file would hardly get by default: the check at the
    // end shows that replacing a.pcx keeps its permissions.
    fs::permissions(dir / "a.pcx", fs::perms(0604));
    fs::create_symlink("a.pcx", dir / "link.pcx");
    const Result r = run(k.args, k.prefix);
    EXPECT_EQ(k.status, r.status);
    EXPECT_EQ(k.out, r.out);
    EXPECT_EQ(k.want, contents(dir));  // and no other file
    // Cropping through the link changes a.pcx and leaves the link a link. contents() would not
    // show its loss, as it skips links.
    EXPECT_TRUE(fs::is_symlink(dir / "link.pcx"));
    EXPECT_EQ(fs::perms(0604), fs::status(dir / "a.pcx").permissions());
  }
}

TEST_F(Batch, ShowsProgressOnATerminalOnly) {
  // Progress needs both several files and a terminal on standard error; the checks after the loop
  // take away one of these at a time.
  fs::create_directory(dir / "out");
  std::string names;
  for (int i = 0; i < 30; ++i) {
    write_bytes(dir / ("p" + std::to_string(i) + ".pcx"), marked_page(i));
    names += "p" + std::to_string(i) + ".pcx ";
  }
  // Threads, or one job at a time on the main thread.
  for (const char* jobs : {"-j 2 ", "-j 1 "}) {
    SCOPED_TRACE(jobs);
    const std::string seen = run_on_terminal(dir, jobs + names + "out").seen;
    EXPECT_NE(std::string::npos, seen.find("\redgecut: ")) << seen;
    // Only the total is looked for, since which counts of finished files get shown depends on
    // timing.
    EXPECT_NE(std::string::npos, seen.find("/30 files")) << seen;
    // Erased at the end: the last thing on the line is the clearing.
    EXPECT_EQ("\r\033[K", seen.substr(seen.size() - 4)) << seen;
  }

  // One file, or standard error not a terminal: never.
  EXPECT_EQ("", run_on_terminal(dir, "p0.pcx out").seen);
  EXPECT_EQ("", run_on_terminal(dir, "p0.pcx p0-out.pcx").seen);
  // The same thirty files, but run() captures standard error, so it is no terminal and must stay
  // empty.
  const Result r = run(names + "out");
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.err);
}

}  // namespace
}  // namespace edgecut
