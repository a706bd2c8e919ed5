#ifndef EDGECUT_APP_CAUSE_H_
#define EDGECUT_APP_CAUSE_H_

#include <cstdio>
#include <string>
#include <utility>

#include "app/messages.h"
#include "pcx/byte_stream.h"
#include "pcx/pcx_header.h"

namespace edgecut {

// Why a file was refused, kept beside its outcome and told only under -v:
// the system's error number of the call that failed, or, where no call
// failed, what was found in the file.
struct Cause {
  int error = 0;      // errno of the failing call; 0 when none failed
  std::string found;  // without a failing call: "8 bits per pixel in 3 planes"
  std::string name;   // the file it is about when not the input: the output
};

inline Cause system_cause(int error, std::string name = std::string()) {
  return Cause{error, std::string(), std::move(name)};
}
inline Cause found_cause(std::string found, std::string name = std::string()) {
  return Cause{0, std::move(found), std::move(name)};
}

// What a refused header holds; `got` is how many of its bytes the file had.
// `deep_refused` says why a page of 8 bits was refused, if it was one:
// ", which only --pixels crops".
std::string refused_header(const PcxHeader& header, std::size_t got,
                           const char* deep_refused);

// Where the data of a truncated image ends, counted from its first data
// byte: "the data ends in row R of ROWS". Reads the input once more, from
// the first code byte; only for a file already refused.
std::string truncation(ByteReader& in, const PcxHeader& header);

// -v: "edgecut: NAME: REASON" for a refused file, NAME the input's name as
// given unless the cause names another file. Nothing for a file written.
// Call from one thread at a time (strerror).
void tell_cause(const std::string& input, Outcome outcome, const Cause& cause,
                std::FILE* to);

}  // namespace edgecut

#endif  // EDGECUT_APP_CAUSE_H_
