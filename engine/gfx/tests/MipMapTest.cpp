// Mip levels of small images against averages worked out by hand, and the layout of whole chains.

#include "engine/gfx/MipMaps.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

COLOR Gray(UBYTE ub) {
  return COLOR(ub) * 0x01010101u;
}

TEST(MipMapTest, AlternatingPixelsAverageToTheMiddle) {
  // 4 x 4 alternating 0 and 255 in every channel: (0 + 255 + 0 + 255 + 2) / 4 = 128, then
  // (4 · 128 + 2) / 4 = 128.
  std::vector<COLOR> acol(16 + 4 + 1, 0x12345678);
  for (INDEX i = 0; i < 16; i++)
    acol[i] = ((i + i / 4) % 2) ? 0xFFFFFFFF : 0x00000000;
  texMakeMipMaps(acol.data(), 4, 4, FALSE);
  for (INDEX i = 16; i < 20; i++)
    EXPECT_EQ(Gray(128), acol[i]) << i;
  EXPECT_EQ(Gray(128), acol[20]);
}

TEST(MipMapTest, BoxFilterRoundsEachChannel) {
  // One 2 x 2 block, channels apart: blue (1 + 2 + 3 + 4 + 2) / 4 = 3, green (0 + 0 + 0 + 1 + 2) / 4 = 0,
  // red (255 + 255 + 255 + 254 + 2) / 4 = 255, alpha (10 + 20 + 30 + 41 + 2) / 4 = 25.
  const COLOR acolSource[] = {0x0AFF0001, 0x14FF0002, 0x1EFF0003, 0x29FE0104};
  COLOR colOut = 0;
  texMakeMipMap(acolSource, &colOut, 2, 2);
  EXPECT_EQ(0x19FF0003u, colOut);
}

TEST(MipMapTest, SingleRowUsesTheTwoPixelRule) {
  // 4 x 1: pairs (255, 255) give 127 + 127 = 254 and (255, 0) give 127; then (254 / 2) + (127 / 2) = 190.
  std::vector<COLOR> acol = {Gray(255), Gray(255), Gray(255), Gray(0), 0, 0, 0};
  texMakeMipMaps(acol.data(), 4, 1, FALSE);
  EXPECT_EQ(Gray(254), acol[4]);
  EXPECT_EQ(Gray(127), acol[5]);
  EXPECT_EQ(Gray(190), acol[6]);

  // A single column works the same way.
  std::vector<COLOR> acolColumn = {Gray(10), Gray(21), 0};
  texMakeMipMaps(acolColumn.data(), 1, 2, FALSE);
  EXPECT_EQ(Gray(15), acolColumn[2]); // 5 + 10
}

TEST(MipMapTest, OddSidesLeaveTheLastRowAndColumnOut) {
  // 5 x 5 whose fifth column and fifth row are 255 and all else 0: the 2 x 2 level is all 0.
  std::vector<COLOR> acol(25, 0);
  for (INDEX y = 0; y < 5; y++) {
    for (INDEX x = 0; x < 5; x++) {
      if (x == 4 || y == 4) acol[y * 5 + x] = Gray(255);
    }
  }
  std::vector<COLOR> acolLevel(4, 0xCDCDCDCD);
  texMakeMipMap(acol.data(), acolLevel.data(), 5, 5);
  for (COLOR col : acolLevel)
    EXPECT_EQ(0u, col);
}

TEST(MipMapTest, RowStrideIsTheSourceWidth) {
  // 4 x 2 with distinct blocks: left block 0, 8, 16, 24 → (48 + 2) / 4 = 12; right block 100 each → 100.
  const std::vector<COLOR> acol = {Gray(0),  Gray(8),  Gray(100), Gray(100),
                                   Gray(16), Gray(24), Gray(100), Gray(100)};
  COLOR acolOut[2] = {};
  texMakeMipMap(acol.data(), acolOut, 4, 2);
  EXPECT_EQ(Gray(12), acolOut[0]);
  EXPECT_EQ(Gray(100), acolOut[1]);
}

TEST(MipMapTest, ChainSizes) {
  struct Case {
    PIX pixWidth, pixHeight;
    SQUAD ctPixels;
  };
  const Case cases[] = {
      {256, 256, 87381}, // 9 levels: 65536 + 16384 + 4096 + 1024 + 256 + 64 + 16 + 4 + 1
      {4, 4, 21},        {4, 1, 7}, {8, 2, 16 + 4 + 2 + 1}, {1, 1, 1}, {0, 4, 0},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(c.ctPixels, texCountChainPixels(c.pixWidth, c.pixHeight)) << c.pixWidth << "x" << c.pixHeight;
  }
}

TEST(MipMapTest, CubeMapFacesAreChainsOfTheirOwn) {
  // Six 4 x 4 faces, each of one grey (10 · face): every level of a face keeps its grey, and the seventh
  // chain position (behind six chains of 21 pixels) is not touched.
  std::vector<COLOR> acol(6 * 21 + 1, 0xEEEEEEEE);
  for (INDEX iFace = 0; iFace < 6; iFace++) {
    for (INDEX i = 0; i < 16; i++)
      acol[iFace * 21 + i] = Gray(UBYTE(10 * iFace));
  }
  texMakeMipMaps(acol.data(), 4, 4, TRUE);
  for (INDEX iFace = 0; iFace < 6; iFace++) {
    for (INDEX i = 16; i < 21; i++)
      EXPECT_EQ(Gray(UBYTE(10 * iFace)), acol[iFace * 21 + i]) << iFace << " " << i;
  }
  EXPECT_EQ(0xEEEEEEEEu, acol[126]);
}

} // namespace
