#include "app/review_png.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace edgecut {
namespace {

// Every allocation of one picture (libpng's and zlib's, some 300 KB) comes
// from one block that each thread keeps for the next picture: a fresh
// window and hash table for every page cost more than compressing it.
// Nothing is freed until the picture is done; what does not fit is
// allocated as usual.
struct Arena {
  static constexpr std::size_t kSize = 512 * 1024;
  unsigned char* block = nullptr;
  std::size_t used = 0;
  ~Arena() { std::free(block); }
};

thread_local Arena arena;

extern "C" png_voidp arena_malloc(png_structp, png_alloc_size_t size) {
  const std::size_t rounded = (size + 63u) & ~std::size_t{63};
  if (arena.block != nullptr && rounded <= Arena::kSize - arena.used) {
    void* p = arena.block + arena.used;
    arena.used += rounded;
    return p;
  }
  return std::malloc(size);
}

extern "C" void arena_free(png_structp, png_voidp p) {
  const auto* at = static_cast<unsigned char*>(p);
  if (arena.block != nullptr && at >= arena.block &&
      at < arena.block + Arena::kSize) {
    return;  // given back with the whole block
  }
  std::free(p);
}

// The picture's bytes, in memory that libpng's allocator gives.
struct Sink {
  std::string* out;
};

extern "C" void write_to_sink(png_structp png, png_bytep data,
                              png_size_t size) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  // Room was reserved for the largest picture; more would be a fault.
  if (sink->out->capacity() - sink->out->size() < size) {
    png_error(png, "picture larger than its bound");
  }
  sink->out->append(reinterpret_cast<const char*>(data), size);
}

extern "C" void flush_sink(png_structp) {}

// No message: a failure is an empty picture.
extern "C" void quiet_error(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
extern "C" void quiet_warning(png_structp, png_const_charp) {}

// libpng's writer in full, for its compression settings; it returns by
// longjmp on a failure, so this frame holds nothing with a destructor.
bool write_png(Sink* sink, const std::uint8_t* cells, std::uint32_t width,
               std::uint32_t height) {
  png_structp png = png_create_write_struct_2(
      PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning, nullptr,
      arena_malloc, arena_free);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // libpng returns from a failure only by longjmp.
  if (info == nullptr ||
      setjmp(png_jmpbuf(png)) != 0) {  // NOLINT(cert-err52-cpp)
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, write_to_sink, flush_sink);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color colours[256];
  png_byte alpha[256];
  for (unsigned i = 0; i < 256; ++i) {
    const CellColour c = cell_colour(static_cast<std::uint8_t>(i));
    colours[i] = png_color{c.red, c.green, c.blue};
    alpha[i] = c.alpha;
  }
  png_set_PLTE(png, info, colours, 256);
  png_set_tRNS(png, info, alpha, 256, nullptr);
  png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  // Mostly white rows: runs of equal levels are most of what deflate can
  // find, and looking only for them is some twice as fast as its fastest
  // level, for a picture a few per cent larger.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_strategy(png, Z_RLE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < height; ++y) {
    png_write_row(png, cells + std::size_t{y} * width);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

CellColour cell_colour(std::uint8_t cell) {
  if (cell == kBackgroundCell) return {255, 255, 255, 0};
  if (cell == kHaloCell) return {255, 150, 0, 110};
  if (cell < kDroppedFirst) return {cell, cell, cell, 255};
  // Orange for the lightest, a lone pixel in its cell, to a dark red: far
  // from any grey, and from the outline's magenta.
  constexpr unsigned kSteps = kDroppedLast - kDroppedFirst;
  const unsigned t = cell - kDroppedFirst;
  return {static_cast<std::uint8_t>(255u - t * 90u / kSteps),
          static_cast<std::uint8_t>(120u - t * 100u / kSteps), 0, 255};
}

std::string encode_page_png(const std::vector<std::uint8_t>& cells,
                            std::uint32_t width, std::uint32_t height) {
  std::string out;
  if (width == 0 || height == 0 || cells.size() < std::size_t{width} * height) {
    return out;
  }
  png_image image{};
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGBA;
  // The bound of the same cells as RGBA, and the palette's chunks.
  out.reserve(PNG_IMAGE_PNG_SIZE_MAX(image) + 2048);
  if (arena.block == nullptr) {
    arena.block = static_cast<unsigned char*>(std::malloc(Arena::kSize));
  }
  arena.used = 0;
  Sink sink{&out};
  if (!write_png(&sink, cells.data(), width, height)) return std::string();
  return out;
}

}  // namespace edgecut
