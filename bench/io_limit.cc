// The I/O limit for any tool of edgecut's design: read the input twice in
// 64 KiB blocks, as edgecut does, and write an output of a given size, with
// no decoding at all. What the two passes cost beyond this is computation.
//
//   io_limit IN.pcx OUT BYTES
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  std::uint64_t left = std::strtoull(argv[3], nullptr, 10);
  std::FILE* in = std::fopen(argv[1], "rb");
  if (in == nullptr) return 1;
  std::setvbuf(in, nullptr, _IONBF, 0);
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return 1;
  std::setvbuf(out, nullptr, _IONBF, 0);
  std::vector<std::uint8_t> buffer(64 * 1024);
  std::uint64_t seen = 0;
  for (int pass = 0; pass < 2; ++pass) {
    std::fseek(in, 0, SEEK_SET);
    for (;;) {
      const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
      if (n == 0) break;
      seen += n;
      // The second pass writes what it reads, as the copy does.
      const std::size_t w =
          pass == 0 ? 0 : static_cast<std::size_t>(left < n ? left : n);
      if (w != 0 && std::fwrite(buffer.data(), 1, w, out) != w) return 1;
      left -= w;
    }
  }
  // An output larger than what was left to write: the rest from the buffer.
  while (left != 0) {
    const std::size_t w = left < buffer.size() ? left : buffer.size();
    if (std::fwrite(buffer.data(), 1, w, out) != w) return 1;
    left -= w;
  }
  std::fclose(in);
  return std::fclose(out) == 0 && seen != 0 ? 0 : 1;
}
