#include "crop/thumbnail.h"

#include <algorithm>
#include <cstring>

#include "crop/pixel_crop.h"

namespace edgecut {
namespace {

// The first page pixel of each of `cells` cells over `side` pixels, and one
// past the last: pixel x falls in cell x * cells / side.
std::vector<std::uint32_t> cell_starts(std::uint32_t side,
                                       std::uint32_t cells) {
  std::vector<std::uint32_t> start(cells + 1u, 0);
  if (cells == 0) return start;
  for (std::uint32_t c = 0; c <= cells; ++c) {
    const std::uint64_t scaled_up = std::uint64_t{c} * side + cells - 1u;
    start[c] = static_cast<std::uint32_t>(scaled_up / cells);
  }
  return start;
}

std::uint32_t bit_count(std::uint32_t bits) {
  return static_cast<std::uint32_t>(__builtin_popcount(bits));
}

}  // namespace

std::uint32_t Thumbnail::scaled(std::uint32_t side, std::uint32_t longer) {
  if (side == 0 || longer <= kThumbnailSide) return side;
  const std::uint64_t n =
      (std::uint64_t{side} * kThumbnailSide + longer / 2u) / longer;
  return static_cast<std::uint32_t>(std::max<std::uint64_t>(n, 1));
}

std::uint8_t Thumbnail::level(std::uint64_t content, std::uint64_t area) {
  if (content == 0 || area == 0) return 255;
  // Any content at all is a step darker than white; a full cell is black.
  return static_cast<std::uint8_t>(191u - 191u * content / area);
}

Thumbnail::Thumbnail(std::uint32_t width, std::uint32_t height)
    : page_columns(height == 0 ? 0 : width),
      page_rows(width == 0 ? 0 : height),
      columns(scaled(page_columns, std::max(page_columns, page_rows))),
      rows(scaled(page_rows, std::max(page_columns, page_rows))),
      column_start(cell_starts(page_columns, columns)),
      row_start(cell_starts(page_rows, rows)),
      counts(columns, 0),
      pixels(std::size_t{columns} * rows, 255) {}

void Thumbnail::add_row(const std::uint8_t* row_bits, std::uint32_t width,
                        std::uint8_t background) {
  if (next_row >= page_rows) return;
  width = std::min(width, page_columns);
  const std::uint32_t whole = width / 8u;
  cell = 0;
  std::uint64_t background_word = 0;
  std::memset(&background_word, background, sizeof background_word);
  std::uint32_t b = 0;
  // Most of a page is background: skip it eight bytes at a time.
  for (; b + 8u <= whole; b += 8u) {
    std::uint64_t word = 0;
    std::memcpy(&word, row_bits + b, sizeof word);
    if (word == background_word) continue;
    for (std::uint32_t i = b; i < b + 8u; ++i) {
      const std::uint32_t diff = row_bits[i] ^ background;
      if (diff != 0) count_byte(i, diff);
    }
  }
  for (; b < whole; ++b) {
    const std::uint32_t diff = row_bits[b] ^ background;
    if (diff != 0) count_byte(b, diff);
  }
  if (width % 8u != 0) {
    const std::uint32_t diff =
        (row_bits[whole] ^ background) & high_bits(width % 8u);
    if (diff != 0) count_byte(whole, diff);
  }
  ++next_row;
  if (next_row == row_start[cell_row + 1u]) finish_row();
}

// diff holds the content bits of byte `byte`, pixel 8 * byte in bit 7.
void Thumbnail::count_byte(std::uint32_t byte, std::uint32_t diff) {
  const std::uint32_t x = 8u * byte;
  while (column_start[cell + 1u] <= x) ++cell;
  for (;;) {
    const std::uint32_t end = column_start[cell + 1u];
    if (end >= x + 8u) {
      counts[cell] += bit_count(diff);
      return;
    }
    // The cell ends inside this byte: its part is the first end - x bits.
    const std::uint32_t mine = high_bits(end - x);
    counts[cell] += bit_count(diff & mine);
    diff &= ~mine;
    if (diff == 0) return;
    ++cell;
  }
}

void Thumbnail::finish_row() {
  const std::uint64_t cell_height =
      row_start[cell_row + 1u] - row_start[cell_row];
  std::uint8_t* out = pixels.data() + std::size_t{cell_row} * columns;
  for (std::uint32_t c = 0; c < columns; ++c) {
    const std::uint64_t cell_width = column_start[c + 1u] - column_start[c];
    out[c] = level(counts[c], cell_width * cell_height);
    counts[c] = 0;
  }
  ++cell_row;
}

}  // namespace edgecut
