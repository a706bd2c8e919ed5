/*
 * Checks how a command line becomes settings, a request for help or version, or a one-line error.
 * Each test hands its arguments to parse(), which builds an argv and calls parse_options, then
 * looks at the returned request first: settings count when it is kRun, the error text when it is
 * kBadOption. Tables hold the accepted and refused spellings, with values on both sides of each
 * numeric limit. Error lines are compared whole, so a change of wording in the parser must be made
 * here too.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace edgecut {
namespace {

// Takes the arguments by value, so it can put the program's name in front and lend out writable
// pointers. They point into args, which ends with this call, so a result must not keep them. argv
// ends with a null pointer that the count leaves out, as for main().
Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "edgecut");
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return parse_options(static_cast<int>(args.size()), argv.data());
}

using Operands = std::vector<std::string>;

TEST(ParseOptions, OptionsStandAnywhereAmongTheOperands) {
  struct Case {
    std::vector<std::string> args;
    Operands operands;
  };
  // After "--" an argument such as "-p" is an operand, and a lone "-" is one anywhere. The last
  // row shows that a separate value, the 3 after -m, is taken out of the operands, while
  // --margin=4 carries its own.
  const Case kCases[] = {
      {{"a", "b"}, {"a", "b"}},
      {{"-p", "a", "b"}, {"a", "b"}},
      {{"a", "-p", "b"}, {"a", "b"}},
      {{"a", "b", "-p"}, {"a", "b"}},
      {{"a", "--", "-p", "b"}, {"a", "-p", "b"}},
      {{"-", "out.pcx"}, {"-", "out.pcx"}},
      {{"in.pcx", "-"}, {"in.pcx", "-"}},
      {{"-m", "3", "a", "--margin=4", "b", "c"}, {"a", "b", "c"}},
  };
  for (const Case& c : kCases) {
    const Parsed p = parse(c.args);
    ASSERT_EQ(Request::kRun, p.request) << p.error;
    EXPECT_EQ(c.operands, p.settings.operands);
  }
}

TEST(ParseOptions, FillsTheSettings) {
  const Parsed none = parse({"a", "b"});
  EXPECT_EQ(CropUnit::kBytes, none.settings.rules.unit);
  EXPECT_EQ(Background::kWhite, none.settings.rules.background);
  EXPECT_EQ(0, none.settings.rules.margin);
  EXPECT_FALSE(none.settings.report);

  // Mixes the ways of writing options: two letters in one argument, a value after "=", a value
  // joined to its letter, and a value as the next argument. 65535 is the largest margin taken.
  const Parsed all =
      parse({"-pr", "--background=black", "-m65535", "--sides", "lt", "a"});
  ASSERT_EQ(Request::kRun, all.request) << all.error;
  const Settings& s = all.settings;
  EXPECT_EQ(CropUnit::kPixels, s.rules.unit);
  EXPECT_EQ(Background::kBlack, s.rules.background);
  EXPECT_EQ(65535, s.rules.margin);
  EXPECT_TRUE(s.rules.sides.left && s.rules.sides.top);
  EXPECT_FALSE(s.rules.sides.right || s.rules.sides.bottom);
  EXPECT_TRUE(s.report);

  EXPECT_EQ(0, none.settings.rules.despeckle);
  EXPECT_FALSE(none.settings.rules.ignore_edges ||
               none.settings.rules.box_given);
  // 4294967295 is the largest 32-bit number and still a valid offset; one more is refused in the
  // table of malformed boxes.
  const Parsed scans =
      parse({"-d", "65535", "-e", "--box=10x20+3+4294967295", "a"});
  ASSERT_EQ(Request::kRun, scans.request) << scans.error;
  const CropRules& rules = scans.settings.rules;
  EXPECT_EQ(65535, rules.despeckle);
  EXPECT_TRUE(rules.ignore_edges);
  EXPECT_TRUE(rules.box_given);
  EXPECT_EQ(10u, rules.given_box.width);
  EXPECT_EQ(20u, rules.given_box.height);
  EXPECT_EQ(3u, rules.given_box.left);
  EXPECT_EQ(4294967295u, rules.given_box.top);
  EXPECT_EQ(8, parse({"--despeckle=8", "a"}).settings.rules.despeckle);
  EXPECT_TRUE(parse({"--ignore-edges", "a"}).settings.rules.ignore_edges);
  // A box without area passes the parser; only the form and range of its numbers are judged here.
  EXPECT_EQ(0u,
            parse({"--box", "0x0+0+0", "a"}).settings.rules.given_box.width);

  const Parsed batch = parse({"-i", "--jobs", "256", "a"});
  EXPECT_TRUE(batch.settings.in_place);
  EXPECT_EQ(256u, batch.settings.jobs);

  // The last one holds.
  EXPECT_EQ(Background::kWhite, parse({"-b", "auto", "--background=white", "a"})
                                    .settings.rules.background);
  // A long name may be shortened, here --back for --background.
  EXPECT_EQ(Background::kAuto,
            parse({"--back=auto", "a"}).settings.rules.background);
  EXPECT_EQ(
      Background::kPalette,
      parse({"-b", "auto", "-b", "palette", "a"}).settings.rules.background);
  EXPECT_EQ(
      Background::kBlack,
      parse({"-b", "palette", "-b", "black", "a"}).settings.rules.background);
}

// A number of levels, or a percentage of 255 rounded half up.
TEST(ParseOptions, FuzzTakesLevelsOrAPercentage) {
  // Halves go up: 10% is 25.5 and gives 26, 50% is 127.5 and gives 128. Just around a half, 0.2%
  // is 0.51 and gives 1, while 0.19% is 0.4845 and gives 0. 2.5% is 6.375, so 6. Six decimals are
  // still accepted.
  const std::pair<const char*, int> kGood[] = {
      {"0", 0},         {"12", 12},    {"255", 255},   {"0%", 0},
      {"10%", 26},      {"100%", 255}, {"2.5%", 6},    {"0.2%", 1},
      {"0.19%", 0},     {"50%", 128},  {"99.9%", 255}, {"100.000000%", 255},
      {"4.000001%", 10}};
  EXPECT_EQ(0, parse({"a", "b"}).settings.rules.fuzz);
  for (const auto& [text, levels] : kGood) {
    const Parsed p = parse({std::string("--fuzz=") + text, "a"});
    ASSERT_EQ(Request::kRun, p.request) << text << ": " << p.error;
    EXPECT_EQ(levels, p.settings.rules.fuzz) << text;
  }
  // A point needs digits on both sides, and a seventh decimal is refused. Signs, spaces,
  // hexadecimal and exponents are refused too, though common number-reading functions would accept
  // some of them.
  for (const char* bad :
       {"", "256", "-1", "+3", " 3", "3 ", "101%", "100.1%", "%", "1.%", ".5%",
        "10%%", "1.1234567%", "1,5%", "0x10", "1e2"}) {
    // Joining the value with "=" makes sure that an empty text or one with a leading minus reaches
    // the option as its value.
    const Parsed p = parse({std::string("--fuzz=") + bad, "a"});
    EXPECT_EQ(Request::kBadOption, p.request) << bad;
    EXPECT_EQ("Bad value \"" + std::string(bad) +
                  "\" for option --fuzz: a number from 0 to 255, or a "
                  "percentage of 255. Try \"edgecut --help\".",
              p.error);
  }
}

TEST(ParseOptions, HelpAndVersion) {
  // Help and version need no input file, whereas -r alone is refused below for having none.
  EXPECT_EQ(Request::kHelp, parse({"-h"}).request);
  EXPECT_EQ(Request::kHelp, parse({"a", "--help", "b"}).request);
  EXPECT_EQ(Request::kVersion, parse({"-V"}).request);
  EXPECT_EQ(Request::kHelp, parse({"--version", "--help"}).request);
}

TEST(ParseOptions, RefusesWhatItCannotRunWithOneLine) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // Rows without an operand, such as -m 65536, show that a bad value is reported ahead of the
  // missing input files. In "-pq" and "-e3" the first letter takes no value, so the next character
  // is read as an option and named in the error. "--box" followed by "a" uses up the "a" as its
  // value.
  const Case kCases[] = {
      {{"-m", "x", "a", "b"},
       "Bad value \"x\" for option --margin (-m): a number from 0 to 65535. "
       "Try \"edgecut --help\"."},
      {{"--margin=-1", "a", "b"},
       "Bad value \"-1\" for option --margin (-m): a number from 0 to 65535. "
       "Try \"edgecut --help\"."},
      {{"-m", "65536"},
       "Bad value \"65536\" for option --margin (-m): a number from 0 to "
       "65535. Try \"edgecut --help\"."},
      {{"-m", " 1"},
       "Bad value \" 1\" for option --margin (-m): a number from 0 to 65535. "
       "Try \"edgecut --help\"."},
      {{"-b", "grey"},
       "Bad value \"grey\" for option --background (-b): white, black, auto, "
       "palette or top-left. Try \"edgecut --help\"."},
      {{"-s", "q"},
       "Bad value \"q\" for option --sides (-s): one or more of the letters "
       "l, r, t, b. Try \"edgecut --help\"."},
      {{"--sides="},
       "Bad value \"\" for option --sides (-s): one or more of the letters "
       "l, r, t, b. Try \"edgecut --help\"."},
      {{"a", "b", "-m"},
       "Option --margin (-m) needs a value. Try \"edgecut --help\"."},
      {{"--background"},
       "Option --background (-b) needs a value. Try \"edgecut --help\"."},
      {{"-q", "a", "b"}, "Unknown option \"-q\". Try \"edgecut --help\"."},
      {{"-pq"}, "Unknown option \"-q\". Try \"edgecut --help\"."},
      {{"--frobnicate=3"},
       "Unknown option \"--frobnicate\". Try \"edgecut --help\"."},
      {{"-j", "0"},
       "Bad value \"0\" for option --jobs (-j): a number from 1 to 256. Try "
       "\"edgecut --help\"."},
      {{"--jobs=257"},
       "Bad value \"257\" for option --jobs (-j): a number from 1 to 256. Try "
       "\"edgecut --help\"."},
      {{"-i", "-r", "a"},
       "Options --in-place and --report cannot be used together. Try "
       "\"edgecut --help\"."},
      {{"--pixels=3"},
       "Option --pixels (-p) takes no value. Try \"edgecut --help\"."},
      {{"-d", "65536", "a"},
       "Bad value \"65536\" for option --despeckle (-d): a number from 0 to "
       "65535. Try \"edgecut --help\"."},
      {{"--despeckle=", "a"},
       "Bad value \"\" for option --despeckle (-d): a number from 0 to "
       "65535. Try \"edgecut --help\"."},
      {{"-e3", "a"}, "Unknown option \"-3\". Try \"edgecut --help\"."},
      {{"--ignore-edges=yes", "a"},
       "Option --ignore-edges (-e) takes no value. Try \"edgecut --help\"."},
      {{"--box", "a"},
       "Bad value \"a\" for option --box: WIDTHxHEIGHT+LEFT+TOP, four "
       "numbers of pixels. Try \"edgecut --help\"."},
      {{"a", "--box"}, "Option --box needs a value. Try \"edgecut --help\"."},
      {{"-r"}, "No input files. Try \"edgecut --help\"."},
      {{"--in-place", "--"}, "No input files. Try \"edgecut --help\"."},
  };
  for (const Case& c : kCases) {
    const Parsed p = parse(c.args);
    // The expected error labels a failure, as the rows have no names of their own.
    EXPECT_EQ(Request::kBadOption, p.request) << c.error;
    EXPECT_EQ(c.error, p.error);
  }
  // Every malformed box, the same line.
  for (const char* box :
       {"", "1x2", "1x2+3", "1x2+3+", "x2+3+4", "1x+3+4", "1x2++4", "1x2+3+4+5",
        "1x2+3+4x", "1X2+3+4", "-1x2+3+4", "1x2-3+4", "1x2+3+-4", " 1x2+3+4",
        "1x2+3+4 ", "1x2+3+4294967296", "0x1x2+3+4"}) {
    // Each text breaks the form in one place: a missing or extra part, a capital X, a sign, a
    // space, a hexadecimal width, or 4294967296, one above the largest offset. The line must quote
    // the text exactly as given, spaces included.
    const Parsed p = parse({std::string("--box=") + box, "a"});
    EXPECT_EQ(Request::kBadOption, p.request) << box;
    EXPECT_EQ("Bad value \"" + std::string(box) +
                  "\" for option --box: WIDTHxHEIGHT+LEFT+TOP, four numbers "
                  "of pixels. Try \"edgecut --help\".",
              p.error);
  }
}

}  // namespace
}  // namespace edgecut
