#ifndef EDGECUT_TESTS_SUPPORT_RANDOM_PCX_H_
#define EDGECUT_TESTS_SUPPORT_RANDOM_PCX_H_

#include <cstdint>
#include <random>
#include <vector>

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

// A page wider than a block of code, with a box of content in a margin of
// `background`, made of the pieces the block paths tell apart (long runs,
// literals that code themselves, equal pairs, bytes of 0xC0 and up, random
// bytes), coded by our encoder or as another writer might (runs cut
// anywhere, across row ends, empty runs), now and then with code past its
// last row.
Bytes structured_pcx(std::mt19937& rng, std::uint8_t background,
                     std::size_t max_width, std::size_t max_height);

// The data of all rows in run-length code as another writer might make it.
Bytes messy_code(std::mt19937& rng, const std::vector<Bytes>& rows);

}  // namespace edgecut

#endif  // EDGECUT_TESTS_SUPPORT_RANDOM_PCX_H_
