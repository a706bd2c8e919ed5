// --review through the built binary: every form writes the page and crops
// as it would without it; standard output takes the page only when no image
// goes there; a review that cannot be written changes nothing else.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/cli_fixture.h"

namespace edgecut {
namespace {

namespace fs = std::filesystem;

// A page with a mark at a place of its own; and one without content.
Bytes page(std::size_t at) {
  // White rows with a single zero byte, so the content is one byte column wide and one row high.
  // page(1) marks byte 1 of row 1, reported as 8x1+8+1; page(8) marks byte 2 of row 3, reported as
  // 8x1+16+3.
  std::vector<Bytes> rows = white_rows(6, 5);
  rows[at % 5][at % 6] = 0x00;
  return make_file(make_header(6, 0, 4), encode_rows(rows));
}

std::size_t count_of(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search resumes one character after each match, so overlapping matches would each count.
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

bool leftovers(const fs::path& dir) {
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    // rfind with a start of 0 can only match at the beginning, which makes it a test for the
    // prefix. The walk is recursive because a crop's temporary file may stand in a subdirectory
    // such as out.
    if (e.path().filename().string().rfind(".edgecut-", 0) == 0) return true;
  }
  return false;
}

class Review : public Cli {
 protected:
  // Besides running before each test, this is called by hand between runs in the case loops. An
  // in-place run replaces the inputs, and the next run must start from the same bytes as the one
  // it is compared with.
  void SetUp() override {
    Cli::SetUp();
    write_bytes(dir / "a.pcx", page(1));
    write_bytes(dir / "b.pcx", page(8));
    write_bytes(dir / "blank.pcx",
                make_file(make_header(6, 0, 4), encode_rows(white_rows(6, 5))));
    write_bytes(dir / "bad.pcx", {'n', 'o'});
    fs::create_directories(dir / "out");
  }

  // What the files under the test's directory hold, apart from the review.
  std::map<std::string, Bytes> files() {
    std::map<std::string, Bytes> all;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      // Skipping r.html lets a run with a review compare equal to one without. Only regular files
      // enter the map, so an empty out directory does not show; the keys are relative to the
      // test's directory.
      if (e.is_regular_file() && e.path().filename() != "r.html") {
        all[e.path().lexically_relative(dir).string()] = read_bytes(e.path());
      }
    }
    return all;
  }
};

TEST_F(Review, EveryFormWritesThePageAndTheSameCrops) {
  struct Case {
    const char* name;
    const char* args;
    // One card for each input, whether cropped, blank or refused: the target directory case names
    // four inputs, and bad.pcx has its card too.
    std::size_t cards;
  };
  const Case kCases[] = {
      {"two operands", "a.pcx a-out.pcx", 1},
      {"a target directory", "a.pcx blank.pcx bad.pcx b.pcx out", 4},
      {"in place", "-i a.pcx b.pcx blank.pcx", 3},
      {"report", "-r a.pcx bad.pcx blank.pcx", 3},
      {"report, one job", "-j 1 -r a.pcx b.pcx", 2},
      {"pixels", "-p -r a.pcx b.pcx blank.pcx", 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const Result plain = run(c.args);
    // Taken before the next SetUp, which puts the inputs back and would hide what an in-place run
    // did to them.
    const std::map<std::string, Bytes> want = files();
    SetUp();
    const Result reviewed = run(std::string(c.args) + " --review=r.html");
    EXPECT_EQ(plain.status, reviewed.status);
    EXPECT_EQ(plain.out, reviewed.out);
    EXPECT_EQ(plain.err, reviewed.err);
    EXPECT_EQ(want, files());
    const std::string html = read_file(dir / "r.html");
    // The page must start with the doctype: rfind gives 0 only for a match at the very front, and
    // npos otherwise.
    EXPECT_EQ(0u, html.rfind("<!DOCTYPE html>", 0));
    EXPECT_EQ(c.cards, count_of(html, "<section class=\"card\""));
    EXPECT_NE(std::string::npos, html.find("<td id=\"count-pages\">" +
                                           std::to_string(c.cards) + "</td>"));
    EXPECT_FALSE(leftovers(dir));
  }
}

TEST_F(Review, ToStandardOutputTheLinesGoToStandardError) {
  // The page has standard output to itself, so both the report line and the refusal move to
  // standard error. The status is still the 2 that bad.pcx causes.
  const Result r = run("-r a.pcx bad.pcx --review=-");
  EXPECT_EQ(2, r.status);
  EXPECT_EQ(0u, r.out.rfind("<!DOCTYPE html>", 0));
  EXPECT_EQ(2u, count_of(r.out, "<section class=\"card\""));
  EXPECT_EQ(
      "8x1+8+1 a.pcx\nbad.pcx: Invalid file format (monochrome PCX only).\n",
      r.err);
  // The crop goes to a named file here, which leaves standard output free for the page.
  const Result one = run("a.pcx a-out.pcx --review=-");
  EXPECT_EQ(0, one.status);
  EXPECT_EQ(1u, count_of(one.out, "<section class=\"card\""));
  EXPECT_EQ("", one.err);
  EXPECT_TRUE(fs::exists(dir / "a-out.pcx"));
}

TEST_F(Review, NotWithAnImageOnStandardOutput) {
  for (const char* args :
       {"a.pcx - --review=-", "a.pcx /dev/stdout --review=-"}) {
    SCOPED_TRACE(args);
    const std::map<std::string, Bytes> before = files();
    const Result r = run(args);
    EXPECT_EQ(255, r.status);
    // Not on standard output, which the line is about.
    EXPECT_EQ("", r.out);
    EXPECT_EQ(
        "Options --review=- and the output - cannot both write to standard "
        "output. Try \"edgecut --help\".\n",
        r.err);
    EXPECT_EQ(before, files());
  }
  // Either alone is fine.
  EXPECT_EQ(0, run("a.pcx - --review=r.html").status);
  EXPECT_TRUE(fs::exists(dir / "r.html"));
}

// Whatever its name, a review that is the file standard output goes to is
// refused before anything is written when an image, -r lines or JSON go
// there too; the page after them would spoil them. (stdout.txt is where the
// test's standard output goes.)
TEST_F(Review, NotIntoTheFileStandardOutputCarries) {
  const char* kArgs[] = {
      "a.pcx - --review=stdout.txt",
      "a.pcx - --review=/dev/stdout",
      "-r a.pcx b.pcx --review=stdout.txt",
      "--json a.pcx b.pcx --review=/dev/stdout",
      "-r -u a.pcx b.pcx --review=/dev/stdout",
  };
  for (const char* args : kArgs) {
    SCOPED_TRACE(args);
    const std::map<std::string, Bytes> before = files();
    const Result r = run(args);
    EXPECT_EQ(255, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ(
        "Options --review=- and the output - cannot both write to standard "
        "output. Try \"edgecut --help\".\n",
        r.err);
    EXPECT_EQ(before, files());
  }
  // With nothing else there, standard output takes the page by any name,
  // and a refused file's line goes to standard error.
  const Result alone = run("a.pcx bad.pcx out --review=/dev/stdout");
  EXPECT_EQ(2, alone.status);
  EXPECT_EQ(0u, alone.out.rfind("<!DOCTYPE html>", 0));
  EXPECT_EQ("bad.pcx: Invalid file format (monochrome PCX only).\n", alone.err);
}

TEST_F(Review, OneThatCannotBeWrittenChangesNothingElse) {
  struct Case {
    const char* name;
    const char* args;
    int status;
    const char* out;
  };
  const Case kCases[] = {
      {"a missing directory", "a.pcx a-out.pcx --review=no/r.html", 255,
       "Cannot write review file.\n"},
      {"a full disk", "a.pcx a-out.pcx --review=/dev/full", 255,
       "Cannot write review file.\n"},
      {"a directory", "-r a.pcx --review=out", 255, "8x1+8+1 a.pcx\n"},
      {"the input", "-r a.pcx b.pcx --review=b.pcx", 255,
       "8x1+8+1 a.pcx\n8x1+16+3 b.pcx\n"},
      {"an input replaced in place", "-i a.pcx --review=a.pcx", 255,
       "Cannot write review file.\n"},
      {"the output", "a.pcx a-out.pcx --review=a-out.pcx", 255,
       "Cannot write review file.\n"},
      {"after a refusal", "bad.pcx a.pcx out --review=no/r.html", 255,
       "bad.pcx: Invalid file format (monochrome PCX only).\n"
       "Cannot write review file.\n"},
      {"standard input's file", "- a-out.pcx < a.pcx --review=a.pcx", 255,
       "Cannot write review file.\n"},
      {"standard input's file, reported", "-r - < a.pcx --review=a.pcx", 255,
       "8x1+8+1 -\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SetUp();
    const std::string args = c.args;
    const std::string without = args.substr(0, args.find(" --review"));
    run(without);
    const std::map<std::string, Bytes> want = files();
    SetUp();
    const Result r = run(args);
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(c.out, r.out);
    // Under -r the message goes to standard error, beside the boxes.
    const bool report = args.rfind("-r ", 0) == 0;
    EXPECT_EQ(report ? "Cannot write review file.\n" : "", r.err);
    EXPECT_EQ(want, files());
    EXPECT_FALSE(leftovers(dir));
  }
  // -v says why, naming the page.
  const Result told = run("-v a.pcx a-out.pcx --review=no/r.html");
  EXPECT_EQ("Cannot write review file.\n", told.out);
  EXPECT_EQ("edgecut: no/r.html: No such file or directory\n", told.err);
  const Result over = run("-v -r a.pcx b.pcx --review=b.pcx");
  EXPECT_EQ(
      "Cannot write review file.\n"
      "edgecut: b.pcx: the review would be written over an input or an output "
      "of the run\n",
      over.err);
}

// Names that are not text show their bytes escaped, so that two names that
// differ only there look different.
TEST_F(Review, NamesThatAreNotTextStayApart) {
  write_bytes(dir / "\xff\xfe.pcx", page(1));
  write_bytes(dir / "\xfe\xff.pcx", page(8));
  const Result r =
      run("-r $'\\xff\\xfe.pcx' $'\\xfe\\xff.pcx' --review=r.html");
  EXPECT_EQ(0, r.status);
  const std::string html = read_file(dir / "r.html");
  EXPECT_NE(std::string::npos, html.find(">\\xff\\xfe.pcx<"));
  EXPECT_NE(std::string::npos, html.find(">\\xfe\\xff.pcx<"));
}

TEST_F(Review, AnEmptyNameIsABadValue) {
  // The value is refused as the options are read, so not even the report line for a.pcx appears.
  const Result r = run("-r a.pcx --review=");
  EXPECT_EQ(255, r.status);
  EXPECT_EQ(
      "Bad value \"\" for option --review: a file name, or -. Try \"edgecut "
      "--help\".\n",
      r.out);
}

}  // namespace
}  // namespace edgecut

namespace edgecut {
namespace {

// The counts say what happened: crops written, or boxes found where nothing
// is written; a box of the whole page leaves it unchanged.
TEST_F(Review, TheCountsSayWhatHappened) {
  std::vector<Bytes> rows = white_rows(6, 5);
  rows[0][0] = 0x7F;  // the corners' pixels: the box is the whole page
  rows[4][5] = 0xFE;
  write_bytes(dir / "full.pcx",
              make_file(make_header(6, 0, 4), encode_rows(rows)));
  struct Case {
    const char* args;
    std::vector<std::pair<std::string, int>> counts;  // -1: not shown
  };
  const Case kCases[] = {
      {"a.pcx b.pcx full.pcx blank.pcx bad.pcx out",
       {{"pages", 5},
        {"cropped", 2},
        {"found", -1},
        {"unchanged", 2},
        {"refused", 1}}},
      {"-r a.pcx b.pcx full.pcx blank.pcx bad.pcx",
       {{"pages", 5},
        {"cropped", -1},
        {"found", 2},
        {"unchanged", 2},
        {"refused", 1}}},
      {"--json full.pcx a.pcx",
       {{"pages", 2}, {"cropped", -1}, {"found", 1}, {"unchanged", 1}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    run(std::string(c.args) + " --review=r.html");
    const Bytes bytes = read_bytes(dir / "r.html");
    const std::string page(bytes.begin(), bytes.end());
    for (const auto& [id, n] : c.counts) {
      const std::string cell = "id=\"count-" + id + "\">";
      const std::size_t at = page.find(cell);
      if (n < 0) {
        EXPECT_EQ(std::string::npos, at) << id;
        continue;
      }
      ASSERT_NE(std::string::npos, at) << id;
      EXPECT_EQ(std::to_string(n) + "<",
                page.substr(at + cell.size(), std::to_string(n).size() + 1))
          << id;
    }
  }
}

// A group the options drop at the box is said; one farther out is not.
TEST_F(Review, SaysWhenADroppedGroupLiesAtTheBox) {
  // 64 x 20 pixels: a block of text in pixels 16..47 of rows 5..10.
  const auto text = [] {
    std::vector<Bytes> rows = white_rows(8, 20);
    for (std::size_t y = 5; y <= 10; ++y) {
      for (std::size_t b = 2; b <= 5; ++b) rows[y][b] = 0x00;
    }
    return rows;
  };
  const auto file = [](const std::vector<Bytes>& rows) {
    return make_file(make_header(8, 0, 19), encode_rows(rows));
  };
  std::vector<Bytes> near = text();
  near[7][6] = 0xBF;  // pixel 49: two pixels right of the block
  std::vector<Bytes> far = text();
  far[7][7] = 0xF7;  // pixel 60
  // A band down the left edge and a rule under the text that runs into it.
  std::vector<Bytes> band = text();
  for (Bytes& row : band) row[0] = 0x00;
  for (std::size_t b = 0; b <= 5; ++b) band[12][b] = 0x00;
  write_bytes(dir / "near.pcx", file(near));
  write_bytes(dir / "far.pcx", file(far));
  write_bytes(dir / "band.pcx", file(band));
  struct Case {
    const char* args;
    bool said;
  };
  const Case kCases[] = {
      {"-r -p -d 4 near.pcx", true},
      {"-r -p -d 4 far.pcx", false},
      {"-r -p -e band.pcx", true},
      {"-r -p band.pcx", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    run(std::string(c.args) + " --review=r.html");
    const std::string page = read_file(dir / "r.html");
    EXPECT_EQ(c.said,
              page.find("A dropped group comes within 2 pixels of the box") !=
                  std::string::npos);
    EXPECT_EQ(c.said,
              page.find("id=\"count-to-check\">1<") != std::string::npos);
  }
}

// A page to check has a larger view, drawn from its input read again; an
// input that cannot be read again as it was says so in its place.
TEST_F(Review, ALargerViewOfAPageToCheckOrWhyNot) {
  // Black but for a white mark: -b auto finds a black background.
  std::vector<Bytes> rows(5, Bytes(6, 0x00));
  rows[2][3] = 0xFF;
  write_bytes(dir / "black.pcx",
              make_file(make_header(6, 0, 4), encode_rows(rows)));
  write_bytes(dir / "all-black.pcx",
              make_file(make_header(6, 0, 4),
                        encode_rows(std::vector<Bytes>(5, Bytes(6, 0x00)))));
  struct Case {
    const char* args;
    const char* shown;  // null: a picture
  };
  const Case kCases[] = {
      {"-r -b auto a.pcx black.pcx", nullptr},
      {"-r -b auto all-black.pcx", nullptr},
      {"-r -b auto - < black.pcx",
       "No larger view: standard input cannot be read again."},
      {"-i -b auto black.pcx",
       "No larger view: the input was replaced by its crop."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    run(std::string(c.args) + " --review=r.html");
    const std::string page = read_file(dir / "r.html");
    EXPECT_NE(std::string::npos, page.find("The background found is black."));
    EXPECT_EQ(1u, count_of(page, "<section class=\"view\""));
    EXPECT_EQ(c.shown == nullptr ? 1u : 0u, count_of(page, "class=\"editor\""));
    if (c.shown != nullptr) {
      EXPECT_NE(std::string::npos, page.find(c.shown));
    }
  }
}

}  // namespace
}  // namespace edgecut
