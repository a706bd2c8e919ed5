#include "crop/group_finder.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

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
      none(width_px / 2u + 1u),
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
  groups.reserve(most);
  parent.resize(most + 1u);
  parent[none] = none;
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

void GroupFinder::begin_row(const RowStart& start) {
  assert(!in_row);
  in_row = true;
  row_start = start;
  row = start.row;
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
// gathered later, in one pass (close_and_pack).
void GroupFinder::join_runs() {
  const Span* const a_span = above.span.data();
  const std::uint32_t* const a_group = above.group.data();
  const Span* const c_span = this_row.span.data();
  std::uint32_t* const c_group = this_row.group.data();
  std::uint32_t* const up = parent.data();
  const std::uint32_t no_group = none;
  const std::size_t n = count;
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
}

// Gives each run its group's root, a new group for a run that touched
// none, and adds the run's pixels to it; then folds each joined group into
// its root (which comes before it), from the last group back, so that a
// root is whole when it is reached and is closed there if this row does not
// hold it; last, packs the groups this row holds to the front.
void GroupFinder::close_and_pack() {
  std::uint32_t* const c_group = this_row.group.data();
  const Span* const c_span = this_row.span.data();
  const std::size_t n = count;
  std::uint32_t next = open;
  if (n != 0) {
    const std::size_t needed = std::min<std::size_t>(most, next + n);
    if (groups.size() < needed) groups.resize(needed);
    // Locals: the stores below could otherwise be the members' own.
    const auto start = static_cast<std::uint16_t>(starts.size() - 1u);
    const std::uint32_t first_row = row == top ? 1u : 0u;
    const std::uint32_t saturate = cap;
    const std::uint32_t last_column = width - 1u;
    const std::uint32_t no_group = none;
    Group* const gs = groups.data();
    std::uint32_t* const up = parent.data();
    for (std::size_t i = 0; i < n; ++i) {
      std::uint32_t g = c_group[i];
      while (up[g] != g) {
        up[g] = up[up[g]];
        g = up[g];
      }
      const auto fresh = static_cast<std::uint32_t>(g == no_group);
      const std::uint32_t keep = fresh - 1u;  // all ones: not fresh
      g = (g & keep) | (next & ~keep);
      next += fresh;
      Group& into = gs[g];
      up[g] = g;
      const std::uint32_t first_x = c_span[i].first_x;
      const std::uint32_t last_x = c_span[i].last_x;
      into.first_x = std::min((into.first_x & keep) | (kPast & ~keep), first_x);
      into.last_x = std::max(into.last_x & keep, last_x);
      into.count =
          std::min(saturate, (into.count & keep) + (last_x - first_x + 1u));
      into.start =
          static_cast<std::uint16_t>((into.start & keep) | (start & ~keep));
      const std::uint32_t edge =
          first_row | static_cast<std::uint32_t>(first_x == 0) |
          static_cast<std::uint32_t>(last_x == last_column);
      into.edge = static_cast<std::uint8_t>((into.edge & keep) | edge);
      into.seen = 1;
      c_group[i] = g;
    }
  }
  std::uint32_t* const up = parent.data();
  for (std::uint32_t s = next; s-- > 0;) {
    const Group& g = groups[s];
    const std::uint32_t to = root(s);
    if (to != s) {
      Group& into = groups[to];
      into.first_x = std::min(into.first_x, g.first_x);
      into.last_x = std::max(into.last_x, g.last_x);
      into.count = std::min(cap, into.count + g.count);
      into.start = std::min(into.start, g.start);
      into.edge = static_cast<std::uint8_t>(into.edge | g.edge);
    } else if (g.seen == 0) {
      close(g, row - 1u, false);
    }
  }
  std::uint32_t kept = 0;
  Group* const gs = groups.data();
  for (std::uint32_t s = 0; s < next; ++s) {
    Group g = gs[s];
    const auto keep =
        static_cast<std::uint32_t>(up[s] == s) & std::uint32_t{g.seen};
    g.seen = 0;
    gs[kept] = g;
    up[s] = kept;
    kept += keep;
  }
  for (std::size_t i = 0; i < n; ++i) c_group[i] = up[c_group[i]];
  for (std::uint32_t k = 0; k < kept; ++k) up[k] = k;
  open = kept;
}

void GroupFinder::close(const Group& g, std::uint32_t last_row,
                        bool at_bottom) {
  if (g.count < cap) return;
  if (ignore_edges && (at_bottom || g.edge != 0)) return;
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
  for (std::uint32_t k = 0; k < open; ++k) start_index[groups[k].start] = 1;
  std::uint16_t live = 0;
  for (std::size_t s = 0; s < starts.size(); ++s) {
    if (start_index[s] == 0) continue;
    starts[live] = starts[s];
    start_index[s] = live++;
  }
  starts.resize(live);
  for (std::uint32_t k = 0; k < open; ++k) {
    groups[k].start = start_index[groups[k].start];
  }
  pack_at = std::max<std::size_t>(64, 2u * std::size_t{live});
}

void GroupFinder::end_row() {
  assert(in_row);
  in_row = false;
  if (count != 0) {
    starts.push_back(
        Start{row_start.offset, static_cast<std::uint16_t>(row_start.row),
              row_start.state.run_remaining,
              static_cast<std::int16_t>(row_start.state.run_value)});
    join_runs();
  }
  close_and_pack();
  if (starts.size() >= pack_at) pack_starts();
  std::swap(above, this_row);
  above.span[count] = Span{kPast, kPast};
  above.group[count] = none;
  count = 0;
  ++row;
}

void GroupFinder::finish() {
  if (in_row) end_row();
  // `row` is one past the last row read.
  const bool at_bottom = row == bottom + 1u;
  for (std::uint32_t k = 0; k < open; ++k) {
    close(groups[k], row - 1u, at_bottom);
  }
  open = 0;
  starts.clear();
}

}  // namespace edgecut
