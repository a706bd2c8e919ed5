#ifndef EDGECUT_CROP_GROUP_SCAN_H_
#define EDGECUT_CROP_GROUP_SCAN_H_

#include <cstdint>

#include "crop/group_finder.h"
#include "crop/pixel_crop.h"
#include "crop/thumbnail.h"
#include "pcx/byte_stream.h"
#include "pcx/pcx_header.h"

namespace edgecut {

// The first passes that look at every content pixel of a page of bits: each
// decodes every row from the stream's position (the first code byte) into
// the row's content bits of pixels 0..width-1 (those whose bit is not the
// background's) and hands them on a row at a time. width is the window's
// for a pixel crop, every bit of the row (8 x BytesPerLine) for a byte crop.
// Each stops at the first missing byte, as the other first passes do.

// By groups: the box, in pixels, of the groups that count under `rules`
// (see GroupFinder). With a thumbnail, every content pixel is drawn there
// too, before any group is left out.
ScanResult scan_groups(ByteReader& in, const PcxHeader& input_header,
                       std::uint8_t background, std::uint32_t width,
                       const GroupRules& rules, Thumbnail* thumbnail = nullptr);

// For a review: the box of every content pixel, the one scan_pixels finds
// for the window's width and, rounded to whole bytes, the one scan_borders
// finds for every bit of a row, with the same truncation; every row drawn on
// `thumbnail`.
ScanResult scan_thumbnail(ByteReader& in, const PcxHeader& input_header,
                          std::uint8_t background, std::uint32_t width,
                          Thumbnail& thumbnail);

}  // namespace edgecut

#endif  // EDGECUT_CROP_GROUP_SCAN_H_
