// The stock viewer: one tab per recorded state and "Complete", the files each lists (sorted, those present at
// the state left out, letter case ignored) with their resources, the property view following the focused
// row, the command that opens and closes it, and the shutdown that forgets the states.

#include "editor/tests/MetaTreeTestSupport.h"

#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "core/testing/LogWatch.h"
#include "editor/MetaTreeControl.h"
#include "editor/StockViewerDlg.h"
#include "gui/advanced/TabControl.h"
#include "gui/advanced/TabItemControl.h"
#include "gui/advanced/TreeGridControl.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Fixture that drives the viewer as a user would. A test makes resource files with NewFile, runs
// commands through the global command handler, lets the GUI settle with StepUntilIdle and then
// asks guiGetStockViewer for the dialog. The tabs and tree rows are read back as plain strings, so
// a failed comparison prints what was shown.
class StockViewerDlgTest : public CMetaTreeTest {
protected:
  void SetUp() override {
    CMetaTreeTest::SetUp();
    // Taken before the test adds files of its own, so OurRows can leave these names out. A test
    // file that reused one of them would be left out as well.
    for (CResourceFile *prf : resGetFiles()) svt_astrFilesBefore.push_back(prf->GetFileName().ConstData());
  }
  void TearDown() override {
    // The order matters: the viewer's selection can point at resources of these files, so the
    // viewer is shut down and pending work is run before the files are deleted.
    guiShutdownStockViewer();
    StepUntilIdle();
    for (CResourceFile *prf : svt_aprf) memDeleteObject(prf);
    CMetaTreeTest::TearDown();
  }
  // The fixture keeps the file and deletes it in TearDown. Sounds are added in order, and the
  // expected rows give them the IDs '1', '2' and so on.
  CResourceFile *NewFile(const char *strPath, INDEX ctSounds) {
    CResourceFile *prf = memNew<CResourceFile>();
    prf->SetFileName(strPath);
    for (INDEX i = 0; i < ctSounds; i++) prf->AddResource(memNew<CMtTestSound>(), -1);
    svt_aprf.push_back(prf);
    return prf;
  }
  // Takes the file off the fixture's list before deleting it, otherwise TearDown would delete it a
  // second time.
  void DeleteFile(CResourceFile *prf) {
    for (auto it = svt_aprf.begin(); it != svt_aprf.end(); ++it) {
      if (*it == prf) {
        svt_aprf.erase(it);
        break;
      }
    }
    memDeleteObject(prf);
  }
  // Hands back the command's own result, which the tests require to be non-zero both when the
  // viewer opens and when it closes.
  static INDEX Run(const char *strCommand) {
    return guiGetGlobalCommandHandler()->ExecuteCommand(nullptr, IDENT(strCommand), nullptr, nullptr);
  }
  static CTabControl *Tabs(CStockViewerDlg *psvd) {
    CStaticStackArray<CGuiNode *> agn;
    guiGetChildren(psvd->GetHost(), agn);
    for (CGuiNode *pgn : agn) {
      if (guiIsOfClass(pgn, CTabControl::mdGetStaticType())) return static_cast<CTabControl *>(pgn);
    }
    return nullptr;
  }
  // Joins the captions in member order, as in "State 1, Complete". Without a tab control it
  // returns a marker text, so the comparison fails readably instead of dereferencing null.
  static std::string Captions(CStockViewerDlg *psvd) {
    CTabControl *ptc = Tabs(psvd);
    if (ptc == nullptr) return "<no tabs>";
    ITabControl *pitc = static_cast<ITabControl *>(CGuiObject::GetInterface(ptc));
    std::string str;
    for (INDEX i = 0; i < ptc->tc_ctmMembers.Count(); i++) {
      ITabItemControl *piti = pitc->GetTabItem(ptc->tc_ctmMembers[i]->ti_pgniPage);
      str += (str.empty() ? "" : ", ") + std::string(guiControlGetCaption(piti).ConstData());
    }
    return str;
  }
  // The tree of tab i.
  static CTreeGridControl *TreeOfTab(CStockViewerDlg *psvd, INDEX i) {
    CTabControl *ptc = Tabs(psvd);
    // A tab that does not exist gives nullptr, which the callers can assert on before they read
    // rows.
    if (ptc == nullptr || i >= ptc->tc_ctmMembers.Count()) return nullptr;
    CStaticStackArray<CGuiNode *> agn;
    guiGetChildren(ptc->tc_ctmMembers[i]->ti_pgniPage->GetNode(), agn);
    for (CGuiNode *pgn : agn) {
      if (guiIsOfClass(pgn, CTreeGridControl::mdGetStaticType())) return static_cast<CTreeGridControl *>(pgn);
    }
    return nullptr;
  }
  // The rows of a tree whose text starts with "Data/" (in any case), each file with its resources indented;
  // files that were in the stock before the test are not its own.
  std::vector<std::string> OurRows(CTreeGridControl *ptgc) const {
    std::vector<std::string> astr;
    for (CTreeGridNode *ptgn = tgnFirstOf(ptgc->tgc_lhRoots); ptgn != nullptr; ptgn = ptgn->Next()) {
      const std::string strFile = ptgc->GetNodeText(ptgn, 0).ConstData();
      // The size test skips names too short to hold the five-character prefix. Both spellings are
      // needed because one test loads a file under "data/".
      if (strFile.size() < 5 || (strFile.compare(0, 5, "Data/") != 0 && strFile.compare(0, 5, "data/") != 0))
        continue;
      const auto &astrBefore = svt_astrFilesBefore;
      if (std::find(astrBefore.begin(), astrBefore.end(), strFile) != astrBefore.end()) continue;
      astr.push_back(strFile);
      for (CTreeGridNode *ptgnRes = ptgn->FirstChild(); ptgnRes != nullptr; ptgnRes = ptgnRes->Next()) {
        // The two leading spaces keep the parent and child relation visible in a flat list. Levels
        // below the resources are not read.
        astr.push_back(std::string("  ") + ptgc->GetNodeText(ptgnRes, 0).ConstData());
      }
    }
    return astr;
  }

  // Files still to be deleted by TearDown; DeleteFile takes its file out.
  std::vector<CResourceFile *> svt_aprf;
  std::vector<std::string> svt_astrFilesBefore;
};

} // namespace

TEST_F(StockViewerDlgTest, WithoutRecordedStatesOneCompleteTabListsEveryFileSortedWithItsResources) {
  CResourceFile *prfB = NewFile("Data/b.res", 2);
  // Made after b.res but expected before it, so the list cannot simply follow the order of
  // creation.
  NewFile("Data/A.res", 0);
  // This reference is what makes the second sound's row say RefCount = '1' while the first, held
  // by no Ptr, says '0'.
  Ptr<CResource> prsHeld = prfB->rf_crsShared[1];
  prfB->rf_crsShared[1]->SetName("Second");
  ASSERT_TRUE(Run("Command.OpenStockViewer"));
  ASSERT_TRUE(StepUntilIdle());
  CStockViewerDlg *psvd = guiGetStockViewer();
  ASSERT_NE(psvd, nullptr);
  EXPECT_EQ(Captions(psvd), "Complete");
  CTreeGridControl *ptgc = TreeOfTab(psvd, 0);
  ASSERT_NE(ptgc, nullptr);
  // A file without resources is a row without children.
  const std::vector<std::string> astrExpected = {
      "Data/A.res",
      "Data/b.res",
      "  Type = 'CMtTestSound', RefCount = '0', Name = '', ID = '1'",
      "  Type = 'CMtTestSound', RefCount = '1', Name = 'Second', ID = '2'",
  };
  EXPECT_EQ(OurRows(ptgc), astrExpected);
  // Gives the reference up before TearDown deletes the file the sound belongs to.
  prsHeld = nullptr;
}

TEST_F(StockViewerDlgTest, EachRecordedStateGetsATabOfTheFilesLoadedSinceCaseIgnored) {
  CResourceFile *prfCase = NewFile("Data/Case.res", 0);
  // Set up before the first command so that both messages fall within its watch.
  CLogWatch lw;
  ASSERT_TRUE(Run("Command.RecordStockState"));
  EXPECT_TRUE(lw.Has(CMT_INFO, "Stock state '1', recorded. Stock diff can be examined with StockViewer.\n"));
  // Loaded between the two recordings: state 1 does not know it and must list it, state 2 knows it
  // and must leave it out.
  NewFile("Data/Later.res", 1);
  ASSERT_TRUE(Run("Command.RecordStockState"));
  EXPECT_TRUE(lw.Has(CMT_INFO, "Stock state '2', recorded. Stock diff can be examined with StockViewer.\n"));
  EXPECT_EQ(guiGetStockStateCount(), 2);
  // Unloaded and loaded again under another letter case: still the file of the states.
  DeleteFile(prfCase);
  // The path differs from the recorded one in letter case alone, so both state tabs leave it out,
  // while "Complete" shows it in the new spelling.
  NewFile("data/CASE.RES", 0);
  NewFile("Data/Last.res", 0);

  ASSERT_TRUE(Run("Command.OpenStockViewer"));
  ASSERT_TRUE(StepUntilIdle());
  CStockViewerDlg *psvd = guiGetStockViewer();
  ASSERT_NE(psvd, nullptr);
  EXPECT_EQ(Captions(psvd), "State 1, State 2, Complete");
  struct Case {
    INDEX iTab;
    std::vector<std::string> astrRows;
  };
  // State 1 holds Case, so Last and Later remain; state 2 holds Case and Later, so Last remains;
  // "Complete" has all three. The order ignores case too: by character codes "data/CASE.RES" would
  // come after the "Data/" names.
  const Case acase[] = {
      {0,
       {"Data/Last.res", "Data/Later.res", "  Type = 'CMtTestSound', RefCount = '0', Name = '', ID = '1'"}},
      {1, {"Data/Last.res"}},
      {2,
       {"data/CASE.RES", "Data/Last.res", "Data/Later.res",
        "  Type = 'CMtTestSound', RefCount = '0', Name = '', ID = '1'"}},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.iTab);
    CTreeGridControl *ptgc = TreeOfTab(psvd, c.iTab);
    ASSERT_NE(ptgc, nullptr);
    EXPECT_EQ(OurRows(ptgc), c.astrRows);
  }
  // The service's stop forgets the states.
  guiShutdownStockViewer();
  // No idle step runs in between, so the count and the viewer pointer must already be reset when
  // the shutdown returns. TearDown then calls the shutdown again, which must also work with
  // nothing open.
  EXPECT_EQ(guiGetStockStateCount(), 0);
  EXPECT_EQ(guiGetStockViewer(), nullptr);
}

TEST_F(StockViewerDlgTest, TheCommandClosesAnOpenViewerAndOpensAFreshOneNextTime) {
  NewFile("Data/First.res", 0);
  ASSERT_TRUE(Run("Command.OpenStockViewer"));
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_NE(guiGetStockViewer(), nullptr);
  // The same command acts as a toggle: with a viewer open it closes it, and the idle step lets
  // that finish before the checks.
  ASSERT_TRUE(Run("Command.OpenStockViewer"));
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetStockViewer(), nullptr);
  // Looks the dialog up by its identifier too, so a cleared viewer pointer cannot hide a dialog
  // that is still registered.
  EXPECT_EQ(guiFindDialog(IDENT("Ident.StockViewerDlg"), TRUE, TRUE), nullptr);
  // Loaded while no viewer is open; its row below shows that the new viewer lists the stock as it
  // is at opening.
  NewFile("Data/Second.res", 0);
  ASSERT_TRUE(Run("Command.OpenStockViewer"));
  ASSERT_TRUE(StepUntilIdle());
  CStockViewerDlg *psvd = guiGetStockViewer();
  ASSERT_NE(psvd, nullptr);
  const std::vector<std::string> astrExpected = {"Data/First.res", "Data/Second.res"};
  EXPECT_EQ(OurRows(TreeOfTab(psvd, 0)), astrExpected);
  // Closed by its own window, the viewer is gone: the command opens a new one.
  psvd->Close();
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(guiGetStockViewer(), nullptr);
  ASSERT_TRUE(Run("Command.OpenStockViewer"));
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_NE(guiGetStockViewer(), nullptr);
}

TEST_F(StockViewerDlgTest, AResourceRowShowsItsResourceInThePropertyViewAndAFileRowEmptiesIt) {
  CResourceFile *prf = NewFile("Data/Sounds.res", 1);
  static_cast<CMtTestSound *>(prf->rf_crsShared[0])->mts_iRate = 44;
  ASSERT_TRUE(Run("Command.OpenStockViewer"));
  ASSERT_TRUE(StepUntilIdle());
  CStockViewerDlg *psvd = guiGetStockViewer();
  ASSERT_NE(psvd, nullptr);
  CMetaTreeControl *pmtc = psvd->svd_pmtcPropertyView;
  ASSERT_NE(pmtc, nullptr);
  CTreeGridControl *ptgc = TreeOfTab(psvd, 0);
  CTreeGridNode *ptgnFile = nullptr;
  // Searches by name because the stock may already hold other files, so the row's position is not
  // known.
  for (CTreeGridNode *ptgn = tgnFirstOf(ptgc->tgc_lhRoots); ptgn != nullptr; ptgn = ptgn->Next()) {
    if (std::string(ptgc->GetNodeText(ptgn, 0).ConstData()) == "Data/Sounds.res") ptgnFile = ptgn;
  }
  ASSERT_NE(ptgnFile, nullptr);
  ASSERT_NE(ptgnFile->FirstChild(), nullptr);

  // The focus change reaches the selection and the property view by the time the GUI is idle,
  // hence the step before the checks.
  ptgc->SetFocusedNode(ptgnFile->FirstChild());
  ASSERT_TRUE(StepUntilIdle());
  // Asserted rather than expected, since the next line reads element 0.
  ASSERT_EQ(psvd->svd_srldsSelection.GetObjectCount(), 1);
  EXPECT_EQ(psvd->svd_srldsSelection.srlds_apsrResources[0]->sr_mResource.Get(), prf->rf_crsShared[0]);
  CTreeGridNode *ptgnRoot = tgnFirstOf(pmtc->tgc_lhRoots);
  ASSERT_NE(ptgnRoot, nullptr);
  // The view's root is the CStockResource wrapper, not the sound itself. Its single child
  // "Resource" is the pointer, whose type stands in column 2.
  EXPECT_EQ(mttCell(pmtc, ptgnRoot, 0), "CStockResource");
  EXPECT_EQ(mttChildNames(pmtc, ptgnRoot), "Resource");
  EXPECT_EQ(mttCell(pmtc, ptgnRoot->FirstChild(), 2), "CMtTestSound *");

  // A file row stands for no resource, so moving the focus there must clear both the selection and
  // the root left by the previous row.
  ptgc->SetFocusedNode(ptgnFile);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_EQ(psvd->svd_srldsSelection.GetObjectCount(), 0);
  EXPECT_EQ(tgnFirstOf(pmtc->tgc_lhRoots), nullptr);
}
