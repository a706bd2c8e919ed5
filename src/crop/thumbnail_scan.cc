#include "crop/thumbnail_scan.h"

#include "crop/crop.h"
#include "crop/first_pass.h"
#include "crop/run_feed.h"

namespace edgecut {
namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFF;

// Hands a row's content bytes in the width to the thumbnail, and keeps the
// row's first and last for the box: the row's pixels are never gathered.
class ThumbnailBytes {
 public:
  ThumbnailBytes(std::uint32_t width, Thumbnail& to)
      : thumbnail(to), whole(width / 8u), tail(high_bits(width % 8u)) {}

  void begin_row(const RowStart& start) { row_start = start; }

  void put_byte(std::uint32_t at, std::uint32_t diff) {
    if (at >= whole) {
      // Pixels past the width are not the image's.
      if (at > whole) return;
      diff &= tail;
      if (diff == 0) return;
    }
    if (first_byte == kNone) {
      first_byte = at;
      first_bits = diff;
    }
    last_byte = at;
    last_bits = diff;
    thumbnail.add_bits(at, diff);
  }

  void put_bytes(std::uint32_t from, std::uint32_t n, std::uint32_t diff) {
    for (std::uint32_t i = 0; i < n; ++i) put_byte(from + i, diff);
  }

  void end_row() {
    thumbnail.end_row();
    if (first_byte == kNone) return;
    // Pixel 8 x byte is bit 7.
    const std::uint32_t first_x =
        8u * first_byte +
        static_cast<std::uint32_t>(__builtin_clz(first_bits)) - 24u;
    const std::uint32_t last_x =
        8u * last_byte + 7u -
        static_cast<std::uint32_t>(__builtin_ctz(last_bits));
    first_byte = kNone;
    const auto y = static_cast<std::uint16_t>(row_start.row);
    if (found.empty()) {
      found.first_row = y;
      found_start = row_start;
    }
    if (first_x < found.first_x) found.first_x = first_x;
    if (last_x > found.last_x) found.last_x = last_x;
    found.last_row = y;
  }

  void finish() {}
  const PixelBox& box() const { return found; }
  const RowStart& first_row_start() const { return found_start; }

 private:
  Thumbnail& thumbnail;
  const std::uint32_t whole;  // bytes wholly in the width
  const std::uint32_t tail;   // the width's pixels of the byte after them
  RowStart row_start;
  // The row's first and last bytes of content and their content bits.
  std::uint32_t first_byte = kNone;
  std::uint32_t first_bits = 0;
  std::uint32_t last_byte = 0;
  std::uint32_t last_bits = 0;
  PixelBox found;
  RowStart found_start;
};

}  // namespace

PixelScanResult scan_thumbnail(ByteReader& in, const PcxHeader& input_header,
                               std::uint8_t background, std::uint32_t width,
                               Thumbnail& thumbnail) {
  if (width == 0) {
    PixelScanResult none;
    none.first_row_start = data_start(input_header);
    return none;  // no pixel at all
  }
  ThumbnailBytes target(width, thumbnail);
  return first_pass(in, input_header, background, [&](const RowStart& from) {
    return RunFeed<ThumbnailBytes>(input_header, background, target, from);
  });
}

}  // namespace edgecut
