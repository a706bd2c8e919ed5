// Runs the built binary on small files in a fresh directory and checks what a
// batch script sees: standard output, exit status, and the files left.
#include <gtest/gtest.h>

#include "app/cli_fixture.h"

namespace edgecut {
namespace {

namespace fs = std::filesystem;

// Six bytes across and five rows, white but for two marks, at byte 2 of row 1 and byte 4 of row 3.
// Together they make the default crop bytes 2 to 4 of rows 1 to 3.
Bytes sample_page() {
  std::vector<Bytes> rows = white_rows(6, 5);
  rows[1][2] = 0x0F;
  rows[3][4] = 0xC3;
  return make_file(make_header(6, 0, 4), encode_rows(rows));
}

TEST_F(Cli, CropsAndSaysNothing) {
  write_bytes(dir / "in.pcx", sample_page());
  const Result r = run("in.pcx out.pcx");
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.out);
  EXPECT_EQ("", r.err);
  // The box is given as first and last byte column, then first and last row. The white row between
  // the two marks stays, since a crop is one rectangle.
  const Bytes want = make_file(
      crop_header(make_header(6, 0, 4), pixels_of(box(2, 4, 1, 3))),
      encode_rows(
          {{0x0F, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xC3}}));
  EXPECT_EQ(want, read_bytes(dir / "out.pcx"));
}

TEST_F(Cli, ABlankPageIsCopiedWhole) {
  // 0xC6 0xFF is one run of six white bytes that crosses from the first row of three into the
  // second. The output codes each row by itself, as 0xC3 0xFF twice, so the pixels are kept whole
  // but not the bytes of the file.
  const Bytes blank = make_file(make_header(3, 0, 1), {0xC6, 0xFF});
  write_bytes(dir / "in.pcx", blank);
  const Result r = run("in.pcx out.pcx");
  EXPECT_EQ(0, r.status);
  EXPECT_EQ("", r.out);
  EXPECT_EQ(make_file(make_header(3, 0, 1), {0xC3, 0xFF, 0xC3, 0xFF}),
            read_bytes(dir / "out.pcx"));
}

TEST_F(Cli, RefusesWithTheRightTextAndStatusAndWritesNothing) {
  PcxHeader colour = make_header(4, 0, 0);
  colour.set_BitsPerPixel(8);
  write_bytes(dir / "empty.pcx", {});
  // The one row of four bytes is complete, so the refusal has to come from the 8 bits per pixel
  // and not from missing data.
  write_bytes(dir / "colour.pcx", make_file(colour, {0xC4, 0x00}));
  // Two rows of four bytes need eight; the run gives seven.
  write_bytes(dir / "short.pcx", make_file(make_header(4, 0, 1), {0xC7, 0x00}));
  // The header claims 65536 rows of 65535 bytes and no data follows, which has to end as a
  // truncated file like any other.
  write_bytes(dir / "huge.pcx", make_file(make_header(65535, 0, 65535), {}));
  fs::create_directory(dir / "folder");
  write_bytes(dir / "kept.pcx", {1, 2, 3});

  struct Case {
    const char* args;
    int status;
    const char* out;
  };
  // /proc/self/mem can be opened but not read from its start, which separates the read error from
  // the open error. The last case names kept.pcx as its output, so a refusal must come before that
  // file is replaced.
  const Case kCases[] = {
      {"", 255, kUsage},
      {"in.pcx", 255, kUsage},
      {"missing.pcx out.pcx", 255, "Cannot open input file.\n"},
      {"folder out.pcx", 255, "Cannot open input file.\n"},
      {"/proc/self/mem out.pcx", 255, "Cannot read input file.\n"},
      {"empty.pcx out.pcx", 2, "Invalid file format (monochrome PCX only).\n"},
      {"colour.pcx out.pcx", 2, "Invalid file format (monochrome PCX only).\n"},
      {"short.pcx out.pcx", 3, "Input file is truncated.\n"},
      {"huge.pcx out.pcx", 3, "Input file is truncated.\n"},
      {"short.pcx kept.pcx", 3, "Input file is truncated.\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    const Result r = run(c.args);
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.out, r.out);
    EXPECT_EQ("", r.err);
    EXPECT_FALSE(fs::exists(dir / "out.pcx"));
    EXPECT_EQ(Bytes({1, 2, 3}), read_bytes(dir / "kept.pcx"));
  }
}

TEST_F(Cli, OutputThatCannotBeCreatedOrWritten) {
  write_bytes(dir / "in.pcx", sample_page());
  // With a directory for its target the tool writes under the input's name, here folder/in.pcx.
  // That name is itself a directory, so the output cannot be created.
  fs::create_directories(dir / "folder" / "in.pcx");
  struct Case {
    const char* args;
    const char* out;
  };
  const Case kCases[] = {
      {"in.pcx no/such/dir/out.pcx", "Cannot create output file.\n"},
      // An empty name is a name no file can have, not the lack of one.
      {"in.pcx ''", "Cannot create output file.\n"},
      {"in.pcx folder", "in.pcx: Cannot create output file.\n"},
      {"in.pcx /dev/full", "Cannot write output file.\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    const Result r = run(c.args);
    EXPECT_EQ(255, r.status);
    EXPECT_EQ(c.out, r.out);
    EXPECT_EQ("", r.err);
  }
  EXPECT_TRUE(fs::is_directory(dir / "folder" / "in.pcx"));
  EXPECT_EQ(sample_page(), read_bytes(dir / "in.pcx"));
}

TEST_F(Cli, AHalfWrittenOutputIsRemoved) {
  // Noise crops to itself and codes to far more than the 1 KiB that the
  // file size limit allows; with the signal ignored, the write just fails.
  write_bytes(dir / "in.pcx", noise_page(100, 100, 1));
  const Result r = run("in.pcx out.pcx", "trap '' XFSZ; ulimit -f 1;");
  EXPECT_EQ(255, r.status);
  EXPECT_EQ("Cannot write output file.\n", r.out);
  EXPECT_FALSE(fs::exists(dir / "out.pcx"));
}

TEST_F(Cli, TheSameFileTwiceIsRefusedAndLeftAlone) {
  const Bytes page = sample_page();
  write_bytes(dir / "in.pcx", page);
  fs::create_symlink("in.pcx", dir / "link.pcx");
  fs::create_hard_link(dir / "in.pcx", dir / "hard.pcx");
  // Comparing the names would catch just the first pair. The others reach one file through another
  // spelling, a symbolic link or a hard link, so the check has to compare the files themselves.
  for (const char* args :
       {"in.pcx in.pcx", "in.pcx ./in.pcx", "in.pcx link.pcx",
        "link.pcx in.pcx", "in.pcx hard.pcx"}) {
    SCOPED_TRACE(args);
    const Result r = run(args);
    EXPECT_EQ(255, r.status);
    EXPECT_EQ("Input and output are the same file.\n", r.out);
    EXPECT_EQ(page, read_bytes(dir / "in.pcx"));
  }
}

}  // namespace
}  // namespace edgecut
