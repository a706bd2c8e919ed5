#include "app/operands.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "app/batch.h"
#include "app/limits.h"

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

// What a name reached when it was looked at.
struct Looked {
  bool exists = false;
  Identity id;
};

// Below this many jobs the names are looked at on this thread: starting
// threads would cost more than the stat calls they share.
constexpr std::size_t kSharedLookups = 256;

// What each job's input and output reach (nothing for a refused job), on
// the run's threads for a large batch: thousands of stat calls one after
// another would hold back its first job by milliseconds. In place the
// output is the input's own name.
void look_up(const std::vector<Job>& jobs, bool in_place, unsigned threads,
             std::vector<Looked>* inputs, std::vector<Looked>* outputs) {
  inputs->assign(jobs.size(), Looked());
  outputs->assign(jobs.size(), Looked());
  auto one = [&](std::size_t i) {
    const Job& job = jobs[i];
    if (job.refused != Outcome::kDone) return;
    Looked& in = (*inputs)[i];
    in.exists = identity_of(job.input, &in.id);
    Looked& out = (*outputs)[i];
    if (in_place) {
      out = in;
    } else {
      out.exists = identity_of(job.output, &out.id);
    }
  };
  if (jobs.size() < kSharedLookups || threads == 1) {
    for (std::size_t i = 0; i < jobs.size(); ++i) one(i);
    return;
  }
  for_each_index(jobs.size(), threads, one, kLookupThreads);
}

// Refuses every job whose output is an input of the run: writing it would
// replace that input, perhaps before its own job has read it. In place an
// output is its own input by design, so there it counts only when another
// operand is the same file.
void refuse_outputs_that_are_inputs(std::vector<Job>* jobs, bool in_place,
                                    unsigned threads) {
  std::vector<Looked> in;
  std::vector<Looked> out;
  look_up(*jobs, in_place, threads, &in, &out);
  std::map<Identity, int> inputs;
  for (const Looked& l : in) {
    if (l.exists) ++inputs[l.id];
  }
  for (std::size_t i = 0; i < jobs->size(); ++i) {
    if (!out[i].exists) continue;
    const auto found = inputs.find(out[i].id);
    if (found != inputs.end() && found->second > (in_place ? 1 : 0)) {
      (*jobs)[i].refused = Outcome::kSameFile;
    }
  }
}

// Two names for one existing file, however spelt.
bool same_file(const std::string& a, const std::string& b) {
  Identity x;
  Identity y;
  return identity_of(a, &x) && identity_of(b, &y) && x == y;
}

// --suffix: every operand an input, each crop beside it. Refused whole when
// an output would be another's output or an input of the run, so that no
// crop is ever read as a page or written over one.
JobList suffix_jobs(const Settings& settings) {
  JobList list;
  const std::vector<std::string>& ops = settings.operands;
  if (ops.empty()) return list;
  list.form = JobList::Form::kBatch;
  std::set<std::string> outputs;
  const std::set<std::string> inputs(ops.begin(), ops.end());
  for (const std::string& name : ops) {
    Job job{name, with_suffix(name, settings.suffix)};
    const bool nameless = name == "-";
    if (nameless) {
      job.refused = Outcome::kCannotOpenInput;
      job.output.clear();
    }
    const bool is_input =
        !nameless &&
        (inputs.count(job.output) != 0 ||
         std::any_of(ops.begin(), ops.end(), [&](const std::string& in) {
           return same_file(in, job.output);
         }));
    if (!nameless && (is_input || !outputs.insert(job.output).second)) {
      list.form = JobList::Form::kCollision;
      list.named = job.output;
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
    list.form = JobList::Form::kBatch;
    for (const std::string& name : ops) {
      Job job{name, settings.in_place ? name : std::string()};
      if (settings.in_place && name == "-") {
        job.refused = Outcome::kCannotOpenInput;
      }
      list.jobs.push_back(std::move(job));
    }
    if (settings.in_place)
      refuse_outputs_that_are_inputs(&list.jobs, true, settings.jobs);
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
  refuse_outputs_that_are_inputs(&list.jobs, false, settings.jobs);
  return list;
}

}  // namespace edgecut
