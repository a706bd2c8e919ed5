#ifndef EDGECUT_APP_CODE_PATH_H_
#define EDGECUT_APP_CODE_PATH_H_

namespace edgecut {

// EDGECUT_CODE_PATH=plain|sse2|avx2 makes the whole run take that code path,
// so that the command-line tests and the benchmarks can run on each; unset
// or empty, the run takes the fastest this processor has. Takes the path it
// names; false, after one line on standard error, when it names no path or
// one this processor lacks, since a run on another path than the one asked
// for would pass for a test of it.
bool take_code_path_from_environment();

constexpr int kBadCodePathStatus = 255;

}  // namespace edgecut

#endif  // EDGECUT_APP_CODE_PATH_H_
