/*
 * Brute-force page thumbnail: one pass over the mask fills two counters per cell, and a second
 * pass turns each pair into a grey level.
 */
#include "support/reference_thumbnail.h"

#include <algorithm>

#include "crop/thumbnail.h"

namespace edgecut {

std::vector<std::uint8_t> reference_thumbnail(const ContentMask& mask) {
  const std::uint32_t longer = std::max(mask.width, mask.height);
  const std::uint32_t w = Thumbnail::scaled(mask.width, longer);
  const std::uint32_t h = Thumbnail::scaled(mask.height, longer);
  std::vector<std::uint64_t> content(std::size_t{w} * h, 0);
  std::vector<std::uint64_t> area(std::size_t{w} * h, 0);
  for (std::uint32_t y = 0; y < mask.height; ++y) {
    for (std::uint32_t x = 0; x < mask.width; ++x) {
      // Cells can differ in area, so it is counted: width 10 onto w 4 gives columns of 3, 2, 3 and
      // 2 pixels. The products are 64-bit, so they cannot wrap before the division.
      const std::size_t cell =
          std::size_t{std::uint64_t{y} * h / mask.height} * w +
          std::uint64_t{x} * w / mask.width;
      ++area[cell];
      if (mask.content[std::size_t{y} * mask.width + x]) ++content[cell];
    }
  }
  std::vector<std::uint8_t> grey(content.size());
  for (std::size_t c = 0; c < grey.size(); ++c) {
    grey[c] = Thumbnail::level(content[c], area[c]);
  }
  return grey;
}

}  // namespace edgecut
