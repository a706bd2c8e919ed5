#ifndef EDGECUT_CROP_THUMBNAIL_H_
#define EDGECUT_CROP_THUMBNAIL_H_

#include <cstdint>
#include <vector>

namespace edgecut {

// The longest side of a thumbnail; a smaller page keeps its own size.
constexpr std::uint32_t kThumbnailSide = 200;
// The most a picture's side may be asked to be: a cell's number fits in 16
// bits.
constexpr std::uint32_t kMostPictureSide = 4096;

// A small grey picture of a page, made from its rows as they pass: each
// thumbnail pixel stands for a cell of page pixels and is as dark as the
// share of content pixels in the cell, so that a thin line or a lone speck
// still shows. Every first pass hands it each row's content as words, the
// form the grouping feed makes them in. It keeps the sums of each byte
// column's bits over a row of cells (of each lane of fewer pixels where
// cells are narrower than a byte) and a counter per thumbnail column beside
// the picture itself, never a page row.
class Thumbnail final {
 public:
  // A page of `width` pixels across (the ones each row counts) and `height`
  // rows, drawn with its longer side `side` (at most kMostPictureSide).
  // Either 0 makes an empty picture that takes no rows.
  Thumbnail(std::uint32_t width, std::uint32_t height,
            std::uint32_t side = kThumbnailSide);

  // The next page row's content: pixel x is bit x mod 64 of words[x / 64],
  // and words low..high hold every content pixel of the row, none past the
  // page's width. Then end_row, as for a row without content.
  void add_words(const std::uint64_t* words, std::uint32_t low,
                 std::uint32_t high);
  // Ends the next page row; rows past the page's height are ignored.
  void end_row();

  std::uint32_t width() const { return columns; }
  std::uint32_t height() const { return rows; }
  std::uint32_t page_width() const { return page_columns; }
  std::uint32_t page_height() const { return page_rows; }
  // True once every page row has been added.
  bool complete() const { return next_row == page_rows; }

  // Grey levels, a row of width() after another: 255 white (no content),
  // else from 191 for a single content pixel down to 0 for a full cell.
  const std::vector<std::uint8_t>& grey() const { return pixels; }

  // A group of content pixels that the crop leaves out, within page pixels
  // first_x..last_x of rows first_row..last_row (from the page's first
  // row). Each cell keeps a mark and, for dropped_near, the box of the
  // dropped pixels in it, so memory stays the picture's size however many
  // groups drop.
  void mark_dropped(std::uint32_t first_x, std::uint32_t last_x,
                    std::uint32_t first_row, std::uint32_t last_row);
  // The marks alone, for a large picture that is only drawn: 1 byte a cell
  // where the boxes take 17.
  void marks_only() { extents = false; }
  bool any_dropped() const { return !marked.empty(); }
  // Whether cell (column, row) holds a dropped group.
  bool dropped(std::uint32_t column, std::uint32_t row) const {
    if (marked.empty()) return false;
    return marked[std::size_t{row} * columns + column] != 0;
  }
  // Whether a dropped group lies within `reach` pixels outside the box
  // (page pixels left..left+width-1 of rows top..top+height-1) or across
  // its edge.
  bool dropped_near(std::uint32_t left, std::uint32_t top, std::uint32_t width,
                    std::uint32_t height, std::uint32_t reach) const;
  // The first page pixel of cell c across, and of cell row r; c == width()
  // and r == height() give one past the page's last.
  std::uint32_t cell_x(std::uint32_t c) const { return column_start[c]; }
  std::uint32_t cell_y(std::uint32_t r) const { return row_start[r]; }

  // The level of a cell of `area` page pixels of which `content` are
  // content.
  static std::uint8_t level(std::uint64_t content, std::uint64_t area);

  // The thumbnail's size for a page: its longer side `most`, or the page's
  // own when smaller; never 0 for a side that is not.
  static std::uint32_t scaled(std::uint32_t side, std::uint32_t longer,
                              std::uint32_t most = kThumbnailSide);

 private:
  template <unsigned kLane>
  void count_lanes();
  void count_sums();
  void put_levels();

  std::uint32_t page_columns;
  std::uint32_t page_rows;
  std::uint32_t columns;
  std::uint32_t rows;
  // Cell c spans page pixels column_start[c] to column_start[c + 1] - 1;
  // rows alike.
  std::vector<std::uint32_t> column_start;
  std::vector<std::uint32_t> row_start;
  // A row's bits are summed in lanes of lane_bits pixels (8, or the most
  // that no cell is narrower than, so a lane lies in one cell or two), all
  // of a word's lanes at once: for each word, the sums of its lanes' bits
  // and of those that lie in the cell after the lane's first pixel's
  // (`split`), over the rows since count_sums, in words sum_low..sum_high.
  // A lane of 8 holds 31 rows of sums, a narrower one fewer (lane_rows).
  std::uint32_t lane_bits = 8;
  std::uint32_t lane_rows = 1;
  std::vector<std::uint64_t> split;
  std::vector<std::uint64_t> total;
  std::vector<std::uint64_t> next;
  std::vector<std::uint16_t> lane_cell;  // the cell of each lane's first pixel
  std::uint32_t sum_low = 0xFFFFFFFF;
  std::uint32_t sum_high = 0;
  // The words any row of this cell row had content in.
  std::uint32_t drawn_low = 0xFFFFFFFF;
  std::uint32_t drawn_high = 0;
  std::uint32_t summed_rows = 0;
  // Content pixels in each cell of this cell row, and two past the last for
  // the lanes past the width and their split bits, which they never have.
  std::vector<std::uint32_t> counts;
  // The box of each cell's dropped pixels, made at the first drop.
  struct Extent {
    std::uint32_t first_x = 0xFFFFFFFF;
    std::uint32_t last_x = 0;
    std::uint32_t first_row = 0xFFFFFFFF;
    std::uint32_t last_row = 0;
    bool any() const { return first_x <= last_x; }
  };
  std::vector<Extent> drops;
  std::vector<std::uint8_t> marked;
  bool extents = true;
  std::uint32_t next_row = 0;  // the page row end_row ends next
  std::uint32_t cell_row = 0;  // the thumbnail row it falls in
  std::vector<std::uint8_t> pixels;
};

}  // namespace edgecut

#endif  // EDGECUT_CROP_THUMBNAIL_H_
