// The block loop of the classifier, written once for every path. Each of
// code_scan_plain.cc, code_scan_sse2.cc and code_scan_avx2.cc includes it
// inside its own unnamed namespace, after defining its primitives:
//
//   EDGECUT_TARGET             what its functions are built for (or nothing)
//   Block, load(p)             64 code bytes from p
//   Broadcast, broadcast(c)    a byte as the compares want it
//   Pattern, full_runs(v)      the code "FF v" 32 times, v from the block
//   repeats(v, pattern)        the block is that code
//   byte_masks<kUse>(v, bg)    the ByteMasks of a block
//   sum_counts(v, bits)        the run counts (low six bits) of those bytes
//   count_bits(bits)           the number of bits set
//
// and needs code_kernels.h and <cstring> before that namespace.
#ifndef EDGECUT_PCX_CODE_SCAN_GENERIC_H_
#define EDGECUT_PCX_CODE_SCAN_GENERIC_H_

// The data bytes of the units in `units` of a classified block.
EDGECUT_TARGET inline std::uint16_t data_of(const Block& v, const CodeBlock& b,
                                            std::uint64_t units) {
  return static_cast<std::uint16_t>(sum_counts(v, b.headers & units) +
                                    count_bits(b.literals & units));
}

// Classifies the first n bytes of v into *b (all but start).
template <CodeUse kUse>
__attribute__((always_inline)) EDGECUT_TARGET inline void classify_block(
    const Block& v, Broadcast background, unsigned n, CodeBlock* b) {
  classify_bits(byte_masks<kUse>(v, background), n, kUse, b);
  b->data = data_of(v, *b, ~std::uint64_t{0});
  b->content_data = 0;
  if (kUse == CodeUse::kScan && b->content != 0) {
    b->content_data = b->background != 0 ? data_of(v, *b, b->content) : b->data;
  }
  if (kUse == CodeUse::kScan && b->content != 0 && b->background != 0) {
    b->lead = data_of(v, *b, before_first(b->content));
    b->trail = data_of(v, *b, after_last(b->content));
  }
}

template <CodeUse kUse>
EDGECUT_TARGET std::size_t classify_blocks(const std::uint8_t* code,
                                           std::size_t size,
                                           std::uint8_t background,
                                           CodeBlock* blocks,
                                           std::size_t max_blocks) {
  const Broadcast bg = broadcast(background);
  std::size_t at = 0;
  std::size_t count = 0;
  while (count < max_blocks && size - at >= 64) {
    const std::uint8_t* p = code + at;
    const Block v = load(p);
    CodeBlock& b = blocks[count++];
    b.start = static_cast<std::uint32_t>(at);
    const Pattern pattern = full_runs(v);
    if (repeats(v, pattern)) {
      // The equal blocks after it join it.
      unsigned equal = 1;
      while (equal < kMaxUniformBlocks && size - at >= 64 * (equal + 1) &&
             repeats(load(p + 64 * equal), pattern)) {
        ++equal;
      }
      classify_uniform(p[1], background, kUse, equal, &b);
    } else {
      classify_block<kUse>(v, bg, 64, &b);
    }
    at += b.size;
  }
  if (count < max_blocks && at < size) {
    // The last bytes, copied so that no load reads past the code.
    alignas(64) std::uint8_t tail[64] = {};
    const auto n = static_cast<unsigned>(size - at);
    std::memcpy(tail, code + at, n);
    CodeBlock& b = blocks[count];
    b.start = static_cast<std::uint32_t>(at);
    classify_block<kUse>(load(tail), bg, n, &b);
    if (b.size != 0) ++count;  // else only a header, its value still to come
  }
  return count;
}

EDGECUT_TARGET inline std::size_t classify_for(const std::uint8_t* code,
                                               std::size_t size,
                                               std::uint8_t background,
                                               CodeUse use, CodeBlock* blocks,
                                               std::size_t max_blocks) {
  return use == CodeUse::kScan
             ? classify_blocks<CodeUse::kScan>(code, size, background, blocks,
                                               max_blocks)
             : classify_blocks<CodeUse::kCopy>(code, size, background, blocks,
                                               max_blocks);
}

#endif  // EDGECUT_PCX_CODE_SCAN_GENERIC_H_
