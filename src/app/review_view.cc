/*
 * Makes the larger, editable view of a page and the HTML section that shows it. larger_view opens
 * the page's input again, crops it with steps that open no output, and turns the thumbnail drawn
 * on the way into a base64 PNG. larger_view_html then writes either the editor around that picture
 * or the reason it is absent. The two agree through LargerView: an empty png_base64 means that the
 * text in absent is shown instead.
 */
#include "app/review_view.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/base64.h"
#include "app/crop_steps.h"
#include "app/document.h"
#include "app/file_io.h"
#include "app/messages.h"
#include "app/review.h"
#include "app/review_png.h"
#include "crop/page.h"
#include "crop/thumbnail.h"
#include "lib/stdio_file.h"
#include "pcx/byte_stream.h"
#include "pcx/dcx.h"

namespace edgecut {
namespace {

// The page drawn once more, larger, as the first pass draws any page;
// nothing is written.
class ViewSteps : public PageSteps {
 public:
  // The steps object keeps ownership and the crop gets a bare pointer to draw through, so the
  // object must outlive both the crop and the later use of the picture. If the crop ends before
  // asking for a thumbnail, picture stays null, which larger_view checks.
  Thumbnail* thumbnail(std::uint32_t width, std::uint32_t height) override {
    picture = std::make_unique<Thumbnail>(width, height, kViewSide);
    // Whether a group lies near the box is the card's to say.
    picture->marks_only();
    return picture.get();
  }
  std::unique_ptr<Thumbnail> picture;
};

}  // namespace

LargerView larger_view(const ViewedPage& page, const Settings& settings) {
  LargerView v;
  if (page.input == "-") {
    v.absent = "No larger view: standard input cannot be read again.";
    return v;
  }
  if (settings.in_place) {
    v.absent = "No larger view: the input was replaced by its crop.";
    return v;
  }
  // Set ahead of the checks, so that each early return below carries this reason; it is cleared
  // once the picture is known to match the page.
  v.absent = "No larger view: the input cannot be read again as it was.";
  const File file(std::fopen(page.input.c_str(), "rb"));
  if (!file) return v;
  std::uint64_t offset = 0;
  std::uint64_t size = size_of(file.get());
  if (page.page != 0) {
    if (!starts_a_document(file.get())) return v;
    // The directory is parsed from the head of the file alone; a shorter file just gives a smaller
    // got, which is passed on in place of the buffer's size.
    std::vector<std::uint8_t> head(kDcxMaxDirectory);
    std::size_t got = 0;
    if (!read_at(fileno(file.get()), head.data(), head.size(), 0, &got)) {
      return v;
    }
    const DcxDirectory dir = read_dcx_directory(head.data(), got, size);
    // Pages count from 1, since 0 stands for a PCX file: page 1 is entry 0. The bound is tested
    // here because the file may now hold fewer pages than it did during the run.
    if (!dir.valid || page.page > dir.pages.size()) return v;
    const DcxPage& at = dir.pages[page.page - 1u];
    offset = at.offset;
    size = at.end - at.offset;
  }
  // The reader is confined to the one page: the whole file from offset 0 for a PCX file, or the
  // directory entry's range for a page of a DCX file.
  ByteReader in(file.get(), offset, size);
  ViewSteps steps;
  // This crop is run for its thumbnail and status. The box it finds is not used: the cells below
  // are marked by page.box, the box the run kept.
  const PageCrop crop = crop_page(in, settings.rules, steps);
  const Thumbnail* picture = steps.picture.get();
  // A page of another size is not the page the box was found on.
  if (!crop.status.ok() || picture == nullptr || !picture->complete() ||
      picture->page_width() != page.width ||
      picture->page_height() != page.height) {
    return v;
  }
  v.absent.clear();
  v.view.counted_width = picture->page_width();
  v.view.height = picture->page_height();
  v.view.thumb_width = picture->width();
  v.view.thumb_height = picture->height();
  // Halo 3 rings each left-out cell with up to three background cells on every side, so a lone
  // speck at column 10 reaches from 7 to 13. The cards' smaller pictures use 1.
  v.view.png_base64 =
      base64(encode_page_png(page_cells(*picture, page.box, 3),
                             v.view.thumb_width, v.view.thumb_height));
  if (v.view.png_base64.empty()) {
    v.absent = "No larger view: its picture could not be made.";
  }
  return v;
}

std::string larger_view_html(std::size_t number, const std::string& label,
                             const ViewedPage& page, const LargerView& view) {
  const std::string n = std::to_string(number);
  std::string out = "<section class=\"view\" id=\"v" + n + "\">";
  out += "<p class=\"bar\"><a href=\"#p" + n + "\">Back to the card</a> ";
  out += "<b>" + html_text(label) + "</b> ";
  // Starts disabled at zero; the script rewrites the label and state of every such button on the
  // page, this one included even where the view has no picture.
  out +=
      "<button type=\"button\" class=\"save\" disabled>Save 0 "
      "corrections</button></p>";
  // Without an editor element here the script builds no editor for this page, so it can never
  // count as corrected.
  if (view.view.png_base64.empty()) {
    out += "<p class=\"absent\">" + html_text(view.absent) + "</p></section>\n";
    return out;
  }
  const PageView& v = view.view;
  // A small page is shown a whole number of times its size.
  const std::uint32_t longer = std::max(v.thumb_width, v.thumb_height);
  // Rounded up, so a longer side of 300 cells is shown 3 times, at 900, and one of 800 once. The
  // division needs a longer side above zero, which holds because a picture without pixels gives no
  // PNG and has returned above.
  const std::uint32_t times = (kViewSide + longer - 1u) / longer;
  const std::uint64_t shown_w = std::uint64_t{v.thumb_width} * times;
  const std::uint64_t shown_h = std::uint64_t{v.thumb_height} * times;
  const Geometry& g = page.box;
  // What the script needs: the page's size, the box found, and the name
  // as its bytes, which it gives as --json does.
  out += "<div class=\"editor\" data-name=\"" + base64(page.input) +
         "\" data-page=\"" + std::to_string(page.page) + "\" data-width=\"" +
         std::to_string(page.width) + "\" data-height=\"" +
         std::to_string(page.height) + "\" data-box=\"" + geometry_text(g) +
         "\">";
  out +=
      "<p class=\"tools\"><label>Box <input class=\"box-text\" "
      "spellcheck=\"false\" size=\"20\" value=\"\"></label> "
      "<button type=\"button\" class=\"reset\">Undo</button> "
      "<span class=\"hint\">Drag an edge, or type the box and press "
      "Enter.</span> <span class=\"note\"></span></p>";
  out += "<div class=\"stage\" style=\"width:" + px(shown_w) +
         ";height:" + px(shown_h) + "\">";
  out += "<div class=\"edit\"></div>";
  // The width and height given are the shown size, while the PNG keeps its own; the script takes
  // the ratio of the two to place the outline on cell borders.
  out += "<img alt=\"\" width=\"" + std::to_string(shown_w) + "\" height=\"" +
         std::to_string(shown_h) + "\" src=\"data:image/png;base64," +
         v.png_base64 + "\">";
  // These names are what the script's drag and draw compare against; there any name other than
  // left, right or top is handled as the bottom edge.
  for (const char* side : {"left", "right", "top", "bottom"}) {
    out += "<div class=\"edge " + std::string(side) + "\" data-side=\"" + side +
           "\"></div>";
  }
  out += "</div></div></section>\n";
  return out;
}

}  // namespace edgecut
