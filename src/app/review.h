#ifndef EDGECUT_APP_REVIEW_H_
#define EDGECUT_APP_REVIEW_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/operands.h"
#include "app/review_check.h"
#include "app/run_one.h"
#include "crop/status.h"

namespace edgecut {

// A length in CSS pixels, as the page's styles take it.
std::string px(std::uint64_t n);

// A card's label: the input's name, and for page N of a DCX file "[N]".
std::string card_label(const std::string& input, std::uint32_t page);

// The review page: one HTML file, complete in itself, with the counts, the
// pages to check and a card for every input (its thumbnail with the kept box
// drawn on it, its name, size and box; for a page to check, why). Cards are
// written as the pages come, in operand order, to an unnamed spool file, so
// that memory keeps to one page's card; which pages to check is known only
// at the end, when the file is put together, counts in front, each flagged
// card's reasons put in at the place kept for them, and written as any
// output is (a temporary file beside it, renamed when whole).
class Review {
 public:
  Review() = default;
  ~Review();
  Review(const Review&) = delete;
  Review& operator=(const Review&) = delete;

  // Before the first page: the spool under $TMPDIR (or /tmp). A spool that
  // cannot be made fails the review at finish(), nothing else. on_stdout:
  // the name is standard output ("-", or the same file), whose lines then
  // go to standard error.
  void start(const std::string& name, bool on_standard_output);
  bool on_standard_output() const { return on_stdout; }

  // Something the page needs was lost on the way: finish() fails.
  void fail() { spool_failed = true; }

  // The next page in operand order, as its run left it: job's input or,
  // for page N of a DCX file (page not 0), that page, labelled NAME[N].
  void add(const std::vector<Job>& jobs, std::size_t job, std::uint32_t page,
           const FileRun& run);

  // Writes the file under its name ("-": standard output), with a larger
  // view of each page to check, drawn from its input read again (see
  // review_view.h) under the run's settings.
  // kCannotWriteReview when it cannot be written, or when the name is one of
  // the jobs' inputs or outputs (standard input too, when read as `-`),
  // which the review must not replace.
  Status finish(const std::vector<Job>& jobs, const Settings& settings);

 private:
  std::string target;
  bool on_stdout = false;
  std::FILE* spool = nullptr;
  bool spool_failed = false;
  int spool_error = 0;        // why the spool failed, where a call said
  std::vector<PageCut> cuts;  // one a page, for the rule at the end
  // Each card's job and page (0 for a PCX file), to name the pages to
  // check, and where in the spool its reasons go, should it have any.
  struct Card {
    std::size_t job;
    std::uint32_t page;
    std::uint64_t slot;
    Geometry box;  // as the cut, for the larger view
  };
  std::vector<Card> cards;
  std::uint64_t spooled = 0;  // bytes written to the spool
  std::size_t pages = 0;
  std::size_t cropped = 0;  // boxes smaller than the page, written
  std::size_t found = 0;    // the same, not written (-r, --json)
  std::size_t unchanged = 0;
  std::size_t refused = 0;
};

// The card of one page, as review.cc writes it; `number` makes its id
// ("p1", "p2", ...); input is the name shown, NAME[N] for a page of a DCX
// file.
std::string review_card(std::size_t number, const std::string& input,
                        const FileRun& run);

// A file name as HTML text: markup characters escaped, control characters
// and bytes that are not UTF-8 shown as escapes (\n, \xff).
std::string html_text(const std::string& bytes);

}  // namespace edgecut

#endif  // EDGECUT_APP_REVIEW_H_
