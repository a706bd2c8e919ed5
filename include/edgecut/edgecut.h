/* edgecut: crops the white border of a PCX page.
 *
 * The library under the edgecut command: the same crop under the same rules,
 * byte for byte, with the box that -r prints. A page is read from memory or
 * from a file descriptor and written to memory or to a file descriptor;
 * nothing is printed, nothing ends the process, and a failure is a status
 * code with the command's own message for it.
 *
 *   edgecut_options options;
 *   edgecut_options_init(&options);
 *   options.pixels = 1;                                    (edgecut -p)
 *   edgecut_box box;
 *   edgecut_status s = edgecut_crop_fd(in, &options, out, &box);
 *   if (s != EDGECUT_OK) fprintf(stderr, "%s\n", edgecut_status_message(s));
 *
 * Every function may be called from any thread at once. Link with
 * `pkg-config --libs edgecut`, or in CMake find_package(edgecut) and the
 * target edgecut::edgecut (shared) or edgecut::edgecut_static.
 */
#ifndef EDGECUT_EDGECUT_H_
#define EDGECUT_EDGECUT_H_

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define EDGECUT_API __attribute__((visibility("default")))
#else
#define EDGECUT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this header; edgecut_version_number() gives the library's,
 * which may be newer. */
#define EDGECUT_VERSION_MAJOR 0
#define EDGECUT_VERSION_MINOR 1
#define EDGECUT_VERSION_STRING "0.1"
#define EDGECUT_VERSION_NUMBER \
  (EDGECUT_VERSION_MAJOR * 100 + EDGECUT_VERSION_MINOR)

EDGECUT_API unsigned edgecut_version_number(void);
EDGECUT_API const char* edgecut_version_string(void);

/* How a crop ended. Each failure has the text the command prints for it
 * (edgecut_status_message) and the command's exit status
 * (edgecut_status_exit_code). */
typedef enum edgecut_status {
  EDGECUT_OK = 0,
  /* The input descriptor is not open for reading, or is a directory. */
  EDGECUT_CANNOT_OPEN_INPUT = 1,
  /* No page these options crop: not a PCX file, another depth, 8 bits
   * without pixels, 8 bits from a descriptor that cannot seek. */
  EDGECUT_NOT_MONOCHROME = 2,
  EDGECUT_CANNOT_READ_INPUT = 3,
  /* The input and output descriptors are one file. */
  EDGECUT_SAME_FILE = 4,
  /* The data ends before the rows the header names. */
  EDGECUT_TRUNCATED = 5,
  EDGECUT_CANNOT_WRITE_OUTPUT = 6,
  /* The copy of an input that cannot seek could not be made or filled. */
  EDGECUT_CANNOT_WRITE_TEMPORARY = 7,
  EDGECUT_OUT_OF_MEMORY = 8,
  /* A null pointer where one may not be, or an option out of its range. */
  EDGECUT_INVALID_ARGUMENT = 9
} edgecut_status;

/* The command's message for a status, without a line end: "Input file is
 * truncated." An empty string for EDGECUT_OK, NULL for a value that is no
 * status. The text is the library's and lasts as long as the process. */
EDGECUT_API const char* edgecut_status_message(int status);

/* The command's exit status for a status: 0, 2 (not monochrome), 3
 * (truncated) or 255; -1 for a value that is no status. */
EDGECUT_API int edgecut_status_exit_code(int status);

/* The background the crop looks past (-b). */
typedef enum edgecut_background {
  EDGECUT_BACKGROUND_WHITE = 0, /* set bits, the byte 0xFF */
  EDGECUT_BACKGROUND_BLACK = 1, /* clear bits, 0x00 */
  EDGECUT_BACKGROUND_AUTO = 2,  /* the colour of the top-left pixel */
  /* The bit whose entry in the header's 16-colour palette is white, when
   * entries 0 and 1 are pure black and pure white; otherwise white. */
  EDGECUT_BACKGROUND_PALETTE = 3
} edgecut_background;

/* The sides of the box that move in (-s); a side left out keeps the image's
 * edge. */
#define EDGECUT_SIDE_LEFT 1u
#define EDGECUT_SIDE_RIGHT 2u
#define EDGECUT_SIDE_TOP 4u
#define EDGECUT_SIDE_BOTTOM 8u
#define EDGECUT_SIDES_ALL 15u

/* A box in pixels from the image's top-left pixel, as -r and --box write
 * it: WIDTHxHEIGHT+LEFT+TOP. */
typedef struct edgecut_geometry {
  uint32_t width;
  uint32_t height;
  uint32_t left;
  uint32_t top;
} edgecut_geometry;

/* Every option of the command that shapes a crop; edgecut_options_init sets
 * the command's defaults (a byte crop of white, every side). */
typedef struct edgecut_options {
  int pixels;         /* -p: nonzero crops to the pixel */
  int background;     /* -b: an edgecut_background */
  uint32_t margin;    /* -m: 0 to 65535 background pixels */
  uint32_t sides;     /* -s: EDGECUT_SIDE_ bits, at least one */
  uint32_t despeckle; /* -d: 0 to 65535 pixels */
  int ignore_edges;   /* -e: nonzero */
  int box_given;      /* --box: nonzero crops to `box` */
  edgecut_geometry box;
} edgecut_options;

EDGECUT_API void edgecut_options_init(edgecut_options* options);

/* What a crop found, as --json reports it: the box that was, or would be,
 * written (all zero for a page without content, which is written whole),
 * the image's width (8 x BytesPerLine in byte mode, the window with
 * pixels) and height, and whether the page has content. */
typedef struct edgecut_box {
  uint32_t width;
  uint32_t height;
  uint32_t left;
  uint32_t top;
  uint32_t image_width;
  uint32_t image_height;
  int content;
} edgecut_box;

/* The four functions below crop one page under `options` (NULL: the
 * defaults) and, when `box` is not NULL, fill it in (all zero unless the
 * status is EDGECUT_OK).
 *
 * Memory: `input` holds the whole file, input_size bytes. The crop is put
 * in a buffer the library allocates, *output, of *output_size bytes, which
 * the caller frees with edgecut_free; on a failure *output is NULL and
 * *output_size 0. With `output` NULL nothing is written: only the box is
 * found, as by -r.
 *
 * Descriptors: the page starts at the input descriptor's offset. A regular
 * file or a block device at offset 0 is read where it lies; anything else
 * (a pipe, a socket, a terminal, a file read part-way) is first copied, as
 * the command copies its standard input, to an unnamed file under $TMPDIR
 * (or /tmp): only a page of bits, whose header is looked at before anything
 * is copied, and only the data its header names, though a read may take
 * bytes past it. A page of 8 bits from such a descriptor gives
 * EDGECUT_NOT_MONOCHROME, as its palette is found by its place at the end of
 * the file. The input's offset afterwards is unspecified. The crop is
 * written at the output descriptor's offset, as write(2) writes; nothing is
 * truncated or synced, and on a failure part of it may have been written.
 * With a negative output_fd nothing is written, as by -r. No descriptor is
 * closed.
 * A pipe whose reader has gone raises SIGPIPE, as any write(2) to it does,
 * unless the caller ignores that signal. */
EDGECUT_API edgecut_status edgecut_crop_memory(
    const void* input, size_t input_size, const edgecut_options* options,
    void** output, size_t* output_size, edgecut_box* box);
EDGECUT_API edgecut_status edgecut_crop_memory_to_fd(
    const void* input, size_t input_size, const edgecut_options* options,
    int output_fd, edgecut_box* box);
EDGECUT_API edgecut_status edgecut_crop_fd(int input_fd,
                                           const edgecut_options* options,
                                           int output_fd, edgecut_box* box);
EDGECUT_API edgecut_status
edgecut_crop_fd_to_memory(int input_fd, const edgecut_options* options,
                          void** output, size_t* output_size, edgecut_box* box);

/* Frees what edgecut_crop_memory or edgecut_crop_fd_to_memory put in
 * *output; NULL is allowed. */
EDGECUT_API void edgecut_free(void* output);

#ifdef __cplusplus
}
#endif

#endif /* EDGECUT_EDGECUT_H_ */
