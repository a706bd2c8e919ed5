#ifndef EDGECUT_CROP_WORD_RUNS_H_
#define EDGECUT_CROP_WORD_RUNS_H_

#include <algorithm>
#include <cstdint>
#include <vector>

namespace edgecut {

// A row's runs of content pixels gathered as words (pixel x at bit x mod 64
// of word x div 64), the form the thumbnail takes, for a pass that finds
// runs: add_run for each run of the row, then take_row.
class RunWords {
 public:
  // Pixels 0..width-1.
  explicit RunWords(std::uint32_t width) : words(width / 64u + 1u, 0) {}

  // Pixels first_x..last_x, inside the width.
  void add_run(std::uint32_t first_x, std::uint32_t last_x) {
    const std::uint32_t a = first_x / 64u;
    const std::uint32_t b = last_x / 64u;
    const std::uint64_t from = ~std::uint64_t{0} << (first_x % 64u);
    const std::uint64_t to = ~std::uint64_t{0} >> (63u - last_x % 64u);
    if (a == b) {
      words[a] |= from & to;
    } else {
      words[a] |= from;
      std::fill(words.begin() + a + 1u, words.begin() + b, ~std::uint64_t{0});
      words[b] |= to;
    }
    low = std::min(low, a);
    high = std::max(high, b);
  }

  // take(words, low, high) when the row has content, and its words back to
  // zero.
  template <typename Take>
  void take_row(Take take) {
    if (low > high) return;
    take(words.data(), low, high);
    std::fill(words.begin() + low, words.begin() + high + 1u, std::uint64_t{0});
    low = 0xFFFFFFFF;
    high = 0;
  }

 private:
  std::vector<std::uint64_t> words;
  std::uint32_t low = 0xFFFFFFFF;
  std::uint32_t high = 0;
};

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
