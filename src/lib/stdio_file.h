#ifndef EDGECUT_LIB_STDIO_FILE_H_
#define EDGECUT_LIB_STDIO_FILE_H_

#include <cstdio>
#include <memory>

namespace edgecut {

// A stream that is closed when it goes; where the close's result matters,
// the owner closes it itself (std::fclose(file.release())).
struct CloseFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

}  // namespace edgecut

#endif  // EDGECUT_LIB_STDIO_FILE_H_
