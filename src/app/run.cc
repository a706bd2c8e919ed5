#include "app/run.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <optional>
#include <string>

#include "app/batch.h"
#include "app/boxes_file.h"
#include "app/code_path.h"
#include "app/messages.h"
#include "app/operands.h"
#include "app/options.h"
#include "app/output_file.h"
#include "app/review.h"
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

// A review on standard output ("-", or the same file by another name) where
// something else goes there too: the report's lines (which "-" alone moves
// to standard error) or an image.
bool review_clashes(const JobList& list, const Settings& settings) {
  if (settings.report && settings.review != "-") return true;
  for (const Job& job : list.jobs) {
    if (!job.output.empty() && names_standard_output(job.output)) return true;
  }
  return false;
}

// Every form runs its jobs here: one file (IN OUT) or many, in one phase or
// in two (--uniform), each told as it is due and, with --review, given to
// the review, which is written after the last. A review that fails changes
// no crop, only the status.
int run_jobs(const JobList& list, const Settings& settings) {
  Telling telling;
  telling.named = list.form == JobList::Form::kBatch;
  std::optional<Review> review;
  if (!settings.review.empty()) {
    // By identity too: a review named like the file standard output goes to
    // would be written after, and into, what the run put there.
    const bool review_on_stdout = names_standard_output(settings.review);
    if (review_on_stdout && review_clashes(list, settings)) {
      // Standard output is the one thing this line is about.
      say(review_on_stdout_line(), stderr);
      return kBadOptionStatus;
    }
    review.emplace();
    review->start(settings.review, review_on_stdout);
    telling.review = &*review;
    if (review_on_stdout) telling.lines = stderr;
  }
  // An image on standard output must not have messages mixed into it.
  if (list.form == JobList::Form::kSingle &&
      names_standard_output(list.jobs.front().output)) {
    telling.lines = stderr;
  }
  // Standard output holds the boxes alone, for programs to read.
  telling.messages = settings.report ? stderr : telling.lines;
  const bool uniform =
      list.form == JobList::Form::kBatch && settings.uniform != Uniform::kOff;
  int status = uniform ? run_uniform(list.jobs, settings, telling)
                       : run_batch(list.jobs, settings, telling);
  if (review) {
    const Status written = review->finish(list.jobs, settings);
    status = std::max(status, report(written, telling.messages));
    if (settings.verbose) tell_reason(settings.review, written, stderr);
  }
  const bool text_out = list.form == JobList::Form::kBatch && settings.report;
  return text_out ? with_standard_output_closed(status) : status;
}

int run_all(int argc, char** argv) {
  hold_standard_descriptors();
  if (!take_code_path_from_environment()) return kBadCodePathStatus;
  install_signal_handlers();
  share_one_heap_under_a_memory_limit();
  Parsed parsed = parse_options(argc, argv);
  Settings& settings = parsed.settings;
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
    case JobList::Form::kBatch:
    case JobList::Form::kSingle:
      break;
  }
  // Read whole before any file is, so that a fault in it leaves every file
  // as it was.
  BoxTable boxes;
  if (!settings.boxes_file.empty()) {
    std::string error;
    if (!read_boxes_file(settings.boxes_file, &boxes, &error)) {
      say(error, stderr);
      return kBadBoxesStatus;
    }
    settings.boxes = &boxes;
  }
  return run_jobs(list, settings);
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
