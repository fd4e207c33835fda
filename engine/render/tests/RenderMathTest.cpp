// The numeric helpers the lights and bakers share: the finite-box check, the clamped image size (no number,
// fractions, both bounds, a side past the integer range) and the register word.

#include "engine/render/RenderMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

TEST(RenderMathTest, ABoxIsFiniteOnlyWhenAllSixCoordinatesAre) {
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  EXPECT_TRUE(renIsFiniteBox(Box3f{-1, -2, -3, 1, 2, 3}));
  // The start box for growing is empty but finite: its bounds are the engine's large round number.
  EXPECT_TRUE(renIsFiniteBox(Box3f::Empty()));
  for (INDEX i = 0; i < 6; i++) {
    for (const FLOAT fBad : {fInf, -fInf, FLOAT(NAN)}) {
      FLOAT af[6] = {-1, -2, -3, 1, 2, 3};
      af[i] = fBad;
      EXPECT_FALSE(renIsFiniteBox(Box3f{af[0], af[1], af[2], af[3], af[4], af[5]})) << i << " " << fBad;
    }
  }
}

TEST(RenderMathTest, ASizeIsTruncatedIntoItsBoundsAndNoNumberGetsTheLowerOne) {
  constexpr INDEX MAX = std::numeric_limits<INDEX>::max();
  struct Case {
    FLOAT f;
    INDEX iMin, iMax, iSize;
  };
  const Case cases[] = {
      {100.9f, 64, 4096, 100},
      {64.0f, 64, 4096, 64},
      {63.99f, 64, 4096, 64},
      {-5.0f, 64, 4096, 64},
      {4095.5f, 64, 4096, 4095},
      {4096.0f, 64, 4096, 4096},
      {1e30f, 64, 4096, 4096},
      {NAN, 64, 4096, 64},
      {std::numeric_limits<FLOAT>::infinity(), 64, 4096, 4096},
      {-std::numeric_limits<FLOAT>::infinity(), 64, 4096, 64},
      {-0.5f, 0, MAX, 0},
      // The float nearest the integer maximum is 2^31, one past it: the bound itself comes back.
      {2147483648.0f, 0, MAX, MAX},
      {3e9f, 0, MAX, MAX},
  };
  for (const Case &c : cases)
    EXPECT_EQ(renClampedSize(c.f, c.iMin, c.iMax), c.iSize) << c.f;
}

TEST(RenderMathTest, ARegisterWordKeepsTheBitsOfTheWord) {
  EXPECT_EQ(renRegisterWord(0x3F800000u), 1.0f);
  EXPECT_EQ(renRegisterWord(0xC0000000u), -2.0f);
  // A colour whose bits read as no number still arrives whole.
  const FLOAT f = renRegisterWord(0xFFC0FFEEu);
  EXPECT_TRUE(std::isnan(f));
  ULONG ul;
  std::memcpy(&ul, &f, sizeof(ul));
  EXPECT_EQ(ul, 0xFFC0FFEEu);
}

} // namespace
