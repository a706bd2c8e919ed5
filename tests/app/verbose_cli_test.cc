// -v through the built binary: each refusal keeps its message and status and
// adds one line "edgecut: NAME: REASON" on standard error; without -v the run
// says exactly what it says today.
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/cli_fixture.h"

namespace edgecut {
namespace {

namespace fs = std::filesystem;

// Only byte 3 of row 2 is not white, so a crop to whole bytes leaves one byte column of one row: 8
// pixels wide, 1 high, 24 from the left and 2 from the top. The batch test expects that as
// 8x1+24+2.
Bytes page() {
  std::vector<Bytes> rows = white_rows(6, 5);
  rows[2][3] = 0x0F;
  return make_file(make_header(6, 0, 4), encode_rows(rows));
}

// One row of four bytes in the pixel format asked for. The tests put no data behind it, so a
// refusal that names the format, and not truncation, shows that the format is judged first.
PcxHeader header_with(std::uint8_t bits, std::uint8_t planes) {
  PcxHeader h = make_header(4, 0, 0);
  h.set_BitsPerPixel(bits);
  h.set_NPlanes(planes);
  return h;
}

// One refused command. The texts are compared whole, so each carries its final newline, and
// verbose holds just the added lines because the message itself stays on standard output.
struct Case {
  const char* args;
  std::string prefix;  // before the command: a fault, a limit, a pipe
  int status;
  const char* out;      // the message, the same with and without -v
  const char* verbose;  // what -v adds on standard error
};

class Verbose : public Cli {
 protected:
  // Runs each case without -v and with it.
  void expect_cases(const std::vector<Case>& cases) {
    // Both runs share one directory, so whatever the first left behind would be there for the
    // second. Holding both to the same status and output is what shows that -v changes neither.
    for (const Case& c : cases) {
      SCOPED_TRACE(c.args);
      const Result quiet = run(c.args, c.prefix);
      EXPECT_EQ(c.status, quiet.status);
      EXPECT_EQ(c.out, quiet.out);
      EXPECT_EQ("", quiet.err);
      const Result told = run(std::string("-v ") + c.args, c.prefix);
      EXPECT_EQ(c.status, told.status);
      EXPECT_EQ(c.out, told.out);
      EXPECT_EQ(c.verbose, told.err);
    }
  }
};

TEST_F(Verbose, EachRefusalSaysWhy) {
  write_bytes(dir / "in.pcx", page());
  write_bytes(dir / "noise.pcx", noise_page(1000, 600, 1));
  fs::create_directory(dir / "folder");
  // The target is relative to the link's own directory, so link.pcx is in.pcx under a second name,
  // which a comparison of names would miss.
  fs::create_symlink("in.pcx", dir / "link.pcx");
  write_bytes(dir / "empty.pcx", {});
  // The first byte, 10, is the right one, so the length alone is at fault.
  write_bytes(dir / "tiny.pcx", {10, 5, 1, 1, 0});
  // 200 bytes are enough for a header, which leaves the first byte, 'B' or 66, as the reason.
  write_bytes(dir / "picture.bmp", Bytes(200, 'B'));
  write_bytes(dir / "colour.pcx", make_file(header_with(8, 3), {}));
  write_bytes(dir / "grey.pcx", make_file(header_with(8, 1), {}));
  write_bytes(dir / "four.pcx", make_file(header_with(4, 1), {}));
  // This format is refused even with -p, so its reason does not point to --pixels as those of
  // colour.pcx and grey.pcx do.
  write_bytes(dir / "odd.pcx", make_file(header_with(2, 4), {}));
  // Two rows of four bytes, and the code of seven.
  write_bytes(dir / "short.pcx", make_file(make_header(4, 0, 1), {0xC7, 0}));
  // Three rows of four bytes need 12 and 5 are there: the first row takes four and the fifth
  // starts the second, hence "row 2 of 3", counted from 1.
  write_bytes(dir / "raw.pcx",
              make_file(raw_header(make_header(4, 0, 2)), Bytes(5, 0xFF)));
  // Rows 0 to 65535 are 65536, one more than 16 bits can hold, so a 16-bit count would come out as
  // 0.
  write_bytes(dir / "huge.pcx", make_file(make_header(65535, 0, 65535), {}));

  const char kCannotOpen[] = "Cannot open input file.\n";
  const char kInvalid[] = "Invalid file format (monochrome PCX only).\n";
  const char kTruncated[] = "Input file is truncated.\n";
  const char kCannotWrite[] = "Cannot write output file.\n";
  // Status 2 stands for a format that is not taken, 3 for data that ends early and 255 for the
  // other refusals. Some cases lean on the system: reading /proc/self/mem from its start fails
  // because nothing is mapped there, and writes to /dev/full fail for lack of space.
  const std::vector<Case> kCases = {
      {"missing.pcx out.pcx", "", 255, kCannotOpen,
       "edgecut: missing.pcx: No such file or directory\n"},
      {"folder out.pcx", "", 255, kCannotOpen,
       "edgecut: folder: Is a directory\n"},
      {"/proc/self/mem out.pcx", "", 255, "Cannot read input file.\n",
       "edgecut: /proc/self/mem: Input/output error\n"},
      {"noise.pcx out.pcx", fault("read-error"), 255,
       "Cannot read input file.\n", "edgecut: noise.pcx: Input/output error\n"},
      {"empty.pcx out.pcx", "", 2, kInvalid,
       "edgecut: empty.pcx: the file is empty\n"},
      {"tiny.pcx out.pcx", "", 2, kInvalid,
       "edgecut: tiny.pcx: the file ends after 5 bytes, inside the 128-byte "
       "header\n"},
      {"picture.bmp out.pcx", "", 2, kInvalid,
       "edgecut: picture.bmp: not a PCX file: its first byte is 66, not 10\n"},
      {"colour.pcx out.pcx", "", 2, kInvalid,
       "edgecut: colour.pcx: 8 bits per pixel in 3 planes, which only "
       "--pixels crops\n"},
      {"grey.pcx out.pcx", "", 2, kInvalid,
       "edgecut: grey.pcx: 8 bits per pixel in 1 plane, which only --pixels "
       "crops\n"},
      {"four.pcx out.pcx", "", 2, kInvalid,
       "edgecut: four.pcx: 4 bits per pixel in 1 plane\n"},
      {"-p odd.pcx out.pcx", "", 2, kInvalid,
       "edgecut: odd.pcx: 2 bits per pixel in 4 planes\n"},
      {"short.pcx out.pcx", "", 3, kTruncated,
       "edgecut: short.pcx: the data ends in row 2 of 2\n"},
      {"-p short.pcx out.pcx", "", 3, kTruncated,
       "edgecut: short.pcx: the data ends in row 2 of 2\n"},
      {"raw.pcx out.pcx", "", 3, kTruncated,
       "edgecut: raw.pcx: the data ends in row 2 of 3\n"},
      {"huge.pcx out.pcx", "", 3, kTruncated,
       "edgecut: huge.pcx: no image data follows the header, which names "
       "65536 rows\n"},
      {"in.pcx in.pcx", "", 255, "Input and output are the same file.\n",
       "edgecut: in.pcx: the output in.pcx is this file\n"},
      {"in.pcx link.pcx", "", 255, "Input and output are the same file.\n",
       "edgecut: in.pcx: the output link.pcx is this file\n"},
      {"in.pcx no/such/dir/out.pcx", "", 255, "Cannot create output file.\n",
       "edgecut: no/such/dir/out.pcx: No such file or directory\n"},
      {"in.pcx /dev/full", "", 255, kCannotWrite,
       "edgecut: /dev/full: No space left on device\n"},
      {"in.pcx out.pcx", fault("oom"), 255, "Out of memory.\n",
       "edgecut: in.pcx: Cannot allocate memory\n"},
      // The copy of a pipe has no name: its directory is named.
      {"- out.pcx", "cat in.pcx | TMPDIR=nowhere", 255,
       "Cannot write temporary file.\n",
       "edgecut: nowhere: No such file or directory\n"},
      {"- out.pcx", "cat colour.pcx |", 2, kInvalid,
       "edgecut: -: 8 bits per pixel in 3 planes, taken only from a file that "
       "seeks\n"},
      {"-p - out.pcx", "cat colour.pcx |", 2, kInvalid,
       "edgecut: -: 8 bits per pixel in 3 planes, taken only from a file that "
       "seeks\n"},
      {"- out.pcx", "cat short.pcx |", 3, kTruncated,
       "edgecut: -: the data ends in row 2 of 2\n"},
  };
  expect_cases(kCases);
  // One check serves all the cases, since none of them may leave an output, not even those that
  // fail while writing.
  EXPECT_FALSE(fs::exists(dir / "out.pcx"));
}

TEST_F(Verbose, AFileTooLargeForTheLimitSaysSo) {
  // Noise hardly compresses, so the output outgrows the limit of one block. That raises SIGXFSZ,
  // which would kill the tool; with the signal ignored, which a child process inherits, the write
  // fails with an error instead.
  write_bytes(dir / "in.pcx", noise_page(100, 100, 1));
  expect_cases(
      {{"in.pcx out.pcx", "trap '' XFSZ; ulimit -f 1;", 255,
        "Cannot write output file.\n", "edgecut: out.pcx: File too large\n"}});
  EXPECT_FALSE(fs::exists(dir / "out.pcx"));
}

// The input loses its second half between the passes: the row is where the
// data ends now, about half way.
TEST_F(Verbose, AnInputThatShrinksBetweenThePassesSaysWhereItEnds) {
  write_bytes(dir / "in.pcx", noise_page(1000, 600, 1));
  const Result r = run("-v in.pcx out.pcx", fault("shrink:in.pcx"));
  EXPECT_EQ(3, r.status);
  EXPECT_EQ("Input file is truncated.\n", r.out);
  const std::string lead = "edgecut: in.pcx: the data ends in row ";
  // The row depends on the noise, so the line is checked in parts: lead, number, end. The lead is
  // asserted first because stoi throws when no number follows.
  ASSERT_EQ(lead, r.err.substr(0, lead.size()));
  const int row = std::stoi(r.err.substr(lead.size()));
  EXPECT_GT(row, 250);
  EXPECT_LT(row, 350);
  EXPECT_EQ(" of 600\n", r.err.substr(r.err.find(' ', lead.size())));
  EXPECT_FALSE(fs::exists(dir / "out.pcx"));
}

// The file or the directory is closed to the user: as root, the run is
// another user's.
TEST_F(Verbose, PermissionDenied) {
  // Permission bits do not hold root back, so a run as root would meet neither refusal.
  if (::geteuid() == 0 && !nobody_can_run_the_tool()) {
    GTEST_SKIP() << "another user cannot reach the tool";
  }
  write_bytes(dir / "in.pcx", page());
  write_bytes(dir / "locked.pcx", page());
  fs::create_directory(dir / "ro");
  // The other user must be able to enter the directory and read in.pcx, or the second case would
  // fail before it got to ro.
  fs::permissions(dir, fs::perms(0755));
  fs::permissions(dir / "in.pcx", fs::perms(0644));
  fs::permissions(dir / "locked.pcx", fs::perms::none);
  fs::permissions(dir / "ro", fs::perms(0555));
  const std::string user = ::geteuid() == 0 ? as_nobody() : "";
  expect_cases({{"locked.pcx out.pcx", user, 255, "Cannot open input file.\n",
                 "edgecut: locked.pcx: Permission denied\n"},
                {"in.pcx ro/out.pcx", user, 255, "Cannot create output file.\n",
                 "edgecut: ro/out.pcx: Permission denied\n"}});
  fs::permissions(dir / "ro", fs::perms(0755));
}

// With the image on standard output the message goes to standard error, and
// the reason after it.
TEST_F(Verbose, WithTheImageOnStandardOutputTheReasonFollowsTheMessage) {
  write_bytes(dir / "in.pcx", page());
  struct Told {
    const char* args;
    const char* err;
  };
  // The commands come in pairs, without and with -v, and the second text is the first with the
  // reason appended.
  const Told kCases[] = {
      {"in.pcx - >/dev/full", "Cannot write output file.\n"},
      {"-v in.pcx - >/dev/full",
       "Cannot write output file.\nedgecut: -: No space left on device\n"},
      {"missing.pcx - >/dev/null", "Cannot open input file.\n"},
      {"-v missing.pcx - >/dev/null",
       "Cannot open input file.\n"
       "edgecut: missing.pcx: No such file or directory\n"},
  };
  for (const Told& c : kCases) {
    SCOPED_TRACE(c.args);
    // The shell ends first, to keep these redirections.
    run(std::string(c.args) + " 2>err.txt; exit \\$?; :");
    EXPECT_EQ(c.err, read_file(dir / "err.txt"));
  }
  // The terminal turns each newline into a carriage return and a newline, hence the line ends
  // expected here.
  const TerminalRun r = run_on_terminal(dir, "-v in.pcx -", true);
  EXPECT_EQ(255, r.status);
  EXPECT_EQ(
      "Will not write an image to a terminal.\r\n"
      "edgecut: -: standard output is a terminal\r\n",
      r.seen);
}

// Several files: the usual "NAME: MESSAGE" lines on standard output in
// operand order, and a reason for each refused file on standard error, in
// the same order.
TEST_F(Verbose, EachRefusedFileOfABatchHasItsReason) {
  write_bytes(dir / "a.pcx", page());
  write_bytes(dir / "b.pcx", Bytes(10, 0));
  fs::create_directory(dir / "out");
  fs::create_symlink("../a.pcx", dir / "out" / "c.pcx");
  write_bytes(dir / "c.pcx", page());
  // Under -r the messages go to standard error too, each reason after its
  // message.
  const Result report = run("-v -r a.pcx missing.pcx b.pcx");
  EXPECT_EQ(255, report.status);
  EXPECT_EQ("8x1+24+2 a.pcx\n", report.out);
  EXPECT_EQ(
      "missing.pcx: Cannot open input file.\n"
      "edgecut: missing.pcx: No such file or directory\n"
      "b.pcx: Invalid file format (monochrome PCX only).\n"
      "edgecut: b.pcx: the file ends after 10 bytes, inside the 128-byte "
      "header\n",
      report.err);
  const std::vector<Case> kCases = {
      {"-j 2 a.pcx - c.pcx b.pcx out", "", 255,
       "-: Cannot open input file.\n"
       "c.pcx: Input and output are the same file.\n"
       "b.pcx: Invalid file format (monochrome PCX only).\n",
       "edgecut: -: standard input has no name to write its crop under\n"
       "edgecut: c.pcx: the output out/c.pcx is an input of this run\n"
       "edgecut: b.pcx: the file ends after 10 bytes, inside the 128-byte "
       "header\n"},
  };
  expect_cases(kCases);
}

}  // namespace
}  // namespace edgecut
