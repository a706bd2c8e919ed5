#include "app/run_one.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "crop/crop_rules.h"
#include "pcx/byte_stream.h"
#include "pcx/pcx_header.h"

namespace edgecut {
namespace {

struct CloseFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, CloseFile>;

namespace fs = std::filesystem;

bool is_directory(const char* name) {
  std::error_code ec;
  return fs::is_directory(fs::path(name), ec);
}

// By identity, so that ./x, a symbolic link or a hard link to the input
// counts too; a missing output is not the input.
bool same_file(const char* a, const char* b) {
  std::error_code ec;
  return fs::equivalent(fs::path(a), fs::path(b), ec);
}

// A half-written regular file goes; a device such as /dev/full stays.
void remove_partial(const char* name) {
  std::error_code ec;
  if (fs::is_regular_file(fs::path(name), ec)) std::remove(name);
}

// Creates the output, writes it whole and closes it; removes it again on any
// failure, so no half-written file is left behind.
Outcome write_output(ByteReader& in, const PcxHeader& input_header,
                     const CropRules& rules, const CropPlan& plan,
                     const char* name) {
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr) return Outcome::kCannotCreateOutput;
  ByteWriter out(file);
  const bool complete = write_crop(in, input_header, rules, plan, out);
  const bool written = out.flush();
  const bool closed = std::fclose(file) == 0;
  if (complete && written && closed) return Outcome::kDone;
  remove_partial(name);
  if (in.failed()) return Outcome::kCannotReadInput;
  if (!complete) return Outcome::kTruncated;
  return Outcome::kCannotWriteOutput;
}

}  // namespace

FileRun run_one(const std::string& input, const std::string* output,
                const Settings& settings) {
  FileRun run;
  const char* input_name = input.c_str();
  File file(std::fopen(input_name, "rb"));
  if (!file || is_directory(input_name)) {
    run.outcome = Outcome::kCannotOpenInput;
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

  // Creating the output would empty the input before the copy reads it.
  if (output != nullptr && same_file(input_name, output->c_str())) {
    run.outcome = Outcome::kSameFile;
    return run;
  }

  CropRules rules = settings.rules;
  if (settings.auto_background &&
      !top_left_background(in, input_header, &rules.background)) {
    run.outcome = Outcome::kCannotReadInput;
    return run;
  }
  const CropPlan plan = plan_crop(in, input_header, rules);
  if (in.failed()) {
    run.outcome = Outcome::kCannotReadInput;
    return run;
  }
  if (plan.truncated) {
    run.outcome = Outcome::kTruncated;
    return run;
  }
  run.geometry = crop_geometry(input_header, rules, plan);

  if (output != nullptr) {
    run.outcome = write_output(in, input_header, rules, plan, output->c_str());
    if (run.outcome != Outcome::kDone) return run;
  }

  // The output is closed first; closing the input gives the exit status.
  if (std::fclose(file.release()) != 0)
    run.outcome = Outcome::kCannotCloseInput;
  return run;
}

}  // namespace edgecut
