#include "app/operands.h"

#include <sys/stat.h>

#include <map>
#include <set>
#include <utility>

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

using Identity = std::pair<dev_t, ino_t>;

// The file a name reaches through its links; false when there is none yet.
bool identity_of(const std::string& name, Identity* id) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) return false;
  *id = {st.st_dev, st.st_ino};
  return true;
}

// Refuses every job whose output is an input of the run: writing it would
// replace that input, perhaps before its own job has read it. In place an
// output is its own input by design, so there it counts only when another
// operand is the same file.
void refuse_outputs_that_are_inputs(std::vector<Job>* jobs, bool in_place) {
  std::map<Identity, int> inputs;
  for (const Job& job : *jobs) {
    Identity id;
    if (job.refused == Outcome::kDone && identity_of(job.input, &id)) {
      ++inputs[id];
    }
  }
  for (Job& job : *jobs) {
    Identity id;
    if (job.refused != Outcome::kDone || !identity_of(job.output, &id)) {
      continue;
    }
    const auto found = inputs.find(id);
    if (found != inputs.end() && found->second > (in_place ? 1 : 0)) {
      job.refused = Outcome::kSameFile;
    }
  }
}

}  // namespace

JobList list_jobs(const Settings& settings) {
  JobList list;
  const std::vector<std::string>& ops = settings.operands;
  if (settings.report || settings.in_place) {
    if (ops.empty()) return list;
    list.form = JobList::Form::kBatch;
    for (const std::string& name : ops) {
      Job job{name, settings.in_place ? name : std::string()};
      if (settings.in_place && name == "-") {
        job.refused = Outcome::kCannotOpenInput;
      }
      list.jobs.push_back(std::move(job));
    }
    if (settings.in_place) refuse_outputs_that_are_inputs(&list.jobs, true);
    return list;
  }
  if (ops.size() < 2) return list;
  if (!is_directory(ops.back())) {
    if (ops.size() > 2) {
      list.form = JobList::Form::kNotDirectory;
      list.named = ops.back();
      return list;
    }
    list.form = JobList::Form::kSingle;
    list.jobs.push_back({ops[0], ops[1]});
    return list;
  }
  list.form = JobList::Form::kBatch;
  std::set<std::string> outputs;
  for (std::size_t i = 0; i + 1 < ops.size(); ++i) {
    Job job{ops[i], in_directory(ops.back(), base_name(ops[i]))};
    if (ops[i] == "-") {
      job.refused = Outcome::kCannotOpenInput;
    } else if (!outputs.insert(job.output).second) {
      list.form = JobList::Form::kCollision;
      list.named = job.output;
      list.jobs.clear();
      return list;
    }
    list.jobs.push_back(std::move(job));
  }
  refuse_outputs_that_are_inputs(&list.jobs, false);
  return list;
}

}  // namespace edgecut
