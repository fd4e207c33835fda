// The pixel checks that choose a picture's texture format: alpha in use, grey, nearly black, nearly white;
// each at the edges of its margin of 2.

#include "engine/gfx/TexturePixelChecks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(TexturePixelChecksTest, EachCheckAtTheEdgesOfItsMargin) {
  struct Case {
    const char *strWhat;
    std::vector<COLOR> acolPixels;
    BOOL bUsesAlpha, bGreyscale, bAllBlack, bAllWhite;
  };
  const Case cases[] = {
      // Alpha: the first pixel's alpha in 3..253, or a later one 2 or more away from it.
      {"opaque, alphas one apart", {0xFFFFFFFF, 0xFEFEFEFE}, FALSE, TRUE, FALSE, TRUE},
      {"first alpha 3", {0x03000000}, TRUE, TRUE, TRUE, FALSE},
      {"first alpha 253", {0xFD000000}, TRUE, TRUE, TRUE, FALSE},
      {"first alpha 2, next 3", {0x02000000, 0x03000000}, FALSE, TRUE, TRUE, FALSE},
      {"first alpha 2, next 4", {0x02000000, 0x04000000}, TRUE, TRUE, TRUE, FALSE},
      {"first alpha 254", {0xFE000000}, FALSE, TRUE, TRUE, FALSE},
      {"opaque and clear", {0xFF000000, 0x00000000}, TRUE, TRUE, TRUE, FALSE},
      // Grey: red, green and blue at most 2 apart in every pixel.
      {"blue 2 above", {0xFF808080, 0xFF808082}, FALSE, TRUE, FALSE, FALSE},
      {"blue 3 above in the last pixel", {0xFF808080, 0xFF808083}, FALSE, FALSE, FALSE, FALSE},
      {"red 3 below", {0xFF7D8080}, FALSE, FALSE, FALSE, FALSE},
      // Black: every channel at most 2; alpha does not count.
      {"2, 2, 2", {0xFF020202}, FALSE, TRUE, TRUE, FALSE},
      {"green 3", {0xFF000300}, FALSE, FALSE, FALSE, FALSE},
      {"clear black", {0x00020202}, FALSE, TRUE, TRUE, FALSE},
      // White: every channel at least 254.
      {"254, 254, 254", {0xFFFEFEFE}, FALSE, TRUE, FALSE, TRUE},
      {"green 253", {0xFFFEFDFE}, FALSE, TRUE, FALSE, FALSE},
      {"one black among white", {0xFFFFFFFF, 0xFF000000}, FALSE, TRUE, FALSE, FALSE},
  };
  for (const Case &c : cases) {
    const COLOR *pcol = c.acolPixels.data();
    const INDEX ct = INDEX(c.acolPixels.size());
    EXPECT_EQ(texUsesAlpha(pcol, ct), c.bUsesAlpha) << c.strWhat;
    EXPECT_EQ(texIsGreyscale(pcol, ct), c.bGreyscale) << c.strWhat;
    EXPECT_EQ(texIsAllBlack(pcol, ct), c.bAllBlack) << c.strWhat;
    EXPECT_EQ(texIsAllWhite(pcol, ct), c.bAllWhite) << c.strWhat;
  }
}

TEST(TexturePixelChecksTest, OnlyTheCountedPixelsAreLookedAt) {
  // The second pixel would break every check; a count of 1 leaves it out.
  const COLOR acol[] = {0xFFFFFFFF, 0x80FF0000};
  EXPECT_FALSE(texUsesAlpha(acol, 1));
  EXPECT_TRUE(texIsGreyscale(acol, 1));
  EXPECT_TRUE(texIsAllWhite(acol, 1));
  EXPECT_TRUE(texUsesAlpha(acol, 2));
  EXPECT_FALSE(texIsGreyscale(acol, 2));
}

TEST(TexturePixelChecksTest, NoPixelsUseNoAlphaAndPassEveryPixelTest) {
  const COLOR col = 0x80FF0000;
  EXPECT_FALSE(texUsesAlpha(&col, 0));
  EXPECT_TRUE(texIsGreyscale(&col, 0));
  EXPECT_TRUE(texIsAllBlack(&col, 0));
  EXPECT_TRUE(texIsAllWhite(&col, 0));
}

} // namespace
