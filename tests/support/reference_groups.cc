/*
 * Finds by direct means which pixels of a page are content, and the box around the groups of them
 * that the rules let count. The page's kind picks one of two readers: one tests single bits, the
 * other decodes whole planes and compares colours. Both append to one mask in row order, so it
 * must be emptied first. A flood fill then joins touching pixels into groups and widens a single
 * box over those kept.
 */
#include "support/reference_groups.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace edgecut {
namespace {

bool bits_content(const Bytes& file, const CropRules& rules,
                  ContentMask* mask) {
  std::vector<Bytes> rows;
  if (!read_rows(file, &rows)) return false;
  const PcxHeader h = header_of(file);
  mask->width =
      rules.unit == CropUnit::kPixels ? pixel_window(h) : 8u * h.BytesPerLine();
  mask->height = static_cast<std::uint32_t>(rows.size());
  mask->first_row = h.Ymin();
  const bool background_bit = plain_background(file, rules) == kWhiteByte;
  for (const Bytes& row : rows) {
    for (std::uint32_t x = 0; x < mask->width; ++x) {
      // Bit 7 is a byte's leftmost pixel: x = 10 reads row[1] shifted right by 5.
      const bool bit = ((row[x / 8] >> (7 - x % 8)) & 1) != 0;
      mask->content.push_back(bit != background_bit);
    }
  }
  return true;
}

// Every row's planes one after the other, decoded a byte at a time.
bool deep_rows(const Bytes& file, std::vector<Bytes>* rows) {
  const PcxHeader h = header_of(file);
  // Capped at the file's size, so a file shorter than a header leaves zero bytes to read instead
  // of a difference that wraps.
  const std::size_t head = std::min(file.size(), PcxHeader::kSize);
  ByteReader in(file.data() + head, file.size() - head);
  DataBytes decoder(in, h);
  const std::size_t size = std::size_t{h.NPlanes()} * h.BytesPerLine();
  // The 32-bit counter lets a page that ends at row 65535 leave the loop. With Ymin past Ymax no
  // row is read and the result is still true.
  for (std::uint32_t r = h.Ymin(); r <= h.Ymax(); ++r) {
    Bytes row(size);
    for (std::uint8_t& b : row) {
      const ByteValue v = decoder.next();
      if (v < 0) return false;
      b = static_cast<std::uint8_t>(v);
    }
    rows->push_back(row);
  }
  return true;
}

using Colour = std::array<int, 3>;

bool deep_content(const Bytes& file, const CropRules& rules,
                  ContentMask* mask) {
  std::vector<Bytes> rows;
  if (!deep_rows(file, &rows)) return false;
  const PcxHeader h = header_of(file);
  const std::size_t bpl = h.BytesPerLine();
  const bool one_plane = h.NPlanes() == 1;
  // The palette: the last 769 bytes after the header, when they start with 12.
  const bool palette = one_plane && file.size() >= PcxHeader::kSize + 769 &&
                       file[file.size() - 769] == kPaletteMark;
  // With bpl = 100, pixel 5 of a three-plane row takes its channels from bytes 5, 105 and 205.
  // With one plane the byte is an index, and the zeros only fill the array.
  auto value = [&](const Bytes& row, std::size_t x) {
    if (one_plane) return Colour{row[x], 0, 0};
    return Colour{row[x], row[bpl + x], row[2 * bpl + x]};
  };
  auto colour = [&](const Colour& v) {
    if (!one_plane) return v;
    if (!palette) return Colour{v[0], v[0], v[0]};
    // Index 2 starts 762 bytes before the file's end, and index 255 uses the last three bytes.
    const std::size_t at = file.size() - 768 + 3 * std::size_t(v[0]);
    return Colour{file[at], file[at + 1], file[at + 2]};
  };
  const int shade = rules.background == Background::kBlack ? 0 : 255;
  const Colour want = {shade, shade, shade};
  // The -1 channels mean there is no top-left pixel; no byte value equals them.
  const Colour top_left =
      rows.empty() || bpl == 0 ? Colour{-1, -1, -1} : value(rows[0], 0);
  mask->width = pixel_window(h);
  mask->height = static_cast<std::uint32_t>(rows.size());
  mask->first_row = h.Ymin();
  // -b auto: the cell of colours (upper five bits a channel) most pixels
  // lie in, the white cell on a tie, then the lower.
  auto cell_of = [](const Colour& c) {
    return (c[0] >> 3) << 10 | (c[1] >> 3) << 5 | (c[2] >> 3);
  };
  std::vector<std::uint64_t> cells(32768, 0);
  for (const Bytes& row : rows) {
    for (std::uint32_t x = 0; x < mask->width; ++x) {
      ++cells[static_cast<std::size_t>(cell_of(colour(value(row, x))))];
    }
  }
  // Starting from white and asking for strictly more gives the tie rule: if cells 5 and 9 hold 40
  // pixels each and white 12, cell 5 wins; with 40 in white too, white stays.
  int common = 32767;
  for (int c = 0; c < 32768; ++c) {
    if (cells[static_cast<std::size_t>(c)] >
        cells[static_cast<std::size_t>(common)]) {
      common = c;
    }
  }
  // --fuzz: each channel within fuzz of the target's, or of the cell's
  // eight values.
  const int fuzz = rules.fuzz;
  auto near = [fuzz](const Colour& c, const Colour& low, const Colour& high) {
    for (std::size_t p = 0; p < 3; ++p) {
      if (c[p] < low[p] - fuzz || c[p] > high[p] + fuzz) return false;
    }
    return true;
  };
  // Undoes cell_of: cell 32767 spans 248 to 255 in each channel, and a fuzz of 3 then accepts 245
  // and up.
  const Colour cell_low = {8 * (common >> 10), 8 * ((common >> 5) & 31),
                           8 * (common & 31)};
  const Colour cell_high = {cell_low[0] + 7, cell_low[1] + 7, cell_low[2] + 7};
  for (const Bytes& row : rows) {
    for (std::uint32_t x = 0; x < mask->width; ++x) {
      const Colour v = value(row, x);
      bool background = near(colour(v), want, want);
      if (rules.background == Background::kTopLeft) {
        // Raw values are compared first, so without fuzz two indexes of the same colour stay
        // different. The check on top_left[0] keeps -1 from being looked up in the palette.
        background = v == top_left ||
                     (fuzz > 0 && top_left[0] >= 0 &&
                      near(colour(v), colour(top_left), colour(top_left)));
      }
      if (rules.background == Background::kAuto) {
        background = near(colour(v), cell_low, cell_high);
      }
      mask->content.push_back(!background);
    }
  }
  return true;
}

}  // namespace

PixelBox reference_group_box(const ContentMask& mask, const CropRules& rules) {
  PixelBox b;
  const std::uint32_t width = mask.width;
  const std::uint32_t height = mask.height;
  auto content = [&](std::uint32_t x, std::uint32_t y) {
    return mask.content[std::size_t{y} * width + x];
  };
  std::vector<bool> seen(std::size_t{width} * height, false);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> stack;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      if (seen[std::size_t{y} * width + x] || !content(x, y)) continue;
      // Marked when pushed, not when popped; otherwise several neighbours could push the same
      // pixel and it would be counted more than once.
      seen[std::size_t{y} * width + x] = true;
      stack.emplace_back(x, y);
      std::uint64_t pixels = 0;
      std::uint32_t x0 = x, x1 = x, y0 = y, y1 = y;
      while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        ++pixels;
        x0 = std::min(x0, px);
        x1 = std::max(x1, px);
        y0 = std::min(y0, py);
        y1 = std::max(y1, py);
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            // Signed sums make a step off the left or top edge -1 instead of a huge unsigned
            // number.
            const std::int64_t nx = std::int64_t{px} + dx;
            const std::int64_t ny = std::int64_t{py} + dy;
            if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
            const auto ux = static_cast<std::uint32_t>(nx);
            const auto uy = static_cast<std::uint32_t>(ny);
            const std::size_t at = std::size_t{uy} * width + ux;
            if (seen[at] || !content(ux, uy)) continue;
            seen[at] = true;
            stack.emplace_back(ux, uy);
          }
        }
      }
      // With despeckle 3, a group of 3 pixels is dropped and one of 4 stays. With 0 none is
      // dropped, since a group has at least one pixel.
      if (pixels <= rules.despeckle) continue;
      const bool on_edge =
          x0 == 0 || y0 == 0 || x1 == width - 1 || y1 == height - 1;
      if (rules.ignore_edges && on_edge) continue;
      b.first_x = std::min(b.first_x, x0);
      b.last_x = std::max(b.last_x, x1);
      // Columns stay relative to the mask, but rows become the header's: with first_row 100, mask
      // rows 2 to 4 give 102 to 104.
      b.first_row = std::min(b.first_row,
                             static_cast<std::uint16_t>(mask.first_row + y0));
      b.last_row =
          std::max(b.last_row, static_cast<std::uint16_t>(mask.first_row + y1));
    }
  }
  return b;
}

bool reference_content(const Bytes& file, const CropRules& rules,
                       ContentMask* mask) {
  *mask = ContentMask{};
  if (page_kind(header_of(file)) == PageKind::kBits) {
    return bits_content(file, rules, mask);
  }
  return deep_content(file, rules, mask);
}

ReferenceGroups reference_groups(const Bytes& file, const CropRules& rules) {
  ReferenceGroups result;
  ContentMask mask;
  if (!reference_content(file, rules, &mask)) {
    result.truncated = true;
    return result;
  }
  result.box = reference_group_box(mask, rules);
  return result;
}

}  // namespace edgecut
