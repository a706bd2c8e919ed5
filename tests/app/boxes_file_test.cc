// Reading --boxes: which line gives which input and page its box, and the
// names carried as base64.
#include "app/boxes_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/base64.h"

namespace edgecut {
namespace {

// Takes a copy because fmemopen wants a writable buffer. The size leaves out the closing null, so
// the reader meets the end of the file right after the last character.
bool read_text(std::string text, BoxTable* table, std::string* error) {
  std::FILE* in = fmemopen(&text[0], text.size(), "r");
  EXPECT_NE(nullptr, in);
  const bool ok = read_box_lines(in, "F", table, error);
  // The stream stays the caller's: it is closed here whether or not the lines were read.
  std::fclose(in);
  return ok;
}

// Width, height, left, top, in the form --box takes: left 1, top 2, width 3, height 4 gives
// 3x4+1+2.
std::string shown(const Geometry* g) {
  if (g == nullptr) return "none";
  return std::to_string(g->width) + "x" + std::to_string(g->height) + "+" +
         std::to_string(g->left) + "+" + std::to_string(g->top);
}

TEST(BoxesFile, APageTakesItsOwnLineElseItsFilesLine) {
  BoxTable table;
  std::string error;
  // The line for page 2 comes before the line for the whole file, so a later general line must not
  // replace it. The text also has a line ending in \r\n, a last line with no line end, and 1e1,
  // which counts as the whole number 10.
  ASSERT_TRUE(read_text(
      "{\"file\":\"doc.dcx\",\"page\":2,\"left\":1,\"top\":2,\"width\":3,"
      "\"height\":4}\n"
      "{\"file\":\"doc.dcx\",\"left\":5,\"top\":6,\"width\":7,\"height\":8}\n"
      "{\"file\":\"only.dcx\",\"page\":1,\"left\":0,\"top\":0,\"width\":1,"
      "\"height\":1}\r\n"
      "{\"file\":\"a.pcx\",\"left\":1e1,\"top\":0,\"width\":2,\"height\":2}",
      &table, &error))
      << error;
  struct Case {
    const char* file;
    std::uint32_t page;
    const char* box;
  };
  // Page 0 takes the file's own line if there is one, else the line for page 1, as only.dcx shows;
  // page 2 of that file gets nothing.
  const Case kCases[] = {
      {"doc.dcx", 2, "3x4+1+2"}, {"doc.dcx", 1, "7x8+5+6"},
      {"doc.dcx", 0, "7x8+5+6"}, {"only.dcx", 1, "1x1+0+0"},
      {"only.dcx", 2, "none"},   {"only.dcx", 0, "1x1+0+0"},
      {"a.pcx", 0, "2x2+10+0"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.page));
    const FileBoxes* boxes = table.find(c.file);
    // A known file with no box for the page is still found; it is box_of that then gives null.
    ASSERT_NE(nullptr, boxes);
    EXPECT_EQ(c.box, shown(boxes->box_of(c.page)));
  }
  EXPECT_EQ(nullptr, table.find("./a.pcx"));  // the name as given, no other
}

TEST(BoxesFile, Base64BackToTheBytes) {
  // Lengths 0 to 3 go through each kind of padding. The length is given for the bytes with a zero
  // in them, which would otherwise end the string.
  for (const std::string& bytes :
       {std::string(), std::string("a"), std::string("ab"), std::string("abc"),
        std::string("\xff\x00\n", 3), std::string("page\x80.pcx")}) {
    std::string back;
    ASSERT_TRUE(from_base64(base64(bytes), &back));
    EXPECT_EQ(bytes, back);
  }
  // Padding missing, short, too long or followed by more, then a space, a line end and a character
  // outside the alphabet: the decoder skips none of them.
  for (const char* text :
       {"YQ", "YQ=", "Y===", "YQ==YQ==", "YQ=A", "Y Q=", "YWJj\n", "*WJj"}) {
    std::string back;
    EXPECT_FALSE(from_base64(text, &back)) << text;
  }
}

}  // namespace
}  // namespace edgecut
