#ifndef EDGECUT_TESTS_SUPPORT_REFERENCE_PIXELS_H_
#define EDGECUT_TESTS_SUPPORT_REFERENCE_PIXELS_H_

#include <cstdint>

#include "crop/crop_rules.h"
#include "crop/pixel_crop.h"
#include "support/pcx_fixtures.h"

namespace edgecut {

// The pixel passes written the plain way: one next() per data byte, one bit
// at a time, every row decoded. The run-aware pixel passes must match them,
// first_row_start included.
ScanResult reference_pixel_scan(ByteReader& in, const PcxHeader& input_header,
                                std::uint8_t background);
// Decodes from the data's start whatever the box.
bool reference_pixel_copy(ByteReader& in, const PcxHeader& input_header,
                          const PixelBox& box, std::uint8_t background,
                          ByteWriter& out);

// run_on_memory under rules, by the reference passes of either unit (the
// box widened by widen_box).
MemoryRun reference_run(const Bytes& file, const CropRules& rules);

}  // namespace edgecut

#endif  // EDGECUT_TESTS_SUPPORT_REFERENCE_PIXELS_H_
