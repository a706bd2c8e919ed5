#ifndef EDGECUT_APP_FILE_IO_H_
#define EDGECUT_APP_FILE_IO_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "crop/status.h"

namespace edgecut {

// The command's own files beside its inputs and outputs: the spools and
// picture files under $TMPDIR, and positioned reads and writes.

// $TMPDIR, or /tmp: where spools and pictures go.
const char* temporary_dir();

// An unnamed file there, as a stream to write and read back; a status
// about the folder when it cannot be made.
Status open_spool(std::FILE** spool);

// pread and pwrite to the end: size bytes at offset `at`. read_at stops
// short only at the file's end (*got says how many); both false with errno
// set on failure.
bool read_at(int fd, std::uint8_t* data, std::size_t size, std::uint64_t at,
             std::size_t* got);
bool write_at(int fd, const std::uint8_t* data, std::size_t size,
              std::uint64_t at);

// The bytes of the file open as `file`: a regular file's size, else where
// it ends.
std::uint64_t size_of(std::FILE* file);

}  // namespace edgecut

#endif  // EDGECUT_APP_FILE_IO_H_
