#ifndef EDGECUT_APP_REVIEW_PNG_H_
#define EDGECUT_APP_REVIEW_PNG_H_

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace edgecut {

// A page's picture as a PNG of width x height cells, a row after another,
// each cell an index into one fixed palette: 0..191 the grey level of kept
// content (Thumbnail::grey's), kDroppedFirst..253 content the crop left out,
// in a colour of its own from light to dark, kHaloCell a light, half
// transparent ring of that colour on the background around it, so that a
// speck the size of a cell is seen, and 255 the background, wholly
// transparent so that what lies under the picture shows there and nowhere
// else. Empty when libpng fails or the picture has no pixel.
std::string encode_page_png(const std::vector<std::uint8_t>& cells,
                            std::uint32_t width, std::uint32_t height);

constexpr std::uint8_t kDroppedFirst = 192;
constexpr std::uint8_t kDroppedLast = 253;
constexpr std::uint8_t kHaloCell = 254;
constexpr std::uint8_t kBackgroundCell = 255;

// The cell of content left out that is as dark as grey `level`.
inline std::uint8_t dropped_cell(std::uint8_t level) {
  return static_cast<std::uint8_t>(kDroppedFirst +
                                   (191u - std::min<unsigned>(level, 191u)) *
                                       (kDroppedLast - kDroppedFirst) / 191u);
}

// The palette's colour of a cell, red, green and blue, and its opacity.
struct CellColour {
  std::uint8_t red, green, blue, alpha;
};
CellColour cell_colour(std::uint8_t cell);

}  // namespace edgecut

#endif  // EDGECUT_APP_REVIEW_PNG_H_
