#ifndef EDGECUT_APP_PATHS_H_
#define EDGECUT_APP_PATHS_H_

#include <string>

namespace edgecut {

// The directory part of a path with its final slash; empty for a bare name.
std::string dir_of(const std::string& path);

// The name a chain of symbolic links finally reaches, which need not exist
// (a dangling link names the file to create). False on a loop or an error,
// with errno set.
bool follow_links(std::string path, std::string* reached);

}  // namespace edgecut

#endif  // EDGECUT_APP_PATHS_H_
