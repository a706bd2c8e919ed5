#include "app/run.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/batch.h"
#include "app/messages.h"
#include "app/operands.h"
#include "app/options.h"
#include "app/output_file.h"
#include "app/review.h"
#include "app/run_one.h"
#include "app/signals.h"

namespace edgecut {
namespace {

// Any form with --review: the same runs, each page also given to the
// review, which is written after the last. A review that fails changes no
// crop, only the status.
int run_with_review(const JobList& list, const Settings& settings) {
  const bool review_on_stdout = settings.review == "-";
  for (const Job& job : list.jobs) {
    if (review_on_stdout && !job.output.empty() &&
        names_standard_output(job.output)) {
      say(review_on_stdout_line(), stdout);
      return kBadOptionStatus;
    }
  }
  Review review;
  review.start(settings.review);
  int status = 0;
  std::FILE* messages = review_on_stdout ? stderr : stdout;
  if (list.form == JobList::Form::kSeveral) {
    status = run_batch(list.jobs, settings, &review);
  } else {
    const Job& job = list.jobs.front();
    const FileRun run = run_one(job.input, &job.output, settings);
    status = report(run.outcome, messages);
    review.add(job.input, run);
  }
  if (!review.finish(list.jobs)) {
    status = std::max(status, report(Outcome::kCannotWriteReview, messages));
  }
  return status;
}

}  // namespace

int run_tool(int argc, char** argv) {
  install_signal_handlers();
  const Parsed parsed = parse_options(argc, argv);
  const Settings& settings = parsed.settings;
  switch (parsed.request) {
    case Request::kHelp:
      say(help_text(), stdout);
      return 0;
    case Request::kVersion:
      say(version_line(), stdout);
      return 0;
    case Request::kBadOption:
      say(parsed.error, stdout);
      return kBadOptionStatus;
    case Request::kRun:
      break;
  }
  const JobList list = list_jobs(settings);
  switch (list.form) {
    case JobList::Form::kUsage:
      return report(Outcome::kUsage, stdout);
    case JobList::Form::kCollision:
      say(list.collision + ": " + collision_text(), stdout);
      return kCollisionStatus;
    case JobList::Form::kSeveral:
    case JobList::Form::kSingle:
      break;
  }
  if (!settings.review.empty()) return run_with_review(list, settings);
  if (list.form == JobList::Form::kSeveral) {
    return run_batch(list.jobs, settings);
  }
  // An image on standard output must not have messages mixed into it.
  const Job& job = list.jobs.front();
  std::FILE* messages = names_standard_output(job.output) ? stderr : stdout;
  return report(run_one(job.input, &job.output, settings).outcome, messages);
}

}  // namespace edgecut
