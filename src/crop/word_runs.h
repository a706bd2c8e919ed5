#ifndef EDGECUT_CROP_WORD_RUNS_H_
#define EDGECUT_CROP_WORD_RUNS_H_

#include <cstdint>

namespace edgecut {

// Calls run(first_x, last_x) for each run of set bits of words lo..hi of a
// row (pixel x at bit x mod 64 of word x div 64), left to right; word(w)
// gives word w. A run may reach across words; words without a set bit, and
// with none before them, cost a test.
template <typename Word, typename Run>
inline void for_each_word_run(std::uint32_t lo, std::uint32_t hi, Word word,
                              Run run) {
  std::uint64_t before = 0;  // the bit before this word's first
  std::uint32_t first = 0;
  for (std::uint32_t w = lo; w <= hi; ++w) {
    const std::uint64_t r = word(w);
    if ((r | before) == 0) continue;
    // A set bit where a run starts or where the pixel after it is.
    std::uint64_t edges = r ^ (r << 1 | before);
    before = r >> 63;
    const std::uint32_t base = 64u * w;
    while (edges != 0) {
      const auto at = static_cast<std::uint32_t>(__builtin_ctzll(edges));
      edges &= edges - 1u;
      if ((r >> at & 1u) != 0) {
        first = base + at;
      } else {
        run(first, base + at - 1u);
      }
    }
  }
  if (before != 0) run(first, 64u * hi + 63u);
}

}  // namespace edgecut

#endif  // EDGECUT_CROP_WORD_RUNS_H_
