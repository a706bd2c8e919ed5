#include "app/operands.h"

#include <sys/stat.h>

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

}  // namespace

JobList list_jobs(const Settings& settings) {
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
