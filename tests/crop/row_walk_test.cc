/*
 * Checks how a walk over rows of fixed width splits runs, on a small grid of three rows of 4
 * bytes. One test sends a run through across_rows, writes down each callback as text and compares
 * that string and the state left behind, so the order of the callbacks counts as much as their
 * numbers. The other moves the same kind of walk with advance, which has no callbacks and reports
 * only how far it got. Both set the column by hand after construction to start inside a row.
 */
#include "crop/row_walk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace edgecut {
namespace {

// Rows of 4 bytes, rows 2 to 4 of the data.
constexpr std::uint32_t kRowBytes = 4;
constexpr std::uint32_t kFirstRow = 2;
constexpr std::uint32_t kLastRow = 4;

// What one run did to the walk: the pieces and row ends it gave, in order
// ("1+3" a piece of 3 bytes from column 1, "|" a row end, "r3:2" the next
// row's start with 2 copies still due), where it left the walk, and the
// copies the last row did not reach.
struct Walked {
  std::string events;
  bool more;
  std::uint32_t row;
  std::uint32_t column;
  bool done;
  std::uint32_t left_over;
};

Walked walk_run(std::uint32_t column, std::uint32_t count) {
  RowWalk walk(kRowBytes, kFirstRow, kLastRow);
  // A new walk stands in kFirstRow, so a run begins in row 2, at the column asked for.
  walk.column = column;
  std::string events;
  // The 7 and the 0 are the same for each case and do not show in the events.
  const bool more = walk.across_rows(
      7, count, 0,
      [&](std::uint32_t at, std::uint32_t n) {
        events += std::to_string(at) + "+" + std::to_string(n) + " ";
      },
      [&] { events += "| "; },
      [&](const RowStart& start) {
        events += "r" + std::to_string(start.row) + ":" +
                  std::to_string(start.state.run_remaining) + " ";
      });
  return {events, more, walk.row, walk.column, walk.done, walk.left_over};
}

TEST(RowWalk, ARunIsCutAtEveryRowEndItReachesAndStopsAfterTheLastRow) {
  struct Case {
    const char* name;
    std::uint32_t column, count;
    Walked want;
  };
  // Take 9 copies from column 1: 3 end row 2, so row 3 starts with 6 due; 4 fill it, so row 4
  // starts with 2 due and the walk stops at its column 2. The last row's end gives "|" but no new
  // start, and the walk stays at row 4, column 4. Of 20 copies from column 0, 12 fit and 8 are
  // left over.
  const Case kCases[] = {
      {"inside the row", 1, 2, {"1+2 ", true, 2, 3, false, 0}},
      {"up to the row's end", 1, 3, {"1+3 | r3:0 ", true, 3, 0, false, 0}},
      {"into the next row", 1, 5, {"1+3 | r3:2 0+2 ", true, 3, 2, false, 0}},
      {"over a whole row",
       1,
       9,
       {"1+3 | r3:6 0+4 | r4:2 0+2 ", true, 4, 2, false, 0}},
      {"to the last row's end",
       1,
       11,
       {"1+3 | r3:8 0+4 | r4:4 0+4 | ", false, 4, 4, true, 0}},
      {"past the last row's end",
       0,
       20,
       {"0+4 | r3:16 0+4 | r4:12 0+4 | ", false, 4, 4, true, 8}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    const Walked got = walk_run(k.column, k.count);
    EXPECT_EQ(k.want.events, got.events);
    EXPECT_EQ(k.want.more, got.more);
    EXPECT_EQ(k.want.row, got.row);
    EXPECT_EQ(k.want.column, got.column);
    EXPECT_EQ(k.want.done, got.done);
    EXPECT_EQ(k.want.left_over, got.left_over);
  }
}

TEST(RowWalk, AdvanceStepsOverRowEndsInOneStep) {
  struct Case {
    const char* name;
    std::uint32_t column, count;
    RowWalk::Moved moved;
    std::uint32_t row, column_after;
  };
  // From column 1, 10 bytes reach 11 = 2 x 4 + 3, so two rows on at column 3; 11 bytes reach 12,
  // the end of the three rows, which is already kDone.
  const Case kCases[] = {
      {"inside the row", 1, 2, RowWalk::Moved::kSameRow, 2, 3},
      {"up to the row's end", 1, 3, RowWalk::Moved::kNextRow, 3, 0},
      {"two rows on", 1, 10, RowWalk::Moved::kNextRow, 4, 3},
      {"to the last row's end", 1, 11, RowWalk::Moved::kDone, 2, 1},
      {"far past it", 0, 400, RowWalk::Moved::kDone, 2, 0},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    RowWalk walk(kRowBytes, kFirstRow, kLastRow);
    walk.column = k.column;
    EXPECT_EQ(k.moved, walk.advance(k.count));
    EXPECT_EQ(k.moved == RowWalk::Moved::kDone, walk.done);
    // Once the walk is done its row and column are not compared; the result and the done flag are
    // what count.
    if (k.moved != RowWalk::Moved::kDone) {
      EXPECT_EQ(k.row, walk.row);
      EXPECT_EQ(k.column_after, walk.column);
    }
  }
}

}  // namespace
}  // namespace edgecut
