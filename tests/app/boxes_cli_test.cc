// --boxes through the built binary: each input cropped to its line's box as
// --box crops it, in every form; the faults of a file of boxes, each told
// by its line before anything is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli_fixture.h"

namespace edgecut {
namespace {

namespace fs = std::filesystem;

// 24 x 6 pixels with content at a few places, so that a box given and the
// box found differ.
Bytes page(std::size_t mark) {
  // Rows 1 to 4 hold the content, in columns 3 to 17 + mark, so the box found is 15x4+3+1 for mark
  // 0 and 17x4+3+1 for mark 2. A mark above 6 would index past the 24 columns.
  std::vector<std::string> p(6, std::string(24, '.'));
  p[1][3] = '#';
  p[4][17 + mark] = '#';
  return make_file(make_header(3, 0, 5), encode_rows(draw_rows(p, 3)));
}

class Boxes : public Cli {
 protected:
  // The base SetUp goes first: it sets `dir` and empties it, and both writes need that directory.
  void SetUp() override {
    Cli::SetUp();
    write_bytes(dir / "a.pcx", page(0));
    write_bytes(dir / "b.pcx", page(2));
  }

  // Replaces what the file held. The stream is a temporary, closed at the end of the statement, so
  // the text is on disk before the next run reads it.
  void write_text(const char* name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }

  // The crop `options` and `--box=box` write of `input`.
  Bytes boxed(const std::string& input, const std::string& box,
              const std::string& options = "") {
    // The options go in front, so an empty string leaves just the box.
    const Result r =
        run(options + " --box=" + box + " " + input + " boxed.pcx");
    // EXPECT, as ASSERT cannot be used in a function that returns a value. A run that wrote no
    // file then gives empty bytes here.
    EXPECT_EQ(0, r.status) << r.out;
    Bytes out = read_bytes(dir / "boxed.pcx");
    // Removed so that a later call cannot read this crop as its own.
    fs::remove(dir / "boxed.pcx");
    return out;
  }
};

TEST_F(Boxes, EachNamedInputIsCroppedAsBoxCropsIt) {
  // a.pcx's line gives its box; b.pcx has none and is cropped as it would
  // be without --boxes.
  write_text("boxes.jsonl",
             "{\"file\":\"a.pcx\",\"left\":2,\"top\":1,\"width\":9,"
             "\"height\":3,\"image_width\":24}\n");
  struct Case {
    const char* name;
    const char* options;
  };
  // The same options go to the --box run and to the --boxes runs, so each case asks for equal
  // bytes and needs no expected picture of its own.
  const Case kCases[] = {
      {"bytes round the box out", ""},
      {"in pixels", "-p"},
      {"margin and sides apply", "-p -m 2 -s lt"},
      {"-d and -e look for nothing in a given box", "-p -d 5 -e"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string o = c.options;
    // The box covers columns 2 to 10 and rows 1 to 3, and so leaves out the mark at column 17. A
    // run that ignored the line and looked for the content would give other bytes.
    const Bytes a = boxed("a.pcx", "9x3+2+1", o);
    ASSERT_EQ(0, run(o + " b.pcx plain.pcx").status);
    const Bytes b = read_bytes(dir / "plain.pcx");

    // With several inputs the last operand is a directory, and each crop lands in it under its
    // input's name.
    fs::create_directory(dir / "out");
    ASSERT_EQ(0, run(o + " --boxes=boxes.jsonl a.pcx b.pcx out").status);
    EXPECT_EQ(a, read_bytes(dir / "out/a.pcx"));
    EXPECT_EQ(b, read_bytes(dir / "out/b.pcx"));

    ASSERT_EQ(0, run(o + " --boxes=boxes.jsonl a.pcx one.pcx").status);
    EXPECT_EQ(a, read_bytes(dir / "one.pcx"));

    // The shell that run() starts does the redirection inside `dir`, so `-` reads the same lines
    // from standard input.
    ASSERT_EQ(0, run(o + " --boxes=- a.pcx piped.pcx <boxes.jsonl").status);
    EXPECT_EQ(a, read_bytes(dir / "piped.pcx"));

    // The copy spares a.pcx, which the next case crops again. Boxes are looked up by name, so the
    // copy needs a line of its own.
    fs::copy_file(dir / "a.pcx", dir / "in-place.pcx");
    write_text("in-place.jsonl",
               "{\"file\":\"in-place.pcx\",\"left\":2,\"top\":1,\"width\":9,"
               "\"height\":3}\n");
    ASSERT_EQ(0, run(o + " -i --boxes=in-place.jsonl in-place.pcx").status);
    EXPECT_EQ(a, read_bytes(dir / "in-place.pcx"));

    ASSERT_EQ(0, run(o + " --suffix=-c --boxes=boxes.jsonl a.pcx").status);
    EXPECT_EQ(a, read_bytes(dir / "a-c.pcx"));

    // The next case starts without these: copy_file throws when its target exists, and an old
    // output could pass for a new one.
    for (const char* f : {"out", "one.pcx", "piped.pcx", "in-place.pcx",
                          "a-c.pcx", "plain.pcx"}) {
      fs::remove_all(dir / f);
    }
  }
}

TEST_F(Boxes, ReportTellsTheBoxesGiven) {
  write_text("boxes.jsonl",
             // The name's bytes, for a name that is not text.
             "{\"file_base64\":\"YS5wY3g=\",\"left\":2,\"top\":1,\"width\":9,"
             "\"height\":3}\n"
             // A page with nothing in its box is written unchanged.
             "{\"file\":\"b.pcx\",\"left\":0,\"top\":0,\"width\":0,"
             "\"height\":0}\n"
             // A later line for the same file wins.
             "{\"file\":\"b.pcx\",\"left\":20,\"top\":4,\"width\":100,"
             "\"height\":100}\n"
             // A refused file's line gives no box; blank lines are passed
             // over, and so are names that are no operand.
             "{\"file\":\"c.pcx\",\"status\":1,\"error\":\"Can't open.\"}\n"
             "\n"
             "{\"file\":\"d.pcx\",\"left\":1,\"top\":1,\"width\":1,"
             "\"height\":1}\n");
  // Only this test has c.pcx. Its line carries an error and no box, so the box reported must be
  // the one found: columns 3 to 18 and rows 1 to 4, 16x4+3+1.
  write_bytes(dir / "c.pcx", page(1));
  const Result r = run("-p -r --boxes=boxes.jsonl a.pcx b.pcx c.pcx");
  EXPECT_EQ(0, r.status) << r.err;
  // b.pcx shows both the later line winning and the box being cut to the page: from 20,4 a 24 x 6
  // page leaves 4 columns and 2 rows of the 100 x 100 asked for.
  EXPECT_EQ("9x3+2+1 a.pcx\n4x2+20+4 b.pcx\n16x4+3+1 c.pcx\n", r.out);
}

TEST_F(Boxes, AFaultyLineIsToldAndNothingIsWritten) {
  const std::string good =
      "{\"file\":\"a.pcx\",\"left\":2,\"top\":1,\"width\":9,\"height\":3}\n";
  struct Case {
    const char* name;
    std::string text;
    const char* err;
  };
  // Each fault is the last line of its text, and `err` is the whole of standard error. 4294967296
  // is one past the largest value taken, and the name that is not base64 is the one used above
  // without its closing `=`.
  const Case kCases[] = {
      {"not JSON", good + "{\"file\":\"b.pcx\",\n",
       "boxes.jsonl:2: not valid JSON\n"},
      {"not an object", "[1,2,3]\n", "boxes.jsonl:1: not a JSON object\n"},
      {"a field missing",
       good + good +
           "{\"file\":\"b.pcx\",\"left\":0,"
           "\"top\":0,\"width\":5}\n",
       "boxes.jsonl:3: \"height\" is missing\n"},
      {"no name", "{\"left\":0,\"top\":0,\"width\":5,\"height\":5}\n",
       "boxes.jsonl:1: \"file\" is missing\n"},
      {"out of range",
       "{\"file\":\"a.pcx\",\"left\":4294967296,\"top\":0,\"width\":5,"
       "\"height\":5}\n",
       "boxes.jsonl:1: \"left\" is out of range: 4294967296 (0 to "
       "4294967295)\n"},
      {"negative",
       "{\"file\":\"a.pcx\",\"left\":0,\"top\":-1,\"width\":5,\"height\":5}\n",
       "boxes.jsonl:1: \"top\" is out of range: -1 (0 to 4294967295)\n"},
      {"not a whole number",
       "{\"file\":\"a.pcx\",\"left\":0,\"top\":0,\"width\":2.5,"
       "\"height\":5}\n",
       "boxes.jsonl:1: \"width\" is not a whole number: 2.5\n"},
      {"a number as text",
       "{\"file\":\"a.pcx\",\"left\":\"0\",\"top\":0,\"width\":5,"
       "\"height\":5}\n",
       "boxes.jsonl:1: \"left\" is not a number\n"},
      {"no such page",
       "{\"file\":\"a.pcx\",\"page\":0,\"left\":0,\"top\":0,\"width\":5,"
       "\"height\":5}\n",
       "boxes.jsonl:1: \"page\" is out of range: 0 (1 to 1023)\n"},
      {"a name that is not base64",
       "{\"file_base64\":\"YS5wY3g\",\"left\":0,\"top\":0,\"width\":5,"
       "\"height\":5}\n",
       "boxes.jsonl:1: \"file_base64\" is not base64\n"},
      {"two names",
       "{\"file\":\"a.pcx\",\"file_base64\":\"YS5wY3g=\",\"left\":0,\"top\":0,"
       "\"width\":5,\"height\":5}\n",
       "boxes.jsonl:1: both \"file\" and \"file_base64\"\n"},
  };
  // Into a directory, to one file, in place, and report only.
  const std::vector<std::string> forms = {"a.pcx b.pcx out", "a.pcx one.pcx",
                                          "-i a.pcx b.pcx", "-r a.pcx"};
  // Taken before any run, since the in-place form would overwrite a.pcx.
  const Bytes a = read_bytes(dir / "a.pcx");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    write_text("boxes.jsonl", c.text);
    for (const std::string& form : forms) {
      SCOPED_TRACE(form);
      // Made for every form, also those that do not use it, because is_empty throws on a missing
      // path.
      fs::create_directory(dir / "out");
      const Result r = run("--boxes=boxes.jsonl " + form);
      EXPECT_EQ(255, r.status);
      EXPECT_EQ(c.err, r.err);
      EXPECT_EQ("", r.out);
      EXPECT_TRUE(fs::is_empty(dir / "out"));
      EXPECT_FALSE(fs::exists(dir / "one.pcx"));
      EXPECT_EQ(a, read_bytes(dir / "a.pcx"));
      fs::remove_all(dir / "out");
    }
  }
}

TEST_F(Boxes, AFileThatCannotBeReadOrAnOptionThatGivesTheBox) {
  struct Case {
    const char* args;
    const char* out;
    const char* err;
  };
  // Faults of the file are told on standard error, faults of the options on standard output; the
  // other stream must stay empty.
  const Case kCases[] = {
      {"--boxes=missing.jsonl a.pcx one.pcx", "",
       "missing.jsonl: No such file or directory\n"},
      {"--boxes=. a.pcx one.pcx", "", ".: Is a directory\n"},
      {"--boxes=boxes.jsonl --box=2x2+1+1 a.pcx one.pcx",
       "Options --box and --boxes cannot be used together. Try \"edgecut "
       "--help\".\n",
       ""},
      {"-u --boxes=boxes.jsonl a.pcx b.pcx out",
       "Options --uniform and --boxes cannot be used together. Try \"edgecut "
       "--help\".\n",
       ""},
      {"--boxes= a.pcx one.pcx",
       "Bad value \"\" for option --boxes: a file name, or -. Try \"edgecut "
       "--help\".\n",
       ""},
  };
  // The file exists but has no lines, so the cases that name it can fail only by their options.
  write_text("boxes.jsonl", "");
  // Made once for all cases, as no run may put anything in it.
  fs::create_directory(dir / "out");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    const Result r = run(c.args);
    EXPECT_EQ(255, r.status);
    EXPECT_EQ(c.out, r.out);
    EXPECT_EQ(c.err, r.err);
    EXPECT_FALSE(fs::exists(dir / "one.pcx"));
    EXPECT_TRUE(fs::is_empty(dir / "out"));
  }
}

}  // namespace
}  // namespace edgecut
