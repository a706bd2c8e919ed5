#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace edgecut {
namespace {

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
  EXPECT_EQ(kWhiteByte, none.settings.rules.background);
  EXPECT_EQ(0, none.settings.rules.margin);
  EXPECT_FALSE(none.settings.auto_background || none.settings.report);

  const Parsed all =
      parse({"-pr", "--background=black", "-m65535", "--sides", "lt", "a"});
  ASSERT_EQ(Request::kRun, all.request) << all.error;
  const Settings& s = all.settings;
  EXPECT_EQ(CropUnit::kPixels, s.rules.unit);
  EXPECT_EQ(kBlackByte, s.rules.background);
  EXPECT_EQ(65535, s.rules.margin);
  EXPECT_TRUE(s.rules.sides.left && s.rules.sides.top);
  EXPECT_FALSE(s.rules.sides.right || s.rules.sides.bottom);
  EXPECT_TRUE(s.report);

  const Parsed batch = parse({"-i", "--jobs", "256", "a"});
  EXPECT_TRUE(batch.settings.in_place);
  EXPECT_EQ(256u, batch.settings.jobs);

  const Parsed automatic = parse({"-b", "auto", "--background=white", "a"});
  EXPECT_FALSE(automatic.settings.auto_background);  // the last one holds
  EXPECT_TRUE(parse({"--back=auto", "a"}).settings.auto_background);
}

TEST(ParseOptions, HelpAndVersion) {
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
       "Bad value \"grey\" for option --background (-b): white, black or "
       "auto. Try \"edgecut --help\"."},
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
      {{"-r"}, "No input files. Try \"edgecut --help\"."},
      {{"--in-place", "--"}, "No input files. Try \"edgecut --help\"."},
  };
  for (const Case& c : kCases) {
    const Parsed p = parse(c.args);
    EXPECT_EQ(Request::kBadOption, p.request) << c.error;
    EXPECT_EQ(c.error, p.error);
  }
}

}  // namespace
}  // namespace edgecut
