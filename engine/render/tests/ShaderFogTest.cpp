// The shared fog: what is stored, and how the API's fog is set up for each blending.

#include "engine/render/ShaderFog.h"

#include "engine/gfx/GfxSettings.h"
#include "engine/gfx/tests/GfxRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Stores a fog with shaSetFog, reads it back through the getters, and checks which API calls
// shaPrepareFog makes for a given blend state. The fixture swaps four entries of the function
// table for recorders, so the tests judge the API side by the counts and arguments in
// CGfxRecorder. The stored fog, efx_bFog and gfx_scState are globals: SetUp forces the setting on,
// and TearDown switches the fog off and puts the setting back. The fade factor, checked at the end
// without the fixture, is a global as well.
class ShaderFogTest : public GfxRecorderFixture {
protected:
  void SetUp() override {
    GfxRecorderFixture::SetUp();
    sft_bSavedFog = efx_bFog;
    efx_bFog = TRUE;
    GfxFunctionTable &t = gfxFunctionTable;
    t.gfxEnableFog = []() -> BOOL {
      CGfxRecorder::Record("EnableFog");
      return FALSE;
    };
    t.gfxDisableFog = []() -> BOOL {
      CGfxRecorder::Record("DisableFog");
      return FALSE;
    };
    t.gfxFogColor = [](COLOR col) { CGfxRecorder::Record("FogColor", nullptr, {SQUAD(col)}); };
    t.gfxFogRange = [](FLOAT fStart, FLOAT fEnd) {
      CGfxRecorder::Record("FogRange", nullptr, {SQUAD(fStart), SQUAD(fEnd)});
    };
  }
  void TearDown() override {
    shaDisableFog();
    efx_bFog = sft_bSavedFog;
    GfxRecorderFixture::TearDown();
  }

private:
  BOOL sft_bSavedFog = TRUE;
};

TEST_F(ShaderFogTest, TheEndLiesAtLeastAHundredthBeyondTheStart) {
  struct Case {
    FLOAT fStart;
    FLOAT fEnd;
    FLOAT fStored;
  };
  // The stored end is the larger of the given end and start + 0.01: 10 to 50 keeps 50, while 10 to
  // 5 becomes 10.01. This keeps end - start, the divisor of the visibility, above zero.
  const Case cases[] = {
      {10.0f, 10.0f, 10.01f}, {10.0f, 50.0f, 50.0f}, {10.0f, 5.0f, 10.01f}, {-4.0f, -4.0f, -3.99f}};
  for (const Case &c : cases) {
    shaSetFog(0xFF336699, c.fStart, c.fEnd);
    EXPECT_TRUE(shaIsFogActive());
    EXPECT_EQ(shaGetFogColor(), 0xFF336699u);
    EXPECT_FLOAT_EQ(shaGetFogStart(), c.fStart);
    EXPECT_FLOAT_EQ(shaGetFogEnd(), c.fStored) << c.fStart << " " << c.fEnd;
  }
}

TEST_F(ShaderFogTest, ZerosTakeTheSettingAgainAndKeepTheStoredFog) {
  shaSetFog(0xFF102030, 5.0f, 80.0f);
  shaDisableFog();
  EXPECT_FALSE(shaIsFogActive());
  EXPECT_EQ(CGfxRecorder::Count("DisableFog"), 1);
  // Three zeros are not a black fog from 0 to 0. They only read efx_bFog again, so the fog set
  // before shaDisableFog comes back with its colour and its end of 80.
  shaSetFog(0, 0.0f, 0.0f);
  EXPECT_TRUE(shaIsFogActive());
  EXPECT_EQ(shaGetFogColor(), 0xFF102030u);
  EXPECT_FLOAT_EQ(shaGetFogEnd(), 80.0f);
  // With fog switched off in the settings, storing fog leaves it inactive.
  efx_bFog = FALSE;
  shaSetFog(0xFF102030, 5.0f, 80.0f);
  EXPECT_FALSE(shaIsFogActive());
  shaSetFog(0, 0.0f, 0.0f);
  EXPECT_FALSE(shaIsFogActive());
}

TEST_F(ShaderFogTest, DistancesThatAreNotFiniteLeaveTheFogAsItWas) {
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  shaSetFog(0xFF102030, 5.0f, 80.0f);
  // Each pair spoils one distance. The white passed with it differs from the stored colour, so a
  // call that took the colour before rejecting the distances would show.
  for (const auto &af : {std::vector<FLOAT>{fNaN, 10.0f}, {1.0f, fNaN}, {1.0f, fInf}, {-fInf, 1.0f}}) {
    shaSetFog(0xFFFFFFFF, af[0], af[1]);
    EXPECT_EQ(shaGetFogColor(), 0xFF102030u);
    EXPECT_FLOAT_EQ(shaGetFogStart(), 5.0f);
    EXPECT_FLOAT_EQ(shaGetFogEnd(), 80.0f);
  }
}

TEST_F(ShaderFogTest, EachBlendingFogsTowardsItsOwnColourOrLeavesTheFogToTheProgram) {
  struct Case {
    BOOL bBlend;
    GfxBlend eSource;
    GfxBlend eDestination;
    BOOL bApiFog;
    COLOR colFog;
  };
  const COLOR colFog = 0xFF204060;
  // The API's fog colour is the source that leaves the target unchanged under each blending.
  // Multiplying needs white, adding needs black, and the doubled product 2 * src * dst needs half
  // grey, 0x7F. The last two pairs have no API fog, and the visibility goes out through afOut
  // instead.
  const Case cases[] = {
      {FALSE, GFX_SRC_ALPHA, GFX_INV_SRC_ALPHA, TRUE, colFog}, // opaque: any pair
      {TRUE, GFX_DST_COLOR, GFX_SRC_COLOR, TRUE, 0x7F7F7F},
      {TRUE, GFX_DST_COLOR, GFX_ZERO, TRUE, 0xFFFFFF},
      {TRUE, GFX_ZERO, GFX_SRC_COLOR, TRUE, 0xFFFFFF},
      {TRUE, GFX_ONE, GFX_ONE, TRUE, 0},
      {TRUE, GFX_SRC_ALPHA, GFX_ONE, TRUE, 0},
      {TRUE, GFX_ZERO, GFX_INV_SRC_COLOR, TRUE, 0},
      {TRUE, GFX_SRC_ALPHA, GFX_INV_SRC_ALPHA, FALSE, 0},
      {TRUE, GFX_ONE, GFX_ZERO, FALSE, 0},
  };
  // From 10 to 50 the visibility (50 - z) / 40 is -0.025 z + 1.25.
  shaSetFog(colFog, 10.0f, 50.0f);
  for (const Case &c : cases) {
    CGfxRecorder::gr_aCalls.clear();
    gfx_scState.sc_bBlend = c.bBlend;
    gfx_scState.sc_eBlendSource = c.eSource;
    gfx_scState.sc_eBlendDestination = c.eDestination;
    // Neither expected result contains a 9, so an element that shaPrepareFog fails to write is
    // noticed.
    FLOAT afOut[4] = {9.0f, 9.0f, 9.0f, 9.0f};
    shaPrepareFog(afOut);
    ASSERT_EQ(CGfxRecorder::Count("FogRange"), 1);
    // The recorder keeps whole numbers, so the distances are chosen without a fraction.
    EXPECT_EQ(CGfxRecorder::Calls("FogRange")[0].gc_asqArgs, (std::vector<SQUAD>{10, 50}));
    if (c.bApiFog) {
      EXPECT_EQ(CGfxRecorder::Count("EnableFog"), 1) << c.eSource << " " << c.eDestination;
      ASSERT_EQ(CGfxRecorder::Count("FogColor"), 1);
      EXPECT_EQ(CGfxRecorder::Calls("FogColor")[0].gc_asqArgs[0], SQUAD(c.colFog));
      EXPECT_EQ(std::vector<FLOAT>(afOut, afOut + 4), (std::vector<FLOAT>{1.0f, 0.0f, 0.0f, 1.0f}));
    } else {
      EXPECT_EQ(CGfxRecorder::Count("EnableFog"), 0) << c.eSource << " " << c.eDestination;
      EXPECT_EQ(CGfxRecorder::Count("DisableFog"), 1);
      EXPECT_FLOAT_EQ(afOut[0], 0.0f);
      // Slope -1 / 40 and offset 50 / 40: the visibility is 1 at z = 10 and 0 at z = 50.
      EXPECT_FLOAT_EQ(afOut[1], -0.025f);
      EXPECT_FLOAT_EQ(afOut[2], 0.0f);
      EXPECT_FLOAT_EQ(afOut[3], 1.25f);
    }
  }
}

TEST_F(ShaderFogTest, WithoutActiveFogTheApiFogGoesOff) {
  shaSetFog(0xFF204060, 10.0f, 50.0f);
  shaDisableFog();
  // shaDisableFog records a DisableFog of its own; without this clear the count below would be 2.
  CGfxRecorder::gr_aCalls.clear();
  FLOAT afOut[4] = {9.0f, 9.0f, 9.0f, 9.0f};
  shaPrepareFog(afOut);
  EXPECT_EQ(CGfxRecorder::Count("DisableFog"), 1);
  EXPECT_EQ(CGfxRecorder::Count("FogRange"), 0);
  // Slope 0 and offset 1 give full visibility at every distance.
  EXPECT_EQ(std::vector<FLOAT>(afOut, afOut + 4), (std::vector<FLOAT>{0.0f, 0.0f, 0.0f, 1.0f}));
}

TEST(ShaderFadeFactorTest, TheFactorIsClampedToZeroToOne) {
  struct Case {
    FLOAT fSet;
    FLOAT fRead;
  };
  // The infinities clamp by their sign, but NaN compares false with both bounds and has to read as
  // 1, the unfaded end.
  const Case cases[] = {{-0.5f, 0.0f},
                        {0.25f, 0.25f},
                        {2.0f, 1.0f},
                        {std::numeric_limits<FLOAT>::infinity(), 1.0f},
                        {-std::numeric_limits<FLOAT>::infinity(), 0.0f},
                        {std::numeric_limits<FLOAT>::quiet_NaN(), 1.0f}};
  for (const Case &c : cases) {
    shaSetFadeFactor(c.fSet);
    EXPECT_EQ(shaGetFadeFactor(), c.fRead) << c.fSet;
  }
  // No fixture restores the global factor, so it is put back by hand for the tests that follow.
  shaSetFadeFactor(1.0f);
}

} // namespace
