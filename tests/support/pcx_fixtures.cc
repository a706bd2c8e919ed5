/*
 * Builds PCX headers, pages and files in memory for the tests, reads them back, and runs the crop
 * on them without touching a disk. A page starts as rows of bytes, goes through encode_rows() and
 * is put behind a header by make_file(). Both run_on_memory() forms hand their two passes to
 * run_passes(), which checks the header, runs the first pass, lets the second write, and turns
 * what happened into one outcome. plain_background() and read_rows() work byte by byte, so that
 * tests can compare results with a simple reading.
 */
#include "support/pcx_fixtures.h"

#include <algorithm>

#include "pcx/rle_decoder.h"
#include "pcx/rle_encoder.h"

namespace edgecut {

PcxHeader make_header(std::uint16_t bytes_per_line, std::uint16_t ymin,
                      std::uint16_t ymax, std::uint16_t xmin) {
  PcxHeader h;
  h.set_Manufacturer(10);
  h.bytes()[1] = 5;  // Version
  h.bytes()[2] = 1;  // Encoding
  h.set_BitsPerPixel(1);
  h.set_NPlanes(1);
  h.set_Xmin(xmin);
  h.set_Ymin(ymin);
  // The last pixel is included: 10 bytes from xmin 0 give Xmax 79. From xmin 0 the value fits its
  // 16 bits up to 8192 bytes a line.
  h.set_Xmax(static_cast<std::uint16_t>(xmin + bytes_per_line * 8 - 1));
  h.set_Ymax(ymax);
  h.set_BytesPerLine(bytes_per_line);
  h.bytes()[12] = 200;  // HDpi, VDpi: 200
  h.bytes()[14] = 200;
  h.bytes()[16] = 0x00;  // Colormap: entry 0 black, entry 1 white
  // The palette starts at byte 16 with three bytes an entry, so entry 1 is bytes 19 to 21. Black
  // before white makes plain_background() answer white for kPalette.
  h.bytes()[19] = h.bytes()[20] = h.bytes()[21] = 0xFF;
  h.bytes()[68] = 1;  // PaletteInfo
  return h;
}

ByteBox box(std::uint16_t first_column, std::uint16_t last_column,
            std::uint16_t first_row, std::uint16_t last_row) {
  ByteBox b;
  b.first_column = first_column;
  b.last_column = last_column;
  b.first_row = first_row;
  b.last_row = last_row;
  return b;
}

ByteBox byte_columns(const PixelBox& b) {
  // An empty box may hold inverted values that mean nothing once divided and narrowed, so it
  // becomes the default empty ByteBox.
  if (b.empty()) return ByteBox();
  return box(static_cast<std::uint16_t>(b.first_x / 8u),
             static_cast<std::uint16_t>(b.last_x / 8u), b.first_row,
             b.last_row);
}

PixelBox pixels_of(const ByteBox& b) {
  if (b.empty()) return PixelBox();
  // The last column reaches to its eighth pixel, so going there and back can widen a box: pixels
  // 5..17 lie in columns 0..2, which come back as pixels 0..23.
  return pixel_box(8u * b.first_column, 8u * b.last_column + 7u, b.first_row,
                   b.last_row);
}

PixelBox pixel_box(std::uint32_t first_x, std::uint32_t last_x,
                   std::uint16_t first_row, std::uint16_t last_row) {
  PixelBox b;
  b.first_x = first_x;
  b.last_x = last_x;
  b.first_row = first_row;
  b.last_row = last_row;
  return b;
}

void PrintTo(const ByteBox& b, std::ostream* os) {
  *os << "columns " << b.first_column << ".." << b.last_column << ", rows "
      << b.first_row << ".." << b.last_row;
}

void PrintTo(const PixelBox& b, std::ostream* os) {
  *os << "pixels " << b.first_x << ".." << b.last_x << ", rows " << b.first_row
      << ".." << b.last_row;
}

PcxHeader header_of(const Bytes& file) {
  PcxHeader h;
  // Copies no more than the file holds, so a file shorter than a header is accepted, even an empty
  // one.
  std::copy_n(file.begin(), std::min(file.size(), PcxHeader::kSize),
              h.bytes().begin());
  return h;
}

Bytes make_file(const PcxHeader& header, const Bytes& code) {
  Bytes file(header.bytes().begin(), header.bytes().end());
  file.insert(file.end(), code.begin(), code.end());
  return file;
}

Bytes encode_rows(const std::vector<Bytes>& rows) {
  Bytes code;
  ByteWriter out(&code);
  RleEncoder encoder(out);
  for (const Bytes& row : rows) {
    for (std::uint8_t b : row) encoder.put(b);
    // Ends the row, so that equal bytes at the start of the next one do not join its last run.
    encoder.put(-1);
  }
  out.flush();
  return code;
}

Bytes raw_rows(const std::vector<Bytes>& rows) {
  Bytes data;
  for (const Bytes& row : rows) data.insert(data.end(), row.begin(), row.end());
  return data;
}

PcxHeader raw_header(PcxHeader h) {
  h.set_Encoding(0);
  return h;
}

std::vector<int> decode(const Bytes& code, std::size_t n) {
  ByteReader in(code.data(), code.size());
  RleDecoder decoder(in);
  decoder.reset();
  std::vector<int> data;
  for (std::size_t i = 0; i < n; ++i) {
    const int v = decoder.next();
    // 0x100 lies outside the range of a byte, so a place past the end can't be mistaken for data.
    data.push_back(v < 0 ? 0x100 : v);
  }
  return data;
}

PcxHeader with_window_of(PcxHeader h, const PcxHeader& from) {
  h.set_Xmin(from.Xmin());
  h.set_Xmax(from.Xmax());
  h.set_Ymin(from.Ymin());
  h.set_Ymax(from.Ymax());
  h.set_BytesPerLine(from.BytesPerLine());
  return h;
}

std::vector<Bytes> white_rows(std::size_t width, std::size_t height) {
  return std::vector<Bytes>(height, Bytes(width, 0xFF));
}

Bytes noise_page(std::size_t width, std::size_t height, unsigned seed) {
  std::vector<Bytes> rows(height, Bytes(width));
  for (Bytes& row : rows) {
    for (std::uint8_t& b : row) {
      // Unsigned arithmetic wraps, so a seed gives the same page each time. The sequence runs on
      // from row to row, and the byte comes from bits 16 to 23.
      seed = seed * 1103515245u + 12345u;
      b = static_cast<std::uint8_t>(seed >> 16);
    }
  }
  // The last row is height - 1, so height must be at least 1.
  return make_file(make_header(static_cast<std::uint16_t>(width), 0,
                               static_cast<std::uint16_t>(height - 1)),
                   encode_rows(rows));
}

Bytes marked_page(int i) {
  const auto n = static_cast<std::size_t>(i);
  std::vector<Bytes> rows = white_rows(4 + n % 5, 3 + n % 4);
  // For i = 6 the page is 5 bytes by 5 rows, and the mark is 222 at row 1, column 1. The
  // remainders keep the mark inside the page.
  rows[n % rows.size()][n % rows[0].size()] = static_cast<std::uint8_t>(n * 37);
  return make_file(make_header(static_cast<std::uint16_t>(rows[0].size()), 0,
                               static_cast<std::uint16_t>(rows.size() - 1)),
                   encode_rows(rows));
}

std::vector<Bytes> draw_rows(const std::vector<std::string>& picture,
                             std::size_t bytes_per_line,
                             std::uint8_t background, std::uint8_t fill) {
  std::vector<Bytes> rows;
  for (const std::string& line : picture) {
    Bytes row(bytes_per_line, fill);
    for (std::size_t x = 0; x < line.size(); ++x) {
      const auto bit = static_cast<std::uint8_t>(0x80u >> (x % 8));
      // '#' is the opposite of the background: on white it clears the bit, on black it sets it.
      // The leftmost pixel is the highest bit of its byte.
      const bool white = (line[x] == '#') != (background == kWhiteByte);
      if (white) {
        // at() throws if a line is longer than bytes_per_line * 8 pixels. Pixels after the line's
        // end keep the colour of fill.
        row.at(x / 8) = static_cast<std::uint8_t>(row.at(x / 8) | bit);
      } else {
        row.at(x / 8) = static_cast<std::uint8_t>(row.at(x / 8) & ~bit);
      }
    }
    rows.push_back(row);
  }
  return rows;
}

const Passes kToolPasses = {scan_borders,
                            [](ByteReader& in, const PcxHeader& input_header,
                               const ScanResult& scan, ByteWriter& out) {
                              // The copy takes its box and its starting point from the scan, so it
                              // has to be given the result of a scan of the same input.
                              return copy_cropped(in, input_header, scan.box,
                                                  scan.first_row_start, out);
                            }};

namespace {

// Header, check, scan, copy, and the outcome the tool would give. scan(in,
// header, &run) reports whether the input is truncated; copy(in, header, out)
// whether the copy completed.
template <typename Scan, typename Copy>
MemoryRun run_passes(const Bytes& file, std::size_t chunk, std::size_t fail_at,
                     std::size_t write_fail_at, const CropRules* rules,
                     Scan scan, Copy copy) {
  MemoryRun run;
  ByteReader in(file.data(), file.size(), chunk, fail_at);
  PcxHeader header;
  in.read(header.bytes().data(), PcxHeader::kSize);
  // Just a failed read stops the run here. A file that is merely short goes on to the header check
  // with the bytes it had.
  if (in.failed()) {
    run.outcome = StatusCode::kCannotReadInput;
    return run;
  }
  if (rules != nullptr ? !crop_accepts(header, *rules)
                       : !check_header(header)) {
    run.outcome = StatusCode::kNotMonochrome;
    return run;
  }
  const bool truncated = scan(in, header, &run);
  // A read failure is asked about before truncation, so input that is short because reading failed
  // is reported as unreadable.
  if (in.failed()) {
    run.outcome = StatusCode::kCannotReadInput;
  } else if (truncated) {
    run.outcome = StatusCode::kTruncated;
  } else {
    ByteWriter out(&run.output, write_fail_at);
    const bool complete = copy(in, header, out);
    // Flushed before the outcome is chosen, since a write may not fail until the last bytes go
    // out. A failed read then comes first, an incomplete copy second and a failed write last.
    const bool written = out.flush();
    if (in.failed()) {
      run.outcome = StatusCode::kCannotReadInput;
    } else if (!complete) {
      run.outcome = StatusCode::kTruncated;
    } else if (!written) {
      run.outcome = StatusCode::kCannotWriteOutput;
    }
  }
  // A failure during the copy can leave part of the output behind; it is dropped, so that output
  // goes with kOk alone.
  if (run.outcome != StatusCode::kOk) run.output.clear();
  return run;
}

}  // namespace

MemoryRun run_on_memory(const Bytes& file, std::size_t chunk,
                        std::size_t fail_at, std::size_t write_fail_at,
                        const Passes& passes, std::uint8_t background) {
  // Lives outside both lambdas because the first fills it and the second reads it.
  ScanResult scan;
  return run_passes(
      file, chunk, fail_at, write_fail_at, nullptr,
      [&](ByteReader& in, const PcxHeader& header, MemoryRun* run) {
        scan = passes.scan(in, header, background);
        run->box = byte_columns(scan.box);
        return scan.truncated;
      },
      [&](ByteReader& in, const PcxHeader& header, ByteWriter& out) {
        return passes.copy(in, header, scan, out);
      });
}

const RulesPasses kToolRulesPasses = {plan_crop, write_crop};

MemoryRun run_on_memory(const Bytes& file, const CropRules& rules,
                        std::size_t chunk, std::size_t fail_at,
                        std::size_t write_fail_at, const RulesPasses& passes) {
  CropPlan plan;
  return run_passes(
      file, chunk, fail_at, write_fail_at, &rules,
      [&](ByteReader& in, const PcxHeader& header, MemoryRun* run) {
        plan = passes.plan(in, header, rules);
        // Stored before the outcome is known, so a test can look at the plan of a truncated input
        // too.
        run->plan = plan;
        run->box = byte_columns(plan.box);
        return plan.truncated;
      },
      [&](ByteReader& in, const PcxHeader& header, ByteWriter& out) {
        return passes.write(in, header, rules, plan, out);
      });
}

std::uint8_t plain_background(const Bytes& file, const CropRules& rules) {
  const PcxHeader h = header_of(file);
  switch (rules.background) {
    case Background::kWhite:
      return kWhiteByte;
    case Background::kBlack:
      return kBlackByte;
    case Background::kPalette: {
      const auto& b = h.bytes();
      // With entry 0 white and entry 1 black, a 0 bit shows as white, so the background is the
      // byte of 0 bits, kBlackByte. Other palettes give kWhiteByte.
      const bool white_then_black = b[16] == 0xFF && b[17] == 0xFF &&
                                    b[18] == 0xFF && b[19] == 0 && b[20] == 0 &&
                                    b[21] == 0;
      return white_then_black ? kBlackByte : kWhiteByte;
    }
    case Background::kAuto:
      break;
  }
  // Reached for kAuto. A page without columns, rows or data has no first pixel, and counts as
  // white.
  if (h.BytesPerLine() == 0 || h.Ymin() > h.Ymax() ||
      file.size() <= PcxHeader::kSize) {
    return kWhiteByte;
  }
  ByteReader in(file.data() + PcxHeader::kSize, file.size() - PcxHeader::kSize);
  DataBytes data(in, h);
  const ByteValue first = data.next();
  // The first pixel is the top bit: 0x7F gives black and 0x80 white. A negative value means there
  // was no byte, which gives white.
  return first >= 0 && (first & 0x80) == 0 ? kBlackByte : kWhiteByte;
}

bool read_rows(const Bytes& file, std::vector<Bytes>* rows) {
  rows->clear();
  const PcxHeader h = header_of(file);
  // Keeps the start of the data within the file when it is shorter than a header; the reader then
  // gets 0 bytes.
  const std::size_t head = std::min(file.size(), PcxHeader::kSize);
  ByteReader in(file.data() + head, file.size() - head);
  DataBytes decoder(in, h);
  // The counter is wider than the header's 16 bits, so a page whose Ymax is 65535 still ends the
  // loop. With Ymin above Ymax there are no rows and the result is true.
  for (std::uint32_t r = h.Ymin(); r <= h.Ymax(); ++r) {
    Bytes row;
    for (std::uint32_t c = 0; c < h.BytesPerLine(); ++c) {
      const int v = decoder.next();
      // The rows completed so far stay in *rows; the unfinished one is not added.
      if (v < 0) return false;
      row.push_back(static_cast<std::uint8_t>(v));
    }
    rows->push_back(row);
  }
  return true;
}

}  // namespace edgecut
