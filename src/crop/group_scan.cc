#include "crop/group_scan.h"

#include <cstdint>

#include "crop/crop.h"
#include "crop/first_pass.h"
#include "crop/run_feed.h"

namespace edgecut {
namespace {

// The finder's runs, each handed on to `also` too when there is one: every
// content run, before any group is left out.
class GroupRuns {
 public:
  GroupRuns(GroupFinder& group_finder, RunSink* also_runs)
      : finder(group_finder), also(also_runs) {}

  void begin_row(const RowStart& start) { finder.begin_row(start); }
  void add_run(std::uint32_t first_x, std::uint32_t last_x) {
    finder.add_run(first_x, last_x);
    if (also != nullptr) also->add_run(first_x, last_x);
  }
  void end_row() {
    finder.end_row();
    if (also != nullptr) also->end_row();
  }
  void finish() { finder.finish(); }
  const PixelBox& box() const { return finder.box(); }
  const RowStart& first_row_start() const { return finder.first_row_start(); }

 private:
  GroupFinder& finder;
  RunSink* also;
};

// The box of every run, and where its first row starts, each run handed on
// to `runs`.
class BoxRuns {
 public:
  explicit BoxRuns(RunSink& to) : runs(to) {}

  void begin_row(const RowStart& start) { row_start = start; }
  void add_run(std::uint32_t first_x, std::uint32_t last_x) {
    if (first_x < first) first = first_x;
    if (last_x > last) last = last_x;
    any = true;
    runs.add_run(first_x, last_x);
  }
  void end_row() {
    runs.end_row();
    if (!any) return;
    any = false;
    const auto y = static_cast<std::uint16_t>(row_start.row);
    if (found.empty()) {
      found.first_row = y;
      found_start = row_start;
    }
    found.first_x = first;
    found.last_x = last;
    found.last_row = y;
  }
  void finish() {}
  const PixelBox& box() const { return found; }
  const RowStart& first_row_start() const { return found_start; }

 private:
  RunSink& runs;
  RowStart row_start;
  // The columns of every run so far.
  std::uint32_t first = 0xFFFFFFFF;
  std::uint32_t last = 0;
  bool any = false;  // a run in this row
  PixelBox found;
  RowStart found_start;
};

}  // namespace

PixelScanResult scan_groups(ByteReader& in, const PcxHeader& input_header,
                            std::uint8_t background, std::uint32_t width,
                            const GroupRules& rules, RunSink* runs) {
  if (width == 0) {
    PixelScanResult none;
    none.first_row_start = data_start(input_header);
    return none;  // no pixel at all
  }
  GroupFinder finder(width, input_header.Ymin(), input_header.Ymax(), rules);
  GroupRuns target(finder, runs);
  return first_pass(in, input_header, background, [&](const RowStart& from) {
    return RunFeed<GroupRuns>(input_header, background, width, target, from);
  });
}


PixelScanResult scan_runs(ByteReader& in, const PcxHeader& input_header,
                          std::uint8_t background, std::uint32_t width,
                          RunSink& runs) {
  if (width == 0) {
    PixelScanResult none;
    none.first_row_start = data_start(input_header);
    return none;  // no pixel at all
  }
  BoxRuns target(runs);
  return first_pass(in, input_header, background, [&](const RowStart& from) {
    return RunFeed<BoxRuns>(input_header, background, width, target, from);
  });
}

}  // namespace edgecut
