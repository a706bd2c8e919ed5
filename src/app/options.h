#ifndef EDGECUT_APP_OPTIONS_H_
#define EDGECUT_APP_OPTIONS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "crop/crop_rules.h"

namespace edgecut {

class BoxTable;

// --uniform: one box for every page, or one for the odd and one for the
// even pages.
enum class Uniform { kOff, kAll, kOddEven };

// Everything the command line says; nothing after parsing reads argv.
struct Settings {
  CropRules rules;
  // -b was given; without it a crop in pixels takes the page's own (auto).
  bool background_given = false;
  bool report = false;      // print the box, write nothing
  bool in_place = false;    // replace every input by its crop
  bool no_clobber = false;  // leave an output that exists as it is
  unsigned jobs = 0;        // 0: one per processor online
  bool json = false;        // --report as JSON Lines
  Uniform uniform = Uniform::kOff;
  // -u: the pages each side of the book's box leaves out (--outliers).
  std::uint32_t outliers = 0;
  bool outliers_given = false;
  std::string suffix;    // not empty: each crop beside its input, so named
  std::string review;    // the review page's name; empty: none
  bool verbose = false;  // say why each refused file was refused
  // --boxes: the file of boxes, and once the run has read it, its boxes.
  std::string boxes_file;
  const BoxTable* boxes = nullptr;
  std::vector<std::string> operands;
};

// What the command line asks for before any file is looked at.
enum class Request {
  kRun,      // settings filled: go on with the operands
  kHelp,     // the usage text and the options
  kVersion,  // the title line
  kBadOption,
};

struct Parsed {
  Request request = Request::kRun;
  Settings settings;
  std::string error;  // for kBadOption: one line, without its line end
};

// GNU style: options anywhere among the operands, `--` ends them, a lone `-`
// is an operand. Writes nothing.
Parsed parse_options(int argc, char* const* argv);

}  // namespace edgecut

#endif  // EDGECUT_APP_OPTIONS_H_
