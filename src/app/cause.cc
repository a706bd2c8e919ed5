/*
 * Puts into words why a file was refused. The header check works from bytes already read, while
 * the truncation check rewinds the input and measures its data again to find the row where it
 * stops. Both only return text; the last function prints one line, in which a system error's text
 * takes precedence over what was found.
 */
#include "app/cause.h"

#include <cstdint>
#include <cstring>

#include "pcx/data_extent.h"

namespace edgecut {
namespace {

std::string count(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The data bytes the rows of the input hold from the first code byte to the
// file's end; false when the input cannot be read again.
bool data_present(ByteReader& in, const PcxHeader& header, std::uint64_t needed,
                  std::uint64_t* present) {
  if (!in.seek(PcxHeader::kSize)) return false;
  DataExtent extent(header, needed);
  while (!extent.complete() && in.fill()) {
    const std::uint8_t* p = in.window();
    const std::size_t n = static_cast<std::size_t>(in.window_end() - p);
    in.consume_to(p + extent.take(p, n));
  }
  // The loop also ends when a read fails, and a count cut short that way would name the wrong row.
  if (in.failed()) return false;
  *present = needed - extent.missing();
  return true;
}

}  // namespace

std::string refused_header(const PcxHeader& header, std::size_t got,
                           const char* deep_refused) {
  if (got == 0) return "the file is empty";
  // Comes before the checks on fields, which a partial header may not have filled.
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
  // Bounds in the wrong order count as no rows; the unsigned subtraction would wrap.
  const std::uint64_t rows =
      header.Ymin() > header.Ymax() ? 0 : header.Ymax() - header.Ymin() + 1u;
  const std::uint64_t planes =
      page_kind(header) == PageKind::kColours ? header.NPlanes() : 1;
  const std::uint64_t row_bytes = planes * header.BytesPerLine();
  std::uint64_t present = 0;
  // The zero test also guards the division by row_bytes below.
  if (row_bytes == 0 || !data_present(in, header, rows * row_bytes, &present)) {
    return "the data ends before its last row";
  }
  if (present == 0) {
    return "no image data follows the header, which names " +
           count(rows, "row", "rows");
  }
  // Whole rows present, plus the one cut short: with rows of 10 bytes, 35 bytes give 35 / 10 + 1 =
  // row 4. If every byte is present this gives rows + 1, so the result is held to the last row.
  const std::uint64_t row = present / row_bytes + 1;
  return "the data ends in row " + std::to_string(row < rows ? row : rows) +
         " of " + std::to_string(rows);
}

void tell_cause(const std::string& input, Outcome outcome, const Cause& cause,
                std::FILE* to) {
  if (outcome == Outcome::kDone) return;
  std::string reason =
      cause.error != 0 ? std::string(std::strerror(cause.error)) : cause.found;
  // Every refusal keeps a cause; should one not, its message stands in.
  if (reason.empty()) reason = message(outcome);
  // The reason may quote a name too.
  say("edgecut: " + shown_name(cause.name.empty() ? input : cause.name) + ": " +
          shown_name(reason),
      to);
}

}  // namespace edgecut
