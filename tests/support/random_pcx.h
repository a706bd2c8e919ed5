#ifndef EDGECUT_TESTS_SUPPORT_RANDOM_PCX_H_
#define EDGECUT_TESTS_SUPPORT_RANDOM_PCX_H_

#include <cstdint>
#include <random>

#include "support/pcx_fixtures.h"

namespace edgecut {

// A small accepted PCX file whose code has what the passes must get right:
// runs across row ends, pieces of 63, values of 0xC0 and up, empty runs, odd
// and tiny widths, rows near 65535, white borders. Often a little too short
// or too long for its header.
Bytes random_pcx(std::mt19937& rng);

// The same, or a page of either colour with a few marks of a bit or more, and
// a window that varies: as wide as the rows, narrower by fill bits or whole
// fill bytes, wider, Xmax before Xmin, near the 16-bit wrap.
Bytes random_window_pcx(std::mt19937& rng);

}  // namespace edgecut

#endif  // EDGECUT_TESTS_SUPPORT_RANDOM_PCX_H_
