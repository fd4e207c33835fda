// The rendering switches and the module's console variables: the defaults of a new settings record and of
// ren_rs, and each console variable registered with its flags word and default, in the console's order.

#include "engine/render/RenderSettings.h"

#include <string>

#include "core/meta/Globals.h"
#include "engine/render/tests/RenderTestSupport.h"

namespace {

// Compares a new settings record and the global ren_rs with the same flags word, then looks up a
// table of console variables by name among the registered globals. For each row it checks the
// flags, the value at the registered address and the position relative to the row before. Both
// tests read live globals, so a test in the same program that changes them must put them back.
TEST(RenderSettingsTest, NewSettingsDrawTheUsualLayers) {
  const CRenderingSettings rs;
  // Rendering 0x1, background 0x200, haze 0x400, flares 0x800, mirrors 0x1000, postprocessing 0x4000.
  EXPECT_EQ(rs.rs_ulFlags, 0x5E01u);
  EXPECT_EQ(rs.rs_rsmModes, RSM_NORMAL);
  EXPECT_FALSE(rs.rs_bAllowCallbacks);
  EXPECT_EQ(ren_rs.rs_ulFlags, 0x5E01u);
  EXPECT_FALSE(renIsFlagSet(RSF_VISIBILITY));
  EXPECT_TRUE(renIsFlagSet(RSF_FLARES));
}

TEST(RenderSettingsTest, ConsoleVariablesAreRegisteredInOrderWithTheirFlagsAndDefaults) {
  rtRegisterMetadata();
  struct Case {
    const char *strName;
    ULONG ulFlags;
    BOOL bFloat;
    double dDefault;
  };
  // Row order matters: it is the registration order being checked.
  const Case cases[] = {
      {"ren_bFrustumCulling", 2, FALSE, 1},         {"ren_bOcclusionCulling", 6, FALSE, 1},
      {"ren_bEffectOcclusion", 6, FALSE, 0},        {"ren_bVisibilityGroups", 6, FALSE, 1},
      {"ren_bShowOccludees", 2, FALSE, 0},          {"ren_bFreezeVisibility", 2, FALSE, 0},
      {"ren_bInverseDepthSort", 2, FALSE, 0},       {"ren_bOpaqueOnly", 2, FALSE, 0},
      {"ren_ctOcclusionPassThreshold", 6, FALSE, 8}, {"ren_fOcclusionSizeTreshold", 6, TRUE, 0.25},
      {"ren_bNoPuppets", 2, FALSE, 0},              {"ren_fLODBias", 6, TRUE, 1.0},
      {"ren_fCullBiasSizeTreshold", 2, TRUE, 10.0}, {"ren_fNearClipPlaneDistance", 6, TRUE, 0.1},
      {"ren_iDynamicShadowQuality", 6, FALSE, 3},   {"ren_fDynamicShadowSlanting", 6, TRUE, 0.75},
      {"ren_fDynamicShadowCullSize", 6, TRUE, 0.02}, {"ren_fDynamicShadowFadeSize", 6, TRUE, 0.1},
      {"ren_pixDynamicShadowSize", 6, FALSE, 256},
  };
  const CStaticStackArray<CMetaGlobal *> &apmg = mdGetGlobals();
  auto indexOf = [&apmg](const CMetaGlobal *pmg) {
    for (INDEX i = 0; i < apmg.Count(); i++) {
      if (apmg[i] == pmg) return i;
    }
    return INDEX(-1);
  };
  // Below every valid index, so a first row found at index 0 passes.
  INDEX iLast = -1;
  for (const Case &c : cases) {
    const CMetaGlobal *pmg = mdFindGlobal(c.strName);
    ASSERT_NE(pmg, nullptr) << c.strName;
    EXPECT_EQ(pmg->mg_ulFlags, c.ulFlags) << c.strName;
    // Selects the type the untyped address is read as; switches and counts are both read as INDEX.
    if (c.bFloat) {
      EXPECT_FLOAT_EQ(*static_cast<const FLOAT *>(pmg->mg_pAddress), FLOAT(c.dDefault)) << c.strName;
    } else {
      EXPECT_EQ(*static_cast<const INDEX *>(pmg->mg_pAddress), INDEX(c.dDefault)) << c.strName;
    }
    const INDEX i = indexOf(pmg);
    // Gaps are allowed: indices 4 then 7 pass, 7 then 4 fail. An index of -1 fails too, as iLast
    // is never lower.
    EXPECT_GT(i, iLast) << c.strName;
    iLast = i;
  }
  // Only its address is checked, not its place in the order.
  const CMetaGlobal *pmgSettings = mdFindGlobal("ren_rs");
  ASSERT_NE(pmgSettings, nullptr);
  EXPECT_EQ(pmgSettings->mg_pAddress, &ren_rs);
}

} // namespace
