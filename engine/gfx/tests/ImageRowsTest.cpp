// Row conversions between 24-bit and 32-bit pixels, in place and between buffers, and the image flip.

#include "engine/gfx/ImageRows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Three pixels as blue, green, red bytes.
const UBYTE RGB_BYTES[] = {0x01, 0x02, 0x03, 0x11, 0x12, 0x13, 0xA1, 0xB2, 0xC3};
const COLOR EXPECTED_32[] = {0xFF030201, 0xFF131211, 0xFFC3B2A1};

TEST(ImageRowsTest, TwentyFourToThirtyTwoBetweenBuffers) {
  COLOR acol[3] = {};
  texConvertRows24To32(RGB_BYTES, acol, 3);
  for (INDEX i = 0; i < 3; i++)
    EXPECT_EQ(EXPECTED_32[i], acol[i]) << i;
}

TEST(ImageRowsTest, TwentyFourToThirtyTwoInPlace) {
  // The 24-bit pixels at the start of a buffer with room for the 32-bit result.
  std::vector<COLOR> acol(3, 0xDEADBEEF);
  std::memcpy(acol.data(), RGB_BYTES, sizeof(RGB_BYTES));
  texConvertRows24To32(reinterpret_cast<const UBYTE *>(acol.data()), acol.data(), 3);
  for (INDEX i = 0; i < 3; i++)
    EXPECT_EQ(EXPECTED_32[i], acol[i]) << i;
}

TEST(ImageRowsTest, ThirtyTwoToTwentyFourDropsAlphaAndWorksInPlace) {
  const COLOR acolSource[] = {0x80030201, 0x00131211, 0x7FC3B2A1};
  UBYTE aubOut[9] = {};
  texConvertRows32To24(acolSource, aubOut, 3);
  EXPECT_EQ(0, std::memcmp(RGB_BYTES, aubOut, sizeof(aubOut)));

  COLOR acolInPlace[3];
  std::memcpy(acolInPlace, acolSource, sizeof(acolSource));
  texConvertRows32To24(acolInPlace, reinterpret_cast<UBYTE *>(acolInPlace), 3);
  EXPECT_EQ(0, std::memcmp(RGB_BYTES, acolInPlace, sizeof(RGB_BYTES)));
}

TEST(ImageRowsTest, FlipModes) {
  // A 3 x 3 image, so that a middle column and a middle row stay on the axes:
  //   1 2 3
  //   4 5 6
  //   7 8 9
  const std::vector<COLOR> acolImage = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  struct Case {
    INDEX iMode;
    std::vector<COLOR> acolExpected;
  };
  const Case cases[] = {
      {TEX_FLIP_NONE, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {TEX_FLIP_LEFTRIGHT, {3, 2, 1, 6, 5, 4, 9, 8, 7}},
      {TEX_FLIP_TOPBOTTOM, {7, 8, 9, 4, 5, 6, 1, 2, 3}},
      {TEX_FLIP_BOTH, {9, 8, 7, 6, 5, 4, 3, 2, 1}},
  };
  for (const Case &c : cases) {
    std::vector<COLOR> acolOut(9, 0);
    texFlipImage(acolImage.data(), acolOut.data(), 3, 3, c.iMode);
    EXPECT_EQ(c.acolExpected, acolOut) << "mode " << c.iMode;

    std::vector<COLOR> acolInPlace = acolImage;
    texFlipImage(acolInPlace.data(), acolInPlace.data(), 3, 3, c.iMode);
    EXPECT_EQ(c.acolExpected, acolInPlace) << "in place, mode " << c.iMode;
  }
}

TEST(ImageRowsTest, FlipOfAnEvenSizedImage) {
  // 2 x 2 with rows (A, B) and (C, D): top-bottom gives C, D, A, B; both ways D, C, B, A.
  const std::vector<COLOR> acolImage = {0xA, 0xB, 0xC, 0xD};
  std::vector<COLOR> acol = acolImage;
  texFlipImage(acol.data(), acol.data(), 2, 2, TEX_FLIP_TOPBOTTOM);
  EXPECT_EQ((std::vector<COLOR>{0xC, 0xD, 0xA, 0xB}), acol);
  acol = acolImage;
  texFlipImage(acol.data(), acol.data(), 2, 2, TEX_FLIP_BOTH);
  EXPECT_EQ((std::vector<COLOR>{0xD, 0xC, 0xB, 0xA}), acol);
}

} // namespace
