#ifndef EDGECUT_CROP_RUN_SINK_H_
#define EDGECUT_CROP_RUN_SINK_H_

#include <cstdint>

namespace edgecut {

// Takes an image's content pixels as runs, row after row from the top,
// whatever found them: add_run for each stretch of content pixels of the row
// (first_x to last_x, both in it), left to right and apart, then end_row,
// for every row, with runs or without.
class RunSink {
 public:
  virtual ~RunSink() = default;
  virtual void add_run(std::uint32_t first_x, std::uint32_t last_x) = 0;
  virtual void end_row() = 0;
};

}  // namespace edgecut

#endif  // EDGECUT_CROP_RUN_SINK_H_
