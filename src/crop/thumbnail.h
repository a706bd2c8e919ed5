#ifndef EDGECUT_CROP_THUMBNAIL_H_
#define EDGECUT_CROP_THUMBNAIL_H_

#include <cstdint>
#include <vector>

#include "crop/row_sink.h"
#include "crop/run_sink.h"

namespace edgecut {

namespace thumbnail_detail {

// Set bits of each byte: a table, for builds that may not use the
// processor's own count.
struct BitCounts {
  std::uint8_t of[256];
  constexpr BitCounts() : of() {
    for (int i = 0; i < 256; ++i) {
      of[i] = static_cast<std::uint8_t>((i & 1) + of[i / 2]);
    }
  }
};
constexpr BitCounts kBitCounts;

}  // namespace thumbnail_detail

// The longest side of a thumbnail; a smaller page keeps its own size.
constexpr std::uint32_t kThumbnailSide = 200;

// A small grey picture of a page, made from its rows as they pass: each
// thumbnail pixel stands for a cell of page pixels and is as dark as the
// share of content pixels in the cell, so that a thin line or a lone speck
// still shows. It holds one counter per thumbnail column beside the picture
// itself, never a page row. It takes a page's rows as bits (RowSink) or its
// content as runs (RunSink) or as bytes (take_row), one way for the whole
// page, and makes the same picture from each.
class Thumbnail final : public RowSink, public RunSink {
 public:
  // A page of `width` pixels across (the ones each row counts) and `height`
  // rows. Either 0 makes an empty picture that takes no rows.
  Thumbnail(std::uint32_t width, std::uint32_t height);

  // The next page row; rows past the page's height are ignored.
  void add_row(const std::uint8_t* row_bits, std::uint32_t width,
               std::uint8_t background) override;

  // The next page row as runs: pixels past the page's width, and rows past
  // its height, are ignored.
  void add_run(std::uint32_t first_x, std::uint32_t last_x) override;
  void end_row() override;

  // The next page row as bytes in bulk: row[from..to) the content bits of
  // byte columns from..to-1 (pixel 8 x i in bit 7 of row[i]), none past the
  // page's width, and every other byte of row zero up to `to` rounded up to
  // kCountChunk (row has room for it). Counts them and sets them to zero.
  void take_row(std::uint8_t* row, std::uint32_t from, std::uint32_t to);

  std::uint32_t width() const { return columns; }
  std::uint32_t height() const { return rows; }
  std::uint32_t page_width() const { return page_columns; }
  std::uint32_t page_height() const { return page_rows; }
  // True once every page row has been added.
  bool complete() const { return next_row == page_rows; }

  // Grey levels, a row of width() after another: 255 white (no content),
  // else from 191 for a single content pixel down to 0 for a full cell.
  const std::vector<std::uint8_t>& grey() const { return pixels; }

  // The level of a cell of `area` page pixels of which `content` are
  // content.
  static std::uint8_t level(std::uint64_t content, std::uint64_t area);

  // The thumbnail's size for a page: its longer side kThumbnailSide, or
  // the page's own when smaller; never 0 for a side that is not.
  static std::uint32_t scaled(std::uint32_t side, std::uint32_t longer);

 private:
  void count_byte(std::uint32_t byte, std::uint32_t diff);
  void add_bytes(const std::uint8_t* row_bits, std::uint32_t whole,
                 std::uint8_t background);
  void finish_row();
  void move_row_sums();
  void clear_row_sums();
  void take_row_sums();
  void put_levels();

  std::uint32_t page_columns;
  std::uint32_t page_rows;
  std::uint32_t columns;
  std::uint32_t rows;
  // Cell c spans page pixels column_start[c] to column_start[c + 1] - 1;
  // rows alike.
  std::vector<std::uint32_t> column_start;
  std::vector<std::uint32_t> row_start;
  std::vector<std::uint32_t> counts;  // content pixels in this cell row
  // The cell of each byte column's first pixel, for runs.
  std::vector<std::uint8_t> run_cell;
  // Where cells are 8 pixels wide or more, a byte lies in one cell or two:
  // for each byte column its first cell, and the bits that fall in the next
  // one (none where the byte lies in one). Empty for narrower cells.
  std::vector<std::uint16_t> byte_cell;
  std::vector<std::uint8_t> byte_split;
  std::vector<std::uint32_t> cell_byte;  // each cell's first byte column
  // Content bits of each byte column in this cell row, in its first cell
  // and in the next.
  std::vector<std::uint32_t> first_sums;
  std::vector<std::uint32_t> next_sums;
  bool summed = false;  // whether this cell row has any in them
  // take_row's sums of a byte each, for its rows since move_row_sums gave
  // them to first_sums and next_sums: all bits, and those in the next cell
  // (byte_split, padded with zeros to whole chunks); in columns row_low to
  // row_high - 1.
  std::vector<std::uint8_t> split_bits;
  std::vector<std::uint8_t> row_total;
  std::vector<std::uint8_t> row_next;
  std::uint32_t row_low = 0xFFFFFFFF;
  std::uint32_t row_high = 0;
  std::uint32_t summed_rows = 0;
  // Where no cell spans more than 3 byte columns, a cell row of at most 31
  // rows is counted straight from take_row's sums: for each cell, its first
  // byte column, the last, the one before the first (a zero byte for the
  // first cell), and whether it has a second and a third.
  std::vector<std::uint16_t> cell_last;
  std::vector<std::uint16_t> cell_before;
  std::vector<std::uint8_t> cell_second;
  std::vector<std::uint8_t> cell_third;
  // Each cell's level as a product and a shift in place of a division, for
  // the two cell heights there are (short_height and one more); empty where
  // a cell is too large for it to be exact.
  std::vector<std::uint32_t> short_inverse;
  std::vector<std::uint32_t> tall_inverse;
  std::uint32_t short_height = 0;
  std::uint32_t next_row = 0;  // the page row add_row takes next
  std::uint32_t cell_row = 0;  // the thumbnail row it falls in
  std::uint32_t cell = 0;  // while counting a row: the cell of the last byte
  std::vector<std::uint8_t> pixels;
};

}  // namespace edgecut

#endif  // EDGECUT_CROP_THUMBNAIL_H_
