#ifndef EDGECUT_CROP_FIRST_PASS_H_
#define EDGECUT_CROP_FIRST_PASS_H_

#include <cstdint>

#include "crop/crop.h"
#include "pcx/byte_stream.h"
#include "pcx/data_decoder.h"
#include "pcx/pcx_header.h"
#include "pcx/rle_decoder.h"

namespace edgecut {

// Runs a first pass over all the data from the stream's position (the first
// code byte) and returns its result(), as for_each_data hands the data on.
// make(start) builds the pass's visitor (run, block, leave_buffer, end, as
// for_each_block calls them) from the data's start, with the stream's offset
// filled in. Rows without bytes, or no rows, have no data: then the result is
// empty.
template <typename Make>
auto first_pass(ByteReader& in, const PcxHeader& input_header,
                std::uint8_t background, Make make) {
  RowStart start = data_start(input_header);
  if (input_header.BytesPerLine() == 0 ||
      input_header.Ymin() > input_header.Ymax()) {
    decltype(make(start).result()) none;
    none.first_row_start = start;
    return none;
  }
  // The data starts at a code byte, with no run under way.
  start.offset = in.tell();
  start.state = RleDecoder::State{};
  auto scan = make(start);
  // Stopping at the data's end refuses at once a header that names
  // billions of bytes over a file that holds none of them.
  for_each_data(in, input_header, start.state, background, CodeUse::kScan,
                scan);
  return scan.result();
}

}  // namespace edgecut

#endif  // EDGECUT_CROP_FIRST_PASS_H_
