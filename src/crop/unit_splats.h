#ifndef EDGECUT_CROP_UNIT_SPLATS_H_
#define EDGECUT_CROP_UNIT_SPLATS_H_

// Decoding a classified block's units into a row of bytes without a branch
// on their kind: each unit's count and value for the whole block at once
// (a kernel of the run's code path), and each unit stored as 16 copies of
// its byte at its place in the row.

#include <cstdint>
#include <cstring>

#include "pcx/code_scan.h"
#include "pcx/kernels.h"

namespace edgecut {

// A unit decodes to at most 63 bytes: its first 16 are stored at once
// (most units are shorter), the rest 16 at a time, and the bytes past its
// count are the next unit's to overwrite.
constexpr std::uint32_t kSplat = 16;
constexpr std::uint32_t kSplatRoom = 64;

// Sixteen copies of a byte.
struct Splat {
  std::uint8_t bytes[kSplat];
};
inline void put_splat(std::uint8_t* p, const Splat& v) {
  std::memcpy(p, v.bytes, kSplat);
}

// Each unit's count and value, at its first code byte, made for the whole
// block at once, so that no unit looks at its kind.
class UnitFields {
 public:
  UnitFields(const CodeBlock& b, const std::uint8_t* code) {
    kernels().unit_fields(b, code, counts, values);
  }
  std::uint32_t count(unsigned i) const { return counts[i]; }
  std::uint8_t value(unsigned i) const { return values[i]; }

 private:
  alignas(16) std::uint8_t counts[64];
  alignas(16) std::uint8_t values[64];
};

// A unit's count bytes of diff at p, a splat at a time; the bytes past
// count are the next unit's to overwrite, or clear_splats' to clear.
inline void put_unit(std::uint8_t* p, const Splat& diff, std::uint32_t count) {
  put_splat(p, diff);
  for (std::uint32_t k = kSplat; k < count; k += kSplat) {
    put_splat(p + k, diff);
  }
}

// Zeroes again the bytes that a block's last splat stored past p.
inline void clear_splats(std::uint8_t* p) {
  std::memset(p, 0, kSplatRoom - 1u);
}

}  // namespace edgecut

#endif  // EDGECUT_CROP_UNIT_SPLATS_H_
