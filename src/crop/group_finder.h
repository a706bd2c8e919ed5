#ifndef EDGECUT_CROP_GROUP_FINDER_H_
#define EDGECUT_CROP_GROUP_FINDER_H_

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

#include "crop/crop.h"
#include "crop/pixel_crop.h"

namespace edgecut {

// Which groups of content pixels leave the box. A group is a set of content
// pixels that touch by a side or a corner.
struct GroupRules {
  std::uint16_t despeckle = 0;  // groups of at most this many pixels
  bool ignore_edges = false;    // groups on the first or last row or column
};

// The box of the groups that count, from each row's runs of content pixels,
// a row at a time from the top. It keeps only the groups that the last row
// still holds: a group that no run of the next row touches is closed then,
// so memory grows with the runs of a row, never with the rows.
class GroupFinder {
 public:
  // Pixels 0..width-1 (1 or more) of rows first_row..last_row.
  GroupFinder(std::uint32_t width, std::uint32_t first_row,
              std::uint32_t last_row, const GroupRules& rules);

  // Starts the row after the last (first_row at first), which the second
  // pass may begin decoding at `start`.
  void begin_row(const RowStart& start) {
    assert(!in_row);
    in_row = true;
    row_start = start;
    row = start.row;
  }

  // One run of content pixels first_x..last_x of the row, inclusive; runs
  // come left to right with background between them.
  void add_run(std::uint32_t first_x, std::uint32_t last_x) {
    assert(in_row && first_x <= last_x && last_x < width);
    set_bits(cur_bits.data(), first_x, last_x);
    cur_lo = std::min(cur_lo, first_x / 64u);
    cur_hi = std::max(cur_hi, last_x / 64u);
  }

  // The row's content as bits, pixel x at bit x mod 64 of word x div 64:
  // words low..high of `words`, none set at or past the width.
  void add_words(const std::uint64_t* words, std::uint32_t low,
                 std::uint32_t high) {
    assert(in_row && low <= high && high <= (width - 1u) / 64u);
    std::uint64_t* const c = cur_bits.data();
    for (std::uint32_t w = low; w <= high; ++w) c[w] |= words[w];
    cur_lo = std::min(cur_lo, low);
    cur_hi = std::max(cur_hi, high);
  }

  // Joins the row's runs to the groups they touch and closes the groups
  // they do not.
  void end_row() {
    assert(in_row);
    if (count == 0 && cur_lo > cur_hi && above_lo > above_hi && open == 1) {
      // A row of background under another: nothing to join or close.
      in_row = false;
      ++row;
      return;
    }
    join_row();
  }

  // Closes every group still open. A group open after last_row touches the
  // bottom edge; one open after a row before it (the data ended) does not.
  void finish();

  // The box of the counted groups, with where its first row starts; empty,
  // with the data's start, when no group counts.
  const PixelBox& box() const { return found; }
  const RowStart& first_row_start() const { return found_start; }

 private:
  // A row's runs: 12 bytes a run, and a row holds at most one run in two
  // pixels. The vectors only grow, within what was reserved.
  struct Span {
    std::uint32_t first_x;
    std::uint32_t last_x;
  };
  struct Runs {
    std::vector<Span> span;
    std::vector<std::uint32_t> group;
  };
  // 16 bytes. The count saturates at one past the despeckle limit; where
  // the first row starts is an index into `starts`, whose order is the
  // rows' order, so the earlier of two starts is the smaller index.
  struct Group {
    std::uint32_t first_x;
    std::uint32_t last_x;
    std::uint32_t count;
    std::uint16_t start;
    std::uint8_t edge;  // touches the first row, column or last column
    std::uint8_t seen;  // this row holds it
  };
  // Where a row starts: 16 bytes where a RowStart takes 24.
  struct Start {
    std::uint64_t offset;
    std::uint16_t row;
    std::uint16_t run_remaining;
    std::int16_t run_value;
  };

  // Sets pixels first_x..last_x of a row's bits.
  static void set_bits(std::uint64_t* words, std::uint32_t first_x,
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

  void push_run(std::uint32_t first_x, std::uint32_t last_x) {
    if (count + 1u == this_row.span.size()) grow();
    this_row.span[count] = Span{first_x, last_x};
    ++count;
  }
  void grow();
  void join_row();
  std::uint32_t root(std::uint32_t g);
  bool settle_words(std::uint32_t low, std::uint32_t high);
  void cut_runs(const std::uint64_t* c, const std::uint64_t* out,
                std::uint32_t lo, std::uint32_t hi);
  bool runs_pair_up() const;
  bool join_runs();
  template <bool kLean>
  void close_and_pack(bool paired);
  void settle_runs(const std::uint32_t* index);
  void close(const Group& g, std::uint32_t last_row, bool at_bottom);
  void absorb(const Group& g);
  void count_box(const Group& g, std::uint32_t last_row);
  void pack_starts();

  const std::uint32_t width;
  const std::uint32_t top;
  const std::uint32_t bottom;
  const std::uint32_t cap;  // counts saturate here: one past despeckle
  const bool ignore_edges;
  // The most runs a row holds; the index past every group, which stands
  // for none: joined to a group it gives the group, with no branch.
  const std::uint32_t most;
  const std::uint32_t none;

  std::uint32_t row;  // the row being read
  bool in_row = false;
  RowStart row_start;  // where it starts

  // Both rows' pixels as bits, and those of the settled group: with -e the
  // groups on an edge, which never count, else those past the despeckle
  // limit, which always do. Such a group's fate is known, so it is one
  // group, group 0, and a run that joins it is only bits: a pixel of this
  // row is in it when the last row's settled pixels reach it through the
  // two rows' pixels (`reach`). Words past lo..hi are 0 (none: lo > hi).
  std::vector<std::uint64_t> cur_bits;
  std::vector<std::uint64_t> above_bits;
  std::vector<std::uint64_t> settled_cur;
  std::vector<std::uint64_t> settled_above;
  std::vector<std::uint64_t> reach;
  std::uint32_t cur_lo = 0xFFFFFFFF;
  std::uint32_t cur_hi = 0;
  std::uint32_t above_lo = 0xFFFFFFFF;
  std::uint32_t above_hi = 0;
  // This row's settled pixels' first and last column.
  std::uint32_t settled_first = 0xFFFFFFFF;
  std::uint32_t settled_last = 0;
  bool above_settled = false;  // the last row holds settled pixels
  // Groups keep only their edge and whether a row holds them: the box can
  // grow only downwards (see join_row).
  bool lean = false;

  // The runs of the groups not settled: those of the last row, then a
  // sentinel, and this row's.
  Runs above;
  std::size_t above_count = 0;
  Runs this_row;
  std::size_t count = 0;
  // Groups 1..open-1 are the open ones; this row's new ones follow. At
  // most one a run two rows hold (see the constructor), reserved up front
  // so that none ever moves or holds two copies.
  std::vector<Group> groups;
  std::vector<std::uint32_t> parent;  // union-find: a root is its own
  std::uint32_t open = 1;
  // Where the open groups' first rows start, in row order; packed when it
  // doubles, so it holds at most about twice as many as there are groups.
  std::vector<Start> starts;
  std::vector<std::uint16_t> start_index;  // scratch for the packing
  std::size_t pack_at = 64;

  PixelBox found;
  RowStart found_start;
};

}  // namespace edgecut

#endif  // EDGECUT_CROP_GROUP_FINDER_H_
