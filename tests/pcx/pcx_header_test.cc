/*
 * Checks the byte layout that PcxHeader's getters and setters share, and which headers
 * check_header() accepts. The layout tests compare the whole byte array, so a write to a wrong
 * offset shows up as well as a missing one. The acceptance tests first vary the three fields that
 * decide, then hold those three fixed and fill the rest with odd values.
 */
#include "pcx/pcx_header.h"

#include <gtest/gtest.h>

namespace edgecut {
namespace {

TEST(PcxHeader, FieldsAreLittleEndianAtTheirOffsets) {
  PcxHeader h;
  h.set_Manufacturer(10);
  h.set_BitsPerPixel(1);
  h.set_NPlanes(1);
  // The two bytes of each 16-bit value differ, so a swapped order cannot pass: 0x0102 has to be
  // stored as 0x02, 0x01.
  h.set_Xmin(0x0102);
  h.set_Ymin(0x0304);
  h.set_Xmax(0x0506);
  h.set_Ymax(0x0708);
  h.set_BytesPerLine(0xFFFE);
  PcxHeader::Bytes want{};
  want[0] = 10;
  want[3] = 1;
  want[4] = 0x02, want[5] = 0x01;
  want[6] = 0x04, want[7] = 0x03;
  want[8] = 0x06, want[9] = 0x05;
  want[10] = 0x08, want[11] = 0x07;
  want[65] = 1;
  want[66] = 0xFE, want[67] = 0xFF;
  EXPECT_EQ(want, h.bytes());
  EXPECT_EQ(0x0102, h.Xmin());
  EXPECT_EQ(0x0304, h.Ymin());
  EXPECT_EQ(0x0506, h.Xmax());
  EXPECT_EQ(0x0708, h.Ymax());
  EXPECT_EQ(0xFFFE, h.BytesPerLine());
}

TEST(PcxHeader, SettersLeaveEveryOtherByteAlone) {
  PcxHeader h;
  for (std::size_t i = 0; i < PcxHeader::kSize; ++i) {
    // Neighbouring bytes differ by 7 modulo 256, so a setter that swapped its two bytes or wrote
    // one place off would change the array.
    h.bytes()[i] = static_cast<std::uint8_t>(i * 7 + 1);
  }
  const PcxHeader before = h;
  h.set_Xmin(h.Xmin());
  h.set_Ymin(h.Ymin());
  h.set_Xmax(h.Xmax());
  h.set_Ymax(h.Ymax());
  h.set_BytesPerLine(h.BytesPerLine());
  EXPECT_EQ(before, h);
}

TEST(CheckHeader, AcceptsOnlyOneBitInOnePlaneFromManufacturerTen) {
  struct Case {
    const char* name;
    std::uint8_t manufacturer, bits_per_pixel, planes;
    bool accepted;
  };
  const Case kCases[] = {
      {"monochrome", 10, 1, 1, true},
      {"eight bits per pixel", 10, 8, 1, false},
      {"four planes", 10, 1, 4, false},
      {"24-bit colour", 10, 8, 3, false},
      {"wrong manufacturer", 11, 1, 1, false},
      {"all zero, as an empty file reads", 0, 0, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PcxHeader h;
    h.set_Manufacturer(c.manufacturer);
    h.set_BitsPerPixel(c.bits_per_pixel);
    h.set_NPlanes(c.planes);
    EXPECT_EQ(c.accepted, check_header(h));
  }
}

TEST(CheckHeader, IgnoresEverythingElse) {
  PcxHeader h;
  h.bytes().fill(0xA5);  // Encoding, window, BytesPerLine: all odd values
  // These come after fill(), which would otherwise overwrite them and have the header rejected.
  h.set_Manufacturer(10);
  h.set_BitsPerPixel(1);
  h.set_NPlanes(1);
  h.bytes()[2] = 0;  // Encoding 0 is still decoded as run-length code
  h.set_Ymin(200);
  h.set_Ymax(100);  // no rows at all
  EXPECT_TRUE(check_header(h));
}

}  // namespace
}  // namespace edgecut
