/*
 * Keeps one terminal line showing how many files are finished. update() overwrites it in place
 * from the carriage return on, and erase() clears it through the same shown flag.
 */
#include "app/progress.h"

#include <unistd.h>

#include <string>

namespace edgecut {

Progress::Progress(std::size_t total_files, std::FILE* to)
    : out(to),
      total(total_files),
      enabled(total_files >= 2 && ::isatty(::fileno(to)) == 1) {}

void Progress::update(std::size_t done) {
  if (!enabled || (shown && done == drawn)) return;
  const auto now = std::chrono::steady_clock::now();
  if (ever && now - last < std::chrono::milliseconds(100)) return;
  const std::string line = "\redgecut: " + std::to_string(done) + "/" +
                           std::to_string(total) + " files";
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
  shown = ever = true;
  drawn = done;
  last = now;
}

void Progress::erase() {
  if (!shown) return;
  // Back to the start of the line and clear it to its end.
  std::fputs("\r\033[K", out);
  std::fflush(out);
  // ever and last stay set, so an update() 40 ms after the last draw still shows nothing.
  shown = false;
}

}  // namespace edgecut
