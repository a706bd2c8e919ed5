#ifndef EDGECUT_APP_UNIFORM_H_
#define EDGECUT_APP_UNIFORM_H_

#include <vector>

#include "app/batch.h"
#include "app/operands.h"
#include "app/options.h"

namespace edgecut {

// --uniform over several files, in two phases: the first pass of every page
// (settings.jobs at once), then one shared box per group (every page, or
// the odd and the even ones in job order), then every write as run_batch
// does it, with the same messages. Each page keeps its box and its file's
// identity between the phases, nothing more; a page whose file changed
// meanwhile is refused, and one that was refused in the first phase takes
// no part in the box. Returns the largest exit status of any file.
int run_uniform(const std::vector<Job>& jobs, const Settings& settings,
                const Telling& telling);

}  // namespace edgecut

#endif  // EDGECUT_APP_UNIFORM_H_
