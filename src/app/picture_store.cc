#include "app/picture_store.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>

#include "app/input_source.h"

namespace edgecut {
namespace {

class PictureFile {
 public:
  PictureFile() {
    const char* dir = std::getenv("TMPDIR");
    if (dir == nullptr || *dir == '\0') dir = "/tmp";
    fd = open_unnamed_temporary(dir);
  }
  ~PictureFile() {
    if (fd >= 0) ::close(fd);
  }
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  bool put(const std::string& bytes, std::uint64_t* at) {
    if (fd < 0) return false;
    *at = end.fetch_add(bytes.size());
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                 static_cast<off_t>(*at + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  bool get(std::uint64_t at, std::size_t size, std::string* out) const {
    out->assign(size, '\0');
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n =
          ::pread(fd, &(*out)[got], size - got, static_cast<off_t>(at + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  int fd = -1;
  std::atomic<std::uint64_t> end{0};
};

// Made at the first picture stored, so that a run without a document
// makes no file.
PictureFile& pictures() {
  static PictureFile file;
  return file;
}

}  // namespace

void store_picture(PageView* view) {
  if (view->png_base64.empty()) return;
  std::uint64_t at = 0;
  if (!pictures().put(view->png_base64, &at)) return;
  view->stored_at = at;
  view->stored_size = view->png_base64.size();
  std::string().swap(view->png_base64);
}

bool fetch_picture(PageView* view) {
  if (view->stored_size == 0) return true;
  const bool got =
      pictures().get(view->stored_at, view->stored_size, &view->png_base64);
  if (!got) view->png_base64.clear();
  view->stored_size = 0;
  return got;
}

}  // namespace edgecut
