#ifndef EDGECUT_APP_BOXES_FILE_H_
#define EDGECUT_APP_BOXES_FILE_H_

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "crop/crop_rules.h"

namespace edgecut {

// What --boxes gives one input: a box for the file (a line without "page"),
// and boxes for pages of a DCX file (lines with "page", from 1).
struct FileBoxes {
  std::optional<Geometry> whole;
  std::map<std::uint32_t, Geometry> pages;

  // The box of page `page` of a DCX file (from 1): its own line's, else the
  // file's. For a PCX file (page 0): the file's, else page 1's. Null for
  // none.
  const Geometry* box_of(std::uint32_t page) const;
};

// The boxes of --boxes=FILE, by input name as given on the command line.
class BoxTable {
 public:
  // Null when FILE names `input` on no line.
  const FileBoxes* find(const std::string& input) const;
  FileBoxes& at(const std::string& input) { return boxes[input]; }

 private:
  std::unordered_map<std::string, FileBoxes> boxes;
};

// Reads JSON Lines as --json writes them: one object a line, with "file"
// (or "file_base64", the name's bytes), "left", "top", "width", "height"
// and, for a page of a DCX file, "page"; other fields are ignored, and so
// are blank lines and --json's lines of refused files (with "status" and
// no box). A later line for the same file and page wins. False on the
// first line that is not such an object, with *error "NAME:LINE: REASON"
// (`name` as the line shows it).
bool read_box_lines(std::FILE* in, const std::string& name, BoxTable* table,
                    std::string* error);

// The same from the file named `path` ("-": standard input); *error
// "NAME: REASON" when it cannot be read.
bool read_boxes_file(const std::string& path, BoxTable* table,
                     std::string* error);

// The rules that crop a page to `box` as --box does, or the rules as they
// are for none.
CropRules rules_with_box(const CropRules& rules, const Geometry* box);

}  // namespace edgecut

#endif  // EDGECUT_APP_BOXES_FILE_H_
