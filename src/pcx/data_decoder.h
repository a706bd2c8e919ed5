#ifndef EDGECUT_PCX_DATA_DECODER_H_
#define EDGECUT_PCX_DATA_DECODER_H_

// The image data after the header, whatever its Encoding: the only place
// outside the decoders themselves that reads it. Run-length code is read a
// classified block at a time where the code path has a classifier, else, and
// for rows stored without code, a run at a time.

#include <cstdint>

#include "pcx/byte_stream.h"
#include "pcx/code_scan.h"
#include "pcx/pcx_header.h"
#include "pcx/raw_decoder.h"
#include "pcx/rle_decoder.h"

namespace edgecut {

// Calls use(decoder) with the decoder the header's Encoding asks for, in the
// given state at the stream's position: a RawDecoder or an RleDecoder, which
// read alike.
template <typename Use>
auto with_data_decoder(ByteReader& in, const PcxHeader& header,
                       const RleDecoder::State& state, Use&& use) {
  if (row_coding(header) == RowCoding::kRaw) {
    RawDecoder raw(in);
    raw.set_state(state);
    return use(raw);
  }
  RleDecoder rle(in);
  rle.set_state(state);
  return use(rle);
}

// Hands the data from the stream's position, in `state`, to a visitor, as
// for_each_block (code_scan.h) calls it: visit.run(value, count, next) for
// each run of a data byte (count 1 or more; next the offset just past its
// code), and on the block path visit.block(b, code, offset) for classified
// blocks and visit.leave_buffer() before the buffer moves on; visit.end()
// once the data ends. Either of run and block returns false to stop.
template <typename Visitor>
void for_each_data(ByteReader& in, const PcxHeader& header,
                   const RleDecoder::State& state, std::uint8_t background,
                   CodeUse use, Visitor& visit) {
  if (row_coding(header) == RowCoding::kRunLength &&
      code_path() != CodePath::kPlain) {
    // What is left of the run the stream stands in, then blocks.
    if (state.run_remaining != 0) {
      if (state.run_value < 0) return visit.end();
      if (!visit.run(state.run_value, state.run_remaining, in.tell())) return;
    }
    return for_each_block(in, background, use, visit);
  }
  with_data_decoder(in, header, state, [&](auto& decoder) {
    decoder.for_each_run([&](ByteValue value, std::uint32_t count,
                             std::uint64_t next) -> RleDecoder::Step {
      if (value < 0) {
        visit.end();
        return {0, false};
      }
      return {count, visit.run(value, count, next)};
    });
  });
}

}  // namespace edgecut

#endif  // EDGECUT_PCX_DATA_DECODER_H_
