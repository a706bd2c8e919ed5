// The library's C face over crop_page, the engine's entry that the command
// calls too: here the steps are a memory or a descriptor on each side.
#include "edgecut/edgecut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "crop/page.h"
#include "crop/status.h"
#include "lib/spool.h"
#include "lib/stdio_file.h"
#include "pcx/byte_stream.h"

namespace edgecut {
namespace {

// The library's codes are the engine's first ones, numbered alike, so that
// a code and its text come from the one table.
static_assert(static_cast<int>(StatusCode::kOk) == EDGECUT_OK);
static_assert(static_cast<int>(StatusCode::kCannotOpenInput) ==
              EDGECUT_CANNOT_OPEN_INPUT);
static_assert(static_cast<int>(StatusCode::kNotMonochrome) ==
              EDGECUT_NOT_MONOCHROME);
static_assert(static_cast<int>(StatusCode::kCannotReadInput) ==
              EDGECUT_CANNOT_READ_INPUT);
static_assert(static_cast<int>(StatusCode::kSameFile) == EDGECUT_SAME_FILE);
static_assert(static_cast<int>(StatusCode::kTruncated) == EDGECUT_TRUNCATED);
static_assert(static_cast<int>(StatusCode::kCannotWriteOutput) ==
              EDGECUT_CANNOT_WRITE_OUTPUT);
static_assert(static_cast<int>(StatusCode::kCannotWriteTemporary) ==
              EDGECUT_CANNOT_WRITE_TEMPORARY);
static_assert(static_cast<int>(StatusCode::kOutOfMemory) ==
              EDGECUT_OUT_OF_MEMORY);
static_assert(static_cast<int>(StatusCode::kInvalidArgument) ==
              EDGECUT_INVALID_ARGUMENT);
// One past the last code; a public code added after EDGECUT_INVALID_ARGUMENT has to move this
// bound too, or is_library_code refuses it.
constexpr int kLibraryCodes = EDGECUT_INVALID_ARGUMENT + 1;

bool is_library_code(int code) { return code >= 0 && code < kLibraryCodes; }

edgecut_status public_code(const Status& status) {
  return static_cast<edgecut_status>(status.code());
}

// The rules the command's options make, or false for a value out of the
// range its options take.
bool rules_of(const edgecut_options* options, CropRules* rules) {
  edgecut_options defaults;
  // Null options and a struct fresh from edgecut_options_init thus give the same rules.
  edgecut_options_init(&defaults);
  const edgecut_options& o = options != nullptr ? *options : defaults;
  // The bounds are the widths of the fields filled below, so the casts lose nothing: a margin of
  // 65536 would otherwise turn into 0. At least one side must be set, and no bit outside the known
  // ones. Both refusals in this function come before rules is written.
  if (o.margin > 0xFFFF || o.despeckle > 0xFFFF || o.fuzz > 0xFF ||
      o.sides == 0 || (o.sides & ~EDGECUT_SIDES_ALL) != 0) {
    return false;
  }
  switch (o.background) {
    case EDGECUT_BACKGROUND_DEFAULT:
      // In pixels the default is auto, in bytes white; a caller who names a background gets it in
      // either unit.
      rules->background =
          o.pixels != 0 ? Background::kAuto : Background::kWhite;
      break;
    case EDGECUT_BACKGROUND_WHITE:
      rules->background = Background::kWhite;
      break;
    case EDGECUT_BACKGROUND_BLACK:
      rules->background = Background::kBlack;
      break;
    case EDGECUT_BACKGROUND_AUTO:
      rules->background = Background::kAuto;
      break;
    case EDGECUT_BACKGROUND_PALETTE:
      rules->background = Background::kPalette;
      break;
    case EDGECUT_BACKGROUND_TOP_LEFT:
      rules->background = Background::kTopLeft;
      break;
    default:
      return false;
  }
  rules->unit = o.pixels != 0 ? CropUnit::kPixels : CropUnit::kBytes;
  rules->margin = static_cast<std::uint16_t>(o.margin);
  rules->fuzz = static_cast<std::uint8_t>(o.fuzz);
  rules->sides.left = (o.sides & EDGECUT_SIDE_LEFT) != 0;
  rules->sides.right = (o.sides & EDGECUT_SIDE_RIGHT) != 0;
  rules->sides.top = (o.sides & EDGECUT_SIDE_TOP) != 0;
  rules->sides.bottom = (o.sides & EDGECUT_SIDE_BOTTOM) != 0;
  rules->despeckle = static_cast<std::uint16_t>(o.despeckle);
  rules->ignore_edges = o.ignore_edges != 0;
  rules->box_given = o.box_given != 0;
  rules->given_box = {o.box.width, o.box.height, o.box.left, o.box.top};
  return true;
}

// The copy of an input that cannot seek: O_TMPFILE where the file system
// has it, else a new file removed at once. (The command's own also records
// the name for its signal handler, which a library does not install.)
int open_unnamed(const char* dir) {
#ifdef O_TMPFILE
  int fd = -1;
  do {
    fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  // Any other failure, such as a file system without O_TMPFILE, falls through to the named file,
  // and errno from this attempt is dropped.
  if (fd >= 0) return fd;
#endif
  std::string name = dir;
  // "/tmp" and "/tmp/" both give "/tmp/.edgecut-XXXXXX". mkostemp then replaces the X's inside the
  // string, which is why unlink below has the real name.
  if (name.empty() || name.back() != '/') name += '/';
  name += ".edgecut-XXXXXX";
  const int fd_named = mkostemp(&name[0], O_CLOEXEC);
  if (fd_named < 0) return -1;
  if (unlink(name.c_str()) != 0) {
    // close may set errno itself, and the caller reports the reason unlink failed.
    const int error = errno;
    close(fd_named);
    errno = error;
    return -1;
  }
  return fd_named;
}

// A descriptor's own stream, so that closing it leaves the caller's
// descriptor open; null with errno set on failure.
std::FILE* stream_of(int fd, const char* mode) {
  // The duplicate shares its file offset with the caller's descriptor, so reading or writing the
  // stream moves that one too.
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return nullptr;
  std::FILE* f = fdopen(own, mode);
  if (f == nullptr) {
    const int error = errno;
    close(own);
    errno = error;
  }
  return f;
}

// Where a page comes from: bytes in memory, or a descriptor read where it
// lies or through a copy.
class Source {
 public:
  Source(const void* data, std::size_t size)
      : memory(static_cast<const std::uint8_t*>(data)), memory_size(size) {}
  explicit Source(int fd) : descriptor(fd), from_descriptor(true) {}

  // Has to succeed before in() is called, since the reader does not exist until then.
  Status open() {
    if (!from_descriptor) {
      // A null pointer with size 0 is an empty input and goes on; with any other size it is
      // refused.
      if (memory == nullptr && memory_size != 0) {
        return Status(StatusCode::kInvalidArgument);
      }
      reader.emplace(memory != nullptr ? memory : &kNoByte, memory_size);
      return Status();
    }
    struct stat st {};
    if (fstat(descriptor, &st) != 0 || S_ISDIR(st.st_mode)) {
      return Status::system(StatusCode::kCannotOpenInput,
                            S_ISDIR(st.st_mode) ? EISDIR : errno);
    }
    std::FILE* f = nullptr;
    if (reads_in_place(descriptor, st)) {
      f = stream_of(descriptor, "rb");
      if (f == nullptr) {
        return Status::system(StatusCode::kCannotOpenInput, errno);
      }
      // Recorded only for a file read in place: a copy is a separate file, so writing over the
      // original cannot disturb what is still to be read.
      identity = st;
    } else {
      // The last parameter stays at its default, so a DCX file gets no handling of its own on this
      // path.
      Status copied = copy_aside(descriptor, open_unnamed, &f);
      if (!copied.ok()) return copied;
    }
    // The owner takes the stream before the reader allocates its buffer; should that throw, the
    // stream is still closed.
    file.reset(f);
    reader.emplace(f);
    return Status();
  }

  ByteReader& in() { return *reader; }
  // The file read in place, for the same-file check; null for memory or a
  // copy.
  const struct stat* file_identity() const {
    return identity ? &*identity : nullptr;
  }

 private:
  static constexpr std::uint8_t kNoByte = 0;
  const std::uint8_t* memory = nullptr;
  std::size_t memory_size = 0;
  int descriptor = -1;
  bool from_descriptor = false;
  File file;
  std::optional<struct stat> identity;
  std::optional<ByteReader> reader;
};

// Where the crop goes: memory, a descriptor, or nowhere (the box alone).
class LibrarySteps : public PageSteps {
 public:
  LibrarySteps(const Source& source, int fd, bool to_memory)
      : input(source), descriptor(fd), memory(to_memory) {}

  // Device and inode together name a file, so the test holds however the two descriptors were
  // opened. It is limited to regular files and block devices; a pipe or a terminal as output
  // passes. If fstat fails on the output, nothing is refused here and the error is left to show
  // when the output is opened or written.
  Status accepted(const PcxHeader& /*input_header*/) override {
    const struct stat* in = input.file_identity();
    struct stat out {};
    if (in != nullptr && descriptor >= 0 && fstat(descriptor, &out) == 0 &&
        (S_ISREG(out.st_mode) || S_ISBLK(out.st_mode)) &&
        out.st_dev == in->st_dev && out.st_ino == in->st_ino) {
      return Status(StatusCode::kSameFile);
    }
    return Status();
  }

  // Success with *out still null means that no output is wanted.
  Status open_output(ByteWriter** out) override {
    *out = nullptr;
    if (memory) {
      writer.emplace(&bytes);
    } else if (descriptor >= 0) {
      file.reset(stream_of(descriptor, "wb"));
      if (!file) return Status::system(StatusCode::kCannotWriteOutput, errno);
      writer.emplace(file.get());
    } else {
      return Status();
    }
    *out = &*writer;
    return Status();
  }

  // Once every byte is written: a descriptor's stream closed, its failure
  // the crop's.
  Status finish() {
    if (!file) return Status();
    // fclose may fail without setting errno; the zero tells that case apart, and it is reported as
    // EIO.
    errno = 0;
    // The stream is gone even when fclose fails, so ownership is given up first; the deleter would
    // otherwise close it twice.
    if (std::fclose(file.release()) != 0) {
      return Status::system(StatusCode::kCannotWriteOutput,
                            errno != 0 ? errno : EIO);
    }
    return Status();
  }

  // Holds what the writer has drained; bytes still in its buffer are missing until a flush.
  std::vector<std::uint8_t>& written() { return bytes; }

 private:
  const Source& input;
  int descriptor;
  bool memory;
  std::vector<std::uint8_t> bytes;
  File file;
  std::optional<ByteWriter> writer;
};

void clear(edgecut_box* box) {
  if (box != nullptr) *box = edgecut_box{};
}

// One page from source to the output: a descriptor (output_fd), memory
// (output), or neither.
edgecut_status crop(Source& source, const edgecut_options* options,
                    int output_fd, void** output, std::size_t* output_size,
                    edgecut_box* box) noexcept {
  // Results are reset before the first check, so a failure below leaves a null pointer, a zero
  // size and a zeroed box.
  clear(box);
  if (output != nullptr) *output = nullptr;
  if (output_size != nullptr) *output_size = 0;
  CropRules rules;
  // Output without a place for its size is refused; a size without output is accepted and stays 0.
  if ((output != nullptr && output_size == nullptr) ||
      !rules_of(options, &rules)) {
    return EDGECUT_INVALID_ARGUMENT;
  }
  // A C caller cannot catch an exception, so a shortage of memory becomes a status; noexcept ends
  // the program on any other type.
  try {
    const Status opened = source.open();
    if (!opened.ok()) return public_code(opened);
    LibrarySteps steps(source, output_fd, output != nullptr);
    PageCrop page = crop_page(source.in(), rules, steps);
    if (page.status.ok()) page.status = steps.finish();
    if (!page.status.ok()) return public_code(page.status);
    if (output != nullptr) {
      const std::vector<std::uint8_t>& bytes = steps.written();
      // The vector dies with steps, so the bytes are copied to a malloc block, which edgecut_free
      // can hand to free.
      void* copy = std::malloc(bytes.size());
      if (copy == nullptr) return EDGECUT_OUT_OF_MEMORY;
      std::memcpy(copy, bytes.data(), bytes.size());
      *output = copy;
      *output_size = bytes.size();
    }
    // Filled in last, when nothing more can fail.
    if (box != nullptr) {
      box->width = page.box.width;
      box->height = page.box.height;
      box->left = page.box.left;
      box->top = page.box.top;
      box->image_width = page.image_width;
      box->image_height = page.image_height;
      box->content = page.content ? 1 : 0;
    }
    return EDGECUT_OK;
  } catch (const std::bad_alloc&) {
    return EDGECUT_OUT_OF_MEMORY;
  } catch (const std::length_error&) {
    // length_error comes from a container asked for more than it can ever hold, which is counted
    // as a lack of memory too.
    return EDGECUT_OUT_OF_MEMORY;
  }
}

}  // namespace
}  // namespace edgecut

extern "C" {

unsigned edgecut_version_number(void) { return EDGECUT_VERSION_NUMBER; }

const char* edgecut_version_string(void) { return EDGECUT_VERSION_STRING; }

const char* edgecut_status_message(int status) {
  if (!edgecut::is_library_code(status)) return nullptr;
  return edgecut::status_message(static_cast<edgecut::StatusCode>(status));
}

int edgecut_status_exit_code(int status) {
  if (!edgecut::is_library_code(status)) return -1;
  return edgecut::status_exit(static_cast<edgecut::StatusCode>(status));
}

// To be called before fields are set: a struct that is merely zeroed has no sides, which rules_of
// refuses.
void edgecut_options_init(edgecut_options* options) {
  if (options == nullptr) return;
  *options = edgecut_options{};
  options->background = EDGECUT_BACKGROUND_DEFAULT;
  options->sides = EDGECUT_SIDES_ALL;
}

edgecut_status edgecut_crop_memory(const void* input, size_t input_size,
                                   const edgecut_options* options,
                                   void** output, size_t* output_size,
                                   edgecut_box* box) {
  edgecut::Source source(input, input_size);
  // The -1 means no descriptor; with output null as well, just the box is worked out.
  return edgecut::crop(source, options, -1, output, output_size, box);
}

edgecut_status edgecut_crop_memory_to_fd(const void* input, size_t input_size,
                                         const edgecut_options* options,
                                         int output_fd, edgecut_box* box) {
  edgecut::Source source(input, input_size);
  // A negative output_fd likewise leaves only the box.
  return edgecut::crop(source, options, output_fd, nullptr, nullptr, box);
}

edgecut_status edgecut_crop_fd(int input_fd, const edgecut_options* options,
                               int output_fd, edgecut_box* box) {
  edgecut::Source source(input_fd);
  return edgecut::crop(source, options, output_fd, nullptr, nullptr, box);
}

edgecut_status edgecut_crop_fd_to_memory(int input_fd,
                                         const edgecut_options* options,
                                         void** output, size_t* output_size,
                                         edgecut_box* box) {
  edgecut::Source source(input_fd);
  return edgecut::crop(source, options, -1, output, output_size, box);
}

// Pairs with the malloc in crop(); null does nothing, so it may follow a failed call.
void edgecut_free(void* output) { std::free(output); }

}  // extern "C"
