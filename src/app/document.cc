#include "app/document.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "app/crop_steps.h"
#include "app/document_output.h"
#include "app/file_io.h"
#include "app/output_file.h"
#include "app/picture_store.h"
#include "app/threads.h"
#include "app/uniform.h"
#include "crop/page.h"
#include "crop/pixel_crop.h"
#include "lib/stdio_file.h"
#include "pcx/byte_stream.h"
#include "pcx/data_extent.h"
#include "pcx/dcx.h"

namespace edgecut {
namespace {

// The command's part in the crop of one page of a document: its thumbnail,
// its plan under --uniform, and where its bytes go.
class DocumentPageSteps : public PageSteps {
 public:
  DocumentPageSteps(const Settings& run_settings, PagePlanner* page_planner,
                    std::size_t page_index, ByteWriter* page_out)
      : settings(run_settings),
        planner(page_planner),
        index(page_index),
        out(page_out) {}

  Thumbnail* thumbnail(std::uint32_t width, std::uint32_t height) override {
    picture = review_thumbnail(settings, planner, width, height);
    return picture.get();
  }

  CropPlan plan(ByteReader& in, const PcxHeader& input_header,
                const CropRules& rules, Thumbnail* drawn) override {
    return planner != nullptr
               ? planner->plan(index, in, input_header, rules, drawn)
               : plan_crop(in, input_header, rules, drawn);
  }

  Status open_output(ByteWriter** to) override {
    if (out != nullptr) out->begin_file();
    *to = out;
    return Status();
  }

  const Thumbnail* drawn() const { return picture.get(); }

 private:
  const Settings& settings;
  PagePlanner* planner;
  std::size_t index;
  ByteWriter* out;
  std::unique_ptr<Thumbnail> picture;
};

// A page whose header, or whose data as its header measures it, goes on
// past the start of the next page on disk: the two overlap, a fault of the
// directory. Only for a page found truncated, or cut short in its header,
// at that start.
bool runs_into_next(std::FILE* file, const DcxPage& page,
                    std::uint64_t file_size) {
  if (page.next_on_disk == 0) return false;
  if (page.offset + PcxHeader::kSize > page.end) return true;
  ByteReader in(file, page.offset, file_size - page.offset);
  PcxHeader header;
  if (in.read(header.bytes().data(), PcxHeader::kSize) != PcxHeader::kSize) {
    return false;
  }
  DataExtent extent(header);
  while (!extent.complete() && in.fill()) {
    const std::uint8_t* p = in.window();
    const auto n = static_cast<std::size_t>(in.window_end() - p);
    in.consume_to(p + extent.take(p, n));
  }
  return extent.complete() && page.offset + in.tell() > page.end;
}

struct PageOutcome {
  Status status;
  PageRun run;
};

// Page `index` of the document, cropped into `out` (null: nowhere), to its
// box in `boxes` if it has one.
PageOutcome crop_one(std::FILE* file, const DcxDirectory& dir,
                     std::size_t index, std::uint64_t file_size,
                     const std::string* output, const Settings& settings,
                     PagePlanner* planner, const FileBoxes* boxes,
                     ByteWriter* out) {
  const DcxPage& page = dir.pages[index];
  const auto number = static_cast<std::uint32_t>(index + 1);
  ByteReader in(file, page.offset, page.end - page.offset);
  DocumentPageSteps steps(settings, planner, index, out);
  PageCrop crop = crop_page(
      in,
      rules_with_box(settings.rules,
                     boxes != nullptr ? boxes->box_of(number) : nullptr),
      steps);
  PageOutcome outcome;
  outcome.status =
      told(std::move(crop.status), crop, in, output, settings.verbose);
  const bool cut_short = outcome.status.code() == StatusCode::kTruncated ||
                         (outcome.status.code() == StatusCode::kNotMonochrome &&
                          crop.header_size < PcxHeader::kSize);
  if (cut_short && runs_into_next(file, page, file_size)) {
    outcome.status =
        Status::found(StatusCode::kInvalidDcx,
                      "page " + std::to_string(number) + " runs into page " +
                          std::to_string(page.next_on_disk) +
                          ", which starts at " + std::to_string(page.end));
  } else if (outcome.status.code() == StatusCode::kNotMonochrome ||
             outcome.status.code() == StatusCode::kTruncated) {
    // The page's own faults name it; a write that failed is the output's.
    outcome.status = std::move(outcome.status).on_page(number);
  }
  PageRun& run = outcome.run;
  run.geometry = crop.box;
  run.image_width = crop.image_width;
  run.image_height = crop.image_height;
  run.content = crop.content;
  if (outcome.status.ok()) {
    run.view = page_view(steps.drawn(), crop);
    store_picture(&run.view);
  }
  return outcome;
}

// The pages on this thread, one after another, each straight into the
// output (or the spool) after the one before.
Status crop_in_turn(std::FILE* file, const DcxDirectory& dir,
                    std::uint64_t file_size, const std::string* output,
                    const Settings& settings, PagePlanner* planner,
                    const FileBoxes* boxes, DocumentOutput* sink,
                    std::vector<PageRun>* runs,
                    std::vector<std::uint64_t>* sizes) {
  ByteWriter* out = sink != nullptr ? &sink->writer() : nullptr;
  for (std::size_t i = 0; i < dir.pages.size(); ++i) {
    PageOutcome page = crop_one(file, dir, i, file_size, output, settings,
                                planner, boxes, out);
    if (!page.status.ok()) return std::move(page.status);
    if (out != nullptr) sizes->push_back(out->size());
    (*runs)[i] = std::move(page.run);
  }
  return Status();
}

// The pages on `helpers` more threads beside this one. Each page is cropped
// into a spool of its own; once every page before it is done, its offset is
// known and the thread that learns it copies it into place, so that copies
// go on beside the crops. A thread starts no page more than a few per
// thread past the first page not yet in place, so that the spools waiting
// stay few whatever the number of pages.
class PagesAtOnce {
 public:
  PagesAtOnce(std::FILE* input_file, const DcxDirectory& directory,
              std::uint64_t input_size, const std::string* output_name,
              const Settings& run_settings, PagePlanner* page_planner,
              const FileBoxes* page_boxes, DocumentOutput* page_sink,
              unsigned threads)
      : file(input_file),
        dir(directory),
        file_size(input_size),
        output(output_name),
        settings(run_settings),
        planner(page_planner),
        boxes(page_boxes),
        sink(page_sink),
        ahead(4u * threads + 4u),
        spools(directory.pages.size()),
        sizes(directory.pages.size(), 0),
        done(directory.pages.size(), false),
        statuses(directory.pages.size()) {
    offsets_known.reserve(directory.pages.size());
  }

  void work(std::vector<PageRun>* runs) {
    for (;;) {
      const std::size_t i = next.fetch_add(1);
      if (i >= dir.pages.size()) return;
      {
        std::unique_lock<std::mutex> hold(lock);
        room.wait(hold, [&] { return i < placed + ahead || i > first_fault; });
        if (i > first_fault) continue;
      }
      PageOutcome page;
      try {
        page = crop_into_spool(i);
      } catch (const std::bad_alloc&) {
        page.status = Status::system(StatusCode::kOutOfMemory, ENOMEM);
      }
      const bool ok = page.status.ok();
      (*runs)[i] = std::move(page.run);
      std::vector<std::size_t> to_place;
      {
        const std::lock_guard<std::mutex> hold(lock);
        statuses[i] = std::move(page.status);
        done[i] = true;
        if (!ok) first_fault = std::min(first_fault, i);
        while (placed < done.size() && done[placed] && statuses[placed].ok() &&
               placed < first_fault) {
          to_place.push_back(placed);
          offsets_known.push_back(next_offset);
          next_offset += sizes[placed];
          ++placed;
        }
      }
      room.notify_all();
      for (std::size_t k = 0; k < to_place.size(); ++k) place(to_place[k]);
    }
  }

  // The status of the first page refused, or of the first copy that failed.
  Status result() {
    const std::lock_guard<std::mutex> hold(lock);
    for (std::size_t i = 0; i < statuses.size(); ++i) {
      if (!statuses[i].ok()) return statuses[i];
    }
    if (!copy_failed.ok()) return copy_failed;
    return Status();
  }

  const std::vector<std::uint64_t>& page_sizes() const { return sizes; }

 private:
  PageOutcome crop_into_spool(std::size_t i) {
    if (sink == nullptr) {
      return crop_one(file, dir, i, file_size, output, settings, planner, boxes,
                      nullptr);
    }
    std::FILE* made = nullptr;
    Status opened = open_spool(&made);
    File spool(made);
    if (!opened.ok()) {
      PageOutcome refused;
      refused.status = std::move(opened);
      return refused;
    }
    ByteWriter out(spool.get());
    PageOutcome page = crop_one(file, dir, i, file_size, output, settings,
                                planner, boxes, &out);
    sizes[i] = out.size();
    if (page.status.ok()) spools[i] = std::move(spool);
    return page;
  }

  // Page i's spool into its place: its offset is the sum of the sizes
  // before it.
  void place(std::size_t i) {
    if (sink == nullptr) return;
    std::uint64_t at = 0;
    {
      const std::lock_guard<std::mutex> hold(lock);
      at = offsets_known[i];
    }
    const File spool = std::move(spools[i]);
    if (!copy_into_place(fileno(spool.get()), sink->descriptor(),
                         sink->page_base() + at, sizes[i])) {
      const int error = errno;
      const std::lock_guard<std::mutex> hold(lock);
      if (copy_failed.ok()) {
        copy_failed = Status::system(StatusCode::kCannotWriteOutput, error)
                          .about(*output);
      }
    }
  }

  std::FILE* file;
  const DcxDirectory& dir;
  std::uint64_t file_size;
  const std::string* output;
  const Settings& settings;
  PagePlanner* planner;
  const FileBoxes* boxes;
  DocumentOutput* sink;
  const std::size_t ahead;

  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::condition_variable room;
  std::vector<File> spools;
  std::vector<std::uint64_t> sizes;
  std::vector<bool> done;
  std::vector<Status> statuses;
  std::vector<std::uint64_t> offsets_known;
  std::size_t placed = 0;
  std::size_t first_fault = static_cast<std::size_t>(-1);
  std::uint64_t next_offset = 0;
  Status copy_failed;
};

// Every page, on the threads the run leaves spare or on this one alone.
Status crop_pages(std::FILE* file, const DcxDirectory& dir,
                  std::uint64_t file_size, const std::string* output,
                  const Settings& settings, PagePlanner* planner,
                  const FileBoxes* boxes, DocumentOutput* to,
                  std::vector<PageRun>* runs,
                  std::vector<std::uint64_t>* sizes) {
  const unsigned helpers =
      dir.pages.size() < 2
          ? 0
          : take_spare_threads(static_cast<unsigned>(dir.pages.size() - 1));
  if (helpers == 0) {
    return crop_in_turn(file, dir, file_size, output, settings, planner, boxes,
                        to, runs, sizes);
  }
  PagesAtOnce pages(file, dir, file_size, output, settings, planner, boxes, to,
                    helpers + 1);
  {
    ThreadGroup workers;
    for (unsigned t = 0; t < helpers; ++t) {
      if (!workers.start([&] { pages.work(runs); })) break;
    }
    pages.work(runs);
  }
  give_back_threads(helpers);
  *sizes = pages.page_sizes();
  return pages.result();
}

FileRun refused(Status status) {
  FileRun run;
  run.document = true;
  run.status = std::move(status);
  return run;
}

}  // namespace

bool starts_a_document(std::FILE* file) {
  std::uint8_t magic[4] = {};
  std::size_t got = 0;
  return read_at(fileno(file), magic, sizeof magic, 0, &got) &&
         is_dcx(magic, got);
}

FileRun run_document(const InputSource& input, std::FILE* file,
                     const std::string* output, const Settings& settings,
                     PagePlanner* planner, const FileBoxes* boxes) {
  const std::uint64_t file_size = size_of(file);
  std::vector<std::uint8_t> head(kDcxMaxDirectory);
  std::size_t got = 0;
  if (!read_at(fileno(file), head.data(), head.size(), 0, &got)) {
    return refused(Status::system(StatusCode::kCannotReadInput, errno));
  }
  const DcxDirectory dir = read_dcx_directory(head.data(), got, file_size);
  if (!dir.valid) {
    return refused(Status::found(StatusCode::kInvalidDcx, dir.fault));
  }
  if (planner != nullptr) {
    Status counted = planner->pages(dir.pages.size());
    if (!counted.ok()) return refused(std::move(counted));
  }
  // Refused before the pages, as for a PCX file before its scan.
  if (output != nullptr && !settings.in_place &&
      names_the_input(input, *output)) {
    return refused(same_file(*output));
  }

  // IN OUT under -u: the pages of the run are the document's, found in a
  // first phase of its own (a pipe was copied, so it is read again too).
  Scanned scanned;
  PixelBox shared[2];
  std::optional<WritePlanner> lone;
  std::vector<PageRun> found(dir.pages.size());
  if (planner == nullptr && settings.uniform != Uniform::kOff) {
    ScanPlanner scan(&scanned);
    (void)scan.pages(dir.pages.size());
    std::vector<std::uint64_t> none;
    Status scanned_all = crop_pages(file, dir, file_size, nullptr, settings,
                                    &scan, nullptr, nullptr, &found, &none);
    if (!scanned_all.ok()) return refused(std::move(scanned_all));
    const bool two_groups = settings.uniform == Uniform::kOddEven;
    SharedBox groups[2] = {SharedBox(settings.outliers),
                           SharedBox(settings.outliers)};
    unite_pages(scanned, two_groups, groups);
    shared[0] = groups[0].box();
    shared[1] = groups[1].box();
    lone.emplace(scanned, shared, two_groups);
    planner = &*lone;
  }

  std::optional<DocumentOutput> sink;
  if (output != nullptr) {
    sink.emplace(*output, input, settings, dir.pages.size());
    Status opened = sink->open();
    if (!opened.ok()) return refused(std::move(opened));
  }
  FileRun run;
  run.document = true;
  run.pages.resize(dir.pages.size());
  std::vector<std::uint64_t> sizes;
  Status cropped =
      crop_pages(file, dir, file_size, output, settings, planner, boxes,
                 sink ? &*sink : nullptr, &run.pages, &sizes);
  if (!cropped.ok()) return refused(std::move(cropped));
  if (sink) {
    Status written = sink->finish(sizes);
    if (!written.ok()) return refused(std::move(written));
  }
  if (lone) {
    // Told as each page is, with its own content and the first phase's
    // picture.
    for (std::size_t k = 0; k < run.pages.size(); ++k) {
      run.pages[k].content = !scanned.pages[k].found_empty;
      run.pages[k].cut = lone->cut(k);
      run.pages[k].view = std::move(found[k].view);
    }
  }
  return run;
}

}  // namespace edgecut
