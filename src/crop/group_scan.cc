#include "crop/group_scan.h"

#include <algorithm>
#include <cstdint>

#include "crop/crop.h"
#include "pcx/rle_decoder.h"

namespace edgecut {
namespace {

// Cuts the decoded runs into rows and each row's content bits into runs of
// pixels, joining the pixels of neighbouring bytes, for the finder.
class RunFeed {
 public:
  RunFeed(const PcxHeader& input_header, std::uint8_t background_byte,
          std::uint32_t width_px, GroupFinder& group_finder,
          const RowStart& start)
      : finder(group_finder),
        background(background_byte),
        bytes_per_line(input_header.BytesPerLine()),
        last(input_header.Ymax()),
        width(width_px),
        row(start.row) {
    finder.begin_row(start);
  }

  // count (1 or more) copies of value, next_offset just past their code;
  // how many it took, and false once the rows are done.
  RleDecoder::Step run(ByteValue value, std::uint32_t count,
                       std::uint64_t next_offset) {
    const std::uint32_t diff = static_cast<std::uint32_t>(value) ^ background;
    std::uint32_t left = count;
    for (;;) {
      const std::uint32_t take = std::min(left, bytes_per_line - column);
      if (diff != 0) content(column, take, diff);
      column += take;
      left -= take;
      if (column != bytes_per_line) return {count, true};
      end_row();
      if (row == last) {
        done = true;
        return {count - left, false};
      }
      ++row;
      column = 0;
      // The next row starts with what is left of this run.
      RowStart start;
      start.offset = next_offset;
      start.state.run_value = value;
      start.state.run_remaining = static_cast<std::uint16_t>(left);
      start.row = row;
      finder.begin_row(start);
      if (left == 0) return {count, true};
    }
  }

  // Whether every row was read.
  bool complete() const { return done; }

 private:
  // n bytes from column `from` on whose bits differ from the background's
  // by diff (not 0).
  void content(std::uint32_t from, std::uint32_t n, std::uint32_t diff) {
    const std::uint32_t x = 8u * from;
    if (diff == 0xFF) {
      pixels(x, x + 8u * n - 1u);
      return;
    }
    for (std::uint32_t i = 0; i < n; ++i) byte_runs(x + 8u * i, diff);
  }

  // The runs within one byte; bit 7 is its first pixel.
  void byte_runs(std::uint32_t x, std::uint32_t diff) {
    std::uint32_t bits = diff << 24;
    std::uint32_t at = x;
    while (bits != 0) {
      const auto zeros = static_cast<std::uint32_t>(__builtin_clz(bits));
      bits <<= zeros;
      at += zeros;
      // The low 24 bits are clear, so the ones end within the byte.
      const auto ones = static_cast<std::uint32_t>(__builtin_clz(~bits));
      pixels(at, at + ones - 1u);
      bits <<= ones;
      at += ones;
    }
  }

  // Content pixels first..last of this row, clipped to the width; joins a
  // run that goes on from the one before.
  void pixels(std::uint32_t first, std::uint32_t last_x) {
    if (first >= width) return;
    if (last_x >= width) last_x = width - 1u;
    if (pending && first == pending_last + 1u) {
      pending_last = last_x;
      return;
    }
    if (pending) finder.add_run(pending_first, pending_last);
    pending = true;
    pending_first = first;
    pending_last = last_x;
  }

  void end_row() {
    if (pending) finder.add_run(pending_first, pending_last);
    pending = false;
    finder.end_row();
  }

  GroupFinder& finder;
  const std::uint32_t background;
  const std::uint32_t bytes_per_line;
  const std::uint32_t last;  // 32 bits: Ymax 65535 ends
  const std::uint32_t width;
  std::uint32_t row;
  std::uint32_t column = 0;
  bool done = false;

  // The run of this row still growing.
  bool pending = false;
  std::uint32_t pending_first = 0;
  std::uint32_t pending_last = 0;
};

}  // namespace

PixelScanResult scan_groups(ByteReader& in, const PcxHeader& input_header,
                            std::uint8_t background, std::uint32_t width,
                            const GroupRules& rules) {
  PixelScanResult result;
  RowStart start = data_start(input_header);
  result.first_row_start = start;
  if (input_header.BytesPerLine() == 0 ||
      input_header.Ymin() > input_header.Ymax() || width == 0) {
    return result;  // no data at all
  }
  RleDecoder decoder(in);
  decoder.reset();
  start.offset = in.tell();
  start.state = decoder.state();
  GroupFinder finder(width, input_header.Ymin(), input_header.Ymax(), rules);
  RunFeed feed(input_header, background, width, finder, start);
  decoder.for_each_run([&feed](ByteValue value, std::uint32_t count,
                               std::uint64_t next_offset) -> RleDecoder::Step {
    if (value < 0) return {0, false};
    return feed.run(value, count, next_offset);
  });
  result.truncated = !feed.complete();
  finder.finish();
  result.box = finder.box();
  if (!result.box.empty()) result.first_row_start = finder.first_row_start();
  return result;
}

}  // namespace edgecut
