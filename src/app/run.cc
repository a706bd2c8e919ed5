#include "app/run.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/messages.h"
#include "app/options.h"
#include "app/run_one.h"

namespace edgecut {
namespace {

// --report: a line for every operand, the box or the refusal; the status is
// the largest of the refusals.
int report_all(const Settings& settings) {
  int status = 0;
  for (const std::string& name : settings.operands) {
    const FileRun run = run_one(name, nullptr, settings);
    if (run.outcome == Outcome::kDone) {
      report_geometry(name, run.geometry, stdout);
    } else {
      status = std::max(status, report_file(name, run.outcome, stdout));
    }
  }
  return status;
}

}  // namespace

int run_tool(int argc, char** argv) {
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
  if (settings.report && !settings.operands.empty()) {
    return report_all(settings);
  }
  // Further operands are ignored; names go to the file system unchanged.
  if (settings.operands.size() < 2) return report(Outcome::kUsage, stdout);
  const FileRun run =
      run_one(settings.operands[0], &settings.operands[1], settings);
  return report(run.outcome, stdout);
}

}  // namespace edgecut
