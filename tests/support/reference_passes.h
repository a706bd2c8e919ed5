#ifndef EDGECUT_TESTS_SUPPORT_REFERENCE_PASSES_H_
#define EDGECUT_TESTS_SUPPORT_REFERENCE_PASSES_H_

#include "crop/crop.h"
#include "support/pcx_fixtures.h"

namespace edgecut {

// The two passes written the plain way: one next() per data byte, one put()
// per kept byte, every row decoded. The run-aware passes must match them.
ScanResult reference_scan(ByteReader& in, const PcxHeader& input_header,
                          std::uint8_t background = kWhiteByte);
bool reference_copy(ByteReader& in, const PcxHeader& input_header,
                    const ByteBox& box, ByteWriter& out);

// run_on_memory, by the reference passes.
MemoryRun reference_run(const Bytes& file,
                        std::uint8_t background = kWhiteByte);

}  // namespace edgecut

#endif  // EDGECUT_TESTS_SUPPORT_REFERENCE_PASSES_H_
