// The destination folder's chooser: the folders it lists and walks through, and (in the running GUI) a
// choice made and one left without a choice by clicks.

#include "core/io/FileSystem.h"
#include "gui/augments/LockerAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/GuiNode.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/NodeInterface.h"
#include "installer/pages/FolderChooser.h"
#include "installer/tests/InstallerFixture.h"
#include "installer/tests/PagesGuiSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FolderChooserTest : public CInstallerTest {};

std::vector<std::string> Strings(const CStaticStackArray<CString> &astr) {
  std::vector<std::string> astrOut;
  for (const CString &str : astr) astrOut.emplace_back(str.ConstData());
  return astrOut;
}

} // namespace

TEST_F(FolderChooserTest, SubfoldersAreListedByNameWithoutCaseAndFilesAreLeftOut) {
  WritePrefix("Games/beta/x.txt", "x");
  WritePrefix("Games/Alpha/x.txt", "x");
  WritePrefix("Games/Gamma/Deeper/x.txt", "x");
  WritePrefix("Games/readme.txt", "x");
  EXPECT_EQ(Strings(insListSubfolders("$C:/Games/")),
            (std::vector<std::string>{"$C:/Games/Alpha/", "$C:/Games/beta/", "$C:/Games/Gamma/"}));
  EXPECT_EQ(Strings(insListSubfolders("$C:/Games/Alpha/")), std::vector<std::string>{});
  // The top lists the drives: C: (the prefix) and Z: (the host's root).
  EXPECT_EQ(Strings(insListSubfolders("$/")), (std::vector<std::string>{"$C:/", "$Z:/"}));
}

TEST_F(FolderChooserTest, UpLeadsToTheDrivesAndAStartThatIsNotThereOpensAtItsAncestor) {
  WritePrefix("Games/Alpha/x.txt", "x");
  struct Case {
    const char *strFolder;
    const char *strParent;
    const char *strExisting;
  };
  const Case aCases[] = {
      {"$C:/Games/Alpha/", "$C:/Games/", "$C:/Games/Alpha/"},
      {"$C:/Games/", "$C:/", "$C:/Games/"},
      {"$C:/", "$/", "$C:/"},
      {"$/", "$/", "$/"},
      {"$C:/Games/New/Deeper/", "$C:/Games/New/", "$C:/Games/"},
      {"$C:/Games/Alpha", "$C:/Games/", "$C:/Games/Alpha/"},
      // A drive that is not there: nothing of it exists, the chooser opens at the drives.
      {"$D:/Games/", "$D:/", "$/"},
  };
  for (const Case &c : aCases) {
    EXPECT_EQ(std::string(insParentFolder(c.strFolder).ConstData()), c.strParent) << c.strFolder;
    EXPECT_EQ(std::string(insExistingFolder(c.strFolder).ConstData()), c.strExisting) << c.strFolder;
  }
  // No folder at all opens at the drives.
  EXPECT_EQ(std::string(insExistingFolder("").ConstData()), "$/");
}

namespace {

class FolderChooserGuiTest : public CPagesTest {
protected:
  void SetUp() override {
    CPagesTest::SetUp();
    StartInstallerGui();
  }
  void TearDown() override {
    if (fcg_pfcd != nullptr) {
      if (fcg_pfcd->GetHost() != nullptr) fcg_pfcd->Destroy();
      CSmartObject::Release(fcg_pfcd);
      fcg_pfcd = nullptr;
    }
    CPagesTest::TearDown();
  }
  CInsFolderChooserDlg *Open(const char *strStart) {
    fcg_pfcd = insCreateFolderChooser(strStart, "Destination folder");
    Settle();
    return fcg_pfcd;
  }
  // A press of one of the chooser's buttons, as a click gives it: nothing happens on a disabled one.
  void Press(IBaseControl *pibc) {
    ASSERT_NE(pibc, nullptr);
    guiExecuteControl(pibc->GetNode());
    Settle();
  }
  std::string Shown() const { return fcg_pfcd->fcd_strFolder.ConstData(); }
  // The captions of the rows shown, up to the first hidden one.
  std::vector<std::string> Rows() const {
    std::vector<std::string> astr;
    for (IBaseControl *pibc : fcg_pfcd->fcd_apibcRows) {
      if (guiIsNodeOrParentHidden(pibc->GetNode())) break;
      astr.emplace_back(guiControlGetCaption(pibc).ConstData());
    }
    return astr;
  }
  static BOOL Enabled(IBaseControl *pibc) { return guiIsNodeEnabled(pibc->GetNode()); }

  CInsFolderChooserDlg *fcg_pfcd = nullptr;
};

} // namespace

TEST_F(FolderChooserGuiTest, TheButtonsWalkTheFoldersAndTheDrives) {
  for (const char *strFolder : {"Alpha", "beta", "Gamma"}) gtf_tdPrefix.Write(std::string("Games/") + strFolder + "/x.txt", "x");
  // A start that does not exist yet opens at its nearest existing ancestor.
  ASSERT_NE(Open("$C:/Games/Game/"), nullptr);
  EXPECT_EQ(Shown(), "$C:/Games/");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha", "beta", "Gamma"}));
  EXPECT_EQ(std::string(guiControlGetCaption(fcg_pfcd->fcd_pibcFolder).ConstData()), gtf_tdPrefix.Path() + "/Games/");
  EXPECT_FALSE(Enabled(fcg_pfcd->fcd_pibcPrevious));
  EXPECT_FALSE(Enabled(fcg_pfcd->fcd_pibcNext));
  SaveScreen("FolderChooser");

  Press(fcg_pfcd->fcd_apibcRows[1]);
  EXPECT_EQ(Shown(), "$C:/Games/beta/");
  EXPECT_EQ(Rows(), std::vector<std::string>{});
  Press(fcg_pfcd->fcd_pibcUp);
  Press(fcg_pfcd->fcd_pibcUp);
  EXPECT_EQ(Shown(), "$C:/");
  // Above a drive the drives: no folder to take, and no way further up.
  Press(fcg_pfcd->fcd_pibcUp);
  EXPECT_EQ(Shown(), "$/");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"C:", "Z:"}));
  EXPECT_FALSE(Enabled(fcg_pfcd->fcd_pibcOK));
  EXPECT_FALSE(Enabled(fcg_pfcd->fcd_pibcUp));
  Press(fcg_pfcd->fcd_pibcOK);
  EXPECT_FALSE(fcg_pfcd->fcd_bChosen);
  Press(fcg_pfcd->fcd_apibcRows[0]);
  EXPECT_EQ(Shown(), "$C:/");
  EXPECT_TRUE(Enabled(fcg_pfcd->fcd_pibcOK));
  // OK takes the folder shown and closes the chooser.
  Press(fcg_pfcd->fcd_pibcOK);
  EXPECT_TRUE(fcg_pfcd->fcd_bChosen);
  EXPECT_EQ(fcg_pfcd->GetHost(), nullptr);
}

TEST_F(FolderChooserGuiTest, ALongListIsPagedEightAtATime) {
  // Folders F00 to F10: eleven, so a second page holds three.
  for (INDEX i = 0; i <= 10; i++) gtf_tdPrefix.Write("Many/F" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "/x.txt", "x");
  ASSERT_NE(Open("$C:/Many/"), nullptr);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"F00", "F01", "F02", "F03", "F04", "F05", "F06", "F07"}));
  EXPECT_FALSE(Enabled(fcg_pfcd->fcd_pibcPrevious));
  EXPECT_TRUE(Enabled(fcg_pfcd->fcd_pibcNext));
  Press(fcg_pfcd->fcd_pibcNext);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"F08", "F09", "F10"}));
  EXPECT_TRUE(Enabled(fcg_pfcd->fcd_pibcPrevious));
  EXPECT_FALSE(Enabled(fcg_pfcd->fcd_pibcNext));
  // There is no third page.
  Press(fcg_pfcd->fcd_pibcNext);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"F08", "F09", "F10"}));
  Press(fcg_pfcd->fcd_apibcRows[2]);
  EXPECT_EQ(Shown(), "$C:/Many/F10/");
  // Back up, the list starts at its first page again.
  Press(fcg_pfcd->fcd_pibcUp);
  EXPECT_EQ(Rows().front(), "F00");
}

TEST_F(FolderChooserGuiTest, EnterTakesTheFolderShownAndEscapeLeavesWithoutAChoice) {
  gtf_tdPrefix.Write("Games/Alpha/x.txt", "x");
  struct Case {
    const char *strKey;
    BOOL bChosen;
    const char *strFolder;
  };
  const Case aCases[] = {
      {"Enter", TRUE, "$C:/Games/Alpha/"},
      {"Escape", FALSE, "untouched"},
  };
  for (const Case &c : aCases) {
    CString strFolder = "untouched";
    BOOL bChosen = !c.bChosen;
    RunScripted(std::string("key ") + c.strKey + "\n",
                [&] { bChosen = insChooseFolder("$C:/Games/Alpha/", "Destination folder", strFolder); });
    EXPECT_EQ(bChosen, c.bChosen) << c.strKey;
    EXPECT_EQ(std::string(strFolder.ConstData()), c.strFolder) << c.strKey;
    EXPECT_EQ(insGetRunningFolderChooser(), nullptr);
  }
}
