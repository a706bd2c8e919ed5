#include "crop/group_finder.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "crop/word_runs.h"

namespace edgecut {
namespace {

// Past every pixel: no run reaches it.
constexpr std::uint32_t kPast = 0xFFFFFFF0;
// A run's group before it has one.
constexpr std::uint32_t kNone = 0xFFFFFFFF;

// Sets pixels first_x..last_x of a row's bits.
void set_bits(std::uint64_t* words, std::uint32_t first_x,
              std::uint32_t last_x) {
  const std::uint32_t lw = first_x / 64u;
  const std::uint32_t hw = last_x / 64u;
  const std::uint64_t from = ~std::uint64_t{0} << (first_x % 64u);
  const std::uint64_t to = ~std::uint64_t{0} >> (63u - last_x % 64u);
  if (lw == hw) {
    words[lw] |= from & to;
    return;
  }
  words[lw] |= from;
  for (std::uint32_t w = lw + 1u; w < hw; ++w) words[w] = ~std::uint64_t{0};
  words[hw] |= to;
}

// The root of g's group.
inline std::uint32_t find(std::uint32_t* up, std::uint32_t g) {
  while (up[g] != g) {
    up[g] = up[up[g]];  // path halving
    g = up[g];
  }
  return g;
}

}  // namespace

GroupFinder::GroupFinder(std::uint32_t width_px, std::uint32_t first_row,
                         std::uint32_t last_row, const GroupRules& rules)
    : width(width_px),
      top(first_row),
      bottom(last_row),
      cap(std::uint32_t{rules.despeckle} + 1u),
      ignore_edges(rules.ignore_edges),
      row(first_row) {
  assert(width >= 1);
  const std::size_t words = (width - 1u) / 64u + 1u;
  for (auto* v : {&cur_bits, &above_bits, &settled_cur, &settled_above, &reach})
    v->assign(words, 0);
  // A row holds at most one run in two pixels, and as many groups are open
  // (see join_runs), with group 0. Reserving that much costs address space
  // only, and no vector moves as a page's rows fill it.
  const std::size_t most = (std::size_t{width} + 1u) / 2u + 1u;
  above.reserve(most);
  runs.reserve(most);
  groups.reserve(most);
  parent.reserve(most);
  above.push_back(Run{kPast, kPast, 0});
  // Group 0, the settled one: only its link is read.
  groups.push_back(Group{kPast, 0, 0, 0, false, false});
  parent.push_back(0);
  found_start.row = first_row;
}

void GroupFinder::add_run(std::uint32_t first_x, std::uint32_t last_x) {
  assert(in_row && first_x <= last_x && last_x < width);
  set_bits(cur_bits.data(), first_x, last_x);
  cur_lo = std::min(cur_lo, first_x / 64u);
  cur_hi = std::max(cur_hi, last_x / 64u);
}

// Joins two roots under the lower index, so that the settled group, 0,
// stays the root of whatever joins it.
std::uint32_t GroupFinder::unite(std::uint32_t a, std::uint32_t b) {
  if (a == b) return a;
  const std::uint32_t lo = std::min(a, b);
  const std::uint32_t hi = std::max(a, b);
  if (lo == 0) {
    settle(hi);
    return 0;
  }
  parent[hi] = lo;
  Group& into = groups[lo];
  const Group& from = groups[hi];
  into.first_x = std::min(into.first_x, from.first_x);
  into.last_x = std::max(into.last_x, from.last_x);
  into.count = std::min(cap, into.count + from.count);
  into.start = std::min(into.start, from.start);
  into.edge |= from.edge;
  return lo;
}

// A group whose fate is known joins group 0: with -e one on an edge, which
// never counts; else one past the despeckle limit, which counts through this
// row at least.
void GroupFinder::settle(std::uint32_t g) {
  assert(g != 0 && parent[g] == g);
  if (!ignore_edges) {
    count_box(groups[g], row);
  } else if (marks != nullptr) {
    drop(groups[g], row);
  }
  parent[g] = 0;
}

// Each run joins the groups of the last row's runs it touches (by a side or
// a corner: within a pixel of either end), or opens a group.
void GroupFinder::join_runs() {
  const std::size_t n = runs.size();
  // The runs that hold the open groups, the last row's and this row's that
  // touch none of them, are at least a pixel apart: at most one in two
  // pixels, with group 0.
  const std::size_t most = (std::size_t{width} + 1u) / 2u + 1u;
  const std::size_t needed = std::min(open + n, most);
  if (groups.size() < needed) {
    groups.resize(needed);
    parent.resize(needed);
  }
  const Run* a = above.data();
  Run* const cur = runs.data();
  Group* const gs = groups.data();
  std::uint32_t* const up = parent.data();
  const std::uint32_t last_column = width - 1u;
  const std::uint32_t saturate = cap;
  const bool edges = ignore_edges;
  const bool first_row = row == top;
  std::uint32_t next = open;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t first_x = cur[i].first_x;
    const std::uint32_t last_x = cur[i].last_x;
    while (a->last_x + 1u < first_x) ++a;
    const std::uint32_t size = last_x - first_x + 1u;
    const bool edge = (first_x == 0) | (last_x == last_column);
    std::uint32_t g = 0;
    if (a->first_x <= last_x + 1u) {
      g = find(up, a->group);
      for (const Run* k = a + 1; k->first_x <= last_x + 1u; ++k) {
        g = unite(g, find(up, k->group));
      }
      if (g == 0) {
        cur[i].group = 0;
        continue;
      }
      Group& into = gs[g];
      into.first_x = std::min(into.first_x, first_x);
      into.last_x = std::max(into.last_x, last_x);
      into.count = std::min(saturate, into.count + size);
      into.edge |= edge;
      into.seen = true;
    } else {
      if (!row_started) {
        starts.push_back(row_start);
        row_started = true;
      }
      g = next++;
      up[g] = g;
      gs[g] = Group{first_x,
                    last_x,
                    std::min(saturate, size),
                    static_cast<std::uint32_t>(starts.size() - 1u),
                    edge || first_row,
                    true};
    }
    if (edges ? gs[g].edge : gs[g].count >= saturate) {
      settle(g);
      g = 0;
    }
    cur[i].group = g;
  }
  assert(next <= most);
  open = next;
}

// Settles this row's pixels that the last row's settled pixels reach: the
// runs of the two rows' pixels together are exactly the pieces that touch
// across the two rows, so the pieces that hold a settled pixel are filled,
// rightwards by a carry and leftwards by doubling shifts, a word at a time.
// The rest of the row's pixels are cut into runs for the groups still open,
// and the last row's runs in a filled piece settle their groups.
//
// Letter page, -p -d 8, where a glyph's runs settle within a few rows: 14%
// of the time; a book of 60 letter pages, 19%; the random page, two thirds.
void GroupFinder::settle_by_bits(std::uint32_t lo, std::uint32_t hi) {
  const std::uint64_t* const a = above_bits.data();
  const std::uint64_t* const c = cur_bits.data();
  const std::uint64_t* const seeds = settled_above.data();
  std::uint64_t* const fill = reach.data();
  std::uint64_t* const settled = settled_cur.data();
  std::uint64_t carry = 0;
  for (std::uint32_t w = lo; w <= hi; ++w) {
    // Adding a seed to its piece clears the piece from the seed up.
    const std::uint64_t m = a[w] | c[w];
    std::uint64_t sum = 0;
    const bool out = __builtin_add_overflow(m, seeds[w], &sum);
    const bool on = __builtin_add_overflow(sum, carry, &sum);
    carry = static_cast<std::uint64_t>(out || on);
    fill[w] = (m & ~sum) | seeds[w];
  }
  std::uint64_t down = 0;  // bit 63: the fill goes on from the word above
  std::uint64_t any = 0;
  for (std::uint32_t w = hi + 1u; w-- > lo;) {
    const std::uint64_t m = a[w] | c[w];
    std::uint64_t g = fill[w] | (down & m);
    // Book of 60 letter pages, -p -d 8: 10% of the time (letter page 7%): a
    // piece seldom goes on left of its lowest seed, and the doubling waits
    // on each step.
    if (((g >> 1) & m & ~g) != 0) {
      std::uint64_t p = m;
      for (unsigned shift = 1; shift < 64; shift *= 2) {
        g |= (g >> shift) & p;
        p &= p >> shift;
      }
    }
    down = g << 63;
    fill[w] = g;
    settled[w] = c[w] & g;
    any |= settled[w];
  }
  cur_settled = any != 0;
  cut_runs(cur_lo, cur_hi, fill);
  const std::size_t n = above.size() - 1u;
  for (std::size_t j = 0; j < n; ++j) {
    const std::uint32_t x = above[j].first_x;
    if ((fill[x / 64u] >> (x % 64u) & 1u) == 0) continue;
    const std::uint32_t g = find(parent.data(), above[j].group);
    if (g != 0) settle(g);
  }
}

// Cuts the row's words lo..hi into runs, leaving out the pixels of `out`
// (none where it is null).
void GroupFinder::cut_runs(std::uint32_t lo, std::uint32_t hi,
                           const std::uint64_t* out) {
  const std::uint64_t* const c = cur_bits.data();
  for_each_word_run(
      lo, hi,
      [c, out](std::uint32_t w) {
        return out == nullptr ? c[w] : c[w] & ~out[w];
      },
      [this](std::uint32_t first_x, std::uint32_t last_x) {
        runs.push_back(Run{first_x, last_x, kNone});
      });
}

// Gives each run its group's root; a run of group 0 becomes settled pixels.
// Then closes the groups of the last row that this row does not hold and
// packs the open ones to 1.., in their order.
void GroupFinder::close_and_pack() {
  std::uint64_t* const settled = settled_cur.data();
  Run* const cur = runs.data();
  const std::size_t n = runs.size();
  std::size_t kept_runs = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Run r = cur[i];
    const std::uint32_t g = find(parent.data(), r.group);
    if (g == 0) {
      set_bits(settled, r.first_x, r.last_x);
      cur_settled = true;
      continue;
    }
    cur[kept_runs++] = Run{r.first_x, r.last_x, g};
  }
  runs.resize(kept_runs);
  Group* const gs = groups.data();
  std::uint32_t* const up = parent.data();
  std::uint32_t kept = 1;
  for (std::uint32_t s = 1; s < open; ++s) {
    if (up[s] != s) continue;  // joined another group
    Group g = gs[s];
    if (!g.seen) {
      close(g, row - 1u, false);
      continue;
    }
    g.seen = false;
    gs[kept] = g;
    up[s] = kept++;  // its new index, read once below
  }
  for (std::size_t i = 0; i < kept_runs; ++i) cur[i].group = up[cur[i].group];
  for (std::uint32_t k = 0; k < kept; ++k) up[k] = k;
  open = kept;
}

void GroupFinder::close(const Group& g, std::uint32_t last_row,
                        bool at_bottom) {
  if (g.count < cap || (ignore_edges && (at_bottom || g.edge))) {
    if (marks != nullptr) drop(g, last_row);
    return;
  }
  count_box(g, last_row);
}

// What a group had when it was left out: its columns, from its first row.
void GroupFinder::drop(const Group& g, std::uint32_t last_row) {
  marks->mark_dropped(g.first_x, g.last_x, starts[g.start].row - top,
                      last_row - top);
}

// Under -e the pixels that join a settled group are left out as they come.
void GroupFinder::mark_settled_row() {
  const std::uint64_t* const settled = settled_cur.data();
  for_each_word_run(
      cur_lo, cur_hi, [settled](std::uint32_t w) { return settled[w]; },
      [this](std::uint32_t first_x, std::uint32_t last_x) {
        marks->mark_dropped(first_x, last_x, row - top, row - top);
      });
}

void GroupFinder::count_box(const Group& g, std::uint32_t last_row) {
  const RowStart& s = starts[g.start];
  if (found.empty() || s.row < found.first_row) {
    found_start = s;
    found.first_row = static_cast<std::uint16_t>(s.row);
  }
  found.first_x = std::min(found.first_x, g.first_x);
  found.last_x = std::max(found.last_x, g.last_x);
  found.last_row = std::max<std::uint16_t>(
      found.last_row, static_cast<std::uint16_t>(last_row));
}

// Drops the starts that no open group's first row has, keeping their order.
void GroupFinder::pack_starts() {
  start_index.assign(starts.size(), 0);
  for (std::uint32_t k = 1; k < open; ++k) start_index[groups[k].start] = 1;
  std::uint32_t live = 0;
  for (std::size_t s = 0; s < starts.size(); ++s) {
    if (start_index[s] == 0) continue;
    starts[live] = starts[s];
    start_index[s] = live++;
  }
  starts.resize(live);
  for (std::uint32_t k = 1; k < open; ++k) {
    groups[k].start = start_index[groups[k].start];
  }
  pack_at = std::max<std::size_t>(64, 2u * std::size_t{live});
}

void GroupFinder::end_row() {
  assert(in_row);
  in_row = false;
  if (cur_lo > cur_hi && above_lo > above_hi) {
    // Background under background (most rows of a page's margins): no
    // group is open, nothing to join.
    ++row;
    return;
  }
  const std::uint32_t lo = std::min(cur_lo, above_lo);
  const std::uint32_t hi = std::max(cur_hi, above_hi);
  if (cur_lo <= cur_hi) {
    if (above_settled) {
      settle_by_bits(lo, hi);
    } else {
      cut_runs(cur_lo, cur_hi, nullptr);
    }
  }
  join_runs();
  close_and_pack();
  if (cur_settled && ignore_edges && marks != nullptr) mark_settled_row();
  // Without -e this row's settled pixels count, and only widen the box.
  if (cur_settled && !ignore_edges) {
    const std::uint64_t* const settled = settled_cur.data();
    std::uint32_t first_w = cur_lo;
    while (settled[first_w] == 0) ++first_w;
    std::uint32_t last_w = cur_hi;
    while (settled[last_w] == 0) --last_w;
    assert(!found.empty());
    found.first_x = std::min(
        found.first_x, 64u * first_w + static_cast<std::uint32_t>(
                                           __builtin_ctzll(settled[first_w])));
    found.last_x = std::max(
        found.last_x,
        64u * last_w + 63u -
            static_cast<std::uint32_t>(__builtin_clzll(settled[last_w])));
    found.last_row = static_cast<std::uint16_t>(row);
  }
  above_settled = cur_settled;
  cur_settled = false;
  if (starts.size() >= pack_at) pack_starts();
  std::swap(cur_bits, above_bits);
  std::swap(settled_cur, settled_above);
  for (std::uint32_t w = lo; w <= hi; ++w) {
    cur_bits[w] = 0;
    settled_cur[w] = 0;
  }
  above_lo = cur_lo;
  above_hi = cur_hi;
  cur_lo = 0xFFFFFFFF;
  cur_hi = 0;
  std::swap(above, runs);
  above.push_back(Run{kPast, kPast, 0});
  runs.clear();
  ++row;
}

void GroupFinder::finish() {
  if (in_row) end_row();
  // `row` is one past the last row read.
  const bool at_bottom = row == bottom + 1u;
  for (std::uint32_t k = 1; k < open; ++k) {
    close(groups[k], row - 1u, at_bottom);
  }
  open = 1;
  starts.clear();
}

}  // namespace edgecut
