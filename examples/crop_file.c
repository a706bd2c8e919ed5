/* Crops IN.pcx into OUT.pcx through the edgecut library, as `edgecut IN.pcx
 * OUT.pcx` does (with -p, to the pixel), and prints the box as `edgecut -r`
 * prints it: WIDTHxHEIGHT+LEFT+TOP IN.pcx. A failure prints the command's
 * message and ends with its exit status.
 *
 *   crop_file [-p] IN.pcx OUT.pcx
 *
 * Build it against an installed library with CMake (examples/CMakeLists.txt)
 * or with pkg-config:
 *
 *   cc crop_file.c $(pkg-config --cflags --libs edgecut) -o crop_file
 */
#define _POSIX_C_SOURCE 200809L

#include <edgecut/edgecut.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static int fail(edgecut_status status) {
  puts(edgecut_status_message(status));
  return edgecut_status_exit_code(status);
}

int main(int argc, char** argv) {
  edgecut_options options;
  edgecut_options_init(&options);
  int first = 1;
  if (argc > 1 && strcmp(argv[1], "-p") == 0) {
    options.pixels = 1;
    first = 2;
  }
  if (argc - first != 2) {
    fputs("usage: crop_file [-p] IN.pcx OUT.pcx\n", stderr);
    return 255;
  }
  const char* in_name = argv[first];
  const char* out_name = argv[first + 1];

  const int in = open(in_name, O_RDONLY);
  if (in < 0) return fail(EDGECUT_CANNOT_OPEN_INPUT);
  /* Not truncated before the crop: the library refuses an output that is
   * the input, which must then still be whole. */
  int created = 1;
  int out = open(out_name, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (out < 0 && errno == EEXIST) {
    created = 0;
    out = open(out_name, O_WRONLY);
  }
  if (out < 0) {
    close(in);
    return fail(EDGECUT_CANNOT_WRITE_OUTPUT);
  }

  edgecut_box box;
  edgecut_status status = edgecut_crop_fd(in, &options, out, &box);
  close(in);
  /* What stood there before may be longer than the crop. */
  if (status == EDGECUT_OK) {
    const off_t end = lseek(out, 0, SEEK_CUR);
    if (end < 0 || ftruncate(out, end) != 0) {
      status = EDGECUT_CANNOT_WRITE_OUTPUT;
    }
  }
  if (close(out) != 0 && status == EDGECUT_OK) {
    status = EDGECUT_CANNOT_WRITE_OUTPUT;
  }
  if (status != EDGECUT_OK) {
    if (created) unlink(out_name);
    return fail(status);
  }
  printf("%lux%lu+%lu+%lu %s\n", (unsigned long)box.width,
         (unsigned long)box.height, (unsigned long)box.left,
         (unsigned long)box.top, in_name);
  return 0;
}
