/*
 * Turns bytes into base64 text and back, three bytes to four digits, by way of a 24-bit number
 * that holds one group. The encoder fills a string already made of '=', so padding is whatever it
 * leaves unwritten. The decoder counts the padding of the last group first, then refuses a '='
 * anywhere else.
 */
#include "app/base64.h"

#include <cstdint>
#include <utility>

namespace edgecut {

std::string base64(const std::string& bytes) {
  static const char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Sized once and written through a pointer: a thumbnail is some thousands
  // of digits, and appending them one by one checks the room each time.
  std::string text((bytes.size() + 2) / 3 * 4, '=');
  // Unsigned, so that a byte of 0x80 or more cannot spread sign bits over its neighbours in n.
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
    // The missing bytes count as zero bits: the single byte 0x4D gives n = 0x4D0000, digits 19 and
    // 16, and so "TQ==".
    std::uint32_t n = std::uint32_t{in[i]} << 16;
    if (left == 2) n |= std::uint32_t{in[i + 1]} << 8;
    out[0] = kDigits[(n >> 18) & 63];
    out[1] = kDigits[(n >> 12) & 63];
    if (left == 2) out[2] = kDigits[(n >> 6) & 63];  // else '=' stays
  }
  return text;
}

// *bytes is set only on success; empty text succeeds and empties it.
bool from_base64(const std::string& text, std::string* bytes) {
  if (text.size() % 4 != 0) return false;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    // '=' only at the end: one or two of them, in the last group.
    const bool last = i + 4 == text.size();
    const std::size_t pad = !last                ? 0
                            : text[i + 3] != '=' ? 0
                            : text[i + 2] != '=' ? 1
                                                 : 2;
    std::uint32_t n = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      std::uint32_t digit = 0;
      if (c >= 'A' && c <= 'Z') {
        digit = static_cast<std::uint32_t>(c - 'A');
      } else if (c >= 'a' && c <= 'z') {
        digit = static_cast<std::uint32_t>(c - 'a' + 26);
      } else if (c >= '0' && c <= '9') {
        digit = static_cast<std::uint32_t>(c - '0' + 52);
      } else if (c == '+' || c == '/') {
        digit = c == '+' ? 62u : 63u;
      } else if (c != '=' || k < 4 - pad) {
        // Also refuses "ab=c": its last character is no '=', so pad is 0.
        return false;
      }
      n = n << 6 | digit;
    }
    // Four digits make 24 bits, so this is at most 255.
    out += static_cast<char>(n >> 16);
    if (pad < 2) out += static_cast<char>((n >> 8) & 255u);
    if (pad < 1) out += static_cast<char>(n & 255u);
  }
  *bytes = std::move(out);
  return true;
}

}  // namespace edgecut
