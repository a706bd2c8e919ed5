#include "app/run.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "crop/crop.h"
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
                     const ScanResult& scan, const char* name) {
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr) return Outcome::kCannotCreateOutput;
  ByteWriter out(file);
  const bool complete =
      copy_cropped(in, input_header, scan.box, scan.first_row_start, out);
  const bool written = out.flush();
  const bool closed = std::fclose(file) == 0;
  if (complete && written && closed) return Outcome::kDone;
  remove_partial(name);
  if (in.failed()) return Outcome::kCannotReadInput;
  if (!complete) return Outcome::kTruncated;
  return Outcome::kCannotWriteOutput;
}

}  // namespace

Outcome run_tool(int argc, const char* const* argv) {
  // Further arguments are ignored; names go to the file system unchanged.
  if (argc <= 2) return Outcome::kUsage;
  const char* input_name = argv[1];
  const char* output_name = argv[2];

  File input(std::fopen(input_name, "rb"));
  if (!input || is_directory(input_name)) return Outcome::kCannotOpenInput;
  ByteReader in(input.get());

  // A short file leaves the rest of the header zero, and so is refused.
  PcxHeader input_header;
  in.read(input_header.bytes().data(), PcxHeader::kSize);
  if (in.failed()) return Outcome::kCannotReadInput;
  if (!check_header(input_header)) return Outcome::kNotMonochrome;

  // Creating the output would empty the input before the copy reads it.
  if (same_file(input_name, output_name)) return Outcome::kSameFile;

  const ScanResult scan = scan_borders(in, input_header);
  if (in.failed()) return Outcome::kCannotReadInput;
  if (scan.truncated) return Outcome::kTruncated;

  const Outcome written = write_output(in, input_header, scan, output_name);
  if (written != Outcome::kDone) return written;

  // The output is closed first; closing the input gives the exit status.
  return std::fclose(input.release()) == 0 ? Outcome::kDone
                                           : Outcome::kCannotCloseInput;
}

}  // namespace edgecut
