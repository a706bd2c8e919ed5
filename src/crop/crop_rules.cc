#include "crop/crop_rules.h"

#include <algorithm>
#include <cstdint>

#include "crop/group_finder.h"
#include "crop/group_scan.h"
#include "pcx/data_decoder.h"
#include "pcx/rle_decoder.h"

namespace edgecut {
namespace {

// lo..hi widened by margin on each side that moves in, clipped to
// first..last; a side that does not move in goes to the edge.
void widen(std::uint32_t* lo, std::uint32_t* hi, std::uint32_t margin,
           std::uint32_t first, std::uint32_t last, bool low_side,
           bool high_side) {
  *lo = low_side ? std::max(first, *lo - std::min(*lo, margin)) : first;
  *hi = high_side ? std::min(last, *hi + margin) : last;
}

// The rows of a box, widened by the margin and the top and bottom sides.
void widen_rows(std::uint16_t* first_row, std::uint16_t* last_row,
                const PcxHeader& input_header, const CropRules& rules) {
  std::uint32_t first = *first_row;
  std::uint32_t last = *last_row;
  widen(&first, &last, rules.margin, input_header.Ymin(), input_header.Ymax(),
        rules.sides.top, rules.sides.bottom);
  *first_row = static_cast<std::uint16_t>(first);
  *last_row = static_cast<std::uint16_t>(last);
}

// The given box clipped to the image's pixels (the window's, or every bit
// of a row for bytes) and rows; empty when nothing of it is left.
PixelBox clip_given(const PcxHeader& input_header, const CropRules& rules) {
  const Geometry& g = rules.given_box;
  const std::uint32_t width = rules.unit == CropUnit::kPixels
                                  ? pixel_window(input_header)
                                  : 8u * input_header.BytesPerLine();
  const std::uint32_t ymin = input_header.Ymin();
  const std::uint32_t ymax = input_header.Ymax();
  PixelBox b;
  if (g.width == 0 || g.height == 0 || width == 0 || ymin > ymax ||
      g.left >= width || g.top > ymax - ymin) {
    return b;
  }
  // 64 bits: a box may reach far past the image.
  const std::uint64_t right = std::uint64_t{g.left} + g.width - 1u;
  const std::uint64_t bottom = std::uint64_t{ymin} + g.top + g.height - 1u;
  b.first_x = g.left;
  b.last_x =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(right, width - 1u));
  b.first_row = static_cast<std::uint16_t>(ymin + g.top);
  b.last_row =
      static_cast<std::uint16_t>(std::min<std::uint64_t>(bottom, ymax));
  return b;
}

// The plan for a given box, once the first pass has read every row, so that
// data ending early is refused as it is without one.
CropPlan given_box_plan(CropPlan plan, const PcxHeader& input_header,
                        const CropRules& rules) {
  plan.from = data_start(input_header);
  const PixelBox b = clip_given(input_header, rules);
  plan.empty = b.empty();
  plan.box = kept_box(b, input_header, rules);
  return plan;
}

bool grouping(const CropRules& rules) {
  return rules.despeckle != 0 || rules.ignore_edges;
}

// Where the second pass starts decoding: the scan knows where its own first
// row of content starts, not the rows above it that the kept box may begin
// with.
RowStart copy_start(const PcxHeader& input_header, std::uint16_t kept_first_row,
                    std::uint16_t found_first_row,
                    const RowStart& found_start) {
  return kept_first_row < found_first_row ? data_start(input_header)
                                          : found_start;
}

// A page of 8 bits: its palette and background first, then its rows, in
// pixels, found under the rules as a page of bits is.
CropPlan deep_plan(ByteReader& in, const PcxHeader& input_header,
                   const CropRules& rules, CropPlan plan,
                   Thumbnail* thumbnail) {
  const ScanResult scan =
      grouping(rules) && !rules.box_given
          ? scan_deep_groups(in, input_header, plan.deep,
                             GroupRules{rules.despeckle, rules.ignore_edges},
                             thumbnail)
          : scan_deep(in, input_header, plan.deep, thumbnail);
  plan.truncated = scan.truncated;
  if (rules.box_given) return given_box_plan(plan, input_header, rules);
  plan.empty = scan.box.empty();
  plan.box = kept_box(scan.box, input_header, rules);
  plan.from = copy_start(input_header, plan.box.first_row, scan.box.first_row,
                         scan.first_row_start);
  return plan;
}

}  // namespace

bool crop_accepts(const PcxHeader& input_header, const CropRules& rules) {
  switch (page_kind(input_header)) {
    case PageKind::kBits:
      return true;
    case PageKind::kIndexes:
    case PageKind::kColours:
      return rules.unit == CropUnit::kPixels;
    case PageKind::kOther:
      break;
  }
  return false;
}

std::uint8_t palette_background(const PcxHeader& input_header) {
  // Entry 0 at byte 16, entry 1 at byte 19, three bytes each.
  const auto& h = input_header.bytes();
  auto is = [&h](std::size_t at, std::uint8_t v) {
    return h[at] == v && h[at + 1] == v && h[at + 2] == v;
  };
  if (is(16, 0xFF) && is(19, 0x00)) return kBlackByte;  // clear bits white
  return kWhiteByte;  // set bits white, or a palette that says neither
}

bool top_left_background(ByteReader& in, const PcxHeader& input_header,
                         std::uint8_t* background) {
  *background = kWhiteByte;
  if (input_header.BytesPerLine() == 0 ||
      input_header.Ymin() > input_header.Ymax()) {
    return true;  // no pixel at all
  }
  const std::uint64_t start = in.tell();
  const ByteValue first =
      with_data_decoder(in, input_header, RleDecoder::State{},
                        [](auto& decoder) { return decoder.next(); });
  if (first >= 0 && (first & 0x80) == 0) *background = kBlackByte;
  return in.seek(start);
}

PixelBox kept_box(const PixelBox& found, const PcxHeader& input_header,
                  const CropRules& rules) {
  if (found.empty()) return PixelBox();
  const CropSides& s = rules.sides;
  PixelBox b = found;
  if (rules.unit == CropUnit::kPixels) {
    widen(&b.first_x, &b.last_x, rules.margin, 0,
          pixel_window(input_header) - 1u, s.left, s.right);
  } else {
    // Whole bytes, and the margin in whole bytes: they stay whole.
    b = whole_bytes(b);
    widen(&b.first_x, &b.last_x, 8u * ((rules.margin + 7u) / 8u), 0,
          8u * input_header.BytesPerLine() - 1u, s.left, s.right);
  }
  widen_rows(&b.first_row, &b.last_row, input_header, rules);
  return b;
}

bool resolve_background(ByteReader& in, const PcxHeader& input_header,
                        const CropRules& rules, CropPlan* plan) {
  if (page_kind(input_header) != PageKind::kBits) {
    return read_deep_page(in, input_header, rules.background, &plan->deep);
  }
  switch (rules.background) {
    case Background::kWhite:
      plan->background = kWhiteByte;
      return true;
    case Background::kBlack:
      plan->background = kBlackByte;
      return true;
    case Background::kPalette:
      plan->background = palette_background(input_header);
      return true;
    case Background::kAuto:
      break;
  }
  return top_left_background(in, input_header, &plan->background);
}

CropPlan plan_crop(ByteReader& in, const PcxHeader& input_header,
                   const CropRules& rules, Thumbnail* thumbnail) {
  CropPlan resolved;
  // The caller finds the stream failed.
  if (!resolve_background(in, input_header, rules, &resolved)) return resolved;
  if (page_kind(input_header) != PageKind::kBits) {
    return deep_plan(in, input_header, rules, resolved, thumbnail);
  }
  const std::uint8_t background = resolved.background;
  const bool pixels = rules.unit == CropUnit::kPixels;
  const std::uint32_t width = counted_width(input_header, rules.unit);
  if (rules.box_given) {
    // Nothing is looked for, but every row is still read.
    CropPlan plan = resolved;
    plan.truncated =
        thumbnail != nullptr
            ? scan_thumbnail(in, input_header, background, width, *thumbnail)
                  .truncated
            : scan_borders(in, input_header, background).truncated;
    return given_box_plan(plan, input_header, rules);
  }
  // The box of content, in whole bytes from the byte scan, else in pixels.
  CropPlan plan = resolved;
  std::uint16_t found_first_row = 0;
  RowStart found_start;
  if (!pixels && !grouping(rules) && thumbnail == nullptr) {
    const ScanResult bytes = scan_borders(in, input_header, background);
    plan.truncated = bytes.truncated;
    plan.empty = bytes.box.empty();
    plan.box = kept_box(bytes.box, input_header, rules);
    found_first_row = bytes.box.first_row;
    found_start = bytes.first_row_start;
  } else {
    const ScanResult scan =
        grouping(rules)
            ? scan_groups(in, input_header, background, width,
                          GroupRules{rules.despeckle, rules.ignore_edges},
                          thumbnail)
        // It looks at each byte of content, which the other scans never do.
        : thumbnail != nullptr
            ? scan_thumbnail(in, input_header, background, width, *thumbnail)
            : scan_pixels(in, input_header, background);
    plan.truncated = scan.truncated;
    plan.empty = scan.box.empty();
    plan.box = kept_box(scan.box, input_header, rules);
    found_first_row = scan.box.first_row;
    found_start = scan.first_row_start;
  }
  plan.from = copy_start(input_header, plan.box.first_row, found_first_row,
                         found_start);
  return plan;
}

std::uint32_t counted_width(const PcxHeader& input_header, CropUnit unit) {
  return unit == CropUnit::kBytes ? 8u * input_header.BytesPerLine()
                                  : pixel_window(input_header);
}

Geometry crop_geometry(const PcxHeader& input_header, const CropPlan& plan) {
  Geometry g;
  if (plan.empty) return g;
  g.width = plan.box.last_x - plan.box.first_x + 1u;
  g.left = plan.box.first_x;
  g.height = plan.box.last_row - plan.box.first_row + 1u;
  g.top = plan.box.first_row - input_header.Ymin();
  return g;
}

bool write_crop(ByteReader& in, const PcxHeader& input_header,
                const CropRules& rules, const CropPlan& plan, ByteWriter& out) {
  if (page_kind(input_header) != PageKind::kBits) {
    return copy_deep(in, input_header, plan.deep, plan.box, plan.from, out);
  }
  if (rules.unit == CropUnit::kBytes) {
    return copy_cropped(in, input_header, plan.box, plan.from, out);
  }
  return copy_pixels(in, input_header, plan.box, plan.background, plan.from,
                     out);
}

}  // namespace edgecut
