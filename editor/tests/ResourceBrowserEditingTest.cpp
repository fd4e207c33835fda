// Editing custom trees through the browser: what a drop inserts, what a move takes from its source, removals
// per path kind, the search masks that are refused, the delete question and the key table.

#include "core/io/FileSystem.h"
#include "core/meta/TypeTable.h"
#include "core/testing/LogWatch.h"
#include "editor/ResourceBrowserControl.h"
#include "editor/ResourceBrowserItems.h"
#include "editor/ResourceBrowserPreferences.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/BrowserPaths.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CustomTrees.h"
#include "gui/core/EngineGui.h"
#include "gui/core/MetaContainer.h"
#include "gui/core/MessageBoxRunner.h"
#include "gui/commondialogs/CommonDialog.h"
#include "gui/commondialogs/EntryDialogs.h"
#include "gui/core/NodeRect.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CMetaContainer *PathList(std::initializer_list<const char *> astr) {
  CMetaContainer *pmc = memNew<CMetaContainer>();
  for (const char *str : astr) {
    const CMetaPointer mp = mdtCreateValue(mdtFindTypeByName("CString"));
    *static_cast<CString *>(mp.mp_pObject) = str;
    pmc->Add(mp);
  }
  return pmc;
}

std::vector<ULONG> g_aulBoxAnswers;
std::vector<std::string> g_astrBoxes;
ULONG AnswerBox(const char *strCaption, const CString &strText, ULONG ulFlags, ULONG) {
  g_astrBoxes.push_back(std::string(strCaption) + ":" + strText.ConstData() + ":" + std::to_string(ulFlags));
  if (g_aulBoxAnswers.empty()) return MBF_CANCEL;
  const ULONG ul = g_aulBoxAnswers.front();
  g_aulBoxAnswers.erase(g_aulBoxAnswers.begin());
  return ul;
}

class ResourceBrowserEditingTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    rbpSetPreferences(nullptr);
    guiDeleteCustomTrees();
    Write("Art/a.tga", "a");
    Write("Art/b.tga", "b");
    Write("Art/Sub/c.tga", "c");
    WriteBlankCursorSheet();
    StartEngineGui(400, 300);
    g_aulBoxAnswers.clear();
    g_astrBoxes.clear();
    rbe_pfOldBox = guiSetMessageBoxRunner(&AnswerBox);
  }
  void TearDown() override {
    guiSetMessageBoxRunner(rbe_pfOldBox);
    guiDeleteCustomTrees();
    CGuiTestFixture::TearDown();
    rbpSetPreferences(nullptr);
  }
  void Write(const std::string &strPath, const std::string &strBytes) {
    gtf_tdPrefix.Write(std::string(filGetRootDirectory().ConstData()).substr(gtf_tdPrefix.Path().size() + 1) + strPath,
                       strBytes);
  }
  CResourceBrowserControl *Make() {
    CBaseControl *pbc = guiCreateControl(guiGetRootNode(), IDENT("Control.ResourceBrowseList"),
                                         CGNodeRect(Box2l{0, 0, 400, 300}), IDENT());
    return dynamic_cast<CResourceBrowserControl *>(pbc);
  }
  static std::vector<std::string> Entries(const CString &strPath) {
    CStaticStackArray<CString> astr;
    guiListBrowserPath(strPath, CString("*"), astr);
    std::vector<std::string> a;
    for (INDEX i = 0; i < astr.Count(); i++) a.emplace_back(astr[i].ConstData());
    return a;
  }
  FMessageBoxRunner rbe_pfOldBox = nullptr;
  // Runs the key through the browser's own bindings, as a key press on the focused browser does.
  static BOOL Key(CResourceBrowserControl *prbc, ULONG ulKey) {
    CCommandHandler *pch = guiFindCommandHandler(IDENT("CommandHandler.ResourceBrowserControl"));
    return pch != nullptr && pch->ExecuteShortcut(prbc, ulKey, CAE_DIRECT_KEYPRESS);
  }
  static BOOL Has(const std::vector<std::string> &a, const std::string &str) {
    for (const std::string &s : a) {
      if (s.size() >= str.size() && s.compare(s.size() - str.size(), str.size(), str) == 0) return TRUE;
    }
    return FALSE;
  }
};

} // namespace

TEST_F(ResourceBrowserEditingTest, SearchMasksWithPathOrControlCharactersAreRefused) {
  const struct {
    const char *strMask;
    BOOL bValid;
  } cases[] = {
      {"*.tga", TRUE}, {"a?c*", TRUE},  {"", FALSE},      {"Art/*.tga", FALSE}, {"a\\b", FALSE},
      {"a|b", FALSE},  {"<x>", FALSE},  {"C:*", FALSE},   {"a\nb", FALSE},      {"tab\there", FALSE},
  };
  for (const auto &c : cases) EXPECT_EQ(rbcIsValidSearchMask(CString(c.strMask)), c.bValid) << c.strMask;
  EXPECT_STREQ(rbcGetSearchResultsDirectory(CString("*.tga")).ConstData(),
               "<Content/TelmoraEditor2/CustomTrees/SearchResults.ctr>/[*.tga]/");
}

TEST_F(ResourceBrowserEditingTest, TheDeleteQuestionNamesTheDirectory) {
  EXPECT_STREQ(rbcGetDeleteQuestion(CString("Levels/Maps/")).ConstData(),
               "Do you really want to delete selected item(s) from Levels/Maps/?");
}

TEST_F(ResourceBrowserEditingTest, TheKeysAreBoundWithTheirNames) {
  CResourceBrowserControl *prbc = Make();
  ASSERT_NE(prbc, nullptr);
  const struct {
    ULONG ulKey;
    const char *strBinding;
  } cases[] = {
      {0x57, "ResourceBrowser.OnAddDirectoryClicked"},
      {0x52, "ResourceBrowser.OnRenameDirectoryClicked"},
      {0xa0000084, "ResourceBrowser.InsertFiles"},
      {0x85, "ResourceBrowser.OnDeleteClicked"},
      {0x20000085, "ResourceBrowser.OnDeleteClicked"},
      {0x58, "ResourceBrowser.OnDeleteClicked"},
      {0x40000082, "ResourceBrowser.HistoryWalkBackward"},
      {0x40000083, "ResourceBrowser.HistoryWalkForward"},
      {0x40000057, "ResourceBrowser.Find"},
      {0x800000a5, "ResourceBrowser.OpenResourceFile"},
  };
  for (const auto &c : cases) {
    CStaticStackArray<IDENT> aid;
    guiGetShortcutNames(c.ulKey, aid);
    BOOL bFound = FALSE;
    for (INDEX i = 0; i < aid.Count(); i++) bFound |= aid[i] == IDENT(c.strBinding);
    EXPECT_TRUE(bFound) << c.strBinding;
  }
  CCommandHandler *pch = guiFindCommandHandler(IDENT("CommandHandler.ResourceBrowserControl"));
  ASSERT_NE(pch, nullptr);
  for (const char *strCommand : {"ResourceBrowser.Refresh", "ResourceBrowser.FileInfo", "ResourceBrowser.Find"}) {
    BOOL bFound = FALSE;
    for (INDEX i = 0; i < pch->ch_arcCommands.Count(); i++) bFound |= pch->ch_arcCommands[i].rc_idCommand == IDENT(strCommand);
    EXPECT_TRUE(bFound) << strCommand;
  }
}

TEST_F(ResourceBrowserEditingTest, PathsGoOnlyIntoCustomDirectoriesAndCountOnce) {
  CResourceBrowserControl *prbc = Make();
  ASSERT_NE(prbc, nullptr);
  CCustomTree *pct = guiCreateCustomTree(CString("Levels"));
  ASSERT_NE(pct, nullptr);
  const CString strRoot = pct->GetRootPath();
  CMetaContainer *pmc = PathList({"Art/a.tga", "Art/Sub/"});
  // A disk directory takes nothing.
  prbc->Browse(CString("Art/"));
  const ULONG ulBefore = rbcGetTreeChangeCounter();
  {
    CLogWatch lw;
    EXPECT_FALSE(prbc->InsertPaths(*pmc));
    EXPECT_TRUE(!lw.Find("Items can be inserted only to custom directory.\n").empty());
  }
  EXPECT_EQ(rbcGetTreeChangeCounter(), ulBefore);
  // A tree takes the file as a reference and the folder as a subdirectory of references.
  prbc->Browse(strRoot);
  EXPECT_TRUE(prbc->InsertPaths(*pmc));
  EXPECT_EQ(rbcGetTreeChangeCounter(), ulBefore + 1);
  const std::vector<std::string> a = Entries(strRoot);
  EXPECT_TRUE(Has(a, "a.tga"));
  EXPECT_TRUE(Has(a, "Sub/"));
  EXPECT_TRUE(Has(Entries(strRoot + "Sub/"), "c.tga"));
  memDelete(pmc);
}

TEST_F(ResourceBrowserEditingTest, RemovingIsRefusedOnDiskAndWorksInTrees) {
  CResourceBrowserControl *prbc = Make();
  ASSERT_NE(prbc, nullptr);
  CCustomTree *pct = guiCreateCustomTree(CString("Props"));
  ASSERT_NE(pct, nullptr);
  const CString strRoot = pct->GetRootPath();
  CMetaContainer *pmcIn = PathList({"Art/a.tga", "Art/b.tga"});
  prbc->Browse(strRoot);
  ASSERT_TRUE(prbc->InsertPaths(*pmcIn));
  memDelete(pmcIn);
  prbc->Refresh();
  // The tree's entry of a.tga.
  std::string strEntry;
  for (const std::string &s : Entries(strRoot)) {
    if (Has({s}, "a.tga")) strEntry = s;
  }
  ASSERT_FALSE(strEntry.empty());
  CMetaContainer *pmc = PathList({strEntry.c_str()});
  prbc->Browse(CString("Art/"));
  {
    CLogWatch lw;
    EXPECT_FALSE(prbc->RemovePaths(*pmc));
    EXPECT_TRUE(!lw.Find("Can't delete anything from disk.\n").empty());
  }
  EXPECT_TRUE(filFileExists(CString("Art/a.tga")));
  prbc->Browse(strRoot);
  const ULONG ulBefore = rbcGetTreeChangeCounter();
  EXPECT_TRUE(prbc->RemovePaths(*pmc));
  EXPECT_EQ(rbcGetTreeChangeCounter(), ulBefore + 1);
  EXPECT_FALSE(Has(Entries(strRoot), "a.tga"));
  EXPECT_TRUE(Has(Entries(strRoot), "b.tga"));
  // The file itself stays on disk.
  EXPECT_TRUE(filFileExists(CString("Art/a.tga")));
  memDelete(pmc);
}

TEST_F(ResourceBrowserEditingTest, DeletingOnlyTheParentRowWithAskingOnDoesNothing) {
  CResourceBrowserControl *prbc = Make();
  ASSERT_NE(prbc, nullptr);
  CCustomTree *pct = guiCreateCustomTree(CString("Maps"));
  ASSERT_NE(pct, nullptr);
  CString strSub;
  ASSERT_TRUE(guiCreateBrowserDirectory(pct->GetRootPath(), CString("Old"), strSub));
  prbc->Browse(strSub);
  ASSERT_GT(prbc->lst_apItems.Count(), 0);
  prbc->DeselectAll();
  prbc->SetFocusedItem(0, FALSE, TRUE);
  prbc->SelectFocusedOnly();
  rbpGetPreferences()->rbp_bAskForDelete = TRUE;
  const ULONG ulBefore = rbcGetTreeChangeCounter();
  prbc->DeleteSelected();
  EXPECT_EQ(rbcGetTreeChangeCounter(), ulBefore);
  EXPECT_TRUE(guiIsBrowsableDirectory(strSub));
}

TEST_F(ResourceBrowserEditingTest, DeleteAsksWithTheDirectoryNameAndOnlyOkRemoves) {
  CResourceBrowserControl *prbc = Make();
  ASSERT_NE(prbc, nullptr);
  CCustomTree *pct = guiCreateCustomTree(CString("Kit"));
  ASSERT_NE(pct, nullptr);
  CString strDir;
  ASSERT_TRUE(guiCreateBrowserDirectory(pct->GetRootPath(), CString("Tools"), strDir));
  rbpGetPreferences()->rbp_bAskForDelete = TRUE;
  for (ULONG ulAnswer : {ULONG(MBF_CANCEL), ULONG(MBF_OK)}) {
    prbc->Browse(pct->GetRootPath());
    ASSERT_TRUE(prbc->FocusPath(strDir));
    prbc->SelectFocusedOnly();
    g_aulBoxAnswers = {ulAnswer};
    g_astrBoxes.clear();
    const ULONG ulBefore = rbcGetTreeChangeCounter();
    EXPECT_TRUE(Key(prbc, 0x85));
    ASSERT_EQ(g_astrBoxes.size(), 1u);
    EXPECT_EQ(g_astrBoxes[0], std::string(guiGetApplicationName().ConstData()) +
                                  ":Do you really want to delete selected item(s) from Kit/?:" +
                                  std::to_string(MBF_OKCANCEL | MBF_QUESTION_IMG));
    EXPECT_EQ(guiIsBrowsableDirectory(strDir), ulAnswer != MBF_OK);
    EXPECT_EQ(rbcGetTreeChangeCounter(), ulBefore + (ulAnswer == MBF_OK ? 1 : 0));
  }
  // On disk nothing is asked and nothing goes.
  prbc->Browse(CString("Art/"));
  ASSERT_TRUE(prbc->FocusPath(CString("Art/a.tga")));
  g_astrBoxes.clear();
  CLogWatch lw;
  EXPECT_TRUE(Key(prbc, 0x58));
  EXPECT_TRUE(g_astrBoxes.empty());
  EXPECT_FALSE(lw.Find("Can't delete anything from disk.\n").empty());
  EXPECT_TRUE(filFileExists(CString("Art/a.tga")));
}
