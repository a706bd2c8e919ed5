/*
 * Moves base64 thumbnails out of memory into one shared temporary file and back. store_picture
 * trades the string for an offset and a size, from which fetch_picture refills it; a stored_size
 * of 0 means there is nothing to read back.
 */
#include "app/picture_store.h"

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

#include "app/file_io.h"
#include "app/input_source.h"

namespace edgecut {
namespace {

class PictureFile {
 public:
  PictureFile() : fd(open_unnamed_temporary(temporary_dir())) {}
  ~PictureFile() {
    if (fd >= 0) ::close(fd);
  }
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  // fetch_add reserves a separate range for each caller, so writers need no lock: sizes 100 and 50
  // get offsets 0 and 100. A failed write leaves its range unused.
  bool put(const std::string& bytes, std::uint64_t* at) {
    if (fd < 0) return false;
    *at = end.fetch_add(bytes.size());
    return write_at(fd, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                    bytes.size(), *at);
  }

  bool get(std::uint64_t at, std::size_t size, std::string* out) const {
    out->assign(size, '\0');
    std::size_t got = 0;
    return read_at(fd, reinterpret_cast<std::uint8_t*>(&(*out)[0]), size, at,
                   &got) &&
           got == size;
  }

 private:
  const int fd;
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
  // The swap releases the buffer, which clear() may keep.
  std::string().swap(view->png_base64);
}

bool fetch_picture(PageView* view) {
  if (view->stored_size == 0) return true;
  const bool got =
      pictures().get(view->stored_at, view->stored_size, &view->png_base64);
  if (!got) view->png_base64.clear();
  // Zeroed even after a failed read, so a later call does not read again.
  view->stored_size = 0;
  return got;
}

}  // namespace edgecut
