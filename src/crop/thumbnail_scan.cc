#include "crop/thumbnail_scan.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "crop/crop.h"
#include "crop/first_pass.h"
#include "crop/run_feed.h"
#include "crop/unit_splats.h"
#include "pcx/kernels.h"

namespace edgecut {
namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFF;

// The first and last byte of p[from..to) that is not zero, or kNone; most
// rows have content near both ends of what they mark.
std::uint32_t first_set(const std::uint8_t* p, std::uint32_t from,
                        std::uint32_t to) {
  std::uint32_t i = from;
  for (; i + 8u <= to; i += 8u) {
    std::uint64_t word = 0;
    std::memcpy(&word, p + i, sizeof word);
    if (word != 0) {
      // Byte k of the word is bits 8k to 8k + 7 on a little-endian host.
      return i + static_cast<std::uint32_t>(__builtin_ctzll(word)) / 8u;
    }
  }
  for (; i < to; ++i) {
    if (p[i] != 0) return i;
  }
  return kNone;
}

std::uint32_t last_set(const std::uint8_t* p, std::uint32_t from,
                       std::uint32_t to) {
  std::uint32_t i = to;
  for (; i >= from + 8u; i -= 8u) {
    std::uint64_t word = 0;
    std::memcpy(&word, p + i - 8u, sizeof word);
    if (word != 0) {
      return i - 1u - static_cast<std::uint32_t>(__builtin_clzll(word)) / 8u;
    }
  }
  for (; i > from; --i) {
    if (p[i - 1u] != 0) return i - 1u;
  }
  return kNone;
}

// The first pass's visitor for a thumbnail: each row's content bytes are
// decoded into one row buffer (as the bits that differ from the background,
// pixel 8 x i in bit 7 of byte i), which the thumbnail counts in bulk at the
// row's end and clears again; the row's first and last content bytes make
// the box. Background inside a row is passed over whole, as the fast scans
// do, so only the part between a row's first and last content is looked at.
class ThumbnailFeed {
 public:
  ThumbnailFeed(const PcxHeader& input_header, std::uint8_t background_byte,
                std::uint32_t width, Thumbnail& to, const RowStart& start)
      : thumbnail(to),
        background(background_byte),
        whole(width / 8u),
        tail(high_bits(width % 8u)),
        walk(input_header, start.row),
        row_start(start),
        first_start(start),
        // Whole chunks for the counter, and room for a splat past the end.
        line((walk.bytes_per_line + kCountChunk - 1u) / kCountChunk *
                     kCountChunk +
                 kSplatRoom,
             0) {}

  // count (1 or more) copies of value, next_offset just past their code;
  // false once the rows are done.
  bool run(ByteValue value, std::uint32_t count, std::uint64_t next_offset) {
    const std::uint32_t diff = static_cast<std::uint32_t>(value) ^ background;
    if (walk.column + count < walk.bytes_per_line) {
      if (diff != 0) put(walk.column, count, diff);
      walk.column += count;
      return true;
    }
    return run_on(value, count, next_offset);
  }

  // A run that reaches the row's end.
  __attribute__((noinline)) bool run_on(ByteValue value, std::uint32_t count,
                                        std::uint64_t next_offset) {
    const std::uint32_t diff = static_cast<std::uint32_t>(value) ^ background;
    return walk.across_rows(
        value, count, next_offset,
        [this, diff](std::uint32_t at, std::uint32_t n) {
          if (diff != 0) put(at, n, diff);
        },
        [this] { end_row(); },
        [this](const RowStart& start) { row_start = start; });
  }

  // A classified block of code. Its units within a row are stored with no
  // branch on their kind: each a splat at the row's position; the unit that
  // reaches the row's end takes the exact way.
  bool block(const CodeBlock& b, const std::uint8_t* code,
             std::uint64_t offset) {
    if (b.content == 0 || b.uniform) {
      if (b.content == 0 && walk.column + b.data < walk.bytes_per_line) {
        walk.column += b.data;
        return true;
      }
      return for_each_block_run(
          b, code, offset,
          [this](ByteValue value, std::uint32_t count, std::uint64_t next) {
            return run(value, count, next);
          });
    }
    // Locals: a store through bytes could change any member.
    std::uint8_t* const bytes = line.data();
    const std::uint32_t row_end = walk.bytes_per_line;
    const Splat background_splat = splat_of(background);
    const Splat* const splats = kSplats.of;
    const std::uint64_t headers = b.headers;
    const UnitFields fields(b, code);
    std::uint32_t at = walk.column;
    std::uint32_t from = at;  // where this block's bytes in the row start
    for (std::uint64_t units = headers | b.literals; units != 0;
         units &= units - 1) {
      const auto i = static_cast<unsigned>(__builtin_ctzll(units));
      // An empty run counts 0: its splat stores nothing that stays.
      const std::uint32_t count = fields.count(i);
      const std::uint8_t value = fields.value(i);
      if (at + count >= row_end) {
        clear_splats(bytes + at);
        mark(from, at);
        walk.column = at;
        const unsigned past = i + 1u + (headers >> i & 1u);
        if (!run_on(value, count, offset + past)) return false;
        at = walk.column;
        from = at;
        continue;
      }
      put_unit(bytes + at, diff_of(splats[value], background_splat), count);
      at += count;
    }
    clear_splats(bytes + at);
    mark(from, at);
    walk.column = at;
    return true;
  }

  void leave_buffer() {}
  void end() {}

  // What the pass found; truncated unless every row was read.
  ScanResult result() {
    ScanResult r;
    r.truncated = !walk.done;
    r.first_row_start = first_start;
    r.box = found;
    if (!found.empty()) r.first_row_start = found_start;
    return r;
  }

 private:
  // Bytes at..at+n-1 of the row hold diff.
  void put(std::uint32_t at, std::uint32_t n, std::uint32_t diff) {
    std::memset(line.data() + at, static_cast<int>(diff), n);
    mark(at, at + n);
  }

  // Bytes from..to-1 of the row may hold content.
  void mark(std::uint32_t from, std::uint32_t to) {
    if (from >= to) return;
    low = std::min(low, from);
    high = std::max(high, to);
  }

  void end_row() {
    if (low == kNone) {
      thumbnail.end_row();
      return;
    }
    std::uint8_t* const bytes = line.data();
    std::uint32_t to = high;
    // Pixels past the width are not the image's.
    const std::uint32_t cut = tail != 0 ? whole + 1u : whole;
    if (to > whole && tail != 0 && low <= whole) {
      bytes[whole] = static_cast<std::uint8_t>(bytes[whole] & tail);
    }
    if (to > cut) {
      const std::uint32_t clear = std::max(low, cut);
      std::fill(bytes + clear, bytes + to, std::uint8_t{0});
      to = cut;
    }
    const std::uint32_t from = low;
    low = kNone;
    high = 0;
    if (from >= to) {
      thumbnail.end_row();
      return;
    }
    const std::uint32_t first_byte = first_set(bytes, from, to);
    if (first_byte != kNone) {
      const std::uint32_t last_byte = last_set(bytes, first_byte, to);
      // Pixel 8 x byte is bit 7.
      const std::uint32_t first_x =
          8u * first_byte +
          static_cast<std::uint32_t>(__builtin_clz(bytes[first_byte])) - 24u;
      const std::uint32_t last_x =
          8u * last_byte + 7u -
          static_cast<std::uint32_t>(__builtin_ctz(bytes[last_byte]));
      const auto y = static_cast<std::uint16_t>(row_start.row);
      if (found.empty()) {
        found.first_row = y;
        found_start = row_start;
      }
      found.first_x = std::min(found.first_x, first_x);
      found.last_x = std::max(found.last_x, last_x);
      found.last_row = y;
    }
    thumbnail.take_row(bytes, from, to);
  }

  Thumbnail& thumbnail;
  const std::uint32_t background;
  const std::uint32_t whole;   // bytes wholly in the width
  const std::uint32_t tail;    // the width's pixels of the byte after them
  RowWalk walk;                // the row and column under way
  RowStart row_start;          // the row under way's
  const RowStart first_start;  // the data's
  // The row under way, zero but for bytes low..high-1 and, inside a block,
  // the splats past its position.
  std::vector<std::uint8_t> line;
  std::uint32_t low = kNone;
  std::uint32_t high = 0;
  PixelBox found;
  RowStart found_start;
};

}  // namespace

ScanResult scan_thumbnail(ByteReader& in, const PcxHeader& input_header,
                          std::uint8_t background, std::uint32_t width,
                          Thumbnail& thumbnail) {
  if (width == 0) {
    ScanResult none;
    none.first_row_start = data_start(input_header);
    return none;  // no pixel at all
  }
  return first_pass(in, input_header, background, [&](const RowStart& from) {
    return ThumbnailFeed(input_header, background, width, thumbnail, from);
  });
}

}  // namespace edgecut
