#include "app/run_one.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>

#include "app/base64.h"
#include "app/input_source.h"
#include "app/output_file.h"
#include "app/review_png.h"
#include "app/standard_streams.h"
#include "crop/crop_rules.h"
#include "crop/thumbnail.h"
#include "pcx/byte_stream.h"
#include "pcx/pcx_header.h"

namespace edgecut {
namespace {

struct CloseFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

Outcome opening_outcome(InputResult result) {
  switch (result) {
    case InputResult::kCannotRead:
      return Outcome::kCannotReadInput;
    case InputResult::kCannotWriteTemporary:
      return Outcome::kCannotWriteTemporary;
    case InputResult::kNotMonochrome:
      return Outcome::kNotMonochrome;
    default:
      return Outcome::kCannotOpenInput;
  }
}

// By identity, so that ./x, a symbolic link or a hard link to the input
// counts too; a missing output is not the input, nor is any output of an
// input that was copied aside.
bool names_the_input(const InputSource& input, const std::string& output) {
  struct stat st {};
  return !input.copied && output != "-" && ::stat(output.c_str(), &st) == 0 &&
         st.st_dev == input.identity.st_dev &&
         st.st_ino == input.identity.st_ino;
}

// Writes the crop beside the output's name and renames it there when it is
// whole; on any failure whatever stood under the name stays as it was.
Outcome write_output(ByteReader& in, const InputSource& input,
                     const PcxHeader& input_header, const CropRules& rules,
                     const CropPlan& plan, const std::string& name,
                     bool in_place, bool verbose, Cause* cause) {
  // Its placeholder would take the image and report success.
  if (standard_output_closed() && names_standard_output(name)) {
    *cause = found_cause("standard output is closed", name);
    return Outcome::kCannotWriteOutput;
  }
  OutputFile output;
  OutputFile::Options options;
  options.replacing_input = in_place;
  options.sync = in_place;
  const auto output_failed = [&](Outcome outcome) {
    *cause = output.cause();
    cause->name = name;
    return outcome;
  };
  const auto same_file = [&]() {
    *cause = found_cause("the output " + name + " is this file");
    return Outcome::kSameFile;
  };
  switch (output.open(name.c_str(), input.identity, options)) {
    case OutputFile::OpenResult::kCannotCreate:
      return output_failed(Outcome::kCannotCreateOutput);
    case OutputFile::OpenResult::kSameFile:
      return same_file();
    case OutputFile::OpenResult::kOpened:
      break;
  }
  // Nothing is written yet, and a terminal is written directly, so leaving
  // changes nothing.
  if (::isatty(output.descriptor_of_stream()) != 0) {
    *cause = found_cause("a terminal", name);
    return Outcome::kTerminalOutput;
  }
  ByteWriter out(output.stream());
  const bool complete = write_crop(in, input_header, rules, plan, out);
  const bool written = out.flush();
  // Leaving without commit() drops the partial file.
  if (in.failed()) {
    *cause = system_cause(in.error_number());
    return Outcome::kCannotReadInput;
  }
  if (!complete) {
    // The input shrank between the passes.
    if (verbose) *cause = found_cause(truncation(in, input_header));
    return Outcome::kTruncated;
  }
  if (!written) {
    *cause = system_cause(out.error_number(), name);
    return Outcome::kCannotWriteOutput;
  }
  switch (output.commit()) {
    case OutputFile::CommitResult::kCannotWrite:
      return output_failed(Outcome::kCannotWriteOutput);
    case OutputFile::CommitResult::kSameFile:
      return same_file();
    case OutputFile::CommitResult::kDone:
      break;
  }
  return Outcome::kDone;
}

FileRun refused(Outcome outcome, Cause cause) {
  FileRun run;
  run.outcome = outcome;
  run.cause = std::move(cause);
  return run;
}

FileRun run_file(const std::string& input_name, const std::string* output,
                 const Settings& settings, PagePlanner* planner) {
  FileRun run;
  // Refused before reading a terminal's input to its end.
  if (output != nullptr && *output == "-" && ::isatty(STDOUT_FILENO) != 0) {
    return refused(Outcome::kTerminalOutput,
                   found_cause("standard output is a terminal", *output));
  }
  // Its placeholder would read as an empty file.
  if (input_name == "-" && standard_input_closed()) {
    return refused(Outcome::kCannotOpenInput,
                   found_cause("standard input is closed"));
  }
  // In place and in two phases the input is read again: a FIFO or a
  // terminal is refused unread, as such an input always was, rather than
  // waited on.
  InputSource input =
      open_input(input_name.c_str(), settings.in_place || planner != nullptr);
  File file(input.file);
  if (input.result == InputResult::kWouldWait) {
    if (planner != nullptr) {
      run.outcome = planner->check(input.identity, true);
      run.cause = std::move(input.cause);
      if (run.outcome == Outcome::kDone)
        run.outcome = Outcome::kCannotOpenInput;
      return run;
    }
    return refused(
        Outcome::kCannotCreateOutput,
        found_cause("not a regular file, so not replaced by its crop"));
  }
  if (input.result != InputResult::kOpened) {
    return refused(opening_outcome(input.result), std::move(input.cause));
  }
  if (planner != nullptr) {
    run.outcome = planner->check(input.identity, input.copied);
    if (run.outcome != Outcome::kDone) return run;
  }
  ByteReader in(file.get());

  // A short file leaves the rest of the header zero, and so is refused.
  PcxHeader input_header;
  const std::size_t got =
      in.read(input_header.bytes().data(), PcxHeader::kSize);
  if (in.failed()) {
    return refused(Outcome::kCannotReadInput, system_cause(in.error_number()));
  }
  if (!crop_accepts(input_header, settings.rules)) {
    return refused(Outcome::kNotMonochrome,
                   found_cause(refused_header(input_header, got,
                                              ", which only --pixels crops")));
  }
  run.image_width = settings.rules.unit == CropUnit::kBytes
                        ? 8u * input_header.BytesPerLine()
                        : pixel_window(input_header);
  run.image_height = input_header.Ymax() >= input_header.Ymin()
                         ? input_header.Ymax() - input_header.Ymin() + 1u
                         : 0u;

  // Refused before the scan, so that no time goes into a file that cannot
  // be written; the output is checked once more just before it replaces
  // anything.
  if (output != nullptr && !settings.in_place &&
      names_the_input(input, *output)) {
    return refused(Outcome::kSameFile,
                   found_cause("the output " + *output + " is this file"));
  }

  const CropRules& rules = settings.rules;
  const bool bits = check_header(input_header);
  // A review's thumbnail comes from the first pass's content runs, whatever
  // the pass; without one the pass never looks at single pixels.
  std::unique_ptr<Thumbnail> thumbnail;
  if (!settings.review.empty()) {
    const std::uint32_t rows =
        input_header.Ymin() <= input_header.Ymax()
            ? input_header.Ymax() - input_header.Ymin() + 1u
            : 0u;
    thumbnail = std::make_unique<Thumbnail>(
        bits ? counted_width(input_header, rules.unit)
             : pixel_window(input_header),
        rows);
  }
  const CropPlan plan =
      planner != nullptr
          ? planner->plan(in, input_header, rules, thumbnail.get())
          : plan_crop(in, input_header, rules, thumbnail.get());
  if (in.failed()) {
    return refused(Outcome::kCannotReadInput, system_cause(in.error_number()));
  }
  if (plan.truncated) {
    // Finding the row reads the file again: only when it is told.
    return refused(
        Outcome::kTruncated,
        settings.verbose ? found_cause(truncation(in, input_header)) : Cause());
  }
  run.geometry = crop_geometry(input_header, plan);
  run.content = !plan.empty;
  if (thumbnail) {
    PageView& view = run.view;
    view.width = pixel_window(input_header);
    view.height = thumbnail->page_height();
    view.counted_width = thumbnail->page_width();
    view.thumb_width = thumbnail->width();
    view.thumb_height = thumbnail->height();
    if (thumbnail->complete()) {
      view.png_base64 = base64(encode_grey_png(
          thumbnail->grey(), view.thumb_width, view.thumb_height));
    }
    thumbnail.reset();
  }

  if (output != nullptr) {
    run.outcome = write_output(in, input, input_header, rules, plan, *output,
                               settings.in_place, settings.verbose, &run.cause);
    if (run.outcome != Outcome::kDone) return run;
  }

  // The output is closed first; closing the input gives the exit status.
  if (std::fclose(file.release()) != 0) {
    run.outcome = Outcome::kCannotCloseInput;
    run.cause = system_cause(errno);
  }
  return run;
}

}  // namespace

FileRun run_one(const std::string& input, const std::string* output,
                const Settings& settings, PagePlanner* planner) {
  // Out of memory refuses this file alone: unwinding has closed its files
  // and removed its temporary one, and the other workers go on.
  try {
    return run_file(input, output, settings, planner);
  } catch (const std::bad_alloc&) {
    return refused(Outcome::kOutOfMemory, system_cause(ENOMEM));
  }
}

}  // namespace edgecut
