/*
 * Finds the content box of a run-length coded image by decoding whole rows, in a byte-wise and a
 * pixel-wise form. Both scans hand for_each_row a callback, which looks for the row's outermost
 * content from each end, widens the box and passes the row on to the sink. Blank rows reach the
 * sink too, but a row cut short by the end of the data does not. The row buffer is reused, so its
 * contents hold only during the callback.
 */
#include "support/row_scan.h"

#include "support/pcx_fixtures.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pcx/rle_decoder.h"

namespace edgecut {
namespace {

std::uint64_t repeated(std::uint8_t byte) {
  std::uint64_t word = 0;
  std::memset(&word, byte, sizeof word);
  return word;
}

// Decodes each row into one buffer and calls on_row(row, start), start
// being where the row's code begins. False when the data ends first.
template <typename OnRow>
bool for_each_row(ByteReader& in, const PcxHeader& input_header, OnRow on_row) {
  const std::uint32_t bytes_per_line = input_header.BytesPerLine();
  if (bytes_per_line == 0 || input_header.Ymin() > input_header.Ymax()) {
    return true;  // no data to read
  }
  // Room past the row's end, so a run is stored in whole words.
  constexpr std::uint32_t kSpare = 64;
  std::vector<std::uint8_t> row(bytes_per_line + kSpare);
  RleDecoder decoder(in);
  decoder.reset();
  RowStart start = data_start(input_header);
  for (std::uint32_t y = input_header.Ymin(); y <= input_header.Ymax(); ++y) {
    // Taken before any of the row is decoded. The decoder is reset only once, so its state here
    // carries over from the row before.
    start.offset = in.tell();
    start.state = decoder.state();
    start.row = y;
    std::uint32_t filled = 0;
    bool ended = false;
    decoder.for_each_run([&](ByteValue value, std::uint32_t count,
                             std::uint64_t) -> RleDecoder::Step {
      if (value < 0) {
        ended = true;
        return {0, false};
      }
      // A run is cut at the row's end: with 10 bytes per line, 8 filled and a count of 5, n is 2,
      // and only those 2 are reported as taken.
      const std::uint32_t n = std::min(count, bytes_per_line - filled);
      std::uint8_t* to = row.data() + filled;
      if (n <= kSpare) {
        // Most runs are short: whole words beat a call to memset.
        const std::uint64_t word = repeated(static_cast<std::uint8_t>(value));
        // May write up to 7 bytes too many: n = 3 stores 8. The next run overwrites the extra
        // ones, as filled grows by n alone, and at the row's end they fall in the spare room.
        for (std::uint32_t i = 0; i < n; i += 8u) {
          std::memcpy(to + i, &word, sizeof word);
        }
      } else {
        std::memset(to, value, n);
      }
      filled += n;
      return {n, filled != bytes_per_line};
    });
    if (ended) return false;
    on_row(row.data(), start);
  }
  return true;
}

// The first byte of row[0, n) other than background, or n.
std::uint32_t first_content(const std::uint8_t* row, std::uint32_t n,
                            std::uint8_t background) {
  const std::uint64_t blank = repeated(background);
  std::uint32_t i = 0;
  for (; i + 8u <= n; i += 8u) {
    std::uint64_t word = 0;
    std::memcpy(&word, row + i, sizeof word);
    // The differing byte is within this word, so the byte loop below finds it in at most 8 steps.
    if (word != blank) break;
  }
  while (i < n && row[i] == background) ++i;
  return i;
}

// The last byte of row[0, n) other than background, where there is one.
std::uint32_t last_content(const std::uint8_t* row, std::uint32_t n,
                           std::uint8_t background) {
  const std::uint64_t blank = repeated(background);
  std::uint32_t end = n;
  for (; end >= 8u; end -= 8u) {
    std::uint64_t word = 0;
    std::memcpy(&word, row + end - 8u, sizeof word);
    if (word != blank) break;
  }
  while (row[end - 1u] == background) --end;
  return end - 1u;
}

// Bit 7 is pixel 0 of a byte.
std::uint32_t first_pixel(std::uint32_t bits) {
  // The byte sits in the low 8 of 32 bits, hence the 24. For 0x14 the count is 27, giving pixel 3,
  // and last_pixel gives 5. Neither may be passed 0, for which the builtins are undefined.
  return static_cast<std::uint32_t>(__builtin_clz(bits)) - 24u;
}
std::uint32_t last_pixel(std::uint32_t bits) {
  return 7u - static_cast<std::uint32_t>(__builtin_ctz(bits));
}

}  // namespace

ScanResult scan_borders_by_rows(ByteReader& in, const PcxHeader& input_header,
                                std::uint8_t background, RowSink& rows) {
  ScanResult r;
  r.first_row_start = data_start(input_header);
  const std::uint32_t n = input_header.BytesPerLine();
  ByteBox box;
  r.truncated = !for_each_row(
      in, input_header, [&](const std::uint8_t* row, const RowStart& start) {
        const std::uint32_t first = first_content(row, n, background);
        if (first < n) {
          // Must be tested before last_row is set below, while the box still shows whether an
          // earlier row had content.
          if (box.empty()) {
            box.first_row = static_cast<std::uint16_t>(start.row);
            r.first_row_start = start;
          }
          box.last_row = static_cast<std::uint16_t>(start.row);
          const std::uint32_t last = last_content(row, n, background);
          box.first_column = static_cast<std::uint16_t>(
              std::min<std::uint32_t>(box.first_column, first));
          box.last_column = static_cast<std::uint16_t>(
              std::max<std::uint32_t>(box.last_column, last));
        }
        rows.add_row(row, 8u * n, background);
      });
  r.box = pixels_of(box);
  return r;
}

ScanResult scan_pixels_by_rows(ByteReader& in, const PcxHeader& input_header,
                               std::uint8_t background, RowSink& rows) {
  ScanResult r;
  r.first_row_start = data_start(input_header);
  const std::uint32_t window = pixel_window(input_header);
  // A window of 21 pixels gives 2 whole bytes and a tail of 5 pixels in byte 2.
  const std::uint32_t whole = window / 8u;
  const std::uint32_t tail = high_bits(window % 8u);
  PixelBox& box = r.box;
  r.truncated = !for_each_row(
      in, input_header, [&](const std::uint8_t* row, const RowStart& start) {
        // XOR leaves a 1 at each pixel unlike the background, and the mask drops those beyond the
        // window.
        const std::uint32_t tail_bits =
            tail != 0 ? (row[whole] ^ background) & tail : 0u;
        const std::uint32_t first = first_content(row, whole, background);
        if (first < whole || tail_bits != 0) {
          // First above last marks a box that no row has entered yet.
          if (box.first_row > box.last_row) {
            box.first_row = static_cast<std::uint16_t>(start.row);
            r.first_row_start = start;
          }
          box.last_row = static_cast<std::uint16_t>(start.row);
          std::uint32_t left = 0;
          std::uint32_t right = 0;
          if (first < whole) {
            // With background 0xFF and row[2] = 0xEF the XOR is 0x10, pixel 3, so left is 8 * 2 +
            // 3 = 19.
            left = 8u * first + first_pixel(row[first] ^ background);
          } else {
            left = 8u * whole + first_pixel(tail_bits);
          }
          // The tail lies right of all whole bytes, so content there decides the right edge.
          // Without it, first < whole must hold, and last_content has a byte to find.
          if (tail_bits != 0) {
            right = 8u * whole + last_pixel(tail_bits);
          } else {
            const std::uint32_t last = last_content(row, whole, background);
            right = 8u * last + last_pixel(row[last] ^ background);
          }
          box.first_x = std::min(box.first_x, left);
          box.last_x = std::max(box.last_x, right);
        }
        rows.add_row(row, window, background);
      });
  return r;
}

}  // namespace edgecut
