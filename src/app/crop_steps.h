#ifndef EDGECUT_APP_CROP_STEPS_H_
#define EDGECUT_APP_CROP_STEPS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/input_source.h"
#include "app/options.h"
#include "app/output_file.h"
#include "app/run_one.h"
#include "crop/page.h"
#include "crop/status.h"
#include "crop/thumbnail.h"
#include "pcx/byte_stream.h"

namespace edgecut {

// The command's parts of a crop that a PCX file and the pages of a DCX file
// share.

// Whether output is the opened input itself, by identity, so that ./x, a
// symbolic link or a hard link to the input counts too; a missing output
// is not the input, nor is any output of an input that was copied aside.
bool names_the_input(const InputSource& input, const std::string& output);

// kSameFile, saying which output is the input.
Status same_file(const std::string& output);

// Opens the output `name` for the crop of `input` as the settings say
// (synced, replacing its input, in place), refusing a standard output that
// was closed and a terminal; a status about the output's name.
Status open_crop_output(OutputFile& file, const std::string& name,
                        const InputSource& input, const Settings& settings);

// The crop's status in the command's words: what a refused header holds,
// where a truncated page's data ends (which reads it again: only when it
// is told), and the output's name for a write that failed.
Status told(Status s, const PageCrop& page, ByteReader& in,
            const std::string* output, bool verbose);

// The thumbnail a page's first pass draws for the review: none without a
// review, nor for a planner that does not draw.
std::unique_ptr<Thumbnail> review_thumbnail(const Settings& settings,
                                            const PagePlanner* planner,
                                            std::uint32_t width,
                                            std::uint32_t height);

// The page as a review shows it, once the first pass has drawn it on
// `picture` (null: no review), with the box and what else the crop found.
PageView page_view(const Thumbnail* picture, const PageCrop& crop);

// The picture's cells for encode_page_png: content in a cell that lies
// wholly outside the box, or that holds a dropped group, is drawn as left
// out, ringed by a halo `halo` cells wide on the background; the rest in its
// grey.
std::vector<std::uint8_t> page_cells(const Thumbnail& picture,
                                     const Geometry& box, std::uint32_t halo);

}  // namespace edgecut

#endif  // EDGECUT_APP_CROP_STEPS_H_
