#ifndef EDGECUT_APP_LIMITS_H_
#define EDGECUT_APP_LIMITS_H_

namespace edgecut {

// The most files cropped at once, for --jobs and for the default of one per
// processor; signals.h checks that each of them has a temporary-name slot.
constexpr unsigned kMaxJobs = 256;

// The most threads that look at a large batch's names before its jobs start:
// stat calls, and those of names not made yet queue for their folder, so
// that eight threads took longer than four.
constexpr unsigned kLookupThreads = 4;

}  // namespace edgecut

#endif  // EDGECUT_APP_LIMITS_H_
