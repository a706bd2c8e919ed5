// Runs the whole crop on arbitrary bytes in memory and checks what must hold
// for every input, not only that nothing crashes:
//  - the outcome is a refusal as not monochrome, truncated, or written;
//  - a written file decodes, by its own header, to exactly its rows, each row
//    coded by itself, with nothing after the last;
//  - the box is tight, and its bytes are the input's; a blank image comes
//    out whole under its own header;
//  - the per-byte reference passes write the same bytes;
//  - cropping the output again gives the same output.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "crop/crop.h"
#include "pcx/rle_decoder.h"
#include "support/pcx_fixtures.h"
#include "support/reference_passes.h"

namespace edgecut {
namespace {

void require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// The rows of a written file, decoded strictly: each row must end where a
// run ends, and the data must end with the last row.
std::vector<Bytes> strict_rows(const Bytes& file) {
  require(file.size() >= PcxHeader::kSize, "output shorter than a header");
  const PcxHeader h = header_of(file);
  ByteReader in(file.data() + PcxHeader::kSize, file.size() - PcxHeader::kSize);
  RleDecoder decoder(in);
  std::vector<Bytes> rows;
  for (std::uint32_t r = h.Ymin(); r <= h.Ymax(); ++r) {
    Bytes row(h.BytesPerLine());
    for (std::uint8_t& b : row) {
      const ByteValue v = decoder.next();
      require(v >= 0, "output row short of BytesPerLine");
      b = static_cast<std::uint8_t>(v);
    }
    require(decoder.state().run_remaining == 0, "a run crosses a row end");
    rows.push_back(row);
  }
  require(in.get() < 0, "bytes after the last row");
  return rows;
}

void check_written(const Bytes& file, const MemoryRun& run) {
  const PcxHeader in_header = header_of(file);
  std::vector<Bytes> in_rows;
  require(read_rows(file, &in_rows), "a written input lacks rows");
  const std::vector<Bytes> out_rows = strict_rows(run.output);
  const PcxHeader out_header = header_of(run.output);
  const CropBox& b = run.box;

  if (b.empty()) {
    for (const Bytes& row : in_rows) {
      for (std::uint8_t v : row)
        require(v == 0xFF, "content outside an empty box");
    }
    require(out_header == in_header, "a blank image changed its header");
    require(out_rows == in_rows, "a blank image changed its rows");
    return;
  }
  require(out_header == crop_header(in_header, b), "output header");
  const std::uint32_t ymin = in_header.Ymin();
  bool top = false, bottom = false, left = false, right = false;
  for (std::uint32_t r = 0; r < in_rows.size(); ++r) {
    const std::uint32_t row = ymin + r;
    for (std::uint32_t c = 0; c < in_rows[r].size(); ++c) {
      const bool inside = row >= b.first_row && row <= b.last_row &&
                          c >= b.first_column && c <= b.last_column;
      const std::uint8_t v = in_rows[r][c];
      if (!inside) {
        require(v == 0xFF, "content outside the box");
        continue;
      }
      require(out_rows[row - b.first_row][c - b.first_column] == v,
              "a kept byte differs");
      if (v != 0xFF) {
        top |= row == b.first_row;
        bottom |= row == b.last_row;
        left |= c == b.first_column;
        right |= c == b.last_column;
      }
    }
  }
  require(top && bottom && left && right, "the box is not tight");
}

}  // namespace
}  // namespace edgecut

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace edgecut;
  const Bytes file(data, data + size);
  // Odd chunk sizes put the reader's buffer ends anywhere in the code.
  const MemoryRun run = run_on_memory(file, 1 + size % 7);
  require(run.outcome == Outcome::kNotMonochrome ||
              run.outcome == Outcome::kTruncated ||
              run.outcome == Outcome::kDone,
          "outcome");
  const MemoryRun reference = reference_run(file);
  require(reference.outcome == run.outcome, "the reference's outcome differs");
  require(reference.output == run.output, "the reference wrote other bytes");
  if (run.outcome != Outcome::kDone) return 0;
  check_written(file, run);
  const MemoryRun again = run_on_memory(run.output);
  require(again.outcome == Outcome::kDone && again.output == run.output,
          "cropping again changed the output");
  return 0;
}
