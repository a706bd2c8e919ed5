#ifndef EDGECUT_APP_MESSAGES_H_
#define EDGECUT_APP_MESSAGES_H_

#include <cstdint>
#include <cstdio>
#include <string>

#include "crop/crop_rules.h"
#include "crop/status.h"

namespace edgecut {

// The command's words for each status: its fixed text and exit status come
// from the one table in crop/status.cc; the lines below put them on a
// stream, with the file's name where several files are run.

// Writes the status's text, if any, as one line to `to` and returns its
// exit status. A status about a page of a DCX file says so first:
// "page 3: Input file is truncated." (and so do the lines below).
int report(const Status& status, std::FILE* to);

// "page N: " for a status about page N of a DCX file, else nothing.
std::string page_prefix(const Status& status);

// A file name as a line shows it: its control characters escaped as C
// writes them (\n, \t, \x1b), so that a name never breaks or forges a line.
// Every other byte is the name's own.
std::string shown_name(const std::string& name);

// With several files: "NAME: MESSAGE" for a refused file, nothing for one
// that was written. Returns the exit status.
int report_file(const std::string& name, const Status& status, std::FILE* to);

// -v: "edgecut: NAME: REASON" for a refused file, NAME the input's name as
// given unless the status names another file. Nothing for a file written.
// Call from one thread at a time (strerror).
void tell_reason(const std::string& input, const Status& status, std::FILE* to);

// A box as -r prints it: WxH+X+Y.
std::string geometry_text(const Geometry& g);

// --report: "WIDTHxHEIGHT+LEFT+TOP NAME"; a page of a DCX file is named
// NAME[PAGE].
void report_geometry(const std::string& name, const Geometry& g, std::FILE* to,
                     std::uint32_t page = 0);

// --help and --version; both end with status 0.
std::string help_text();
const char* version_line();

// One line for a command line that cannot be run, each ending with a pointer
// to --help; the status is 255.
constexpr int kBadOptionStatus = 255;
std::string unknown_option_line(const std::string& given);
// `option` as option_label names it: "--margin (-m)".
std::string missing_value_line(const std::string& option);
std::string needless_value_line(const std::string& option);
std::string bad_value_line(const std::string& option, const std::string& value,
                           const char* allowed);
std::string conflicting_options_line(const char* a, const char* b);
std::string no_input_files_line();
// An option that means something only beside another.
std::string needs_option_line(const char* option, const char* needed);
// --review=- with an image written to standard output too.
std::string review_on_stdout_line();

// --boxes=FILE: a line that gives no box, "FILE:LINE: REASON", or a FILE
// that cannot be read, "FILE: REASON"; nothing is run, and the status is 255.
constexpr int kBadBoxesStatus = 255;
std::string boxes_line(const std::string& file, std::uint64_t line,
                       const std::string& reason);
std::string boxes_unreadable_line(const std::string& file, int error_number);

// Target directory: two inputs with one base name; the status is 255.
constexpr int kCollisionStatus = 255;
const char* collision_text();
// --suffix: an output would be an input of the run; the status is 255.
const char* input_collision_text();

// More than two operands, and the last names no directory: nothing is
// opened; "NAME: " this text, status 255.
constexpr int kNotDirectoryStatus = 255;
const char* not_directory_text();

// -v for a page whose content beyond the book's box was cut:
// "edgecut: NAME: REASON", with "page N: " for a page of a DCX file.
void tell_cut(const std::string& input, std::uint32_t page, std::FILE* to);

// Writes a line of text and its line end, at once.
void say(const std::string& line, std::FILE* to);

}  // namespace edgecut

#endif  // EDGECUT_APP_MESSAGES_H_
