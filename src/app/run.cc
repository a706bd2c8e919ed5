#include "app/run.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/batch.h"
#include "app/cause.h"
#include "app/code_path.h"
#include "app/messages.h"
#include "app/operands.h"
#include "app/options.h"
#include "app/output_file.h"
#include "app/run_one.h"
#include "app/signals.h"
#include "app/standard_streams.h"

namespace edgecut {
namespace {

// For the forms whose output is the text on standard output: a failure to
// write it all is the run's failure.
int with_standard_output_closed(int status) {
  if (close_standard_output()) return status;
  return std::max(status, report(Outcome::kCannotWriteOutput, stderr));
}

}  // namespace

int run_tool(int argc, char** argv) {
  hold_standard_descriptors();
  if (!take_code_path_from_environment()) return kBadCodePathStatus;
  install_signal_handlers();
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
      return report(Outcome::kUsage, stdout);
    case JobList::Form::kCollision:
      say(list.named + ": " + collision_text(), stdout);
      return kCollisionStatus;
    case JobList::Form::kNotDirectory:
      say(list.named + ": " + not_directory_text(), stdout);
      return kNotDirectoryStatus;
    case JobList::Form::kBatch: {
      const int status = run_batch(list.jobs, settings);
      return settings.report ? with_standard_output_closed(status) : status;
    }
    case JobList::Form::kSingle:
      break;
  }
  // An image on standard output must not have messages mixed into it.
  const Job& job = list.jobs.front();
  std::FILE* messages = names_standard_output(job.output) ? stderr : stdout;
  const FileRun run = run_one(job.input, &job.output, settings);
  const int status = report(run.outcome, messages);
  if (settings.verbose) tell_cause(job.input, run.outcome, run.cause, stderr);
  return status;
}

}  // namespace edgecut
