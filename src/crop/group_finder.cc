#include "crop/group_finder.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <type_traits>

#include "crop/word_runs.h"

namespace edgecut {
namespace {

// Past every pixel: no run reaches it.
constexpr std::uint32_t kPast = 0xFFFFFFF0;

}  // namespace

// A row holds at most one run in two pixels, and the groups open while a
// row is read (those the last row holds, and those this row opens) are held
// by runs at least a pixel apart too. Reserving that much costs address
// space only; the entries are made as they are needed, but for the links.
GroupFinder::GroupFinder(std::uint32_t width_px, std::uint32_t first_row,
                         std::uint32_t last_row, const GroupRules& rules)
    : width(width_px),
      top(first_row),
      bottom(last_row),
      cap(std::uint32_t{rules.despeckle} + 1u),
      ignore_edges(rules.ignore_edges),
      most(width_px / 2u + 1u),
      none(width_px / 2u + 2u),
      row(first_row) {
  assert(width >= 1);
  for (Runs* r : {&above, &this_row}) {
    r->span.reserve(most + 1u);
    r->group.reserve(most + 1u);
    r->span.resize(1);
    r->group.resize(1);
  }
  above.span[0] = Span{kPast, kPast};
  above.group[0] = none;
  // Group 0, the settled one, and the open groups; its fields are never
  // read but its start, kept a valid index.
  groups.reserve(most + 1u);
  groups.resize(1);
  groups[0] = Group{kPast, 0, 0, 0, 0, 0};
  parent.resize(none + 1u);
  parent[0] = 0;
  parent[none] = none;
  // A spare word past the last: the walks over a row read one.
  const std::size_t words = (width - 1u) / 64u + 2u;
  for (auto* v : {&cur_bits, &above_bits, &settled_cur, &settled_above, &reach})
    v->assign(words, 0);
  found_start.row = first_row;
}

void GroupFinder::grow() {
  const std::size_t n = std::min<std::size_t>(
      most + 1u, std::max<std::size_t>(256, 2 * this_row.span.size()));
  for (Runs* r : {&above, &this_row}) {
    r->span.resize(n);
    r->group.resize(n);
  }
}

std::uint32_t GroupFinder::root(std::uint32_t g) {
  std::uint32_t* const up = parent.data();
  while (up[g] != g) {
    up[g] = up[up[g]];  // path halving
    g = up[g];
  }
  return g;
}

// Walks the last row's runs and this row's together, each step passing the
// one that ends first, and links the groups of each pair that touch. On a
// random page which run ends first, and whether two runs touch, are coin
// tosses, so a step is written without branches but the root's lookup. The
// lower index becomes the root: the oldest group of a page stays one, and
// the runs that hold it need no lookup. No group is the highest index of
// all, so joining it gives the other group; the link that records makes it
// point anywhere, which nothing reads. The groups' counts and boxes are
// gathered later, in one pass (close_and_pack). True when the runs paired
// up one to one (runs_pair_up): then none opens a group.
bool GroupFinder::join_runs() {
  const Span* const a_span = above.span.data();
  const std::uint32_t* const a_group = above.group.data();
  const Span* const c_span = this_row.span.data();
  std::uint32_t* const c_group = this_row.group.data();
  std::uint32_t* const up = parent.data();
  const std::uint32_t no_group = none;
  const std::size_t n = count;
  if (runs_pair_up()) {
    // Each run joins the group of the run above it, and no two join.
    for (std::size_t k = 0; k < n; ++k) c_group[k] = root(a_group[k]);
    return true;
  }
  std::size_t i = 0;
  std::size_t j = 0;
  std::uint32_t label = no_group;  // the run's group so far, a root
  while (i < n) {
    const Span cur = c_span[i];
    const Span over = a_span[j];
    const std::uint32_t first_x = cur.first_x;
    const std::uint32_t last_x = cur.last_x;
    const std::uint32_t over_first_x = over.first_x;
    const std::uint32_t over_last_x = over.last_x;
    // Touching by a side or a corner: within one pixel of either end.
    const std::uint32_t touch =
        static_cast<std::uint32_t>(over_first_x <= last_x + 1u) &
        static_cast<std::uint32_t>(first_x <= over_last_x + 1u);
    std::uint32_t r = a_group[j];
    while (up[r] != r) {
      up[r] = up[up[r]];
      r = up[r];
    }
    // Masks, not selections, which the compiler makes branches.
    const std::uint32_t other = label ^ ((r ^ label) & (0u - touch));
    const std::uint32_t lo = other < label ? other : label;
    const std::uint32_t hi = other < label ? label : other;
    up[hi] = lo;  // one group: a no-op
    c_group[i] = lo;
    // Only the run that ends first can touch nothing further on.
    const auto over_first = static_cast<std::uint32_t>(over_last_x < last_x);
    j += over_first;
    i += over_first ^ 1u;
    const std::uint32_t stay = 0u - over_first;
    label = (lo & stay) | (no_group & ~stay);
  }
  up[no_group] = no_group;
  return false;
}

// Whether this row's runs and the last row's pair up one to one, run k
// touching run k above and no other: most rows of a page of glyphs, where a
// stroke goes on down. The test has no step that waits for the one before,
// as the walk's lookups do.
bool GroupFinder::runs_pair_up() const {
  const std::size_t n = count;
  if (n != above_count) return false;
  const Span* const a = above.span.data();
  const Span* const c = this_row.span.data();
  for (std::size_t k = 0; k < n; ++k) {
    // Touching by a side or a corner, and not reaching the next run of the
    // other row (the last row's list ends past every pixel).
    const bool touch =
        a[k].first_x <= c[k].last_x + 1u && c[k].first_x <= a[k].last_x + 1u;
    const bool apart = a[k + 1].first_x > c[k].last_x + 1u &&
                       (k + 1 == n || c[k + 1].first_x > a[k].last_x + 1u);
    if (!(touch && apart)) return false;
  }
  return true;
}

// Gives each run its group's root, a new group for a run that touched
// none, and adds the run's pixels to it; then folds each joined group into
// its root (which comes before it), from the last group back, so that a
// root is whole when it is reached and is closed there if this row does not
// hold it; last, packs the groups this row holds to the front and the runs
// after them (settle_runs). Lean, a group keeps only whether it touches an
// edge and whether this row holds it. Paired: no run opens a group.
template <bool kLean>
void GroupFinder::close_and_pack(bool paired) {
  std::uint32_t* const c_group = this_row.group.data();
  const Span* const c_span = this_row.span.data();
  const std::size_t n = count;
  std::uint32_t next = open;
  if (n != 0) {
    const std::size_t needed = std::min<std::size_t>(most + 1u, next + n);
    if (groups.size() < needed) groups.resize(needed);
    // Locals: the stores below could otherwise be the members' own.
    const auto start = static_cast<std::uint16_t>(starts.size() - 1u);
    const std::uint32_t first_row = row == top ? 1u : 0u;
    const std::uint32_t saturate = cap;
    const std::uint32_t last_column = width - 1u;
    const std::uint32_t no_group = none;
    Group* const gs = groups.data();
    std::uint32_t* const up = parent.data();
    // Most rows of a page of glyphs open no group: their runs then take
    // the loop without the masks for a new one.
    bool any_fresh = false;
    if (!paired) {
      for (std::size_t i = 0; i < n; ++i) any_fresh |= c_group[i] == no_group;
    }
    const auto take_runs = [&](auto may_be_fresh) {
      for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t g = c_group[i];
        while (up[g] != g) {
          up[g] = up[up[g]];
          g = up[g];
        }
        const auto fresh = static_cast<std::uint32_t>(
            decltype(may_be_fresh)::value && g == no_group);
        const std::uint32_t keep = fresh - 1u;  // all ones: not fresh
        g = (g & keep) | (next & ~keep);
        next += fresh;
        Group& into = gs[g];
        up[g] = g;
        const std::uint32_t first_x = c_span[i].first_x;
        const std::uint32_t last_x = c_span[i].last_x;
        if (!kLean) {
          into.first_x =
              std::min((into.first_x & keep) | (kPast & ~keep), first_x);
          into.last_x = std::max(into.last_x & keep, last_x);
          into.count =
              std::min(saturate, (into.count & keep) + (last_x - first_x + 1u));
          into.start =
              static_cast<std::uint16_t>((into.start & keep) | (start & ~keep));
        }
        const std::uint32_t edge =
            first_row | static_cast<std::uint32_t>(first_x == 0) |
            static_cast<std::uint32_t>(last_x == last_column);
        into.edge = static_cast<std::uint8_t>((into.edge & keep) | edge);
        into.seen = 1;
        c_group[i] = g;
      }
    };
    if (any_fresh) {
      take_runs(std::true_type{});
    } else {
      take_runs(std::false_type{});
    }
  }
  std::uint32_t* const up = parent.data();
  Group* const gs = groups.data();
  // Whether any group is new, joined another, closed or settled: if none
  // is, the groups stay where they are and need no packing.
  bool changed = next != open;
  if (kLean) {
    // On a random page which of these a group is, is a coin toss: masks.
    // Group 0 takes edges too, which nothing reads.
    std::uint32_t closed = 0;  // a group that counts closed
    std::uint32_t moved = 0;
    for (std::uint32_t s = next; s-- > 1;) {
      const std::uint32_t to = root(s);
      const std::uint32_t edge = gs[s].edge;
      const std::uint32_t seen = gs[s].seen;
      gs[to].edge = static_cast<std::uint8_t>(gs[to].edge | edge);
      const auto is_root = static_cast<std::uint32_t>(to == s);
      const std::uint32_t settles =
          is_root & seen & static_cast<std::uint32_t>(edge != 0);
      closed |= is_root & (seen ^ 1u) & static_cast<std::uint32_t>(edge == 0);
      moved |= (is_root ^ 1u) | (seen ^ 1u) | settles;
      up[s] &= settles - 1u;
    }
    if (closed != 0) {
      found.last_row = std::max<std::uint16_t>(
          found.last_row, static_cast<std::uint16_t>(row - 1u));
    }
    changed = changed || moved != 0;
  } else {
    for (std::uint32_t s = next; s-- > 1;) {
      const Group& g = gs[s];
      const std::uint32_t to = root(s);
      if (to == 0) {
        absorb(g);
        changed = true;
      } else if (to != s) {
        Group& into = gs[to];
        into.first_x = std::min(into.first_x, g.first_x);
        into.last_x = std::max(into.last_x, g.last_x);
        into.count = std::min(cap, into.count + g.count);
        into.start = std::min(into.start, g.start);
        into.edge = static_cast<std::uint8_t>(into.edge | g.edge);
        changed = true;
      } else if (g.seen == 0) {
        close(g, row - 1u, false);
        changed = true;
      } else if (ignore_edges ? g.edge != 0 : g.count >= cap) {
        absorb(g);  // settled now: group 0 takes its runs
        up[s] = 0;
        changed = true;
      }
    }
  }
  gs[0].seen = 0;
  if (!changed) {
    // Every group this row holds is its own root at its own index, and
    // none is settled: no run is in group 0.
    for (std::uint32_t s = 1; s < next; ++s) gs[s].seen = 0;
    return;
  }
  // Packs the open groups to 1.., each group's link becoming its new index
  // (0 for the settled ones), through which the runs find theirs.
  std::uint32_t kept = 1;
  for (std::uint32_t s = 1; s < next; ++s) {
    Group g = gs[s];
    const std::uint32_t to = up[s];
    const auto keep =
        static_cast<std::uint32_t>(to == s) & std::uint32_t{g.seen};
    g.seen = 0;
    gs[kept] = g;
    up[s] = kept & (0u - static_cast<std::uint32_t>(to != 0));
    kept += keep;
  }
  settle_runs(up);
  for (std::uint32_t k = 0; k < kept; ++k) up[k] = k;
  open = kept;
}

void GroupFinder::close(const Group& g, std::uint32_t last_row,
                        bool at_bottom) {
  if (lean) {
    // Every count is past the limit, and only the box's last row can grow.
    if (!at_bottom && g.edge == 0) {
      found.last_row = std::max<std::uint16_t>(
          found.last_row, static_cast<std::uint16_t>(last_row));
    }
    return;
  }
  if (g.count < cap) return;
  if (ignore_edges && (at_bottom || g.edge != 0)) return;
  count_box(g, last_row);
}

// A group that joins the settled one: with -e it touches an edge and never
// counts; else it counts, through this row at least.
void GroupFinder::absorb(const Group& g) {
  if (!ignore_edges) count_box(g, row);
}

void GroupFinder::count_box(const Group& g, std::uint32_t last_row) {
  const Start& s = starts[g.start];
  if (found.empty() || s.row < found.first_row) {
    found_start.offset = s.offset;
    found_start.state.run_remaining = s.run_remaining;
    found_start.state.run_value = s.run_value;
    found_start.row = s.row;
    found.first_row = s.row;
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
  std::uint16_t live = 0;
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

// Settles this row's pixels that the last row's settled pixels reach: the
// runs of the two rows' pixels together are exactly the pieces that touch
// across the two rows, so the pieces that hold a settled pixel (or, with -e,
// one on an edge) are filled, rightwards by a carry and leftwards by
// doubling shifts, a word at a time. The rest of the row's pixels are cut
// into runs for the groups still open.
bool GroupFinder::settle_words(std::uint32_t lo, std::uint32_t hi) {
  const std::uint64_t* const a = above_bits.data();
  const std::uint64_t* const c = cur_bits.data();
  const std::uint64_t* const pa = settled_above.data();
  std::uint64_t* const pc = settled_cur.data();
  std::uint64_t* const rch = reach.data();
  const std::uint64_t all = ignore_edges && row == top ? ~std::uint64_t{0} : 0;
  const std::uint32_t last_word = (width - 1u) / 64u;
  std::uint64_t first_seed = 0;
  std::uint64_t last_seed = 0;
  if (ignore_edges) {
    first_seed = c[0] & 1u;
    last_seed = c[last_word] & std::uint64_t{1} << ((width - 1u) % 64u);
  }
  if (!above_settled && (first_seed | last_seed) == 0 &&
      (all == 0 || cur_lo > cur_hi)) {
    // Nothing settled reaches this row (every glyph of a page under -e):
    // its runs are all for the open groups.
    if (cur_lo <= cur_hi) cut_runs(c, nullptr, cur_lo, cur_hi);
    return false;
  }
  std::uint64_t carry = 0;
  for (std::uint32_t w = lo; w <= hi; ++w) {
    const std::uint64_t m = a[w] | c[w];
    const std::uint64_t seeds = pa[w] | (c[w] & all) |
                                (w == 0 ? first_seed : 0) |
                                (w == last_word ? last_seed : 0);
    std::uint64_t sum = 0;
    const bool out = __builtin_add_overflow(m, seeds, &sum);
    const bool on = __builtin_add_overflow(sum, carry, &sum);
    carry = static_cast<std::uint64_t>(out || on);
    rch[w] = (m & ~sum) | seeds;
  }
  std::uint64_t down = 0;  // bit 63: the word above's fill goes on here
  for (std::uint32_t w = hi + 1u; w-- > lo;) {
    const std::uint64_t m = a[w] | c[w];
    std::uint64_t g = rch[w] | (down & m);
    if (((g >> 1) & m & ~g) != 0) {
      std::uint64_t p = m;
      g |= (g >> 1) & p;
      p &= p >> 1;
      g |= (g >> 2) & p;
      p &= p >> 2;
      g |= (g >> 4) & p;
      p &= p >> 4;
      g |= (g >> 8) & p;
      p &= p >> 8;
      g |= (g >> 16) & p;
      p &= p >> 16;
      g |= (g >> 32) & p;
    }
    down = g << 63;
    rch[w] = g;
    const std::uint64_t settled = c[w] & g;
    pc[w] = settled;
    if (settled != 0) {
      const std::uint32_t base = 64u * w;
      if (settled_first == 0xFFFFFFFF) {
        settled_last =
            base + 63u - static_cast<std::uint32_t>(__builtin_clzll(settled));
      }
      settled_first =
          base + static_cast<std::uint32_t>(__builtin_ctzll(settled));
    }
  }
  cut_runs(c, rch, lo, hi);
  return true;
}

// Cuts words lo..hi of `c` into runs, leaving out the pixels of `out`
// (none where it is null).
void GroupFinder::cut_runs(const std::uint64_t* c, const std::uint64_t* out,
                           std::uint32_t lo, std::uint32_t hi) {
  for_each_word_run(
      lo, hi,
      [c, out](std::uint32_t w) {
        return out == nullptr ? c[w] : c[w] & ~out[w];
      },
      [this](std::uint32_t first_x, std::uint32_t last_x) {
        push_run(first_x, last_x);
      });
}

// Gives each run its group's new index, `index` of the old; the runs that
// joined group 0 become settled pixels, the others stay.
void GroupFinder::settle_runs(const std::uint32_t* index) {
  Span* const span = this_row.span.data();
  std::uint32_t* const group = this_row.group.data();
  // The last row's runs are done with here, and their list is as long as
  // this row's: it holds the runs that settle.
  Span* const settled = above.span.data();
  // Which runs are settled is a coin toss on a random page: each run is
  // written to both lists and counted in one.
  std::size_t kept = 0;
  std::size_t to_settle = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Span s = span[i];
    const std::uint32_t g = index[group[i]];
    span[kept] = s;
    group[kept] = g;
    settled[to_settle] = s;
    const auto stays = static_cast<std::size_t>(g != 0);
    kept += stays;
    to_settle += stays ^ 1u;
  }
  count = kept;
  for (std::size_t k = 0; k < to_settle; ++k) {
    set_bits(settled_cur.data(), settled[k].first_x, settled[k].last_x);
  }
  if (to_settle != 0) {
    // Left to right: the first run is the leftmost, the last ends last.
    settled_first = std::min(settled_first, settled[0].first_x);
    settled_last = std::max(settled_last, settled[to_settle - 1u].last_x);
  }
}

void GroupFinder::join_row() {
  in_row = false;
  const std::uint32_t lo = std::min(cur_lo, above_lo);
  const std::uint32_t hi = std::max(cur_hi, above_hi);
  settled_first = 0xFFFFFFFF;
  settled_last = 0;
  const bool reached = lo <= hi && settle_words(lo, hi);
  // The last row's open runs that the settled pixels reach join group 0.
  // Each run's group is a root here, at its own index, or already 0; which
  // runs are reached is a coin toss on a random page: a mask.
  if (reached) {
    const std::uint64_t* const rch = reach.data();
    const Span* const a_span = above.span.data();
    const std::uint32_t* const a_group = above.group.data();
    std::uint32_t* const up = parent.data();
    for (std::size_t j = 0; j < above_count; ++j) {
      const std::uint32_t x = a_span[j].first_x;
      const auto hit =
          static_cast<std::uint32_t>(rch[x / 64u] >> (x % 64u) & 1u);
      up[a_group[j]] &= hit - 1u;
    }
  }
  bool paired = false;  // no run of this row opens a group
  if (count != 0) {
    if (!lean) {
      starts.push_back(
          Start{row_start.offset, static_cast<std::uint16_t>(row_start.row),
                row_start.state.run_remaining,
                static_cast<std::int16_t>(row_start.state.run_value)});
    }
    paired = join_runs();
  }
  if (lean) {
    close_and_pack<true>(paired);
  } else {
    close_and_pack<false>(paired);
    // With -e and no speck limit, once the box reaches from the first
    // column past the edge to the last before it, from the first row past
    // the top, a group that counts can only take it further down: its
    // columns, pixels and first row no longer matter.
    if (ignore_edges && cap == 1 && !found.empty() && found.first_x == 1u &&
        found.last_x + 2u == width && found.first_row == top + 1u) {
      lean = true;
      starts.clear();
    }
  }
  if (!ignore_edges && settled_first <= settled_last) {
    // Group 0 counts: its pixels only widen the box.
    assert(!found.empty());
    found.first_x = std::min(found.first_x, settled_first);
    found.last_x = std::max(found.last_x, settled_last);
    found.last_row = static_cast<std::uint16_t>(row);
  }
  if (starts.size() >= pack_at) pack_starts();
  above_settled = settled_first <= settled_last;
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
  std::swap(above, this_row);
  above_count = count;
  above.span[count] = Span{kPast, kPast};
  above.group[count] = none;
  count = 0;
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
