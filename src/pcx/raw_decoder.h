#ifndef EDGECUT_PCX_RAW_DECODER_H_
#define EDGECUT_PCX_RAW_DECODER_H_

#include <cstdint>

#include "pcx/byte_stream.h"
#include "pcx/rle_decoder.h"

namespace edgecut {

// Rows stored without code (Encoding 0): every byte is a data byte. It reads
// like RleDecoder, so a pass takes either: each stretch of equal bytes is
// handed out as one run, and the state is what is left of the run before the
// stream's position.
class RawDecoder {
 public:
  using State = RleDecoder::State;
  using Step = RleDecoder::Step;

  explicit RawDecoder(ByteReader& input) : in(input) {}

  void reset() { run_remaining = 0; }

  State state() const { return State{run_value, run_remaining}; }
  void set_state(const State& s) {
    run_value = s.run_value;
    run_remaining = s.run_remaining;
  }

  // The next data byte, or -1 for ever once the input is exhausted.
  ByteValue next() {
    if (run_remaining != 0) {
      --run_remaining;
      return run_value;
    }
    return in.get();
  }

  // As RleDecoder::for_each_run: next_offset is just past the run's bytes.
  template <typename Visit>
  void for_each_run(Visit&& visit) {
    if (run_remaining != 0) {
      const Step step =
          visit(run_value, std::uint32_t{run_remaining}, in.tell());
      run_remaining = static_cast<std::uint16_t>(run_remaining - step.taken);
      if (!step.more || run_remaining != 0) return;
    }
    for (;;) {
      if (!in.fill()) {
        run_value = -1;
        run_remaining = 0;
        visit(-1, 1, in.tell());
        return;
      }
      const std::uint8_t* p = in.window();
      const std::uint8_t* const e = in.window_end();
      do {
        const std::uint8_t value = *p;
        // What a visitor leaves of a run must fit the state's 16 bits.
        const std::uint8_t* const cap = e - p > 0xFFFF ? p + 0xFFFF : e;
        const std::uint8_t* q = p + 1;
        while (q != cap && *q == value) ++q;
        const auto count = static_cast<std::uint32_t>(q - p);
        p = q;
        const Step step = visit(ByteValue{value}, count, in.offset_of(p));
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
  ByteReader& in;
  ByteValue run_value = -1;
  std::uint16_t run_remaining = 0;
};

}  // namespace edgecut

#endif  // EDGECUT_PCX_RAW_DECODER_H_
