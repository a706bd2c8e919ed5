#include "app/review_png.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>

namespace edgecut {
namespace {

void append(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), size);
}

void no_flush(png_structp /*png*/) {}

// libpng reports a failure by longjmp to here; nothing with a destructor
// lives between the setjmp and the calls that may jump.
bool write_png(png_structp png, png_infop info, std::string* out,
               const std::uint8_t* levels, std::uint32_t width,
               std::uint32_t height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, out, append, no_flush);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // A thumbnail is mostly white: no filter and the fastest level pack it
  // well, where trying every filter on every row costs more than the page.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_set_compression_strategy(png, Z_RLE);
  png_write_info(png, info);
  for (std::uint32_t y = 0; y < height; ++y) {
    png_write_row(png, levels + std::size_t{y} * width);
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::string encode_grey_png(const std::vector<std::uint8_t>& levels,
                            std::uint32_t width, std::uint32_t height) {
  std::string out;
  if (width == 0 || height == 0 ||
      levels.size() < std::size_t{width} * height) {
    return out;
  }
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return out;
  png_infop info = png_create_info_struct(png);
  const bool written =
      info != nullptr &&
      write_png(png, info, &out, levels.data(), width, height);
  png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
  if (!written) out.clear();
  return out;
}

std::string base64(const std::string& bytes) {
  static const char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = static_cast<std::uint32_t>(
        (static_cast<std::uint8_t>(bytes[i]) << 16) |
        (static_cast<std::uint8_t>(bytes[i + 1]) << 8) |
        static_cast<std::uint8_t>(bytes[i + 2]));
    text += kDigits[(n >> 18) & 63];
    text += kDigits[(n >> 12) & 63];
    text += kDigits[(n >> 6) & 63];
    text += kDigits[n & 63];
  }
  const std::size_t left = bytes.size() - i;
  if (left != 0) {
    std::uint32_t n = static_cast<std::uint32_t>(
        static_cast<std::uint8_t>(bytes[i]) << 16);
    if (left == 2) {
      n |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1])
                                      << 8);
    }
    text += kDigits[(n >> 18) & 63];
    text += kDigits[(n >> 12) & 63];
    text += left == 2 ? kDigits[(n >> 6) & 63] : '=';
    text += '=';
  }
  return text;
}

}  // namespace edgecut
