#ifndef EDGECUT_APP_RUN_ONE_H_
#define EDGECUT_APP_RUN_ONE_H_

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/options.h"
#include "crop/crop_rules.h"
#include "crop/status.h"

namespace edgecut {

// A page as the review shows it; filled only when one is asked for and the
// page was scanned to its end.
struct PageView {
  std::uint32_t width = 0;          // the window, in pixels
  std::uint32_t height = 0;         // rows
  std::uint32_t counted_width = 0;  // the pixels of a row the crop counts
  std::uint32_t thumb_width = 0;
  std::uint32_t thumb_height = 0;
  // The thumbnail as PNG in base64, made on the worker's thread; empty for
  // a page without pixels, and for one whose picture waits in the store
  // (picture_store.h) at stored_at, stored_size bytes.
  std::string png_base64;
  std::uint64_t stored_at = 0;
  std::size_t stored_size = 0;
  // What the page says of itself that a person should look at: a group the
  // options dropped lies within 2 pixels of the box or was cut by it; the
  // background found (not asked for) is black.
  bool dropped_near = false;
  bool black = false;
};

// One page's crop, as it is told: the box that was, or would be, written;
// the page the box is cut from (8 x BytesPerLine in byte mode, the window
// in pixel mode) and its rows; whether it has content of its own.
struct PageRun {
  Geometry geometry;
  std::uint32_t image_width = 0;
  std::uint32_t image_height = 0;
  bool content = false;
  bool cut = false;  // content beyond the book's box was cut (-u --outliers)
  PageView view;     // for a review
};

struct FileRun : PageRun {
  Status status;  // with its cause, for -v
  // A DCX file: every page, in its directory's order, and the fields above
  // unused. A refused one keeps none; its status names the page at fault.
  bool document = false;
  std::vector<PageRun> pages;
};

// What a run in two phases (--uniform) does in place of the plain scan.
class PagePlanner {
 public:
  virtual ~PagePlanner() = default;
  // The opened input's identity; copied when it could not be read as it
  // is. Anything but ok refuses the page before its header is read.
  virtual Status check(const struct stat& identity, bool copied) = 0;
  // The input is a DCX file of `count` pages (a PCX file is one, and
  // comes without this call); anything but ok refuses it.
  virtual Status pages(std::size_t count) = 0;
  // The plan of page `page` (from 0), from its first code byte, in place of
  // plan_crop, drawing the page on the thumbnail when given (as plan_crop
  // does). Called for different pages from different threads at once.
  virtual CropPlan plan(std::size_t page, ByteReader& in,
                        const PcxHeader& input_header, const CropRules& rules,
                        Thumbnail* thumbnail) = 0;
  // Whether plan draws the page on a thumbnail it is given; one that does
  // not is given none.
  virtual bool draws() const { return true; }
};

// One file: opens and checks the input, scans it, and writes its crop to
// `output` (nothing is written when `output` is null, as for --report).
// Prints nothing. A planner, when given, checks the input and makes the
// plan.
FileRun run_one(const std::string& input, const std::string* output,
                const Settings& settings, PagePlanner* planner = nullptr);

}  // namespace edgecut

#endif  // EDGECUT_APP_RUN_ONE_H_
