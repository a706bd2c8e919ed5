#include "app/options.h"

#include <getopt.h>

#include <string>
#include <vector>

#include "app/messages.h"
#include "app/option_table.h"

namespace edgecut {
namespace {

// getopt_long's two arrays, made from the option table. A leading '-' hands
// over operands in place, in order, whatever POSIXLY_CORRECT says; ':' makes
// a missing value its own case, and opterr 0 keeps getopt from printing.
struct GetoptTables {
  std::string short_names = "-:";
  std::vector<option> long_options;

  GetoptTables() {
    for (std::size_t i = 0; i < kOptionCount; ++i) {
      const OptionRow& row = kOptionRows[i];
      int has_arg = no_argument;
      if (row.value == OptionValue::kRequired) has_arg = required_argument;
      if (row.value == OptionValue::kOptional) has_arg = optional_argument;
      long_options.push_back({row.name, has_arg, nullptr, option_code(i)});
      if (row.letter == '\0') continue;
      short_names += row.letter;
      // A letter's optional value comes attached (-uodd-even), as getopt
      // takes one.
      if (row.value == OptionValue::kRequired) short_names += ':';
      if (row.value == OptionValue::kOptional) short_names += "::";
    }
    long_options.push_back({nullptr, 0, nullptr, 0});
  }
};

const GetoptTables& getopt_tables() {
  static const GetoptTables tables;
  return tables;
}

// getopt has stepped past a bad long option, not always past a short one,
// which names itself in optopt.
std::string bad_option_line(char* const* argv) {
  const std::string last = argv[optind - 1];
  const std::string given = last.substr(0, last.find('='));
  const OptionRow* row = find_option(optopt);
  const bool long_form =
      row != nullptr && given.size() > 2 && given.compare(0, 2, "--") == 0 &&
      std::string(row->name).compare(0, given.size() - 2, given, 2) == 0;
  if (row != nullptr && long_form)
    return needless_value_line(option_label(*row));
  if (optopt > 0 && optopt < 256) {
    return unknown_option_line(std::string("-") + static_cast<char>(optopt));
  }
  return unknown_option_line(given);
}

}  // namespace

Parsed parse_options(int argc, char* const* argv) {
  Parsed parsed;
  Settings& s = parsed.settings;
  const GetoptTables& tables = getopt_tables();
  opterr = 0;
  optind = 0;  // a fresh scan, also when called more than once
  // Room for every argument at once: a book's names are most of what a run
  // holds.
  s.operands.reserve(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0u);
  for (;;) {
    const int c = getopt_long(argc, argv, tables.short_names.c_str(),
                              tables.long_options.data(), nullptr);
    if (c == -1) break;
    if (c == 1) {
      s.operands.emplace_back(optarg);
      continue;
    }
    if (c == '?') {
      parsed.request = Request::kBadOption;
      parsed.error = bad_option_line(argv);
      return parsed;
    }
    if (c == ':') {
      const OptionRow* row = find_option(optopt);
      parsed.request = Request::kBadOption;
      parsed.error = row != nullptr ? missing_value_line(option_label(*row))
                                    : unknown_option_line("?");
      return parsed;
    }
    const OptionRow* row = find_option(c);
    if (row == nullptr || !row->take(optarg, &parsed)) {
      parsed.request = Request::kBadOption;
      parsed.error = row != nullptr
                         ? bad_value_line(option_label(*row),
                                          optarg ? optarg : "", row->allowed)
                         : unknown_option_line("?");
      return parsed;
    }
  }
  for (int i = optind; i < argc; ++i) s.operands.emplace_back(argv[i]);
  if (parsed.request != Request::kRun) return parsed;
  // Writers disagree on which bit is white: in pixels the page says.
  if (s.rules.unit == CropUnit::kPixels && !s.background_given) {
    s.rules.background = Background::kAuto;
  }
  if (s.json && s.in_place) {
    parsed.request = Request::kBadOption;
    parsed.error = conflicting_options_line("--in-place", "--json");
  } else if (!s.suffix.empty() && (s.report || s.in_place)) {
    parsed.request = Request::kBadOption;
    parsed.error = conflicting_options_line(s.in_place ? "--in-place"
                                            : s.json   ? "--json"
                                                       : "--report",
                                            "--suffix");
  } else if (s.report && s.in_place) {
    parsed.request = Request::kBadOption;
    parsed.error = conflicting_options_line("--in-place", "--report");
  } else if (s.no_clobber && s.in_place) {
    // In place the output is the input, which always exists.
    parsed.request = Request::kBadOption;
    parsed.error = conflicting_options_line("--in-place", "--no-clobber");
  } else if (s.uniform != Uniform::kOff && s.rules.box_given) {
    // Both say what the box is.
    parsed.request = Request::kBadOption;
    parsed.error = conflicting_options_line("--uniform", "--box");
  } else if (!s.boxes_file.empty() &&
             (s.rules.box_given || s.uniform != Uniform::kOff)) {
    // These give the box themselves.
    parsed.request = Request::kBadOption;
    parsed.error = conflicting_options_line(
        s.rules.box_given ? "--box" : "--uniform", "--boxes");
  } else if (s.outliers_given && s.uniform == Uniform::kOff) {
    // Only a book's box has pages to leave out.
    parsed.request = Request::kBadOption;
    parsed.error = needs_option_line("--outliers", "--uniform (-u)");
  } else if ((s.report || s.in_place || !s.suffix.empty()) &&
             s.operands.empty()) {
    // Every operand of these forms is an input: none is a mistake, not a
    // request for the usage text.
    parsed.request = Request::kBadOption;
    parsed.error = no_input_files_line();
  }
  return parsed;
}

}  // namespace edgecut
