#include "app/run_one.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>

#include "app/input_source.h"
#include "app/output_file.h"
#include "app/review_png.h"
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
                     bool in_place) {
  OutputFile output;
  OutputFile::Options options;
  options.replacing_input = in_place;
  options.sync = in_place;
  switch (output.open(name.c_str(), input.identity, options)) {
    case OutputFile::OpenResult::kCannotCreate:
      return Outcome::kCannotCreateOutput;
    case OutputFile::OpenResult::kSameFile:
      return Outcome::kSameFile;
    case OutputFile::OpenResult::kOpened:
      break;
  }
  ByteWriter out(output.stream());
  const bool complete = write_crop(in, input_header, rules, plan, out);
  const bool written = out.flush();
  // Leaving without commit() drops the partial file.
  if (in.failed()) return Outcome::kCannotReadInput;
  if (!complete) return Outcome::kTruncated;
  if (!written) return Outcome::kCannotWriteOutput;
  switch (output.commit()) {
    case OutputFile::CommitResult::kCannotWrite:
      return Outcome::kCannotWriteOutput;
    case OutputFile::CommitResult::kSameFile:
      return Outcome::kSameFile;
    case OutputFile::CommitResult::kDone:
      break;
  }
  return Outcome::kDone;
}

}  // namespace

FileRun run_one(const std::string& input_name, const std::string* output,
                const Settings& settings) {
  FileRun run;
  InputSource input = open_input(input_name.c_str());
  File file(input.file);
  if (input.result != InputResult::kOpened) {
    run.outcome = opening_outcome(input.result);
    return run;
  }
  ByteReader in(file.get());

  // A short file leaves the rest of the header zero, and so is refused.
  PcxHeader input_header;
  in.read(input_header.bytes().data(), PcxHeader::kSize);
  if (in.failed()) {
    run.outcome = Outcome::kCannotReadInput;
    return run;
  }
  if (!check_header(input_header)) {
    run.outcome = Outcome::kNotMonochrome;
    return run;
  }

  // Refused before the scan, as always; the output is checked once more
  // just before it replaces anything.
  if (output != nullptr && !settings.in_place &&
      names_the_input(input, *output)) {
    run.outcome = Outcome::kSameFile;
    return run;
  }

  CropRules rules = settings.rules;
  if (settings.auto_background &&
      !top_left_background(in, input_header, &rules.background)) {
    run.outcome = Outcome::kCannotReadInput;
    return run;
  }
  // A review's thumbnail comes from the first pass's rows; else the pass
  // never builds a row.
  std::unique_ptr<Thumbnail> thumbnail;
  if (!settings.review.empty()) {
    const std::uint32_t rows =
        input_header.Ymin() <= input_header.Ymax()
            ? input_header.Ymax() - input_header.Ymin() + 1u
            : 0u;
    thumbnail = std::make_unique<Thumbnail>(
        counted_width(input_header, rules.unit), rows);
  }
  const CropPlan plan = plan_crop(in, input_header, rules, thumbnail.get());
  if (in.failed()) {
    run.outcome = Outcome::kCannotReadInput;
    return run;
  }
  if (plan.truncated) {
    run.outcome = Outcome::kTruncated;
    return run;
  }
  run.geometry = crop_geometry(input_header, rules, plan);
  if (thumbnail) {
    PageView& view = run.view;
    view.width = pixel_window(input_header);
    view.height = thumbnail->page_height();
    view.counted_width = thumbnail->page_width();
    view.thumb_width = thumbnail->width();
    view.thumb_height = thumbnail->height();
    view.png_base64 = base64(encode_grey_png(
        thumbnail->grey(), view.thumb_width, view.thumb_height));
    thumbnail.reset();
  }

  if (output != nullptr) {
    run.outcome = write_output(in, input, input_header, rules, plan, *output,
                               settings.in_place);
    if (run.outcome != Outcome::kDone) return run;
  }

  // The output is closed first; closing the input gives the exit status.
  if (std::fclose(file.release()) != 0) {
    run.outcome = Outcome::kCannotCloseInput;
  }
  return run;
}

}  // namespace edgecut
