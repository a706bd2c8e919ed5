#include "app/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "app/paths.h"
#include "app/signals.h"

namespace edgecut {
namespace {

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Only writing to these can change bytes the input still has to give: other
// inputs were copied aside before any output existed.
bool same_storage(const struct stat& output, dev_t input_dev, ino_t input_ino) {
  return (S_ISREG(output.st_mode) || S_ISBLK(output.st_mode)) &&
         output.st_dev == input_dev && output.st_ino == input_ino;
}

bool is_stdout_file(const struct stat& st) {
  struct stat out {};
  return fstat(STDOUT_FILENO, &out) == 0 && same_file(st, out);
}

int open_for_writing(const char* name) {
  int fd = -1;
  do {
    fd = ::open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A replacement gets the bits of the file it replaces; as root the owner and
// group too (first, as chown clears set-id bits), otherwise at least the
// group where we may. Ownership is best effort, as with cp -p.
bool restore_owner_and_bits(int fd, const struct stat& old) {
  if (geteuid() == 0) {
    (void)fchown(fd, old.st_uid, old.st_gid);
  } else if (old.st_gid != getegid()) {
    (void)fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  return fchmod(fd, old.st_mode & 07777) == 0;
}

// A file written in place is written through this, so that every write
// asks the signal handler's leave (write_direct_output) and none lands after
// it has emptied the file.
struct DirectWrites {
  int fd;
  int slot;
};

ssize_t write_direct(void* cookie, const char* data, std::size_t n) {
  const auto* d = static_cast<const DirectWrites*>(cookie);
  return write_direct_output(d->slot, d->fd, data, n) ? static_cast<ssize_t>(n)
                                                      : -1;
}

int close_direct(void* cookie) {
  const auto* d = static_cast<const DirectWrites*>(cookie);
  const int result = close(d->fd);
  delete d;
  return result;
}

// A stream over fd whose writes go through write_direct_output; it closes
// fd. Null with errno set on failure, fd then still open.
std::FILE* open_guarded_stream(int fd, int slot) {
  auto* d = new (std::nothrow) DirectWrites{fd, slot};
  if (d == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  cookie_io_functions_t io{};
  io.write = write_direct;
  io.close = close_direct;
  std::FILE* f = fopencookie(d, "wb", io);
  if (f == nullptr) delete d;
  return f;
}

bool syncable(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode));
}

// In a directory with the sticky bit only the owner of a file or of the
// directory may rename over it; root may anyway.
bool sticky_refuses_rename(const std::string& dir, const struct stat& old) {
  struct stat d {};
  if (::stat(dir.empty() ? "." : dir.c_str(), &d) != 0) return false;
  const uid_t me = geteuid();
  return (d.st_mode & S_ISVTX) != 0 && me != 0 && old.st_uid != me &&
         d.st_uid != me;
}

// Makes the rename itself durable; it has happened already, so a failure
// here changes nothing we could report.
void sync_directory(const std::string& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(),
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  close(fd);
}

}  // namespace

bool names_standard_output(const std::string& name) {
  struct stat st {};
  return name == "-" || (::stat(name.c_str(), &st) == 0 && is_stdout_file(st));
}

OutputFile::~OutputFile() { abandon(); }

Status OutputFile::open(const char* name, const struct stat& input,
                        Options options) {
  assert(mode == Mode::kClosed);
  settings = options;
  input_dev = input.st_dev;
  input_ino = input.st_ino;
  if (*name == '\0') return refuse(ENOENT);

  const bool dash = std::strcmp(name, "-") == 0;
  struct stat named {};
  bool exists = false;
  if (!dash) {
    exists = stat(name, &named) == 0;
    if (!exists && errno != ENOENT) return refuse(errno);
  }
  if (exists && S_ISDIR(named.st_mode)) return refuse(EISDIR);
  const bool standard_output = dash || (exists && is_stdout_file(named));
  if (standard_output || (exists && !S_ISREG(named.st_mode))) {
    return open_unreplaceable(name, standard_output);
  }
  // Another run may rename its file over the name while we look; then we
  // look again at what stands there now.
  for (int look = 1;; ++look) {
    bool moved = false;
    Status result = open_regular(name, exists, named, input, &moved);
    if (!moved || look == kLooks) return result;
    exists = stat(name, &named) == 0;
    if (!exists && errno != ENOENT) return refuse(errno);
    if (exists && !S_ISREG(named.st_mode)) {
      return refuse("replaced by something other than a file while opened");
    }
  }
}

Status OutputFile::open_unreplaceable(const char* name, bool standard_output) {
  // Standard output, by name or by identity, keeps the shell's offset and
  // its choice of truncating or appending.
  if (settings.replacing_input) {
    return refuse("not a regular file, so not replaced by its crop");
  }
  const int fd = standard_output ? fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)
                                 : open_for_writing(name);
  if (fd < 0) return refuse(errno);
  return open_direct(fd, Mode::kDirect);
}

Status OutputFile::open_regular(const char* name, bool exists,
                                const struct stat& named,
                                const struct stat& input, bool* moved) {
  // A rename would replace a file we may not write; refuse it, as opening it
  // for writing is refused.
  if (exists && faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) != 0) {
    *moved = errno == ENOENT;
    return refuse(errno);
  }
  if (!follow_links(name, &target)) return refuse(errno);
  if (!exists) return open_temporary(nullptr, input);
  struct stat reached {};
  if (stat(target.c_str(), &reached) != 0 || !same_file(reached, named)) {
    struct stat now {};
    if (stat(name, &now) != 0 || !same_file(now, named)) {
      *moved = true;
      return refuse("replaced again and again while opened");
    }
    // A link whose text is no path, such as /proc/self/fd/N for a deleted
    // file: only the name itself leads there.
    target = name;
    return open_in_place(
        Status::found(StatusCode::kCannotCreateOutput,
                      "reached through a link that names no path, so not "
                      "replaced by its crop"));
  }
  return open_temporary(&named, input);
}

Status OutputFile::open_temporary(const struct stat* old,
                                  const struct stat& input) {
  if (old != nullptr) {
    if (!settings.replacing_input && same_file(*old, input)) {
      return Status(StatusCode::kSameFile);
    }
    replaced = *old;
    replacing = true;
  }
  // A replacement stays private until commit gives it the old bits; a new
  // file asks for the input's bits and the kernel takes off the umask, or
  // applies the directory's default ACL, as for cp.
  const mode_t new_bits = old != nullptr           ? 0600
                          : S_ISREG(input.st_mode) ? input.st_mode & 0777
                                                   : 0666;
  const std::string dir = dir_of(target);
  // Where the rename would be refused, the file is written directly, as in a
  // directory that takes no new file.
  if (old != nullptr && sticky_refuses_rename(dir, *old)) {
    replacing = false;
    return open_in_place(refuse(EPERM));
  }
  // Nothing to remove if we are stopped, and one directory operation, not
  // two; where the file system refuses, the named file says what is wrong.
  if (old == nullptr && open_unnamed(dir, new_bits)) return Status();
  TemporaryFile t = create_temporary(dir + ".edgecut-", new_bits);
  if (t.fd < 0) {
    const int error = errno;
    // A directory closed to new files may still hold a file we may write.
    if (old != nullptr &&
        (error == EACCES || error == EPERM || error == EROFS)) {
      replacing = false;
      return open_in_place(refuse(error));
    }
    return refuse(error);
  }
  // Ours from here on, so that nothing below can leave the file behind.
  temporary = std::move(t.name);
  slot = t.slot;
  file = fdopen(t.fd, "wb");
  if (file == nullptr) {
    const int error = errno;
    close(t.fd);
    discard_temporary();
    return refuse(error);
  }
  descriptor = t.fd;
  mode = Mode::kTemporary;
  return Status();
}

bool OutputFile::open_unnamed(const std::string& dir, mode_t bits) {
#ifdef O_TMPFILE
  if (!can_link_unnamed()) return false;
  int fd = -1;
  do {
    fd = ::open(dir.empty() ? "." : dir.c_str(),
                O_TMPFILE | O_WRONLY | O_NOCTTY | O_CLOEXEC, bits);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  file = fdopen(fd, "wb");
  if (file == nullptr) {
    close(fd);
    return false;
  }
  descriptor = fd;
  mode = Mode::kUnnamed;
  return true;
#else
  (void)dir;
  (void)bits;
  return false;
#endif
}

Status OutputFile::open_in_place(Status no_temporary) {
  // Truncating the input would lose it; without a temporary file, refuse.
  if (settings.replacing_input) {
    return no_temporary;
  }
  const int fd = open_for_writing(target.c_str());
  if (fd < 0) return refuse(errno);
  return open_direct(fd, Mode::kInPlace);
}

Status OutputFile::open_direct(int fd, Mode how) {
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int error = errno;
    close(fd);
    return refuse(error);
  }
  // Opened without truncating, so that refusing here changes nothing.
  if (!settings.replacing_input && same_storage(st, input_dev, input_ino)) {
    close(fd);
    return Status(StatusCode::kSameFile);
  }
  if (how == Mode::kInPlace) {
    // Recorded by a descriptor of its own, which stays open after the stream
    // closes, so that an interruption or a failure can empty the file
    // whatever the stream still held.
    guard = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    slot = guard < 0 ? -1 : record_direct_output(guard);
    if (slot < 0 || ftruncate(fd, 0) != 0) {
      Status refused = refuse(errno);
      // Nothing was changed: the old file stays as it was.
      forget_temporary(slot);
      slot = -1;
      if (guard >= 0) close(guard);
      guard = -1;
      close(fd);
      return refused;
    }
  }
  file =
      how == Mode::kInPlace ? open_guarded_stream(fd, slot) : fdopen(fd, "wb");
  if (file == nullptr) {
    const int error = errno;
    close(fd);
    if (how == Mode::kInPlace) release_guard(false);
    return refuse(error);
  }
  descriptor = fd;
  mode = how;
  return Status();
}

Status OutputFile::commit() {
  assert(mode != Mode::kClosed);
  const Mode how = mode;
  mode = Mode::kClosed;
  std::FILE* f = file;
  file = nullptr;
  const int fd = descriptor;
  descriptor = -1;
  const bool sync = settings.sync || settings.replacing_input;

  // ferror too: a write that failed earlier leaves nothing to flush.
  errno = 0;
  bool ok = std::fflush(f) == 0 && std::ferror(f) == 0;
  if (ok && how == Mode::kTemporary && replacing) {
    ok = restore_owner_and_bits(fd, replaced);
  }
  if (ok && sync && syncable(fd)) ok = fsync(fd) == 0;
  // The first failure is the cause; an earlier write's errno is gone.
  Status failed;
  if (!ok) failed = cannot_write(errno);
  // An unnamed file is only reachable through its descriptor, kept past the
  // close so that a close that fails leaves it unnamed.
  const int unnamed =
      ok && how == Mode::kUnnamed ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
  errno = 0;
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    failed = cannot_write(errno);
  }

  if (how == Mode::kUnnamed) {
    if (!ok || unnamed < 0) {
      if (ok) failed = cannot_write(errno);
      if (unnamed >= 0) close(unnamed);
      return failed;
    }
    return link_under_target(unnamed, sync);
  }
  if (how == Mode::kDirect) return failed;
  if (how == Mode::kInPlace) {
    release_guard(ok);
    return failed;
  }
  if (!ok) {
    discard_temporary();
    return failed;
  }
  return rename_over_target(sync);
}

// A link never replaces, so it needs no look at what stands under the name:
// where something came there since open, it is replaced as a rename replaces,
// whole and after that look.
Status OutputFile::link_under_target(int fd, bool sync) {
  if (link_unnamed(fd, target.c_str())) {
    close(fd);
    if (sync) sync_directory(dir_of(target));
    return Status();
  }
  if (errno != EEXIST) {
    Status failed = cannot_write(errno);
    close(fd);
    return failed;
  }
  TemporaryFile t = link_temporary(fd, dir_of(target) + ".edgecut-");
  const int error = errno;
  close(fd);
  if (t.fd < 0) return cannot_write(error);
  temporary = std::move(t.name);
  slot = t.slot;
  return rename_over_target(sync);
}

Status OutputFile::rename_over_target(bool sync) {
  // The point of no return: whatever stands under the name now is what the
  // rename would drop.
  struct stat now {};
  if (!settings.replacing_input && stat(target.c_str(), &now) == 0 &&
      now.st_dev == input_dev && now.st_ino == input_ino) {
    discard_temporary();
    return Status(StatusCode::kSameFile);
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    Status failed = cannot_write(errno);
    discard_temporary();
    return failed;
  }
  forget_temporary(slot);
  slot = -1;
  temporary.clear();
  if (sync) sync_directory(dir_of(target));
  return Status();
}

void OutputFile::abandon() {
  if (mode == Mode::kClosed) return;
  std::fclose(file);
  file = nullptr;
  descriptor = -1;
  if (mode == Mode::kTemporary) discard_temporary();
  if (mode == Mode::kInPlace) release_guard(false);
  mode = Mode::kClosed;
}

void OutputFile::discard_temporary() {
  unlink(temporary.c_str());
  forget_temporary(slot);
  slot = -1;
  temporary.clear();
}

// The old bytes went when the file was truncated at open: what is left of a
// file not written whole is ours and half-written. It is emptied while still
// recorded, then removed where the directory allows.
void OutputFile::release_guard(bool whole) {
  if (guard < 0) return;
  if (!whole) (void)ftruncate(guard, 0);
  forget_temporary(slot);
  slot = -1;
  close(guard);
  guard = -1;
  if (!whole) (void)unlink(target.c_str());
}

}  // namespace edgecut
