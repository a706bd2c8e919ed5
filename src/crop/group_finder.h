#ifndef EDGECUT_CROP_GROUP_FINDER_H_
#define EDGECUT_CROP_GROUP_FINDER_H_

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <vector>

#include "crop/crop.h"
#include "crop/pixel_crop.h"
#include "crop/thumbnail.h"

namespace edgecut {

// Which groups of content pixels leave the box. A group is a set of content
// pixels that touch by a side or a corner.
struct GroupRules {
  std::uint16_t despeckle = 0;  // groups of at most this many pixels
  bool ignore_edges = false;    // groups on the first or last row or column
};

// The box of the groups that count, from each row's content pixels, a row
// at a time from the top: a union-find over the rows' runs. It keeps only
// the groups that the last row still holds: a group that no run of the next
// row touches is closed then, so memory grows with the runs of a row, never
// with the rows.
class GroupFinder {
 public:
  // Pixels 0..width-1 (1 or more) of rows first_row..last_row.
  GroupFinder(std::uint32_t width, std::uint32_t first_row,
              std::uint32_t last_row, const GroupRules& rules);

  // Marks each group left out on the thumbnail too (a review's), with the
  // rows counted from first_row.
  void mark_dropped_on(Thumbnail* thumbnail) { marks = thumbnail; }

  // Starts the row after the last (first_row at first), which the second
  // pass may begin decoding at `start`.
  void begin_row(const RowStart& start) {
    assert(!in_row);
    in_row = true;
    row_start = start;
    row_started = false;
    row = start.row;
  }

  // One run of content pixels first_x..last_x of the row, inclusive; runs
  // come left to right with background between them.
  void add_run(std::uint32_t first_x, std::uint32_t last_x);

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
  void end_row();

  // Closes every group still open. A group open after last_row touches the
  // bottom edge; one open after a row before it (the data ended) does not.
  void finish();

  // The box of the counted groups, with where its first row starts; empty,
  // with the data's start, when no group counts.
  const PixelBox& box() const { return found; }
  const RowStart& first_row_start() const { return found_start; }

 private:
  struct Run {
    std::uint32_t first_x;
    std::uint32_t last_x;
    std::uint32_t group;
  };
  // The count saturates at one past the despeckle limit; where the first
  // row starts is an index into `starts`, whose order is the rows' order, so
  // the earlier of two starts is the smaller index.
  struct Group {
    std::uint32_t first_x;
    std::uint32_t last_x;
    std::uint32_t count;
    std::uint32_t start;
    bool edge;  // touches the first row, first column or last column
    bool seen;  // this row holds it
  };

  std::uint32_t unite(std::uint32_t a, std::uint32_t b);
  void settle(std::uint32_t g);
  void settle_by_bits(std::uint32_t lo, std::uint32_t hi);
  void cut_runs(std::uint32_t lo, std::uint32_t hi, const std::uint64_t* out);
  void join_runs();
  void close_and_pack();
  void close(const Group& g, std::uint32_t last_row, bool at_bottom);
  void count_box(const Group& g, std::uint32_t last_row);
  void drop(const Group& g, std::uint32_t last_row);
  void mark_settled_row();
  void pack_starts();

  const std::uint32_t width;
  const std::uint32_t top;
  const std::uint32_t bottom;
  const std::uint32_t cap;  // counts saturate here: one past despeckle
  const bool ignore_edges;

  std::uint32_t row;  // the row being read
  bool in_row = false;
  RowStart row_start;        // where it starts
  bool row_started = false;  // row_start is the last of `starts`

  // Both rows' content as bits, and the pixels of the settled group in each
  // (see settle_by_bits). Words past lo..hi are 0 (none: lo > hi).
  std::vector<std::uint64_t> cur_bits;
  std::vector<std::uint64_t> above_bits;
  std::vector<std::uint64_t> settled_cur;
  std::vector<std::uint64_t> settled_above;
  std::vector<std::uint64_t> reach;
  std::uint32_t cur_lo = 0xFFFFFFFF;
  std::uint32_t cur_hi = 0;
  std::uint32_t above_lo = 0xFFFFFFFF;
  std::uint32_t above_hi = 0;
  bool cur_settled = false;  // this row holds settled pixels
  bool above_settled = false;

  // The runs of the last row and of this one that are in open groups; the
  // last row's end with a run past every pixel.
  std::vector<Run> above;
  std::vector<Run> runs;
  // Group 0 is the settled one; 1..open-1 are open, those the last row
  // holds, then those this row opens; parent[g] == g for a root. The
  // vectors only grow, to the most groups a row has had open.
  std::vector<Group> groups;
  std::vector<std::uint32_t> parent;
  std::uint32_t open = 1;
  // Where the open groups' first rows start, in row order; packed when it
  // doubles, so it holds at most about twice as many as there are groups.
  std::vector<RowStart> starts;
  std::vector<std::uint32_t> start_index;  // scratch for the packing
  std::size_t pack_at = 64;

  PixelBox found;
  RowStart found_start;
  Thumbnail* marks = nullptr;
};

}  // namespace edgecut

#endif  // EDGECUT_CROP_GROUP_FINDER_H_
