/*
 * Sorts a header by its manufacturer, depth and plane bytes; check_header builds on page_kind, so
 * both agree on what a one-bit page is.
 */
#include "pcx/pcx_header.h"

namespace edgecut {

PageKind page_kind(const PcxHeader& header) {
  // Without the 10, depth and planes don't count.
  if (header.Manufacturer() != 10) return PageKind::kOther;
  if (header.BitsPerPixel() == 1 && header.NPlanes() == 1) {
    return PageKind::kBits;
  }
  if (header.BitsPerPixel() == 8 && header.NPlanes() == 1) {
    return PageKind::kIndexes;
  }
  if (header.BitsPerPixel() == 8 && header.NPlanes() == 3) {
    return PageKind::kColours;
  }
  return PageKind::kOther;
}

bool check_header(const PcxHeader& header) {
  return page_kind(header) == PageKind::kBits;
}

}  // namespace edgecut
