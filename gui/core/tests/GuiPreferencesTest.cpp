/*
 * Tests the global GUI preferences object and the functions that work on it. The fixture installs
 * a newly created object before each test, and the tests then reach it through
 * guiGetGuiPreferences, so a switch or list changed by hand is the one the GUI functions read. The
 * recent-file and browser-record tests call these functions directly. The toggle and
 * unhandled-command tests start the GUI first and then go through guiExecuteCommand.
 */
#include "core/base/Memory.h"
#include "core/meta/MetaFileWriter.h"
#include "core/resources/ObjectFiles.h"
#include "core/testing/LogWatch.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiPreferences.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives each test its own preferences, so a maximum or switch set by one test does not reach the
// next.
class GuiPreferencesTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    guiSetGuiPreferences(static_cast<CGuiPreferences *>(guiCreateGuiPreferences()));
  }
  // Copies the list into standard strings in stored order, oldest first, so that a test can
  // compare the whole list, order included, in one expectation.
  static std::vector<std::string> RecentFiles() {
    std::vector<std::string> astr;
    const CGuiPreferences *pgp = guiGetGuiPreferences();
    for (INDEX i = 0; i < pgp->gp_astrRecentFiles.Count(); i++) astr.push_back(pgp->gp_astrRecentFiles[i].ConstData());
    return astr;
  }
};

TEST_F(GuiPreferencesTest, ANewObjectHoldsTheDefaults) {
  // Built directly instead of taken from guiGetGuiPreferences, so the values come from the
  // constructor alone.
  const CGuiPreferences gp;
  EXPECT_FALSE(gp.gp_bForceMDCodeNames);
  EXPECT_TRUE(gp.gp_bUseMetaTreeModifiers);
  EXPECT_TRUE(gp.gp_bUseDataPathRouters);
  EXPECT_FALSE(gp.gp_bHighlightFocusedControl);
  EXPECT_FALSE(gp.gp_bHighlightHoveredControl);
  EXPECT_FALSE(gp.gp_bShowUnhandledCommands);
  EXPECT_FALSE(gp.gp_bOpenLastFileOnStartup);
  EXPECT_EQ(gp.gp_ctMaxRecentlyUsedFiles, 10);
  EXPECT_FALSE(gp.gp_bUndoSelection);
  EXPECT_EQ(gp.gp_astrRecentFiles.Count(), 0);
  EXPECT_EQ(gp.gp_astrRecentFiles.ssa_ctGrowStep, 16);
}

TEST_F(GuiPreferencesTest, RecentFilesMoveToTheEndAndStayWithinTheMaximum) {
  guiGetGuiPreferences()->gp_ctMaxRecentlyUsedFiles = 3;
  for (const char *str : {"a.wld", "B.wld", "c.wld"}) guiAddRecentFile(str);
  guiAddRecentFile("b.WLD"); // the same file under another case moves to the end with the new case
  EXPECT_EQ(RecentFiles(), (std::vector<std::string>{"a.wld", "c.wld", "b.WLD"}));
  guiAddRecentFile("d.wld"); // the oldest goes
  EXPECT_EQ(RecentFiles(), (std::vector<std::string>{"c.wld", "b.WLD", "d.wld"}));
  // Removal ignores case as adding does: "C.WLD" takes out the entry stored as "c.wld".
  guiRemoveRecentFile("C.WLD");
  EXPECT_EQ(RecentFiles(), (std::vector<std::string>{"b.WLD", "d.wld"}));

  // With a maximum of zero, adding keeps nothing: the new file is not listed and the two older
  // entries go as well.
  guiGetGuiPreferences()->gp_ctMaxRecentlyUsedFiles = 0;
  guiAddRecentFile("e.wld");
  EXPECT_TRUE(RecentFiles().empty());

  guiGetGuiPreferences()->gp_ctMaxRecentlyUsedFiles = 1000; // counts as 255
  for (INDEX i = 0; i < 300; i++) guiAddRecentFile(CString(std::to_string(i).c_str()));
  const std::vector<std::string> astr = RecentFiles();
  ASSERT_EQ(astr.size(), 255u);
  // The files are named 0 to 299 and 255 stay, so the oldest survivor is 300 - 255 = 45.
  EXPECT_EQ(astr.front(), "45");
  EXPECT_EQ(astr.back(), "299");
}

TEST_F(GuiPreferencesTest, TheDebugTogglesOfARunningGuiInvertTheirSwitches) {
  StartEngineGui(64, 64);
  CGuiPreferences *pgp = guiGetGuiPreferences();
  ASSERT_NE(pgp, nullptr);
  struct Case {
    const char *strCommand;
    // Reads the switch through its public getter, so the test covers both the command and the
    // value that other code sees.
    BOOL (*pfRead)();
  };
  const Case acase[] = {{"ToggleMetaDataCodeNames", &guiGetForceMDCodeNames},
                        {"ToggleMetaTreeModifiers", &guiGetUseMetaTreeModifiers},
                        {"ToggleDataPathRouters", &guiGetUseDataPathRouters}};
  for (const Case &c : acase) {
    // The starting value is read, not presumed, because the switches have different defaults. The
    // second run of the command must bring this value back, which a command that merely sets the
    // switch would fail.
    const BOOL bBefore = c.pfRead();
    guiExecuteCommand(IDENT(c.strCommand));
    EXPECT_EQ(c.pfRead(), !bBefore) << c.strCommand;
    guiExecuteCommand(IDENT(c.strCommand));
    EXPECT_EQ(c.pfRead(), bBefore) << c.strCommand;
  }
}

} // namespace

namespace {

TEST_F(GuiPreferencesTest, AnUnhandledCommandIsLoggedOnlyWhenTheSwitchIsSet) {
  StartEngineGui(64, 64);
  struct Case {
    BOOL bShow;
    std::vector<std::string> astrExpected;
  };
  // The same command runs with the switch off and then on; the switch may change the log but not
  // the result, which is 0 in both cases.
  const Case acase[] = {{FALSE, {}}, {TRUE, {"Command 'Command.NobodyHandlesThis' not handled"}}};
  for (const Case &c : acase) {
    guiGetGuiPreferences()->gp_bShowUnhandledCommands = c.bShow;
    // Created inside the loop so that each case sees its own log lines. The whole list is
    // compared, so an extra line fails the test as much as a missing one.
    CLogWatch lw;
    EXPECT_EQ(guiExecuteCommand(IDENT("Command.NobodyHandlesThis")), 0);
    EXPECT_EQ(lw.TextsWithoutLineEnds(), c.astrExpected) << c.bShow;
  }
}

TEST_F(GuiPreferencesTest, BrowserRecordsAreOnePerRequesterAndTravelWithTheFile) {
  // Before a record is set for a requester, the lookup gives null and not a default record.
  EXPECT_EQ(guiFindBrowserInstanceData(IDENT("Browser.Open")), nullptr);
  CResourceBrowserInstanceData rbid;
  EXPECT_EQ(rbid.rbid_vvsBrowserViewStyle, BVS_FILE);
  EXPECT_EQ(rbid.rbid_slIconWidth, 20);
  EXPECT_EQ(rbid.rbid_slIconHeight, 20);
  // One local record serves all three calls, and fields that are not assigned again carry over.
  // "Browser.Save" thus gets the path "Content/Models/" and the width 20 from the first setup, and
  // must keep them when the local record changes later.
  rbid.rbid_idBrowserID = IDENT("Browser.Open");
  rbid.rbid_strExtendedPath = "Content/Models/";
  guiSetBrowserInstanceData(rbid);
  rbid.rbid_idBrowserID = IDENT("Browser.Save");
  rbid.rbid_vvsBrowserViewStyle = BVS_THUMBNAILS_MAX;
  guiSetBrowserInstanceData(rbid);
  // The same requester again replaces its record in place.
  rbid.rbid_idBrowserID = IDENT("Browser.Open");
  rbid.rbid_strExtendedPath = "Content/Sounds/";
  rbid.rbid_slIconWidth = 64;
  rbid.rbid_vvsBrowserViewStyle = BVS_THUMBNAILS_ONLY;
  guiSetBrowserInstanceData(rbid);

  CGuiPreferences *pgp = guiGetGuiPreferences();
  // Three calls with two different identifiers leave two records, and "Browser.Open" is still at
  // index 0 after its replacement.
  ASSERT_EQ(pgp->gp_arbidBrowserInstanceData.Count(), 2);
  EXPECT_EQ(pgp->gp_arbidBrowserInstanceData.ssa_ctGrowStep, 16);
  EXPECT_EQ(pgp->gp_arbidBrowserInstanceData[0].rbid_idBrowserID, IDENT("Browser.Open"));
  // The lookup returns the address of the element in the array, not of a copy.
  EXPECT_EQ(guiFindBrowserInstanceData(IDENT("Browser.Save")), &pgp->gp_arbidBrowserInstanceData[1]);

  // Written and read back as the preference file does.
  const CString strFile = "Gui.prefs";
  mdSaveObject(strFile, CMetaPointer(CGuiPreferences::md_pdtClassType, pgp));
  const CMetaPointer mp = mdLoadObject(strFile);
  // The type must match before the cast below, since the cast itself checks nothing.
  ASSERT_EQ(mp.mp_pdtDataType, CGuiPreferences::md_pdtClassType);
  CGuiPreferences *pgpLoaded = static_cast<CGuiPreferences *>(mp.mp_pObject);
  struct Case {
    const char *strBrowser;
    const char *strPath;
    BrowserViewStyle bvs;
    SLONG slWidth;
  };
  // "Browser.Open" has the values of the third call. "Browser.Save" has the path of the first
  // call, the style of the second and the default width, because 64 was assigned after it was
  // stored.
  const Case acase[] = {{"Browser.Open", "Content/Sounds/", BVS_THUMBNAILS_ONLY, 64},
                        {"Browser.Save", "Content/Models/", BVS_THUMBNAILS_MAX, 20}};
  ASSERT_EQ(pgpLoaded->gp_arbidBrowserInstanceData.Count(), 2);
  for (INDEX i = 0; i < 2; i++) {
    const CResourceBrowserInstanceData &r = pgpLoaded->gp_arbidBrowserInstanceData[i];
    EXPECT_EQ(r.rbid_idBrowserID, IDENT(acase[i].strBrowser));
    EXPECT_STREQ(r.rbid_strExtendedPath.ConstData(), acase[i].strPath);
    EXPECT_EQ(r.rbid_vvsBrowserViewStyle, acase[i].bvs);
    EXPECT_EQ(r.rbid_slIconWidth, acase[i].slWidth);
    EXPECT_EQ(r.rbid_slIconHeight, 20);
  }
  // Loading made a second object apart from the installed preferences, and the test has to delete
  // it.
  memDeleteObject(pgpLoaded);
}

} // namespace
