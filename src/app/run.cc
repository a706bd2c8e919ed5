#include "app/run.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "app/batch.h"
#include "app/code_path.h"
#include "app/messages.h"
#include "app/operands.h"
#include "app/options.h"
#include "app/output_file.h"
#include "app/review.h"
#include "app/run_one.h"
#include "app/signals.h"
#include "app/standard_streams.h"
#include "app/threads.h"
#include "app/uniform.h"

namespace edgecut {
namespace {

// For the forms whose output is the text on standard output: a failure to
// write it all is the run's failure.
int with_standard_output_closed(int status) {
  const Status closed = close_standard_output();
  if (closed.ok()) return status;
  return std::max(status, report(closed, stderr));
}

// Any form with --review: the same runs, each page also given to the
// review, which is written after the last. A review that fails changes no
// crop, only the status.
int run_with_review(const JobList& list, const Settings& settings) {
  // By identity too: a review named like the file standard output goes to
  // would be written after, and into, what the run put there.
  const bool review_on_stdout = names_standard_output(settings.review);
  if (review_on_stdout) {
    // "-" moves the report's lines to standard error; any other name of
    // standard output would write the page after them.
    bool clash = settings.report && settings.review != "-";
    for (const Job& job : list.jobs) {
      clash =
          clash || (!job.output.empty() && names_standard_output(job.output));
    }
    if (clash) {
      say(review_on_stdout_line(), stdout);
      return kBadOptionStatus;
    }
  }
  Review review;
  review.start(settings.review, review_on_stdout);
  int status = 0;
  std::FILE* messages = review_on_stdout ? stderr : stdout;
  if (list.form == JobList::Form::kBatch) {
    status = settings.uniform != Uniform::kOff
                 ? run_uniform(list.jobs, settings, &review)
                 : run_batch(list.jobs, settings, &review);
  } else {
    const Job& job = list.jobs.front();
    if (names_standard_output(job.output)) messages = stderr;
    const FileRun run = run_one(job.input, &job.output, settings);
    status = report(run.status, messages);
    if (settings.verbose) tell_reason(job.input, run.status, stderr);
    review.add(job.input, run);
  }
  status = std::max(status, report(review.finish(list.jobs), messages));
  const bool text_out = list.form == JobList::Form::kBatch && settings.report;
  return text_out ? with_standard_output_closed(status) : status;
}

int run_all(int argc, char** argv) {
  hold_standard_descriptors();
  if (!take_code_path_from_environment()) return kBadCodePathStatus;
  install_signal_handlers();
  share_one_heap_under_a_memory_limit();
  const Parsed parsed = parse_options(argc, argv);
  const Settings& settings = parsed.settings;
  switch (parsed.request) {
    case Request::kHelp:
      say(help_text(), stdout);
      return with_standard_output_closed(0);
    case Request::kVersion:
      say(version_line(), stdout);
      return with_standard_output_closed(0);
    case Request::kBadOption:
      say(parsed.error, stdout);
      return kBadOptionStatus;
    case Request::kRun:
      break;
  }
  const JobList list = list_jobs(settings);
  switch (list.form) {
    case JobList::Form::kUsage:
      return report(Status(StatusCode::kUsage), stdout);
    case JobList::Form::kCollision:
      say(shown_name(list.named) + ": " +
              (list.names_an_input ? input_collision_text() : collision_text()),
          stdout);
      return kCollisionStatus;
    case JobList::Form::kNotDirectory:
      say(shown_name(list.named) + ": " + not_directory_text(), stdout);
      return kNotDirectoryStatus;
    case JobList::Form::kBatch: {
      if (!settings.review.empty()) return run_with_review(list, settings);
      const int status = settings.uniform != Uniform::kOff
                             ? run_uniform(list.jobs, settings)
                             : run_batch(list.jobs, settings);
      return settings.report ? with_standard_output_closed(status) : status;
    }
    case JobList::Form::kSingle:
      break;
  }
  if (!settings.review.empty()) return run_with_review(list, settings);
  // An image on standard output must not have messages mixed into it.
  const Job& job = list.jobs.front();
  std::FILE* messages = names_standard_output(job.output) ? stderr : stdout;
  const FileRun run = run_one(job.input, &job.output, settings);
  const int status = report(run.status, messages);
  if (settings.verbose) tell_reason(job.input, run.status, stderr);
  return status;
}

}  // namespace

int run_tool(int argc, char** argv) {
  // Each file's run catches its own; this is for the run around them, so
  // that a limit of memory ends with its message, never by a signal.
  try {
    return run_all(argc, argv);
  } catch (const std::bad_alloc&) {
    return report(Status(StatusCode::kOutOfMemory), stderr);
  }
}

}  // namespace edgecut
