// DCX files through the built binary: every form, the reports, one box for
// a document, the faults, and what a pipe gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "app/cli_fixture.h"
#include "app/dcx_fixture.h"
#include "pcx/dcx.h"

namespace edgecut {
namespace {

namespace fs = std::filesystem;

// Whether a written DCX file has the pages one after another behind a
// directory of as many entries as pages, as the tool writes them.
bool packed(const Bytes& file) {
  const std::vector<std::uint32_t> offsets =
      dcx_offsets(file.data(), file.size());
  // The first page has to start where a directory sized for this many pages ends. For two pages
  // that is 16: 4 bytes of magic and three entries of 4 bytes, the third being the ending 0.
  std::uint64_t at = dcx_directory_size(offsets.size());
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    if (offsets[i] != at) return false;
    at = i + 1 < offsets.size() ? offsets[i + 1] : at;
  }
  // With no offsets the loop has nothing to refuse, so that case has to be turned down here.
  return !offsets.empty();
}

// Pages of bits of different sizes with marks of their own, a page of noise
// larger than a reader's buffer, and a blank one.
std::vector<Bytes> book() {
  // The order matters to the tests: each compares pages by position, so a large page between small
  // ones shows whether pages finished at different times still come out in their places.
  return {marked_page(1), noise_page(300, 400, 7), marked_page(2),
          make_file(make_header(4, 0, 2), encode_rows(white_rows(4, 3))),
          marked_page(3)};
}

// The expected pages come from the binary itself, run on each page as a PCX file of its own. These
// tests therefore check that a document's pages are treated as single files are; that the crop
// itself is right is left to the tests on PCX files. The helpers write and remove one.pcx and
// one-out.pcx in the test's directory, so a test must not keep files of those names.
class Document : public Cli {
 protected:
  // The crop of a page as its own PCX file, under these options.
  Bytes crop_of(const Bytes& page, const std::string& options = "") {
    write_bytes(dir / "one.pcx", page);
    // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and this
    // function returns the bytes.
    EXPECT_EQ(0, run(options + " one.pcx one-out.pcx").status);
    Bytes out = read_bytes(dir / "one-out.pcx");
    fs::remove(dir / "one.pcx");
    fs::remove(dir / "one-out.pcx");
    return out;
  }
  // Runs the binary once for each page and keeps the order, so that crop i belongs to page i.
  std::vector<Bytes> crops_of(const std::vector<Bytes>& pages,
                              const std::string& options = "") {
    std::vector<Bytes> crops;
    crops.reserve(pages.size());
    for (const Bytes& p : pages) crops.push_back(crop_of(p, options));
    return crops;
  }
  // What -r says of a page as its own PCX file, its name left out.
  std::string box_of(const Bytes& page, const std::string& options = "") {
    write_bytes(dir / "one.pcx", page);
    const Result r = run(options + " -r one.pcx");
    fs::remove(dir / "one.pcx");
    // A report line is the box, a space and the name, such as "2x1+11+2 white.pcx", so the text
    // before the first space is the box. If there is no space the whole output is returned, and
    // the comparison in the test fails on it.
    return r.out.substr(0, r.out.find(' '));
  }
};

TEST_F(Document, EveryFormWritesEachPageAsItsOwnCrop) {
  const std::vector<Bytes> pages = book();
  const std::vector<Bytes> crops = crops_of(pages);
  // An empty output name stands for standard output; the checks below then take the image from
  // what the run printed.
  struct Case {
    const char* name;
    const char* args;
    const char* output;
  };
  // The forms differ in what the tool can do with its ends. "<doc.dcx" makes standard input a
  // regular file, which can be read at any offset, while "<(cat doc.dcx)" makes it a pipe, which
  // gives its bytes once and in order. Written to "| cat", the output cannot be gone back to
  // either, though the directory in front needs the offsets of all the pages.
  const Case kCases[] = {
      {"IN OUT", "doc.dcx out.dcx", "out.dcx"},
      {"a PCX name for the output still gets a DCX", "doc.dcx out.pcx",
       "out.pcx"},
      {"over an output that stands", "doc.dcx old.dcx", "old.dcx"},
      {"a target directory", "doc.dcx dir", "dir/doc.dcx"},
      {"in place", "-i doc.dcx", "doc.dcx"},
      {"beside itself", "--suffix=-cut doc.dcx", "doc-cut.dcx"},
      {"standard input to standard output", "- - <doc.dcx", ""},
      {"from a pipe", "- out.dcx < <(cat doc.dcx)", "out.dcx"},
      {"to a pipe", "doc.dcx - | cat", ""},
      {"a page at a time", "-j 1 doc.dcx out.dcx", "out.dcx"},
      {"pages at once", "-j 4 doc.dcx out.dcx", "out.dcx"},
      {"pages at once to a pipe", "-j 4 doc.dcx - | cat", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The input is written again for each case, since the case in place replaces doc.dcx and the
    // end of the loop then removes it as that case's output.
    write_bytes(dir / "doc.dcx", make_dcx(pages));
    write_bytes(dir / "old.dcx", Bytes(10, 1));
    fs::create_directories(dir / "dir");
    const Result r = run(c.args);
    EXPECT_EQ(0, r.status) << r.err;
    // Standard output holds the image, or nothing.
    const Bytes out = *c.output == '\0' ? Bytes(r.out.begin(), r.out.end())
                                        : read_bytes(dir / c.output);
    if (*c.output != '\0') {
      EXPECT_EQ("", r.out);
    }
    EXPECT_TRUE(packed(out));
    // Comparing inside EXPECT_TRUE keeps a failure from printing the bytes of all five pages.
    EXPECT_TRUE(crops == pages_of(out));
    fs::remove_all(dir / "dir");
    if (*c.output != '\0') fs::remove(dir / c.output);
  }
}

TEST_F(Document, PagesInAnyOrderOnDiskWithGapsComeOutInTheirOrder) {
  const std::vector<Bytes> pages = book();
  const std::vector<Bytes> crops = crops_of(pages, "-p -d 2");
  struct Case {
    const char* name;
    Bytes file;
  };
  // The order lists page indexes as they lie on disk: {4, 3, 2, 1, 0} puts the last page first. In
  // the third file the directory has 1024 entries, so the first page starts at 4 + 4 * 1024 =
  // 4100, while in the packed output of five pages it starts at 4 + 4 * 6 = 28.
  const Case kCases[] = {
      {"backwards, with gaps", make_dcx(pages, {4, 3, 2, 1, 0}, 13)},
      {"shuffled", make_dcx(pages, {2, 0, 4, 1, 3})},
      {"a directory with room for 1023 pages, as ImageMagick writes it",
       make_dcx(pages, {}, 0, kDcxMaxPages + 1)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    write_bytes(dir / "doc.dcx", c.file);
    for (const char* jobs : {"-j 1", "-j 3"}) {
      SCOPED_TRACE(jobs);
      EXPECT_EQ(0, run(std::string(jobs) + " -p -d 2 doc.dcx out.dcx").status);
      const Bytes out = read_bytes(dir / "out.dcx");
      // The gaps and the spare room of the input's directory must not be carried over: the output
      // is laid out anew.
      EXPECT_TRUE(packed(out));
      EXPECT_TRUE(crops == pages_of(out));
    }
  }
}

TEST_F(Document, ReportsTellEachPage) {
  const std::vector<Bytes> pages = {marked_page(1), marked_page(2)};
  write_bytes(dir / "doc.dcx", make_dcx(pages));
  write_bytes(dir / "a.pcx", marked_page(3));
  // The expected boxes are read from reports on the same pages as single files, so the test holds
  // no coordinates of its own.
  const std::string box1 = box_of(pages[0], "-p");
  const std::string box2 = box_of(pages[1], "-p");
  const std::string box3 = box_of(marked_page(3), "-p");
  Result r = run("-p -r a.pcx doc.dcx");
  EXPECT_EQ(0, r.status);
  // A PCX file is reported by its name alone; a document's page has its number in brackets,
  // counted from 1.
  EXPECT_EQ(box3 + " a.pcx\n" + box1 + " doc.dcx[1]\n" + box2 + " doc.dcx[2]\n",
            r.out);
  r = run("-p --json doc.dcx");
  EXPECT_EQ(0, r.status);
  // A result of 0 means that the output begins with this text, so nothing may be printed ahead of
  // the first page.
  EXPECT_EQ(0u, r.out.find("{\"file\":\"doc.dcx\",\"page\":1,\"left\":"))
      << r.out;
  EXPECT_NE(std::string::npos,
            r.out.find("\n{\"file\":\"doc.dcx\",\"page\":2,\"left\":"))
      << r.out;
  // One line for each page and no line for the document as a whole.
  EXPECT_EQ(2, std::count(r.out.begin(), r.out.end(), '\n'));
}

// --boxes: a line with "page" gives that page its box, a line without one
// every other page of the file; each page is then what --box makes of it
// alone, on one thread or on several.
TEST_F(Document, BoxesGiveAPageItsBoxOrTheFilesBox) {
  const std::vector<Bytes> pages = book();
  write_bytes(dir / "doc.dcx", make_dcx(pages));
  // The stream is a temporary, so it is closed at the end of this statement and the file is
  // complete before the binary reads it.
  std::ofstream(dir / "boxes.jsonl")
      << "{\"file\":\"doc.dcx\",\"page\":2,\"left\":9,\"top\":20,"
         "\"width\":100,\"height\":50}\n"
         "{\"file\":\"doc.dcx\",\"left\":1,\"top\":0,\"width\":3,"
         "\"height\":2}\n";
  for (const std::string jobs : {"-j 1", "-j 4"}) {
    SCOPED_TRACE(jobs);
    for (const std::string p : {"", "-p "}) {
      SCOPED_TRACE(p);
      std::vector<Bytes> want;
      for (std::size_t k = 0; k < pages.size(); ++k) {
        // "page" counts from 1, so k == 1 is the page with a line of its own. Width, height, left
        // and top there become --box=100x50+9+20, and the line without a page becomes
        // --box=3x2+1+0 for the other four.
        want.push_back(crop_of(
            pages[k], p + (k == 1 ? "--box=100x50+9+20" : "--box=3x2+1+0")));
      }
      ASSERT_EQ(0,
                run(p + jobs + " --boxes=boxes.jsonl doc.dcx out.dcx").status);
      EXPECT_EQ(want, pages_of(read_bytes(dir / "out.dcx")));
    }
  }
}

// A page of 8 bits in 1 plane, with its palette, for -p alone.
Bytes deep_page() {
  PcxHeader h = make_header(4, 0, 1);
  // Byte 3 of a PCX header holds the bits per pixel. With 8 bits, the 4 bytes across are 4 pixels,
  // in 2 rows.
  h.bytes()[3] = 8;
  Bytes file = make_file(h, encode_rows({{9, 9, 255, 9}, {255, 255, 255, 9}}));
  // The palette is the last 769 bytes of such a page: the mark and 256 colours of 3 bytes. Entry i
  // is the grey (i, i, i), so the 255 in the rows is white and the 9 is nearly black.
  file.push_back(kPaletteMark);
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) file.push_back(static_cast<std::uint8_t>(i));
  }
  return file;
}

TEST_F(Document, APageOfEightBitsKeepsItsPaletteAtItsEnd) {
  const std::vector<Bytes> pages = {deep_page(), marked_page(1), deep_page()};
  const std::vector<Bytes> crops = crops_of(pages, "-p");
  // Both orders put a page with a palette last on disk, page 3 at first and page 1 when reversed.
  // No next page's offset marks the end of that one. The page of bits between them has no palette,
  // so one that is added or lost shows as a difference in the pages. The reversed file is the one
  // left for the run from a pipe below.
  for (const std::vector<std::size_t>& order :
       {std::vector<std::size_t>{}, std::vector<std::size_t>{2, 1, 0}}) {
    write_bytes(dir / "doc.dcx", make_dcx(pages, order));
    EXPECT_EQ(0, run("-p doc.dcx out.dcx").status);
    EXPECT_TRUE(crops == pages_of(read_bytes(dir / "out.dcx")));
  }
  // From a pipe the last page's palette is copied too.
  EXPECT_EQ(0, run("-p - out.dcx < <(cat doc.dcx)").status);
  EXPECT_TRUE(crops == pages_of(read_bytes(dir / "out.dcx")));
}

// What a page's fault makes of a file: whole or nothing.
TEST_F(Document, AFaultRefusesTheWholeFileAndNamesThePage) {
  const Bytes good = marked_page(1);
  const Bytes noise = noise_page(300, 40, 3);
  Bytes cut = noise;
  cut.resize(cut.size() / 2);
  // The directory of two pages takes 16 bytes. Cut to 12, the file keeps the magic and both
  // offsets but loses the ending 0.
  Bytes directory_only = make_dcx({good, good});
  directory_only.resize(12);
  Bytes no_end(4 + 4 * (kDcxMaxPages + 1), 0);
  store_u32le(no_end.data(), kDcxMagic);
  // Fills all 1024 entries, one more than the most pages allowed, so that no entry is 0. The
  // offset 5000 lies behind the directory, which ends at 4100, and inside the file of 6000 bytes,
  // so the missing end is what the message has to name.
  for (std::size_t i = 0; i <= kDcxMaxPages; ++i) {
    store_u32le(no_end.data() + 4 + 4 * i, 5000);
  }
  no_end.resize(6000, 0);
  // Offsets set by hand on a file of two good pages.
  const auto with_offsets = [&](std::uint32_t a, std::uint32_t b) {
    // The entries of page 1 and page 2 are at bytes 4 and 8, behind the magic. Page 1 really
    // starts at 16, so a case that passes 16 for it leaves that entry right and spoils the second
    // alone.
    Bytes f = make_dcx({good, good});
    store_u32le(f.data() + 4, a);
    store_u32le(f.data() + 8, b);
    return f;
  };
  // Page 1 starts at 16 and its 128-byte header ends at 144. With page 2 said to start at 200, the
  // header fits but the coded noise does not, so the overlap shows only when the rows are read. An
  // offset of 20, in the cases below, already cuts into the header.
  Bytes overlapping = make_dcx({noise, good});
  store_u32le(overlapping.data() + 8, 200);
  const Bytes two = make_dcx({good, good});
  const auto second = static_cast<std::uint32_t>(load_u32le(two.data() + 8));
  struct Case {
    const char* name;
    Bytes file;
    int status;
    const char* line;    // after "doc.dcx: "
    std::string reason;  // -v, after "edgecut: doc.dcx: "
  };
  // A fault inside a page has the status that page would get as a PCX file, 2 for its format and 3
  // for missing data, and the message names the page. A fault of the directory gives 255, and the
  // page numbers appear only in the reason that -v adds. The first byte 177 in the third case is
  // that of the DCX magic, stored with its low byte first.
  const Case kCases[] = {
      {"a truncated page", make_dcx({good, good, cut}), 3,
       "page 3: Input file is truncated.",
       "page 3: the data ends in row 20 of 40"},
      {"a page that is no PCX file", make_dcx({good, {1, 2, 3, 4, 5}}), 2,
       "page 2: Invalid file format (monochrome PCX only).",
       "page 2: the file ends after 5 bytes, inside the 128-byte header"},
      {"a page that is another DCX file", make_dcx({good, make_dcx({good})}), 2,
       "page 2: Invalid file format (monochrome PCX only).",
       "page 2: not a PCX file: its first byte is 177, not 10"},
      {"a page of 8 bits without -p", make_dcx({good, deep_page()}), 2,
       "page 2: Invalid file format (monochrome PCX only).",
       "page 2: 8 bits per pixel in 1 plane, which only --pixels crops"},
      {"an offset past the end", with_offsets(16, 90000), 255,
       "Invalid DCX directory.",
       "page 2's offset 90000 is past the file's end, " +
           std::to_string(two.size()) + " bytes"},
      {"an offset into the directory", with_offsets(8, second), 255,
       "Invalid DCX directory.",
       "page 1's offset 8 is inside the directory, which ends at 16"},
      {"two entries for one page", with_offsets(second, second), 255,
       "Invalid DCX directory.",
       "page 1 and page 2 are one page, at " + std::to_string(second)},
      {"a header that runs into the next page", with_offsets(16, 20), 255,
       "Invalid DCX directory.", "page 1 runs into page 2, which starts at 20"},
      {"data that runs into the next page", overlapping, 255,
       "Invalid DCX directory.",
       "page 1 runs into page 2, which starts at 200"},
      {"no ending 0 within 1023 entries", no_end, 255, "Invalid DCX directory.",
       "the directory has no ending 0 within 1023 entries"},
      {"no page", make_dcx({}), 255, "Invalid DCX directory.",
       "the directory names no page"},
      {"the file ends in the directory", directory_only, 255,
       "Invalid DCX directory.",
       "the file ends inside the directory, before its ending 0"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // All the files are made afresh for each case, so that no case depends on what the one before
    // it left.
    write_bytes(dir / "doc.dcx", c.file);
    write_bytes(dir / "good.pcx", good);
    write_bytes(dir / "old.dcx", Bytes(10, 1));
    fs::create_directories(dir / "out");
    // 8 bits are refused without -p; every other fault with it too.
    const std::string p =
        std::string(c.name) == "a page of 8 bits without -p" ? "" : "-p ";
    // Alone: the message, its status, nothing written, the old file kept.
    for (const char* jobs : {"-j 1 ", "-j 4 "}) {
      SCOPED_TRACE(jobs);
      // A new name and a name that exists are tried apart: the first must not appear, the second
      // must keep its ten bytes. With several jobs, good pages may be done before the fault is
      // found, and they must leave no trace either.
      Result r = run(jobs + p + "doc.dcx new.dcx");
      EXPECT_EQ(c.status, r.status);
      EXPECT_FALSE(fs::exists(dir / "new.dcx"));
      r = run(jobs + p + "-v doc.dcx old.dcx");
      EXPECT_EQ(c.status, r.status);
      EXPECT_EQ(std::string(c.line) + "\n", r.out);
      EXPECT_EQ("edgecut: doc.dcx: " + std::string(c.reason) + "\n", r.err);
      EXPECT_EQ(Bytes(10, 1), read_bytes(dir / "old.dcx"));
    }
    // Among other files: named, and the others go on.
    Result r = run(p + "good.pcx doc.dcx out");
    // The run's status is the document's, although good.pcx is written.
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ("doc.dcx: " + std::string(c.line) + "\n", r.out);
    EXPECT_TRUE(fs::exists(dir / "out/good.pcx"));
    EXPECT_FALSE(fs::exists(dir / "out/doc.dcx"));
    // A report's failures go to standard error, its boxes alone to output.
    r = run(p + "-r good.pcx doc.dcx");
    EXPECT_EQ(c.status, r.status);
    EXPECT_EQ(box_of(good, p) + " good.pcx\n", r.out);
    EXPECT_EQ("doc.dcx: " + std::string(c.line) + "\n", r.err);
    r = run(p + "--json doc.dcx");
    const std::string line = c.line;
    // A line such as "page 3: Input file is truncated." is taken apart by position: character 5 is
    // the number and the message starts at 8. That holds for page numbers of one digit, which is
    // what the cases have. A directory's fault has no such start, and its JSON line has no "page".
    const bool paged = line.compare(0, 5, "page ") == 0;
    EXPECT_EQ("{\"file\":\"doc.dcx\"," +
                  (paged ? "\"page\":" + line.substr(5, 1) + "," : "") +
                  "\"status\":" + std::to_string(c.status) + ",\"error\":\"" +
                  line.substr(paged ? 8 : 0) + "\"}\n",
              r.out);
    // From a pipe, the same; but the copy ends with the last page's data,
    // so that data running on past it is found cut short there.
    const bool past_the_copy =
        std::string(c.name) == "data that runs into the next page";
    r = run(p + "- new.dcx < <(cat doc.dcx)");
    // This is the one case that changes with a pipe: the status goes from 255 to 3, and the
    // message names page 1 in place of the directory.
    EXPECT_EQ(past_the_copy ? 3 : c.status, r.status);
    EXPECT_EQ(
        past_the_copy ? "page 1: Input file is truncated.\n" : line + "\n",
        r.out);
    EXPECT_FALSE(fs::exists(dir / "new.dcx"));
    fs::remove_all(dir / "out");
  }
}

TEST_F(Document, OneBoxCountsThePagesOfEveryInputInOrder) {
  // The pages of a.pcx, doc.dcx (three) and b.pcx, and the same pages as
  // files of their own: -u crops them alike.
  const std::vector<Bytes> pages = {marked_page(1), marked_page(4),
                                    marked_page(6), marked_page(2),
                                    marked_page(7)};
  write_bytes(dir / "a.pcx", pages[0]);
  write_bytes(dir / "doc.dcx", make_dcx({pages[1], pages[2], pages[3]}));
  write_bytes(dir / "b.pcx", pages[4]);
  fs::create_directories(dir / "alone");
  for (std::size_t i = 0; i < pages.size(); ++i) {
    write_bytes(dir / ("alone/" + std::to_string(i) + ".pcx"), pages[i]);
  }
  // odd-even depends on a page's place in the whole run. Here a.pcx is page 1, the document's
  // pages are 2 to 4 and b.pcx is 5, so the document's first page counts as even.
  for (const char* how : {"-u", "--uniform=odd-even"}) {
    SCOPED_TRACE(how);
    fs::create_directories(dir / "out");
    fs::create_directories(dir / "want");
    ASSERT_EQ(0, run(std::string(how) +
                     " -p alone/0.pcx alone/1.pcx alone/2.pcx alone/3.pcx "
                     "alone/4.pcx want")
                     .status);
    for (const char* jobs : {"-j 1", "-j 4"}) {
      SCOPED_TRACE(jobs);
      const Result r =
          run(std::string(how) + " " + jobs + " -p a.pcx doc.dcx b.pcx out");
      EXPECT_EQ(0, r.status) << r.out;
      std::vector<Bytes> want;
      for (std::size_t i = 0; i < pages.size(); ++i) {
        want.push_back(
            read_bytes(dir / ("want/" + std::to_string(i) + ".pcx")));
      }
      EXPECT_TRUE(want[0] == read_bytes(dir / "out/a.pcx"));
      // The files in want are numbered from 0 in the order of the run, so 1 to 3 are the
      // document's pages.
      EXPECT_TRUE(std::vector<Bytes>(want.begin() + 1, want.begin() + 4) ==
                  pages_of(read_bytes(dir / "out/doc.dcx")));
      EXPECT_TRUE(want[4] == read_bytes(dir / "out/b.pcx"));
      // A document alone: its own pages are the run's.
      fs::create_directories(dir / "want-doc");
      // Alone, the document's first page is page 1 of the run and counts as odd, and the boxes of
      // a.pcx and b.pcx no longer take part. The crops can differ from those above, so they are
      // worked out again.
      ASSERT_EQ(0, run(std::string(how) +
                       " -p alone/1.pcx alone/2.pcx alone/3.pcx want-doc")
                       .status);
      // The box is known only when the last page has been measured, while a pipe gives its bytes
      // once. Both forms must still write the same pages.
      for (const char* form :
           {" doc.dcx one.dcx", " - one.dcx < <(cat doc.dcx)"}) {
        SCOPED_TRACE(form);
        EXPECT_EQ(0, run(std::string(how) + " " + jobs + " -p" + form).status);
        std::vector<Bytes> alone;
        for (int i = 1; i <= 3; ++i) {
          alone.push_back(
              read_bytes(dir / ("want-doc/" + std::to_string(i) + ".pcx")));
        }
        EXPECT_TRUE(alone == pages_of(read_bytes(dir / "one.dcx")));
      }
      const Result report =
          run(std::string(how) + " -p -r a.pcx doc.dcx b.pcx");
      // Five pages from three inputs give five lines, and the document's last page is numbered
      // within its file, not within the run.
      EXPECT_EQ(5, std::count(report.out.begin(), report.out.end(), '\n'));
      EXPECT_NE(std::string::npos, report.out.find(" doc.dcx[3]\n"));
    }
    // The two kinds of -u may give other boxes, so the expected files must not outlive their
    // round.
    fs::remove_all(dir / "out");
    fs::remove_all(dir / "want");
    fs::remove_all(dir / "want-doc");
  }
  // A refused page takes its document out of the box, named.
  Bytes cut = noise_page(100, 30, 1);
  // 300 bytes leave the 128-byte header and 172 bytes of data, so the page's header is good and
  // its rows run out.
  cut.resize(300);
  write_bytes(dir / "bad.dcx", make_dcx({pages[1], cut}));
  const Result r = run("-u -p -r a.pcx bad.dcx b.pcx");
  EXPECT_EQ(3, r.status);
  EXPECT_NE(std::string::npos,
            r.err.find("bad.dcx: page 2: Input file is truncated.\n"));
}

TEST_F(Document, TheMostPagesOfTheSmallestPage) {
  // One byte in one row, with its leftmost bit black: under -p the crop is a single pixel at the
  // corner, 1x1+0+0.
  const Bytes tiny = make_file(make_header(1, 0, 0), encode_rows({{0x7F}}));
  // 1023 pages and the ending 0 fill all 1024 entries, the largest directory that is still
  // accepted.
  write_bytes(dir / "doc.dcx",
              make_dcx(std::vector<Bytes>(kDcxMaxPages, tiny)));
  const Bytes crop = crop_of(tiny, "-p");
  // With eight jobs and pages this small, many finish out of turn; the crops being equal, it is
  // the layout and the count that are checked here.
  for (const char* jobs : {"-j 1", "-j 8"}) {
    SCOPED_TRACE(jobs);
    EXPECT_EQ(0, run(std::string(jobs) + " -p doc.dcx out.dcx").status);
    const Bytes out = read_bytes(dir / "out.dcx");
    EXPECT_TRUE(packed(out));
    EXPECT_TRUE(std::vector<Bytes>(kDcxMaxPages, crop) == pages_of(out));
  }
  const Result r = run("-p -r doc.dcx");
  EXPECT_EQ(static_cast<long>(kDcxMaxPages),
            std::count(r.out.begin(), r.out.end(), '\n'));
  EXPECT_NE(std::string::npos, r.out.find("1x1+0+0 doc.dcx[1023]\n"));
}

TEST_F(Document, APipeIsReadOnlyAsFarAsItsLastPage) {
  const std::vector<Bytes> pages = book();
  // The page that ends the reading is the last by offset, not by number: in this order it is index
  // 2, the third page. Should the tool read on into the zeros, timeout stops it after 20 seconds
  // and the status is not 0.
  write_bytes(dir / "doc.dcx", make_dcx(pages, {3, 1, 0, 4, 2}, 5));
  const std::vector<Bytes> crops = crops_of(pages);
  // Endless bytes after the page that starts last are never read.
  const Result r = run("- out.dcx < <(cat doc.dcx /dev/zero)", "timeout 20");
  EXPECT_EQ(0, r.status);
  EXPECT_TRUE(crops == pages_of(read_bytes(dir / "out.dcx")));
}

TEST_F(Document, AnOutputThatCannotBeWrittenIsTheOutputsFault) {
  // A noise page codes to more than a file-size limit of 8 KiB holds.
  write_bytes(dir / "doc.dcx",
              make_dcx({marked_page(1), noise_page(200, 100, 5)}));
  write_bytes(dir / "old.dcx", Bytes(10, 1));
  // One job and two are both tried, since either way of writing has to clean up after itself.
  for (const char* jobs : {"-j 1", "-j 2"}) {
    SCOPED_TRACE(jobs);
    for (const char* output : {"new.dcx", "old.dcx"}) {
      SCOPED_TRACE(output);
      const Result r =
          run(std::string(jobs) + " -v doc.dcx " + output, "ulimit -f 8;");
      // The prefix sets the limit but does not ignore SIGXFSZ, whose default action ends a
      // process. The status and the message are therefore only possible if the program outlives
      // that signal.
      EXPECT_EQ(255, r.status);
      EXPECT_EQ("Cannot write output file.\n", r.out);
      // The reason under -v has to name the output as it was given, not the document that was
      // being read.
      EXPECT_EQ(std::string("edgecut: ") + output + ": File too large\n",
                r.err);
    }
    EXPECT_FALSE(fs::exists(dir / "new.dcx"));
    // The old file keeps its bytes although writing had begun, so an output that exists may be
    // replaced only once the new one is complete.
    EXPECT_EQ(Bytes(10, 1), read_bytes(dir / "old.dcx"));
  }
  // /dev/full can be opened, but each write to it fails as on a full disk. It is a device, so this
  // failure comes without a file to remove.
  const Result full = run("doc.dcx /dev/full");
  EXPECT_EQ(255, full.status);
  EXPECT_EQ("Cannot write output file.\n", full.out);
}

TEST_F(Document, TheReviewShowsACardAPage) {
  write_bytes(dir / "doc.dcx", make_dcx({marked_page(1), marked_page(2)}));
  write_bytes(dir / "a.pcx", marked_page(3));
  // Each page's card has its thumbnail, which waited on disk meanwhile.
  for (const char* options : {"-r -p", "-r -p -j 4", "-r -p -u", "-p -u"}) {
    SCOPED_TRACE(options);
    fs::create_directories(dir / "out");
    // The second character tells the options apart: "-r ..." is a report and takes no target,
    // while "-p -u" crops and needs the directory at the end.
    const Result r =
        run(std::string(options) + " --review=review.html a.pcx doc.dcx" +
            (options[1] == 'r' ? "" : " out"));
    EXPECT_EQ(0, r.status);
    const std::string html = read_file(dir / "review.html");
    // One page of a.pcx and two of the document: the count is of pages, not of input files.
    EXPECT_NE(std::string::npos, html.find("id=\"count-pages\">3<"));
    EXPECT_NE(std::string::npos,
              html.find("<h2 class=\"name\">doc.dcx[1]</h2>"));
    EXPECT_NE(std::string::npos,
              html.find("<h2 class=\"name\">doc.dcx[2]</h2>"));
    EXPECT_NE(std::string::npos, html.find("<h2 class=\"name\">a.pcx</h2>"));
    // The cards' pictures, before the larger views of the pages to check.
    const std::string cards =
        html.substr(0, html.find("<section class=\"view\""));
    std::size_t pictures = 0;
    // Each search starts one character past the last match, so each embedded picture is counted
    // once; three are expected, one for each card.
    for (std::size_t at = cards.find("data:image/png;base64,");
         at != std::string::npos;
         at = cards.find("data:image/png;base64,", at + 1)) {
      ++pictures;
    }
    EXPECT_EQ(3u, pictures);
    fs::remove_all(dir / "out");
  }
}

}  // namespace
}  // namespace edgecut
