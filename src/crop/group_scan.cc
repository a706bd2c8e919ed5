#include "crop/group_scan.h"

#include <algorithm>
#include <cstdint>

#include "crop/crop.h"
#include "crop/first_pass.h"
#include "crop/run_feed.h"

namespace edgecut {
namespace {

// The finder's rows, drawn on the thumbnail too when there is one: every
// content pixel, before any group is left out.
class GroupRows {
 public:
  GroupRows(GroupFinder& group_finder, Thumbnail* drawn)
      : finder(group_finder), thumbnail(drawn) {}

  void begin_row(const RowStart& start) { finder.begin_row(start); }
  void add_words(const std::uint64_t* words, std::uint32_t low,
                 std::uint32_t high) {
    finder.add_words(words, low, high);
    if (thumbnail != nullptr) thumbnail->add_words(words, low, high);
  }
  void end_row() {
    finder.end_row();
    if (thumbnail != nullptr) thumbnail->end_row();
  }
  void finish() { finder.finish(); }
  const PixelBox& box() const { return finder.box(); }
  const RowStart& first_row_start() const { return finder.first_row_start(); }

 private:
  GroupFinder& finder;
  Thumbnail* thumbnail;
};

// Every content pixel's box, from each row's first and last set bit, and
// every row drawn on the thumbnail.
class DrawnRows {
 public:
  explicit DrawnRows(Thumbnail& drawn) : thumbnail(drawn) {}

  void begin_row(const RowStart& start) { row_start = start; }
  void add_words(const std::uint64_t* words, std::uint32_t low,
                 std::uint32_t high) {
    // Bits past the width are cut off, which may leave no content.
    std::uint32_t first = low;
    while (first <= high && words[first] == 0) ++first;
    if (first > high) return;
    std::uint32_t last = high;
    while (words[last] == 0) --last;
    thumbnail.add_words(words, first, last);
    const std::uint32_t first_x =
        64u * first + static_cast<std::uint32_t>(__builtin_ctzll(words[first]));
    const std::uint32_t last_x =
        64u * last + 63u -
        static_cast<std::uint32_t>(__builtin_clzll(words[last]));
    if (found.empty()) {
      found.first_row = static_cast<std::uint16_t>(row_start.row);
      found_start = row_start;
    }
    found.first_x = std::min(found.first_x, first_x);
    found.last_x = std::max(found.last_x, last_x);
    found.last_row = static_cast<std::uint16_t>(row_start.row);
  }
  void end_row() { thumbnail.end_row(); }
  void finish() {}
  const PixelBox& box() const { return found; }
  const RowStart& first_row_start() const { return found_start; }

 private:
  Thumbnail& thumbnail;
  RowStart row_start;  // the row under way's
  PixelBox found;
  RowStart found_start;
};

// The feed's pass to `target`; nothing to find where a row has no pixel.
template <typename Target>
ScanResult scan_words(ByteReader& in, const PcxHeader& input_header,
                      std::uint8_t background, std::uint32_t width,
                      Target& target) {
  RunBits<Target> bits(input_header, width, target);
  return first_pass(in, input_header, background, [&](const RowStart& from) {
    return RunFeed<RunBits<Target>>(input_header, background, bits, from);
  });
}

ScanResult no_pixels(const PcxHeader& input_header) {
  ScanResult none;
  none.first_row_start = data_start(input_header);
  return none;
}

}  // namespace

ScanResult scan_groups(ByteReader& in, const PcxHeader& input_header,
                       std::uint8_t background, std::uint32_t width,
                       const GroupRules& rules, Thumbnail* thumbnail) {
  if (width == 0) return no_pixels(input_header);
  GroupFinder finder(width, input_header.Ymin(), input_header.Ymax(), rules);
  finder.mark_dropped_on(thumbnail);
  GroupRows target(finder, thumbnail);
  return scan_words(in, input_header, background, width, target);
}

ScanResult scan_thumbnail(ByteReader& in, const PcxHeader& input_header,
                          std::uint8_t background, std::uint32_t width,
                          Thumbnail& thumbnail) {
  if (width == 0) return no_pixels(input_header);
  DrawnRows target(thumbnail);
  return scan_words(in, input_header, background, width, target);
}

}  // namespace edgecut
