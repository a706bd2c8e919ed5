/*
 * Splits off a path's directory and follows symbolic links one readlink at a time, so the final
 * name is known even when nothing stands there.
 */
#include "app/paths.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace edgecut {

std::string dir_of(const std::string& path) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0: "a/b" gives "a/", "b" gives "".
  return path.substr(0, path.rfind('/') + 1);
}

bool follow_links(std::string path, std::string* reached) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return false;
      *reached = path;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      *reached = path;
      return true;
    }
    char link[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), link, sizeof link);
    if (n < 0) return false;
    // A filled buffer may hold a cut-off target, so it counts as too long.
    if (n == 0 || static_cast<std::size_t>(n) >= sizeof link) {
      errno = ENAMETOOLONG;
      return false;
    }
    // A relative link is read from the directory that holds it.
    std::string next = link[0] == '/' ? std::string() : dir_of(path);
    next.append(link, static_cast<std::size_t>(n));
    path = std::move(next);
  }
  errno = ELOOP;
  return false;
}

}  // namespace edgecut
