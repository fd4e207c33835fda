// Stored view layouts: holder records, finding and storing settings, resizing a configuration with the fill
// of its new views, settings kinds registered late, the older record format, and a trip through the
// profile's preference file.

#include "EditorTestSupport.h"

#include "core/base/Memory.h"
#include "editor/PerEditorViewSettings.h"
#include "editor/ViewConfigPreferences.h"
#include "gui/core/NodeCoordinates.h"
#include "gui/core/Preferences.h"
#include "gui/core/SkinRegistries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const IDENT g_idHolder("Holder.Document");

class ViewConfigPreferencesTest : public CEditorSettingsFixture {};

TEST_F(ViewConfigPreferencesTest, ANewHolderTypeHasDefaultViewNineAndTenEmptyConfigurations) {
  EXPECT_EQ(guiFindViewHolderConfig(g_idHolder), nullptr);
  CViewHolderConfig *pvhc = AddHolderType(g_idHolder);
  ASSERT_NE(pvhc, nullptr);
  EXPECT_EQ(guiFindViewHolderConfig(g_idHolder), pvhc);
  EXPECT_EQ(AddHolderType(g_idHolder), nullptr); // a type is added once
  EXPECT_EQ(pvhc->vhc_idType, g_idHolder);
  EXPECT_EQ(pvhc->vhc_iDefaultView, 9);
  ASSERT_EQ(pvhc->vhc_avcConfigs.Count(), 10);
  for (INDEX i = 0; i < 10; i++) {
    const CViewConfiguration *pvc = guiGetViewConfiguration(pvhc, i);
    ASSERT_EQ(pvc, &pvhc->vhc_avcConfigs[i]);
    EXPECT_EQ(pvc->vc_strName.Length(), 0);
    EXPECT_EQ(pvc->vc_iMaximized, -1);
    EXPECT_EQ(pvc->vc_asvdViews.Count(), 0);
    EXPECT_EQ(pvc->vc_asvdViews.ssa_ctGrowStep, 16);
  }
  for (INDEX i : {-1, 10, 1000}) EXPECT_EQ(guiGetViewConfiguration(pvhc, i), nullptr) << i;
  EXPECT_EQ(guiGetViewConfiguration(nullptr, 0), nullptr);

  // More types than one storage step holds keep their records.
  for (INDEX i = 0; i < 20; i++) ASSERT_NE(AddHolderType(IDENT(strPrintF("Holder.%1", i).ConstData())), nullptr);
  EXPECT_EQ(guiFindViewHolderConfig(g_idHolder)->vhc_avcConfigs.Count(), 10);
  EXPECT_EQ(guiFindViewHolderConfig(IDENT("Holder.19"))->vhc_idType, IDENT("Holder.19"));
}

TEST_F(ViewConfigPreferencesTest, GrowingFillsEveryKindAndShrinkingKeepsTheRecordsForLater) {
  RegisterTestViewKind(IDENT("Test view settings"));
  AddHolderType(g_idHolder);
  CViewConfiguration *pvc = Configuration(g_idHolder, 3);

  guiSetStoredViewCount(g_idHolder, 3, 2);
  guiFillNewStoredViews();
  ASSERT_EQ(pvc->vc_asvdViews.Count(), 2);
  for (INDEX i = 0; i < 2; i++) {
    const CStoredViewData &svd = pvc->vc_asvdViews[i];
    EXPECT_TRUE(svd.svd_idViewType.IsEmpty());
    EXPECT_EQ(svd.svd_boxView, (Box2f{0.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(DescribeRect(svd.svd_rcRelative), "fixed 0, fixed 0, glued 0, glued 0");
    EXPECT_EQ(Kinds(svd), (std::vector<std::string>{"Test view settings", "E:Base editor view settings"})) << i;
  }
  CViewSettings *pvsSecond = guiFindStoredViewSettings(pvc, 1, IDENT("Test view settings"));
  ASSERT_NE(pvsSecond, nullptr);
  pvsSecond->vs_idBackColor = IDENT("Color.Kept");

  guiSetStoredViewCount(g_idHolder, 3, 1);
  guiFillNewStoredViews();
  ASSERT_EQ(pvc->vc_asvdViews.Count(), 1);
  // A kind registered now reaches the stored views in use, not the one set aside.
  RegisterTestViewKind(IDENT("Late kind"));
  EXPECT_EQ(Kinds(pvc->vc_asvdViews[0]),
            (std::vector<std::string>{"Test view settings", "Late kind", "E:Base editor view settings"}));

  guiSetStoredViewCount(g_idHolder, 3, 2);
  guiFillNewStoredViews();
  ASSERT_EQ(pvc->vc_asvdViews.Count(), 2);
  EXPECT_EQ(guiFindStoredViewSettings(pvc, 1, IDENT("Test view settings")), pvsSecond);
  EXPECT_EQ(pvsSecond->vs_idBackColor, IDENT("Color.Kept"));
  EXPECT_EQ(Kinds(pvc->vc_asvdViews[1]),
            (std::vector<std::string>{"Test view settings", "Late kind", "E:Base editor view settings"}));
}

TEST_F(ViewConfigPreferencesTest, GrowingPastTheStorageMovesTheRecordsWithTheirSettings) {
  AddHolderType(g_idHolder);
  CViewConfiguration *pvc = Configuration(g_idHolder, 0);
  guiSetStoredViewCount(g_idHolder, 0, 3);
  guiFillNewStoredViews();
  EXPECT_EQ(pvc->vc_asvdViews.ssa_ctAllocated, 16);
  CBaseEditorViewSettings *pbevs = guiFindStoredEditorViewSettings(pvc, 2, IDENT(BASE_EDITOR_VIEW_SETTINGS));
  ASSERT_NE(pbevs, nullptr);
  pvc->vc_asvdViews[2].svd_idViewType = IDENT("Control.View3D");

  guiSetStoredViewCount(g_idHolder, 0, 17); // the smallest multiple of the step that holds 17
  guiFillNewStoredViews();
  EXPECT_EQ(pvc->vc_asvdViews.ssa_ctAllocated, 32);
  ASSERT_EQ(pvc->vc_asvdViews.Count(), 17);
  EXPECT_EQ(pvc->vc_asvdViews[2].svd_idViewType, IDENT("Control.View3D"));
  EXPECT_EQ(guiFindStoredEditorViewSettings(pvc, 2, IDENT(BASE_EDITOR_VIEW_SETTINGS)), pbevs);
  EXPECT_EQ(DescribeRect(pvc->vc_asvdViews[2].svd_rcRelative), "fixed 0, fixed 0, glued 0, glued 0");
  EXPECT_EQ(Kinds(pvc->vc_asvdViews[16]), std::vector<std::string>{"E:Base editor view settings"});
}

TEST_F(ViewConfigPreferencesTest, ASecondResizeBeforeTheFillCancelsItAndChangesNothing) {
  AddHolderType(g_idHolder);
  CViewConfiguration *pvc = Configuration(g_idHolder, 1);
  guiSetStoredViewCount(g_idHolder, 1, 2);
  guiSetStoredViewCount(g_idHolder, 1, 5);
  EXPECT_EQ(pvc->vc_asvdViews.Count(), 2);
  guiFillNewStoredViews(); // nothing pending any more
  EXPECT_TRUE(Kinds(pvc->vc_asvdViews[0]).empty());
  EXPECT_TRUE(Kinds(pvc->vc_asvdViews[1]).empty());

  // The next pair works again.
  guiSetStoredViewCount(g_idHolder, 1, 3);
  guiFillNewStoredViews();
  EXPECT_TRUE(Kinds(pvc->vc_asvdViews[1]).empty());
  EXPECT_EQ(Kinds(pvc->vc_asvdViews[2]), std::vector<std::string>{"E:Base editor view settings"});
}

TEST_F(ViewConfigPreferencesTest, AMissingHolderOrConfigurationChangesNothing) {
  AddHolderType(g_idHolder);
  struct Case {
    const char *strHolder;
    INDEX iConfig;
    INDEX ctViews;
  };
  const Case acase[] = {{"Holder.Unknown", 0, 2}, {"Holder.Document", 10, 2}, {"Holder.Document", -1, 2},
                        {"Holder.Document", 0, -3}};
  for (const Case &c : acase) {
    guiSetStoredViewCount(IDENT(c.strHolder), c.iConfig, c.ctViews);
    guiFillNewStoredViews();
    for (INDEX i = 0; i < 10; i++) EXPECT_EQ(Configuration(g_idHolder, i)->vc_asvdViews.Count(), 0) << c.strHolder;
  }
  // Nothing was left pending: a resize goes through.
  guiSetStoredViewCount(g_idHolder, 0, 1);
  guiFillNewStoredViews();
  EXPECT_EQ(Kinds(Configuration(g_idHolder, 0)->vc_asvdViews[0]), std::vector<std::string>{"E:Base editor view settings"});

  // Without preferences every operation finds nothing.
  guiSetViewConfigPreferences(nullptr);
  EXPECT_EQ(guiFindViewHolderConfig(g_idHolder), nullptr);
  EXPECT_EQ(AddHolderType(g_idHolder), nullptr);
  guiSetStoredViewCount(g_idHolder, 0, 1);
  guiFillNewStoredViews();
  EXPECT_EQ(AddMissingViewSettings(IDENT(BASE_EDITOR_VIEW_SETTINGS)), 0);
}

TEST_F(ViewConfigPreferencesTest, FindsTakeTheFirstEntryOfTheKindAndStoresReachEveryEntry) {
  AddHolderType(g_idHolder);
  CViewConfiguration *pvc = Configuration(g_idHolder, 0);
  guiSetStoredViewCount(g_idHolder, 0, 1);
  guiFillNewStoredViews();
  const IDENT idWorld("World editor view settings");
  CWorldEditorViewSettings *pwevs1 = memNew<CWorldEditorViewSettings>();
  CWorldEditorViewSettings *pwevs2 = memNew<CWorldEditorViewSettings>();
  AddStoredEditorViewSettings(pvc, 0, idWorld, pwevs1);
  AddStoredEditorViewSettings(pvc, 0, idWorld, pwevs2);
  EXPECT_EQ(guiFindStoredEditorViewSettings(pvc, 0, idWorld), pwevs1);

  CWorldEditorViewSettings wevsSource;
  wevsSource.wevs_wsrsRenderStyle = WSRS_SHADING;
  wevsSource.wevs_wsrsmRenderModifiers = WSRSM_SELECTIONRANGES;
  guiStoreEditorViewSettings(pvc, 0, idWorld, &wevsSource);
  for (const CWorldEditorViewSettings *p : {pwevs1, pwevs2}) {
    EXPECT_EQ(p->wevs_wsrsRenderStyle, WSRS_SHADING);
    EXPECT_EQ(p->wevs_wsrsmRenderModifiers, WSRSM_SELECTIONRANGES);
  }

  CViewSettings vsSource;
  vsSource.vs_idBackColor = IDENT("Color.Stored");
  CViewSettings *pvs = memNew<CViewSettings>();
  vcpAddStoredSettings(pvc, 0, IDENT("Test view settings"), pvs);
  guiStoreViewSettings(pvc, 0, IDENT("Test view settings"), &vsSource);
  EXPECT_EQ(pvs->vs_idBackColor, IDENT("Color.Stored"));

  // Indices outside the stored views: finds give null, adds and stores do nothing (an added object goes).
  for (INDEX i : {-1, 1, 99}) {
    EXPECT_EQ(guiFindStoredViewSettings(pvc, i, IDENT("Test view settings")), nullptr);
    EXPECT_EQ(guiFindStoredEditorViewSettings(pvc, i, idWorld), nullptr);
    AddStoredViewSettings(pvc, i, IDENT("Test view settings"), memNew<CViewSettings>());
    AddStoredEditorViewSettings(pvc, i, idWorld, memNew<CWorldEditorViewSettings>());
    guiStoreViewSettings(pvc, i, IDENT("Test view settings"), &vsSource);
  }
  EXPECT_EQ(guiFindStoredViewSettings(nullptr, 0, IDENT("Test view settings")), nullptr);
  EXPECT_EQ(Kinds(pvc->vc_asvdViews[0]),
            (std::vector<std::string>{"Test view settings", "E:Base editor view settings",
                                      "E:World editor view settings", "E:World editor view settings"}));
}

TEST_F(ViewConfigPreferencesTest, AnEntryWithNullSettingsGetsAFurtherEntryWhenItsKindRegisters) {
  AddHolderType(g_idHolder);
  CViewConfiguration *pvc = Configuration(g_idHolder, 2);
  guiSetStoredViewCount(g_idHolder, 2, 1);
  guiFillNewStoredViews();
  AddStoredViewSettings(pvc, 0, IDENT("Test view settings"), nullptr);
  RegisterTestViewKind(IDENT("Test view settings"));
  const CStoredViewData &svd = pvc->vc_asvdViews[0];
  ASSERT_EQ(svd.dvs_asvsViewSettings.Count(), 2);
  EXPECT_EQ(svd.dvs_asvsViewSettings[0]->svs_pvsSettings, nullptr);
  EXPECT_NE(svd.dvs_asvsViewSettings[1]->svs_pvsSettings, nullptr);
  // The first entry of the kind is the one found.
  EXPECT_EQ(guiFindStoredViewSettings(pvc, 0, IDENT("Test view settings")), nullptr);
}

TEST_F(ViewConfigPreferencesTest, ALayoutSurvivesTheProfilesPreferenceFile) {
  AddHolderType(g_idHolder);
  AddHolderType(IDENT("Holder.Other"));
  CViewConfiguration *pvc = Configuration(g_idHolder, 4);
  pvc->vc_strName = "Four views";
  pvc->vc_iMaximized = 1;
  guiSetStoredViewCount(g_idHolder, 4, 2);
  guiFillNewStoredViews();
  CStoredViewData &svd = pvc->vc_asvdViews[1];
  svd.svd_idViewType = IDENT("Control.View3D");
  svd.svd_boxView = Box2f{0.5f, 0.0f, 1.0f, 0.5f};
  svd.svd_rcRelative = CGNodeRect(CGNCRatio(0.5f, 2, GNCM_LOGICAL), CGNCFixed(3), CGNCGlued(4), CGNCFixed(40));
  CAnimationEditorViewSettings *paevs = memNew<CAnimationEditorViewSettings>();
  paevs->aevs_rmRenderModifiers = AnimSceneRenderModifiers(ASRM_KEYFRAME_AXIS | ASRM_SELECTION);
  AddStoredEditorViewSettings(pvc, 1, IDENT("Animation editor view settings"), paevs);
  guiFindViewHolderConfig(g_idHolder)->vhc_iDefaultView = 4;

  ASSERT_TRUE(SaveViewConfigAndReadItBack("Profiles/Default/"));
  CViewHolderConfig *pvhc = guiFindViewHolderConfig(g_idHolder);
  ASSERT_NE(pvhc, nullptr);
  EXPECT_NE(guiFindViewHolderConfig(IDENT("Holder.Other")), nullptr);
  EXPECT_EQ(pvhc->vhc_iDefaultView, 4);
  ASSERT_EQ(pvhc->vhc_avcConfigs.Count(), 10);
  const CViewConfiguration *pvcRead = guiGetViewConfiguration(pvhc, 4);
  EXPECT_STREQ(pvcRead->vc_strName.ConstData(), "Four views");
  EXPECT_EQ(pvcRead->vc_iMaximized, 1);
  ASSERT_EQ(pvcRead->vc_asvdViews.Count(), 2);
  const CStoredViewData &svdRead = pvcRead->vc_asvdViews[1];
  EXPECT_EQ(svdRead.svd_idViewType, IDENT("Control.View3D"));
  EXPECT_EQ(svdRead.svd_boxView, (Box2f{0.5f, 0.0f, 1.0f, 0.5f}));
  EXPECT_EQ(DescribeRect(svdRead.svd_rcRelative), "ratio 0.5+2, fixed 3, glued 4, fixed 40");
  EXPECT_EQ(Kinds(svdRead), (std::vector<std::string>{"E:Base editor view settings", "E:Animation editor view settings"}));
  const auto *paevsRead = dynamic_cast<const CAnimationEditorViewSettings *>(
      guiFindStoredEditorViewSettings(Configuration(g_idHolder, 4), 1, IDENT("Animation editor view settings")));
  ASSERT_NE(paevsRead, nullptr);
  EXPECT_EQ(ULONG(paevsRead->aevs_rmRenderModifiers), ULONG(ASRM_KEYFRAME_AXIS | ASRM_SELECTION));
}

} // namespace
