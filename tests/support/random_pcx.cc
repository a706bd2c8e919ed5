#include "support/random_pcx.h"

namespace edgecut {
namespace {

int pick(std::mt19937& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

std::uint8_t value(std::mt19937& rng) {
  static const std::uint8_t kValues[] = {0xFF, 0xFF, 0xFF, 0x00, 0xC0,
                                         0xC1, 0xFE, 0xBF, 0x7E};
  if (pick(rng, 0, 3) == 0) return static_cast<std::uint8_t>(pick(rng, 0, 255));
  return kValues[pick(rng, 0, sizeof kValues - 1)];
}

}  // namespace

Bytes random_pcx(std::mt19937& rng) {
  static const std::uint16_t kWidths[] = {0, 1, 1, 2, 3, 5, 7, 8, 63, 64, 100};
  const std::uint16_t width = kWidths[pick(rng, 0, sizeof kWidths / 2 - 1)];
  const auto height = static_cast<std::uint16_t>(pick(rng, 0, 9));
  auto ymin = static_cast<std::uint16_t>(
      pick(rng, 0, 1) ? pick(rng, 0, 3)
                      : 65536 - height - pick(rng, 0, 3));  // Ymax 65535 often
  if (height == 0) ymin = 5;  // and Ymax 4: no rows
  const auto ymax = static_cast<std::uint16_t>(ymin + height - 1);
  const PcxHeader h = make_header(width, ymin, ymax,
                                  static_cast<std::uint16_t>(pick(rng, 0, 40)));

  const std::int64_t want =
      ymax >= ymin ? static_cast<std::int64_t>(width) * (ymax - ymin + 1) : 0;
  const std::int64_t target = want + pick(rng, -3, 3);
  Bytes code;
  std::int64_t have = 0;
  while (have < target) {
    switch (pick(rng, 0, 5)) {
      case 0: {  // a literal, often white
        const auto v = static_cast<std::uint8_t>(
            pick(rng, 0, 2) ? 0xBF : pick(rng, 0, 0xBF));
        code.push_back(v);
        ++have;
        break;
      }
      case 1:  // an empty run
        code.push_back(0xC0);
        code.push_back(value(rng));
        break;
      default: {
        const int n = pick(rng, 0, 3) ? pick(rng, 1, 63) : 63;
        code.push_back(static_cast<std::uint8_t>(0xC0 + n));
        code.push_back(value(rng));
        have += n;
      }
    }
  }
  // Now and then a white page with a single mark somewhere.
  if (pick(rng, 0, 4) == 0 && want > 0) {
    std::vector<Bytes> rows =
        white_rows(width, static_cast<std::size_t>(height));
    rows[static_cast<std::size_t>(pick(rng, 0, height - 1))]
        [static_cast<std::size_t>(pick(rng, 0, width - 1))] = value(rng);
    code = encode_rows(rows);
  }
  return make_file(h, code);
}

}  // namespace edgecut
