#ifndef EDGECUT_APP_INPUT_SOURCE_H_
#define EDGECUT_APP_INPUT_SOURCE_H_

#include <sys/stat.h>

#include <cstdio>

#include "crop/status.h"

namespace edgecut {

// An input ready for two passes: file is at the first byte of the image and
// can seek back to it.
// Unless opened, status says why not: kCannotOpenInput (missing, no
// permission, a directory), kCannotReadInput (a read error while copying it
// aside), kCannotWriteTemporary (the copy could not be made or filled) or
// kNotMonochrome (a source copied aside has no header we take).
struct InputSource {
  Status status = Status(StatusCode::kCannotOpenInput);
  std::FILE* file = nullptr;  // the caller's to fclose; null unless opened
  struct stat identity {};    // of the named file itself, even when copied
  bool copied = false;        // read through an unnamed temporary copy
  bool unread = false;        // a FIFO or a terminal, not read: see open_input
};

// Opens name for reading; "-" is standard input. A regular file or block
// device that seeks is read as it is. Anything else (a pipe, a socket, a
// terminal, a FIFO, a character device, or standard input left part-way
// through a file) is first copied, before any output exists, to an unnamed
// file under $TMPDIR (or /tmp), as copy_aside copies: its header is checked
// first (kNotMonochrome before anything is written), then the code of the
// rows the header names is copied and nothing after it, so an endless source
// is read no further; a DCX file is copied as far as its pages go. A named
// input is opened without waiting for a FIFO's writer. With files_only a FIFO
// or a terminal is not read at all (unread, with its identity): such a run
// needs a file it can read again, and reading one first could wait forever.
InputSource open_input(const char* name, bool files_only = false);

// An unnamed file in dir, open to read and write: O_TMPFILE where the file
// system has it, else a new file removed at once. -1 with errno on failure.
// Tests pass try_unnamed = false to take the second way.
int open_unnamed_temporary(const char* dir, bool try_unnamed = true);

}  // namespace edgecut

#endif  // EDGECUT_APP_INPUT_SOURCE_H_
