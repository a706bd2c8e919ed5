#ifndef EDGECUT_APP_UNIFORM_H_
#define EDGECUT_APP_UNIFORM_H_

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/batch.h"
#include "app/operands.h"
#include "app/options.h"
#include "app/run_one.h"
#include "crop/crop_rules.h"
#include "crop/status.h"
#include "crop/uniform_box.h"

namespace edgecut {

// What says a file is still the one scanned: the same file, not rewritten.
struct Identity {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  struct timespec mtime {};

  static Identity of(const struct stat& st) {
    return {st.st_dev, st.st_ino, st.st_size, st.st_mtim};
  }
  friend bool operator==(const Identity& a, const Identity& b) {
    return a.dev == b.dev && a.ino == b.ino && a.size == b.size &&
           a.mtime.tv_sec == b.mtime.tv_sec &&
           a.mtime.tv_nsec == b.mtime.tv_nsec;
  }
};

// What the first phase keeps of a page for the second: a few dozen bytes,
// so that a book of any length fits. A page of 8 bits reads its palette and
// background again.
struct Page {
  bool found_empty = true;
  PixelBox box;   // the found box, in page pixels
  RowStart from;  // where the copy may start
};

// What it keeps of a file: its identity and its pages (one for a PCX file,
// each page of a DCX file). A file refused in the first phase keeps its
// code; the run keeps why, with the page it names.
struct Scanned {
  StatusCode refused = StatusCode::kOk;
  Identity identity;
  bool document = false;
  std::vector<Page> pages = std::vector<Page>(1);
  std::size_t first = 0;  // its first page's number in the run, from 0
};

// The first phase: each page's found box into the file's record.
class ScanPlanner : public PagePlanner {
 public:
  explicit ScanPlanner(Scanned* s) : scanned(s) {}
  Status check(const struct stat& identity, bool copied) override;
  Status pages(std::size_t count) override;
  CropPlan plan(std::size_t index, ByteReader& in,
                const PcxHeader& input_header, const CropRules& rules,
                Thumbnail* thumbnail) override;

 private:
  Scanned* scanned;
};

// The second phase: each page cropped to its group's shared box, boxes[0]
// for every page or for the odd ones (the first, third...), boxes[1] for
// the even ones; it notes each page whose content the box cuts.
class WritePlanner : public PagePlanner {
 public:
  WritePlanner(const Scanned& s, const PixelBox* boxes, bool odd_even)
      : scanned(s),
        shared(boxes),
        two_groups(odd_even),
        cut_pages(s.pages.size(), 0) {}
  Status check(const struct stat& identity, bool copied) override;
  Status pages(std::size_t count) override;
  CropPlan plan(std::size_t index, ByteReader& in,
                const PcxHeader& input_header, const CropRules& rules,
                Thumbnail* thumbnail) override;
  // The pictures are the first phase's.
  bool draws() const override { return false; }
  // Whether page `index` had content beyond its box: once it is written.
  bool cut(std::size_t index) const { return cut_pages[index] != 0; }

 private:
  const Scanned& scanned;
  const PixelBox* shared;
  bool two_groups;
  // A byte a page: pages of a DCX file are planned on threads of their own.
  std::vector<std::uint8_t> cut_pages;
};

// Adds the found boxes of a file's pages to their groups' shared boxes.
void unite_pages(const Scanned& file, bool two_groups, SharedBox groups[2]);

// --uniform over several files, in two phases: the first pass of every page
// (settings.jobs at once), then one shared box per group (every page, or
// the odd and the even ones in job order), then every write as run_batch
// does it, with the same messages. Each page keeps its box and its file's
// identity between the phases, nothing more; a page whose file changed
// meanwhile is refused, and one that was refused in the first phase takes
// no part in the box. Returns the largest exit status of any file.
int run_uniform(const std::vector<Job>& jobs, const Settings& settings,
                const Telling& telling);

}  // namespace edgecut

#endif  // EDGECUT_APP_UNIFORM_H_
