#include "app/review_png.h"

#include <png.h>

namespace edgecut {

std::string encode_grey_png(const std::vector<std::uint8_t>& levels,
                            std::uint32_t width, std::uint32_t height) {
  std::string out;
  if (width == 0 || height == 0 ||
      levels.size() < std::size_t{width} * height) {
    return out;
  }
  // libpng's simplified writer: no longjmp through our frames. A thumbnail
  // is made for every page: speed over the last few bytes.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_GRAY;
  image.flags = PNG_IMAGE_FLAG_FAST;
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  out.resize(size);
  if (png_image_write_to_memory(&image, &out[0], &size, 0, levels.data(), 0,
                                nullptr) == 0) {
    png_image_free(&image);
    return std::string();
  }
  out.resize(size);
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
    std::uint32_t n =
        static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i]) << 16);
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
