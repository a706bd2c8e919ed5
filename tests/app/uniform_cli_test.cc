// --uniform, and --suffix, through the built binary: one box for every page
// of a run, or one for the odd and one for the even pages.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/cli_fixture.h"

namespace edgecut {
namespace {

namespace fs = std::filesystem;

using Picture = std::vector<std::string>;

// Pages of different sizes, each drawn a pixel a character.
const Picture kA = {
    "................",  //
    "...#............",  //
    "................",  //
    "................",
};
// Dark pixels at (10, 2) and (19, 4), counted from 0, so its own box in pixels is 10x3+10+2. It is
// wider and taller than kA, so a box shared with kA has to be clipped there.
const Picture kB = {
    "........................",  //
    "........................",  //
    "..........#.............",  //
    "........................",  //
    "...................#....",
};
// Same size as kA but without a dark pixel. It adds nothing to a union, yet is still cropped to
// the box the other pages give.
const Picture kBlank = {
    "................",  //
    "................",  //
    "................",  //
    "................",
};
// Its one row is row 0, so a shared box that starts at row 1 misses it altogether and the report
// gives 0x0+0+0.
const Picture kOneRow = {"................"};

// Needs at least one row, since the width is taken from p[0]. Ymax counts the last row itself: kB
// with ymin 7 has five rows and gets Ymax 11.
Bytes page_of(const Picture& p, std::uint16_t ymin = 0) {
  // Rounded up to whole bytes: 16 pixels give 2 and 24 give 3. The pictures here are whole bytes
  // wide, so no padding bits arise that could pass for content.
  const std::size_t bytes = (p[0].size() + 7) / 8;
  return make_file(make_header(static_cast<std::uint16_t>(bytes), ymin,
                               static_cast<std::uint16_t>(ymin + p.size() - 1)),
                   encode_rows(draw_rows(p, bytes)));
}

// The window's pixels of a written file, drawn as the pages are.
Picture picture_of(const Bytes& file) {
  const PcxHeader h = header_of(file);
  std::vector<Bytes> rows;
  // This check does not stop the helper. After a failed read the picture is built from whatever
  // rows there are, and the caller's comparison fails as well.
  EXPECT_TRUE(read_rows(file, &rows));
  // The width comes from the window, not from the bytes in a row, so padding bits stay out of the
  // picture. A crop 13 pixels wide has at least 2 bytes a row, but only 13 characters are drawn.
  const std::uint32_t width = h.Xmax() - h.Xmin() + 1u;
  Picture p;
  for (const Bytes& row : rows) {
    std::string line;
    for (std::uint32_t x = 0; x < width; ++x) {
      // The leftmost pixel is the highest bit and a set bit is white. Pixel 10 is in byte 1 under
      // the mask 0x80 >> 2 = 0x20. A row too short for the window makes at() throw instead of
      // reading past its end.
      const bool white = (row.at(x / 8) & (0x80u >> (x % 8))) != 0;
      line += white ? '.' : '#';
    }
    p.push_back(line);
  }
  return p;
}

// w x h pixels of p from (x, y).
Picture cut(const Picture& p, std::size_t x, std::size_t y, std::size_t w,
            std::size_t h) {
  // The rows y to y + h - 1 must exist, as p[r] is not checked. substr would quietly shorten a
  // width that runs over the right edge, so callers pass sizes already clipped to the page.
  Picture out;
  for (std::size_t r = y; r < y + h; ++r) out.push_back(p[r].substr(x, w));
  return out;
}

// Fills the test directory with the pages the tests below name on their command lines: four valid
// ones and two that are refused, one for its length and one for its header.
class Uniform : public Cli {
 protected:
  void SetUp() override {
    // Comes first because the pages below are written into the directory that the base fixture
    // provides.
    Cli::SetUp();
    write_bytes(dir / "a.pcx", page_of(kA));
    write_bytes(dir / "b.pcx", page_of(kB, 7));  // Ymin 7: rows still from 0
    write_bytes(dir / "blank.pcx", page_of(kBlank));
    write_bytes(dir / "row.pcx", page_of(kOneRow));
    // Content at the top left, then cut short: refused, and so no part of
    // any box.
    Bytes cut_short = page_of({"#...............", "................"});
    // Takes the end off the last row's data while the header still promises two rows. The dark
    // pixel at (0, 0) is there to be noticed: if this page counted, a shared box would start at
    // +0+0 and not at +3+1.
    cut_short.resize(cut_short.size() - 2);
    write_bytes(dir / "short.pcx", cut_short);
    write_bytes(dir / "bad.pcx", Bytes{'n', 'o', 't'});
  }
};

// Boxes go to standard output and refusals to standard error, so each case checks both streams and
// the status.
TEST_F(Uniform, ReportsOneBoxClippedToEachPage) {
  struct Case {
    const char* name;
    const char* args;
    int status;
    const char* out;
    const char* err;
  };
  // Clipping: x 3..19 on a page 16 wide leaves 3..15, hence 13. With the margin, left 3 becomes 2,
  // top 1 becomes 0 and bottom 5 is clipped. The right side is not among ltb, so b runs on to its
  // edge, 2..23, hence 22. Under odd-even the place on the command line decides: a and blank are
  // 1st and 3rd. The page on standard input adds nothing to the box, or a would read 13x3 and not
  // 1x1.
  const Case kCases[] = {
      // The union in pixels is x 3..19, y 1..4; a is 16 x 4, b 24 x 5.
      {"pixels", "-p -u -r a.pcx b.pcx blank.pcx row.pcx", 0,
       "13x3+3+1 a.pcx\n17x4+3+1 b.pcx\n13x3+3+1 blank.pcx\n"
       "0x0+0+0 row.pcx\n",
       ""},
      {"bytes: whole byte columns, x 0..23", "-u -r a.pcx b.pcx blank.pcx", 0,
       "16x3+0+1 a.pcx\n24x4+0+1 b.pcx\n16x3+0+1 blank.pcx\n", ""},
      {"margin and sides after the union", "-p -u -m 1 -s ltb -r a.pcx b.pcx",
       0, "14x4+2+0 a.pcx\n22x5+2+0 b.pcx\n", ""},
      {"a bare --uniform is all", "-p --uniform -r a.pcx b.pcx", 0,
       "13x3+3+1 a.pcx\n17x4+3+1 b.pcx\n", ""},
      {"--uniform=all", "-p --uniform=all -r a.pcx b.pcx", 0,
       "13x3+3+1 a.pcx\n17x4+3+1 b.pcx\n", ""},
      {"odd-even: a and blank, b and row",
       "-p --uniform=odd-even -r a.pcx b.pcx blank.pcx row.pcx", 0,
       "1x1+3+1 a.pcx\n10x3+10+2 b.pcx\n1x1+3+1 blank.pcx\n"
       "0x0+0+0 row.pcx\n",
       ""},
      {"the letter takes its value attached",
       "-p -uodd-even -r a.pcx b.pcx blank.pcx row.pcx", 0,
       "1x1+3+1 a.pcx\n10x3+10+2 b.pcx\n1x1+3+1 blank.pcx\n"
       "0x0+0+0 row.pcx\n",
       ""},
      {"odd-even: a group without content",
       "-p --uniform=odd-even -r "
       "blank.pcx a.pcx",
       0, "0x0+0+0 blank.pcx\n1x1+3+1 a.pcx\n", ""},
      {"no content anywhere", "-p -u -r blank.pcx row.pcx", 0,
       "0x0+0+0 blank.pcx\n0x0+0+0 row.pcx\n", ""},
      {"refused pages take no part",
       "-p -u -r short.pcx a.pcx bad.pcx "
       "missing.pcx b.pcx",
       255, "13x3+3+1 a.pcx\n17x4+3+1 b.pcx\n",
       "short.pcx: Input file is truncated.\n"
       "bad.pcx: Invalid file format (monochrome PCX only).\n"
       "missing.pcx: Cannot open input file.\n"},
      {"standard input cannot be read twice", "-p -u -r a.pcx - <b.pcx", 255,
       "1x1+3+1 a.pcx\n", "-: Cannot open input file.\n"},
      {"one page: its own box", "-p -u -r b.pcx", 0, "10x3+10+2 b.pcx\n", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Result r = run(c.args);
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.out, r.out);
    EXPECT_EQ(c.err, r.err);
  }
  // Under -v each says why, standard input too.
  const Result told = run("-v -p -u -r a.pcx - <b.pcx");
  EXPECT_EQ(
      "-: Cannot open input file.\n"
      "edgecut: -: standard input cannot be read twice, as one box for every "
      "page needs\n",
      told.err);
}

TEST_F(Uniform, WritesEveryPageToTheSharedBoxInEveryForm) {
  // Read before any run, because the in-place block writes over the inputs. Reading them
  // afterwards would compare the files with themselves.
  const Bytes row = read_bytes(dir / "row.pcx");
  const Bytes short_page = read_bytes(dir / "short.pcx");
  // Takes the path of each written page by its short name, so that one set of expectations serves
  // all three ways of naming the output. at() throws if a name is left out of the map.
  const auto check = [&](const std::map<std::string, fs::path>& at) {
    // Same numbers as the report: the shared box x 3..19, y 1..4 clipped to 16 x 4 is 13 x 3 from
    // (3, 1).
    EXPECT_EQ(cut(kA, 3, 1, 13, 3), picture_of(read_bytes(at.at("a"))));
    EXPECT_EQ(cut(kB, 3, 1, 17, 4), picture_of(read_bytes(at.at("b"))));
    EXPECT_EQ(cut(kBlank, 3, 1, 13, 3), picture_of(read_bytes(at.at("blank"))));
    // Missed by the box: written unchanged.
    EXPECT_EQ(row, read_bytes(at.at("row")));
  };
  {
    SCOPED_TRACE("target directory");
    fs::create_directory(dir / "out");
    const Result r = run("-p -u a.pcx b.pcx short.pcx blank.pcx row.pcx out");
    // One refused page sets the status to 3 but does not keep the pages after it from being
    // written. Without -r its message goes to standard output.
    EXPECT_EQ(3, r.status);
    EXPECT_EQ("short.pcx: Input file is truncated.\n", r.out);
    EXPECT_FALSE(fs::exists(dir / "out/short.pcx"));
    check({{"a", dir / "out/a.pcx"},
           {"b", dir / "out/b.pcx"},
           {"blank", dir / "out/blank.pcx"},
           {"row", dir / "out/row.pcx"}});
  }
  {
    SCOPED_TRACE("--suffix");
    const Result r =
        run("-p -u --suffix=-c a.pcx b.pcx short.pcx blank.pcx row.pcx");
    EXPECT_EQ(3, r.status);
    EXPECT_FALSE(fs::exists(dir / "short-c.pcx"));
    check({{"a", dir / "a-c.pcx"},
           {"b", dir / "b-c.pcx"},
           {"blank", dir / "blank-c.pcx"},
           {"row", dir / "row-c.pcx"}});
  }
  {
    // Must stay the last block: it replaces the inputs by their crops, and a later run would start
    // from pages already cut.
    SCOPED_TRACE("in place");
    const Result r = run("-p -u -i a.pcx b.pcx short.pcx blank.pcx row.pcx");
    EXPECT_EQ(3, r.status);
    // A refused input keeps its bytes when the run works in place.
    EXPECT_EQ(short_page, read_bytes(dir / "short.pcx"));
    check({{"a", dir / "a.pcx"},
           {"b", dir / "b.pcx"},
           {"blank", dir / "blank.pcx"},
           {"row", dir / "row.pcx"}});
  }
}

// With two operands the second names the output and is not a page of the run. The union over one
// page is that page's own box, so both files must agree byte for byte.
TEST_F(Uniform, TwoOperandsCropAsWithout) {
  for (const char* options : {"", "-p ", "-m 3 "}) {
    SCOPED_TRACE(options);
    EXPECT_EQ(0, run(std::string(options) + "b.pcx plain.pcx").status);
    const Result r = run(std::string(options) + "-u b.pcx uniform.pcx");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(read_bytes(dir / "plain.pcx"), read_bytes(dir / "uniform.pcx"));
  }
}

TEST_F(Uniform, ManyJobsGiveWhatOneGives) {
  // Forty pages of four kinds, in both units and both groupings.
  std::string names;
  const char* kinds[] = {"a", "b", "blank", "row"};
  // The four kinds take turns from p0, the 1st page, so odd places hold a and blank, and even
  // places hold b and row. The two odd-even groups therefore have different boxes.
  for (int i = 0; i < 40; ++i) {
    const std::string name = "p" + std::to_string(i) + ".pcx";
    fs::copy_file(dir / (std::string(kinds[i % 4]) + ".pcx"), dir / name);
    names += name + " ";
  }
  // Last in the list, so its refusal does not shift the odd and even places of the forty pages.
  // The trailing space lets the final argument be appended directly.
  names += "bad.pcx ";
  for (const char* options :
       {"-u", "-p -u", "--uniform=odd-even", "-p --uniform=odd-even -m 2"}) {
    SCOPED_TRACE(options);
    std::map<std::string, Bytes> first;
    for (const char* jobs : {"-j 1", "-j 7"}) {
      // Starts each run with an empty directory. Files left by the run before could otherwise
      // stand in for pages this one failed to write.
      fs::remove_all(dir / "out");
      fs::create_directory(dir / "out");
      const std::string args = std::string(options) + " " + jobs + " " + names;
      const Result report = run(args + "--json");
      const Result r = run(args + "out");
      EXPECT_EQ(2, r.status);
      EXPECT_EQ("bad.pcx: Invalid file format (monochrome PCX only).\n", r.out);
      std::map<std::string, Bytes> files;
      for (const auto& e : fs::directory_iterator(dir / "out")) {
        files[e.path().filename().string()] = read_bytes(e.path());
      }
      // Kept beside the pages so that one map comparison covers the report too. The name cannot
      // clash, as the pages written end in .pcx.
      files["report"] = Bytes(report.out.begin(), report.out.end());
      EXPECT_EQ(40u + 1u, files.size());
      // True only for the first job count of each option set, since the map saved there already
      // holds the report. The second count is compared with it, names and bytes alike.
      if (first.empty()) {
        first = files;
      } else {
        EXPECT_EQ(first, files);
      }
    }
  }
}

// A shared box takes two readings of each page, one to find the box and one to crop. The faults
// alter b.pcx in between, and -j 1 fixes the order so that a.pcx is dealt with first.
TEST_F(Uniform, AFileChangedBetweenThePhasesIsRefused) {
  struct Case {
    const char* name;
    std::string prefix;
    const char* args;
  };
  // In the FIFO case, timeout ends a run that hangs and exits with 124, so the status check fails
  // instead of the test waiting forever.
  const Case kCases[] = {
      // The second page loses half its bytes while the first is written.
      {"its size", fault("shrink:b.pcx"), "-p -u -j 1 a.pcx b.pcx out"},
      {"its modification time", fault("touch-again:b.pcx"),
       "-p -u -j 1 a.pcx b.pcx out"},
      {"its modification time, on a report", fault("touch-again:b.pcx"),
       "-p -u -j 1 -r a.pcx b.pcx"},
      // The second page is a hard link to the first by the time it is opened
      // again: another file under its name.
      {"its identity", fault("link:a.pcx:b.pcx"), "-p -u -j 1 a.pcx b.pcx out"},
      // Opening a FIFO no one writes to must not wait for a writer.
      {"a FIFO in its place", fault("fifo-again:b.pcx") + " timeout 20",
       "-p -u -j 1 a.pcx b.pcx out"},
  };
  const Bytes b = read_bytes(dir / "b.pcx");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir / "out");
    fs::create_directory(dir / "out");
    // Removed before it is written again, because after the hard link case the name stands for the
    // same file as a.pcx, and writing through it could change that page too.
    fs::remove(dir / "b.pcx");
    write_bytes(dir / "b.pcx", b);
    const Result r = run(c.args, c.prefix);
    EXPECT_EQ(255, r.status);
    const std::string refusal = "b.pcx: Input file changed during the run.\n";
    // Under -r on standard error, beside the boxes on standard output.
    const std::string& said =
        std::string(c.args).find("-r") == std::string::npos ? r.out : r.err;
    // Guards the next line: with a shorter text the unsigned subtraction would wrap round and
    // substr would throw.
    ASSERT_GE(said.size(), refusal.size());
    EXPECT_EQ(refusal, said.substr(said.size() - refusal.size()));
    EXPECT_FALSE(fs::exists(dir / "out/b.pcx"));
    if (std::string(c.args).find("-r") == std::string::npos) {
      // The 13 x 3 crop shows that the box still includes b's content as first read. From its own
      // pixel alone, a.pcx would be cut to 1 x 1.
      EXPECT_EQ(cut(kA, 3, 1, 13, 3),
                picture_of(read_bytes(dir / "out/a.pcx")));
    }
  }
}

// The suffix goes before the last extension of the file name. A dot in a directory name or at the
// start of the name does not begin an extension, so d.x/page and .hidden get it at the end.
TEST_F(Uniform, SuffixNamesEachCropBesideItsInput) {
  fs::create_directory(dir / "d.x");
  fs::copy_file(dir / "a.pcx", dir / "d.x/page");
  fs::copy_file(dir / "a.pcx", dir / ".hidden");
  fs::copy_file(dir / "a.pcx", dir / "two.dots.pcx");
  const Result r =
      run("--suffix=-cropped a.pcx d.x/page .hidden two.dots.pcx bad.pcx -");
  EXPECT_EQ(255, r.status);
  EXPECT_EQ(
      "bad.pcx: Invalid file format (monochrome PCX only).\n"
      "-: Cannot open input file.\n",
      r.out);
  // The four valid inputs are copies of a.pcx, so one ordinary crop serves as the expected content
  // for all of them.
  EXPECT_EQ(0, run("a.pcx want.pcx").status);
  const Bytes want = read_bytes(dir / "want.pcx");
  for (const char* name : {"a-cropped.pcx", "d.x/page-cropped",
                           ".hidden-cropped", "two.dots-cropped.pcx"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(want, read_bytes(dir / name));
  }
  EXPECT_FALSE(fs::exists(dir / "bad-cropped.pcx"));
}

TEST_F(Uniform, SuffixRefusesAnOutputThatIsAnInputOrTaken) {
  fs::copy_file(dir / "a.pcx", dir / "a-x.pcx");
  struct Case {
    const char* name;
    const char* args;
    const char* out;
  };
  // With -x, a.pcx would be written to a-x.pcx, itself an input, even when spelt ./a-x.pcx. b.pcx
  // stands first in two cases to show that the clash is found before the first page is written.
  const Case kCases[] = {
      {"an output is an input", "--suffix=-x b.pcx a.pcx a-x.pcx",
       "a-x.pcx: This input would be written over by a crop; nothing was "
       "written.\n"},
      {"spelt another way", "--suffix=-x a.pcx ./a-x.pcx",
       "a-x.pcx: This input would be written over by a crop; nothing was "
       "written.\n"},
      {"one input twice", "--suffix=-y b.pcx a.pcx b.pcx",
       "b-y.pcx: Two inputs would be written to this file; nothing was "
       "written.\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Result r = run(c.args);
    EXPECT_EQ(255, r.status);
    EXPECT_EQ(c.out, r.out);
    // Between them these are the outputs the cases would have made, apart from a-x.pcx, which
    // exists beforehand.
    EXPECT_FALSE(fs::exists(dir / "b-x.pcx"));
    EXPECT_FALSE(fs::exists(dir / "a-x-x.pcx"));
    EXPECT_FALSE(fs::exists(dir / "b-y.pcx"));
    EXPECT_FALSE(fs::exists(dir / "a-y.pcx"));
  }
}

TEST_F(Uniform, BadCombinationsAndValues) {
  struct Case {
    const char* args;
    const char* out;
  };
  // Messages give the long option names even where the short ones were typed, and their order need
  // not follow the command line: --json -i is reported as --in-place and --json.
  const Case kCases[] = {
      {"--uniform=some a.pcx b.pcx",
       "Bad value \"some\" for option --uniform (-u): all or odd-even. Try "
       "\"edgecut --help\".\n"},
      {"--suffix= a.pcx",
       "Bad value \"\" for option --suffix: text that is not empty. Try "
       "\"edgecut --help\".\n"},
      {"--suffix=-c", "No input files. Try \"edgecut --help\".\n"},
      {"--suffix=-c -r a.pcx",
       "Options --report and --suffix cannot be used together. Try \"edgecut "
       "--help\".\n"},
      {"--suffix=-c --json a.pcx",
       "Options --json and --suffix cannot be used together. Try \"edgecut "
       "--help\".\n"},
      {"--suffix=-c -i a.pcx",
       "Options --in-place and --suffix cannot be used together. Try "
       "\"edgecut --help\".\n"},
      {"-u --box=2x2+1+1 a.pcx b.pcx",
       "Options --uniform and --box cannot be used together. Try \"edgecut "
       "--help\".\n"},
      {"--json -i a.pcx",
       "Options --in-place and --json cannot be used together. Try \"edgecut "
       "--help\".\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    const Result r = run(c.args);
    EXPECT_EQ(255, r.status);
    // Errors in the options go to standard output, even in the case that asks for a report with
    // -r.
    EXPECT_EQ(c.out, r.out);
    EXPECT_FALSE(fs::exists(dir / "a-c.pcx"));
  }
}

}  // namespace
}  // namespace edgecut
