#ifndef EDGECUT_APP_REVIEW_PNG_H_
#define EDGECUT_APP_REVIEW_PNG_H_

#include <cstdint>
#include <string>
#include <vector>

namespace edgecut {

// An 8-bit greyscale PNG of width x height levels, a row after another;
// empty when libpng fails or the picture has no pixel.
std::string encode_grey_png(const std::vector<std::uint8_t>& levels,
                            std::uint32_t width, std::uint32_t height);

}  // namespace edgecut

#endif  // EDGECUT_APP_REVIEW_PNG_H_
