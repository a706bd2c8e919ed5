#ifndef EDGECUT_APP_OUTPUT_FILE_H_
#define EDGECUT_APP_OUTPUT_FILE_H_

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "crop/status.h"

namespace edgecut {

// An output that either commits whole or leaves what stood under its name as
// it was. A name not yet taken is written to a file without a name in its
// directory (O_TMPFILE) and linked under the name by commit(); a regular
// file, or a new name where the file system refuses unnamed files, is written
// to a new temporary file beside it (".edgecut-" and six letters) and renamed
// over the name. Through a symbolic link the file it finally points to is
// replaced and the link stays. Devices, FIFOs and standard output are written
// directly. Where the directory refuses a new file but the old one may be
// written, it is truncated and written in place (a half-written one is
// emptied and removed).
class OutputFile {
 public:
  struct Options {
    // The name is the input on purpose: no same-file refusal, never written
    // in place, and synced before the rename so a crash keeps one of the two.
    bool replacing_input = false;
    // fsync before the rename (or before closing a file written directly).
    bool sync = false;
    // -n: a name that stands for a file is never written, not even one
    // that came there while the crop was made: open or commit gives
    // kLeftAsItIs, and nothing changed.
    bool keep_existing = false;
  };

  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens name for writing; "-" is standard output. input is fstat of the
  // opened input: its device and inode are compared with the output's, and
  // a new file takes its permission bits (when a regular file) less the
  // umask, as cp does. A directly written output is compared before its
  // first byte; a replaced one here and again just before the rename.
  // kCannotCreateOutput for a directory, a missing parent, no permission;
  // kSameFile when the name is the input, and nothing was created or
  // changed. A status's cause leaves the name to the caller.
  Status open(const char* name, const struct stat& input, Options options);
  Status open(const char* name, const struct stat& input) {
    return open(name, input, Options());
  }

  // Where the image goes; owned by this object, null unless opened. A file
  // written in place is a stream of its own over the descriptor, so ask
  // descriptor_of_stream(), not fileno().
  std::FILE* stream() const { return file; }
  int descriptor_of_stream() const { return descriptor; }
  // Whether the output is a new file of ours that may be written at any
  // offset through descriptor_of_stream() (pwrite): not one written in
  // place, nor a device, FIFO or standard output.
  bool positional() const {
    return mode == Mode::kUnnamed || mode == Mode::kTemporary;
  }

  // Flushes, syncs if asked, gives the file the permission bits (and, as
  // root, the owner) of the one it replaces, closes, checks identity and
  // renames. On any failure the temporary file is removed and the old file
  // is untouched; a file written in place is removed, as before.
  // kCannotWriteOutput when a write, flush, sync, close or rename failed;
  // kSameFile when the name became the input meanwhile, and nothing changed.
  Status commit();

 private:
  enum class Mode {
    kClosed,
    kUnnamed,    // a new file with no name yet, linked under target by commit
    kTemporary,  // a new file beside target, renamed over it by commit
    kInPlace,    // an existing regular file truncated and written directly
    kDirect,     // a device, FIFO or standard output: nothing to remove
  };

  // How often a name replaced while we look at it is looked at again.
  static constexpr int kLooks = 8;

  Status open_unreplaceable(const char* name, bool standard_output);
  // Sets *moved, and opens nothing, when the name changed between looks.
  Status open_regular(const char* name, bool exists, const struct stat& named,
                      const struct stat& input, bool* moved);
  Status open_temporary(const struct stat* old, const struct stat& input);
  bool open_unnamed(const std::string& dir, mode_t bits);
  // no_temporary: why, when the input must not be truncated, this refuses.
  Status open_in_place(Status no_temporary);
  Status open_direct(int fd, Mode how);
  Status link_under_target(int fd, bool sync);
  Status rename_over_target(bool sync);
  void abandon();
  Status left_as_it_is() const {
    return Status::found(StatusCode::kLeftAsItIs,
                         "the output came to exist meanwhile, so it is left "
                         "as it is");
  }
  void discard_temporary();
  void release_guard(bool whole);
  static Status refuse(int error) {
    return Status::system(StatusCode::kCannotCreateOutput, error);
  }
  static Status refuse(const char* found) {
    return Status::found(StatusCode::kCannotCreateOutput, found);
  }
  static Status cannot_write(int error) {
    return Status::system(StatusCode::kCannotWriteOutput,
                          error != 0 ? error : EIO);
  }

  Mode mode = Mode::kClosed;
  Options settings;
  std::FILE* file = nullptr;
  int descriptor = -1;  // the stream's
  std::string target;   // the name renamed over, links followed
  std::string temporary;
  int slot = -1;
  int guard = -1;  // kInPlace: a second descriptor, to empty the file by
  dev_t input_dev = 0;
  ino_t input_ino = 0;
  bool replacing = false;  // target existed: its bits are restored
  struct stat replaced {};
};

// The name "-", or a name for the same file as descriptor 1: what
// OutputFile::open would write to standard output.
bool names_standard_output(const std::string& name);

}  // namespace edgecut

#endif  // EDGECUT_APP_OUTPUT_FILE_H_
