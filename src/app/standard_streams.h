#ifndef EDGECUT_APP_STANDARD_STREAMS_H_
#define EDGECUT_APP_STANDARD_STREAMS_H_

#include "crop/status.h"

namespace edgecut {

// Puts a placeholder on each of descriptors 0, 1 and 2 that is closed, so
// that no file opened later takes one of them and a message meant for
// standard output can never land in an image. Standard output's is
// /dev/full, where every write fails as it would have on the closed
// descriptor; the others' is /dev/null. Call first, before any thread.
void hold_standard_descriptors();

// Whether the descriptor was closed when hold_standard_descriptors ran.
bool standard_input_closed();
bool standard_output_closed();

// Flushes and closes stdout, for the forms whose output is the text they
// print. kCannotWriteOutput when a write to it, the flush or the close
// failed, or when it was closed from the start.
Status close_standard_output();

}  // namespace edgecut

#endif  // EDGECUT_APP_STANDARD_STREAMS_H_
