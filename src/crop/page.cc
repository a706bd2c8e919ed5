/*
 * Crops one page in two passes over the same stream, and words the reasons a page was refused.
 * crop_page reads the header, puts it to the rules and then to the caller's steps, gets the box
 * from the steps' plan, and writes only if they open an output. A failure on the way returns at
 * once, so result fields set further on keep their defaults. refused_header and truncation turn
 * the header into text for the caller; truncation also decodes the data again, which moves the
 * reader.
 */
#include "crop/page.h"

#include "pcx/data_extent.h"

namespace edgecut {
namespace {

std::string count(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The data bytes the rows of the input hold from the first code byte to the
// file's end; false when the input cannot be read again.
bool data_present(ByteReader& in, const PcxHeader& header,
                  std::uint64_t* present) {
  if (!in.seek(PcxHeader::kSize)) return false;
  const std::uint64_t needed = image_data_size(header);
  DataExtent extent(header);
  while (!extent.complete() && in.fill()) {
    const std::uint8_t* p = in.window();
    const std::size_t n = static_cast<std::size_t>(in.window_end() - p);
    in.consume_to(p + extent.take(p, n));
  }
  // The loop also ends on a read error, and the bytes counted so far would then pass for the
  // file's real length.
  if (in.failed()) return false;
  *present = needed - extent.missing();
  return true;
}

// Worked out wider than 16 bits: Ymin 0 with Ymax 65535 is 65536 rows. Ymax below Ymin gives 0
// instead of wrapping round.
std::uint32_t row_count(const PcxHeader& h) {
  return h.Ymax() >= h.Ymin() ? h.Ymax() - h.Ymin() + 1u : 0u;
}

}  // namespace

PageCrop crop_page(ByteReader& in, const CropRules& rules, PageSteps& steps) {
  PageCrop page;
  // A short file leaves the rest of the header zero, and so is refused.
  page.header_size = in.read(page.header.bytes().data(), PcxHeader::kSize);
  const PcxHeader& header = page.header;
  if (in.failed()) {
    page.status =
        Status::system(StatusCode::kCannotReadInput, in.error_number());
    return page;
  }
  if (!crop_accepts(header, rules)) {
    page.status = Status(StatusCode::kNotMonochrome);
    return page;
  }
  page.image_width = counted_width(header, rules.unit);
  page.image_height = row_count(header);
  page.status = steps.accepted(header);
  if (!page.status.ok()) return page;

  // A page of 8 bits is drawn across its window whatever the unit.
  Thumbnail* thumbnail = steps.thumbnail(
      check_header(header) ? page.image_width : pixel_window(header),
      page.image_height);
  const CropPlan plan = steps.plan(in, header, rules, thumbnail);
  // Asked before plan.truncated, so that a read error is not reported as a file that is too short.
  if (in.failed()) {
    page.status =
        Status::system(StatusCode::kCannotReadInput, in.error_number());
    return page;
  }
  if (plan.truncated) {
    page.status = Status(StatusCode::kTruncated);
    return page;
  }
  // Filled in before the output is opened, so a caller that opens none still gets the box, with an
  // ok status.
  page.box = crop_geometry(header, plan);
  page.content = !plan.empty;
  page.black_background = check_header(header) &&
                          plan.background == kBlackByte &&
                          rules.background != Background::kBlack;

  ByteWriter* out = nullptr;
  page.status = steps.open_output(&out);
  if (!page.status.ok() || out == nullptr) return page;
  const bool complete = write_crop(in, header, rules, plan, *out);
  // Flushed before any status is chosen, even after a short copy. A read error is reported first,
  // then missing rows, then a failed write.
  const bool written = out->flush();
  if (in.failed()) {
    page.status =
        Status::system(StatusCode::kCannotReadInput, in.error_number());
  } else if (!complete) {
    // The input shrank between the passes.
    page.status = Status(StatusCode::kTruncated);
  } else if (!written) {
    page.status =
        Status::system(StatusCode::kCannotWriteOutput, out->error_number());
  }
  return page;
}

std::string refused_header(const PcxHeader& header, std::size_t got,
                           const char* deep_refused) {
  if (got == 0) return "the file is empty";
  if (got < PcxHeader::kSize) {
    return "the file ends after " + count(got, "byte", "bytes") +
           ", inside the 128-byte header";
  }
  if (header.Manufacturer() != 10) {
    return "not a PCX file: its first byte is " +
           std::to_string(header.Manufacturer()) + ", not 10";
  }
  std::string found = count(header.BitsPerPixel(), "bit", "bits") +
                      " per pixel in " +
                      count(header.NPlanes(), "plane", "planes");
  const PageKind kind = page_kind(header);
  if (kind == PageKind::kIndexes || kind == PageKind::kColours) {
    found += deep_refused;
  }
  return found;
}

std::string truncation(ByteReader& in, const PcxHeader& header) {
  const std::uint64_t rows = row_count(header);
  const std::uint64_t planes =
      page_kind(header) == PageKind::kColours ? header.NPlanes() : 1;
  const std::uint64_t row_bytes = planes * header.BytesPerLine();
  std::uint64_t present = 0;
  // The zero test comes first: row_bytes divides below.
  if (row_bytes == 0 || !data_present(in, header, &present)) {
    return "the data ends before its last row";
  }
  if (present == 0) {
    return "no image data follows the header, which names " +
           count(rows, "row", "rows");
  }
  // With rows of 100 bytes, 250 present give 250 / 100 + 1 = row 3; so do exactly 200, as row 3
  // then lacks its first byte. The result is capped at the last row.
  const std::uint64_t row = present / row_bytes + 1;
  return "the data ends in row " + std::to_string(row < rows ? row : rows) +
         " of " + std::to_string(rows);
}

}  // namespace edgecut
