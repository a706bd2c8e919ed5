#ifndef EDGECUT_APP_SIGNALS_H_
#define EDGECUT_APP_SIGNALS_H_

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "app/limits.h"

namespace edgecut {

// Sets SIGPIPE to be ignored, so that writing to a closed pipe fails with
// EPIPE, a write error like any other, instead of ending the process.
bool ignore_sigpipe();

// Ignores SIGPIPE and SIGXFSZ (a closed pipe and a file-size limit become
// write errors) and, for SIGINT, SIGTERM, SIGHUP and SIGQUIT, removes every
// temporary file still recorded below and empties every output being written
// in place, then ends the process by the same signal, so the caller sees
// 128 + its number. From the signal on, no new temporary file is made and
// nothing more reaches standard output or error. A signal that was already
// ignored when we started (nohup, a background job) stays ignored. Call once
// at program start, before any thread. False if the system refused.
bool install_signal_handlers();

// How many temporary files may exist at once. A worker holds one at a time
// (an input's copy is unnamed before its output is made), so every worker
// the command line may ask for has one.
constexpr int kTemporarySlots = 256;
static_assert(kMaxJobs <= kTemporarySlots,
              "every worker needs a temporary-name slot");

// A temporary file this run made, recorded for removal on interruption.
struct TemporaryFile {
  int fd = -1;    // open to read and write, close-on-exec; -1 on failure
  int slot = -1;  // to pass to forget_temporary
  std::string name;
};

// Creates a new file named prefix followed by six random letters and digits
// (O_CREAT | O_EXCL, so never someone else's file) with the given mode, less
// the umask or as a default ACL says, as for any new file. Its name is
// recorded from the moment the file exists. On failure fd is -1 and errno
// says why: EMFILE when every slot is in use, ENAMETOOLONG for a name too
// long to record.
TemporaryFile create_temporary(const std::string& prefix, mode_t mode);

// Whether an unnamed (O_TMPFILE) file can be given a name by link_unnamed:
// that goes through /proc/self/fd, which a chroot or a container may lack.
// Looked at once a process.
bool can_link_unnamed();

// Gives the unnamed file open as fd the name, which must not exist (EEXIST
// where it does). False with errno set on failure.
bool link_unnamed(int fd, const char* name);

// Gives the unnamed file open as fd a temporary name, prefix followed by six
// random letters and digits, recorded as create_temporary records its names;
// fd stays the caller's. On success the result's fd is fd itself, on failure
// -1 with errno set.
TemporaryFile link_temporary(int fd, const std::string& prefix);

// Records an output being written in place through fd, so that an
// interruption empties it rather than leave a partial image under its name.
// The slot, for forget_temporary once the file is whole or removed and
// before fd is closed; -1 with errno set when none is free.
int record_direct_output(int fd);

// Writes all n bytes to fd, the output recorded in slot by
// record_direct_output, with the cleanup signals held off meanwhile. Once
// an interruption has begun it writes nothing and fails with EINTR, and
// the handler waits for a write under way before it empties the file: so
// after the handler no byte of ours lands in it, from any thread. False
// with errno set on failure.
bool write_direct_output(int slot, int fd, const void* data, std::size_t n);

// Stops removing the name (or emptying the file) on interruption. Call after
// renaming or removing the file, so that it is never on disk unrecorded.
// Thread-safe and lock-free, like create_temporary.
void forget_temporary(int slot);

}  // namespace edgecut

#endif  // EDGECUT_APP_SIGNALS_H_
