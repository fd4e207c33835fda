#include "core/base/Memory.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiPreferences.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class GuiPreferencesTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    guiSetGuiPreferences(static_cast<CGuiPreferences *>(guiCreateGuiPreferences()));
  }
  static std::vector<std::string> RecentFiles() {
    std::vector<std::string> astr;
    const CGuiPreferences *pgp = guiGetGuiPreferences();
    for (INDEX i = 0; i < pgp->gp_astrRecentFiles.Count(); i++) astr.push_back(pgp->gp_astrRecentFiles[i].ConstData());
    return astr;
  }
};

TEST_F(GuiPreferencesTest, ANewObjectHoldsTheDefaults) {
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
  guiRemoveRecentFile("C.WLD");
  EXPECT_EQ(RecentFiles(), (std::vector<std::string>{"b.WLD", "d.wld"}));

  guiGetGuiPreferences()->gp_ctMaxRecentlyUsedFiles = 0;
  guiAddRecentFile("e.wld");
  EXPECT_TRUE(RecentFiles().empty());

  guiGetGuiPreferences()->gp_ctMaxRecentlyUsedFiles = 1000; // counts as 255
  for (INDEX i = 0; i < 300; i++) guiAddRecentFile(CString(std::to_string(i).c_str()));
  const std::vector<std::string> astr = RecentFiles();
  ASSERT_EQ(astr.size(), 255u);
  EXPECT_EQ(astr.front(), "45");
  EXPECT_EQ(astr.back(), "299");
}

TEST_F(GuiPreferencesTest, TheDebugTogglesOfARunningGuiInvertTheirSwitches) {
  StartEngineGui(64, 64);
  CGuiPreferences *pgp = guiGetGuiPreferences();
  ASSERT_NE(pgp, nullptr);
  struct Case {
    const char *strCommand;
    BOOL (*pfRead)();
  };
  const Case acase[] = {{"ToggleMetaDataCodeNames", &guiGetForceMDCodeNames},
                        {"ToggleMetaTreeModifiers", &guiGetUseMetaTreeModifiers},
                        {"ToggleDataPathRouters", &guiGetUseDataPathRouters}};
  for (const Case &c : acase) {
    const BOOL bBefore = c.pfRead();
    guiExecuteCommand(IDENT(c.strCommand));
    EXPECT_EQ(c.pfRead(), !bBefore) << c.strCommand;
    guiExecuteCommand(IDENT(c.strCommand));
    EXPECT_EQ(c.pfRead(), bBefore) << c.strCommand;
  }
}

} // namespace
