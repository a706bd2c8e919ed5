#include "support/random_pcx.h"

#include <algorithm>
#include <vector>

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

// Rows of a page wider than a block, with a box of content in a margin of
// background, made of the pieces the block paths tell apart: long runs of
// one value, literals with no two neighbours equal, equal pairs, bytes of
// 0xC0 and up, random bytes.
std::vector<Bytes> structured_rows(std::mt19937& rng, std::uint8_t background,
                                   std::size_t width, std::size_t height) {
  std::vector<Bytes> rows(height, Bytes(width, background));
  if (width == 0 || height == 0 || pick(rng, 0, 9) == 0) return rows;
  const auto left = static_cast<std::size_t>(pick(rng, 0, int(width) - 1));
  const auto right =
      static_cast<std::size_t>(pick(rng, int(left), int(width) - 1));
  const auto top = static_cast<std::size_t>(pick(rng, 0, int(height) - 1));
  const auto bottom =
      static_cast<std::size_t>(pick(rng, int(top), int(height) - 1));
  for (std::size_t r = top; r <= bottom; ++r) {
    std::size_t c = left;
    while (c <= right) {
      const std::size_t n = std::min<std::size_t>(
          right + 1 - c, static_cast<std::size_t>(pick(rng, 1, 150)));
      Bytes& row = rows[r];
      switch (pick(rng, 0, 5)) {
        case 0:  // background, or one other value
        case 1: {
          const auto v = pick(rng, 0, 1)
                             ? background
                             : static_cast<std::uint8_t>(pick(rng, 0, 255));
          std::fill_n(row.begin() + static_cast<long>(c), n, v);
          break;
        }
        case 2:  // literals that code themselves
          for (std::size_t k = 0; k < n; ++k) {
            std::uint8_t v = 0;
            do {
              v = static_cast<std::uint8_t>(pick(rng, 0, 0xBF));
            } while (k > 0 && v == row[c + k - 1]);
            row[c + k] = v;
          }
          break;
        case 3:  // equal pairs
          for (std::size_t k = 0; k < n; ++k) {
            row[c + k] = static_cast<std::uint8_t>(0x10 + (k / 2) % 3);
          }
          break;
        case 4:  // bytes of 0xC0 and up, with some white
          for (std::size_t k = 0; k < n; ++k) {
            row[c + k] = static_cast<std::uint8_t>(pick(rng, 0xC0, 0xFF));
          }
          break;
        default:
          for (std::size_t k = 0; k < n; ++k) {
            row[c + k] = static_cast<std::uint8_t>(pick(rng, 0, 255));
          }
      }
      c += n;
    }
  }
  return rows;
}

}  // namespace

// The data of all rows in run-length code as another writer might make it:
// runs cut anywhere, across row ends, runs of one or two under a header,
// equal literals side by side, empty runs.
Bytes messy_code(std::mt19937& rng, const std::vector<Bytes>& rows) {
  Bytes data;
  for (const Bytes& row : rows) data.insert(data.end(), row.begin(), row.end());
  Bytes code;
  std::size_t i = 0;
  while (i < data.size()) {
    if (pick(rng, 0, 30) == 0) {  // an empty run
      code.push_back(0xC0);
      code.push_back(static_cast<std::uint8_t>(pick(rng, 0, 255)));
    }
    const std::uint8_t v = data[i];
    std::size_t same = 1;
    while (i + same < data.size() && same < 63 && data[i + same] == v) ++same;
    std::size_t take = same;
    switch (pick(rng, 0, 2)) {
      case 0:
        take = static_cast<std::size_t>(pick(rng, 1, int(same)));
        break;
      case 1:  // literals one by one
        take = static_cast<std::size_t>(
            pick(rng, 1, int(std::min<std::size_t>(same, 2))));
        break;
      default:
        break;
    }
    if (v < 0xC0 && take <= 2 && pick(rng, 0, 1) == 0) {
      code.insert(code.end(), take, v);
    } else {
      code.push_back(static_cast<std::uint8_t>(0xC0 + take));
      code.push_back(v);
    }
    i += take;
  }
  return code;
}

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

// A page of several blocks, coded by our encoder or messily, now and then
// with code past its last row.
Bytes structured_pcx(std::mt19937& rng, std::uint8_t background,
                     std::size_t max_width, std::size_t max_height) {
  static const std::size_t kWidths[] = {1,  2,   7,   63,  64,
                                        65, 127, 200, 319, 700};
  std::size_t width = 0;
  do {
    width = kWidths[pick(rng, 0, sizeof kWidths / sizeof kWidths[0] - 1)];
  } while (width > max_width);
  const auto height = static_cast<std::size_t>(pick(rng, 1, int(max_height)));
  const auto ymin = static_cast<std::uint16_t>(
      pick(rng, 0, 1) ? pick(rng, 0, 3) : 65536 - int(height));
  const PcxHeader h =
      make_header(static_cast<std::uint16_t>(width), ymin,
                  static_cast<std::uint16_t>(ymin + height - 1));
  const std::vector<Bytes> rows =
      structured_rows(rng, background, width, height);
  Bytes code = pick(rng, 0, 1) ? encode_rows(rows) : messy_code(rng, rows);
  if (pick(rng, 0, 4) == 0) {
    for (int k = pick(rng, 1, 70); k > 0; --k) {
      code.push_back(static_cast<std::uint8_t>(pick(rng, 0, 255)));
    }
  }
  return make_file(h, code);
}

}  // namespace edgecut
