#ifndef EDGECUT_APP_OPTION_TABLE_H_
#define EDGECUT_APP_OPTION_TABLE_H_

#include <cstddef>
#include <string>

#include "app/options.h"

namespace edgecut {

// Whether an option takes a value. An optional value is given only in the
// long form (`--uniform=odd-even`); the letter alone takes none.
enum class OptionValue { kNone, kRequired, kOptional };

// One option: everything that getopt_long, --help and the value checks need.
// Adding an option is one row here and the code that reads its field.
struct OptionRow {
  const char* name;  // the long name, without "--"
  char letter;       // the short name, or '\0' for a long-only option
  OptionValue value;
  const char* value_name;  // in --help: "N", "COLOUR"
  const char* allowed;     // in a bad-value line: what the value may be
  // Checks a value (nullptr when none was given) and stores it; false when
  // it is not one of the allowed values.
  bool (*take)(const char* value, Parsed* parsed);
  const char* help;  // the help text; each '\n' starts another line
};

extern const OptionRow kOptionRows[];
extern const std::size_t kOptionCount;

// getopt_long's return value for a row: its letter, or past every byte for
// a long-only option.
int option_code(std::size_t index);
const OptionRow* find_option(int code);

// How a bad-option line names the option: "--margin (-m)", "--box".
std::string option_label(const OptionRow& row);

// The options part of --help, one row after another, without a final line
// end.
std::string options_help();

}  // namespace edgecut

#endif  // EDGECUT_APP_OPTION_TABLE_H_
