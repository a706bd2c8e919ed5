#include "app/options.h"

#include <getopt.h>

#include <cstdlib>
#include <cstring>

#include "app/limits.h"
#include "app/messages.h"

namespace edgecut {
namespace {

// A leading '-' hands over operands in place, in order, whatever
// POSIXLY_CORRECT says; ':' makes a missing value its own case, and opterr 0
// keeps getopt from printing anything.
constexpr char kShort[] = "-:pb:m:s:rhVij:";
const option kLong[] = {
    {"pixels", no_argument, nullptr, 'p'},
    {"background", required_argument, nullptr, 'b'},
    {"margin", required_argument, nullptr, 'm'},
    {"sides", required_argument, nullptr, 's'},
    {"report", no_argument, nullptr, 'r'},
    {"in-place", no_argument, nullptr, 'i'},
    {"jobs", required_argument, nullptr, 'j'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

const char* long_name(int short_name) {
  for (const option& o : kLong) {
    if (o.name != nullptr && o.val == short_name) return o.name;
  }
  return "";
}

// Decimal digits only: no sign, no space, no base prefix.
bool parse_number(const char* text, unsigned long max, unsigned long* value) {
  if (*text == '\0' || std::strspn(text, "0123456789") != std::strlen(text)) {
    return false;
  }
  unsigned long n = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    n = n * 10 + static_cast<unsigned long>(*p - '0');
    if (n > max) return false;
  }
  *value = n;
  return true;
}

bool parse_sides(const char* text, CropSides* sides) {
  if (*text == '\0' || std::strspn(text, "lrtb") != std::strlen(text)) {
    return false;
  }
  sides->left = std::strchr(text, 'l') != nullptr;
  sides->right = std::strchr(text, 'r') != nullptr;
  sides->top = std::strchr(text, 't') != nullptr;
  sides->bottom = std::strchr(text, 'b') != nullptr;
  return true;
}

// Takes one option's value into the settings; false when it is not one.
bool take_value(int name, const char* value, Settings* s) {
  unsigned long n = 0;
  switch (name) {
    case 'b':
      s->auto_background = std::strcmp(value, "auto") == 0;
      if (std::strcmp(value, "white") == 0 || s->auto_background) {
        s->rules.background = kWhiteByte;
      } else if (std::strcmp(value, "black") == 0) {
        s->rules.background = kBlackByte;
      } else {
        return false;
      }
      return true;
    case 'm':
      if (!parse_number(value, 65535, &n)) return false;
      s->rules.margin = static_cast<std::uint16_t>(n);
      return true;
    case 's':
      return parse_sides(value, &s->rules.sides);
    case 'j':
      if (!parse_number(value, kMaxJobs, &n) || n == 0) return false;
      s->jobs = static_cast<unsigned>(n);
      return true;
    default:
      return false;
  }
}

}  // namespace

Parsed parse_options(int argc, char* const* argv) {
  Parsed parsed;
  Settings& s = parsed.settings;
  opterr = 0;
  optind = 0;  // a fresh scan, also when called more than once
  for (;;) {
    const int c = getopt_long(argc, argv, kShort, kLong, nullptr);
    if (c == -1) break;
    switch (c) {
      case 1:
        s.operands.emplace_back(optarg);
        break;
      case 'p':
        s.rules.unit = CropUnit::kPixels;
        break;
      case 'r':
        s.report = true;
        break;
      case 'i':
        s.in_place = true;
        break;
      case 'h':
        parsed.request = Request::kHelp;
        break;
      case 'V':
        if (parsed.request == Request::kRun) parsed.request = Request::kVersion;
        break;
      case ':':
        parsed.request = Request::kBadOption;
        parsed.error = missing_value_line(optopt, long_name(optopt));
        return parsed;
      case '?': {
        // getopt has stepped past a bad long option, not always past a
        // short one, which names itself in optopt.
        const std::string last = argv[optind - 1];
        const std::string given = last.substr(0, last.find('='));
        const bool long_form =
            given.size() > 2 && given.compare(0, 2, "--") == 0 &&
            std::string(long_name(optopt))
                    .compare(0, given.size() - 2, given, 2) == 0;
        parsed.request = Request::kBadOption;
        if (optopt != 0 && long_form) {
          parsed.error = needless_value_line(optopt, long_name(optopt));
        } else if (optopt != 0) {
          parsed.error =
              unknown_option_line(std::string("-") + static_cast<char>(optopt));
        } else {
          parsed.error = unknown_option_line(given);
        }
        return parsed;
      }
      default:
        if (!take_value(c, optarg, &s)) {
          parsed.request = Request::kBadOption;
          parsed.error = bad_value_line(c, long_name(c), optarg);
          return parsed;
        }
    }
  }
  for (int i = optind; i < argc; ++i) s.operands.emplace_back(argv[i]);
  if (parsed.request == Request::kRun && s.report && s.in_place) {
    parsed.request = Request::kBadOption;
    parsed.error = conflicting_options_line("--in-place", "--report");
  }
  return parsed;
}

}  // namespace edgecut
