#include "app/uniform.h"

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "app/batch.h"
#include "app/input_source.h"
#include "app/messages.h"
#include "app/picture_store.h"
#include "app/run_one.h"
#include "crop/uniform_box.h"

namespace edgecut {
namespace {

// The review's thumbnails between the phases wait in the picture store:
// held in memory they would grow with the book. Each page keeps the
// thumbnail's shape and where its picture lies.
class PictureSpool {
 public:
  explicit PictureSpool(std::size_t files) : pictures(files) {}

  // File i's page k's view, its picture into the store. Each file's pages
  // are put by one thread, after any other call for that file.
  void put(std::size_t i, std::size_t k, PageView view) {
    if (pictures[i].size() <= k) pictures[i].resize(k + 1);
    store_picture(&view);
    pictures[i][k] = std::move(view);
  }

  // File i's page k's view, its picture still in the store: the review
  // fetches each as it takes the page (batch.cc).
  PageView take(std::size_t i, std::size_t k) const {
    return k < pictures[i].size() ? pictures[i][k] : PageView();
  }

 private:
  std::vector<std::vector<PageView>> pictures;
};

}  // namespace

Status ScanPlanner::check(const struct stat& identity, bool copied) {
  // A pipe or a terminal cannot be read again in the second phase.
  if (copied) return Status(StatusCode::kCannotOpenInput);
  scanned->identity = Identity::of(identity);
  return Status();
}

Status ScanPlanner::pages(std::size_t count) {
  scanned->document = true;
  scanned->pages.assign(count, Page());
  return Status();
}

CropPlan ScanPlanner::plan(std::size_t index, ByteReader& in,
                           const PcxHeader& input_header,
                           const CropRules& rules, Thumbnail* thumbnail) {
  const CropPlan found =
      plan_crop(in, input_header, found_rules(rules), thumbnail);
  Page& page = scanned->pages[index];
  page.box = page_box(input_header, found);
  page.from = found.from;
  page.found_empty = found.empty;
  return found;
}

Status WritePlanner::check(const struct stat& identity, bool /*copied*/) {
  return Identity::of(identity) == scanned.identity
             ? Status()
             : Status(StatusCode::kInputChanged);
}

Status WritePlanner::pages(std::size_t count) {
  return scanned.document && count == scanned.pages.size()
             ? Status()
             : Status(StatusCode::kInputChanged);
}

CropPlan WritePlanner::plan(std::size_t index, ByteReader& in,
                            const PcxHeader& input_header,
                            const CropRules& rules, Thumbnail* /*thumbnail*/) {
  const Page& page = scanned.pages[index];
  CropPlan found;
  found.empty = page.found_empty;
  found.from = page.from;
  // The file is the one scanned, so its background and palette are too.
  if (!resolve_background(in, input_header, rules, &found)) {
    return CropPlan();  // the caller finds the stream failed
  }
  const std::size_t number = scanned.first + index;
  CropPlan plan = uniform_plan(input_header, rules,
                               shared[two_groups ? number % 2 : 0], found);
  cut_pages[index] = cuts_content(input_header, page.box, plan) ? 1 : 0;
  return plan;
}

void unite_pages(const Scanned& file, bool two_groups, SharedBox groups[2]) {
  for (std::size_t k = 0; k < file.pages.size(); ++k) {
    groups[two_groups ? (file.first + k) % 2 : 0].add(file.pages[k].box);
  }
}

int run_uniform(const std::vector<Job>& jobs, const Settings& settings,
                const Telling& telling) {
  Review* const review = telling.review;
  std::vector<Scanned> files(jobs.size());
  std::unique_ptr<PictureSpool> pictures;
  if (review != nullptr) {
    pictures = std::make_unique<PictureSpool>(jobs.size());
  }
  OneAtATime alone;
  // Why each page the first phase refused was refused, for -v: kept for
  // those pages alone, which are few.
  std::mutex causes_lock;
  std::map<std::size_t, Status> causes;
  const auto refuse = [&](std::size_t i, Status why) {
    files[i].refused = why.code();
    const std::lock_guard<std::mutex> hold(causes_lock);
    causes.emplace(i, std::move(why));
  };
  for_each_index(jobs.size(), settings.jobs, [&](std::size_t i) {
    Scanned& file = files[i];
    if (!jobs[i].refused.ok()) return refuse(i, jobs[i].refused);
    // Standard input cannot be read again in the second phase,
    // even when it is a file.
    if (jobs[i].input == "-") {
      return refuse(i, Status::found(StatusCode::kCannotOpenInput,
                                     "standard input cannot be read twice, "
                                     "as one box for every page needs"));
    }
    ScanPlanner planner(&file);
    FileRun run = alone.run(
        [&] { return run_one(jobs[i].input, nullptr, settings, &planner); });
    if (!run.status.ok()) refuse(i, std::move(run.status));
    if (!pictures) return;
    if (!run.document) {
      pictures->put(i, 0, std::move(run.view));
    } else {
      for (std::size_t k = 0; k < run.pages.size(); ++k) {
        pictures->put(i, k, std::move(run.pages[k].view));
      }
    }
  });

  // The pages of the run are every file's, in order: a DCX file's in its
  // directory's order.
  const bool two_groups = settings.uniform == Uniform::kOddEven;
  SharedBox groups[2] = {SharedBox(settings.outliers),
                         SharedBox(settings.outliers)};
  std::size_t number = 0;
  for (Scanned& file : files) {
    file.first = number;
    number += file.pages.size();
    if (file.refused == StatusCode::kOk) unite_pages(file, two_groups, groups);
  }
  const PixelBox shared[2] = {groups[0].box(), groups[1].box()};

  const int status = run_batch(
      jobs, settings,
      [&](std::size_t i) {
        const Scanned& file = files[i];
        if (file.refused != StatusCode::kOk) {
          FileRun refused;
          const auto cause = causes.find(i);
          refused.status =
              cause != causes.end() ? cause->second : Status(file.refused);
          if (pictures) refused.view = pictures->take(i, 0);
          return refused;
        }
        WritePlanner planner(file, shared, two_groups);
        const Job& job = jobs[i];
        FileRun run =
            run_one(job.input, job.output.empty() ? nullptr : &job.output,
                    settings, &planner);
        if (!run.document) {
          run.content = !file.pages[0].found_empty;
          run.cut = run.status.ok() && planner.cut(0);
          if (pictures) run.view = pictures->take(i, 0);
        }
        for (std::size_t k = 0; k < run.pages.size(); ++k) {
          run.pages[k].content = !file.pages[k].found_empty;
          run.pages[k].cut = planner.cut(k);
          if (pictures) run.pages[k].view = pictures->take(i, k);
        }
        return run;
      },
      telling);
  return status;
}

}  // namespace edgecut
