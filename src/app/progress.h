#ifndef EDGECUT_APP_PROGRESS_H_
#define EDGECUT_APP_PROGRESS_H_

#include <chrono>
#include <cstddef>
#include <cstdio>

namespace edgecut {

// "edgecut: K/N files" on one line of a terminal, redrawn at most ten times
// a second. Off unless there are two files or more and the stream is a
// terminal, so logs and pipes never see it.
class Progress {
 public:
  Progress(std::size_t total, std::FILE* to);
  ~Progress() { erase(); }

  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Shows `done` unless the line was drawn less than a tenth of a second ago.
  void update(std::size_t done);

  // Takes the line away, for a message or at the end; update() draws it
  // again.
  void erase();

 private:
  std::FILE* out;
  std::size_t total;
  bool enabled;
  bool shown = false;  // on the screen now
  bool ever = false;   // drawn at least once, at `last`
  std::size_t drawn = 0;
  std::chrono::steady_clock::time_point last{};
};

}  // namespace edgecut

#endif  // EDGECUT_APP_PROGRESS_H_
