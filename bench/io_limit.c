/* The I/O limit for any tool of edgecut's design: read the input twice in
 * 64 KiB blocks, as edgecut does, and write an output of a given size, with
 * no decoding at all. What the two passes cost beyond this is computation.
 * Plain C against libc alone, like the floor.
 *
 *   io_limit IN.pcx OUT BYTES
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

enum { kBlock = 64 * 1024 };
static uint8_t buffer[kBlock];

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  uint64_t left = strtoull(argv[3], NULL, 10);
  FILE* in = fopen(argv[1], "rb");
  if (in == NULL) return 1;
  setvbuf(in, NULL, _IONBF, 0);
  FILE* out = fopen(argv[2], "wb");
  if (out == NULL) {
    fclose(in);
    return 1;
  }
  setvbuf(out, NULL, _IONBF, 0);
  uint64_t seen = 0;
  for (int pass = 0; pass < 2; ++pass) {
    fseek(in, 0, SEEK_SET);
    for (;;) {
      const size_t n = fread(buffer, 1, sizeof buffer, in);
      if (n == 0) break;
      seen += n;
      /* The second pass writes what it reads, as the copy does. */
      const size_t w = pass == 0 ? 0 : (size_t)(left < n ? left : n);
      if (w != 0 && fwrite(buffer, 1, w, out) != w) return 1;
      left -= w;
    }
  }
  /* An output larger than what was left to write: the rest from the buffer. */
  while (left != 0) {
    const size_t w = left < sizeof buffer ? (size_t)left : sizeof buffer;
    if (fwrite(buffer, 1, w, out) != w) return 1;
    left -= w;
  }
  fclose(in);
  return fclose(out) == 0 && seen != 0 ? 0 : 1;
}
