#include "app/operands.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>

namespace edgecut {
namespace {

bool is_directory(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What follows the last slash, as cp names the copy of a file.
std::string base_name(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string in_directory(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Two names for one existing file, however spelt.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// --suffix: every operand an input, each crop beside it. Refused whole when
// an output would be another's output or an input of the run, so that no
// crop is ever read as a page or written over one.
JobList suffix_jobs(const Settings& settings) {
  JobList list;
  const std::vector<std::string>& ops = settings.operands;
  if (ops.empty()) return list;
  list.form = JobList::Form::kSeveral;
  std::set<std::string> outputs;
  const std::set<std::string> inputs(ops.begin(), ops.end());
  for (const std::string& name : ops) {
    Job job{name, with_suffix(name, settings.suffix)};
    job.nameless = name == "-";
    if (job.nameless) job.output.clear();
    const bool is_input =
        !job.nameless &&
        (inputs.count(job.output) != 0 ||
         std::any_of(ops.begin(), ops.end(), [&](const std::string& in) {
           return same_file(in, job.output);
         }));
    if (!job.nameless && (is_input || !outputs.insert(job.output).second)) {
      list.form = JobList::Form::kCollision;
      list.collision = job.output;
      list.names_an_input = is_input;
      list.jobs.clear();
      return list;
    }
    list.jobs.push_back(std::move(job));
  }
  return list;
}

}  // namespace

std::string with_suffix(const std::string& name, const std::string& suffix) {
  const std::size_t slash = name.find_last_of('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = name.find_last_of('.');
  // A leading dot names a hidden file, not an extension.
  if (dot == std::string::npos || dot <= base) return name + suffix;
  return name.substr(0, dot) + suffix + name.substr(dot);
}

JobList list_jobs(const Settings& settings) {
  if (!settings.suffix.empty()) return suffix_jobs(settings);
  JobList list;
  const std::vector<std::string>& ops = settings.operands;
  if (settings.report || settings.in_place) {
    if (ops.empty()) return list;
    list.form = JobList::Form::kSeveral;
    for (const std::string& name : ops) {
      Job job{name, settings.in_place ? name : std::string()};
      job.nameless = settings.in_place && name == "-";
      list.jobs.push_back(std::move(job));
    }
    return list;
  }
  if (ops.size() < 2) return list;
  if (!is_directory(ops.back())) {
    list.form = JobList::Form::kSingle;
    list.jobs.push_back({ops[0], ops[1]});
    return list;
  }
  list.form = JobList::Form::kSeveral;
  std::set<std::string> outputs;
  for (std::size_t i = 0; i + 1 < ops.size(); ++i) {
    Job job{ops[i], in_directory(ops.back(), base_name(ops[i]))};
    job.nameless = ops[i] == "-";
    if (!job.nameless && !outputs.insert(job.output).second) {
      list.form = JobList::Form::kCollision;
      list.collision = job.output;
      list.jobs.clear();
      return list;
    }
    list.jobs.push_back(std::move(job));
  }
  return list;
}

}  // namespace edgecut
