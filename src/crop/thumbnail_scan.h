#ifndef EDGECUT_CROP_THUMBNAIL_SCAN_H_
#define EDGECUT_CROP_THUMBNAIL_SCAN_H_

#include <cstdint>

#include "crop/pixel_crop.h"
#include "crop/thumbnail.h"
#include "pcx/byte_stream.h"
#include "pcx/pcx_header.h"

namespace edgecut {

// The first pass for a thumbnail: from the stream's position (the first code
// byte) the box of every content pixel of pixels 0..width-1, each row's
// content bytes handed to `thumbnail` as they are decoded. Background inside
// a row is passed over whole, as the fast scans do; the box is the one
// scan_pixels finds for the window's width and, in byte columns, the one
// scan_borders finds for every bit of a row (8 x BytesPerLine), with the
// same truncation. Stops at the first missing byte.
ScanResult scan_thumbnail(ByteReader& in, const PcxHeader& input_header,
                          std::uint8_t background, std::uint32_t width,
                          Thumbnail& thumbnail);

}  // namespace edgecut

#endif  // EDGECUT_CROP_THUMBNAIL_SCAN_H_
