// EDGECUT_CODE_PATH through the binary: each path this processor has writes
// the reference's bytes, and a name that is no path, or a path the processor
// lacks, is refused before any file is touched.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "app/cli_fixture.h"
#include "crop/crop_rules.h"
#include "support/code_paths.h"
#include "support/random_pcx.h"
#include "support/reference_pixels.h"

namespace edgecut {
namespace {

namespace fs = std::filesystem;

TEST_F(Cli, EachCodePathWritesTheReferenceBytes) {
  // The fixed seed starts the same random sequence on each run, so a failure can be repeated from
  // its page number.
  std::mt19937 rng(19);
  for (int page = 0; page < 4; ++page) {
    const Bytes file = structured_pcx(rng, kWhiteByte, 300, 40);
    write_bytes(dir / "in.pcx", file);
    for (const CropUnit unit : {CropUnit::kBytes, CropUnit::kPixels}) {
      CropRules rules;
      rules.unit = unit;
      // The reference depends on the page and the unit but not on the code path, so one result
      // serves all the paths.
      const MemoryRun want = reference_run(file, rules);
      for (const CodePath path : available_code_paths()) {
        SCOPED_TRACE(::testing::Message()
                     << "page " << page << ", " << code_path_name(path)
                     << (unit == CropUnit::kPixels ? ", -p" : ""));
        const Result r =
            run(std::string(unit == CropUnit::kPixels ? "-p " : "") +
                    "in.pcx out.pcx",
                std::string("EDGECUT_CODE_PATH=") + code_path_name(path));
        // A refused code path reports on standard error. Stopping here keeps that from being taken
        // for a wrong crop.
        ASSERT_EQ("", r.err);
        // A generated page may be one the reference refuses. The binary then only has to fail too;
        // which status it gives is not compared.
        if (want.outcome == StatusCode::kOk) {
          EXPECT_EQ(0, r.status);
          EXPECT_EQ(want.output, read_bytes(dir / "out.pcx"));
        } else {
          EXPECT_NE(0, r.status);
        }
        // Without this a path that wrote nothing could be compared with the output of the path
        // before it.
        fs::remove(dir / "out.pcx");
      }
    }
  }
}

TEST_F(Cli, AnUnknownOrMissingCodePathIsRefusedBeforeAnyFile) {
  write_bytes(dir / "in.pcx",
              make_file(make_header(2, 0, 0), {0x0F, 0xC1, 0xFF}));
  // The value has to be one whole name: another case or a list of two names is refused like an
  // unknown word.
  std::vector<std::string> refused = {"bogus", "AVX2", "sse", "plain,sse2",
                                      "scalar"};
  // Which of these are added depends on the processor the test runs on; on one that has all three,
  // the fixed names are the whole list.
  for (const CodePath path :
       {CodePath::kPlain, CodePath::kSse2, CodePath::kAvx2}) {
    if (!code_path_available(path)) refused.emplace_back(code_path_name(path));
  }
  for (const std::string& value : refused) {
    // --version needs no file, so its refusal shows that the variable is checked even when nothing
    // is to be cropped.
    for (const char* args : {"in.pcx out.pcx", "--version"}) {
      SCOPED_TRACE(value + ", " + args);
      const Result r = run(args, "EDGECUT_CODE_PATH=" + value);
      EXPECT_EQ(255, r.status);
      EXPECT_EQ("", r.out);
      EXPECT_EQ(
          "EDGECUT_CODE_PATH: unknown or unsupported path \"" + value + "\".\n",
          r.err);
      EXPECT_FALSE(fs::exists(dir / "out.pcx"));
    }
  }
  // Empty is as unset: the fastest path.
  for (const char* prefix :
       {"EDGECUT_CODE_PATH=", "env -u EDGECUT_CODE_PATH"}) {
    // env -u also removes a value inherited from the shell that started the tests.
    SCOPED_TRACE(prefix);
    const Result r = run("in.pcx out.pcx", prefix);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.err);
    EXPECT_TRUE(fs::exists(dir / "out.pcx"));
    fs::remove(dir / "out.pcx");
  }
}

}  // namespace
}  // namespace edgecut
