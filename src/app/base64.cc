#include "app/base64.h"

#include <cstdint>

namespace edgecut {

std::string base64(const std::string& bytes) {
  static const char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Sized once and written through a pointer: a thumbnail is some thousands
  // of digits, and appending them one by one checks the room each time.
  std::string text((bytes.size() + 2) / 3 * 4, '=');
  const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
  char* out = &text[0];
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3, out += 4) {
    const std::uint32_t n =
        std::uint32_t{in[i]} << 16 | std::uint32_t{in[i + 1]} << 8 | in[i + 2];
    out[0] = kDigits[(n >> 18) & 63];
    out[1] = kDigits[(n >> 12) & 63];
    out[2] = kDigits[(n >> 6) & 63];
    out[3] = kDigits[n & 63];
  }
  const std::size_t left = bytes.size() - i;
  if (left != 0) {
    std::uint32_t n = std::uint32_t{in[i]} << 16;
    if (left == 2) n |= std::uint32_t{in[i + 1]} << 8;
    out[0] = kDigits[(n >> 18) & 63];
    out[1] = kDigits[(n >> 12) & 63];
    if (left == 2) out[2] = kDigits[(n >> 6) & 63];  // else '=' stays
  }
  return text;
}

}  // namespace edgecut
