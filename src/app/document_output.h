#ifndef EDGECUT_APP_DOCUMENT_OUTPUT_H_
#define EDGECUT_APP_DOCUMENT_OUTPUT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/file_io.h"
#include "app/input_source.h"
#include "app/options.h"
#include "app/output_file.h"
#include "crop/status.h"
#include "lib/stdio_file.h"
#include "pcx/byte_stream.h"

namespace edgecut {

// Copies size bytes from the start of `from` to offset `at` of `to`.
bool copy_into_place(int from, int to, std::uint64_t at, std::uint64_t size);

// Where a DCX file's pages go and how the directory gets in front of them.
// A new file of ours takes the pages at their offsets and then the
// directory in the room left for it; any other output (standard output, a
// device or a FIFO, a file written in place) is written front to back once
// every page is known, from a spool of the pages under $TMPDIR.
class DocumentOutput {
 public:
  DocumentOutput(const std::string& output_name, const InputSource& opened,
                 const Settings& run_settings, std::size_t page_count)
      : name(output_name),
        input(opened),
        settings(run_settings),
        pages(page_count) {}

  // Before the first page. An output that is a stream is opened only after
  // the last, so that a refused page leaves it untouched.
  Status open();

  // The pages are written at `page_base()` + their offset among the pages:
  // into the output after the room for its directory, or into the spool.
  int descriptor() const { return target; }
  std::uint64_t page_base() const { return base; }

  // A writer for pages written one after another, from page_base() on.
  ByteWriter& writer();

  // Every page is written, `sizes` bytes each: the directory, the copy
  // from the spool, and the commit.
  Status finish(const std::vector<std::uint64_t>& sizes);

 private:
  // A write that failed, to the spool or to the output.
  Status write_failed(const ByteWriter& w, bool to_spool) const;
  Status commit();

  const std::string& name;
  const InputSource& input;
  const Settings& settings;
  std::size_t pages;
  OutputFile file;
  File spool;
  int target = -1;
  std::uint64_t base = 0;
  std::optional<ByteWriter> sequential;
};

}  // namespace edgecut

#endif  // EDGECUT_APP_DOCUMENT_OUTPUT_H_
