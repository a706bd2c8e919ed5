#ifndef EDGECUT_APP_RUN_ONE_H_
#define EDGECUT_APP_RUN_ONE_H_

#include <cstdint>
#include <string>

#include "app/messages.h"
#include "app/options.h"
#include "crop/crop_rules.h"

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
  // a page without pixels.
  std::string png_base64;
};

struct FileRun {
  Outcome outcome = Outcome::kDone;
  Geometry geometry;  // the box that was, or would be, written
  PageView view;
};

// One file: opens and checks the input, scans it, and writes its crop to
// `output` (nothing is written when `output` is null, as for --report).
// Prints nothing.
FileRun run_one(const std::string& input, const std::string* output,
                const Settings& settings);

}  // namespace edgecut

#endif  // EDGECUT_APP_RUN_ONE_H_
