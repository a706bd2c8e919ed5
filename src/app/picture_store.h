#ifndef EDGECUT_APP_PICTURE_STORE_H_
#define EDGECUT_APP_PICTURE_STORE_H_

#include "app/run_one.h"

namespace edgecut {

// The review's thumbnails of a DCX file's pages, and of every page between
// the two phases of -u, wait in one unnamed file under $TMPDIR (or /tmp)
// for the whole run, not in memory, so that a document or a book of a
// thousand pages holds no more than one of ten. Any thread may store or
// fetch at once.

// Moves the view's picture into the file, leaving where it lies; a picture
// that cannot be stored stays in memory.
void store_picture(PageView* view);

// Brings a stored picture back into the view; false when it cannot be read
// (the view then has none).
bool fetch_picture(PageView* view);

}  // namespace edgecut

#endif  // EDGECUT_APP_PICTURE_STORE_H_
