/*
 * Holds the command's options as one table, turns each option's text into settings and builds the
 * options part of the help from the same rows. A row pairs an option's names with a function that
 * checks the value and stores it in the Parsed it is handed. parse_options finds the row by the
 * code getopt_long returned and calls that function; a false result becomes a bad-value line. The
 * functions judge one option at a time, so conflicts between options are left to parse_options
 * once the scan is over.
 */
#include "app/option_table.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "app/limits.h"

namespace edgecut {
namespace {

// Decimal digits only: no sign, no space, no base prefix.
bool parse_number(const char* text, unsigned long max, unsigned long* value) {
  // An empty text has to be refused here, since the loop below would take it for 0. Leading zeros
  // pass: "007" is 7.
  if (*text == '\0' || std::strspn(text, "0123456789") != std::strlen(text)) {
    return false;
  }
  unsigned long n = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    // The bound is checked after each digit, so a long text is given up as soon as it is too
    // large: with max 255, "2560" goes 2, 25, 256 and stops there. *value is written only on
    // success.
    n = n * 10 + static_cast<unsigned long>(*p - '0');
    if (n > max) return false;
  }
  *value = n;
  return true;
}

// Sets the unit alone. The change of the default background to auto waits in parse_options until
// the options are read, so -p and -b may come in either order.
bool take_pixels(const char* /*value*/, Parsed* p) {
  p->settings.rules.unit = CropUnit::kPixels;
  return true;
}

bool take_background(const char* value, Parsed* p) {
  struct Name {
    const char* name;
    Background background;
  };
  static constexpr Name kNames[] = {{"white", Background::kWhite},
                                    {"black", Background::kBlack},
                                    {"auto", Background::kAuto},
                                    {"palette", Background::kPalette},
                                    {"top-left", Background::kTopLeft}};
  for (const Name& n : kNames) {
    if (std::strcmp(value, n.name) == 0) {
      p->settings.rules.background = n.background;
      // Tells a background that was asked for from the default: with -p, parse_options puts auto
      // in place of the background unless this is set, so "-p -b white" stays white.
      p->settings.background_given = true;
      return true;
    }
  }
  return false;
}

bool take_margin(const char* value, Parsed* p) {
  unsigned long n = 0;
  // The bound is the largest 16-bit value, so the cast below loses nothing.
  if (!parse_number(value, 65535, &n)) return false;
  p->settings.rules.margin = static_cast<std::uint16_t>(n);
  return true;
}

// N from 0 to 255, or N% of 255 (N from 0 to 100, decimals allowed),
// rounded half up.
bool take_fuzz(const char* value, Parsed* p) {
  const std::size_t length = std::strlen(value);
  unsigned long n = 0;
  // The length is tested first, so that an empty value is not read before its start; parse_number
  // then refuses it.
  if (length == 0 || value[length - 1] != '%') {
    if (!parse_number(value, 255, &n)) return false;
    p->settings.rules.fuzz = static_cast<std::uint8_t>(n);
    return true;
  }
  // A percentage with up to six decimals, as a whole number of millionths
  // of a percent, keeps the arithmetic exact.
  const std::string number(value, length - 1);
  const std::size_t point = number.find('.');
  // Without a point, find gives npos and substr takes the whole number.
  const std::string whole = number.substr(0, point);
  std::string fraction =
      point == std::string::npos ? std::string() : number.substr(point + 1);
  // Refuses "%", ".5%" and "5.%", and more decimals than the six that the scaled number can hold.
  if (whole.empty() || fraction.size() > 6 ||
      (point != std::string::npos && fraction.empty())) {
    return false;
  }
  unsigned long units = 0;
  unsigned long millionths = 0;
  // Zeros on the right give the decimals their place value: for 2.5% the fraction "5" becomes
  // "500000", and percent below is 2500000. Any second point is still in the fraction and fails as
  // a non-digit.
  fraction.resize(6, '0');
  if (!parse_number(whole.c_str(), 100, &units) ||
      !parse_number(fraction.c_str(), 999999, &millionths)) {
    return false;
  }
  const unsigned long long percent = units * 1000000ull + millionths;
  // The whole part alone may be 100, so 100.000001% is caught only here.
  if (percent > 100000000ull) return false;
  // 255 x percent / 100, rounded half up.
  const unsigned long long denominator = 100000000ull;
  // Adding half the divisor before the division rounds half up: 50% is 127.5, computed as
  // 25600000000 / 200000000 = 128. At 100% the quotient is 255.5, cut to 255, so the result fits
  // its 8 bits.
  const unsigned long long rounded =
      (2 * 255ull * percent + denominator) / (2 * denominator);
  p->settings.rules.fuzz = static_cast<std::uint8_t>(rounded);
  return true;
}

bool take_sides(const char* value, Parsed* p) {
  if (*value == '\0' || std::strspn(value, "lrtb") != std::strlen(value)) {
    return false;
  }
  CropSides& sides = p->settings.rules.sides;
  // All four sides are written each time, so a later --sides replaces an earlier one instead of
  // adding to it: "-s lr -s t" leaves only the top. Order and repeats of letters make no
  // difference.
  sides.left = std::strchr(value, 'l') != nullptr;
  sides.right = std::strchr(value, 'r') != nullptr;
  sides.top = std::strchr(value, 't') != nullptr;
  sides.bottom = std::strchr(value, 'b') != nullptr;
  return true;
}

bool take_despeckle(const char* value, Parsed* p) {
  unsigned long n = 0;
  if (!parse_number(value, 65535, &n)) return false;
  p->settings.rules.despeckle = static_cast<std::uint16_t>(n);
  return true;
}

bool take_ignore_edges(const char* /*value*/, Parsed* p) {
  p->settings.rules.ignore_edges = true;
  return true;
}

// One number of a box, up to the next `end` character (or the text's end
// for '\0'); moves *text past it and past `end`.
bool box_number(const char** text, char end, std::uint32_t* n) {
  const char* stop = end != '\0' ? std::strchr(*text, end) : nullptr;
  const std::string digits =
      stop != nullptr ? std::string(*text, stop) : std::string(*text);
  // The separator must be there: "600" alone fails when 'x' is expected. A failed call leaves
  // *text and *n as they were.
  if (end != '\0' && stop == nullptr) return false;
  unsigned long value = 0;
  if (!parse_number(digits.c_str(), 0xFFFFFFFFul, &value)) return false;
  *n = static_cast<std::uint32_t>(value);
  *text = stop != nullptr ? stop + 1 : *text + digits.size();
  return true;
}

// WIDTHxHEIGHT+LEFT+TOP, as --report prints it.
bool take_box(const char* value, Parsed* p) {
  Geometry g;
  // Each call moves value on for the next, and || keeps them in this order and stops at the first
  // failure. "600x800+10+20" gives width 600, then reads "800+10+20" for the height, and so on.
  // The numbers go to a local box, so a bad value leaves the rules untouched.
  if (!box_number(&value, 'x', &g.width) ||
      !box_number(&value, '+', &g.height) ||
      !box_number(&value, '+', &g.left) || !box_number(&value, '\0', &g.top)) {
    return false;
  }
  p->settings.rules.box_given = true;
  p->settings.rules.given_box = g;
  return true;
}

bool take_boxes(const char* value, Parsed* p) {
  // An empty name is refused because parse_options reads an empty boxes_file as the option not
  // being given.
  if (*value == '\0') return false;
  p->settings.boxes_file = value;
  return true;
}

bool take_report(const char* /*value*/, Parsed* p) {
  p->settings.report = true;
  return true;
}

bool take_in_place(const char* /*value*/, Parsed* p) {
  p->settings.in_place = true;
  return true;
}

bool take_no_clobber(const char* /*value*/, Parsed* p) {
  p->settings.no_clobber = true;
  return true;
}

bool take_jobs(const char* value, Parsed* p) {
  unsigned long n = 0;
  // parse_number lets 0 through, but a run needs at least one job at a time.
  if (!parse_number(value, kMaxJobs, &n) || n == 0) return false;
  p->settings.jobs = static_cast<unsigned>(n);
  return true;
}

bool take_json(const char* /*value*/, Parsed* p) {
  p->settings.json = true;
  // JSON is a form of the report, so the code that tests report covers it too. parse_options tests
  // json before report where it names a conflict, so that the line shows the option the user
  // typed.
  p->settings.report = true;
  return true;
}

bool take_uniform(const char* value, Parsed* p) {
  Uniform& u = p->settings.uniform;
  // A bare -u or --uniform arrives as nullptr, which must be tested before strcmp reads it.
  if (value == nullptr || std::strcmp(value, "all") == 0) {
    u = Uniform::kAll;
  } else if (std::strcmp(value, "odd-even") == 0) {
    u = Uniform::kOddEven;
  } else {
    return false;
  }
  return true;
}

bool take_outliers(const char* value, Parsed* p) {
  unsigned long n = 0;
  if (!parse_number(value, 65535, &n)) return false;
  p->settings.outliers = static_cast<std::uint32_t>(n);
  // Kept apart from the number so that --outliers=0 without --uniform is still refused by
  // parse_options.
  p->settings.outliers_given = true;
  return true;
}

bool take_suffix(const char* value, Parsed* p) {
  // An empty suffix means no --suffix to parse_options and list_jobs, and with_suffix would give
  // back the input's own name.
  if (*value == '\0') return false;
  p->settings.suffix = value;
  return true;
}

bool take_review(const char* value, Parsed* p) {
  if (*value == '\0') return false;
  p->settings.review = value;
  return true;
}

bool take_verbose(const char* /*value*/, Parsed* p) {
  p->settings.verbose = true;
  return true;
}

bool take_help(const char* /*value*/, Parsed* p) {
  // Set whatever came before, so it replaces a version request. parse_options then skips its
  // conflict checks, though a bad option found later in the scan still takes over the request.
  p->request = Request::kHelp;
  return true;
}

// --help wins over --version wherever each stands.
bool take_version(const char* /*value*/, Parsed* p) {
  if (p->request == Request::kRun) p->request = Request::kVersion;
  return true;
}

// The column where the help text of every row starts.
constexpr std::size_t kHelpColumn = 28;

std::string help_label(const OptionRow& row) {
  // Six spaces stand where other rows have "  -p, ", so the long names line up.
  std::string label = "      --";
  if (row.letter != '\0') {
    label = std::string("  -") + row.letter;
    // What getopt takes: an optional value only attached to the letter.
    if (row.value == OptionValue::kOptional) {
      label += std::string("[") + row.value_name + "]";
    }
    label += ", --";
  }
  label += row.name;
  if (row.value == OptionValue::kRequired) {
    label += std::string("=") + row.value_name;
  } else if (row.value == OptionValue::kOptional) {
    label += std::string("[=") + row.value_name + "]";
  }
  return label;
}

}  // namespace

// The order here is the order in --help. Letters must differ from one another, as find_option
// returns the first match. A limit is written both in a row's texts and in its function, so change
// them together: 65535 for the margin is in three places.
const OptionRow kOptionRows[] = {
    {"pixels", 'p', OptionValue::kNone, "", "", take_pixels,
     "crop to the pixel, not to whole bytes"},
    {"background", 'b', OptionValue::kRequired, "COLOUR",
     "white, black, auto, palette or top-left", take_background,
     "white, black, auto: the colour most pixels\nhave, palette: the one the "
     "header's palette\nshows as white, or top-left: the top-left\npixel's; "
     "white by default, auto with -p"},
    {"margin", 'm', OptionValue::kRequired, "N", "a number from 0 to 65535",
     take_margin,
     "keep up to N background pixels on each cropped\nside (0 to 65535)"},
    {"fuzz", '\0', OptionValue::kRequired, "N",
     "a number from 0 to 255, or a percentage of 255", take_fuzz,
     "on pages of 8 bits, count a colour within N\nof the background's in "
     "each channel as\nbackground (0 to 255, or N% of 255)"},
    {"sides", 's', OptionValue::kRequired, "SIDES",
     "one or more of the letters l, r, t, b", take_sides,
     "crop only these sides, any of l r t b (lrtb)"},
    {"despeckle", 'd', OptionValue::kRequired, "N", "a number from 0 to 65535",
     take_despeckle,
     "leave groups of at most N content pixels,\ntouching by a side or a "
     "corner, out of the box"},
    {"ignore-edges", 'e', OptionValue::kNone, "", "", take_ignore_edges,
     "leave groups that touch the image's edge out\nof the box"},
    {"box", '\0', OptionValue::kRequired, "WxH+X+Y",
     "WIDTHxHEIGHT+LEFT+TOP, four numbers of pixels", take_box,
     "find nothing: crop to this box, in pixels from\nthe top left, as "
     "--report prints it"},
    {"boxes", '\0', OptionValue::kRequired, "FILE", "a file name, or -",
     take_boxes,
     "crop each file FILE names to its box there:\nJSON Lines as --json "
     "writes them (- for\nstandard input)"},
    {"report", 'r', OptionValue::kNone, "", "", take_report,
     "write nothing; print WIDTHxHEIGHT+LEFT+TOP NAME\nfor every file named"},
    {"in-place", 'i', OptionValue::kNone, "", "", take_in_place,
     "replace every file named by its crop"},
    {"no-clobber", 'n', OptionValue::kNone, "", "", take_no_clobber,
     "leave an output that exists as it is, and its\ninput unread"},
    {"uniform", 'u', OptionValue::kOptional, "HOW", "all or odd-even",
     take_uniform,
     "one box for all pages, the union of theirs;\nHOW: all (the default) or "
     "odd-even (one for\nthe odd pages, one for the even)"},
    {"outliers", '\0', OptionValue::kRequired, "N", "a number from 0 to 65535",
     take_outliers,
     "with -u: on each side, leave the N pages that\nreach farthest out of "
     "the union; their content\nbeyond it is cut"},
    {"json", '\0', OptionValue::kNone, "", "", take_json,
     "--report as JSON Lines, one object a file"},
    {"suffix", '\0', OptionValue::kRequired, "TEXT", "text that is not empty",
     take_suffix,
     "write each crop beside its input, with TEXT\nbefore the extension"},
    {"jobs", 'j', OptionValue::kRequired, "N", "a number from 1 to 256",
     take_jobs, "crop N files at once (one per processor)"},
    {"review", '\0', OptionValue::kRequired, "FILE", "a file name, or -",
     take_review,
     "after the run, write an HTML page of every\ncrop to FILE (- for "
     "standard output)"},
    {"verbose", 'v', OptionValue::kNone, "", "", take_verbose,
     "for each file refused, also say why on standard\nerror"},
    {"help", 'h', OptionValue::kNone, "", "", take_help, "show this text"},
    {"version", 'V', OptionValue::kNone, "", "", take_version,
     "show the title line"},
};
// Counted from the array, so a new row needs no change here; it has to stay in this file, where
// the array's size is known.
const std::size_t kOptionCount = sizeof kOptionRows / sizeof kOptionRows[0];

int option_code(std::size_t index) {
  const OptionRow& row = kOptionRows[index];
  // The cast keeps a letter within 0 to 255, and long-only options start at 256, so the two cannot
  // meet: "fuzz", at index 3, gets 259.
  return row.letter != '\0' ? static_cast<unsigned char>(row.letter)
                            : 256 + static_cast<int>(index);
}

const OptionRow* find_option(int code) {
  for (std::size_t i = 0; i < kOptionCount; ++i) {
    // A code of 0 matches no row, because rows without a letter have codes from 256 up. Callers
    // have to expect nullptr for a letter that is not in the table.
    if (option_code(i) == code) return &kOptionRows[i];
  }
  return nullptr;
}

std::string option_label(const OptionRow& row) {
  std::string label = std::string("--") + row.name;
  if (row.letter != '\0') label += std::string(" (-") + row.letter + ")";
  return label;
}

std::string options_help() {
  std::string text;
  for (std::size_t i = 0; i < kOptionCount; ++i) {
    const OptionRow& row = kOptionRows[i];
    std::string label = help_label(row);
    // Pads the label to the help column, with at least two spaces after it even if it is too long.
    // The widest now, "  -u[HOW], --uniform[=HOW]", has 26 characters and just reaches column 28.
    label.resize(std::max(label.size() + 2, kHelpColumn), ' ');
    // The line end goes before each row but the first, which leaves none after the last.
    if (i > 0) text += '\n';
    text += label;
    for (const char* h = row.help; *h != '\0'; ++h) {
      text += *h;
      // The line end is already copied, so these spaces open the next line and set it under the
      // first line of the help.
      if (*h == '\n') text.append(kHelpColumn, ' ');
    }
  }
  return text;
}

}  // namespace edgecut
