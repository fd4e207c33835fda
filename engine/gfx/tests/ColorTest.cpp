// The colour helpers against values worked out by hand from their integer formulas, and the update counter.

#include "engine/gfx/ColorFunctions.h"
#include "engine/gfx/UpdateCounter.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(ColorTest, HSVToRGB) {
  struct Case {
    INDEX iHue, iSaturation, iValue;
    COLOR colExpected;
  };
  const Case cases[] = {
      // Sector 0 at f = 0: p = 0, r = ((256 - 255) · 255) >> 8 = 0.
      {0, 255, 255, 0x00FF0000},
      // t = 85 · 1536 = 130560: sector 1, f = 65024; q = ((256 - 253) · 255) >> 8 = 2.
      {85, 255, 255, 0x0002FF00},
      // t = 170 · 1536 = 261120: sector 3, f = 64512; q = ((256 - 251) · 255) >> 8 = 4.
      {170, 255, 255, 0x000004FF},
      // Saturation 0 is grey whatever the hue.
      {0, 0, 200, 0x00C8C8C8},
      {123, 0, 200, 0x00C8C8C8},
      // Only the low 8 bits of the hue count: 256 is 0.
      {256, 255, 255, 0x00FF0000},
      // t = 43 · 1536 = 66048: sector 1, f = 512; s = 128, v = 200: p = (128 · 200) >> 8 = 100,
      // q = ((256 - ((512 · 128) >> 16)) · 200) >> 8 = (256 - 1) · 200 >> 8 = 199.
      {43, 128, 200, 0x00C7C864},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.colExpected, colHSVToRGB(c.iHue, c.iSaturation, c.iValue))
        << c.iHue << " " << c.iSaturation << " " << c.iValue;
  }
}

TEST(ColorTest, RGBToHSV) {
  struct Case {
    COLOR col;
    UBYTE ubHue, ubSaturation, ubValue;
  };
  const Case cases[] = {
      {0xFF0000FF, 170, 255, 255},
      {0xFF808080, 0, 0, 128},
      {0x00FF0000, 0, 255, 255},
      {0x0000FF00, 85, 255, 255},
      {0x0000000A, 170, 255, 10},
      // Red largest, g - b = -30, d = 200: -30 · 85 / 400 = -6 (truncated), wrapping to 250;
      // saturation 200 · 255 / 200 = 255.
      {0x00C8001E, 250, 255, 200},
      // Green largest: (b - r) · 85 / (2 · 100) + 85 = (50 - 50) · 85 / 200 + 85 = 85; saturation
      // 100 · 255 / 150 = 170.
      {0x00329632, 85, 170, 150},
  };
  for (const Case &c : cases) {
    UBYTE ubHue = 1, ubSaturation = 1, ubValue = 1;
    colRGBToHSV(c.col, ubHue, ubSaturation, ubValue);
    EXPECT_EQ(c.ubHue, ubHue) << std::hex << c.col;
    EXPECT_EQ(c.ubSaturation, ubSaturation) << std::hex << c.col;
    EXPECT_EQ(c.ubValue, ubValue) << std::hex << c.col;
  }
}

TEST(ColorTest, ChannelOperations) {
  // Grey: (72 · 255) >> 8 = 71 = 0x47; (152 · 255) >> 8 = 151 = 0x97; alpha kept.
  EXPECT_EQ(0xFF474747u, colToGray(0xFFFF0000));
  EXPECT_EQ(0x12979797u, colToGray(0x1200FF00));

  // Lerp: factor 128 gives w = (257 · 128 + 1) >> 8 = 128 and (255 · 128) >> 8 = 127.
  EXPECT_EQ(0xFFFFFFFFu, colLerp(0x00000000, 0xFFFFFFFF, 255));
  EXPECT_EQ(0x7F7F7F7Fu, colLerp(0x00000000, 0xFFFFFFFF, 128));
  EXPECT_EQ(0x12345678u, colLerp(0x12345678, 0xFFFFFFFF, 0));
  // Downwards the shift rounds toward minus infinity: 200 + ((-100 · 64) >> 8) = 200 - 25 = 175;
  // w = (257 · 64 + 1) >> 8 = 64.
  EXPECT_EQ(0x000000AFu, colLerp(0x000000C8, 0x00000064, 64));

  // Multiply: ((x · 257) · (y · 257)) >> 24: 128 and 128 give 64 (64.5 before the shift).
  EXPECT_EQ(0x12345678u, colMultiply(0xFFFFFFFF, 0x12345678));
  EXPECT_EQ(0x40404040u, colMultiply(0x80808080, 0x80808080));
  EXPECT_EQ(0x00000000u, colMultiply(0x12345678, 0x00000000));

  // Modulate 2x: min(255, a · (b + 1) >> 7): 128 · 256 >> 7 = 256 → 255; b = 127 keeps a;
  // 100 · 65 >> 7 = 50.
  EXPECT_EQ(0xFFFFFFFFu, colModulate2x(0x80808080, 0xFFFFFFFF));
  EXPECT_EQ(0x12345678u, colModulate2x(0x12345678, 0x7F7F7F7F));
  EXPECT_EQ(0x00000032u, colModulate2x(0x00000064, 0x00000040));

  EXPECT_EQ(0xFFFF0101u, colAddSaturate(0x80FF0000, 0x80010101));
}

TEST(ColorTest, AdjustSaturationAndHue) {
  // Unchanged with saturation 256 and no shift.
  EXPECT_EQ(0x80336699u, colAdjustSaturationHue(0x80336699, 0, 256));
  // Saturation 0 is the grey value: (72 · 0x33 + 152 · 0x66 + 32 · 0x99) >> 8 = (3672 + 15504 + 4896) >> 8
  // = 94.
  EXPECT_EQ(0x805E5E5Eu, colAdjustSaturationHue(0x80336699, 0, 0));
  // Saturation 512 doubles the distance from grey 71 and clamps: red 71 + 2 · 184 → 255, green and blue
  // 71 - 2 · 71 → 0.
  EXPECT_EQ(0xFFFF0000u, colAdjustSaturationHue(0xFFFF0000, 0, 512));
  // Half saturation: y = 71; red 71 + ((184 · 128) >> 8) = 163, others 71 + ((-71 · 128) >> 8) = 71 - 36
  // = 35.
  EXPECT_EQ(0xFFA32323u, colAdjustSaturationHue(0xFFFF0000, 0, 128));
  // A shift of 85 turns pure red (hue 0) to hue 85, which converts to (2, 255, 0); alpha kept. A shift of
  // -171 is the same modulo 256.
  EXPECT_EQ(0x4002FF00u, colAdjustSaturationHue(0x40FF0000, 85, 256));
  EXPECT_EQ(0x4002FF00u, colAdjustSaturationHue(0x40FF0000, -171, 256));
}

TEST(ColorTest, ScaleValue) {
  // Pure red has value 255: factor -0.5 gives trunc(0.5 · 255) = 127, so red 127 at hue 0 and saturation 255
  // (p = 0, r = ((256 - 255) · 127) >> 8 = 0).
  EXPECT_EQ(0x807F0000u, colScaleValue(0x80FF0000, -0.5f));
  // Factor 1 doubles 100 to 200; a grey stays grey.
  EXPECT_EQ(0xFFC8C8C8u, colScaleValue(0xFF646464, 1.0f));
  // Clamped to 0..255.
  EXPECT_EQ(0xFFFFFFFFu, colScaleValue(0xFF646464, 100.0f));
  EXPECT_EQ(0xFF000000u, colScaleValue(0xFF646464, -3.0f));
}

struct CFakeDataPath {
  void *fdp_pRoot;
  void *GetRoot() const { return fdp_pRoot; }
};

TEST(ColorTest, UpdateCounterMatchesTheDataSource) {
  CUpdateCounter uc;
  uc.Reset();
  EXPECT_TRUE(uc.Matches(CFakeDataPath{reinterpret_cast<void *>(std::uintptr_t(0xFFFFFFFF))}));
  uc.Increment();
  EXPECT_TRUE(uc.Matches(CFakeDataPath{nullptr}));
  uc.Increment();
  EXPECT_TRUE(uc.Matches(CFakeDataPath{reinterpret_cast<void *>(std::uintptr_t(1))}));
  EXPECT_FALSE(uc.Matches(CFakeDataPath{nullptr}));
}

} // namespace
