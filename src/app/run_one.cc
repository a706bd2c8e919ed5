#include "app/run_one.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "app/base64.h"
#include "app/boxes_file.h"
#include "app/crop_steps.h"
#include "app/document.h"
#include "app/input_source.h"
#include "app/output_file.h"
#include "app/review_png.h"
#include "app/standard_streams.h"
#include "crop/crop_rules.h"
#include "crop/page.h"
#include "crop/thumbnail.h"
#include "lib/stdio_file.h"
#include "pcx/byte_stream.h"
#include "pcx/pcx_header.h"

namespace edgecut {
namespace {

// -n: a name that already stands for something, a link that leads nowhere
// too; standard output is always written.
bool output_exists(const std::string& output) {
  struct stat st {};
  return !names_standard_output(output) && ::lstat(output.c_str(), &st) == 0;
}

// The command's part in the crop of a page: the output compared with the
// input, a thumbnail for a review, the plan of a run in two phases, and an
// output that commits: written beside its name and renamed there when it is
// whole, so that on any failure whatever stood under the name stays as it
// was.
class FileSteps : public PageSteps {
 public:
  FileSteps(const InputSource& opened, const std::string* output_name,
            const Settings& run_settings, PagePlanner* page_planner)
      : input(opened),
        output(output_name),
        settings(run_settings),
        planner(page_planner) {}

  Status accepted(const PcxHeader& /*input_header*/) override {
    // Refused before the scan, so that no time goes into a file that cannot
    // be written; the output is checked once more just before it replaces
    // anything.
    if (output != nullptr && !settings.in_place &&
        names_the_input(input, *output)) {
      return same_file(*output);
    }
    return Status();
  }

  // A review's thumbnail comes from the first pass's content runs, whatever
  // the pass; without one the pass never looks at single pixels.
  Thumbnail* thumbnail(std::uint32_t width, std::uint32_t height) override {
    picture = review_thumbnail(settings, planner, width, height);
    return picture.get();
  }

  CropPlan plan(ByteReader& in, const PcxHeader& input_header,
                const CropRules& rules, Thumbnail* drawn) override {
    return planner != nullptr ? planner->plan(0, in, input_header, rules, drawn)
                              : plan_crop(in, input_header, rules, drawn);
  }

  Status open_output(ByteWriter** out) override {
    *out = nullptr;
    if (output == nullptr) return Status();
    Status opened = open_crop_output(file, *output, input, settings);
    if (!opened.ok()) return opened;
    writer.emplace(file.stream());
    *out = &*writer;
    return Status();
  }

  // Once every byte is written: the output under its name. Leaving without
  // it drops the partial file.
  Status commit() {
    Status committed = file.commit();
    if (committed.code() == StatusCode::kSameFile) return same_file(*output);
    return committed.ok() ? committed : std::move(committed).about(*output);
  }

  // The page as a review shows it, once the first pass has drawn it.
  PageView view(const PageCrop& crop) const {
    return page_view(picture.get(), crop);
  }

 private:
  const InputSource& input;
  const std::string* output;
  const Settings& settings;
  PagePlanner* planner;
  std::unique_ptr<Thumbnail> picture;
  OutputFile file;
  std::optional<ByteWriter> writer;
};

FileRun refused(Status status) {
  FileRun run;
  run.status = std::move(status);
  return run;
}

FileRun run_file(const std::string& input_name, const std::string* output,
                 const Settings& settings, PagePlanner* planner) {
  // Refused before reading a terminal's input to its end.
  if (output != nullptr && *output == "-" && ::isatty(STDOUT_FILENO) != 0) {
    return refused(Status::found(StatusCode::kTerminalOutput,
                                 "standard output is a terminal")
                       .about(*output));
  }
  // Left before the input is opened, so that an interrupted batch run again
  // costs nothing for the files it had done.
  if (settings.no_clobber && output != nullptr && output_exists(*output)) {
    return refused(Status::found(
        StatusCode::kLeftAsItIs,
        "the output " + *output + " exists, so it is left as it is"));
  }
  // Its placeholder would read as an empty file.
  if (input_name == "-" && standard_input_closed()) {
    return refused(Status::found(StatusCode::kCannotOpenInput,
                                 "standard input is closed"));
  }
  // In place and in two phases the input is read again: a FIFO or a
  // terminal is refused unread, as such an input always was, rather than
  // waited on.
  InputSource input =
      open_input(input_name.c_str(), settings.in_place || planner != nullptr);
  File file(input.file);
  if (input.unread) {
    if (planner != nullptr) {
      const Status checked = planner->check(input.identity, true);
      return refused(checked.ok()
                         ? std::move(input.status)
                         : Status::found(checked.code(), input.status.found()));
    }
    return refused(
        Status::found(StatusCode::kCannotCreateOutput,
                      "not a regular file, so not replaced by its crop"));
  }
  if (!input.status.ok()) return refused(std::move(input.status));
  if (planner != nullptr) {
    Status checked = planner->check(input.identity, input.copied);
    if (!checked.ok()) return refused(std::move(checked));
  }

  // The output is closed first; closing the input gives the exit status.
  const auto closed = [&file](FileRun run) {
    if (std::fclose(file.release()) != 0) {
      run.status = Status::system(StatusCode::kCannotCloseInput, errno);
    }
    return run;
  };
  // --boxes: this input's lines, if any.
  const FileBoxes* boxes =
      settings.boxes != nullptr ? settings.boxes->find(input_name) : nullptr;
  if (starts_a_document(file.get())) {
    FileRun run =
        run_document(input, file.get(), output, settings, planner, boxes);
    return run.status.ok() ? closed(std::move(run)) : run;
  }

  ByteReader in(file.get());
  FileSteps steps(input, output, settings, planner);
  PageCrop page = crop_page(
      in, rules_with_box(settings.rules, boxes ? boxes->box_of(0) : nullptr),
      steps);
  FileRun run;
  run.status = told(std::move(page.status), page, in, output, settings.verbose);
  run.image_width = page.image_width;
  run.image_height = page.image_height;
  run.geometry = page.box;
  run.content = page.content;
  if (!run.status.ok()) return run;
  run.view = steps.view(page);
  if (output != nullptr) {
    run.status = steps.commit();
    if (!run.status.ok()) return run;
  }

  return closed(std::move(run));
}

}  // namespace

bool names_the_input(const InputSource& input, const std::string& output) {
  struct stat st {};
  return !input.copied && output != "-" && ::stat(output.c_str(), &st) == 0 &&
         st.st_dev == input.identity.st_dev &&
         st.st_ino == input.identity.st_ino;
}

Status same_file(const std::string& output) {
  return Status::found(StatusCode::kSameFile,
                       "the output " + output + " is this file");
}

std::unique_ptr<Thumbnail> review_thumbnail(const Settings& settings,
                                            const PagePlanner* planner,
                                            std::uint32_t width,
                                            std::uint32_t height) {
  if (settings.review.empty() || (planner != nullptr && !planner->draws())) {
    return nullptr;
  }
  return std::make_unique<Thumbnail>(width, height);
}

Status open_crop_output(OutputFile& file, const std::string& name,
                        const InputSource& input, const Settings& settings) {
  // Its placeholder would take the image and report success.
  if (standard_output_closed() && names_standard_output(name)) {
    return Status::found(StatusCode::kCannotWriteOutput,
                         "standard output is closed")
        .about(name);
  }
  OutputFile::Options options;
  options.replacing_input = settings.in_place;
  options.sync = settings.in_place;
  options.keep_existing = settings.no_clobber;
  Status opened = file.open(name.c_str(), input.identity, options);
  if (opened.code() == StatusCode::kSameFile) return same_file(name);
  if (!opened.ok()) return std::move(opened).about(name);
  // Nothing is written yet, and a terminal is written directly, so leaving
  // changes nothing.
  if (::isatty(file.descriptor_of_stream()) != 0) {
    return Status::found(StatusCode::kTerminalOutput, "a terminal").about(name);
  }
  return Status();
}

// The crop's status in the command's words: what a refused header holds,
// where a truncated page's data ends (which reads it again: only when it is
// told), and the output's name for a write that failed.
Status told(Status s, const PageCrop& page, ByteReader& in,
            const std::string* output, bool verbose) {
  switch (s.code()) {
    case StatusCode::kNotMonochrome:
      return Status::found(s.code(),
                           refused_header(page.header, page.header_size,
                                          ", which only --pixels crops"));
    case StatusCode::kTruncated:
      if (verbose) return Status::found(s.code(), truncation(in, page.header));
      return s;
    case StatusCode::kCannotWriteOutput:
      if (s.file().empty() && output != nullptr) {
        return std::move(s).about(*output);
      }
      return s;
    default:
      return s;
  }
}

PageView page_view(const Thumbnail* picture, const PageCrop& crop) {
  PageView v;
  if (picture == nullptr) return v;
  v.width = pixel_window(crop.header);
  v.black = crop.black_background;
  v.height = picture->page_height();
  v.counted_width = picture->page_width();
  v.thumb_width = picture->width();
  v.thumb_height = picture->height();
  if (picture->complete()) {
    const Geometry& box = crop.content ? crop.box : Geometry();
    v.dropped_near =
        picture->dropped_near(box.left, box.top, box.width, box.height, 2);
    v.png_base64 = base64(encode_page_png(page_cells(*picture, box, 1),
                                          v.thumb_width, v.thumb_height));
  }
  return v;
}

std::vector<std::uint8_t> page_cells(const Thumbnail& picture,
                                     const Geometry& box, std::uint32_t halo) {
  std::vector<std::uint8_t> cells = picture.grey();
  const std::uint32_t w = picture.width();
  const std::uint32_t h = picture.height();
  const std::uint64_t right = std::uint64_t{box.left} + box.width;
  const std::uint64_t bottom = std::uint64_t{box.top} + box.height;
  // The cell columns in..in_end-1 hold pixels of the box's columns.
  std::uint32_t in = 0;
  while (in < w && picture.cell_x(in + 1u) <= box.left) ++in;
  std::uint32_t in_end = in;
  while (in_end < w && picture.cell_x(in_end) < right) ++in_end;
  const bool marks = picture.any_dropped();
  bool any = false;
  const auto leave_out = [&any](std::uint8_t* row, std::uint32_t from,
                                std::uint32_t to) {
    for (std::uint32_t c = from; c < to; ++c) {
      if (row[c] == kBackgroundCell) continue;
      row[c] = dropped_cell(row[c]);
      any = true;
    }
  };
  for (std::uint32_t r = 0; r < h; ++r) {
    std::uint8_t* const row = cells.data() + std::size_t{r} * w;
    // A cell row wholly above or below the box is left out whole.
    if (box.width == 0 || picture.cell_y(r + 1u) <= box.top ||
        picture.cell_y(r) >= bottom) {
      leave_out(row, 0, w);
      continue;
    }
    leave_out(row, 0, in);
    leave_out(row, in_end, w);
    if (!marks) continue;
    for (std::uint32_t c = in; c < in_end; ++c) {
      if (row[c] != kBackgroundCell && picture.dropped(c, r)) {
        row[c] = dropped_cell(row[c]);
        any = true;
      }
    }
  }
  if (halo == 0 || !any) return cells;
  const auto dropped = [](std::uint8_t cell) {
    return cell >= kDroppedFirst && cell <= kDroppedLast;
  };
  for (std::uint32_t r = 0; r < h; ++r) {
    for (std::uint32_t c = 0; c < w; ++c) {
      if (!dropped(cells[std::size_t{r} * w + c])) continue;
      const std::uint32_t r1 = std::min(h - 1u, r + halo);
      const std::uint32_t c1 = std::min(w - 1u, c + halo);
      for (std::uint32_t y = r > halo ? r - halo : 0; y <= r1; ++y) {
        for (std::uint32_t x = c > halo ? c - halo : 0; x <= c1; ++x) {
          std::uint8_t& near = cells[std::size_t{y} * w + x];
          if (near == kBackgroundCell) near = kHaloCell;
        }
      }
    }
  }
  return cells;
}

FileRun run_one(const std::string& input, const std::string* output,
                const Settings& settings, PagePlanner* planner) {
  // Out of memory refuses this file alone: unwinding has closed its files
  // and removed its temporary one, and the other workers go on.
  try {
    return run_file(input, output, settings, planner);
  } catch (const std::bad_alloc&) {
    return refused(Status::system(StatusCode::kOutOfMemory, ENOMEM));
  }
}

}  // namespace edgecut
