// -u --outliers through the built binary: the book's box leaves out, on
// each side, the pages that reach farthest; those pages are cropped to it
// all the same, and told as cut.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli_fixture.h"
#include "app/dcx_fixture.h"

namespace edgecut {
namespace {

namespace fs = std::filesystem;

// 16 x 6 pixels: the text block at x 4..9, rows 1..4, and what else a page
// holds.
Bytes page_with(const std::vector<std::pair<std::size_t, std::size_t>>& more) {
  std::vector<std::string> p(6, std::string(16, '.'));
  p[1][4] = '#';
  p[4][9] = '#';
  for (const auto& [x, y] : more) p[y][x] = '#';
  return make_file(make_header(2, 0, 5), encode_rows(draw_rows(p, 2)));
}

class Outliers : public Cli {
 protected:
  void SetUp() override {
    Cli::SetUp();
    // p1 has a stamp in the left margin, p3 a speck at the bottom right,
    // p4 a mark in the top row and one nearer the left than the text.
    write_bytes(dir / "p0.pcx", page_with({}));
    write_bytes(dir / "p1.pcx", page_with({{0, 2}}));
    write_bytes(dir / "p2.pcx", page_with({}));
    write_bytes(dir / "p3.pcx", page_with({{15, 5}}));
    write_bytes(dir / "p4.pcx", page_with({{5, 0}, {1, 2}}));
  }
  const std::string book = "p0.pcx p1.pcx p2.pcx p3.pcx p4.pcx";
};

TEST_F(Outliers, TheBoxLeavesOutTheFarthestPagesOfEachSide) {
  struct Case {
    const char* name;
    std::string args;
    const char* out;
    const char* err;
  };
  const Case kCases[] = {
      {"none left out: the union", "-p -u --outliers=0 -r " + book,
       "16x6+0+0 p0.pcx\n16x6+0+0 p1.pcx\n16x6+0+0 p2.pcx\n16x6+0+0 p3.pcx\n"
       "16x6+0+0 p4.pcx\n",
       ""},
      // Left: p1's 0 goes, p4's 1 stays; top: p4's 0; right and bottom:
      // p3's 15 and 5.
      {"one a side", "-p -u --outliers=1 -r -v " + book,
       "9x4+1+1 p0.pcx\n9x4+1+1 p1.pcx\n9x4+1+1 p2.pcx\n9x4+1+1 p3.pcx\n"
       "9x4+1+1 p4.pcx\n",
       "edgecut: p1.pcx: its content reaches past the book's box, and was cut "
       "there\n"
       "edgecut: p3.pcx: its content reaches past the book's box, and was cut "
       "there\n"
       "edgecut: p4.pcx: its content reaches past the book's box, and was cut "
       "there\n"},
      {"without -v nothing is told", "-p -u --outliers=1 -r " + book,
       "9x4+1+1 p0.pcx\n9x4+1+1 p1.pcx\n9x4+1+1 p2.pcx\n9x4+1+1 p3.pcx\n"
       "9x4+1+1 p4.pcx\n",
       ""},
      // Odd pages p0 p2 p4: p4 goes on the left and the top; even pages p1
      // p3: of two, the one that reaches least far on each side.
      {"in each group under odd-even",
       "-p -uodd-even --outliers=1 -r -v " + book,
       "6x4+4+1 p0.pcx\n6x4+4+1 p1.pcx\n6x4+4+1 p2.pcx\n6x4+4+1 p3.pcx\n"
       "6x4+4+1 p4.pcx\n",
       "edgecut: p1.pcx: its content reaches past the book's box, and was cut "
       "there\n"
       "edgecut: p3.pcx: its content reaches past the book's box, and was cut "
       "there\n"
       "edgecut: p4.pcx: its content reaches past the book's box, and was cut "
       "there\n"},
      // A margin of 1 keeps p1's stamp and p4's marks; p3's speck lies
      // farther out.
      {"content the margin keeps is not cut",
       "-p -u --outliers=1 -m 1 -r -v " + book,
       "11x6+0+0 p0.pcx\n11x6+0+0 p1.pcx\n11x6+0+0 p2.pcx\n11x6+0+0 p3.pcx\n"
       "11x6+0+0 p4.pcx\n",
       "edgecut: p3.pcx: its content reaches past the book's box, and was cut "
       "there\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Result r = run(c.args);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(c.out, r.out);
    EXPECT_EQ(c.err, r.err);
  }
}

TEST_F(Outliers, JsonMarksTheCutPagesAlone) {
  const Result r = run("-p -u --outliers=1 --json " + book);
  EXPECT_EQ(0, r.status);
  const std::string box =
      "\"left\":1,\"top\":1,\"width\":9,\"height\":4,\"image_width\":16,"
      "\"image_height\":6,\"content\":true";
  EXPECT_EQ("{\"file\":\"p0.pcx\"," + box + "}\n" + "{\"file\":\"p1.pcx\"," +
                box + ",\"cut\":true}\n" + "{\"file\":\"p2.pcx\"," + box +
                "}\n" + "{\"file\":\"p3.pcx\"," + box + ",\"cut\":true}\n" +
                "{\"file\":\"p4.pcx\"," + box + ",\"cut\":true}\n",
            r.out);
}

TEST_F(Outliers, EveryPageIsWrittenToTheBooksBox) {
  fs::create_directory(dir / "out");
  fs::create_directory(dir / "union");
  ASSERT_EQ(0, run("-p -u --outliers=1 " + book + " out").status);
  ASSERT_EQ(0, run("-p -u --outliers=0 " + book + " union").status);
  for (int i = 0; i < 5; ++i) {
    const std::string name = "p" + std::to_string(i) + ".pcx";
    SCOPED_TRACE(name);
    ASSERT_EQ(0, run("-p --box=9x4+1+1 " + name + " boxed.pcx").status);
    EXPECT_EQ(read_bytes(dir / "boxed.pcx"), read_bytes(dir / "out" / name));
    ASSERT_EQ(0, run("-p --box=16x6+0+0 " + name + " boxed.pcx").status);
    EXPECT_EQ(read_bytes(dir / "boxed.pcx"), read_bytes(dir / "union" / name));
  }
}

// A DCX file's pages are pages of the book, in its order: the same book as
// p0..p4, as one file, as two files, or cropped alone.
TEST_F(Outliers, ADocumentsPagesArePagesOfTheBook) {
  std::vector<Bytes> pages(5);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    pages[i] = read_bytes(dir / ("p" + std::to_string(i) + ".pcx"));
  }
  write_bytes(dir / "book.dcx", make_dcx(pages));
  write_bytes(dir / "first.dcx", make_dcx({pages[0], pages[1], pages[2]}));
  write_bytes(dir / "last.dcx", make_dcx({pages[3], pages[4]}));
  const std::string told =
      ": its content reaches past the book's box, and was cut there\n";
  const Result whole = run("-p -u --outliers=1 -r -v book.dcx");
  EXPECT_EQ(0, whole.status);
  EXPECT_EQ(
      "9x4+1+1 book.dcx[1]\n9x4+1+1 book.dcx[2]\n9x4+1+1 book.dcx[3]\n"
      "9x4+1+1 book.dcx[4]\n9x4+1+1 book.dcx[5]\n",
      whole.out);
  EXPECT_EQ("edgecut: book.dcx: page 2" + told + "edgecut: book.dcx: page 4" +
                told + "edgecut: book.dcx: page 5" + told,
            whole.err);
  const Result split = run("-p -u --outliers=1 --json first.dcx last.dcx");
  EXPECT_EQ(0, split.status);
  EXPECT_NE(std::string::npos,
            split.out.find("{\"file\":\"first.dcx\",\"page\":2,\"left\":1,"
                           "\"top\":1,\"width\":9,\"height\":4,"
                           "\"image_width\":16,\"image_height\":6,"
                           "\"content\":true,\"cut\":true}\n"))
      << split.out;
  // Two operands: the document is the book, its pages written to its box.
  const Result alone = run("-p -u --outliers=1 -v book.dcx out.dcx");
  EXPECT_EQ(0, alone.status);
  EXPECT_EQ(whole.err, alone.err);
  std::vector<Bytes> want;
  want.reserve(pages.size());
  for (const Bytes& page : pages) {
    write_bytes(dir / "one.pcx", page);
    ASSERT_EQ(0, run("-p --box=9x4+1+1 one.pcx boxed.pcx").status);
    want.push_back(read_bytes(dir / "boxed.pcx"));
  }
  EXPECT_EQ(want, pages_of(read_bytes(dir / "out.dcx")));
}

TEST_F(Outliers, OnlyWithUniform) {
  fs::create_directory(dir / "out");
  struct Case {
    std::string args;
    const char* out;
  };
  const Case kCases[] = {
      {"--outliers=1 " + book + " out",
       "Option --outliers needs --uniform (-u). Try \"edgecut --help\".\n"},
      {"--outliers=0 -r " + book,
       "Option --outliers needs --uniform (-u). Try \"edgecut --help\".\n"},
      {"-u --outliers=-1 " + book + " out",
       "Bad value \"-1\" for option --outliers: a number from 0 to 65535. Try "
       "\"edgecut --help\".\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    const Result r = run(c.args);
    EXPECT_EQ(255, r.status);
    EXPECT_EQ(c.out, r.out);
    EXPECT_TRUE(fs::is_empty(dir / "out"));
  }
}

}  // namespace
}  // namespace edgecut
