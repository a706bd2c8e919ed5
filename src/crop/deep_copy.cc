#include <cstdint>
#include <vector>

#include "crop/deep_crop.h"
#include "crop/deep_rows.h"
#include "pcx/rle_encoder.h"

namespace edgecut {

PcxHeader deep_crop_header(const PcxHeader& input_header, const PixelBox& box) {
  if (box.empty()) return input_header;
  PcxHeader out = input_header;
  const std::uint32_t xmin = input_header.Xmin();
  out.set_Xmin(static_cast<std::uint16_t>(xmin + box.first_x));
  out.set_Xmax(static_cast<std::uint16_t>(xmin + box.last_x));
  out.set_Ymin(box.first_row);
  out.set_Ymax(box.last_row);
  std::uint32_t bytes = box.last_x - box.first_x + 1u;
  // Readers expect even rows; 65535 has no even neighbour in 16 bits.
  if (bytes % 2u != 0 && bytes < 0xFFFFu) ++bytes;
  out.set_BytesPerLine(static_cast<std::uint16_t>(bytes));
  return out;
}

bool copy_deep(ByteReader& in, const PcxHeader& input_header,
               const DeepPage& page, const PixelBox& box, const RowStart& from,
               ByteWriter& out) {
  // A blank page keeps its own header and every row, as in the other modes.
  const bool blank = box.empty();
  const PcxHeader output_header = deep_crop_header(input_header, box);
  out.write(output_header.bytes().data(), PcxHeader::kSize);
  const std::uint32_t first_x = blank ? 0u : box.first_x;
  const std::uint32_t kept =
      blank ? page.bytes_per_line : box.last_x - box.first_x + 1u;
  const std::uint32_t fill = output_header.BytesPerLine() - kept;
  const std::uint32_t first_row = blank ? input_header.Ymin() : box.first_row;
  const std::uint32_t last_row = blank ? input_header.Ymax() : box.last_row;

  if (!in.seek(from.offset)) return false;
  RleEncoder encoder(out, input_header);
  std::vector<std::uint8_t> row(page.planes * page.bytes_per_line);
  const auto size = static_cast<std::uint32_t>(row.size());
  const bool complete =
      with_data_decoder(in, input_header, from.state, [&](auto& decoder) {
        for (std::uint32_t r = from.row; r <= last_row; ++r) {
          if (!read_row(decoder, row.data(), size)) return false;
          if (r < first_row) continue;
          for (std::uint32_t p = 0; p < page.planes; ++p) {
            if (kept != 0) {
              encoder.put_bytes(row.data() + p * page.bytes_per_line + first_x,
                                kept);
            }
            if (fill != 0) encoder.put_run(page.fill[p], fill);
            encoder.put(-1);  // each plane's stretch is coded by itself
          }
        }
        return true;
      });
  if (!complete) return false;
  // Data that happens to end in a 12 and 768 bytes would be read back as
  // coloured by them; the greys make the page say what it was read as.
  static_assert(kPaletteSize + 1 <= ByteWriter::kRecall, "recall a palette");
  if (page.has_palette) {
    out.put(kPaletteMark);
    out.write(page.palette.data(), kPaletteSize);
  } else if (page.planes == 1 && palette_fits(out.size()) &&
             out.recall(kPaletteSize + 1) == kPaletteMark) {
    out.put(kPaletteMark);
    for (unsigned i = 0; i < 256; ++i) {
      const auto v = static_cast<std::uint8_t>(i);
      const std::uint8_t grey[3] = {v, v, v};
      out.write(grey, 3);
    }
  }
  return true;
}

}  // namespace edgecut
