// The lighting coefficient accumulator: directional, dark and ambient light, sets, and cube projection.

#include "engine/render/ShLighting.h"

#include "core/base/tests/CodeGuardCounter.h"
#include "core/resources/SmartObject.h"
#include "engine/gfx/Texture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the lighting coefficients by driving one shared accumulator through its free functions
// and comparing the result with hand-worked numbers. A test clears the accumulator, adds or
// subtracts light, then takes a snapshot of nine four-component coefficients. The clear has to
// come first, since the accumulator's state would otherwise carry over from the test before.
// Snapshots are compared either with constants or with one taken earlier, and the cube tests feed
// in small textures or raw texels whose projection can be worked out by hand.
struct Set {
  Vector4f av[9];
};

// Returns a copy, so a snapshot taken before a call can be compared with one taken after it.
Set Current() {
  Set s;
  shcGet(s.av);
  return s;
}

// Leaves out the fourth component; a caller that cares about w must check it separately.
void ExpectGrey(const Vector4f &v, FLOAT f, FLOAT fTolerance = 1e-6f) {
  EXPECT_NEAR(v.x, f, fTolerance);
  EXPECT_NEAR(v.y, f, fTolerance);
  EXPECT_NEAR(v.z, f, fTolerance);
}

// The tolerance covers x, y and z only; w must match exactly. With a tolerance of 0 the whole
// comparison is exact.
void ExpectSameSet(const Set &a, const Set &b, FLOAT fTolerance) {
  for (INDEX i = 0; i < 9; i++) {
    EXPECT_NEAR(a.av[i].x, b.av[i].x, fTolerance) << i;
    EXPECT_NEAR(a.av[i].y, b.av[i].y, fTolerance) << i;
    EXPECT_NEAR(a.av[i].z, b.av[i].z, fTolerance) << i;
    EXPECT_EQ(a.av[i].w, b.av[i].w) << i;
  }
}

TEST(ShLightingTest, WhiteLightFromAboveFillsBandsZeroOneTwoAndEvaluatesToOne) {
  shcClear();
  shcAddDirectional(0xFFFFFFFF, {0, 0, 1}, FALSE);
  const Set s = Current();
  for (INDEX i = 0; i < 9; i++) {
    // Coefficient 3 goes with z and 7 with 3z² - 1, which is 2 for a light along +z; the terms in
    // x and y vanish.
    const FLOAT fExpected = i == 0 ? SHC_K0 : i == 3 ? SHC_K1 : i == 7 ? 2 * SHC_K3 : 0.0f;
    ExpectGrey(s.av[i], fExpected);
    EXPECT_EQ(s.av[i].w, 0.0f);
  }
  // K0 + K1 + 2·K3·2 = 1.0000021
  ExpectGrey(Vector4f{shcEvaluate(s.av, {0, 0, 1}).x, shcEvaluate(s.av, {0, 0, 1}).y,
                      shcEvaluate(s.av, {0, 0, 1}).z, 0},
             1.0f, 1e-5f);
}

TEST(ShLightingTest, ChannelsAreSeparateAndAlphaIsIgnored) {
  shcClear();
  // Red only, from +x: coefficient 1 holds K1 in red alone; coefficient 8 K4.
  shcAddDirectional(0x12FF0000, {1, 0, 0}, FALSE);
  const Set s = Current();
  EXPECT_NEAR(s.av[1].x, SHC_K1, 1e-6f);
  EXPECT_EQ(s.av[1].y, 0.0f);
  EXPECT_EQ(s.av[1].z, 0.0f);
  EXPECT_NEAR(s.av[8].x, SHC_K4, 1e-6f);
  // With z = 0 the factor 3z² - 1 is -1, hence the minus sign.
  EXPECT_NEAR(s.av[7].x, -SHC_K3, 1e-6f);
}

TEST(ShLightingTest, ZeroDirectionAddsAndSubtractsNothing) {
  shcClear();
  shcAddDirectional(0xFF8040, {0.3f, -0.2f, 0.9f}, FALSE);
  const Set sBefore = Current();
  shcAddDirectional(0xFFFFFF, {0, 0, 0}, FALSE);
  shcSubtractDirectional(0xFFFFFF, {0, 0, 0});
  // A black dark light would multiply everything by 0, so any effect of a zero direction would
  // wipe the set.
  shcAddDirectional(0x000000, {0, 0, 0}, TRUE);
  ExpectSameSet(Current(), sBefore, 0.0f);
}

TEST(ShLightingTest, DarkLightScalesEveryCoefficientButLeavesTheFourthComponent) {
  Vector4f avStart[9];
  // Values differ by index and channel, so a skipped or swapped coefficient shows up.
  for (INDEX i = 0; i < 9; i++) avStart[i] = {FLOAT(i + 1), -FLOAT(i), 2.0f, 7.0f};
  shcClear();
  shcAddSet(avStart);
  shcAddDirectional(0x808080, {0, 1, 0}, TRUE);
  const Set s = Current();
  // 0x80 is 128 of 255, about 0.50196 and not exactly a half.
  const FLOAT fHalf = 128.0f / 255.0f;
  for (INDEX i = 0; i < 9; i++) {
    EXPECT_NEAR(s.av[i].x, FLOAT(i + 1) * fHalf, 1e-5f);
    EXPECT_NEAR(s.av[i].y, -FLOAT(i) * fHalf, 1e-5f);
    EXPECT_NEAR(s.av[i].z, 2.0f * fHalf, 1e-5f);
    EXPECT_EQ(s.av[i].w, 7.0f);
  }
}

TEST(ShLightingTest, AmbientAddsOrMultipliesCoefficientZeroOnly) {
  shcClear();
  shcAddAmbient(0x404040, TRUE);
  // Multiplying a cleared set leaves it at zero.
  ExpectSameSet(Current(), Set{}, 0.0f);

  shcAddAmbient(0xFF0080, FALSE);
  shcAddAmbient(0xFF0080, FALSE);
  Set s = Current();
  // Two full reds add up to 2: sums are not clamped to 1.
  EXPECT_NEAR(s.av[0].x, 2.0f, 1e-6f);
  EXPECT_EQ(s.av[0].y, 0.0f);
  EXPECT_NEAR(s.av[0].z, 256.0f / 255.0f, 1e-6f);
  shcAddAmbient(0x80FF00, TRUE);
  s = Current();
  EXPECT_NEAR(s.av[0].x, 2.0f * 128.0f / 255.0f, 1e-6f);
  EXPECT_EQ(s.av[0].z, 0.0f);
  for (INDEX i = 1; i < 9; i++) ExpectGrey(s.av[i], 0.0f, 0.0f);
}

TEST(ShLightingTest, SubtractingALightUndoesAddingIt) {
  Vector4f avStart[9];
  for (INDEX i = 0; i < 9; i++) avStart[i] = {0.1f * FLOAT(i), 0.5f, -0.25f, 3.0f};
  shcClear();
  shcAddSet(avStart);
  const Set sBefore = Current();
  // The direction has unit length: 0.36 + 0.2304 + 0.4096 = 1.
  shcAddDirectional(0xC08020, {0.6f, -0.48f, 0.64f}, FALSE);
  shcSubtractDirectional(0xC08020, {0.6f, -0.48f, 0.64f});
  ExpectSameSet(Current(), sBefore, 1e-6f);
}

// SetPixels gets only a pointer, so the caller must supply pixSide² texels, times six for a cube.
// Smaller mip levels are not part of the input.
Ptr<CStaticTexture> MakeTexture(PIX pixSide, ULONG ulFlags, const std::vector<COLOR> &acolFaces) {
  Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
  ptx->Create(pixSide, pixSide, TXF_RGBA8, ulFlags);
  ptx->SetPixels(acolFaces.data());
  return ptx;
}

TEST(ShLightingTest, NonCubeTextureIsReportedOnceAndChangesNothing) {
  CCodeGuardCounter cgc;
  Ptr<CStaticTexture> ptx = MakeTexture(4, 0, std::vector<COLOR>(16, 0xFFFFFFFF));
  shcClear();
  // A non-zero start also reveals a refused call that clears the set.
  shcAddAmbient(0x102030, FALSE);
  const Set sBefore = Current();
  shcAddCubeMap(ptx.Get(), 1.0f);
  shcAddCubeMap(ptx.Get(), 1.0f);
  EXPECT_EQ(cgc.Count(), 1);
  ExpectSameSet(Current(), sBefore, 0.0f);
}

TEST(ShLightingTest, UniformCubeGivesItsColourInCoefficientZeroAndNothingElse) {
  const PIX pixSide = 16;
  Ptr<CStaticTexture> ptx = MakeTexture(pixSide, TXF_CUBEMAP | TXF_MIPMAPS,
                                        std::vector<COLOR>(pixSide * pixSide * 6, 0xFF336699));
  shcClear();
  shcAddCubeMap(ptx.Get(), 1.0f);
  const Set s = Current();
  // The texel weights sum to the sphere's solid angle only approximately on a 16 x 16 face.
  EXPECT_NEAR(s.av[0].x, 0x33 / 255.0f, 0.005f);
  EXPECT_NEAR(s.av[0].y, 0x66 / 255.0f, 0.005f);
  EXPECT_NEAR(s.av[0].z, 0x99 / 255.0f, 0.005f);
  // Opposite directions cancel by symmetry, so this bound can be far tighter than the one on
  // coefficient zero.
  for (INDEX i = 1; i < 9; i++) ExpectGrey(s.av[i], 0.0f, 1e-5f);
  // The scale multiplies the whole projection.
  shcClear();
  shcAddCubeMap(ptx.Get(), 0.5f);
  EXPECT_NEAR(Current().av[0].x, s.av[0].x * 0.5f, 1e-6f);
}

TEST(ShLightingTest, EachFaceLooksTheWayOfItsTable) {
  // One white texel at column 1, row 0 of a 2 x 2 face: s = 0.5, t = 0.5, r = 1/sqrt(1.5), weight r³ ·
  // 17/(16π) = 0.1840951; coefficients 1-3 are then K1 · weight · r · d = 0.0707357 · d.
  struct Case {
    // d is the texel's direction before scaling by r, with the face's main axis at ±1. Faces 4 and
    // 5 look along -z and +z, in that order.
    INDEX iFace;
    Vector3f d;
  };
  const Case cases[] = {{0, {1, -0.5f, 0.5f}},  {1, {-1, -0.5f, -0.5f}}, {2, {0.5f, 1, -0.5f}},
                        {3, {0.5f, -1, 0.5f}},  {4, {0.5f, -0.5f, -1}}, {5, {-0.5f, -0.5f, 1}}};
  for (const Case &c : cases) {
    std::vector<COLOR> acol(4 * 6, 0xFF000000);
    // The source holds four texels per face without gaps, so face 5 has its white texel at index
    // 21.
    acol[c.iFace * 4 + 1] = 0xFFFFFFFF;
    // With mip chains the faces are 5 texels apart in the resident copy; the projection must skip them.
    Ptr<CStaticTexture> ptx = MakeTexture(2, TXF_CUBEMAP | TXF_MIPMAPS, acol);
    shcClear();
    shcAddCubeMap(ptx.Get(), 1.0f);
    const Set s = Current();
    // This is K0 · weight, the same for all six faces because r does not depend on the face.
    EXPECT_NEAR(s.av[0].x, 0.0433165f, 1e-6f) << c.iFace;
    EXPECT_NEAR(s.av[1].y, 0.0707357f * c.d.x, 1e-6f) << c.iFace;
    EXPECT_NEAR(s.av[2].y, 0.0707357f * c.d.y, 1e-6f) << c.iFace;
    EXPECT_NEAR(s.av[3].y, 0.0707357f * c.d.z, 1e-6f) << c.iFace;
  }
}

TEST(ShLightingTest, RawContentShorterThanSixFacesIsRefused) {
  CCodeGuardCounter cgc;
  std::vector<COLOR> acol(4 * 6, 0xFFFFFFFF);
  shcClear();
  // Six faces of 2 x 2 without chains fit; with chains they need 30 texels.
  shcAddCubePixels(acol.data(), SQUAD(acol.size()), 2, 2, FALSE, 1.0f);
  EXPECT_GT(Current().av[0].x, 0.0f);
  EXPECT_EQ(cgc.Count(), 0);
  shcClear();
  // Chains need (4 + 1) · 6 = 30 texels, but only 24 are given.
  shcAddCubePixels(acol.data(), SQUAD(acol.size()), 2, 2, TRUE, 1.0f);
  // One texel short of the 24 needed.
  shcAddCubePixels(acol.data(), SQUAD(acol.size()) - 1, 2, 2, FALSE, 1.0f);
  // A zero width needs no texels, so the length check alone would let it through.
  shcAddCubePixels(acol.data(), SQUAD(acol.size()), 0, 2, FALSE, 1.0f);
  // Three calls are refused, but only one report is made.
  EXPECT_EQ(cgc.Count(), 1);
  ExpectSameSet(Current(), Set{}, 0.0f);
}

} // namespace
