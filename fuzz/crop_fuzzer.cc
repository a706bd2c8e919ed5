// Runs the whole crop on arbitrary bytes in memory and checks what must hold
// for every input, not only that nothing crashes:
//  - the outcome is a refusal as not monochrome, truncated, or written;
//  - a written file decodes, by its own header, to exactly its rows, each row
//    coded by itself, with nothing after the last;
//  - the box is tight, and its bytes are the input's; a blank image comes
//    out whole under its own header;
//  - the per-byte reference passes write the same bytes, on every code path
//    this processor has, with the input handed over in small chunks and in
//    whole buffers;
//  - cropping the output again gives the same output.
// Pages of 8 bits (1 or 3 planes) are cropped in pixels under the rules:
// the outcome is the same on every path and chunk size, the output decodes
// strictly (each plane's stretch of a row by itself, then the input's
// palette, if any, or the greys where the data would end like one, and
// nothing more), the box is that of the groups that
// count under -d and -e (by a flood fill over the page's content pixels)
// widened by the rules, its pixels are the input's and its fill is one value
// a plane, and cropping it again changes nothing (unless the edges' groups
// are left out).
// Then it crops again under rules taken from the header's filler bytes (unit,
// background, margin, sides, specks, edges) and checks that run: the reference
// passes write the same bytes, the output decodes strictly, cropping it again
// under the same rules changes nothing,
// and in pixels the box is the content's box (or that of the groups that count,
// by a flood fill) widened by the rules, its pixels are the input's and its
// fill bits are background.
// A DCX file is read as the command reads its directory, and each page is
// cropped through a window of a file as it is alone, and checked as a PCX
// file (check_document).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "crop/crop.h"
#include "crop/crop_rules.h"
#include "crop/page.h"
#include "crop/pixel_crop.h"
#include "pcx/dcx.h"
#include "pcx/rle_decoder.h"
#include "support/code_paths.h"
#include "support/pcx_fixtures.h"
#include "support/reference_groups.h"
#include "support/reference_passes.h"
#include "support/reference_pixels.h"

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
  DataBytes decoder(in, h);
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
  const ByteBox& b = run.box;

  if (b.empty()) {
    for (const Bytes& row : in_rows) {
      for (std::uint8_t v : row)
        require(v == 0xFF, "content outside an empty box");
    }
    require(out_header == in_header, "a blank image changed its header");
    require(out_rows == in_rows, "a blank image changed its rows");
    return;
  }
  require(out_header == crop_header(in_header, pixels_of(b)), "output header");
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

// The rules come from three bytes of the header's filler, which the seed
// corpus leaves 0 (the default rules) and the output carries over. Byte 74:
// bit 0 pixels, bit 1 black background, bits 2 to 5 switch off the left,
// right, top and bottom sides, bit 6 the top-left pixel's value as the
// background of a page of 8 bits. Byte 75: the margin, small below 0xF0.
// Byte 76: bit 7 leaves out the groups on the edge, bits 0 to 6 are the
// largest speck, large above 0x60. Byte 77: the fuzz, small below 0xC0.
constexpr std::size_t kRulesAt = 74;

CropRules rules_of(const Bytes& file) {
  CropRules rules;
  if (file.size() < kRulesAt + 4) return rules;
  const std::uint8_t groups = file[kRulesAt + 2];
  const std::uint32_t speck = groups & 0x7Fu;
  rules.ignore_edges = (groups & 0x80) != 0;
  rules.despeckle = static_cast<std::uint16_t>(
      speck <= 0x60 ? speck : 0xFFFFu - (0x7Fu - speck) * 2048u);
  const std::uint8_t flags = file[kRulesAt];
  const std::uint8_t margin = file[kRulesAt + 1];
  rules.unit = (flags & 1) != 0 ? CropUnit::kPixels : CropUnit::kBytes;
  static constexpr Background kBackgrounds[] = {
      Background::kWhite,   Background::kBlack,   Background::kAuto,
      Background::kPalette, Background::kTopLeft, Background::kAuto,
      Background::kWhite,   Background::kTopLeft};
  rules.background = kBackgrounds[((flags >> 1) & 1) | ((flags >> 5) & 2) |
                                  ((flags >> 5) & 4)];
  rules.sides = {(flags & 4) == 0, (flags & 8) == 0, (flags & 16) == 0,
                 (flags & 32) == 0};
  rules.margin = static_cast<std::uint16_t>(
      margin < 0xF0 ? margin % 24 : (margin - 0xEF) * 4096 - 1);
  const std::uint8_t fuzz = file[kRulesAt + 3];
  rules.fuzz = static_cast<std::uint8_t>(fuzz < 0xC0 ? fuzz % 40 : fuzz);
  return rules;
}

bool grouping(const CropRules& rules) {
  return rules.despeckle != 0 || rules.ignore_edges;
}

bool all_sides(const CropRules& rules) {
  const CropSides& s = rules.sides;
  return s.left && s.right && s.top && s.bottom;
}

bool pixel(const Bytes& row, std::uint32_t x) {
  return ((row[x / 8] >> (7 - x % 8)) & 1) != 0;
}

// The box x0..x1, y0..y1 widened by the margin and the sides, clipped to the
// window and rows.
PixelBox widened(std::uint32_t x0, std::uint32_t x1, std::uint32_t y0,
                 std::uint32_t y1, const PcxHeader& in_header,
                 const CropRules& rules) {
  const CropSides& s = rules.sides;
  // Without the edges' groups at least a pixel of background stays.
  const std::uint32_t m =
      rules.ignore_edges && rules.margin == 0 ? 1u : rules.margin;
  const std::uint32_t window = pixel_window(in_header);
  const std::uint32_t ymin = in_header.Ymin();
  const std::uint32_t ymax = in_header.Ymax();
  PixelBox want;
  want.first_x = s.left ? x0 - std::min(x0, m) : 0;
  want.last_x = s.right ? std::min(window - 1, x1 + m) : window - 1;
  want.first_row = static_cast<std::uint16_t>(
      s.top ? std::max(ymin, y0 - std::min(y0, m)) : ymin);
  want.last_row =
      static_cast<std::uint16_t>(s.bottom ? std::min(ymax, y1 + m) : ymax);
  return want;
}

void check_pixels(const Bytes& file, const CropRules& rules,
                  const MemoryRun& run) {
  const PcxHeader in_header = header_of(file);
  std::vector<Bytes> in_rows;
  require(read_rows(file, &in_rows), "a written input lacks rows");
  const std::vector<Bytes> out_rows = strict_rows(run.output);
  const PcxHeader out_header = header_of(run.output);
  const bool background = plain_background(file, rules) == kWhiteByte;
  const std::uint32_t window = pixel_window(in_header);
  const std::uint32_t ymin = in_header.Ymin();

  // The content's box, pixel by pixel, or that of the groups that count.
  std::uint32_t x0 = 0xFFFFFFFF, x1 = 0, y0 = 0xFFFFFFFF, y1 = 0;
  if (grouping(rules)) {
    const PixelBox g = reference_groups(file, rules).box;
    if (!g.empty()) {
      x0 = g.first_x;
      x1 = g.last_x;
      y0 = g.first_row;
      y1 = g.last_row;
    }
  } else {
    for (std::uint32_t r = 0; r < in_rows.size(); ++r) {
      for (std::uint32_t x = 0; x < window; ++x) {
        if (pixel(in_rows[r], x) == background) continue;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, ymin + r);
        y1 = std::max(y1, ymin + r);
      }
    }
  }
  if (y0 > y1) {
    require(run.plan.empty, "a box without content");
    require(out_header == in_header, "a blank image changed its header");
    require(out_rows == in_rows, "a blank image changed its rows");
    return;
  }
  require(!run.plan.empty, "content without a box");

  const PixelBox& b = run.plan.box;
  require(b == widened(x0, x1, y0, y1, in_header, rules),
          "the box is not the content's, widened");

  const std::uint32_t width = b.last_x - b.first_x + 1;
  std::uint32_t bytes = (width + 7) / 8;
  if (bytes % 2 != 0 && bytes != 0xFFFF) ++bytes;
  // The window moves to the box; where that would pass 65535 it starts at 0.
  const std::uint32_t xmin =
      in_header.Xmin() + b.last_x > 0xFFFF ? 0 : in_header.Xmin() + b.first_x;
  PcxHeader header = in_header;
  header.set_Xmin(static_cast<std::uint16_t>(xmin));
  header.set_Xmax(static_cast<std::uint16_t>(xmin + width - 1));
  header.set_Ymin(b.first_row);
  header.set_Ymax(b.last_row);
  header.set_BytesPerLine(static_cast<std::uint16_t>(bytes));
  require(out_header == header, "output header");
  require(pixel_window(out_header) == width,
          "the output's window is not its box");

  for (std::uint32_t r = 0; r < out_rows.size(); ++r) {
    const Bytes& in_row = in_rows[b.first_row - ymin + r];
    for (std::uint32_t x = 0; x < 8 * bytes; ++x) {
      const bool want_bit =
          x < width ? pixel(in_row, b.first_x + x) : background;
      require(pixel(out_rows[r], x) == want_bit,
              x < width ? "a kept pixel differs" : "a fill bit is content");
    }
  }
}

// The scanlines of a file of 8 bits, and what follows them; strictly, runs
// must end at each plane's end, as ours do.
std::vector<Bytes> deep_rows(const Bytes& file, bool strict, Bytes* after) {
  require(file.size() >= PcxHeader::kSize, "output shorter than a header");
  const PcxHeader h = header_of(file);
  const std::uint32_t bpl = h.BytesPerLine();
  ByteReader in(file.data() + PcxHeader::kSize, file.size() - PcxHeader::kSize);
  DataBytes decoder(in, h);
  std::vector<Bytes> rows;
  for (std::uint32_t r = h.Ymin(); r <= h.Ymax(); ++r) {
    Bytes row(h.NPlanes() * bpl);
    for (std::size_t i = 0; i < row.size(); ++i) {
      const ByteValue v = decoder.next();
      require(v >= 0, "output row short of its planes");
      row[i] = static_cast<std::uint8_t>(v);
      if (strict && (i + 1) % bpl == 0) {
        require(decoder.state().run_remaining == 0, "a run crosses a plane");
      }
    }
    rows.push_back(row);
  }
  for (int v = in.get(); v >= 0; v = in.get()) {
    after->push_back(static_cast<std::uint8_t>(v));
  }
  return rows;
}

void check_deep(const Bytes& file, CropRules rules) {
  rules.unit = CropUnit::kPixels;
  MemoryRun run;
  bool first = true;
  for (CodePath path : available_code_paths()) {
    const ScopedCodePath use(path);
    for (std::size_t chunk : {1 + file.size() % 5, ByteReader::kBufferSize}) {
      const MemoryRun r = run_on_memory(file, rules, chunk);
      require(r.outcome == StatusCode::kNotMonochrome ||
                  r.outcome == StatusCode::kTruncated ||
                  r.outcome == StatusCode::kOk,
              "8 bits: outcome");
      require(first || (r.outcome == run.outcome && r.output == run.output),
              "8 bits: paths or chunks differ");
      run = r;
      first = false;
    }
  }
  // The box is the flood fill's over the page's content pixels (with neither
  // -d nor -e, every content pixel's), widened by the rules.
  const ReferenceGroups groups = reference_groups(file, rules);
  if (run.outcome != StatusCode::kNotMonochrome) {
    require(groups.truncated == (run.outcome == StatusCode::kTruncated),
            "8 bits: the reference's truncation differs");
  }
  if (run.outcome != StatusCode::kOk) return;
  const PcxHeader in_header = header_of(file);
  const PixelBox& g = groups.box;
  require(run.plan.empty == g.empty(), "8 bits: the reference's content");
  require(g.empty() || run.plan.box == widened(g.first_x, g.last_x, g.first_row,
                                               g.last_row, in_header, rules),
          "8 bits: the box is not the groups', widened");
  const PcxHeader out_header = header_of(run.output);
  const std::uint32_t planes = in_header.NPlanes();
  const std::uint32_t in_bpl = in_header.BytesPerLine();
  const std::uint32_t out_bpl = out_header.BytesPerLine();
  require(out_header.NPlanes() == planes, "8 bits: planes");
  Bytes in_after, out_after;
  // A short file reads as if the rest of its header were zero.
  Bytes whole_header = file;
  if (whole_header.size() < PcxHeader::kSize) {
    whole_header.resize(PcxHeader::kSize, 0);
  }
  const std::vector<Bytes> in_rows = deep_rows(whole_header, false, &in_after);
  const std::vector<Bytes> out_rows = deep_rows(run.output, true, &out_after);
  const bool palette = planes == 1 && file.size() >= PcxHeader::kSize + 769 &&
                       file[file.size() - 769] == kPaletteMark;
  // Without a palette, data that would end like one is followed by the greys
  // that the page was read as.
  const std::size_t data_end = run.output.size() - out_after.size();
  const bool looks_like_palette = planes == 1 &&
                                  data_end >= PcxHeader::kSize + 769 &&
                                  run.output[data_end - 769] == kPaletteMark;
  Bytes trailer;
  if (palette) {
    trailer.assign(file.end() - 769, file.end());
  } else if (looks_like_palette) {
    trailer.push_back(kPaletteMark);
    for (int i = 0; i < 256; ++i) {
      trailer.insert(trailer.end(), 3, static_cast<std::uint8_t>(i));
    }
  }
  require(out_after == trailer, "8 bits: what follows the rows");
  if (run.plan.empty) {
    require(out_header == in_header, "8 bits: a blank page changed its header");
    return;
  }
  const PixelBox& b = run.plan.box;
  const std::uint32_t width = b.last_x - b.first_x + 1;
  require(out_bpl == width + (width % 2 != 0 && width != 0xFFFF ? 1 : 0),
          "8 bits: BytesPerLine");
  require(out_rows.size() == b.last_row - b.first_row + 1u, "8 bits: rows");
  for (std::uint32_t r = 0; r < out_rows.size(); ++r) {
    const Bytes& in_row = in_rows[b.first_row - in_header.Ymin() + r];
    for (std::uint32_t p = 0; p < planes; ++p) {
      for (std::uint32_t x = 0; x < out_bpl; ++x) {
        const std::uint8_t got = out_rows[r][p * out_bpl + x];
        if (x < width) {
          require(got == in_row[p * in_bpl + b.first_x + x],
                  "8 bits: a kept pixel differs");
        } else {
          require(got == out_rows[0][p * out_bpl + x], "8 bits: fill differs");
        }
      }
    }
  }
  // The top-left pixel of the crop may be of another colour.
  if (rules.margin == 0 && all_sides(rules) &&
      rules.background != Background::kAuto &&
      rules.background != Background::kTopLeft &&
      pixel_window(out_header) == width) {
    const MemoryRun again = run_on_memory(run.output, rules);
    require(again.outcome == StatusCode::kOk && again.output == run.output,
            "8 bits: cropping again changed the output");
  }
}

// The crop under the rules in the header's filler.
void check_rules(const Bytes& file) {
  const CropRules rules = rules_of(file);
  const MemoryRun reference = reference_run(file, rules);
  MemoryRun run;
  for (CodePath path : available_code_paths()) {
    const ScopedCodePath use(path);
    for (std::size_t chunk : {1 + file.size() % 5, ByteReader::kBufferSize}) {
      run = run_on_memory(file, rules, chunk);
      require(reference.outcome == run.outcome,
              "under rules, the reference's outcome differs");
      require(reference.output == run.output,
              "under rules, the reference wrote other bytes");
    }
  }
  if (run.outcome != StatusCode::kOk) return;
  if (rules.unit == CropUnit::kPixels) {
    check_pixels(file, rules, run);
  } else {
    strict_rows(run.output);
  }
  // Cropping the crop again under the same rules gives it back, -e's too
  // (the pixel of background it keeps lets no kept group touch the new
  // edges). A background found on the page is cropped to again in the
  // colour found: the crop's own top-left pixel may be another.
  CropRules same = rules;
  if (rules.background == Background::kAuto ||
      rules.background == Background::kTopLeft) {
    same.background = background_named(run.plan.background);
  }
  const MemoryRun again = run_on_memory(run.output, same);
  require(again.outcome == StatusCode::kOk && again.output == run.output,
          "cropping again under the rules changed the output");
}

// One PCX page: every check above.
void check_pcx(const Bytes& file) {
  const PageKind kind = page_kind(header_of(file));
  if (kind == PageKind::kIndexes || kind == PageKind::kColours) {
    check_deep(file, rules_of(file));
    return;
  }
  // Small odd chunks put the reader's buffer ends anywhere in the code;
  // whole buffers hand the block-at-a-time paths full blocks.
  check_rules(file);
  const MemoryRun reference = reference_run(file);
  MemoryRun run;
  for (CodePath path : available_code_paths()) {
    const ScopedCodePath use(path);
    for (std::size_t chunk : {1 + file.size() % 7, ByteReader::kBufferSize}) {
      run = run_on_memory(file, chunk);
      require(run.outcome == StatusCode::kNotMonochrome ||
                  run.outcome == StatusCode::kTruncated ||
                  run.outcome == StatusCode::kOk,
              "outcome");
      require(reference.outcome == run.outcome,
              "the reference's outcome differs");
      require(reference.output == run.output,
              "the reference wrote other bytes");
    }
  }
  if (run.outcome != StatusCode::kOk) return;
  check_written(file, run);
  const MemoryRun again = run_on_memory(run.output);
  require(again.outcome == StatusCode::kOk && again.output == run.output,
          "cropping again changed the output");
}

// The crop of one page into memory, under the rules its filler gives.
class MemorySteps : public PageSteps {
 public:
  Status open_output(ByteWriter** out) override {
    writer.emplace(&bytes);
    *out = &*writer;
    return Status();
  }
  Bytes bytes;

 private:
  std::optional<ByteWriter> writer;
};

struct PageResult {
  StatusCode outcome;
  Bytes output;
};

PageResult crop_window(ByteReader& in, const CropRules& rules) {
  MemorySteps steps;
  const PageCrop page = crop_page(in, rules, steps);
  return {page.status.code(), page.status.ok() ? steps.bytes : Bytes()};
}

// The pages the fuzzer checks one by one; a directory may name 1,023.
constexpr std::size_t kPagesChecked = 16;

// A DCX file: its directory read as the command reads it; every page's
// place lies after the directory, inside the file, apart from the others;
// each page is cropped through a window of a file as it is as a file of its
// own, and the first ones pass every check of a PCX file; the crops put
// together under a directory written for them read back as those crops.
void check_document(const Bytes& file) {
  const DcxDirectory dir =
      read_dcx_directory(file.data(), file.size(), file.size());
  if (!dir.valid) {
    require(dir.pages.empty() && !dir.fault.empty(), "a fault without words");
    return;
  }
  const std::uint64_t directory = dcx_directory_size(dir.pages.size());
  std::vector<std::uint64_t> starts;
  for (const DcxPage& page : dir.pages) {
    require(page.offset >= directory && page.offset < page.end &&
                page.end <= file.size(),
            "a page outside the file or in the directory");
    starts.push_back(page.offset);
  }
  std::sort(starts.begin(), starts.end());
  for (const DcxPage& page : dir.pages) {
    const auto next =
        std::upper_bound(starts.begin(), starts.end(), page.offset);
    require(next == starts.end() ? page.end == file.size() : page.end == *next,
            "a page that does not end where the next one starts");
  }
  std::FILE* f = std::tmpfile();
  require(f != nullptr &&
              std::fwrite(file.data(), 1, file.size(), f) == file.size() &&
              std::fflush(f) == 0,
          "a temporary file");
  std::vector<std::uint32_t> offsets;
  Bytes pages;
  bool whole = true;
  for (std::size_t i = 0; i < dir.pages.size(); ++i) {
    const DcxPage& page = dir.pages[i];
    const Bytes window(file.begin() + static_cast<std::ptrdiff_t>(page.offset),
                       file.begin() + static_cast<std::ptrdiff_t>(page.end));
    if (i < kPagesChecked) check_pcx(window);
    const CropRules rules = rules_of(window);
    ByteReader from_file(f, page.offset, page.end - page.offset);
    ByteReader from_memory(window.data(), window.size(), 1 + i % 5);
    const PageResult a = crop_window(from_file, rules);
    const PageResult b = crop_window(from_memory, rules);
    require(a.outcome == b.outcome && a.output == b.output,
            "a page's window is not a file of its own");
    whole = whole && a.outcome == StatusCode::kOk;
    offsets.push_back(static_cast<std::uint32_t>(
        dcx_directory_size(dir.pages.size()) + pages.size()));
    pages.insert(pages.end(), a.output.begin(), a.output.end());
  }
  std::fclose(f);
  if (!whole) return;
  Bytes written = dcx_directory(offsets);
  written.insert(written.end(), pages.begin(), pages.end());
  const DcxDirectory back =
      read_dcx_directory(written.data(), written.size(), written.size());
  require(back.valid && back.pages.size() == dir.pages.size(),
          "the directory written does not read back");
  for (std::size_t i = 0; i < back.pages.size(); ++i) {
    require(back.pages[i].offset == offsets[i], "a page read back elsewhere");
  }
}

}  // namespace
}  // namespace edgecut

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace edgecut;
  const Bytes file(data, data + size);
  if (is_dcx(file.data(), file.size())) {
    check_document(file);
  } else {
    check_pcx(file);
  }
  return 0;
}
