#ifndef EDGECUT_CROP_PAGE_H_
#define EDGECUT_CROP_PAGE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "crop/crop_rules.h"
#include "crop/status.h"
#include "crop/thumbnail.h"
#include "pcx/byte_stream.h"
#include "pcx/pcx_header.h"

namespace edgecut {

// What the crop of one page came to.
struct PageCrop {
  Status status;
  // The header as read, and how many of its bytes the input had: what a
  // caller tells of a refused page (refused_header, truncation).
  PcxHeader header;
  std::size_t header_size = 0;
  // Once the header is accepted: the page the box is cut from, 8 x
  // BytesPerLine in byte mode and the window in pixel mode; its rows.
  std::uint32_t image_width = 0;
  std::uint32_t image_height = 0;
  // Once the first pass is done: the box that was, or would be, written,
  // and whether the page has content of its own.
  Geometry box;
  bool content = false;
  // A page of bits whose background was found black, where black was not
  // asked for.
  bool black_background = false;
};

// What a caller adds to the crop of a page; each step left alone does
// nothing more.
class PageSteps {
 public:
  virtual ~PageSteps() = default;

  // The header is accepted: anything but ok refuses the page before its
  // first pass (an output that is the input).
  virtual Status accepted(const PcxHeader& /*input_header*/) {
    return Status();
  }
  // A thumbnail of this shape for the first pass to draw the page on as it
  // decodes it, or null for none.
  virtual Thumbnail* thumbnail(std::uint32_t /*width*/,
                               std::uint32_t /*height*/) {
    return nullptr;
  }
  // The first pass: plan_crop, unless the box comes from elsewhere (one box
  // for many pages).
  virtual CropPlan plan(ByteReader& in, const PcxHeader& input_header,
                        const CropRules& rules, Thumbnail* thumbnail) {
    return plan_crop(in, input_header, rules, thumbnail);
  }
  // Where the crop goes, once its box is known: null writes nothing.
  // Anything but ok refuses the page unwritten.
  virtual Status open_output(ByteWriter** out) {
    *out = nullptr;
    return Status();
  }
};

// The crop of one page, the same for the command and the library: reads the
// header at the stream's position (the file's first byte), refuses a page
// the rules do not crop, makes the first pass, and writes the crop to the
// output the steps open, flushed. Whatever makes that output final (a
// rename) is the caller's, once the status is ok.
PageCrop crop_page(ByteReader& in, const CropRules& rules, PageSteps& steps);

// What a refused header holds, in words; `got` is how many of its bytes the
// file had. `deep_refused` says why a page of 8 bits was refused, if it was
// one: ", which only a crop in pixels takes".
std::string refused_header(const PcxHeader& header, std::size_t got,
                           const char* deep_refused);

// Where the data of a truncated page ends, counted from its first data
// byte: "the data ends in row R of ROWS". Reads the input once more, from
// the first code byte; only for a page already refused.
std::string truncation(ByteReader& in, const PcxHeader& header);

}  // namespace edgecut

#endif  // EDGECUT_CROP_PAGE_H_
