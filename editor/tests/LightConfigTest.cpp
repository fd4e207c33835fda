// The lighting presets and the view-from-target options: their defaults, the replacing of old lights, copies
// that own their lights, and the two pages the GUI's start registers.

#include "editor/LightConfig.h"

#include "core/base/Memory.h"
#include "gui/core/Preferences.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

namespace {

// Adds nothing to the base fixture. Only the last test starts the GUI; the others work on plain
// objects.
class LightConfigTest : public CGuiTestFixture {};

// Checks the fields that the point lights of all ten configurations share. Colour and orientation
// differ between them and stay with the caller.
void ExpectDefaultPointLight(const CScenePointLight &spl) {
  EXPECT_EQ(spl.spl_fHotSpot, 0.0f);
  EXPECT_EQ(spl.spl_fFallOff, 256.0f);
  EXPECT_FALSE(spl.spl_bFollowView);
  EXPECT_EQ(spl.spl_vViewTargetOffset.x, 0.0f);
  EXPECT_EQ(spl.spl_vViewTargetOffset.y, 1.0f);
  EXPECT_EQ(spl.spl_vViewTargetOffset.z, 0.0f);
  EXPECT_EQ(spl.spl_fDistance, 3.5f);
}

// A failed ASSERT leaves only this function, not the test that called it, so checks after the call
// still run.
void ExpectDefaultConfigurations(const CLightConfigPreferences &lcp) {
  // The loop below indexes 0 to 9, so the count has to be settled first.
  ASSERT_EQ(lcp.lcp_aslcLightConfigs.Count(), 10);
  for (INDEX i = 0; i < 10; i++) {
    const CSceneLightingConfig &slc = lcp.lcp_aslcLightConfigs[i];
    EXPECT_EQ(slc.slc_idConfigName, IDENT(("Configuration " + std::to_string(i)).c_str()));
    EXPECT_FALSE(slc.slc_bExlusiveConfig);
    // Configuration 4 has its own set of lights, checked after the loop. Its name and exclusive
    // flag are already covered, as they are tested before this skip.
    if (i == 4) continue;
    // The three counts are asserted before element 0 of each container is dereferenced below.
    ASSERT_EQ(slc.elc_csalAmbientLights.Count(), 1) << i;
    ASSERT_EQ(slc.elc_csplPointLights.Count(), 1) << i;
    ASSERT_EQ(slc.elc_csclCameraLights.Count(), 1) << i;
    EXPECT_EQ(slc.elc_csalAmbientLights[0]->sal_colAmbient, 0xFF202020u);
    const CScenePointLight &spl = *slc.elc_csplPointLights[0];
    EXPECT_EQ(spl.spl_colColor, 0xFF606060u);
    EXPECT_EQ(spl.spl_vOrientation.x, 0.0f);
    EXPECT_EQ(spl.spl_vOrientation.y, -45.0f);
    ExpectDefaultPointLight(spl);
    const CSceneCameraLight &scl = *slc.elc_csclCameraLights[0];
    EXPECT_EQ(scl.scl_colColor, 0xFF606060u);
    EXPECT_EQ(scl.scl_vOrientOffset.x, 10.0f);
    EXPECT_EQ(scl.scl_vOrientOffset.y, 0.0f);
  }
  // The fifth configuration: four coloured point lights a quarter turn apart and nothing else.
  const CSceneLightingConfig &slc4 = lcp.lcp_aslcLightConfigs[4];
  EXPECT_EQ(slc4.elc_csalAmbientLights.Count(), 0);
  EXPECT_EQ(slc4.elc_csclCameraLights.Count(), 0);
  ASSERT_EQ(slc4.elc_csplPointLights.Count(), 4);
  const COLOR acol[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF606060};
  // Entry i is 45 + 90 * i and belongs to the colour at the same index: light 2 must have heading
  // 225 and colour 0xFFFF0000.
  const FLOAT afHeading[4] = {45.0f, 135.0f, 225.0f, 315.0f};
  for (INDEX i = 0; i < 4; i++) {
    const CScenePointLight &spl = *slc4.elc_csplPointLights[i];
    EXPECT_EQ(spl.spl_colColor, acol[i]) << i;
    EXPECT_EQ(spl.spl_vOrientation.x, afHeading[i]) << i;
    EXPECT_EQ(spl.spl_vOrientation.y, -45.0f);
    EXPECT_EQ(spl.spl_vOrientation.z, 0.0f);
    ExpectDefaultPointLight(spl);
  }
}

TEST_F(LightConfigTest, ANewObjectHasNoConfigurationsUntilItsDefaults) {
  CLightConfigPreferences lcp;
  EXPECT_EQ(lcp.lcp_aslcLightConfigs.Count(), 0);
  // The index is 6 from construction on, before SetDefaults has run, while the configurations
  // exist only after it.
  EXPECT_EQ(lcp.iDefaultConfig, 6);
  lcp.SetDefaults();
  ExpectDefaultConfigurations(lcp);
  EXPECT_EQ(lcp.iDefaultConfig, 6);
}

TEST_F(LightConfigTest, DefaultsTwiceReplaceTheLightsAndKeepTheDefaultIndex) {
  CLightConfigPreferences lcp;
  lcp.SetDefaults();
  // Any value other than 6 would do: it shows that SetDefaults rebuilds the configurations but
  // does not write this index.
  lcp.iDefaultConfig = 2;
  // Configuration 0 now holds two point lights and owns the added one. The helper expects exactly
  // one after the second SetDefaults, so lights that piled up would fail the count.
  lcp.lcp_aslcLightConfigs[0].elc_csplPointLights.Add(memNew<CScenePointLight>());
  // Must be back to FALSE afterwards, which the helper checks for every configuration.
  lcp.lcp_aslcLightConfigs[7].slc_bExlusiveConfig = TRUE;
  lcp.SetDefaults();
  // Ten again, one light of each kind again (the old ones deleted, which the sanitiser's leak check sees).
  ExpectDefaultConfigurations(lcp);
  EXPECT_EQ(lcp.iDefaultConfig, 2);
}

TEST_F(LightConfigTest, ACopiedConfigurationOwnsCopiesOfTheLights) {
  CLightConfigPreferences lcp;
  lcp.SetDefaults();
  // The copy and the original are both destroyed at the end of the test, and each frees its
  // lights. Sharing the pointers would free them twice.
  CSceneLightingConfig slcCopy = lcp.lcp_aslcLightConfigs[4];
  ASSERT_EQ(slcCopy.elc_csplPointLights.Count(), 4);
  // Different addresses show that the lights were duplicated; the next check shows that their
  // values came along.
  EXPECT_NE(slcCopy.elc_csplPointLights[0], lcp.lcp_aslcLightConfigs[4].elc_csplPointLights[0]);
  EXPECT_EQ(slcCopy.elc_csplPointLights[2]->spl_colColor, 0xFFFF0000u);
  EXPECT_EQ(slcCopy.slc_idConfigName, IDENT("Configuration 4"));
  // The array grown the way the property editor grows it keeps every light of the moved configurations.
  lcp.lcp_aslcLightConfigs.Resize(11);
  ASSERT_EQ(lcp.lcp_aslcLightConfigs[4].elc_csplPointLights.Count(), 4);
  EXPECT_EQ(lcp.lcp_aslcLightConfigs[4].elc_csplPointLights[3]->spl_colColor, 0xFF606060u);
  EXPECT_EQ(lcp.lcp_aslcLightConfigs[10].elc_csplPointLights.Count(), 0);
}

TEST_F(LightConfigTest, ViewFromTargetDefaultsToNoGuideAndAnUnusedFourThirdsAspect) {
  // Unlike the lighting presets, this object has its default values straight from construction.
  CViewFromTargetPrefs vftp;
  EXPECT_FALSE(vftp.m_bDrawGuide);
  EXPECT_FALSE(vftp.m_bCustomAspect);
  // An exact comparison: the literal rounds to the float just below the one 4.0f / 3.0f gives, so
  // a default computed by division would not match.
  EXPECT_EQ(vftp.m_fCustomAspect, 1.3333333f);
  // All three fields are moved off their defaults, so SetDefaults has something to restore in
  // each.
  vftp.m_bDrawGuide = TRUE;
  vftp.m_bCustomAspect = TRUE;
  vftp.m_fCustomAspect = 2.0f;
  vftp.SetDefaults();
  EXPECT_FALSE(vftp.m_bDrawGuide);
  EXPECT_FALSE(vftp.m_bCustomAspect);
  EXPECT_EQ(vftp.m_fCustomAspect, 1.3333333f);
}

TEST_F(LightConfigTest, TheGuiStartRegistersBothPagesWithDefaults) {
  // Nothing else in this test creates the pages; both getters below depend on this call.
  StartEngineGui(64, 64);
  CLightConfigPreferences *plcp = guiGetLightConfigPreferences();
  ASSERT_NE(plcp, nullptr);
  ExpectDefaultConfigurations(*plcp);
  CPreferenceSection *pps =
      guiFindPreferenceSection(guiFindPreferenceModule(IDENT("EngineGUI")), IDENT("Edit/Light config"));
  ASSERT_NE(pps, nullptr);
  // The page must hold the very object the getter returns, so that edits made on the page reach
  // the code that reads the preferences.
  EXPECT_EQ(pps->ps_pbpPreferences, plcp);
  CViewFromTargetPrefs *pvftp = guiGetViewFromTargetPrefs();
  ASSERT_NE(pvftp, nullptr);
  // This page sits under a different module from the lighting presets.
  pps = guiFindPreferenceSection(guiFindPreferenceModule(IDENT("EditingKit")), IDENT("Tools/Generic/ViewFromTarget"));
  ASSERT_NE(pps, nullptr);
  EXPECT_EQ(pps->ps_pbpPreferences, pvftp);
  StopEngineGui();
  // Both pointers are cleared once the GUI has stopped, so they do not carry this test's pages
  // over into a later one.
  guiSetLightConfigPreferences(nullptr);
  guiSetViewFromTargetPrefs(nullptr);
}

} // namespace
