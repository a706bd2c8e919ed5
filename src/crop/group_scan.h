#ifndef EDGECUT_CROP_GROUP_SCAN_H_
#define EDGECUT_CROP_GROUP_SCAN_H_

#include <cstdint>

#include "crop/group_finder.h"
#include "crop/pixel_crop.h"
#include "crop/run_sink.h"
#include "pcx/byte_stream.h"
#include "pcx/pcx_header.h"

namespace edgecut {

// First pass by groups: decodes every row from the stream's position (the
// first code byte), hands the runs of pixels 0..width-1 whose bit is not the
// background's to a GroupFinder, and gives the box of the groups that count
// under `rules`, in pixels. width is the window's for a pixel crop, every bit
// of the row (8 x BytesPerLine) for a byte crop. Stops at the first missing
// byte, as the other first passes do. With `runs`, every content run goes
// there too, before any group is left out.
ScanResult scan_groups(ByteReader& in, const PcxHeader& input_header,
                       std::uint8_t background, std::uint32_t width,
                       const GroupRules& rules, RunSink* runs = nullptr);

}  // namespace edgecut

#endif  // EDGECUT_CROP_GROUP_SCAN_H_
