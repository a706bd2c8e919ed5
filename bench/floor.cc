// The floor for any tool of edgecut's design: read the file twice in large
// blocks and decode the run-length code, a run in one step, counting
// non-white data bytes. It writes nothing and keeps no box.
//
//   floor IN.pcx
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// One pass over the code from offset 128; returns the non-white byte count.
std::uint64_t decode_pass(std::FILE* f, std::vector<unsigned char>& buffer) {
  std::fseek(f, 128, SEEK_SET);
  std::uint64_t non_white = 0;
  int pending_count = -1;  // >= 0: a run header was read, its value is next
  for (;;) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
    if (n == 0) break;
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned c = buffer[i];
      if (pending_count >= 0) {
        if (c != 0xFF) non_white += static_cast<unsigned>(pending_count);
        pending_count = -1;
      } else if (c >= 0xC0) {
        pending_count = static_cast<int>(c - 0xC0);
      } else {
        ++non_white;
      }
    }
  }
  return non_white;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::FILE* f = std::fopen(argv[1], "rb");
  if (f == nullptr) return 1;
  std::setvbuf(f, nullptr, _IONBF, 0);
  std::vector<unsigned char> buffer(64 * 1024);
  const std::uint64_t a = decode_pass(f, buffer);
  const std::uint64_t b = decode_pass(f, buffer);
  std::fclose(f);
  return a == b ? 0 : 1;
}
