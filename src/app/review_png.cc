#include "app/review_png.h"

#include <png.h>

#include "app/base64.h"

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

}  // namespace edgecut
