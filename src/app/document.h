#ifndef EDGECUT_APP_DOCUMENT_H_
#define EDGECUT_APP_DOCUMENT_H_

#include <cstdio>
#include <string>

#include "app/boxes_file.h"
#include "app/input_source.h"
#include "app/options.h"
#include "app/run_one.h"

namespace edgecut {

// Whether the file open for reading starts with a DCX file's magic; reads
// at offset 0, never moving the file's position.
bool starts_a_document(std::FILE* file);

// A DCX file's run (pcx/dcx.h): its directory read and checked, every page
// cropped under the settings as a PCX file of its own would be, and, with an
// output, written as one DCX file of the pages in their order, the pages'
// bytes exactly what each would give alone. The output is whole or absent:
// a page refused refuses the file, its status naming the page. The pages
// are cropped on the threads the run leaves spare, each into a file of its
// own under $TMPDIR, copied into place once the pages before it are done;
// on one thread they go straight to the output. A page `boxes` gives a box
// (--boxes) is cropped to it as --box crops. Prints nothing; the caller
// closes the file.
FileRun run_document(const InputSource& input, std::FILE* file,
                     const std::string* output, const Settings& settings,
                     PagePlanner* planner, const FileBoxes* boxes = nullptr);

}  // namespace edgecut

#endif  // EDGECUT_APP_DOCUMENT_H_
