#include "support/random_pcx.h"

#include <algorithm>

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

Bytes random_window_pcx(std::mt19937& rng) {
  Bytes file = random_pcx(rng);
  PcxHeader h = header_of(file);
  const int bytes_per_line = h.BytesPerLine();
  const int height = h.Ymax() - h.Ymin() + 1;
  if (pick(rng, 0, 2) == 0 && bytes_per_line > 0 && height > 0) {
    const auto solid = static_cast<std::uint8_t>(pick(rng, 0, 1) ? 0xFF : 0);
    std::vector<Bytes> rows(
        static_cast<std::size_t>(height),
        Bytes(static_cast<std::size_t>(bytes_per_line), solid));
    for (int marks = pick(rng, 0, 3); marks > 0; --marks) {
      const int bits =
          pick(rng, 0, 2) ? 1 << pick(rng, 0, 7) : pick(rng, 1, 255);
      rows[static_cast<std::size_t>(pick(rng, 0, height - 1))]
          [static_cast<std::size_t>(pick(rng, 0, bytes_per_line - 1))] ^=
          static_cast<std::uint8_t>(bits);
    }
    Bytes code = encode_rows(rows);
    code.resize(code.size() -
                std::min<std::size_t>(code.size(), pick(rng, 0, 5) ? 0 : 1));
    file = make_file(h, code);
  }
  const int row_pixels = 8 * bytes_per_line;
  int xmin = h.Xmin();
  int xmax = h.Xmax();
  switch (pick(rng, 0, 4)) {
    case 0:  // as wide as the rows
      break;
    case 1:  // fill bits, or whole fill bytes
      xmax = xmin + pick(rng, 1, std::max(1, row_pixels)) - 1;
      break;
    case 2:  // Xmax before Xmin: the whole row counts
      xmin = pick(rng, 1, 65535);
      xmax = pick(rng, 0, xmin - 1);
      break;
    case 3:  // wider than the rows
      xmax = xmin + row_pixels + pick(rng, 0, 20);
      break;
    default:  // near the wrap, so the output's window may wrap
      xmin = 65535 - pick(rng, 0, 40);
      xmax = pick(rng, 0, 1) ? 65535 : (xmin + row_pixels - 1) & 0xFFFF;
      break;
  }
  h.set_Xmin(static_cast<std::uint16_t>(xmin));
  h.set_Xmax(static_cast<std::uint16_t>(xmax & 0xFFFF));
  std::copy(h.bytes().begin(), h.bytes().end(), file.begin());
  return file;
}

}  // namespace edgecut
