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
class RleDecoder {
 public:
  explicit RleDecoder(ByteReader& input) : in(input) {}

  // Drops what is left of a run, so the next byte starts from a code byte.
  void reset() { run_remaining = 0; }

  // The next data byte, or -1 for ever once the input is exhausted. Never
  // reads a code byte before it is needed.
  ByteValue next() {
    if (run_remaining != 0) {
      --run_remaining;
      return run_value;
    }
    for (;;) {
      run_value = in.get();
      if (run_value < 0xC0) return run_value;  // a data byte, or -1
      const int count = run_value - 0xC0;
      run_value = in.get();
      if (count != 0) {
        run_remaining = static_cast<std::uint16_t>(count - 1);
        return run_value;
      }
      if (run_value < 0) return -1;  // an empty run cut off by the end
    }
  }

 private:
  ByteReader& in;
  ByteValue run_value = -1;
  std::uint16_t run_remaining = 0;  // copies still due after the last one
};

}  // namespace edgecut

#endif  // EDGECUT_PCX_RLE_DECODER_H_
