#ifndef EDGECUT_TESTS_SUPPORT_PCX_FIXTURES_H_
#define EDGECUT_TESTS_SUPPORT_PCX_FIXTURES_H_

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "crop/crop.h"
#include "crop/crop_rules.h"
#include "crop/pixel_crop.h"
#include "crop/status.h"
#include "pcx/pcx_header.h"
#include "pcx/raw_decoder.h"
#include "pcx/rle_decoder.h"

namespace edgecut {

using Bytes = std::vector<std::uint8_t>;

// An accepted header for rows Ymin..Ymax of bytes_per_line bytes, with the
// window as wide as the rows.
PcxHeader make_header(std::uint16_t bytes_per_line, std::uint16_t ymin,
                      std::uint16_t ymax, std::uint16_t xmin = 0);

// A byte crop's box as its tests think of it: byte columns from 0 at the
// start of a row, and rows as the header numbers them. Starts inverted, as
// PixelBox does.
struct ByteBox {
  std::uint16_t first_column = 0xFFFF;
  std::uint16_t last_column = 0;
  std::uint16_t first_row = 0xFFFF;
  std::uint16_t last_row = 0;

  bool empty() const { return first_row > last_row; }

  friend bool operator==(const ByteBox& a, const ByteBox& b) {
    return a.first_column == b.first_column && a.last_column == b.last_column &&
           a.first_row == b.first_row && a.last_row == b.last_row;
  }
};

ByteBox box(std::uint16_t first_column, std::uint16_t last_column,
            std::uint16_t first_row, std::uint16_t last_row);

// The byte columns that hold a box's pixels, and back: the whole bytes of
// those columns. Empty stays empty.
ByteBox byte_columns(const PixelBox& b);
PixelBox pixels_of(const ByteBox& b);

PixelBox pixel_box(std::uint32_t first_x, std::uint32_t last_x,
                   std::uint16_t first_row, std::uint16_t last_row);

// Lets GoogleTest show a box in a failure.
void PrintTo(const ByteBox& b, std::ostream* os);
void PrintTo(const PixelBox& b, std::ostream* os);

// The header as the tool reads it from a file: bytes past the end of a short
// file are 0.
PcxHeader header_of(const Bytes& file);

// The header's 128 bytes followed by the code bytes.
Bytes make_file(const PcxHeader& header, const Bytes& code);

// Codes each row by itself, as the tool writes them.
Bytes encode_rows(const std::vector<Bytes>& rows);

// The rows one after the other, as Encoding 0 stores them.
Bytes raw_rows(const std::vector<Bytes>& rows);

// h with Encoding 0.
PcxHeader raw_header(PcxHeader h);

// Data bytes one at a time, read the way the header's Encoding says.
class DataBytes {
 public:
  DataBytes(ByteReader& in, const PcxHeader& header)
      : rle(in), raw(in), is_raw(row_coding(header) == RowCoding::kRaw) {}
  ByteValue next() { return is_raw ? raw.next() : rle.next(); }
  RleDecoder::State state() const { return is_raw ? raw.state() : rle.state(); }

 private:
  RleDecoder rle;
  RawDecoder raw;
  bool is_raw;
};

// n data bytes decoded from code (-1 past the end, shown as 0x100).
std::vector<int> decode(const Bytes& code, std::size_t n);

// h with the window and BytesPerLine of `from`: what a crop leaves alone.
PcxHeader with_window_of(PcxHeader h, const PcxHeader& from);

// A page of width x height bytes, all white.
std::vector<Bytes> white_rows(std::size_t width, std::size_t height);

// A page of width x height bytes of noise drawn from seed: it crops to
// itself, and large it codes to more than a reader's buffer, a pipe's or a
// 64 KiB file-size limit holds.
Bytes noise_page(std::size_t width, std::size_t height, unsigned seed);

// A small page with one mark at a place of its own, so that the crops of
// pages of different i differ.
Bytes marked_page(int i);

// Rows drawn one character a pixel, '#' content and '.' background (the
// colour of `background`), each padded to bytes_per_line bytes with bits of
// `fill`'s colour.
std::vector<Bytes> draw_rows(const std::vector<std::string>& picture,
                             std::size_t bytes_per_line,
                             std::uint8_t background = kWhiteByte,
                             std::uint8_t fill = kWhiteByte);

// The two passes a memory run uses: the tool's, or the per-byte reference.
struct Passes {
  ScanResult (*scan)(ByteReader& in, const PcxHeader& input_header,
                     std::uint8_t background);
  bool (*copy)(ByteReader& in, const PcxHeader& input_header,
               const ScanResult& scan, ByteWriter& out);
};
extern const Passes kToolPasses;

// The tool's run on memory: header, check, scan (for `background`), copy.
// The reader hands out chunk bytes at a time and fails at fail_at.
struct MemoryRun {
  StatusCode outcome = StatusCode::kOk;
  // Without rules the byte box found and written; under rules the byte
  // columns that hold the plan's kept box.
  ByteBox box;
  CropPlan plan;  // under rules: the whole plan
  Bytes output;   // empty unless the outcome is kDone
};
MemoryRun run_on_memory(const Bytes& file,
                        std::size_t chunk = ByteReader::kBufferSize,
                        std::size_t fail_at = ByteReader::kNever,
                        std::size_t write_fail_at = ByteWriter::kNever,
                        const Passes& passes = kToolPasses,
                        std::uint8_t background = kWhiteByte);

// The first pass without a thumbnail, as the tests and the references take
// it.
inline CropPlan plan_crop(ByteReader& in, const PcxHeader& input_header,
                          const CropRules& rules) {
  return plan_crop(in, input_header, rules, nullptr);
}

// The two passes of a run under rules: the tool's plan_crop and write_crop,
// or a reference.
struct RulesPasses {
  CropPlan (*plan)(ByteReader& in, const PcxHeader& input_header,
                   const CropRules& rules);
  bool (*write)(ByteReader& in, const PcxHeader& input_header,
                const CropRules& rules, const CropPlan& plan, ByteWriter& out);
};
extern const RulesPasses kToolRulesPasses;

// The same run under rules, either unit.
MemoryRun run_on_memory(const Bytes& file, const CropRules& rules,
                        std::size_t chunk = ByteReader::kBufferSize,
                        std::size_t fail_at = ByteReader::kNever,
                        std::size_t write_fail_at = ByteWriter::kNever,
                        const RulesPasses& passes = kToolRulesPasses);

// The byte of eight background pixels that rules.background is on a page
// of bits, found the plain way: the header's 16-colour palette for
// kPalette, the first data byte's first bit for kAuto (white where there is
// none).
std::uint8_t plain_background(const Bytes& file, const CropRules& rules);

// The rules' name for a page drawn in the colour of `byte` (kWhiteByte or
// kBlackByte).
inline Background background_named(std::uint8_t byte) {
  return byte == kBlackByte ? Background::kBlack : Background::kWhite;
}
// And back: the byte a page is drawn in for kWhite or kBlack.
inline std::uint8_t byte_of(Background background) {
  return background == Background::kBlack ? kBlackByte : kWhiteByte;
}

// The rows of a PCX file in memory, cut by its own header (zero where a short
// file ends within it); false when the data does not hold them all.
bool read_rows(const Bytes& file, std::vector<Bytes>* rows);

}  // namespace edgecut

#endif  // EDGECUT_TESTS_SUPPORT_PCX_FIXTURES_H_
