// The scalar floor for any tool of edgecut's design: read the file twice in
// 64 KiB blocks, as edgecut does, and decode the run-length code in one tight
// loop per block, counting the data bytes that are not white. A literal (a
// code byte below 0xC0) is one step and never white; a run header is one step
// together with its value byte. Only a header in a block's last byte, whose
// value opens the next block, is handled outside the loop. It writes nothing
// and keeps no box.
//
//   floor IN.pcx
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// What a block leaves to the next: the count of a header whose value byte is
// the next block's first.
struct Carry {
  bool header = false;
  std::uint32_t count = 0;
};

// Adds the non-white data bytes of one block to *non_white.
void decode_block(const std::uint8_t* p, const std::uint8_t* end, Carry* carry,
                  std::uint64_t* non_white) {
  std::uint64_t n = *non_white;
  if (carry->header) {
    if (*p != 0xFF) n += carry->count;
    ++p;
    carry->header = false;
  }
  // Every header before the last byte has its value in this block.
  const std::uint8_t* const last = end - 1;
  while (p < last) {
    const std::uint32_t c = *p;
    if (c < 0xC0) {
      ++n;
      ++p;
      continue;
    }
    n += p[1] == 0xFF ? 0 : c - 0xC0;
    p += 2;
  }
  if (p == last) {
    const std::uint32_t c = *p;
    if (c < 0xC0) {
      ++n;
    } else {
      carry->header = true;
      carry->count = c - 0xC0;
    }
  }
  *non_white = n;
}

// One pass over the code from offset 128; returns the non-white byte count.
std::uint64_t decode_pass(std::FILE* f, std::vector<std::uint8_t>& buffer) {
  std::fseek(f, 128, SEEK_SET);
  std::uint64_t non_white = 0;
  Carry carry;
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
    if (n == 0) break;
    decode_block(buffer.data(), buffer.data() + n, &carry, &non_white);
  }
  return non_white;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::FILE* f = std::fopen(argv[1], "rb");
  if (f == nullptr) return 1;
  std::setvbuf(f, nullptr, _IONBF, 0);
  std::vector<std::uint8_t> buffer(64 * 1024);
  const std::uint64_t a = decode_pass(f, buffer);
  const std::uint64_t b = decode_pass(f, buffer);
  std::fclose(f);
  return a == b ? 0 : 1;
}
