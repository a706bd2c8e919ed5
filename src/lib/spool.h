#ifndef EDGECUT_LIB_SPOOL_H_
#define EDGECUT_LIB_SPOOL_H_

#include <sys/stat.h>

#include <cstdio>

#include "crop/status.h"

namespace edgecut {

// Whether the page at fd can be read as it stands: the passes seek to
// absolute offsets, so only a regular file or a block device that stands at
// its first byte can. st is fd's fstat.
bool reads_in_place(int fd, const struct stat& st);

// Makes an unnamed file in dir, open to read and write; -1 with errno set
// on failure.
using UnnamedFileMaker = int (*)(const char* dir);

// Copies the page left on fd, from where it stands, to an unnamed file
// under $TMPDIR (or /tmp) that make_unnamed makes, and hands that back at
// its start in *copy, the caller's to fclose. The header is checked before
// anything is written (only a page of bits is taken: a page of 8 bits has
// its palette at the end, which only a file that seeks can give), and the
// copy stops where the data of the rows the header names ends, so an
// endless or oversized source costs no more than the page it starts with;
// a read may still take bytes past it. fd stays open. With documents, a
// DCX file (pcx/dcx.h) is taken too, and copied as far as the data of the
// page that starts last (and that page's palette), checked by the caller as
// any file.
Status copy_aside(int fd, UnnamedFileMaker make_unnamed, std::FILE** copy,
                  bool documents = false);

}  // namespace edgecut

#endif  // EDGECUT_LIB_SPOOL_H_
