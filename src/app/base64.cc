#include "app/base64.h"

#include <cstdint>

namespace edgecut {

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
