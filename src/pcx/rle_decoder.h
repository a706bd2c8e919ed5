#ifndef EDGECUT_PCX_RLE_DECODER_H_
#define EDGECUT_PCX_RLE_DECODER_H_

#include <cstdint>

#include "pcx/byte_stream.h"

namespace edgecut {

// One byte of image data, 0 to 255, or -1: out of the decoder it means the
// input has no more bytes, into the encoder it ends a row.
using ByteValue = int;

// The run-length code of PCX image data, as code bytes:
//
//   0x00..0xBF  one data byte of that value
//   0xC0..0xFF  run header: the low six bits are a count, and the next code
//               byte, whatever it holds, is the value repeated count times
//
// A count of 0 is an empty run: its value byte is read and yields nothing.
// Rows are not marked; a reader cuts rows by counting BytesPerLine bytes, so
// a run may go on from the end of one row into the next.
//
// next() hands out one data byte, take() many equal ones at once; both read
// the same state and may be mixed. Neither reads a code byte before it is
// needed, so the stream stands just past the code of the current run.
class RleDecoder {
 public:
  // Enough to go on decoding from a saved stream offset.
  struct State {
    ByteValue run_value = -1;
    std::uint16_t run_remaining = 0;  // copies still due
  };

  // Up to some number of copies of one data byte; value -1 at the end.
  struct Run {
    ByteValue value;
    std::uint32_t count;
  };

  explicit RleDecoder(ByteReader& input) : in(input) {}

  // Drops what is left of a run, so the next byte starts from a code byte.
  void reset() { run_remaining = 0; }

  State state() const { return State{run_value, run_remaining}; }
  void set_state(const State& s) {
    run_value = s.run_value;
    run_remaining = s.run_remaining;
  }

  // The next data byte, or -1 for ever once the input is exhausted.
  ByteValue next() {
    if (run_remaining == 0) fetch();
    --run_remaining;
    return run_value;
  }

  // At most max (1 or more) copies of the next data byte: a literal gives
  // one, a run what is left of it. At the end: value -1.
  Run take(std::uint32_t max) {
    if (run_remaining == 0) fetch();
    const std::uint32_t n = run_remaining < max ? run_remaining : max;
    run_remaining = static_cast<std::uint16_t>(run_remaining - n);
    return Run{run_value, n};
  }

 private:
  // Reads the code of the next run, skipping empty ones.
  void fetch() {
    for (;;) {
      run_value = in.get();
      if (run_value < 0xC0) {  // a data byte, or -1
        run_remaining = 1;
        return;
      }
      const int count = run_value - 0xC0;
      run_value = in.get();
      if (count != 0 || run_value < 0) {  // an empty run cut off ends it all
        run_remaining = static_cast<std::uint16_t>(count != 0 ? count : 1);
        return;
      }
    }
  }

  ByteReader& in;
  ByteValue run_value = -1;
  std::uint16_t run_remaining = 0;
};

}  // namespace edgecut

#endif  // EDGECUT_PCX_RLE_DECODER_H_
