#ifndef EDGECUT_CROP_GROUP_FINDER_H_
#define EDGECUT_CROP_GROUP_FINDER_H_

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
  void begin_row(const RowStart& start);

  // One run of content pixels first_x..last_x of the row, inclusive; runs
  // come left to right with background between them.
  void add_run(std::uint32_t first_x, std::uint32_t last_x);

  // Closes the groups that the row's runs do not touch.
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
  static const Run kSentinel;
  // A group's pixel count saturates past the despeckle limit; its box's
  // last row is the row before it closes.
  struct Group {
    std::uint64_t start_offset;  // where its first row starts
    std::uint32_t first_x;
    std::uint32_t last_x;
    std::uint32_t count;
    std::uint16_t first_row;
    std::uint16_t start_remaining;
    std::uint8_t start_value;
  };

  std::uint32_t root(std::uint32_t g);
  std::uint32_t join(std::uint32_t a, std::uint32_t b);
  void close(const Group& g, std::uint32_t last_row, bool at_bottom);

  const std::uint32_t width;
  const std::uint32_t top;
  const std::uint32_t bottom;
  const std::uint32_t cap;  // counts saturate here: one past despeckle
  const bool ignore_edges;

  std::uint32_t row;   // the row being read
  RowStart row_start;  // where it starts
  bool in_row = false;
  std::vector<Run> above;      // the last row's runs, by open group
  std::vector<Run> runs;       // this row's
  std::size_t next_above = 0;  // the first run above that may touch the next
  std::vector<Group> groups;   // open, then those this row opened
  std::vector<std::uint32_t> parent;  // union-find over groups
  std::vector<std::uint32_t> seen;    // row + 1 where this row touches it

  PixelBox found;
  RowStart found_start;
};

}  // namespace edgecut

#endif  // EDGECUT_CROP_GROUP_FINDER_H_
