#ifndef EDGECUT_PCX_SINGLE_CODE_H_
#define EDGECUT_PCX_SINGLE_CODE_H_

// The code of data bytes that are each a run of one, eight at a time: most
// of a busy page (a random one has a run a byte), where the encoder and
// decoder otherwise take a unit at a time. Each byte is a literal, or the
// header 0xC1 and itself where it would read as a header; no run of two or
// more is in such a stretch. These take a byte shuffle, which only the AVX2
// path has: elsewhere there is no such coder, and the callers keep their
// unit-at-a-time loops.

#include <cstddef>
#include <cstdint>

namespace edgecut {

// Codes 16 bytes at a time of p[0..n) from the start, while every byte of
// those 16 differs from the next one (p[16] for the last), and while the code
// of 16 more still fits below `limit`, which it writes up to 32 bytes at a
// time from `out`. Returns the data bytes it coded (a multiple of 16, always
// less than n) and sets *end past their code.
using SinglesCoder = std::size_t (*)(const std::uint8_t* p, std::size_t n,
                                     std::uint8_t* out,
                                     const std::uint8_t* limit,
                                     std::uint8_t** end);

// Decodes a classified block of 63 or 64 code bytes (64 readable) whose run
// headers, `headers`, are all 0xC1: the block's data bytes, its code but
// for the headers, go to `out`, with up to 8 bytes written past them.
// False, and nothing written, when a header is any other.
using SinglesDecoder = bool (*)(const std::uint8_t* code, std::uint64_t headers,
                                unsigned size, std::uint8_t* out);

// The code path's coder and decoder, or null where it has none.
SinglesCoder singles_coder();
SinglesDecoder singles_decoder();

#if defined(__x86_64__)
namespace avx2 {
std::size_t code_singles(const std::uint8_t* p, std::size_t n,
                         std::uint8_t* out, const std::uint8_t* limit,
                         std::uint8_t** end);
bool decode_singles(const std::uint8_t* code, std::uint64_t headers,
                    unsigned size, std::uint8_t* out);
}  // namespace avx2
#endif

}  // namespace edgecut

#endif  // EDGECUT_PCX_SINGLE_CODE_H_
