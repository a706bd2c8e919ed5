#ifndef EDGECUT_APP_REVIEW_VIEW_H_
#define EDGECUT_APP_REVIEW_VIEW_H_

#include <cstdint>
#include <string>

#include "app/options.h"
#include "app/run_one.h"
#include "crop/crop_rules.h"

namespace edgecut {

// The longer side of a page's larger view, as it is shown: a smaller page
// is drawn at its own size and shown a whole number of times larger.
constexpr std::uint32_t kViewSide = 800;

// A page to check, as the run left it: its input, its page in a DCX file
// (0 for a PCX file), the box kept and the page's size as the thumbnail
// covered it.
struct ViewedPage {
  std::string input;
  std::uint32_t page = 0;
  Geometry box;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The larger view of one page: its picture, or why there is none.
struct LargerView {
  PageView view;  // png_base64 empty: no picture
  std::string absent;
};

// Draws the page again from its input, made only for the pages to check,
// once the run is over and they are known: the larger thumbnail is not
// kept for every page, and most pages need none. An input that cannot be
// read again as it was gives none: standard input, an input replaced by
// its crop (-i), or one that is gone or changed since.
LargerView larger_view(const ViewedPage& page, const Settings& settings);

// The view's section of the review page, `number` the card's: the picture
// with the box over it, its edges to drag and its geometry to type, for the
// page's script (review_script.h); or why there is no picture.
std::string larger_view_html(std::size_t number, const std::string& label,
                             const ViewedPage& page, const LargerView& view);

}  // namespace edgecut

#endif  // EDGECUT_APP_REVIEW_VIEW_H_
