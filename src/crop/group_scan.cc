#include "crop/group_scan.h"

#include <cstdint>

#include "crop/crop.h"
#include "crop/first_pass.h"
#include "crop/run_feed.h"
#include "crop/word_runs.h"

namespace edgecut {
namespace {

// The finder's rows, whose runs go to `also` too when there is one: every
// content run, before any group is left out.
class GroupRuns {
 public:
  GroupRuns(GroupFinder& group_finder, RunSink* also_runs)
      : finder(group_finder), also(also_runs) {}

  void begin_row(const RowStart& start) { finder.begin_row(start); }
  void add_words(const std::uint64_t* words, std::uint32_t low,
                 std::uint32_t high) {
    finder.add_words(words, low, high);
    if (also == nullptr) return;
    for_each_word_run(
        low, high, [words](std::uint32_t w) { return words[w]; },
        [this](std::uint32_t first_x, std::uint32_t last_x) {
          also->add_run(first_x, last_x);
        });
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

}  // namespace

ScanResult scan_groups(ByteReader& in, const PcxHeader& input_header,
                       std::uint8_t background, std::uint32_t width,
                       const GroupRules& rules, RunSink* runs) {
  if (width == 0) {
    ScanResult none;
    none.first_row_start = data_start(input_header);
    return none;  // no pixel at all
  }
  GroupFinder finder(width, input_header.Ymin(), input_header.Ymax(), rules);
  GroupRuns target(finder, runs);
  RunBits<GroupRuns> bits(input_header, width, target);
  return first_pass(in, input_header, background, [&](const RowStart& from) {
    return RunFeed<RunBits<GroupRuns>>(input_header, background, bits, from);
  });
}

}  // namespace edgecut
