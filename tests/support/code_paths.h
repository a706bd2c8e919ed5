#ifndef EDGECUT_TESTS_SUPPORT_CODE_PATHS_H_
#define EDGECUT_TESTS_SUPPORT_CODE_PATHS_H_

#include <vector>

#include "pcx/code_scan.h"

namespace edgecut {

// The code paths this processor has, the plain one first; AVX2 is left out
// where the processor lacks it.
std::vector<CodePath> available_code_paths();

// Takes a code path for as long as it lives, then goes back to the one
// before.
class ScopedCodePath {
 public:
  explicit ScopedCodePath(CodePath path);
  ~ScopedCodePath();
  ScopedCodePath(const ScopedCodePath&) = delete;
  ScopedCodePath& operator=(const ScopedCodePath&) = delete;

 private:
  CodePath before;
};

}  // namespace edgecut

#endif  // EDGECUT_TESTS_SUPPORT_CODE_PATHS_H_
