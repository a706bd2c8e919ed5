#include "crop/group_finder.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

namespace edgecut {
namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFF;

}  // namespace

// Past every pixel: no run reaches it.
const GroupFinder::Run GroupFinder::kSentinel = {0xFFFFFFF0, 0xFFFFFFF0, 0};

GroupFinder::GroupFinder(std::uint32_t width_px, std::uint32_t first_row,
                         std::uint32_t last_row, const GroupRules& rules)
    : width(width_px),
      top(first_row),
      bottom(last_row),
      cap(std::uint32_t{rules.despeckle} + 1u),
      ignore_edges(rules.ignore_edges),
      row(first_row) {
  assert(width >= 1);
  // A row holds at most one run in two pixels; reserving that much up front
  // costs address space only, and spares the copies of a growing vector.
  const std::size_t most = width / 2u + 1u;
  above.reserve(most + 1u);
  runs.reserve(most + 1u);
  groups.reserve(2 * most);
  parent.reserve(2 * most);
  seen.reserve(2 * most);
  above.push_back(kSentinel);
  found_start.row = first_row;
}

void GroupFinder::begin_row(const RowStart& start) {
  assert(!in_row);
  in_row = true;
  row_start = start;
  row = start.row;
  next_above = 0;
}

std::uint32_t GroupFinder::root(std::uint32_t g) {
  while (parent[g] != g) {
    parent[g] = parent[parent[g]];  // path halving
    g = parent[g];
  }
  return g;
}

// The lower index stays the root, and takes in the other's count and box.
std::uint32_t GroupFinder::join(std::uint32_t a, std::uint32_t b) {
  if (a == b) return a;
  if (b < a) std::swap(a, b);
  Group& into = groups[a];
  const Group& from = groups[b];
  into.count = std::min(cap, into.count + from.count);
  into.first_x = std::min(into.first_x, from.first_x);
  into.last_x = std::max(into.last_x, from.last_x);
  if (from.first_row < into.first_row) {
    into.first_row = from.first_row;
    into.start_offset = from.start_offset;
    into.start_remaining = from.start_remaining;
    into.start_value = from.start_value;
  }
  parent[b] = a;
  return a;
}

void GroupFinder::add_run(std::uint32_t first_x, std::uint32_t last_x) {
  assert(in_row && first_x <= last_x && last_x < width);
  assert(runs.empty() || runs.back().last_x + 1u < first_x);
  // Runs above touch this one when they reach one pixel past either end;
  // the sentinel after them ends both loops.
  const Run* const a = above.data();
  std::uint32_t* const up = parent.data();
  std::size_t k = next_above;
  while (a[k].last_x + 1u < first_x) ++k;
  std::uint32_t g = kNone;
  const std::size_t first_touch = k;
  for (; a[k].first_x <= last_x + 1u; ++k) {
    std::uint32_t r = a[k].group;
    while (up[r] != r) r = up[r] = up[up[r]];  // path halving
    g = g == kNone ? r : join(g, r);
  }
  // Only the last run touched can reach past this run, to the next one.
  next_above = k > first_touch && a[k - 1].last_x > last_x ? k - 1 : k;

  const std::uint32_t pixels = last_x - first_x + 1u;
  if (g == kNone) {
    g = static_cast<std::uint32_t>(groups.size());
    Group n;
    n.start_offset = row_start.offset;
    n.first_x = first_x;
    n.last_x = last_x;
    n.count = std::min(cap, pixels);
    n.first_row = static_cast<std::uint16_t>(row);
    n.start_remaining = row_start.state.run_remaining;
    n.start_value = static_cast<std::uint8_t>(row_start.state.run_value);
    groups.push_back(n);
    parent.push_back(g);
    seen.push_back(0);
  } else {
    Group& into = groups[g];
    into.count = std::min(cap, into.count + pixels);
    into.first_x = std::min(into.first_x, first_x);
    into.last_x = std::max(into.last_x, last_x);
  }
  runs.push_back(Run{first_x, last_x, g});
}

void GroupFinder::close(const Group& g, std::uint32_t last_row,
                        bool at_bottom) {
  if (g.count < cap) return;
  if (ignore_edges && (at_bottom || g.first_row == top || g.first_x == 0 ||
                       g.last_x == width - 1u)) {
    return;
  }
  if (found.empty() || g.first_row < found.first_row) {
    found_start.offset = g.start_offset;
    found_start.state.run_remaining = g.start_remaining;
    found_start.state.run_value = g.start_remaining != 0 ? g.start_value : -1;
    found_start.row = g.first_row;
    found.first_row = g.first_row;
  }
  found.first_x = std::min(found.first_x, g.first_x);
  found.last_x = std::max(found.last_x, g.last_x);
  found.last_row = std::max<std::uint16_t>(
      found.last_row, static_cast<std::uint16_t>(last_row));
}

void GroupFinder::end_row() {
  assert(in_row);
  in_row = false;
  // Mark the groups this row holds; `seen` keeps row + 1 so that 0 is never
  // a row's mark.
  const std::uint32_t mark = row + 1u;
  for (Run& r : runs) {
    r.group = root(r.group);
    seen[r.group] = mark;
  }
  // Close the groups the row left, and pack those it holds to the front,
  // each root's new index in `parent` (no root is looked up again).
  std::uint32_t open = 0;
  for (std::uint32_t i = 0; i < groups.size(); ++i) {
    if (parent[i] != i) continue;
    if (seen[i] != mark) {
      close(groups[i], row - 1u, false);
      continue;
    }
    groups[open] = groups[i];
    parent[i] = open++;
  }
  for (Run& r : runs) r.group = parent[r.group];
  groups.resize(open);
  parent.resize(open);
  seen.resize(open);
  for (std::uint32_t i = 0; i < open; ++i) {
    parent[i] = i;
    seen[i] = 0;
  }
  above.swap(runs);
  above.push_back(kSentinel);
  runs.clear();
  ++row;
}

void GroupFinder::finish() {
  if (in_row) end_row();
  // `row` is one past the last row read.
  const bool at_bottom = row == bottom + 1u;
  for (const Group& g : groups) close(g, row - 1u, at_bottom);
  groups.clear();
  parent.clear();
  seen.clear();
  above.clear();
}

}  // namespace edgecut
