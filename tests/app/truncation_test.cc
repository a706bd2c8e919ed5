// Cuts small valid files at every length and runs the binary on each piece:
// every prefix must end in a refusal, "truncated", or a written file, with
// its own text and status, and a refusal must leave no output behind.
#include <gtest/gtest.h>

#include "app/cli_fixture.h"
#include "support/reference_passes.h"

namespace edgecut {
namespace {

// What a prefix must give, worked out from its bytes: the header check, then
// whether the code holds every byte the header's rows need.
int expected_status(const Bytes& prefix) {
  const PcxHeader h = header_of(prefix);
  if (h.Manufacturer() != 10 || h.BitsPerPixel() != 1 || h.NPlanes() != 1) {
    return 2;
  }
  const std::size_t rows = h.Ymin() <= h.Ymax() ? h.Ymax() - h.Ymin() + 1u : 0;
  const std::size_t need = rows * h.BytesPerLine();
  const Bytes code(prefix.begin() + static_cast<long>(std::min(
                                        prefix.size(), PcxHeader::kSize)),
                   prefix.end());
  for (int v : decode(code, need)) {
    if (v > 0xFF) return 3;
  }
  return 0;
}

TEST_F(Cli, EveryPrefixOfAFileHasAWellDefinedOutcome) {
  std::vector<Bytes> high = white_rows(4, 3);
  high[1] = {0xC0, 0xC0, 0xC5, 0xFF};
  high[2][3] = 0xFE;
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case kCases[] = {
      {"runs across rows",
       make_file(make_header(3, 0, 3),
                 {0xC4, 0xFF, 0xC5, 0x00, 0xC2, 0xFF, 0x01})},
      {"pieces of 63",
       make_file(make_header(130, 5, 6),
                 encode_rows({Bytes(130, 0x00), Bytes(130, 0xFF)}))},
      {"values of 0xC0 and more, an empty run",
       make_file(make_header(4, 0, 2),
                 [&] {
                   Bytes code = {0xC0, 0x33};
                   const Bytes rest = encode_rows(high);
                   code.insert(code.end(), rest.begin(), rest.end());
                   return code;
                 }())},
  };
  const char* kText[] = {"", "", "Invalid file format (monochrome PCX only).\n",
                         "Input file is truncated.\n"};
  for (const Case& c : kCases) {
    for (std::size_t n = 0; n <= c.file.size(); ++n) {
      SCOPED_TRACE(::testing::Message()
                   << c.name << ", first " << n << " bytes");
      const Bytes prefix(c.file.begin(), c.file.begin() + static_cast<long>(n));
      write_bytes(dir / "in.pcx", prefix);
      const int want = expected_status(prefix);
      const Result r = run("in.pcx out.pcx");
      ASSERT_EQ(want, r.status);
      ASSERT_EQ(kText[want], r.out);
      ASSERT_EQ("", r.err);
      if (want == 0) {
        ASSERT_EQ(reference_run(prefix).output, read_bytes(dir / "out.pcx"));
        std::filesystem::remove(dir / "out.pcx");
      } else {
        ASSERT_FALSE(std::filesystem::exists(dir / "out.pcx"));
      }
    }
    // The whole file is written.
    EXPECT_EQ(0, expected_status(c.file));
  }
}

}  // namespace
}  // namespace edgecut
