#ifndef EDGECUT_TESTS_SUPPORT_REFERENCE_THUMBNAIL_H_
#define EDGECUT_TESTS_SUPPORT_REFERENCE_THUMBNAIL_H_

#include <cstdint>
#include <vector>

#include "support/reference_groups.h"

namespace edgecut {

// The review's thumbnail of a page's content pixels drawn the plain way:
// every pixel (x, y) of the mask counted in cell (x * w / width,
// y * h / height) of the picture of w x h cells (Thumbnail::scaled), each
// cell's grey level Thumbnail::level of its count and its area; rows of w
// levels from the top.
std::vector<std::uint8_t> reference_thumbnail(const ContentMask& mask);

}  // namespace edgecut

#endif  // EDGECUT_TESTS_SUPPORT_REFERENCE_THUMBNAIL_H_
