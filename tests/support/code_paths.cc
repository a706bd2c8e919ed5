#include "support/code_paths.h"

#include <cstdlib>

namespace edgecut {

std::vector<CodePath> available_code_paths() {
  std::vector<CodePath> paths;
  for (CodePath p : {CodePath::kPlain, CodePath::kSse2, CodePath::kAvx2}) {
    if (code_path_available(p)) paths.push_back(p);
  }
  return paths;
}

ScopedCodePath::ScopedCodePath(CodePath path) : before(code_path()) {
  // Only paths the processor has are handed in.
  if (!set_code_path(path)) std::abort();
}

ScopedCodePath::~ScopedCodePath() { set_code_path(before); }

}  // namespace edgecut
