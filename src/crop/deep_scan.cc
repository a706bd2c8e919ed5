#include <cstdint>
#include <vector>

#include "crop/deep_crop.h"
#include "crop/deep_rows.h"
#include "crop/group_finder.h"
#include "crop/word_runs.h"

namespace edgecut {
namespace {

struct Colour {
  std::uint8_t r, g, b;
  bool operator==(const Colour& o) const {
    return r == o.r && g == o.g && b == o.b;
  }
};

// Index i's colour; a page without the palette reads as 256 greys.
Colour colour_of(const DeepPage& page, unsigned i) {
  if (!page.has_palette) {
    const auto v = static_cast<std::uint8_t>(i);
    return {v, v, v};
  }
  return {page.palette[3 * i], page.palette[3 * i + 1],
          page.palette[3 * i + 2]};
}

// The palette is the file's last 769 bytes when the first of them is 12.
bool read_palette(ByteReader& in, DeepPage* page) {
  std::uint64_t size = 0;
  if (!in.size(&size)) return false;
  // Too short for a palette is no failure: the page just has none. The test also keeps the
  // subtraction below from wrapping; a file of 10000 bytes seeks to 9231.
  if (!palette_fits(size)) return true;
  if (!in.seek(size - kPaletteSize - 1)) return false;
  // The mark must be read first, as the colours follow it. A short read leaves has_palette false,
  // so colour_of ignores whatever bytes did arrive.
  page->has_palette =
      in.get() == kPaletteMark &&
      in.read(page->palette.data(), kPaletteSize) == kPaletteSize;
  return true;
}

// Decodes every row from the stream's position (the first data byte) and
// calls use(start, row) for each whole one, start being where the second
// pass may begin decoding it. False when the data ends first.
template <typename Use>
bool for_each_row(ByteReader& in, const PcxHeader& input_header,
                  const DeepPage& page, Use&& use) {
  std::vector<std::uint8_t> row(page.planes * page.bytes_per_line);
  const auto size = static_cast<std::uint32_t>(row.size());
  return with_data_decoder(in, input_header, RleDecoder::State{},
                           [&](auto& decoder) {
                             for (std::uint32_t r = input_header.Ymin();
                                  r <= input_header.Ymax(); ++r) {
                               RowStart start;
                               start.offset = in.tell();
                               start.state = decoder.state();
                               start.row = r;
                               if (!read_row(decoder, row.data(), size))
                                 return false;
                               use(start, row.data());
                             }
                             return true;
                           });
}

// Without this test, rows of no bytes would all read as whole, and the finder would be given a
// width of 0.
bool has_data(const PcxHeader& input_header, const DeepPage& page) {
  return page.bytes_per_line != 0 && input_header.Ymin() <= input_header.Ymax();
}

// A cell of colours: those whose channels agree in their upper five bits,
// 32 levels a channel.
constexpr std::uint32_t kCells = 32u * 32u * 32u;
constexpr std::uint32_t kWhiteCell = kCells - 1u;
std::uint32_t cell_of(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
}

// The cell most of the window's pixels lie in (the white cell on a tie,
// then the lower cell), and on a page of 1 plane the index most of them
// have in that cell, which fills (the lower index on a tie). Leaves the
// stream past what it read.
struct CommonCell {
  std::uint32_t cell;
  int index = -1;
};
CommonCell most_common_cell(ByteReader& in, const PcxHeader& input_header,
                            const DeepPage& page) {
  std::vector<std::uint64_t> cells(kCells, 0);
  std::vector<std::uint64_t> indexes(page.planes == 1 ? 256 : 0, 0);
  const std::uint32_t stride = page.bytes_per_line;
  // Short data counts what it has; the scan refuses it anyway.
  for_each_row(
      in, input_header, page, [&](const RowStart&, const std::uint8_t* row) {
        if (page.planes == 1) {
          for (std::uint32_t x = 0; x < page.width; ++x) {
            ++indexes[row[x]];
          }
          return;
        }
        // A pixel and the pixels of its very colour that follow, counted
        // at once: paper is mostly such runs.
        for (std::uint32_t x = 0; x < page.width;) {
          const std::uint32_t end =
              deep_detail::skip_same(row, stride, x, page.width);
          cells[cell_of(row[x], row[stride + x], row[2 * stride + x])] +=
              end - x;
          x = end;
        }
      });
  for (unsigned i = 0; i < indexes.size(); ++i) {
    const Colour c = colour_of(page, i);
    cells[cell_of(c.r, c.g, c.b)] += indexes[i];
  }
  CommonCell best{kWhiteCell};
  for (std::uint32_t c = 0; c < kCells; ++c) {
    if (cells[c] > cells[best.cell]) best.cell = c;
  }
  for (unsigned i = 0; i < indexes.size(); ++i) {
    const Colour c = colour_of(page, i);
    if (cell_of(c.r, c.g, c.b) != best.cell) continue;
    if (best.index < 0 ||
        indexes[i] > indexes[static_cast<unsigned>(best.index)]) {
      best.index = static_cast<int>(i);
    }
  }
  return best;
}

// The background as a range of colours, low[p]..high[p] in each channel:
// every index whose colour lies in it, on a page of 1 plane; the range
// itself on a page of 3. The fill stays as it is.
void take_range(DeepPage* page) {
  if (page->planes == 3) {
    page->ranged = true;
    return;
  }
  for (unsigned i = 0; i < 256; ++i) {
    const Colour c = colour_of(*page, i);
    const std::uint8_t v[3] = {c.r, c.g, c.b};
    bool in = true;
    for (std::uint32_t p = 0; p < 3; ++p) {
      in = in && page->low[p] <= v[p] && v[p] <= page->high[p];
    }
    if (in) page->background_index[i] = true;
  }
}

// Each channel's range: low..high widened by `fuzz` on each side, within
// 0..255.
void widen_range(const std::uint8_t low[3], const std::uint8_t high[3],
                 std::uint8_t fuzz, DeepPage* page) {
  for (std::uint32_t p = 0; p < 3; ++p) {
    page->low[p] = static_cast<std::uint8_t>(low[p] > fuzz ? low[p] - fuzz : 0);
    page->high[p] =
        static_cast<std::uint8_t>(255 - high[p] > fuzz ? high[p] + fuzz : 255);
  }
}

// The background as the cell of colours `cell`, widened by `fuzz`: the fill
// is `fill_index` on a page of 1 plane (or the first index in the range),
// the level that stands for the cell on a page of 3 (white's 255, black's
// 0).
void take_cell(std::uint32_t cell, int fill_index, std::uint8_t fuzz,
               DeepPage* page) {
  const std::uint32_t level[3] = {cell >> 10, (cell >> 5) & 31u, cell & 31u};
  std::uint8_t low[3];
  std::uint8_t high[3];
  for (std::uint32_t p = 0; p < 3; ++p) {
    low[p] = static_cast<std::uint8_t>(8u * level[p]);
    high[p] = static_cast<std::uint8_t>(8u * level[p] + 7u);
    page->fill[p] = static_cast<std::uint8_t>(level[p] * 255u / 31u);
  }
  widen_range(low, high, fuzz, page);
  page->background_index.fill(false);
  take_range(page);
  if (page->planes == 3) return;
  page->fill[0] = 0xFF;  // no index in the range: every pixel is content
  if (fill_index >= 0) {
    page->fill[0] = static_cast<std::uint8_t>(fill_index);
    return;
  }
  for (unsigned i = 0; i < 256; ++i) {
    if (!page->background_index[i]) continue;
    page->fill[0] = static_cast<std::uint8_t>(i);
    return;
  }
}

// A row's runs drawn on the thumbnail, when there is one, as the words it
// takes.
class DrawnRuns {
 public:
  DrawnRuns(const DeepPage& page, Thumbnail* drawn)
      : thumbnail(drawn), words(drawn != nullptr ? page.width : 0) {}
  void add_run(std::uint32_t first_x, std::uint32_t last_x) {
    if (thumbnail != nullptr) words.add_run(first_x, last_x);
  }
  void end_row() {
    if (thumbnail == nullptr) return;
    words.take_row(
        [this](const std::uint64_t* bits, std::uint32_t low,
               std::uint32_t high) { thumbnail->add_words(bits, low, high); });
    thumbnail->end_row();
  }

 private:
  Thumbnail* thumbnail;
  RunWords words;
};

}  // namespace

bool read_deep_page(ByteReader& in, const PcxHeader& input_header,
                    Background background, std::uint8_t fuzz, DeepPage* page) {
  const std::uint64_t start = in.tell();
  page->planes = input_header.NPlanes();
  page->bytes_per_line = input_header.BytesPerLine();
  page->width = pixel_window(input_header);
  page->has_palette = false;
  page->ranged = false;
  if (page->planes == 1 && !read_palette(in, page)) return false;
  if (background == Background::kAuto) {
    if (!in.seek(start)) return false;
    const CommonCell common = has_data(input_header, *page)
                                  ? most_common_cell(in, input_header, *page)
                                  : CommonCell{kWhiteCell};
    take_cell(common.cell, common.index, fuzz, page);
    return in.seek(start);
  }

  const std::uint8_t base = background == Background::kBlack ? 0x00 : 0xFF;
  std::array<std::uint8_t, 3> value = {base, base, base};
  if (background == Background::kTopLeft && page->bytes_per_line != 0 &&
      input_header.Ymin() <= input_header.Ymax()) {
    if (!in.seek(start)) return false;
    std::vector<std::uint8_t> row(page->planes * page->bytes_per_line);
    const bool whole = with_data_decoder(
        in, input_header, RleDecoder::State{}, [&](auto& decoder) {
          return read_row(decoder, row.data(),
                          static_cast<std::uint32_t>(row.size()));
        });
    // Without a first row the scan finds the file short anyway.
    if (whole) {
      for (std::uint32_t p = 0; p < page->planes; ++p) {
        value[p] = row[p * page->bytes_per_line];
      }
    }
  }

  page->background_index.fill(false);
  page->fill = value;
  // The colour the background is, and the index that fills: the top-left
  // pixel's, or the first index of exactly white or black.
  Colour want = {base, base, base};
  if (page->planes == 3) want = {value[0], value[1], value[2]};
  if (page->planes == 1) {
    if (background == Background::kTopLeft) {
      page->background_index[value[0]] = true;
      want = colour_of(*page, value[0]);
    } else {
      bool first = true;
      for (unsigned i = 0; i < 256; ++i) {
        if (!(colour_of(*page, i) == want)) continue;
        page->background_index[i] = true;
        if (first) page->fill[0] = static_cast<std::uint8_t>(i);
        first = false;
      }
    }
  }
  if (fuzz != 0) {
    const std::uint8_t c[3] = {want.r, want.g, want.b};
    widen_range(c, c, fuzz, page);
    take_range(page);
  }
  return in.seek(start);
}

ScanResult scan_deep(ByteReader& in, const PcxHeader& input_header,
                     const DeepPage& page, Thumbnail* thumbnail) {
  ScanResult result;
  result.first_row_start = data_start(input_header);
  if (!has_data(input_header, page)) return result;
  DrawnRuns drawn(page, thumbnail);
  PixelBox& box = result.box;
  bool found = false;
  result.truncated =
      !for_each_row(in, input_header, page,
                    [&](const RowStart& start, const std::uint8_t* row) {
                      std::uint32_t first = 0xFFFFFFFF;
                      std::uint32_t last = 0;
                      for_each_content_run(
                          page, row, [&](std::uint32_t x0, std::uint32_t x1) {
                            if (x0 < first) first = x0;
                            last = x1 - 1u;
                            drawn.add_run(x0, x1 - 1u);
                          });
                      drawn.end_row();
                      if (first > last) return;
                      if (!found) {
                        found = true;
                        result.first_row_start = start;
                        box.first_row = static_cast<std::uint16_t>(start.row);
                      }
                      box.last_row = static_cast<std::uint16_t>(start.row);
                      if (first < box.first_x) box.first_x = first;
                      if (last > box.last_x) box.last_x = last;
                    });
  return result;
}

ScanResult scan_deep_groups(ByteReader& in, const PcxHeader& input_header,
                            const DeepPage& page, const GroupRules& rules,
                            Thumbnail* thumbnail) {
  ScanResult result;
  result.first_row_start = data_start(input_header);
  if (!has_data(input_header, page)) return result;
  DrawnRuns drawn(page, thumbnail);
  // The window holds a pixel whenever a row holds a byte.
  GroupFinder finder(page.width, input_header.Ymin(), input_header.Ymax(),
                     rules);
  finder.mark_dropped_on(thumbnail);
  // Each row starts where this page's own decoder stood, which the finder
  // keeps for the first row of each group.
  result.truncated =
      !for_each_row(in, input_header, page,
                    [&](const RowStart& start, const std::uint8_t* row) {
                      finder.begin_row(start);
                      for_each_content_run(
                          page, row, [&](std::uint32_t x0, std::uint32_t x1) {
                            finder.add_run(x0, x1 - 1u);
                            drawn.add_run(x0, x1 - 1u);
                          });
                      finder.end_row();
                      drawn.end_row();
                    });
  finder.finish();
  result.box = finder.box();
  if (!result.box.empty()) result.first_row_start = finder.first_row_start();
  return result;
}

}  // namespace edgecut
