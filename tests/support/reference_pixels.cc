/*
 * Crops to single pixels by testing and moving one bit at a time, and ties the plain passes
 * together into a full run under a set of rules. The scan yields a box and the place where its
 * first row starts; the copy rebuilds each kept row with the box's left edge at the top bit of its
 * first byte. The run's first step turns the rules into a plan, using the group search, the byte
 * scan or the pixel scan, and its second step hands the plan's box to the matching copy.
 */
#include "support/reference_pixels.h"

#include "pcx/rle_decoder.h"
#include "pcx/rle_encoder.h"
#include "support/reference_groups.h"
#include "support/reference_passes.h"

namespace edgecut {
namespace {

bool pixel_of(const Bytes& row, std::uint32_t x) {
  return ((static_cast<std::uint32_t>(row[x / 8u]) >> (7u - x % 8u)) & 1u) != 0;
}

// The header and the code from the stream's position on, as one file.
Bytes whole_file(ByteReader& in, const PcxHeader& input_header) {
  Bytes file(input_header.bytes().begin(), input_header.bytes().end());
  for (int b = in.get(); b >= 0; b = in.get()) {
    file.push_back(static_cast<std::uint8_t>(b));
  }
  return file;
}

}  // namespace

ScanResult reference_pixel_scan(ByteReader& in, const PcxHeader& input_header,
                                std::uint8_t background) {
  ScanResult result;
  result.first_row_start = data_start(input_header);
  PixelBox& found = result.box;
  DataBytes decoder(in, input_header);
  const bool background_bit = background == kWhiteByte;
  const std::uint32_t window = pixel_window(input_header);
  const std::uint32_t bytes_per_line = input_header.BytesPerLine();
  const std::uint32_t last = input_header.Ymax();
  for (std::uint32_t row = input_header.Ymin(); row <= last; ++row) {
    // Taken before the row's first byte is decoded. The decoder's state goes with the offset
    // because a run may cross the row end, so the offset alone would not say what comes next.
    RowStart start;
    start.offset = in.tell();
    start.state = decoder.state();
    start.row = row;
    for (std::uint32_t column = 0; column < bytes_per_line; ++column) {
      const ByteValue v = decoder.next();
      if (v < 0) {
        result.truncated = true;
        return result;
      }
      for (std::uint32_t bit = 0; bit < 8; ++bit) {
        const std::uint32_t x = 8 * column + bit;
        const bool set = ((v >> (7 - bit)) & 1) != 0;
        // Pixels past the window are fill and cannot widen the box: with a window of 13, the last
        // three bits of byte 1 are passed over.
        if (x >= window || set == background_bit) continue;
        const auto r = static_cast<std::uint16_t>(row);
        // Must come before found is widened, as it is empty only at the first content pixel. If
        // there is none, first_row_start stays at the start of the data.
        if (found.empty()) result.first_row_start = start;
        if (x < found.first_x) found.first_x = x;
        if (x > found.last_x) found.last_x = x;
        if (r < found.first_row) found.first_row = r;
        if (r > found.last_row) found.last_row = r;
      }
    }
  }
  return result;
}

bool reference_pixel_copy(ByteReader& in, const PcxHeader& input_header,
                          const PixelBox& box, std::uint8_t background,
                          ByteWriter& out) {
  const PcxHeader output_header = pixel_crop_header(input_header, box);
  out.write(output_header.bytes().data(), PcxHeader::kSize);
  if (!in.seek(PcxHeader::kSize)) return false;
  DataBytes decoder(in, input_header);
  RleEncoder encoder(out, row_coding(input_header));
  const std::uint32_t bytes_per_line = input_header.BytesPerLine();
  const std::uint32_t out_bytes = output_header.BytesPerLine();
  const std::uint32_t last = input_header.Ymax();
  for (std::uint32_t row = input_header.Ymin(); row <= last; ++row) {
    // The whole row is decoded before the box is looked at, which keeps the decoder in step
    // through rows that are left out.
    Bytes data;
    for (std::uint32_t column = 0; column < bytes_per_line; ++column) {
      const ByteValue v = decoder.next();
      if (v < 0) return false;
      data.push_back(static_cast<std::uint8_t>(v));
    }
    if (box.empty()) {
      for (std::uint8_t b : data) encoder.put(b);
    } else if (row >= box.first_row && row <= box.last_row) {
      for (std::uint32_t i = 0; i < out_bytes; ++i) {
        std::uint32_t b = 0;
        for (std::uint32_t bit = 0; bit < 8; ++bit) {
          // With first_x = 3 and last_x = 12, output byte 1 covers x = 11 to 18: two pixels come
          // from the row and six are filled with background. On white, its low six bits are all
          // set. The test against last_x also keeps pixel_of from reading beyond the box.
          const std::uint32_t x = box.first_x + 8 * i + bit;
          const bool set =
              x <= box.last_x ? pixel_of(data, x) : background == kWhiteByte;
          b = b << 1 | (set ? 1u : 0u);
        }
        encoder.put(static_cast<ByteValue>(b));
      }
    } else {
      continue;
    }
    encoder.put(-1);
  }
  return true;
}

MemoryRun reference_run(const Bytes& file, const CropRules& rules) {
  static const RulesPasses kReference = {
      [](ByteReader& in, const PcxHeader& input_header,
         const CropRules& crop_rules) {
        CropPlan plan;
        plan.from = data_start(input_header);
        const Bytes page = whole_file(in, input_header);
        // whole_file has read the stream to its end, and the scans below start wherever the stream
        // stands.
        in.seek(PcxHeader::kSize);
        plan.background = plain_background(page, crop_rules);
        // Either group rule takes this branch whatever the unit, since reference_content sets the
        // mask's width by unit itself. The groups are found from the page in memory, not from the
        // stream.
        if (crop_rules.despeckle != 0 || crop_rules.ignore_edges) {
          const ReferenceGroups groups = reference_groups(page, crop_rules);
          const PixelBox& b = groups.box;
          plan.truncated = groups.truncated;
          // Judged on the box as found, before kept_box applies the rules to it.
          plan.empty = b.empty();
          plan.box = kept_box(b, input_header, crop_rules);
        } else if (crop_rules.unit == CropUnit::kBytes) {
          const ScanResult scan =
              reference_scan(in, input_header, plan.background);
          plan.truncated = scan.truncated;
          plan.empty = scan.box.empty();
          plan.box = kept_box(scan.box, input_header, crop_rules);
        } else {
          const ScanResult scan =
              reference_pixel_scan(in, input_header, plan.background);
          plan.truncated = scan.truncated;
          plan.empty = scan.box.empty();
          plan.box = kept_box(scan.box, input_header, crop_rules);
        }
        return plan;
      },
      [](ByteReader& in, const PcxHeader& input_header,
         const CropRules& crop_rules, const CropPlan& plan, ByteWriter& out) {
        if (crop_rules.unit == CropUnit::kBytes) {
          return reference_copy(in, input_header, byte_columns(plan.box), out);
        }
        return reference_pixel_copy(in, input_header, plan.box, plan.background,
                                    out);
      }};
  return run_on_memory(file, rules, ByteReader::kBufferSize, ByteReader::kNever,
                       ByteWriter::kNever, kReference);
}

}  // namespace edgecut
