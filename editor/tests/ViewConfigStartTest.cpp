// What the GUI's start registers for the stored layouts: the page "Gui/View config" with its current object,
// and the base editor view settings kind, which reaches every stored view that lacks it.

#include "EditorTestSupport.h"

#include "core/base/Memory.h"
#include "gui/core/Preferences.h"
#include "gui/core/SkinRegistries.h"

#include <gtest/gtest.h>

namespace {

class ViewConfigStartTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    guiClearSkinRegistries();
  }
  void TearDown() override {
    StopEngineGui();
    guiSetViewConfigPreferences(nullptr);
    guiClearSkinRegistries();
    CGuiTestFixture::TearDown();
  }
  static INDEX CountBaseKinds() {
    INDEX ct = 0;
    for (const CRegisteredViewSettings &rvs : guiGetEditorViewSettingsKinds()) {
      if (rvs.rvs_idName == IDENT(BASE_EDITOR_VIEW_SETTINGS)) ct++;
    }
    return ct;
  }
};

TEST_F(ViewConfigStartTest, TheStartRegistersThePageAndTheBaseEditorKindOnce) {
  StartEngineGui(64, 64);
  CViewConfigPreferences *pvcp = guiGetViewConfigPreferences();
  ASSERT_NE(pvcp, nullptr);
  CPreferenceSection *pps =
      guiFindPreferenceSection(guiFindPreferenceModule(IDENT("EngineGUI")), IDENT("Gui/View config"));
  ASSERT_NE(pps, nullptr);
  EXPECT_EQ(pps->ps_pbpPreferences, pvcp);
  EXPECT_EQ(pvcp->vcp_aHolderConfigs.Count(), 0);

  const CRegisteredViewSettings *prvs = guiFindEditorViewSettings(IDENT(BASE_EDITOR_VIEW_SETTINGS));
  ASSERT_NE(prvs, nullptr);
  EXPECT_TRUE(prvs->rvs_idBase.IsEmpty());
  ASSERT_NE(prvs->rvs_pfCreate, nullptr);
  CBaseEditorViewSettings *pbevs = static_cast<CBaseEditorViewSettings *>(prvs->rvs_pfCreate());
  ASSERT_NE(pbevs, nullptr);
  EXPECT_EQ(pbevs->mdGetDataType(), CBaseEditorViewSettings::md_pdtClassType);
  guiDeleteEditorViewSettings(pbevs);
  EXPECT_EQ(CountBaseKinds(), 1);

  // A layout stored without the kind (one read since the kind registered): registering again brings the kind
  // there, without a second record of it.
  AddHolderType(IDENT("Holder.Document"));
  CViewConfiguration *pvc = guiGetViewConfiguration(guiFindViewHolderConfig(IDENT("Holder.Document")), 6);
  guiSetStoredViewCount(IDENT("Holder.Document"), 6, 2);
  guiFillNewStoredViews();
  pvc->vc_asvdViews[1].DeleteSettings();
  guiRegisterBaseEditorViewSettings();
  EXPECT_EQ(CountBaseKinds(), 1);
  pvc = guiGetViewConfiguration(guiFindViewHolderConfig(IDENT("Holder.Document")), 6);
  ASSERT_NE(pvc, nullptr);
  for (INDEX i = 0; i < 2; i++) {
    ASSERT_EQ(pvc->vc_asvdViews[i].dvs_asevsEditorSettings.Count(), 1) << i;
    EXPECT_NE(guiFindStoredEditorViewSettings(pvc, i, IDENT(BASE_EDITOR_VIEW_SETTINGS)), nullptr) << i;
  }
}

} // namespace
