#ifndef EDGECUT_CROP_STATUS_H_
#define EDGECUT_CROP_STATUS_H_

#include <cstdint>
#include <string>
#include <utility>

namespace edgecut {

// Every way the crop of a page, or a run of the command, can end. status.cc
// gives each its fixed text and the command's exit status, in one table. The
// codes up to kInvalidArgument are the library's too, numbered as its
// header numbers them; the rest only the command gives.
enum class StatusCode : std::uint8_t {
  kOk,
  kCannotOpenInput,
  kNotMonochrome,
  kCannotReadInput,
  kSameFile,
  kTruncated,
  kCannotWriteOutput,
  kCannotWriteTemporary,
  kOutOfMemory,
  kInvalidArgument,  // the library was called with something it cannot take
  kUsage,
  kCannotCreateOutput,
  kCannotCloseInput,
  kInputChanged,    // --uniform: between the scan and the write
  kTerminalOutput,  // the image would go to a terminal
  kCannotWriteReview,
  // Two jobs' outputs are one file (a link): "OUTPUT: " its text.
  kSharedOutput,
  // -n: the output exists, so it is left as it is and its input unread;
  // not a failure, and nothing is said but under -v.
  kLeftAsItIs,
  // A DCX file whose directory cannot be read as one (pcx/dcx.h).
  kInvalidDcx,
};

// How a crop ended: a code, and beside a failure its cause, told only where
// asked (-v): the system's error number of the call that failed or, where
// none failed, what was found; and the file it is about when that is not the
// input. The fixed text and the exit status come from the code alone.
class Status {
 public:
  Status() = default;  // ok
  explicit Status(StatusCode code) : what(code) {}

  static Status system(StatusCode code, int error_number) {
    Status s(code);
    s.error = error_number;
    return s;
  }
  // found: "8 bits per pixel in 3 planes", "the data ends in row 9 of 20".
  static Status found(StatusCode code, std::string found) {
    Status s(code);
    s.seen = std::move(found);
    return s;
  }
  // The same status, about another file than the input.
  Status about(std::string file) const& {
    Status s = *this;
    s.name = std::move(file);
    return s;
  }
  Status about(std::string file) && {
    name = std::move(file);
    return std::move(*this);
  }
  // The same status, about page `number` of a DCX file, counted from 1.
  Status on_page(std::uint32_t number) && {
    page_number = number;
    return std::move(*this);
  }

  bool ok() const { return what == StatusCode::kOk; }
  // Whether the file is done with, written or rightly left alone: no line
  // is told for it.
  bool fine() const { return ok() || what == StatusCode::kLeftAsItIs; }
  StatusCode code() const { return what; }
  // errno of the call that failed; 0 when none did.
  int error_number() const { return error; }
  // What was found, when no call failed; may be empty.
  const std::string& found() const { return seen; }
  // The file it is about when not the input; empty for the input.
  const std::string& file() const { return name; }
  // The page of a DCX file it is about, from 1; 0 for none.
  std::uint32_t page() const { return page_number; }

  // The fixed text, without a line end: empty for ok and for a failure
  // that is told by its status alone (an input that would not close).
  const char* message() const;
  // The MESSAGE of "NAME: MESSAGE": never empty for a failure.
  const char* file_message() const;
  // The command's exit status: 0 for ok.
  int exit_status() const;
  // The cause in words: the system's text for the error number, else what
  // was found, else the fixed text. Call from one thread at a time
  // (strerror).
  std::string reason() const;

 private:
  StatusCode what = StatusCode::kOk;
  int error = 0;
  std::string seen;
  std::string name;
  std::uint32_t page_number = 0;
};

// The fixed text and exit status of a code, as Status gives them.
const char* status_message(StatusCode code);
int status_exit(StatusCode code);

// "EDGECUT 0.1, by the edgecut developers": the usage text, --help and
// --version start with it.
const char* title_line();

}  // namespace edgecut

#endif  // EDGECUT_CROP_STATUS_H_
