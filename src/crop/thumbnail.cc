#include "crop/thumbnail.h"

#include <algorithm>
#include <cassert>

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

}  // namespace

std::uint32_t Thumbnail::scaled(std::uint32_t side, std::uint32_t longer,
                                std::uint32_t most) {
  if (side == 0 || longer <= most) return side;
  const std::uint64_t n = (std::uint64_t{side} * most + longer / 2u) / longer;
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

Thumbnail::Thumbnail(std::uint32_t width, std::uint32_t height,
                     std::uint32_t side)
    : page_columns(height == 0 ? 0 : width),
      page_rows(width == 0 ? 0 : height),
      columns(scaled(page_columns, std::max(page_columns, page_rows),
                     std::min(side, kMostPictureSide))),
      rows(scaled(page_rows, std::max(page_columns, page_rows),
                  std::min(side, kMostPictureSide))),
      column_start(cell_starts(page_columns, columns)),
      row_start(cell_starts(page_rows, rows)),
      counts(columns + 2u, 0),
      pixels(std::size_t{columns} * rows, 255) {
  static_assert(kMostPictureSide < 65535, "a cell's number fits in 16 bits");
  if (columns == 0) return;
  std::uint32_t narrowest = page_columns;
  for (std::uint32_t c = 0; c < columns; ++c) {
    narrowest = std::min(narrowest, column_start[c + 1u] - column_start[c]);
  }
  while (lane_bits > narrowest) lane_bits /= 2u;
  // A lane's sum grows by at most lane_bits a row and must stay below
  // 2^lane_bits.
  lane_rows = ((1u << lane_bits) - 1u) / lane_bits;
  const std::uint32_t words = (page_columns + 63u) / 64u;
  split.assign(words, 0);
  total.assign(words, 0);
  next.assign(words, 0);
  // Whole words of lanes, those past the width in the cell after the last.
  lane_cell.assign(words * (64u / lane_bits),
                   static_cast<std::uint16_t>(columns));
  std::uint32_t c = 0;
  for (std::uint32_t x = 0; x < page_columns; x += lane_bits) {
    while (column_start[c + 1u] <= x) ++c;
    lane_cell[x / lane_bits] = static_cast<std::uint16_t>(c);
    // Pixels end..x+lane_bits-1 of the lane lie in the next cell.
    for (std::uint32_t p = column_start[c + 1u];
         p < x + lane_bits && p < page_columns; ++p) {
      split[p / 64u] |= std::uint64_t{1} << (p % 64u);
    }
  }
}

void Thumbnail::add_words(const std::uint64_t* words, std::uint32_t low,
                          std::uint32_t high) {
  if (next_row >= page_rows || low > high) return;
  assert(high < total.size());
  kernels().add_bit_sums(words, split.data(), total.data(), next.data(), low,
                         high, lane_bits);
  sum_low = std::min(sum_low, low);
  sum_high = std::max(sum_high, high);
}

void Thumbnail::end_row() {
  if (next_row >= page_rows) return;
  ++next_row;
  const bool cell_row_ends = next_row == row_start[cell_row + 1u];
  if (++summed_rows == lane_rows || cell_row_ends) count_sums();
  if (cell_row_ends) {
    put_levels();
    ++cell_row;
  }
}

void Thumbnail::count_sums() {
  summed_rows = 0;
  if (sum_low > sum_high) return;
  switch (lane_bits) {
    case 8:
      count_lanes<8>();
      break;
    case 4:
      count_lanes<4>();
      break;
    case 2:
      count_lanes<2>();
      break;
    default:
      count_lanes<1>();
      break;
  }
  drawn_low = std::min(drawn_low, sum_low);
  drawn_high = std::max(drawn_high, sum_high);
  sum_low = 0xFFFFFFFF;
  sum_high = 0;
}

// The lane sums to their cells, and back to zero: a lane's bits in its
// first pixel's cell, its split bits in the next.
template <unsigned kLane>
void Thumbnail::count_lanes() {
  constexpr std::uint64_t kMask = (1u << kLane) - 1u;
  constexpr std::uint32_t kLanes = 64u / kLane;
  // Locals: a store through a count could change any member.
  std::uint32_t* const count = counts.data();
  const std::uint16_t* const cell_of = lane_cell.data();
  std::uint64_t* const all = total.data();
  std::uint64_t* const later = next.data();
  const std::uint32_t high = sum_high;
  for (std::uint32_t w = sum_low; w <= high; ++w) {
    const std::uint64_t sums = all[w];
    if (sums == 0) continue;
    const std::uint64_t after = later[w];
    all[w] = 0;
    later[w] = 0;
    // The lanes past the page's width have no bits, and a cell of their own
    // in the table.
    const std::uint16_t* const cell = cell_of + kLanes * w;
    for (std::uint32_t k = 0; k < kLanes; ++k) {
      const auto sum = static_cast<std::uint32_t>(sums >> (kLane * k) & kMask);
      const auto split_sum =
          static_cast<std::uint32_t>(after >> (kLane * k) & kMask);
      count[cell[k]] += sum - split_sum;
      count[cell[k] + 1u] += split_sum;
    }
  }
}

void Thumbnail::put_levels() {
  // The picture starts white: only the cells the sums reached change.
  if (drawn_low > drawn_high) return;
  const std::uint32_t lanes = 64u / lane_bits;
  const std::uint32_t first = lane_cell[lanes * drawn_low];
  // A lane's split bits lie in the cell after its own.
  const std::uint32_t last = std::min<std::uint32_t>(
      columns - 1u, lane_cell[lanes * (drawn_high + 1u) - 1u] + 1u);
  drawn_low = 0xFFFFFFFF;
  drawn_high = 0;
  const std::uint64_t cell_height =
      row_start[cell_row + 1u] - row_start[cell_row];
  // Locals: a store through out could change any member.
  std::uint8_t* const out = pixels.data() + std::size_t{cell_row} * columns;
  std::uint32_t* const count = counts.data();
  const std::uint32_t* const start = column_start.data();
  for (std::uint32_t c = first; c <= last; ++c) {
    const std::uint32_t content = count[c];
    if (content == 0) continue;
    count[c] = 0;
    out[c] = level(content, (start[c + 1u] - start[c]) * cell_height);
  }
}

void Thumbnail::mark_dropped(std::uint32_t first_x, std::uint32_t last_x,
                             std::uint32_t first_row, std::uint32_t last_row) {
  if (columns == 0 || first_x > last_x || first_row > last_row ||
      first_x >= page_columns || first_row >= page_rows) {
    return;
  }
  last_x = std::min(last_x, page_columns - 1u);
  last_row = std::min(last_row, page_rows - 1u);
  if (marked.empty()) marked.resize(std::size_t{columns} * rows);
  if (extents && drops.empty()) drops.resize(std::size_t{columns} * rows);
  const auto cell = [](std::uint32_t x, std::uint32_t cells,
                       std::uint32_t side) {
    return static_cast<std::uint32_t>(std::uint64_t{x} * cells / side);
  };
  const std::uint32_t c0 = cell(first_x, columns, page_columns);
  const std::uint32_t c1 = cell(last_x, columns, page_columns);
  const std::uint32_t r0 = cell(first_row, rows, page_rows);
  const std::uint32_t r1 = cell(last_row, rows, page_rows);
  for (std::uint32_t r = r0; r <= r1; ++r) {
    for (std::uint32_t c = c0; c <= c1; ++c) {
      marked[std::size_t{r} * columns + c] = 1;
      if (!extents) continue;
      Extent& e = drops[std::size_t{r} * columns + c];
      e.first_x = std::min(e.first_x, std::max(first_x, column_start[c]));
      e.last_x =
          std::max(e.last_x, std::min(last_x, column_start[c + 1u] - 1u));
      e.first_row = std::min(e.first_row, std::max(first_row, row_start[r]));
      e.last_row =
          std::max(e.last_row, std::min(last_row, row_start[r + 1u] - 1u));
    }
  }
}

bool Thumbnail::dropped_near(std::uint32_t left, std::uint32_t top,
                             std::uint32_t width, std::uint32_t height,
                             std::uint32_t reach) const {
  if (drops.empty() || width == 0 || height == 0) return false;
  const std::uint64_t x0 = left;
  const std::uint64_t x1 = std::uint64_t{left} + width - 1u;
  const std::uint64_t y0 = top;
  const std::uint64_t y1 = std::uint64_t{top} + height - 1u;
  for (const Extent& e : drops) {
    if (!e.any()) continue;
    const bool inside = e.first_x >= x0 && e.last_x <= x1 &&
                        e.first_row >= y0 && e.last_row <= y1;
    const bool within_reach =
        e.last_x + std::uint64_t{reach} >= x0 && e.first_x <= x1 + reach &&
        e.last_row + std::uint64_t{reach} >= y0 && e.first_row <= y1 + reach;
    if (within_reach && !inside) return true;
  }
  return false;
}

}  // namespace edgecut
