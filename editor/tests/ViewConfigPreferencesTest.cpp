// Stored view layouts: holder records, finding and storing settings, resizing a configuration with the fill
// of its new views, settings kinds registered late, the older record format, and a trip through the
// profile's preference file.

#include "EditorTestSupport.h"

#include "core/base/Memory.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/ObjectCloning.h"
#include "core/meta/ValueOperations.h"
#include "editor/PerEditorViewSettings.h"
#include "editor/ViewConfigPreferences.h"
#include "gui/core/NodeCoordinates.h"
#include "gui/core/Preferences.h"
#include "gui/core/SkinRegistries.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const IDENT g_idHolder("Holder.Document");

// The block that starts at the first "<strHead> {" from iFrom, through its closing brace and line end.
void EraseBlock(std::string &str, const std::string &strHead, size_t iFrom = 0) {
  const size_t iStart = str.find(strHead + " {", iFrom);
  ASSERT_NE(iStart, std::string::npos) << strHead;
  // Steps back to the start of the head's line so that its indentation goes too. On the first line
  // rfind gives npos, and npos + 1 wraps to 0, the start of the text.
  const size_t iLineStart = str.rfind('\n', iStart) + 1;
  INDEX ctDepth = 0;
  for (size_t i = iStart; i < str.size(); i++) {
    if (str[i] == '{') ctDepth++;
    // The head's own brace raises the depth to 1 before anything can lower it, so 0 is reached at
    // its partner. In "A { B { } }" the depth runs 1, 2, 1, 0 and the last brace ends the block.
    if (str[i] == '}' && --ctDepth == 0) {
      str.erase(iLineStart, str.find('\n', i) + 1 - iLineStart);
      return;
    }
  }
  FAIL() << "unbalanced " << strHead;
}

// Changes one place only: the first strOld at or after the first strAnchor. The anchor picks out
// the right record where the same words, such as a format number, may stand in several. A missing
// anchor or old text fails the test and leaves the string as it was.
void ReplaceAfter(std::string &str, const std::string &strAnchor, const std::string &strOld,
                  const std::string &strNew) {
  const size_t iAnchor = str.find(strAnchor);
  ASSERT_NE(iAnchor, std::string::npos) << strAnchor;
  const size_t i = str.find(strOld, iAnchor);
  ASSERT_NE(i, std::string::npos) << strOld;
  str.replace(i, strOld.size(), strNew);
}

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
    // The address is compared, not the contents: callers get the stored configuration itself, so
    // what they write through the pointer changes the layout.
    ASSERT_EQ(pvc, &pvhc->vhc_avcConfigs[i]);
    EXPECT_EQ(pvc->vc_strName.Length(), 0);
    EXPECT_EQ(pvc->vc_iMaximized, -1);
    EXPECT_EQ(pvc->vc_asvdViews.Count(), 0);
    // The step decides when the view storage has to grow; the tests below that go from 3 views to
    // 17 or 20 rely on it being 16.
    EXPECT_EQ(pvc->vc_asvdViews.ssa_ctGrowStep, 16);
  }
  for (INDEX i : {-1, 10, 1000}) EXPECT_EQ(guiGetViewConfiguration(pvhc, i), nullptr) << i;
  EXPECT_EQ(guiGetViewConfiguration(nullptr, 0), nullptr);

  // More types than one storage step holds keep their records.
  for (INDEX i = 0; i < 20; i++) ASSERT_NE(AddHolderType(IDENT(strPrintF("Holder.%1", i).ConstData())), nullptr);
  // The holder is looked up again by its identifier instead of through pvhc, which was taken
  // before the 20 adds that may have enlarged the storage.
  EXPECT_EQ(guiFindViewHolderConfig(g_idHolder)->vhc_avcConfigs.Count(), 10);
  EXPECT_EQ(guiFindViewHolderConfig(IDENT("Holder.19"))->vhc_idType, IDENT("Holder.19"));
}

TEST_F(ViewConfigPreferencesTest, GrowingFillsEveryKindAndShrinkingKeepsTheRecordsForLater) {
  // Registered before the views exist, so the fill has to create this kind for them along with the
  // base editor settings.
  RegisterTestViewKind(IDENT("Test view settings"));
  AddHolderType(g_idHolder);
  CViewConfiguration *pvc = Configuration(g_idHolder, 3);

  // A resize takes two calls: this one sets the count, and the fill that follows gives the new
  // views their settings.
  guiSetStoredViewCount(g_idHolder, 3, 2);
  guiFillNewStoredViews();
  ASSERT_EQ(pvc->vc_asvdViews.Count(), 2);
  for (INDEX i = 0; i < 2; i++) {
    const CStoredViewData &svd = pvc->vc_asvdViews[i];
    EXPECT_TRUE(svd.svd_idViewType.IsEmpty());
    EXPECT_EQ(svd.svd_boxView, (Box2f{0.0f, 0.0f, 1.0f, 1.0f}));
    EXPECT_EQ(DescribeRect(svd.svd_rcRelative), "fixed 0, fixed 0, glued 0, glued 0");
    // The description lists a view's plain settings first and then its editor settings, marked
    // "E:". They are two separate arrays, so the order between the two groups does not show which
    // was added first.
    EXPECT_EQ(Kinds(svd), (std::vector<std::string>{"Test view settings", "E:Base editor view settings"})) << i;
  }
  CViewSettings *pvsSecond = guiFindStoredViewSettings(pvc, 1, IDENT("Test view settings"));
  ASSERT_NE(pvsSecond, nullptr);
  // A mark that default settings would not carry, to tell later whether the same object came back
  // or a new one was made.
  pvsSecond->vs_idBackColor = IDENT("Color.Kept");

  guiSetStoredViewCount(g_idHolder, 3, 1);
  guiFillNewStoredViews();
  ASSERT_EQ(pvc->vc_asvdViews.Count(), 1);
  // A kind registered now reaches the stored views in use, not the one set aside.
  RegisterTestViewKind(IDENT("Late kind"));
  // The new kind lands behind the plain settings already there, yet ahead of the editor settings,
  // which are listed from their own array.
  EXPECT_EQ(Kinds(pvc->vc_asvdViews[0]),
            (std::vector<std::string>{"Test view settings", "Late kind", "E:Base editor view settings"}));

  guiSetStoredViewCount(g_idHolder, 3, 2);
  guiFillNewStoredViews();
  ASSERT_EQ(pvc->vc_asvdViews.Count(), 2);
  // The pointer taken before shrinking must still be the one found: going from 2 views to 1 and
  // back reuses the record set aside instead of making a fresh one.
  EXPECT_EQ(guiFindStoredViewSettings(pvc, 1, IDENT("Test view settings")), pvsSecond);
  EXPECT_EQ(pvsSecond->vs_idBackColor, IDENT("Color.Kept"));
  // The record set aside missed the registration of "Late kind", so this fill has to add it. It
  // adds just the kinds that are absent; otherwise "Test view settings" would appear twice.
  EXPECT_EQ(Kinds(pvc->vc_asvdViews[1]),
            (std::vector<std::string>{"Test view settings", "Late kind", "E:Base editor view settings"}));
}

TEST_F(ViewConfigPreferencesTest, GrowingPastTheStorageMovesTheRecordsWithTheirSettings) {
  AddHolderType(g_idHolder);
  CViewConfiguration *pvc = Configuration(g_idHolder, 0);
  guiSetStoredViewCount(g_idHolder, 0, 3);
  guiFillNewStoredViews();
  // Storage is taken in whole steps, so 3 views already occupy room for 16.
  EXPECT_EQ(pvc->vc_asvdViews.ssa_ctAllocated, 16);
  CBaseEditorViewSettings *pbevs = guiFindStoredEditorViewSettings(pvc, 2, IDENT(BASE_EDITOR_VIEW_SETTINGS));
  ASSERT_NE(pbevs, nullptr);
  pvc->vc_asvdViews[2].svd_idViewType = IDENT("Control.View3D");

  guiSetStoredViewCount(g_idHolder, 0, 17); // the smallest multiple of the step that holds 17
  guiFillNewStoredViews();
  EXPECT_EQ(pvc->vc_asvdViews.ssa_ctAllocated, 32);
  ASSERT_EQ(pvc->vc_asvdViews.Count(), 17);
  EXPECT_EQ(pvc->vc_asvdViews[2].svd_idViewType, IDENT("Control.View3D"));
  // The same address after the move means the record took its settings object along. A pointer to
  // the settings outlives the growth, while a pointer or reference to the record itself would not.
  EXPECT_EQ(guiFindStoredEditorViewSettings(pvc, 2, IDENT(BASE_EDITOR_VIEW_SETTINGS)), pbevs);
  EXPECT_EQ(DescribeRect(pvc->vc_asvdViews[2].svd_rcRelative), "fixed 0, fixed 0, glued 0, glued 0");
  // Index 16 is the last of the 17 views, so the fill reached the end of the new range. No further
  // kind is registered in this test, which leaves the base editor settings alone.
  EXPECT_EQ(Kinds(pvc->vc_asvdViews[16]), std::vector<std::string>{"E:Base editor view settings"});
}

TEST_F(ViewConfigPreferencesTest, ASecondResizeBeforeTheFillCancelsItAndChangesNothing) {
  AddHolderType(g_idHolder);
  CViewConfiguration *pvc = Configuration(g_idHolder, 1);
  guiSetStoredViewCount(g_idHolder, 1, 2);
  // The first resize is still waiting for its fill. This second one is refused, so the count stays
  // at 2 instead of going to 5, and the waiting fill is dropped as well.
  guiSetStoredViewCount(g_idHolder, 1, 5);
  EXPECT_EQ(pvc->vc_asvdViews.Count(), 2);
  guiFillNewStoredViews(); // nothing pending any more
  // Both views exist but have no settings, because the fill that would have created them was
  // cancelled.
  EXPECT_TRUE(Kinds(pvc->vc_asvdViews[0]).empty());
  EXPECT_TRUE(Kinds(pvc->vc_asvdViews[1]).empty());

  // The next pair works again.
  guiSetStoredViewCount(g_idHolder, 1, 3);
  guiFillNewStoredViews();
  // A fill covers only the views added by its own resize. Going from 2 to 3 fills view 2 and
  // leaves view 1 as empty as the cancelled resize left it.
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
  // One bad value per row: an unknown holder, the index just past the ten configurations, a
  // negative index, and a negative view count for a configuration that does exist.
  const Case acase[] = {{"Holder.Unknown", 0, 2}, {"Holder.Document", 10, 2}, {"Holder.Document", -1, 2},
                        {"Holder.Document", 0, -3}};
  for (const Case &c : acase) {
    guiSetStoredViewCount(IDENT(c.strHolder), c.iConfig, c.ctViews);
    guiFillNewStoredViews();
    // Every configuration of the known holder is checked, so a resize that went to a wrong index
    // would show too.
    for (INDEX i = 0; i < 10; i++) EXPECT_EQ(Configuration(g_idHolder, i)->vc_asvdViews.Count(), 0) << c.strHolder;
  }
  // Nothing was left pending: a resize goes through.
  guiSetStoredViewCount(g_idHolder, 0, 1);
  guiFillNewStoredViews();
  EXPECT_EQ(Kinds(Configuration(g_idHolder, 0)->vc_asvdViews[0]),
            std::vector<std::string>{"E:Base editor view settings"});

  // Without preferences every operation finds nothing.
  guiSetViewConfigPreferences(nullptr);
  // The holder was added above and is still not found, since lookups go through the current
  // preferences and there are none.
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
  // Adding does not replace: a second object of the same kind becomes a further entry. The record
  // owns both from here on, so the test does not delete them.
  AddStoredEditorViewSettings(pvc, 0, idWorld, pwevs1);
  AddStoredEditorViewSettings(pvc, 0, idWorld, pwevs2);
  EXPECT_EQ(guiFindStoredEditorViewSettings(pvc, 0, idWorld), pwevs1);

  CWorldEditorViewSettings wevsSource;
  wevsSource.wevs_wsrsRenderStyle = WSRS_SHADING;
  wevsSource.wevs_wsrsmRenderModifiers = WSRSM_SELECTIONRANGES;
  // The values are copied into the entries. The source is a local object, and the entries keep
  // their own objects, which the loop below reads through the old pointers.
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
    // With one stored view, 1 is the first index out of range; -1 and 99 lie further off on either
    // side.
    EXPECT_EQ(guiFindStoredViewSettings(pvc, i, IDENT("Test view settings")), nullptr);
    EXPECT_EQ(guiFindStoredEditorViewSettings(pvc, i, idWorld), nullptr);
    AddStoredViewSettings(pvc, i, IDENT("Test view settings"), memNew<CViewSettings>());
    AddStoredEditorViewSettings(pvc, i, idWorld, memNew<CWorldEditorViewSettings>());
    guiStoreViewSettings(pvc, i, IDENT("Test view settings"), &vsSource);
  }
  EXPECT_EQ(guiFindStoredViewSettings(nullptr, 0, IDENT("Test view settings")), nullptr);
  // The adds with bad indices left no entry behind: there is one plain entry and exactly the two
  // world entries made above. The base editor entry leads its group because the fill ran before
  // the adds.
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
  // An entry without an object does not count as having the kind, so registering it appends a
  // second entry. The null one is neither filled in nor removed, and keeps its place in front.
  ASSERT_EQ(svd.dvs_asvsViewSettings.Count(), 2);
  EXPECT_EQ(svd.dvs_asvsViewSettings[0]->svs_pvsSettings, nullptr);
  EXPECT_NE(svd.dvs_asvsViewSettings[1]->svs_pvsSettings, nullptr);
  // The first entry of the kind is the one found.
  EXPECT_EQ(guiFindStoredViewSettings(pvc, 0, IDENT("Test view settings")), nullptr);
}

TEST_F(ViewConfigPreferencesTest, ALayoutSurvivesTheProfilesPreferenceFile) {
  AddHolderType(g_idHolder);
  AddHolderType(IDENT("Holder.Other"));
  // Taken after both holder types are added, because adding a type may move the holder records.
  CViewConfiguration *pvc = Configuration(g_idHolder, 4);
  pvc->vc_strName = "Four views";
  pvc->vc_iMaximized = 1;
  guiSetStoredViewCount(g_idHolder, 4, 2);
  guiFillNewStoredViews();
  CStoredViewData &svd = pvc->vc_asvdViews[1];
  svd.svd_idViewType = IDENT("Control.View3D");
  svd.svd_boxView = Box2f{0.5f, 0.0f, 1.0f, 0.5f};
  // Each edge gets a different value, and the kinds ratio, fixed and glued all occur, so swapped
  // edges or a lost kind would show after reading. The ratio also carries an offset of 2, to be
  // kept beside its 0.5.
  svd.svd_rcRelative = CGNodeRect(CGNCRatio(0.5f, 2, GNCM_LOGICAL), CGNCFixed(3), CGNCGlued(4), CGNCFixed(40));
  CAnimationEditorViewSettings *paevs = memNew<CAnimationEditorViewSettings>();
  // Combining two flags gives a plain number, so the result is converted back to the enumeration
  // before it is stored.
  paevs->aevs_rmRenderModifiers = AnimSceneRenderModifiers(ASRM_KEYFRAME_AXIS | ASRM_SELECTION);
  AddStoredEditorViewSettings(pvc, 1, IDENT("Animation editor view settings"), paevs);
  guiFindViewHolderConfig(g_idHolder)->vhc_iDefaultView = 4;

  // The layout is looked up anew from here on. pvc and svd belong to the preferences as they were
  // before the file was read and must not be used any more.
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
  EXPECT_EQ(Kinds(svdRead),
            (std::vector<std::string>{"E:Base editor view settings", "E:Animation editor view settings"}));
  // The lookup returns the base class. The cast gives null unless the reader created the derived
  // class again, so it checks the object's type as well as its presence.
  const auto *paevsRead = dynamic_cast<const CAnimationEditorViewSettings *>(
      guiFindStoredEditorViewSettings(Configuration(g_idHolder, 4), 1, IDENT("Animation editor view settings")));
  ASSERT_NE(paevsRead, nullptr);
  EXPECT_EQ(ULONG(paevsRead->aevs_rmRenderModifiers), ULONG(ASRM_KEYFRAME_AXIS | ASRM_SELECTION));
}

TEST_F(ViewConfigPreferencesTest, AViewOfTheFirstRecordFormatGetsRatioCoordinatesFromItsBox) {
  AddHolderType(g_idHolder);
  CViewConfiguration *pvc = Configuration(g_idHolder, 0);
  guiSetStoredViewCount(g_idHolder, 0, 2);
  guiFillNewStoredViews();
  // The two boxes split the area into a left and a right half. Their edges are what the missing
  // coordinates must be worked out from when the file is read.
  pvc->vc_asvdViews[0].svd_boxView = Box2f{0.0f, 0.0f, 0.5f, 1.0f};
  pvc->vc_asvdViews[1].svd_boxView = Box2f{0.5f, 0.0f, 1.0f, 1.0f};
  // The older records had no rectangle: written without coordinates, the member is dropped from the text below.
  for (CStoredViewData &svd : pvc->vc_asvdViews) svd.svd_rcRelative = CGNodeRect();

  // The layout as text, then made into what the first format wrote: the record's format 1, its description
  // without member "5", and its data without the rectangle.
  md_bSaveAsText = TRUE;
  // The result is kept in a variable so that the text switch is turned off before the assertion. A
  // failed assertion leaves the test at once, and the switch would stay on for the tests that
  // follow.
  const BOOL bSaved = SaveViewConfigAndReadItBack("Profiles/Default/");
  md_bSaveAsText = FALSE;
  ASSERT_TRUE(bSaved);
  const std::string strFile = gtf_tdPrefix.Path() + "/Profiles/Default/EngineGUI.prefs";
  std::stringstream ss;
  ss << std::ifstream(strFile).rdbuf();
  std::string str = ss.str();
  const std::string strType = "Name: \"CStoredViewData\"";
  ReplaceAfter(str, strType, "Format: 2", "Format: 1");
  // The stated count has to match the member blocks that follow, so it drops to 4 together with
  // the block erased below.
  ReplaceAfter(str, strType, "StructMembers 5 {", "StructMembers 4 {");
  // The search starts at the type's name, since a type described earlier in the file may have a
  // member "5" too.
  const size_t iMember = str.find("Name: \"5\"", str.find(strType));
  ASSERT_NE(iMember, std::string::npos);
  // The name stands inside its block, so the block's head is found by searching backwards from it.
  // Starting there makes EraseBlock take this member and not the first one in the file.
  EraseBlock(str, "Member", str.rfind("Member {", iMember));
  while (str.find("svd_rcRelative {") != std::string::npos) EraseBlock(str, "svd_rcRelative");
  // The temporary stream is closed at the end of this statement, so the whole text is in the file
  // before it is loaded below.
  std::ofstream(strFile, std::ios::trunc) << str;

  // The layout in memory is dropped first, so that what is checked at the end can come only from
  // the edited file.
  guiSetViewConfigPreferences(nullptr);
  guiStartPreferences();
  CModulePreferences *pmp = guiLoadPreferenceModule("Profiles/Default/", IDENT("EngineGUI"));
  ASSERT_NE(pmp, nullptr);
  CPreferenceSection *pps = guiFindPreferenceSection(pmp, IDENT("Gui/View config"));
  ASSERT_NE(pps, nullptr);
  guiSetViewConfigPreferences(dynamic_cast<CViewConfigPreferences *>(pps->ps_pbpPreferences));
  // The preferences are now in use as the current ones. Taking them out of the section keeps them
  // from being deleted with the module on the next line.
  pps->ps_pbpPreferences = nullptr;
  memDelete(pmp);
  guiStopPreferences();

  pvc = Configuration(g_idHolder, 0);
  ASSERT_NE(pvc, nullptr);
  ASSERT_EQ(pvc->vc_asvdViews.Count(), 2);
  // Each edge of the box becomes a ratio with offset 0, in the order left, top, right, bottom: the
  // box 0, 0, 0.5, 1 gives 0+0, 0+0, 0.5+0, 1+0.
  EXPECT_EQ(DescribeRect(pvc->vc_asvdViews[0].svd_rcRelative), "ratio 0+0, ratio 0+0, ratio 0.5+0, ratio 1+0");
  EXPECT_EQ(DescribeRect(pvc->vc_asvdViews[1].svd_rcRelative), "ratio 0.5+0, ratio 0+0, ratio 1+0, ratio 1+0");
  // The settings in the older record are read as before; the missing rectangle does not cost the
  // view its other data.
  EXPECT_EQ(Kinds(pvc->vc_asvdViews[1]), std::vector<std::string>{"E:Base editor view settings"});
}

TEST_F(ViewConfigPreferencesTest, ADamagedLayoutIsUsedAsFarAsItGoes) {
  // As a changed preference file may leave it: three configurations, indices out of range, a view without
  // coordinates, an entry without settings, a holder type that nothing registers.
  CViewHolderConfig *pvhc = AddHolderType(g_idHolder);
  // Seven of the usual ten configurations go, so indices 3 to 9, valid for an intact holder, are
  // now out of range.
  pvhc->vhc_avcConfigs.Resize(3);
  pvhc->vhc_iDefaultView = 77;
  AddHolderType(IDENT("Holder.NobodyRegistersThis"));
  guiSetStoredViewCount(g_idHolder, 2, 2);
  guiFillNewStoredViews();
  CViewConfiguration *pvc = Configuration(g_idHolder, 2);
  pvc->vc_iMaximized = 12345;
  pvc->vc_asvdViews[0].svd_rcRelative = CGNodeRect();
  pvc->vc_asvdViews[1].dvs_asevsEditorSettings.Add(nullptr);

  // The lookup goes by the configurations that are really there, not by the usual number of ten.
  EXPECT_EQ(Configuration(g_idHolder, 3), nullptr);
  // Configuration 5 is gone as well, so this resize must do nothing and leave nothing pending.
  guiSetStoredViewCount(g_idHolder, 5, 1);
  guiFillNewStoredViews();
  RegisterTestViewKind(IDENT("Test view settings"));
  // Registering a kind walks over the damaged view without failing on the null editor entry, and
  // leaves that entry where it is.
  EXPECT_EQ(Kinds(pvc->vc_asvdViews[1]),
            (std::vector<std::string>{"Test view settings", "E:Base editor view settings", "E:(null entry)"}));
  EXPECT_NE(guiFindStoredEditorViewSettings(pvc, 1, IDENT(BASE_EDITOR_VIEW_SETTINGS)), nullptr);
  CViewSettings vsSource;
  guiStoreViewSettings(pvc, 1, IDENT("Test view settings"), &vsSource);
  // Copying a record has to cope with coordinates that are null: the copy has null ones too,
  // instead of default ones.
  const CStoredViewData svdCopy = pvc->vc_asvdViews[0];
  EXPECT_EQ(DescribeRect(svdCopy.svd_rcRelative), "null, null, null, null");

  // It is saved and read back as it is.
  ASSERT_TRUE(SaveViewConfigAndReadItBack("Profiles/Default/"));
  pvc = Configuration(g_idHolder, 2);
  ASSERT_NE(pvc, nullptr);
  // Reading does not top the holder up to ten configurations, nor does it bring the maximized
  // index back into range.
  EXPECT_EQ(guiFindViewHolderConfig(g_idHolder)->vhc_avcConfigs.Count(), 3);
  EXPECT_EQ(pvc->vc_iMaximized, 12345);
  EXPECT_EQ(DescribeRect(pvc->vc_asvdViews[0].svd_rcRelative), "null, null, null, null");
  EXPECT_NE(guiFindViewHolderConfig(IDENT("Holder.NobodyRegistersThis")), nullptr);
}

// The back colours of the stored views' "Test view settings", in view order ("-" for none).
std::vector<std::string> BackColors(CViewConfiguration *pvc) {
  // Built from the lookup by kind, so a view's colour travels with its settings object. The list
  // thus shows which settings each position holds after views are moved or removed.
  std::vector<std::string> astr;
  for (INDEX i = 0; i < pvc->vc_asvdViews.Count(); i++) {
    const CViewSettings *pvs = guiFindStoredViewSettings(pvc, i, IDENT("Test view settings"));
    astr.push_back(pvs != nullptr ? pvs->vs_idBackColor.ConstData() : "-");
  }
  return astr;
}

TEST_F(ViewConfigPreferencesTest, ThePropertyEditorsArrayOperationsMoveViewsWithSettingsOfTheirOwn) {
  RegisterTestViewKind(IDENT("Test view settings"));
  AddHolderType(g_idHolder);
  CViewConfiguration *pvc = Configuration(g_idHolder, 0);
  guiSetStoredViewCount(g_idHolder, 0, 3);
  guiFillNewStoredViews();
  for (INDEX i = 0; i < 3; i++) {
    CViewSettings *pvs = guiFindStoredViewSettings(pvc, i, IDENT("Test view settings"));
    // The views are marked C0, C1 and C2 by their first position, which makes every later move
    // readable from the colours.
    pvs->vs_idBackColor = IDENT(strPrintF("C%1", i).ConstData());
  }
  // The array operations below work on an untyped address and a type description. The description
  // of the view array is not named anywhere, so it is taken from the configuration's members by
  // name.
  const CDataType_Struct *pdts = static_cast<const CDataType_Struct *>(CViewConfiguration::md_pdtClassType);
  CDataType *pdtViews = nullptr;
  for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
    const CDataType_StructMember &sm = pdts->dst_pMembers[i];
    if (std::string(sm.GetName()) == "vc_asvdViews") pdtViews = sm.sm_tpType.Resolve();
  }
  ASSERT_NE(pdtViews, nullptr);

  // Growing past the storage copies every record into new storage and destroys the old ones.
  mdtSetStackArrayCount(pdtViews, &pvc->vc_asvdViews, 20);
  ASSERT_EQ(pvc->vc_asvdViews.Count(), 20);
  // The storage for 16 views had to be replaced to hold 20. The colour is still there, so
  // destroying the old records did not take the copied settings with them.
  EXPECT_EQ(BackColors(pvc)[2], "C2");
  mdtSetStackArrayCount(pdtViews, &pvc->vc_asvdViews, 3);
  // The view at index 2 changes places with the one before it: C0, C1, C2 becomes C0, C2, C1.
  mdtStackArrayMoveUp(pdtViews, &pvc->vc_asvdViews, 2);
  EXPECT_EQ(BackColors(pvc), (std::vector<std::string>{"C0", "C2", "C1"}));
  // Removing the first view closes the gap, so the other two move down to indices 0 and 1.
  mdtStackArrayRemove(pdtViews, &pvc->vc_asvdViews, 0);
  EXPECT_EQ(BackColors(pvc), (std::vector<std::string>{"C2", "C1"}));
  // This is the view that began as C1. Its coordinates are owned objects like its settings, and
  // they too came through the copying, the move and the removal.
  EXPECT_EQ(DescribeRect(pvc->vc_asvdViews[1].svd_rcRelative), "fixed 0, fixed 0, glued 0, glued 0");
  // Each view's settings are its own: a change to one shows nowhere else.
  guiFindStoredViewSettings(pvc, 0, IDENT("Test view settings"))->vs_idBackColor = IDENT("Changed");
  EXPECT_EQ(BackColors(pvc), (std::vector<std::string>{"Changed", "C1"}));

  // A clone of the whole layout maps every owned object to its own copy.
  CMetaPointer mpClone;
  objCloneObject(mpClone, CViewConfigPreferences::md_pdtClassType, guiGetViewConfigPreferences());
  ASSERT_NE(mpClone.mp_pObject, nullptr);
  CViewConfigPreferences *pvcpClone = static_cast<CViewConfigPreferences *>(mpClone.mp_pObject);
  CViewConfiguration *pvcClone = &pvcpClone->vcp_aHolderConfigs[0].vhc_avcConfigs[0];
  EXPECT_EQ(BackColors(pvcClone), (std::vector<std::string>{"Changed", "C1"}));
  // Equal colours alone would also hold if both layouts shared one object; different addresses
  // rule that out.
  EXPECT_NE(guiFindStoredViewSettings(pvcClone, 1, IDENT("Test view settings")),
            guiFindStoredViewSettings(pvc, 1, IDENT("Test view settings")));
  // The coordinates are held by pointer, so these are addresses again: the clone has a left edge
  // of its own.
  EXPECT_NE(pvcClone->vc_asvdViews[1].svd_rcRelative.px0, pvc->vc_asvdViews[1].svd_rcRelative.px0);
  // The clone belongs to the test. Deleting it deletes the objects it owns, which is sound only
  // because none of them is shared with the layout still in use.
  memDeleteObject(pvcpClone);
}

} // namespace
