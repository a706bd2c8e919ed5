/* The scalar floor for any tool of edgecut's design: read the file twice in
 * 64 KiB blocks, as edgecut does, and decode the run-length code in one tight
 * loop per block, counting the data bytes that are not white. A literal (a
 * code byte below 0xC0) is one step and never white; a run header is one step
 * together with its value byte. Only a header in a block's last byte, whose
 * value opens the next block, is handled outside the loop. It writes nothing
 * and keeps no box. Plain C against libc alone, so that its start is the least
 * a process pays.
 *
 *   floor IN.pcx
 */
#include <stdint.h>
#include <stdio.h>

/* What a block leaves to the next: the count of a header whose value byte is
 * the next block's first. */
struct carry {
  int header;
  uint32_t count;
};

/* Adds the non-white data bytes of one block to *non_white. */
static void decode_block(const uint8_t* p, const uint8_t* end,
                         struct carry* carry, uint64_t* non_white) {
  uint64_t n = *non_white;
  if (carry->header) {
    if (*p != 0xFF) n += carry->count;
    ++p;
    carry->header = 0;
  }
  /* Every header before the last byte has its value in this block. */
  const uint8_t* const last = end - 1;
  while (p < last) {
    const uint32_t c = *p;
    if (c < 0xC0) {
      ++n;
      ++p;
      continue;
    }
    n += p[1] == 0xFF ? 0 : c - 0xC0;
    p += 2;
  }
  if (p == last) {
    const uint32_t c = *p;
    if (c < 0xC0) {
      ++n;
    } else {
      carry->header = 1;
      carry->count = c - 0xC0;
    }
  }
  *non_white = n;
}

enum { kBlock = 64 * 1024 };
static uint8_t buffer[kBlock];

/* One pass over the code from offset 128; returns the non-white byte count. */
static uint64_t decode_pass(FILE* f) {
  fseek(f, 128, SEEK_SET);
  uint64_t non_white = 0;
  struct carry carry = {0, 0};
  for (;;) {
    const size_t n = fread(buffer, 1, sizeof buffer, f);
    if (n == 0) break;
    decode_block(buffer, buffer + n, &carry, &non_white);
  }
  return non_white;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  FILE* f = fopen(argv[1], "rb");
  if (f == NULL) return 1;
  setvbuf(f, NULL, _IONBF, 0);
  const uint64_t a = decode_pass(f);
  const uint64_t b = decode_pass(f);
  fclose(f);
  return a == b ? 0 : 1;
}
