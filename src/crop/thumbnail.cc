#include "crop/thumbnail.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "crop/pixel_crop.h"
#include "pcx/kernels.h"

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

// level(content, area) is 191 - 191 x content / area, the division done as
// (191 x content x inverse) >> 32 with inverse = 2^32 / area rounded up:
// exact for every content up to area where 191 x area x area <= 2^32,
// since the rounding then adds less than 1 / area to a quotient whose
// fraction is at most 1 - 1 / area. A product of two 32-bit numbers, which
// the processor makes several at a time.
std::vector<std::uint32_t> inverses(const std::vector<std::uint32_t>& start,
                                    std::uint32_t height) {
  std::vector<std::uint32_t> out;
  for (std::size_t c = 0; c + 1u < start.size(); ++c) {
    const std::uint64_t area = std::uint64_t{start[c + 1u] - start[c]} * height;
    // One pixel's inverse would not fit.
    if (area < 2u || area >= (1u << 16) ||
        191u * area * area > (std::uint64_t{1} << 32)) {
      return {};
    }
    out.push_back(static_cast<std::uint32_t>(
        ((std::uint64_t{1} << 32) + area - 1u) / area));
  }
  return out;
}

std::uint32_t bit_count(std::uint32_t bits) {
  return thumbnail_detail::kBitCounts.of[bits];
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
  if (area <= 0xFFFFFFFFu) {
    // The common case, in a floating division, which the processor does
    // several at a time: 191 x content and area are exact in a double, and
    // a quotient that is not whole lies at least 1 / area from the next
    // whole number, far more than the division's rounding, so truncating
    // it gives the integer quotient.
    const double q =
        static_cast<double>(191u * content) / static_cast<double>(area);
    return static_cast<std::uint8_t>(191u - static_cast<std::uint32_t>(q));
  }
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
      pixels(std::size_t{columns} * rows, 255) {
  static_assert(kThumbnailSide <= 256, "a cell's number fits in a byte");
  if (rows != 0) {
    short_height = page_rows / rows;
    short_inverse = inverses(column_start, short_height);
    tall_inverse = inverses(column_start, short_height + 1u);
  }
  run_cell.resize((page_columns + 7u) / 8u);
  for (std::uint32_t b = 0, c = 0; b < run_cell.size(); ++b) {
    while (column_start[c + 1u] <= 8u * b) ++c;
    run_cell[b] = static_cast<std::uint8_t>(c);
  }
  if (columns == 0 || page_columns / columns < 8u) return;
  const std::uint32_t bytes = (page_columns + 7u) / 8u;
  byte_cell.resize(bytes);
  byte_split.resize(bytes);
  std::uint32_t c = 0;
  for (std::uint32_t b = 0; b < bytes; ++b) {
    const std::uint32_t x = 8u * b;
    while (column_start[c + 1u] <= x) ++c;
    byte_cell[b] = static_cast<std::uint16_t>(c);
    const std::uint32_t end = column_start[c + 1u];
    byte_split[b] =
        end < x + 8u ? static_cast<std::uint8_t>(~high_bits(end - x)) : 0u;
  }
  // The first byte column of each cell, and one past the last's.
  cell_byte.assign(columns + 1u, bytes);
  for (std::uint32_t b = bytes; b-- > 0;) cell_byte[byte_cell[b]] = b;
  first_sums.assign(bytes, 0);
  next_sums.assign(bytes, 0);
  const std::uint32_t room =
      (bytes + kCountChunk - 1u) / kCountChunk * kCountChunk;
  split_bits.assign(room, 0);
  std::copy(byte_split.begin(), byte_split.end(), split_bits.begin());
  // Room past the last chunk for a cell's third byte column and a zero
  // byte column before the first cell.
  row_total.assign(room + 3u, 0);
  row_next.assign(room + 3u, 0);
  counts.push_back(0);  // the cell after the last, for a byte's spare bits
  bool narrow = true;
  for (std::uint32_t k = 0; k < columns; ++k) {
    const std::uint32_t span = cell_byte[k + 1u] - cell_byte[k];
    narrow = narrow && span >= 1u && span <= 3u;
    cell_last.push_back(static_cast<std::uint16_t>(cell_byte[k + 1u] - 1u));
    cell_before.push_back(
        static_cast<std::uint16_t>(k == 0 ? room + 2u : cell_byte[k] - 1u));
    cell_second.push_back(span >= 2u ? 0xFF : 0);
    cell_third.push_back(span >= 3u ? 0xFF : 0);
  }
  if (!narrow || room + 3u > 0xFFFFu) {
    cell_last.clear();
    cell_before.clear();
    cell_second.clear();
    cell_third.clear();
  }
}

void Thumbnail::add_row(const std::uint8_t* row_bits, std::uint32_t width,
                        std::uint8_t background) {
  if (next_row >= page_rows) return;
  width = std::min(width, page_columns);
  const std::uint32_t whole = width / 8u;
  cell = 0;
  std::uint64_t background_word = 0;
  std::memset(&background_word, background, sizeof background_word);
  std::uint32_t b = 0;
  if (!byte_cell.empty()) {
    add_bytes(row_bits, whole, background);
    b = whole;
  }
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

void Thumbnail::add_run(std::uint32_t first_x, std::uint32_t last_x) {
  if (next_row >= page_rows || first_x >= page_columns) return;
  last_x = std::min(last_x, page_columns - 1u);
  std::uint32_t c = run_cell[first_x / 8u];
  while (column_start[c + 1u] <= first_x) ++c;
  // Most runs lie in one cell; a longer one fills each cell it crosses up
  // to the cell's end.
  std::uint32_t x = first_x;
  for (std::uint32_t end = column_start[c + 1u]; end <= last_x;
       end = column_start[c + 1u]) {
    counts[c] += end - x;
    x = end;
    ++c;
  }
  counts[c] += last_x - x + 1u;
}

void Thumbnail::end_row() {
  if (next_row >= page_rows) return;
  cell = 0;
  ++next_row;
  if (next_row == row_start[cell_row + 1u]) finish_row();
}

void Thumbnail::take_row(std::uint8_t* row, std::uint32_t from,
                         std::uint32_t to) {
  if (next_row >= page_rows) {
    std::fill(row + from, row + to, std::uint8_t{0});
    return;
  }
  if (byte_cell.empty()) {
    cell = 0;
    for (std::uint32_t b = from; b < to; ++b) {
      if (row[b] == 0) continue;
      count_byte(b, row[b]);
      row[b] = 0;
    }
  } else if (from < to) {
    assert(to <= byte_cell.size());
    const std::uint32_t low = from / kCountChunk * kCountChunk;
    const std::uint32_t high =
        (to + kCountChunk - 1u) / kCountChunk * kCountChunk;
    kernels().count_row_bits(row, split_bits.data(), row_total.data(),
                             row_next.data(), low, high);
    row_low = std::min(row_low, low);
    row_high = std::max(row_high, high);
    // 31 rows of 8 bits still fit in a byte.
    if (++summed_rows == 31) move_row_sums();
  }
  ++next_row;
  if (next_row == row_start[cell_row + 1u]) finish_row();
}

// take_row's byte sums back to zero, once they are counted.
void Thumbnail::clear_row_sums() {
  std::fill(row_total.begin() + row_low, row_total.begin() + row_high,
            std::uint8_t{0});
  std::fill(row_next.begin() + row_low, row_next.begin() + row_high,
            std::uint8_t{0});
  row_low = 0xFFFFFFFF;
  row_high = 0;
}

void Thumbnail::move_row_sums() {
  summed_rows = 0;
  if (row_low >= row_high) return;
  summed = true;
  const std::uint32_t high =
      std::min(row_high, static_cast<std::uint32_t>(first_sums.size()));
  for (std::uint32_t i = row_low; i < high; ++i) {
    first_sums[i] += static_cast<std::uint32_t>(row_total[i] - row_next[i]);
    next_sums[i] += row_next[i];
  }
  clear_row_sums();
}

// Cells of a byte or more: each byte column sums the bits of its first
// cell and of the next over the cell's rows, with no branch on the bits and
// no chain of sums into one counter; finish_row gives them to the cells.
void Thumbnail::add_bytes(const std::uint8_t* row_bits, std::uint32_t whole,
                          std::uint8_t background) {
  std::uint64_t background_word = 0;
  std::memset(&background_word, background, sizeof background_word);
  auto take = [&](std::uint32_t i) {
    const std::uint32_t diff = row_bits[i] ^ background;
    const std::uint32_t split = byte_split[i];
    first_sums[i] += bit_count(diff & ~split & 0xFFu);
    next_sums[i] += bit_count(diff & split);
  };
  summed = true;
  std::uint32_t b = 0;
  for (; b + 8u <= whole; b += 8u) {
    std::uint64_t word = 0;
    std::memcpy(&word, row_bits + b, sizeof word);
    if (word == background_word) continue;
    for (std::uint32_t i = b; i < b + 8u; ++i) take(i);
  }
  for (; b < whole; ++b) take(b);
}

// diff holds the content bits of byte `byte`, pixel 8 * byte in bit 7.
void Thumbnail::count_byte(std::uint32_t byte, std::uint32_t diff) {
  if (!byte_cell.empty()) {
    const std::uint32_t split = byte_split[byte];
    counts[byte_cell[byte]] += bit_count(diff & ~split & 0xFFu);
    counts[byte_cell[byte] + 1u] += bit_count(diff & split);
    return;
  }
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

// A cell row's sums from take_row, straight to its cells: each cell's byte
// columns' bits, less those of its last column in the next cell, and those
// of the column before it that fall in it.
void Thumbnail::take_row_sums() {
  const std::uint32_t bytes = static_cast<std::uint32_t>(byte_cell.size());
  const std::uint8_t* const total = row_total.data();
  const std::uint8_t* const next = row_next.data();
  const std::uint32_t first_cell = byte_cell[row_low];
  const std::uint32_t end_cell =
      std::min(columns, byte_cell[std::min(row_high, bytes) - 1u] + 2u);
  for (std::uint32_t c = first_cell; c < end_cell; ++c) {
    const std::uint32_t b = cell_byte[c];
    const std::uint32_t second = total[b + 1u] & cell_second[c];
    const std::uint32_t third = total[b + 2u] & cell_third[c];
    const std::uint32_t sum = total[b] + second + third;
    counts[c] += sum - next[cell_last[c]] + next[cell_before[c]];
  }
  clear_row_sums();
  summed_rows = 0;
}

void Thumbnail::put_levels() {
  const std::uint32_t cell_height =
      row_start[cell_row + 1u] - row_start[cell_row];
  std::uint8_t* out = pixels.data() + std::size_t{cell_row} * columns;
  const std::vector<std::uint32_t>& inverse =
      cell_height == short_height ? short_inverse : tall_inverse;
  if (inverse.size() == columns &&
      (cell_height == short_height || cell_height == short_height + 1u)) {
    // Locals: a store through out could change any member.
    std::uint32_t* const count = counts.data();
    const std::uint32_t* const by = inverse.data();
    const std::uint32_t cells = columns;
    for (std::uint32_t c = 0; c < cells; ++c) {
      const std::uint32_t content = count[c];
      const std::uint64_t product =
          std::uint64_t{191u * content} * std::uint64_t{by[c]};
      const auto dark = static_cast<std::uint32_t>(product >> 32u);
      out[c] = static_cast<std::uint8_t>(content == 0 ? 255u : 191u - dark);
    }
    std::fill(counts.begin(), counts.begin() + cells, 0u);
    return;
  }
  for (std::uint32_t c = 0; c < columns; ++c) {
    const std::uint64_t cell_width = column_start[c + 1u] - column_start[c];
    out[c] = level(counts[c], cell_width * cell_height);
    counts[c] = 0;
  }
}

void Thumbnail::finish_row() {
  if (!summed && row_low < row_high && !cell_last.empty()) {
    take_row_sums();
  } else {
    move_row_sums();
  }
  if (summed) {
    summed = false;
    // Sums over the cells' byte columns as differences of running sums:
    // cells are 2 or 3 bytes wide in no order a branch could guess.
    std::uint32_t first_total = 0;
    std::uint32_t next_total = 0;
    for (std::size_t b = 0; b < first_sums.size(); ++b) {
      first_total += first_sums[b];
      next_total += next_sums[b];
      first_sums[b] = first_total;
      next_sums[b] = next_total;
    }
    // The running sums up to a cell's first byte column, and up to the
    // one before's.
    auto before = [](const std::vector<std::uint32_t>& sums, std::uint32_t b) {
      return b == 0 ? 0u : sums[b - 1u];
    };
    std::uint32_t previous_start = 0;
    for (std::uint32_t c = 0; c < columns; ++c) {
      const std::uint32_t start = cell_byte[c];
      const std::uint32_t end = cell_byte[c + 1u];
      counts[c] += before(first_sums, end) - before(first_sums, start) +
                   before(next_sums, start) - before(next_sums, previous_start);
      previous_start = start;
    }
    std::fill(first_sums.begin(), first_sums.end(), 0u);
    std::fill(next_sums.begin(), next_sums.end(), 0u);
  }
  put_levels();
  ++cell_row;
}

}  // namespace edgecut
