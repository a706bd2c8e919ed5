#include "app/operands.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "app/batch.h"
#include "app/limits.h"
#include "app/paths.h"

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

// What a name reached when it was looked at: an existing file, or, for an
// output not there yet, the name its links finally reach, as the directory
// that would hold it and the name there.
struct Looked {
  bool exists = false;
  Identity id;
  bool reached = false;
  Identity dir;
  std::string name;
};

// Where a new file under `name` would appear: two outputs that do not exist
// yet are one file when their links reach one name in one directory.
void reach(const std::string& name, Looked* l) {
  std::string final_name;
  if (!follow_links(name, &final_name)) return;
  const std::string dir = dir_of(final_name);
  l->reached = identity_of(dir.empty() ? "." : dir, &l->dir);
  l->name = final_name.substr(dir.size());
}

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
    if (!job.refused.ok()) return;
    Looked& in = (*inputs)[i];
    in.exists = identity_of(job.input, &in.id);
    Looked& out = (*outputs)[i];
    if (in_place) {
      out = in;
    } else {
      out.exists = identity_of(job.output, &out.id);
      if (!out.exists) reach(job.output, &out);
    }
  };
  if (jobs.size() < kSharedLookups || threads == 1) {
    for (std::size_t i = 0; i < jobs.size(); ++i) one(i);
    return;
  }
  for_each_index(jobs.size(), threads, one, kLookupThreads);
}

Status shared_output(const Job& job) {
  return Status::found(StatusCode::kSharedOutput,
                       "another input's output is this same file")
      .about(job.output);
}

// Standard input has no name to write under or to replace.
Status nameless_input() {
  return Status::found(StatusCode::kCannotOpenInput,
                       "standard input has no name to write its crop under");
}

// Refuses every job whose output is an input of the run: writing it would
// replace that input, perhaps before its own job has read it. In place an
// output is its own input by design, so there it counts only when another
// operand is the same file. Then every job whose output is the same file as
// another job's (a symbolic or hard link between them): the two crops would
// land in one file, so both are refused and the others go on.
void refuse_clashing_outputs(std::vector<Job>* jobs, bool in_place,
                             const std::vector<Looked>& in,
                             const std::vector<Looked>& out) {
  std::map<Identity, int> inputs;
  for (const Looked& l : in) {
    if (l.exists) ++inputs[l.id];
  }
  std::map<Identity, int> outputs;
  std::map<std::pair<Identity, std::string>, int> new_outputs;
  if (!in_place) {
    for (const Looked& l : out) {
      if (l.exists) ++outputs[l.id];
      if (l.reached) ++new_outputs[{l.dir, l.name}];
    }
  }
  for (std::size_t i = 0; i < jobs->size(); ++i) {
    const Looked& o = out[i];
    Job& job = (*jobs)[i];
    if (o.reached && new_outputs[{o.dir, o.name}] > 1) {
      job.refused = shared_output(job);
    }
    if (!o.exists) continue;
    const auto found = inputs.find(o.id);
    if (found != inputs.end() && found->second > (in_place ? 1 : 0)) {
      job.refused =
          Status::found(StatusCode::kSameFile, "the output " + job.output +
                                                   " is an input of this run");
    } else if (!in_place && outputs[o.id] > 1) {
      job.refused = shared_output(job);
    }
  }
}

void refuse_clashing_outputs(std::vector<Job>* jobs, bool in_place,
                             unsigned threads) {
  std::vector<Looked> in;
  std::vector<Looked> out;
  look_up(*jobs, in_place, threads, &in, &out);
  refuse_clashing_outputs(jobs, in_place, in, out);
}

// --suffix: every operand an input, each crop beside it. Refused whole when
// an output would be another's output or an input of the run, so that no
// crop is ever read as a page or written over one; outputs that are one
// file under two names are refused alone.
JobList suffix_jobs(const Settings& settings) {
  JobList list;
  const std::vector<std::string>& ops = settings.operands;
  if (ops.empty()) return list;
  list.form = JobList::Form::kBatch;
  std::set<std::string> outputs;
  const std::set<std::string> inputs(ops.begin(), ops.end());
  list.jobs.reserve(ops.size());
  const auto collision = [&list](const std::string& output, bool is_input) {
    list.form = JobList::Form::kCollision;
    list.named = output;
    list.names_an_input = is_input;
    list.jobs.clear();
    return list;
  };
  for (const std::string& name : ops) {
    Job job{name, with_suffix(name, settings.suffix), Status()};
    if (name == "-") {
      job.refused = nameless_input();
      job.output.clear();
    } else {
      const bool is_input = inputs.count(job.output) != 0;
      if (is_input || !outputs.insert(job.output).second) {
        return collision(job.output, is_input);
      }
    }
    list.jobs.push_back(std::move(job));
  }
  // Each name looked at once: comparing every output with every input
  // would take a stat call per pair.
  std::vector<Looked> in;
  std::vector<Looked> out;
  look_up(list.jobs, false, settings.jobs, &in, &out);
  std::set<Identity> input_files;
  for (const Looked& l : in) {
    if (l.exists) input_files.insert(l.id);
  }
  for (std::size_t i = 0; i < list.jobs.size(); ++i) {
    if (out[i].exists && input_files.count(out[i].id) != 0) {
      return collision(list.jobs[i].output, true);
    }
  }
  refuse_clashing_outputs(&list.jobs, false, in, out);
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
  list.jobs.reserve(ops.size());
  if (settings.report || settings.in_place) {
    if (ops.empty()) return list;
    list.form = JobList::Form::kBatch;
    for (const std::string& name : ops) {
      Job job{name, settings.in_place ? name : std::string(), Status()};
      if (settings.in_place && name == "-") {
        job.refused = nameless_input();
      }
      list.jobs.push_back(std::move(job));
    }
    if (settings.in_place)
      refuse_clashing_outputs(&list.jobs, true, settings.jobs);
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
    list.jobs.push_back({ops[0], ops[1], Status()});
    return list;
  }
  list.form = JobList::Form::kBatch;
  std::set<std::string> outputs;
  for (std::size_t i = 0; i + 1 < ops.size(); ++i) {
    Job job{ops[i], in_directory(ops.back(), base_name(ops[i])), Status()};
    if (ops[i] == "-") {
      job.refused = nameless_input();
    } else if (!outputs.insert(job.output).second) {
      list.form = JobList::Form::kCollision;
      list.named = job.output;
      list.jobs.clear();
      return list;
    }
    list.jobs.push_back(std::move(job));
  }
  refuse_clashing_outputs(&list.jobs, false, settings.jobs);
  return list;
}

}  // namespace edgecut
