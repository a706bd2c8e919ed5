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
                const PcxHeader& input_header, std::uint32_t margin,
                const CropRules& rules) {
  std::uint32_t first = *first_row;
  std::uint32_t last = *last_row;
  widen(&first, &last, margin, input_header.Ymin(), input_header.Ymax(),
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
  plan.found = b;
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
  plan.found = scan.box;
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

std::uint16_t kept_margin(const CropRules& rules) {
  // A group left out for touching the edge must not have a kept group
  // touching the crop's edge in its place, or cropping the crop again
  // would take that one too: one background pixel stays beyond the kept
  // content, as -m 1 keeps it.
  const bool edges = rules.ignore_edges && !rules.box_given;
  return edges && rules.margin == 0 ? 1 : rules.margin;
}

PixelBox kept_box(const PixelBox& found, const PcxHeader& input_header,
                  const CropRules& rules) {
  if (found.empty()) return PixelBox();
  const CropSides& s = rules.sides;
  const std::uint32_t margin = kept_margin(rules);
  PixelBox b = found;
  if (rules.unit == CropUnit::kPixels) {
    widen(&b.first_x, &b.last_x, margin, 0, pixel_window(input_header) - 1u,
          s.left, s.right);
  } else {
    // Whole bytes, and the margin in whole bytes: they stay whole.
    b = whole_bytes(b);
    widen(&b.first_x, &b.last_x, 8u * ((margin + 7u) / 8u), 0,
          8u * input_header.BytesPerLine() - 1u, s.left, s.right);
  }
  widen_rows(&b.first_row, &b.last_row, input_header, margin, rules);
  return b;
}

namespace {

// -b auto on a page of bits, for the box alone. The pass that finds the box
// for the colour the palette calls white counts the bytes of other values
// on the way, which on most pages settles that colour as the majority; only
// where it does not are the bits counted, and where the other colour is
// more, the box found again for it. Instructions of -b white: letter page
// -p 1.0x; ImageMagick's letter page (white clear bits) 1.0x.
CropPlan plan_of_majority(ByteReader& in, const PcxHeader& input_header,
                          const CropRules& rules) {
  const std::uint64_t start = in.tell();
  const bool guess_black = palette_background(input_header) == kBlackByte;
  const std::uint64_t pixels = counted_pixels(input_header, rules.unit);
  CropRules guessed = rules;
  guessed.background = guess_black ? Background::kBlack : Background::kWhite;
  CropPlan plan = plan_crop(in, input_header, guessed, nullptr);
  if (in.failed()) return plan;
  if (majority_settled(guess_black ? kBlackByte : kWhiteByte,
                       plan.content_bytes, pixels)) {
    return plan;
  }
  bool black = false;
  if (!in.seek(start) ||
      !majority_is_black(in, input_header, rules.unit, &black)) {
    return plan;  // the caller finds the stream failed
  }
  if (black == guess_black) return plan;
  CropRules other = rules;
  other.background = black ? Background::kBlack : Background::kWhite;
  return plan_crop(in, input_header, other, nullptr);
}

}  // namespace

CropPlan plan_crop(ByteReader& in, const PcxHeader& input_header,
                   const CropRules& rules, Thumbnail* thumbnail) {
  const bool bits = page_kind(input_header) == PageKind::kBits;
  if (bits && rules.background == Background::kAuto && !rules.box_given &&
      !grouping(rules) && thumbnail == nullptr) {
    return plan_of_majority(in, input_header, rules);
  }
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
  // The box of content, in pixels, or in whole bytes in byte mode.
  const ScanResult scan =
      grouping(rules)
          ? scan_groups(in, input_header, background, width,
                        GroupRules{rules.despeckle, rules.ignore_edges},
                        thumbnail)
      // It looks at each byte of content, which the other scans never do.
      : thumbnail != nullptr
          ? scan_thumbnail(in, input_header, background, width, *thumbnail)
      : pixels ? scan_pixels(in, input_header, background)
               : scan_borders(in, input_header, background);
  CropPlan plan = resolved;
  plan.truncated = scan.truncated;
  plan.empty = scan.box.empty();
  plan.found = pixels ? scan.box : whole_bytes(scan.box);
  plan.content_bytes = scan.content_bytes;
  plan.box = kept_box(scan.box, input_header, rules);
  plan.from = copy_start(input_header, plan.box.first_row, scan.box.first_row,
                         scan.first_row_start);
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
