#include "app/uniform.h"

#include <sys/stat.h>

#include <atomic>
#include <system_error>
#include <thread>

#include "app/batch.h"
#include "app/messages.h"
#include "app/run_one.h"
#include "crop/uniform_box.h"

namespace edgecut {
namespace {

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

// What the first phase keeps of a page for the second.
struct Page {
  Outcome outcome = Outcome::kDone;
  Identity identity;
  CropPlan found;  // under found_rules: where the copy may start
  PageBox box;     // the found box, in page pixels
  // With a review: the thumbnail of the first phase, the one that decodes
  // every row; compressed, it is a few KiB a page.
  PageView view;
};

class ScanPlanner : public PagePlanner {
 public:
  explicit ScanPlanner(Page* p) : page(p) {}

  Outcome check(const struct stat& identity, bool copied) override {
    // A pipe or a terminal cannot be read again in the second phase.
    if (copied) return Outcome::kCannotOpenInput;
    page->identity = Identity::of(identity);
    return Outcome::kDone;
  }

  CropPlan plan(ByteReader& in, const PcxHeader& input_header,
                const CropRules& rules, Thumbnail* thumbnail) override {
    page->found = plan_crop(in, input_header, found_rules(rules), thumbnail);
    page->box = page_box(input_header, page->found);
    return page->found;
  }

 private:
  Page* page;
};

class WritePlanner : public PagePlanner {
 public:
  WritePlanner(const Page& p, const PageBox& box) : page(p), shared(box) {}

  Outcome check(const struct stat& identity, bool /*copied*/) override {
    return Identity::of(identity) == page.identity ? Outcome::kDone
                                                   : Outcome::kInputChanged;
  }

  CropPlan plan(ByteReader& /*in*/, const PcxHeader& input_header,
                const CropRules& rules, Thumbnail* /*thumbnail*/) override {
    return uniform_plan(input_header, rules, shared, page.found);
  }

 private:
  const Page& page;
  const PageBox& shared;
};

}  // namespace

int run_uniform(const std::vector<Job>& jobs, const Settings& settings,
                Review* review) {
  std::vector<Page> pages(jobs.size());
  for_each_index(jobs.size(), settings.jobs, [&](std::size_t i) {
    Page& page = pages[i];
    if (jobs[i].refused != Outcome::kDone) {
      page.outcome = jobs[i].refused;
      return;
    }
    // Standard input cannot be read again in the second phase,
    // even when it is a file.
    if (jobs[i].input == "-") {
      page.outcome = Outcome::kCannotOpenInput;
      return;
    }
    ScanPlanner planner(&page);
    FileRun run = run_one(jobs[i].input, nullptr, settings, &planner);
    page.outcome = run.outcome;
    page.view = std::move(run.view);
  });

  const bool two_groups = settings.uniform == Uniform::kOddEven;
  PageBox shared[2];
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].outcome != Outcome::kDone) continue;
    PageBox& u = shared[two_groups ? i % 2 : 0];
    u = united(u, pages[i].box);
  }

  return run_batch(
      jobs, settings,
      [&](std::size_t i) {
        Page& page = pages[i];
        if (page.outcome != Outcome::kDone) {
          FileRun refused;
          refused.outcome = page.outcome;
          refused.view = std::move(page.view);
          return refused;
        }
        WritePlanner planner(page, shared[two_groups ? i % 2 : 0]);
        const Job& job = jobs[i];
        FileRun run =
            run_one(job.input, job.output.empty() ? nullptr : &job.output,
                    settings, &planner);
        run.content = !page.found.empty;
        run.view = std::move(page.view);
        return run;
      },
      review);
}

}  // namespace edgecut
