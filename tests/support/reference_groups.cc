#include "support/reference_groups.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace edgecut {

ReferenceGroups reference_groups(const Bytes& file, const CropRules& rules) {
  ReferenceGroups result;
  std::vector<Bytes> rows;
  if (!read_rows(file, &rows)) {
    result.truncated = true;
    return result;
  }
  const PcxHeader h = header_of(file);
  const std::uint32_t width =
      rules.unit == CropUnit::kPixels ? pixel_window(h) : 8u * h.BytesPerLine();
  const auto height = static_cast<std::uint32_t>(rows.size());
  const bool background_bit = rules.background == kWhiteByte;
  auto content = [&](std::uint32_t x, std::uint32_t y) {
    const bool bit = ((rows[y][x / 8] >> (7 - x % 8)) & 1) != 0;
    return bit != background_bit;
  };
  std::vector<bool> seen(std::size_t{width} * height, false);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> stack;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      if (seen[std::size_t{y} * width + x] || !content(x, y)) continue;
      seen[std::size_t{y} * width + x] = true;
      stack.emplace_back(x, y);
      std::uint64_t pixels = 0;
      std::uint32_t x0 = x, x1 = x, y0 = y, y1 = y;
      while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        ++pixels;
        x0 = std::min(x0, px);
        x1 = std::max(x1, px);
        y0 = std::min(y0, py);
        y1 = std::max(y1, py);
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const std::int64_t nx = std::int64_t{px} + dx;
            const std::int64_t ny = std::int64_t{py} + dy;
            if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
            const auto ux = static_cast<std::uint32_t>(nx);
            const auto uy = static_cast<std::uint32_t>(ny);
            const std::size_t at = std::size_t{uy} * width + ux;
            if (seen[at] || !content(ux, uy)) continue;
            seen[at] = true;
            stack.emplace_back(ux, uy);
          }
        }
      }
      if (pixels <= rules.despeckle) continue;
      const bool on_edge =
          x0 == 0 || y0 == 0 || x1 == width - 1 || y1 == height - 1;
      if (rules.ignore_edges && on_edge) continue;
      PixelBox& b = result.box;
      b.first_x = std::min(b.first_x, x0);
      b.last_x = std::max(b.last_x, x1);
      b.first_row =
          std::min(b.first_row, static_cast<std::uint16_t>(h.Ymin() + y0));
      b.last_row =
          std::max(b.last_row, static_cast<std::uint16_t>(h.Ymin() + y1));
    }
  }
  return result;
}

}  // namespace edgecut
