/*
 * Matches an environment variable against the known code path names and sets the one it names.
 */
#include "app/code_path.h"

#include <cstdlib>
#include <string>

#include "app/messages.h"
#include "pcx/code_scan.h"

namespace edgecut {

bool take_code_path_from_environment() {
  const char* asked = std::getenv("EDGECUT_CODE_PATH");
  if (asked == nullptr || *asked == '\0') return true;
  for (const CodePath path :
       {CodePath::kPlain, CodePath::kSse2, CodePath::kAvx2}) {
    // The name is compared first, so set_code_path is tried only for the path asked for.
    if (std::string(asked) == code_path_name(path) && set_code_path(path)) {
      return true;
    }
  }
  say(std::string("EDGECUT_CODE_PATH: unknown or unsupported path \"") + asked +
          "\".",
      stderr);
  return false;
}

}  // namespace edgecut
