// The light-baking pixel functions on one hand-made fragment: registers, shadow images and masks as the
// bakers set them, expected words worked out channel by channel.

#include "engine/render/BakePixels.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace {

FLOAT BakeW(ULONG ul) { return std::bit_cast<FLOAT>(ul); }

class BakePixelsTest : public ::testing::Test {
protected:
  COLOR bp_colDst = 0;
  std::vector<COLOR> bp_aShadow;

  void SetUp() override {
    ras_rsState = CRasterState();
    ras_rsState.rs_pcolViewColor = &bp_colDst;
    ras_rsState.rs_slPixelIndex = 0;
    rasSetTexture(1, nullptr, 0, 0);
    // Projection 0-3: the position itself with w = 1.
    SetRegister(0, {1, 0, 0, 0});
    SetRegister(1, {0, 1, 0, 0});
    SetRegister(2, {0, 0, 1, 0});
    SetRegister(3, {0, 0, 0, 1});
    SetShadow(2, 2, 1.0f);
  }
  void SetRegister(INDEX i, const Vector4f &v) { ras_rsState.rs_avConstants[i] = v; }
  void SetShadow(SLONG slW, SLONG slH, FLOAT fDepth) {
    bp_aShadow.assign(size_t(slW * slH), std::bit_cast<COLOR>(fDepth));
    rasSetTexture(0, bp_aShadow.data(), slW, slH);
  }
  void SetFragment(const Vector3f &vNormal, const Vector3f &vPosition) {
    ras_rsState.rs_rfFragment.rf_avAttribute[1] = {vNormal.x, vNormal.y, vNormal.z, 0};
    ras_rsState.rs_rfFragment.rf_avAttribute[2] = {vPosition.x, vPosition.y, vPosition.z, 1};
  }
  // A directional light from +z with the given colours, exponent and dark flag.
  void SetDirectional(COLOR col, COLOR colAmbient, FLOAT fExponent, BOOL bDark) {
    SetRegister(11, {0, 0, 1, fExponent});
    SetRegister(12, {BakeW(col), BakeW(colAmbient), BakeW(bDark ? 1 : 0), 0});
  }
};

TEST_F(BakePixelsTest, DirectionalLightCases) {
  struct Case {
    const char *strName;
    Vector3f vNormal, vPosition;
    FLOAT fShadow, fExponent;
    COLOR col, colAmbient;
    BOOL bDark;
    COLOR colStart, colExpected;
  };
  const Case cases[] = {
      {"outside the volume: only the mark", {0, 0, 1}, {2, 0, 0}, 1, 1, 0x402010, 0x010203, FALSE, 0x102030,
       0xFF102030},
      {"lit: ambient plus light", {0, 0, 1}, {0, 0, 0}, 1, 1, 0x402010, 0x010203, FALSE, 0, 0xFF412213},
      {"shadowed: ambient only", {0, 0, 1}, {0, 0, 0}, 0, 1, 0x402010, 0x010203, FALSE, 0, 0xFF010203},
      {"shadowed image, point at depth 0", {0, 0, 1}, {0, 0, -1}, 0, 1, 0x402010, 0, FALSE, 0, 0xFF402010},
      {"add saturates", {0, 0, 1}, {0, 0, 0}, 1, 1, 0x400000, 0, FALSE, 0xF0F0F0, 0xFFFFF0F0},
      {"dark black at full intensity", {0, 0, 1}, {0, 0, 0}, 1, 1, 0, 0xFFFFFF, TRUE, 0x808080, 0xFF000000},
      // k = 0.0015 of 255 rounds to 0: the dark light leaves the word.
      {"dark at intensity 0", {1, 0, 0.0015f}, {0, 0, 0}, 1, 1, 0, 0xFFFFFF, TRUE, 0x808080, 0xFF808080},
      // k = 0.8: n = 204, (255 · 205) >> 8 = 204.
      {"exponent 1", {0.6f, 0, 0.8f}, {0, 0, 0}, 1, 1.0f, 0xFF0000, 0, FALSE, 0, 0xFFCC0000},
      // k = 0.64: n = 163, (255 · 164) >> 8 = 163.
      {"exponent 2", {0.6f, 0, 0.8f}, {0, 0, 0}, 1, 2.0f, 0xFF0000, 0, FALSE, 0, 0xFFA30000},
  };
  for (const Case &c : cases) {
    SetUp();
    SetShadow(2, 2, c.fShadow);
    SetDirectional(c.col, c.colAmbient, c.fExponent, c.bDark);
    SetFragment(c.vNormal, c.vPosition);
    bp_colDst = c.colStart;
    renBakeDirectionalLightPixel();
    EXPECT_EQ(bp_colDst, c.colExpected) << c.strName;
  }
}

TEST_F(BakePixelsTest, DirectionalMaskIsSampledInsideItsBounds) {
  // A 2 x 1 mask (bytes 0 and 200) in one texel; a scale that runs far past it reads the last column.
  const COLOR colMask = 0x0000C800;
  rasSetTexture(1, &colMask, 1, 1);
  SetRegister(13, {100.0f, 100.0f, BakeW(2), BakeW(1)});
  SetDirectional(0, 0xFFFFFF, 1, FALSE);
  SetShadow(2, 2, 0.0f);
  SetFragment({0, 0, 1}, {0, 0, 0});
  ras_rsState.rs_rfFragment.rf_x = 1;
  ras_rsState.rs_rfFragment.rf_y = 3;
  renBakeDirectionalLightPixel();
  // (255 · 200) >> 8 = 199.
  EXPECT_EQ(bp_colDst, 0xFFC7C7C7u);
}

TEST_F(BakePixelsTest, DirectionalSetAmbientAddsTheEvaluatedIrradiance) {
  // Coefficient 0 of 0.5 in every channel: irradiance 0.5 → 128 (ties to even: 127.5 → 128), plus the
  // ambient colour's 0x10.
  SetDirectional(0, 0x101010, 1, FALSE);
  SetRegister(14, {0.5f, 0.5f, 0.5f, BakeW(1)});
  SetRegister(23, {1, 0, 0, 0});
  SetRegister(24, {0, 1, 0, 0});
  SetRegister(25, {0, 0, 1, 0});
  SetShadow(2, 2, 0.0f);
  SetFragment({0, 0, 1}, {0, 0, 0.5f});
  renBakeDirectionalLightPixel();
  EXPECT_EQ(bp_colDst, 0xFF909090u);
}

class BakePointLightTest : public BakePixelsTest {
protected:
  void SetUp() override {
    BakePixelsTest::SetUp();
    // Light space is world space; omnidirectional, hot-spot 10, fall-off 10 (everything at full strength).
    SetRegister(8, {1, 0, 0, 0});
    SetRegister(9, {0, 1, 0, 0});
    SetRegister(10, {0, 0, 1, 0});
    SetRegister(11, {BakeW(0xFF0000), BakeW(0), BakeW(0), 0});
    SetRegister(12, {10, 10, 1, 100});
    SetRegister(13, {-1, -1, 0, 100});
    // Shadow projection: p.x, p.y and a fixed depth of 0.75.
    SetRegister(4, {1, 0, 0, 0});
    SetRegister(5, {0, 1, 0, 0});
    SetRegister(6, {0, 0, 0, 0.5f});
    SetRegister(7, {0, 0, 0, 1});
  }
};

TEST_F(BakePointLightTest, OmnidirectionalFaceFollowsTheLargestComponent) {
  struct Case {
    Vector3f l;
    INDEX iFace;
  };
  const Case cases[] = {
      {{1, 1, -1}, 0},   // all equal: a z face
      {{1, 1, 1}, 1},    //
      {{2, 1, 1}, 2},    //
      {{-2, 1, 1}, 3},   //
      {{1, 2, 1}, 4},    //
      {{1, -2, 1}, 5},   //
      {{1, 1, 0.5f}, 4}, // y before x on a tie
  };
  for (const Case &c : cases) {
    SetUp();
    // Six 2 x 2 faces stacked; only the expected face lets light through.
    std::vector<COLOR> acol(2 * 12, std::bit_cast<COLOR>(0.0f));
    for (INDEX i = 0; i < 4; i++) acol[c.iFace * 4 + i] = std::bit_cast<COLOR>(1.0f);
    rasSetTexture(0, acol.data(), 2, 12);
    SetFragment(-c.l, c.l);
    bp_colDst = 0;
    renBakePointLightPixel();
    EXPECT_EQ(bp_colDst, 0xFFFF0000u) << c.iFace;
  }
}

TEST_F(BakePointLightTest, PointAtTheLightGetsOnlyTheMark) {
  SetRegister(11, {BakeW(0xFF0000), BakeW(0x00FFFF), BakeW(0), 0});
  SetFragment({0, 0, 1}, {0, 0, 0.01f});
  bp_colDst = 0x123456;
  renBakePointLightPixel();
  EXPECT_EQ(bp_colDst, 0xFF123456u);
}

TEST_F(BakePixelsTest, VisibilityAddsAnIntegerThatCarries) {
  struct Case {
    FLOAT fShadow;
    COLOR colExpected;
  };
  const Case cases[] = {{1.0f, 0xFF0001FE}, {0.0f, 0xFF0000FF}};
  for (const Case &c : cases) {
    SetUp();
    SetShadow(2, 2, c.fShadow);
    SetRegister(11, {0, 0, 1, 0});
    SetFragment({0, 0, 1}, {0, 0, 0});
    bp_colDst = 0x000000FF;
    renBakeVisibilityPixel();
    EXPECT_EQ(bp_colDst, c.colExpected) << c.fShadow;
  }
}

TEST_F(BakePixelsTest, UnplaceableShadowPointCountsAsShadowed) {
  // A projection whose w is 0 keeps the origin inside the volume but cannot place it in the image.
  SetRegister(3, {0, 0, 0, 0});
  SetRegister(11, {0, 0, 1, 0});
  SetFragment({0, 0, 1}, {0, 0, 0});
  bp_colDst = 0;
  renBakeVisibilityPixel();
  EXPECT_EQ(bp_colDst, 0xFF000000u);
}

} // namespace
