#ifndef EDGECUT_PCX_CODE_SCAN_H_
#define EDGECUT_PCX_CODE_SCAN_H_

#include <cstddef>
#include <cstdint>

#include "pcx/byte_stream.h"
#include "pcx/kernels.h"

namespace edgecut {

// The passes read the code a run at a time on the plain path, and 64 code
// bytes at a time, classified, on the vector paths (see kernels.h).

// One block of up to 64 code bytes, classified. A block starts where a unit
// starts (a literal or a run header) and ends after the value byte of its
// last header, so each block decodes by itself. Bit i of a mask stands for
// byte i of the block.
//
// In a stretch of bytes of 0xC0 and up, the first, third, fifth... byte is a
// header and the others are its values; the byte after a stretch of odd
// length is the value of the stretch's last header. Every other byte is a
// literal.
struct CodeBlock {
  std::uint64_t headers = 0;   // run headers, empty runs (0xC0) too
  std::uint64_t literals = 0;  // literals
  // Units whose data bytes are not the background, and units whose data
  // bytes are; empty runs are in neither.
  std::uint64_t content = 0;
  std::uint64_t background = 0;
  // Units that the encoder writes as they stand once the unit before is
  // written (only with CodeUse::kCopy). A unit is not verbatim if its code
  // is not the encoder's (an empty run; a run of one or two of a value below
  // 0xC0) or if the encoder would add it to the run before; a full run of
  // 63 may be followed by more of its value, and two equal literals may
  // stand for a run of two. The first unit is never verbatim.
  std::uint64_t verbatim = 0;
  std::uint32_t start = 0;  // offset from the code handed to classify_code
  std::uint16_t data = 0;   // data bytes the block decodes to
  // Of them, the content units' (only with CodeUse::kScan).
  std::uint16_t content_data = 0;
  // Data bytes before the first content unit and after the last (only
  // with CodeUse::kScan, and only when the block has content and background
  // units).
  std::uint16_t lead = 0;
  std::uint16_t trail = 0;
  std::uint16_t size = 0;  // code bytes, 1 to 64, or more if uniform
  // Runs of 63 of one value: the code "FF v" size / 2 times, in whole
  // blocks of 64 bytes (up to 32 of them, each 32 runs); the masks show the
  // first 64 bytes.
  bool uniform = false;
};

// What classify_code is asked for: the scan wants content and background
// units and lead and trail, the copy wants verbatim units.
enum class CodeUse { kScan, kCopy };

// The largest block count one call fills, and the most blocks of 64 bytes a
// uniform block takes in.
constexpr std::size_t kMaxCodeBlocks = 64;
constexpr std::size_t kMaxUniformBlocks = 32;

// Splits code[0..size), which starts where a unit starts, into blocks of 64
// bytes (63 where a header would be the 64th; a uniform block takes in the
// equal blocks after it) and one shorter block at the end, and classifies
// them; `background` is the byte of background pixels. Stops after
// max_blocks blocks, and before a header whose value byte lies past size;
// returns the number of blocks. The kernel of the run's code path.
inline std::size_t classify_code(const std::uint8_t* code, std::size_t size,
                                 std::uint8_t background, CodeUse use,
                                 CodeBlock* blocks, std::size_t max_blocks) {
  return kernels().classify_code(code, size, background, use, blocks,
                                 max_blocks);
}

// The data bytes a unit starting at code[i] stands for, and its value.
inline std::uint32_t unit_count(const std::uint8_t* code, std::uint64_t headers,
                                unsigned i) {
  return (headers >> i & 1) != 0 ? code[i] & 0x3Fu : 1u;
}
inline std::uint8_t unit_value(const std::uint8_t* code, std::uint64_t headers,
                               unsigned i) {
  return code[i + ((headers >> i) & 1)];
}

// Hands a classified block's runs, in order, to run(value, count, next):
// next is the offset just past the unit's code, `offset` where the block's
// code starts; empty runs are passed over. False as soon as run is.
template <typename Run>
bool for_each_block_run(const CodeBlock& b, const std::uint8_t* code,
                        std::uint64_t offset, Run&& run) {
  if (b.uniform) {
    // Runs of 63 of one value, each code pair in turn.
    for (std::uint32_t k = 0; k < b.size; k += 2) {
      if (!run(code[1], 63u, offset + k + 2)) return false;
    }
    return true;
  }
  for (std::uint64_t units = b.headers | b.literals; units != 0;
       units &= units - 1) {
    const auto i = static_cast<unsigned>(__builtin_ctzll(units));
    const std::uint32_t count = unit_count(code, b.headers, i);
    if (count == 0) continue;  // an empty run
    const unsigned past = i + 1u + static_cast<unsigned>(b.headers >> i & 1);
    if (!run(unit_value(code, b.headers, i), count, offset + past)) {
      return false;
    }
  }
  return true;
}

// Hands the code from the stream's position to a visitor, the way
// RleDecoder::for_each_run hands runs, but a classified block at a time:
//
//   visit.block(b, code, offset)      a block, with where it starts
//   visit.run(value, count, next)     a run whose value byte opened the next
//                                     buffer (count 1 or more)
//   visit.leave_buffer()              the buffer is about to move on: the
//                                     code of the blocks so far goes away
//   visit.end()                       the input has no more bytes
//
// block and run return false to stop. It reads no code byte before a block
// needs it, so a stop leaves the stream where the run-at-a-time decoder
// would have read to at most.
template <typename Visitor>
void for_each_block(ByteReader& in, std::uint8_t background, CodeUse use,
                    Visitor& visit) {
  CodeBlock blocks[kMaxCodeBlocks];
  for (;;) {
    if (!in.fill()) return visit.end();
    const std::uint8_t* p = in.window();
    const std::uint8_t* const e = in.window_end();
    while (p != e) {
      const std::size_t n =
          classify_code(p, static_cast<std::size_t>(e - p), background, use,
                        blocks, kMaxCodeBlocks);
      if (n == 0) break;
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* code = p + blocks[i].start;
        if (!visit.block(blocks[i], code, in.offset_of(code))) {
          in.consume_to(code + blocks[i].size);
          return;
        }
      }
      p += blocks[n - 1].start + blocks[n - 1].size;
    }
    visit.leave_buffer();
    in.consume_to(p);
    if (p == e) continue;
    // The buffer ends with a header; its value opens the next one.
    const std::uint32_t count = *p - 0xC0u;
    in.consume_to(p + 1);
    const int value = in.get();
    if (value < 0) return visit.end();
    if (count != 0 && !visit.run(value, count, in.tell())) return;
  }
}

}  // namespace edgecut

#endif  // EDGECUT_PCX_CODE_SCAN_H_
