// The destination folder's chooser: the folders it lists and walks through, and (in the running GUI) a
// choice made and one left without a choice by clicks.

#include "core/io/FileSystem.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "core/testing/LogWatch.h"
#include "gui/augments/WindowAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/GuiNode.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/NodeInterface.h"
#include "installer/pages/FolderChooser.h"
#include "installer/tests/InstallerFixture.h"
#include "installer/tests/PagesGuiSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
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
  // The folder as the user would type it.
  EXPECT_EQ(std::string(guiControlGetCaption(fcg_pfcd->fcd_pibcFolder).ConstData()), "C:\\Games\\");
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

TEST_F(FolderChooserGuiTest, TheChooserIsAModalWindowOfItsOwnCentredOnTheInstallersWindow) {
  for (INDEX i = 0; i < 9; i++) gtf_tdPrefix.Write("Games/Folder" + std::to_string(i) + "/x.txt", "x");
  CLogWatch lw;
  ASSERT_NE(Open("$C:/Games/"), nullptr);
  CGuiNode *pgnHost = fcg_pfcd->GetHost();
  ASSERT_NE(pgnHost, nullptr);
  IWindowAugment *piwa = IWindowAugment::Find(pgnHost);
  ASSERT_NE(piwa, nullptr);
  CSystemWindow *psw = piwa->GetWindow();
  CSystemWindow *pswMain = ipt_inst.GetMainWindow();
  ASSERT_NE(psw, nullptr);
  ASSERT_NE(pswMain, nullptr);
  EXPECT_NE(psw, pswMain);
  // Centred on the installer's window (its client area, the work panel), as the backend has the windows.
  const Box2l boxMain = sysGetWindowBackend().GetClientScreenBox(pswMain->sw_hwHandle);
  const Box2l boxChooser = sysGetWindowBackend().GetWindowBox(psw->sw_hwHandle);
  EXPECT_LE(std::abs((boxChooser.x0 + boxChooser.x1) - (boxMain.x0 + boxMain.x1)), 1);
  EXPECT_LE(std::abs((boxChooser.y0 + boxChooser.y1) - (boxMain.y0 + boxMain.y1)), 1);
  // Its client area, inside the frame and the title bar it draws, is the size the controls are laid out for:
  // every row and both buttons lie inside it.
  const Box2l boxClient = guiGetClientBox(pgnHost);
  EXPECT_EQ(boxClient.GetWidth(), CInsFolderChooserDlg::WIDTH);
  EXPECT_EQ(boxClient.GetHeight(), CInsFolderChooserDlg::HEIGHT);
  std::vector<IBaseControl *> apibc(std::begin(fcg_pfcd->fcd_apibcRows), std::end(fcg_pfcd->fcd_apibcRows));
  apibc.push_back(fcg_pfcd->fcd_pibcOK);
  apibc.push_back(fcg_pfcd->fcd_pibcCancel);
  for (IBaseControl *pibc : apibc) {
    EXPECT_FALSE(guiIsNodeOrParentHidden(pibc->GetNode()));
    const Box2l box = guiGetAbsoluteBox(pibc->GetNode());
    EXPECT_GE(box.y0, 0);
    EXPECT_LE(box.y1, boxClient.GetHeight()) << guiControlGetCaption(pibc).ConstData();
  }
  // The panels' grey is painted across the gap between the last row (at 252) and the buttons (from 268), from
  // the left edge of the client area to the right: nothing of the page below shows through.
  CWindowSurface ws;
  ASSERT_TRUE(sysGetWindowBackend().GetSurface(psw->sw_hwHandle, ws));
  // The client area's place in the window, which holds the whole box with its frame.
  const Vector2l vClient = guiClientToRoot(pgnHost, Vector2l{0, 0});
  const Vector2l vBox = guiLocalToRoot(pgnHost, Vector2l{0, 0});
  const INDEX y = vClient.y - vBox.y + 260;
  constexpr COLOR COL_PANEL_GREY = 0xFFD4D0C8;
  ASSERT_LT(y, ws.ws_iHeight);
  for (INDEX x = 2; x < CInsFolderChooserDlg::WIDTH - 2; x += 30) {
    EXPECT_EQ(ws.Row(y)[vClient.x - vBox.x + x], COL_PANEL_GREY) << x;
  }
  sysSaveSurfaceTGA(ws, CString(ScreenPath("FolderChooserWindow").c_str()));
  // Walking the folders and closing it is done without a code-guard report.
  Press(fcg_pfcd->fcd_pibcNext);
  Press(fcg_pfcd->fcd_pibcPrevious);
  Press(fcg_pfcd->fcd_pibcCancel);
  EXPECT_EQ(lw.CountContaining("Code guard was activated"), 0);
}
