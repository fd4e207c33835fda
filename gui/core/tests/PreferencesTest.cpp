/*
 * Takes preference pages through their module file, from registration and change to a save and the
 * next load, and starts the whole GUI to check its default style. The page tests use a content
 * folder below the fixture's prefix; it and the profile name give the path of EngineGUI.prefs, so
 * both are settled before guiStartPreferences. The active preferences, the apply counter and the
 * applied object are process-wide, which makes the order of setup and clean-up matter.
 */
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/meta/MetaFileWriter.h"
#include "core/resources/ObjectFiles.h"
#include "gui/core/DefaultStyle.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiBorders.h"
#include "gui/core/Preferences.h"
#include "gui/core/Profiles.h"
#include "gui/core/SkinPreferences.h"
#include "gui/core/SkinRegistries.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// TearDown uses the pointer before its definition further down; both declarations stand in the
// unnamed namespace and so name the same object.
extern CBasePreferences *g_pbpApplied;

class PreferencesTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    // Must come before the profile is loaded: with an empty content folder the load leaves the
    // profile name untouched, and "Default" would not be chosen.
    guiSetContentPath("Content/PrefTest/");
    // As the profiles service does before the preferences start: no file, so the default profile.
    guiLoadCurrentProfile();
  }
  void TearDown() override {
    // The stop can write preference files, so it runs while the content path and profile name are
    // still set.
    guiStopPreferences();
    // CountApply took ownership, so the last object is freed here; the null keeps a later
    // CountApply from deleting it again.
    memDeleteObject(g_pbpApplied);
    g_pbpApplied = nullptr;
    guiSetCurrentProfile("");
    guiSetContentPath("");
    CGuiTestFixture::TearDown();
  }
  std::string HostPath(const char *strPath) const { return gtf_tdPrefix.Path() + "/" + strPath; }

  // Returns the stored entry itself, so a test can change its colour in place; null without active
  // colour preferences or a matching identifier.
  static RegisteredColor *Find(IDENT id) {
    CGuiColorPreferences *pcp = guiGetColorPreferences();
    for (INDEX i = 0; pcp != nullptr && i < pcp->cp_arcolColors.Count(); i++) {
      if (pcp->cp_arcolColors[i].rcol_idColor == id) return &pcp->cp_arcolColors[i];
    }
    return nullptr;
  }
};

INDEX g_ctApplied = 0;
CBasePreferences *g_pbpApplied = nullptr; // taken over, as an owner does
void CountApply(CBasePreferences *pbp) {
  g_ctApplied++;
  // Applying the same object again must not delete it; a different predecessor is freed.
  if (g_pbpApplied != pbp) memDeleteObject(g_pbpApplied);
  g_pbpApplied = pbp;
}
CBasePreferences *CreateFonts() { return guiCreateFontPreferences(); }

TEST_F(PreferencesTest, CustomisedColoursComeBackFromTheProfileFileAtTheNextStart) {
  const char *strFile = "Content/PrefTest/Profiles/Default/EngineGUI.prefs";
  guiStartPreferences();
  guiRegisterColorPreferences();
  guiRegisterColor(IDENT("Color.Back_Normal"), 0xFFD4D0C8);
  // Stands for a user's change. Another guiRegisterColor would leave the existing value alone, so
  // the entry is written directly.
  Find(IDENT("Color.Back_Normal"))->rcol_colColor = 0xFF0A246A;
  guiStopPreferences();
  ASSERT_TRUE(std::filesystem::exists(HostPath(strFile)));

  // A fresh run: nothing active until the page is applied from the file.
  guiSetColorPreferences(memNew<CGuiColorPreferences>());
  guiStartPreferences();
  guiRegisterColorPreferences();
  EXPECT_EQ(guiGetColor(IDENT("Color.Back_Normal")), 0xFF0A246Au);
  // Registration does not override the value loaded from the file; the reset below goes back to
  // the registered 0xFFD4D0C8.
  guiRegisterColor(IDENT("Color.Back_Normal"), 0xFFD4D0C8);
  EXPECT_EQ(guiGetColor(IDENT("Color.Back_Normal")), 0xFF0A246Au);
  guiResetPreferencePage(IDENT("Skins/Custom/Colors"));
  EXPECT_EQ(guiGetColor(IDENT("Color.Back_Normal")), 0xFFD4D0C8u);
}

TEST_F(PreferencesTest, ASectionOfAPageNeverRegisteredIsWrittenBackAndAPageAppliesOnce) {
  // A module file with a section that this run does not register.
  {
    CModulePreferences mp;
    CPreferenceSection *pps = memNew<CPreferenceSection>();
    pps->ps_idPreferenceName = IDENT("Tools/Unknown");
    CGuiFontPreferences *pfp = memNew<CGuiFontPreferences>();
    pfp->fp_bLargeFonts = TRUE;
    pps->ps_pbpPreferences = pfp;
    mp.mp_cpsSections.Add(pps);
    std::filesystem::create_directories(HostPath("Content/PrefTest/Profiles/Default"));
    mdSaveObject("Content/PrefTest/Profiles/Default/EngineGUI.prefs", CMetaPointer(CModulePreferences::md_pdtClassType, &mp));
  }
  guiStartPreferences();
  g_ctApplied = 0;
  guiRegisterPreferencePage(IDENT("Skins/Custom/Test"), "EngineGUI", &CreateFonts, &CountApply, nullptr);
  guiRegisterPreferencePage(IDENT("Skins/Custom/Test"), "EngineGUI", &CreateFonts, &CountApply, nullptr);
  EXPECT_EQ(g_ctApplied, 1);
  CModulePreferences *pmp = guiFindPreferenceModule(IDENT("EngineGUI"));
  ASSERT_NE(pmp, nullptr);
  // One section came from the file and one from the page; the repeated registration added none.
  EXPECT_EQ(pmp->mp_cpsSections.Count(), 2);
  EXPECT_TRUE(guiSaveAllPreferences());

  const CMetaPointer mp = mdLoadObject("Content/PrefTest/Profiles/Default/EngineGUI.prefs");
  ASSERT_EQ(mp.mp_pdtDataType, CModulePreferences::md_pdtClassType);
  CModulePreferences *pmpRead = static_cast<CModulePreferences *>(mp.mp_pObject);
  ASSERT_EQ(pmpRead->mp_cpsSections.Count(), 2);
  EXPECT_EQ(pmpRead->mp_cpsSections[0]->ps_idPreferenceName, IDENT("Tools/Unknown"));
  // The cast checks nothing; the mdGetDataType comparison below shows that the unregistered
  // section kept its class through load and save.
  auto *pfpRead = static_cast<CGuiFontPreferences *>(pmpRead->mp_cpsSections[0]->ps_pbpPreferences);
  ASSERT_NE(pfpRead, nullptr);
  EXPECT_EQ(pfpRead->mdGetDataType(), CGuiFontPreferences::md_pdtClassType);
  EXPECT_TRUE(pfpRead->fp_bLargeFonts);
  EXPECT_EQ(pmpRead->mp_cpsSections[1]->ps_idPreferenceName, IDENT("Skins/Custom/Test"));
  memDelete(pmpRead);
}

TEST_F(PreferencesTest, AnEmptyContentFolderReadsAndWritesNothing) {
  // Replaces the folder from SetUp but keeps the profile "Default", so a path joined without a
  // content folder would start with Profiles/Default.
  guiSetContentPath("");
  // A file where the profile would be if the folder were the prefix itself.
  std::filesystem::create_directories(HostPath("Profiles/Default"));
  guiStartPreferences();
  g_ctApplied = 0;
  guiRegisterPreferencePage(IDENT("Skins/Custom/Test"), "EngineGUI", &CreateFonts, &CountApply, nullptr);
  EXPECT_EQ(g_ctApplied, 1);
  CLogWatch lw;
  EXPECT_FALSE(guiSaveAllPreferences());
  EXPECT_EQ(lw.Texts().size(), 0u);
  // Stopped here and not only in TearDown, so the checks below also cover what the stop might
  // write.
  guiStopPreferences();
  EXPECT_TRUE(std::filesystem::is_empty(HostPath("Profiles/Default")));
  EXPECT_FALSE(std::filesystem::exists(HostPath("Content")));
}

TEST_F(PreferencesTest, AFileThatHoldsNoModuleLeavesThePagesAtTheirDefaults) {
  std::filesystem::create_directories(HostPath("Content/PrefTest/Profiles/Default"));
  CGuiFontPreferences fpWrong;
  // The opposite of the default: if the object were used despite its wrong type,
  // guiGetUnderlineAccelerators would return TRUE below.
  fpWrong.fp_bUnderlineAcclr = TRUE;
  mdSaveObject("Content/PrefTest/Profiles/Default/EngineGUI.prefs",
               CMetaPointer(CGuiFontPreferences::md_pdtClassType, &fpWrong));
  guiStartPreferences();
  guiRegisterFontPreferences();
  EXPECT_FALSE(guiGetUnderlineAccelerators());
  EXPECT_TRUE(guiGetHighlightAccelerators());
}

class FullStartTest : public CGuiTestFixture {};

TEST_F(FullStartTest, AStartedGuiCarriesTheDefaultStyleAndItsStopKeepsColoursFontsAndLineBorders) {
  StartEngineGui(64, 64);
  struct Case {
    const char *strColor;
    COLOR col;
  };
  const Case acase[] = {
      {"TreeGrid.FocusedBackColorNoInput", 0xFFEDF0F7},
      {"Color.Magenta_Light", 0xFFFF7FFF},
      {"ActiveNormalTitleBackColor2", 0xFFA6CAF0},
  };
  for (const Case &c : acase) EXPECT_EQ(guiGetColor(IDENT(c.strColor)), c.col) << c.strColor;
  EXPECT_EQ(guiGetValue(IDENT("ActiveNormalScrollSize")), 14.0f);
  EXPECT_EQ(guiGetControlLink(IDENT("DOUBLE")), IDENT("Control.TextBox_Naked_SL_VC"));
  SLONG asl[4];
  guiGetBorderStyleWidths(IDENT("TabItemActiveBorder"), asl);
  EXPECT_EQ(asl[0], 1);
  EXPECT_EQ(asl[1], 0);
  EXPECT_EQ(asl[2], 1);
  EXPECT_EQ(asl[3], 1);
  EXPECT_NE(guiGetFontPreferences(), nullptr);
  EXPECT_TRUE(guiGetHighlightAccelerators());
  StopEngineGui();

  // Values and control links go with the stop, while the colour and the border checked below
  // outlive it.
  EXPECT_EQ(guiFindValue(IDENT("ActiveNormalScrollSize")), nullptr);
  EXPECT_TRUE(guiGetControlLink(IDENT("DOUBLE")).IsEmpty());
  EXPECT_EQ(guiGetColor(IDENT("Color.Magenta_Light")), 0xFFFF7FFFu);
  EXPECT_NE(guiGetBorder(IDENT("Border.LayoutTest")), nullptr);

  // The colours are still registered at this start; an entry added a second time would raise the
  // count above 143 + 11 + 1 + 1 = 156.
  StartEngineGui(64, 64);
  EXPECT_EQ(guiGetValue(IDENT("ActiveNormalScrollSize")), 14.0f);
  // The default style's 143 colours, the title bar decorator's 11, the extender's 1 and the splitter's 1, each
  // once after the restart.
  EXPECT_EQ(guiGetColorPreferences()->cp_arcolColors.Count(), 143 + 11 + 1 + 1);
}

} // namespace
