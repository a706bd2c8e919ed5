/* What the kernel alone takes to put a batch's outputs in place: FILES new
 * files of BYTES bytes each, written on THREADS threads as edgecut writes a
 * new output (a nameless file in the target folder, written in 64 KiB
 * pieces, then linked under its name). Into one folder, as a batch writes,
 * or with `apart` one folder per thread (made first): the difference is what
 * the threads spend waiting for the one folder, whose every new name is
 * added under its lock. Plain C against libc alone, like the floors.
 *
 *   dir_writes DIR THREADS FILES BYTES [apart]
 *
 * Prints the wall milliseconds from the first thread's start to the last
 * one's end.
 */
#include <fcntl.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { kPiece = 64 * 1024, kMaxThreads = 256 };

static long files;
static long bytes;
static atomic_long next_file;
static atomic_int failed;
static const char piece[kPiece];

/* A thread and the folder it writes into. */
struct worker {
  pthread_t thread;
  int folder;
};

/* Writes digits of v, at least `width` of them, at p; returns their end. */
static char* put_number(char* p, unsigned long v, int width) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = (char)('0' + v % 10);
    v /= 10;
  } while (v != 0 || n < width);
  while (n > 0) *p++ = digits[--n];
  return p;
}

/* Copies s, its end included, to p. */
static void put_text(char* p, const char* s) {
  while ((*p++ = *s++) != '\0') {
  }
}

static int write_one(int folder, long i) {
  char name[40] = "page";
  char* end = put_number(name + 4, (unsigned long)i, 6);
  put_text(end, ".pcx");
  struct stat st;
  /* As edgecut, which looks at the name first. */
  if (fstatat(folder, name, &st, 0) == 0) return 1;
  const int fd = openat(folder, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, 0644);
  if (fd < 0) return 1;
  for (long left = bytes; left > 0; left -= kPiece) {
    const size_t n = (size_t)(left < kPiece ? left : kPiece);
    if (write(fd, piece, n) != (ssize_t)n) {
      close(fd);
      return 1;
    }
  }
  char proc[40] = "/proc/self/fd/";
  put_text(put_number(proc + 14, (unsigned long)fd, 1), "");
  const int linked =
      linkat(AT_FDCWD, proc, folder, name, AT_SYMLINK_FOLLOW) == 0;
  return close(fd) != 0 || !linked;
}

static void* work(void* arg) {
  const struct worker* w = arg;
  for (long i = atomic_fetch_add(&next_file, 1); i < files;
       i = atomic_fetch_add(&next_file, 1)) {
    if (write_one(w->folder, i)) atomic_store(&failed, 1);
  }
  return NULL;
}

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
  if (argc != 5 && !(argc == 6 && strcmp(argv[5], "apart") == 0)) return 2;
  const long threads = strtol(argv[2], NULL, 10);
  files = strtol(argv[3], NULL, 10);
  bytes = strtol(argv[4], NULL, 10);
  const int apart = argc == 6;
  if (threads < 1 || threads > kMaxThreads || files < 1 || bytes < 0) return 2;
  const int dir = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return 1;
  static struct worker workers[kMaxThreads];
  for (long t = 0; t < threads; ++t) {
    workers[t].folder = dir;
    if (!apart) continue;
    char name[24] = "t";
    put_text(put_number(name + 1, (unsigned long)t, 3), "");
    if (mkdirat(dir, name, 0755) != 0) return 1;
    workers[t].folder = openat(dir, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (workers[t].folder < 0) return 1;
  }
  const double start = now_ms();
  for (long t = 0; t < threads; ++t) {
    if (pthread_create(&workers[t].thread, NULL, work, &workers[t]) != 0) {
      return 1;
    }
  }
  for (long t = 0; t < threads; ++t) pthread_join(workers[t].thread, NULL);
  const double end = now_ms();
  printf("%.2f\n", end - start);
  return atomic_load(&failed) ? 1 : 0;
}
