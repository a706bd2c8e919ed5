/*
 * Scans a page for the box of bytes that differ from the background, then copies that box row by
 * row through the encoder. The scan reads from the stream's current position, while the copy seeks
 * back to the data itself, so it can follow a scan on the same stream.
 */
#include "support/reference_passes.h"

#include "pcx/rle_decoder.h"
#include "pcx/rle_encoder.h"

namespace edgecut {

ScanResult reference_scan(ByteReader& in, const PcxHeader& input_header,
                          std::uint8_t background) {
  ScanResult result;
  ByteBox found;
  DataBytes decoder(in, input_header);
  const std::uint32_t bytes_per_line = input_header.BytesPerLine();
  const std::uint32_t last = input_header.Ymax();
  for (std::uint32_t row = input_header.Ymin(); row <= last; ++row) {
    for (std::uint32_t column = 0; column < bytes_per_line; ++column) {
      const ByteValue v = decoder.next();
      if (v == background) continue;
      // Data that ends early still reports the box of what was found up to there.
      if (v < 0) {
        result.truncated = true;
        result.box = pixels_of(found);
        return result;
      }
      const auto c = static_cast<std::uint16_t>(column);
      const auto r = static_cast<std::uint16_t>(row);
      if (c < found.first_column) found.first_column = c;
      if (c > found.last_column) found.last_column = c;
      if (r < found.first_row) found.first_row = r;
      if (r > found.last_row) found.last_row = r;
    }
  }
  result.box = pixels_of(found);
  return result;
}

bool reference_copy(ByteReader& in, const PcxHeader& input_header,
                    const ByteBox& box, ByteWriter& out) {
  ByteBox keep = box;
  PcxHeader output_header = input_header;
  // Nothing to crop to: the input header stays as it is and every row and column is kept.
  if (box.empty()) {
    keep = edgecut::box(
        0, static_cast<std::uint16_t>(input_header.BytesPerLine() - 1),
        input_header.Ymin(), input_header.Ymax());
  } else {
    output_header = crop_header(input_header, pixels_of(box));
  }
  out.write(output_header.bytes().data(), PcxHeader::kSize);
  if (!in.seek(PcxHeader::kSize)) return false;
  DataBytes decoder(in, input_header);
  RleEncoder encoder(out, row_coding(input_header));
  const std::uint32_t bytes_per_line = input_header.BytesPerLine();
  const std::uint32_t last = input_header.Ymax();
  for (std::uint32_t row = input_header.Ymin(); row <= last; ++row) {
    for (std::uint32_t column = 0; column < bytes_per_line; ++column) {
      const ByteValue v = decoder.next();
      // Rows below the box are decoded too, so data missing there also makes the copy fail, after
      // the header and earlier rows went to the writer.
      if (v < 0) return false;
      if (row >= keep.first_row && row <= keep.last_row &&
          column >= keep.first_column && column <= keep.last_column) {
        encoder.put(v);
      }
    }
    // Sent after each input row, even one that had no byte kept.
    encoder.put(-1);
  }
  return true;
}

MemoryRun reference_run(const Bytes& file, std::uint8_t background) {
  // The scan's box is in pixels and reference_copy takes byte columns, hence the conversion
  // between the two passes.
  static const Passes kReference = {
      reference_scan, [](ByteReader& in, const PcxHeader& input_header,
                         const ScanResult& scan, ByteWriter& out) {
        return reference_copy(in, input_header, byte_columns(scan.box), out);
      }};
  return run_on_memory(file, ByteReader::kBufferSize, ByteReader::kNever,
                       ByteWriter::kNever, kReference, background);
}

}  // namespace edgecut
