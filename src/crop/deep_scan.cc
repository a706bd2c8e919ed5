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
  if (!palette_fits(size)) return true;
  if (!in.seek(size - kPaletteSize - 1)) return false;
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

bool has_data(const PcxHeader& input_header, const DeepPage& page) {
  return page.bytes_per_line != 0 && input_header.Ymin() <= input_header.Ymax();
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
                    Background background, DeepPage* page) {
  const std::uint64_t start = in.tell();
  page->planes = input_header.NPlanes();
  page->bytes_per_line = input_header.BytesPerLine();
  page->width = pixel_window(input_header);
  page->has_palette = false;
  if (page->planes == 1 && !read_palette(in, page)) return false;

  const std::uint8_t base = background == Background::kBlack ? 0x00 : 0xFF;
  std::array<std::uint8_t, 3> value = {base, base, base};
  if (background == Background::kAuto && page->bytes_per_line != 0 &&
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
  if (page->planes == 1) {
    if (background == Background::kAuto) {
      page->background_index[value[0]] = true;
    } else {
      // Every index of the colour; the first of them fills.
      const Colour want = {base, base, base};
      bool first = true;
      for (unsigned i = 0; i < 256; ++i) {
        if (!(colour_of(*page, i) == want)) continue;
        page->background_index[i] = true;
        if (first) page->fill[0] = static_cast<std::uint8_t>(i);
        first = false;
      }
    }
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
