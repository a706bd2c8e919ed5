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
// next() hands out one data byte; for_each_run() hands whole runs to a
// visitor, walking the reader's buffer in a tight loop. Both keep the same
// state and may be mixed. Neither reads a code byte before it is needed, so
// the stream stands just past the code of the current run.
class RleDecoder {
 public:
  // Enough to go on decoding from a saved stream offset.
  struct State {
    ByteValue run_value = -1;
    std::uint16_t run_remaining = 0;  // copies still due
  };

  // What a visitor did with a run: how many of its bytes it took, and
  // whether it wants more runs.
  struct Step {
    std::uint32_t taken;
    bool more;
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

  // Calls visit(value, count, next_offset) for each run of count (1 or more)
  // copies of a data byte, beginning with what is left of the current run;
  // next_offset is the stream offset just past the run's code. The loop goes
  // on while the visitor takes the whole run and asks for more; what it does
  // not take stays due. At the end of the input it calls visit(-1, 1, ...)
  // once and stops.
  template <typename Visit>
  void for_each_run(Visit&& visit) {
    if (run_remaining != 0) {
      const Step step =
          visit(run_value, std::uint32_t{run_remaining}, in.tell());
      run_remaining = static_cast<std::uint16_t>(run_remaining - step.taken);
      if (!step.more || run_remaining != 0) return;
    }
    for (;;) {
      if (!in.fill()) return at_end(visit);
      const std::uint8_t* p = in.window();
      const std::uint8_t* e = in.window_end();
      do {
        int value = *p++;
        std::uint32_t count = 1;
        if (value >= 0xC0) {
          count = static_cast<std::uint32_t>(value - 0xC0);
          if (p != e) {
            value = *p++;
          } else {  // the value byte is in the next block
            in.consume_to(p);
            value = in.get();
            if (value < 0) return at_end(visit);
            p = in.window();
            e = in.window_end();
          }
          if (count == 0) continue;  // an empty run
        }
        const Step step = visit(value, count, in.offset_of(p));
        if (!step.more || step.taken != count) {
          in.consume_to(p);
          run_value = value;
          run_remaining = static_cast<std::uint16_t>(count - step.taken);
          return;
        }
      } while (p != e);
      in.consume_to(p);
    }
  }

 private:
  // The end of the input: the next call reads again and finds it too.
  template <typename Visit>
  void at_end(Visit& visit) {
    run_value = -1;
    run_remaining = 0;
    visit(-1, 1, in.tell());
  }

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
