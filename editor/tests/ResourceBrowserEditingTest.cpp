// Editing custom trees through the browser: what a drop inserts, what a move takes from its source, removals
// per path kind, the search masks that are refused, the delete question and the key table.

#include "core/io/FileSystem.h"
#include "core/meta/TypeTable.h"
#include "core/resources/Resource.h"
#include "core/resources/TextFileType.h"
#include "core/testing/LogWatch.h"
#include "editor/ResourceBrowserControl.h"
#include "editor/ResourceBrowserItems.h"
#include "editor/ResourceBrowserPreferences.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/BrowserPaths.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CustomTrees.h"
#include "gui/core/DataDrag.h"
#include "gui/core/EngineGui.h"
#include "gui/core/MetaContainer.h"
#include "gui/core/MessageBoxRunner.h"
#include "gui/commondialogs/CommonDialog.h"
#include "gui/commondialogs/EntryDialogs.h"
#include "gui/commondialogs/FindDialog.h"
#include "gui/core/NodeRect.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/MenuAugment.h"
#include "gui/panels/MenuPanel.h"
#include "editor/tests/SourceControlFake.h"
#include "gui/core/ResourceFileSaving.h"
#include "gui/testing/GuiTestFixture.h"
#include "core/platform/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// Builds a container of CString values from literal paths, in the given order, for InsertPaths and
// RemovePaths. The container is allocated here and belongs to the caller, which releases it with
// memDelete when the last call that reads it has returned.
CMetaContainer *PathList(std::initializer_list<const char *> astr) {
  CMetaContainer *pmc = memNew<CMetaContainer>();
  for (const char *str : astr) {
    // The value is created through the type table, so the pointer carries its type as well as its
    // address. The cast on the next line holds because the type asked for is CString; another type
    // name here would make the assignment write into the wrong kind of object.
    const CMetaPointer mp = mdtCreateValue(mdtFindTypeByName("CString"));
    *static_cast<CString *>(mp.mp_pObject) = str;
    pmc->Add(mp);
  }
  return pmc;
}

// Answers for the coming message boxes, taken from the front. A test sets them before it triggers
// a box; SetUp empties them, so a leftover answer cannot reach the next test.
std::vector<ULONG> g_aulBoxAnswers;
std::vector<std::string> g_astrBrowserBoxes;
// Stands in for the real message box. It notes "caption:text:flags" before it picks an answer, so
// a box is on record even when no answer was prepared for it.
ULONG AnswerBrowserBox(const char *strCaption, const CString &strText, ULONG ulFlags, ULONG) {
  g_astrBrowserBoxes.push_back(std::string(strCaption) + ":" + strText.ConstData() + ":" +
                               std::to_string(ulFlags));
  // A box that no test prepared for is cancelled, so an unexpected question cannot confirm a
  // deletion.
  if (g_aulBoxAnswers.empty()) return MBF_CANCEL;
  const ULONG ul = g_aulBoxAnswers.front();
  g_aulBoxAnswers.erase(g_aulBoxAnswers.begin());
  return ul;
}

// Gives each test the same start: three files under Art/, one of them in a subdirectory, no custom
// trees, a 400x300 GUI and a scripted message box. Tests create browsers with Make, drive them by
// direct calls or through Key, and check results through Entries and Has, the tree change counter
// and the log.
class ResourceBrowserEditingTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    // Called at both ends of a test, because tests change the preferences in place, such as
    // rbp_bAskForDelete.
    rbpSetPreferences(nullptr);
    guiDeleteCustomTrees();
    Write("Art/a.tga", "a");
    Write("Art/b.tga", "b");
    Write("Art/Sub/c.tga", "c");
    WriteBlankCursorSheet();
    StartEngineGui(400, 300);
    g_aulBoxAnswers.clear();
    g_astrBrowserBoxes.clear();
    // The previous runner is kept so that TearDown can put it back. The recorded boxes and answers
    // are globals and outlive the fixture, so they are cleared before the new runner can use them.
    rbe_pfOldBox = guiSetMessageBoxRunner(&AnswerBrowserBox);
  }
  void TearDown() override {
    guiSetMessageBoxRunner(rbe_pfOldBox);
    guiDeleteCustomTrees();
    CGuiTestFixture::TearDown();
    rbpSetPreferences(nullptr);
  }
  void Write(const std::string &strPath, const std::string &strBytes) {
    // The temporary directory wants a path relative to itself, so its own path and one separator
    // are cut from the file root. With "/tmp/t" and the root "/tmp/t/root/", the cut is at 7 and
    // "Art/a.tga" is written as "root/Art/a.tga". This needs the file root to lie inside the
    // temporary directory.
    gtf_tdPrefix.Write(std::string(filGetRootDirectory().ConstData()).substr(gtf_tdPrefix.Path().size() + 1) + strPath,
                       strBytes);
  }
  // Creates the browser by its registered class name, as a child of the root node covering the
  // whole 400x300 area. The result is null when creation fails or another class comes back, so
  // tests assert on it before use.
  CResourceBrowserControl *Make() {
    CBaseControl *pbc = guiCreateControl(guiGetRootNode(), IDENT("Control.ResourceBrowseList"),
                                         CGNodeRect(Box2l{0, 0, 400, 300}), IDENT());
    return dynamic_cast<CResourceBrowserControl *>(pbc);
  }
  // Lists a directory with the mask "*". Entries come back as full browser paths, not bare names,
  // so they can be passed on to FocusPath or PathList, and tests that care about names compare
  // endings or cut the path off.
  static std::vector<std::string> Entries(const CString &strPath) {
    CStaticStackArray<CString> astr;
    guiListBrowserPath(strPath, CString("*"), astr);
    std::vector<std::string> a;
    for (INDEX i = 0; i < astr.Count(); i++) a.emplace_back(astr[i].ConstData());
    return a;
  }
  // The message box runner found by SetUp, kept for TearDown.
  FMessageBoxRunner rbe_pfOldBox = nullptr;
  // Runs the key through the browser's own bindings, as a key press on the focused browser does.
  static BOOL Key(CResourceBrowserControl *prbc, ULONG ulKey) {
    // A missing handler gives FALSE, so the key expectation fails instead of the test crashing.
    // TRUE means that the shortcut was handled, not that the command changed something: refused
    // deletions and cancelled prompts return TRUE as well.
    CCommandHandler *pch = guiFindCommandHandler(IDENT("CommandHandler.ResourceBrowserControl"));
    return pch != nullptr && pch->ExecuteShortcut(prbc, ulKey, CAE_DIRECT_KEYPRESS);
  }
  // Compares endings, so "a.tga" finds an entry whatever directory or tree stands before it, and
  // "Sub/" with its slash finds the directory but not a file named Sub.
  static BOOL Has(const std::vector<std::string> &a, const std::string &str) {
    for (const std::string &s : a) {
      // The length test has to come first: the sizes are unsigned, so a shorter entry would wrap
      // the start position to a huge number and compare would throw.
      if (s.size() >= str.size() && s.compare(s.size() - str.size(), str.size(), str) == 0) return TRUE;
    }
    return FALSE;
  }
};

} // namespace

TEST_F(ResourceBrowserEditingTest, SearchMasksWithPathOrControlCharactersAreRefused) {
  // The wildcards "*" and "?" pass. An empty mask, both kinds of slash, "|", angle brackets, a
  // colon, a newline and a tab are refused. The mask becomes part of a browser path, as the check
  // after the loop shows, and there "/", "|", "<" and ">" have a meaning of their own.
  const struct {
    const char *strMask;
    BOOL bValid;
  } cases[] = {
      {"*.tga", TRUE}, {"a?c*", TRUE},  {"", FALSE},      {"Art/*.tga", FALSE}, {"a\\b", FALSE},
      {"a|b", FALSE},  {"<x>", FALSE},  {"C:*", FALSE},   {"a\nb", FALSE},      {"tab\there", FALSE},
  };
  for (const auto &c : cases) EXPECT_EQ(rbcIsValidSearchMask(CString(c.strMask)), c.bValid) << c.strMask;
  // Each mask has its own directory in the search results tree, named by the mask in square
  // brackets, so "*.tga" gives "[*.tga]/" below the tree's root.
  EXPECT_STREQ(rbcGetSearchResultsDirectory(CString("*.tga")).ConstData(),
               "<Content/TelmoraEditor2/CustomTrees/SearchResults.ctr>/[*.tga]/");
}

TEST_F(ResourceBrowserEditingTest, TheDeleteQuestionNamesTheDirectory) {
  // The directory goes into the question as it is given, with its closing slash, directly before
  // the question mark.
  EXPECT_STREQ(rbcGetDeleteQuestion(CString("Levels/Maps/")).ConstData(),
               "Do you really want to delete selected item(s) from Levels/Maps/?");
}

TEST_F(ResourceBrowserEditingTest, TheKeysAreBoundWithTheirNames) {
  CResourceBrowserControl *prbc = Make();
  ASSERT_NE(prbc, nullptr);
  // Three of these codes lead to the same delete command; the other commands have one code each in
  // this table.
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
    // One key may carry several binding names, so the whole list is searched for the expected one
    // rather than its first entry compared.
    CStaticStackArray<IDENT> aid;
    guiGetShortcutNames(c.ulKey, aid);
    BOOL bFound = FALSE;
    for (INDEX i = 0; i < aid.Count(); i++) bFound |= aid[i] == IDENT(c.strBinding);
    EXPECT_TRUE(bFound) << c.strBinding;
  }
  CCommandHandler *pch = guiFindCommandHandler(IDENT("CommandHandler.ResourceBrowserControl"));
  ASSERT_NE(pch, nullptr);
  // Refresh and FileInfo are not in the key table above, so their presence is checked in the
  // handler's command list. Find is checked both ways.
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
  // The counter's starting value is not fixed, so tests note it directly before the action and
  // compare the difference.
  const ULONG ulBefore = rbcGetTreeChangeCounter();
  {
    CLogWatch lw;
    // The same container is used for the refused and the accepted call, so what differs is the
    // directory being browsed, not the paths offered.
    EXPECT_FALSE(prbc->InsertPaths(*pmc));
    EXPECT_TRUE(!lw.Find("Items can be inserted only to custom directory.\n").empty());
  }
  EXPECT_EQ(rbcGetTreeChangeCounter(), ulBefore);
  // A tree takes the file as a reference and the folder as a subdirectory of references.
  prbc->Browse(strRoot);
  EXPECT_TRUE(prbc->InsertPaths(*pmc));
  // Two paths went in, yet the counter rises by one: it counts the insertion as a single change,
  // not each path.
  EXPECT_EQ(rbcGetTreeChangeCounter(), ulBefore + 1);
  const std::vector<std::string> a = Entries(strRoot);
  EXPECT_TRUE(Has(a, "a.tga"));
  EXPECT_TRUE(Has(a, "Sub/"));
  // The folder was taken in with its contents: SetUp wrote Art/Sub/c.tga, and the file now shows
  // up below the tree's own Sub/.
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
  // Removal needs the path of the entry inside the tree, not the disk path that was inserted, so
  // the entry is looked up by its ending.
  for (const std::string &s : Entries(strRoot)) {
    // The single entry is wrapped in a list so that Has can do the ending comparison.
    if (Has({s}, "a.tga")) strEntry = s;
  }
  ASSERT_FALSE(strEntry.empty());
  CMetaContainer *pmc = PathList({strEntry.c_str()});
  prbc->Browse(CString("Art/"));
  {
    CLogWatch lw;
    // The path names a real tree entry and is refused all the same, because the browser stands in
    // a disk directory. The same container succeeds further down once the browser is back in the
    // tree.
    EXPECT_FALSE(prbc->RemovePaths(*pmc));
    EXPECT_TRUE(!lw.Find("Can't delete anything from disk.\n").empty());
  }
  EXPECT_TRUE(filFileExists(CString("Art/a.tga")));
  prbc->Browse(strRoot);
  const ULONG ulBefore = rbcGetTreeChangeCounter();
  EXPECT_TRUE(prbc->RemovePaths(*pmc));
  // A successful removal counts as one change, just as an insertion does.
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
  // In a directory below a tree's root, row 0 is the row that leads to the parent. The check
  // guards the use of index 0 that follows.
  ASSERT_GT(prbc->lst_apItems.Count(), 0);
  prbc->DeselectAll();
  prbc->SetFocusedItem(0, FALSE, TRUE);
  // Leaves the parent row as the whole selection, so there is nothing that a deletion may act on.
  prbc->SelectFocusedOnly();
  rbpGetPreferences()->rbp_bAskForDelete = TRUE;
  const ULONG ulBefore = rbcGetTreeChangeCounter();
  // Called directly instead of through the key. The unchanged counter and the still browsable
  // directory show that the parent row is not taken for an item to delete.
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
  // Cancel has to come first: the OK pass removes the directory, and a cancel pass after it would
  // have nothing left to focus.
  for (ULONG ulAnswer : {ULONG(MBF_CANCEL), ULONG(MBF_OK)}) {
    prbc->Browse(pct->GetRootPath());
    ASSERT_TRUE(prbc->FocusPath(strDir));
    prbc->SelectFocusedOnly();
    // Exactly one answer is prepared per pass, and the record is cleared as well, so the size
    // check below sees the boxes of this pass alone.
    g_aulBoxAnswers = {ulAnswer};
    g_astrBrowserBoxes.clear();
    const ULONG ulBefore = rbcGetTreeChangeCounter();
    EXPECT_TRUE(Key(prbc, 0x85));
    ASSERT_EQ(g_astrBrowserBoxes.size(), 1u);
    // At the root of a tree the question shows the tree's name, "Kit/", instead of its full root
    // path. The flags at the end prove that the box offers OK and Cancel with the question image.
    EXPECT_EQ(g_astrBrowserBoxes[0], std::string(guiGetApplicationName().ConstData()) +
                                         ":Do you really want to delete selected item(s) from Kit/?:" +
                                         std::to_string(MBF_OKCANCEL | MBF_QUESTION_IMG));
    // The directory must still exist exactly when the answer was not OK, and the counter moves
    // only on the OK pass.
    EXPECT_EQ(guiIsBrowsableDirectory(strDir), ulAnswer != MBF_OK);
    EXPECT_EQ(rbcGetTreeChangeCounter(), ulBefore + (ulAnswer == MBF_OK ? 1 : 0));
  }
  // On disk nothing is asked and nothing goes.
  prbc->Browse(CString("Art/"));
  ASSERT_TRUE(prbc->FocusPath(CString("Art/a.tga")));
  g_astrBrowserBoxes.clear();
  CLogWatch lw;
  EXPECT_TRUE(Key(prbc, 0x58));
  // Asking is still switched on here, so the empty record shows that the refusal for disk paths
  // comes before the question.
  EXPECT_TRUE(g_astrBrowserBoxes.empty());
  EXPECT_FALSE(lw.Find("Can't delete anything from disk.\n").empty());
  EXPECT_TRUE(filFileExists(CString("Art/a.tga")));
}

namespace {

// Answers the name prompt from inside its own modal run: the first idle pass of the prompt notes what it shows,
// types the answer and accepts (or cancels). A prompt that does not end is cancelled after a bounded number of
// passes, so that a wrong test fails instead of hanging.
struct PromptAnswer {
  std::string strAnswer;
  // When FALSE, the answer is still typed and the prompt is then rejected, so a cancel is tested
  // with text in the field.
  BOOL bAccept = TRUE;
  std::vector<std::string> astrShown; // "caption:label:text" per prompt
  // Passes in which a prompt was ready. It is not reset between prompts, so one PromptAnswer
  // serves one prompt: a second one in its lifetime would find the count past 1 and would not be
  // answered.
  INDEX ctPasses = 0;
  // Static because the idle callback is a plain function with an untyped argument; the argument
  // must be the PromptAnswer that was registered with it. With no dialog running, both casts give
  // null and the pass does nothing but wake the loop.
  static void Step(void *pArgument) {
    PromptAnswer *ppa = static_cast<PromptAnswer *>(pArgument);
    if (CFindDlg *pfd = dynamic_cast<CFindDlg *>(guiGetRunningCommonDialog())) {
      // The search prompt: the answer is the file mask.
      if (pfd->GetHost() != nullptr && pfd->fd_pibcFileMask != nullptr && ++ppa->ctPasses == 1) {
        // Noted before the answer is typed; afterwards the field would show the answer instead of
        // what the prompt offered.
        ppa->astrShown.push_back(std::string("Find:") + guiEditGetEnteredText(pfd->fd_pibcFileMask).ConstData());
        guiEditSetValueText(pfd->fd_pibcFileMask, CString(ppa->strAnswer.c_str()));
        if (ppa->bAccept) {
          pfd->Accept();
        } else {
          pfd->Reject();
        }
      } else if (ppa->ctPasses > 40) {
        ADD_FAILURE() << "the search prompt did not end";
        pfd->Reject();
      }
    }
    // The running dialog is asked for again instead of being reused, since the branch above may
    // have just ended the search prompt.
    CTextEntryDlg *pted = dynamic_cast<CTextEntryDlg *>(guiGetRunningCommonDialog());
    if (pted != nullptr && pted->GetHost() != nullptr && pted->ed_pibcEdit != nullptr) {
      // The count rises only once the dialog has its host and edit field. Pass 1 answers, passes 2
      // to 40 give the dialog time to close, and from pass 41 on the test is marked as failed and
      // the prompt is cancelled.
      if (++ppa->ctPasses == 1) {
        ppa->astrShown.push_back(std::string(pted->ed_strCaption.ConstData()) + ":" + pted->ed_strLabel.ConstData() +
                                 ":" + guiEditGetEnteredText(pted->ed_pibcEdit).ConstData());
        guiEditSetValueText(pted->ed_pibcEdit, CString(ppa->strAnswer.c_str()));
        if (ppa->bAccept) {
          pted->Accept();
        } else {
          pted->Reject();
        }
      } else if (ppa->ctPasses > 40) {
        ADD_FAILURE() << "the prompt did not end";
        pted->Reject();
      }
    }
    // Done on every pass, so that the loop comes round to another idle pass without any input.
    // Otherwise a prompt that is still being built, or one that does not end, could wait with
    // nothing to drive the count.
    sysWakeMessageLoop();
  }
};

// Keeps PromptAnswer::Step registered for the length of a scope. It stores just a pointer, so the
// PromptAnswer must be declared first and outlive it. Copying is disabled because each copy's
// destructor would remove the same callback again.
class ScopedPromptAnswer {
public:
  explicit ScopedPromptAnswer(PromptAnswer &pa) : spa_ppa(&pa) { guiAddIdleCallback(&PromptAnswer::Step, spa_ppa); }
  ~ScopedPromptAnswer() { guiRemoveIdleCallback(&PromptAnswer::Step, spa_ppa); }
  ScopedPromptAnswer(const ScopedPromptAnswer &) = delete;
  ScopedPromptAnswer &operator=(const ScopedPromptAnswer &) = delete;

private:
  PromptAnswer *spa_ppa;
};

// Reads a file by its engine path, turned into a host path first. Binary mode keeps the bytes as
// they are on disk. A file that cannot be opened gives an empty string.
std::string ReadHostFile(const CString &strEnginePath) {
  std::ifstream is(filGetSystemPath(strEnginePath).ConstData(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
}

// Takes away or gives back the write permission of owner, group and others and leaves the other
// permissions alone. The file must exist, since std::filesystem::permissions throws on failure;
// tests therefore save the trees before they lock one.
void SetHostReadOnly(const CString &strEnginePath, bool bReadOnly) {
  namespace fs = std::filesystem;
  const fs::path path(filGetSystemPath(strEnginePath).ConstData());
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  bReadOnly ? fs::perm_options::remove : fs::perm_options::add);
}

} // namespace

// F7 per path kind: "@" makes a tree with its ".ctr", a tree gets a directory, a disk path a real directory, a
// read-only tree refuses; the counter rises only when something was made.
TEST_F(ResourceBrowserEditingTest, F7AddsADirectoryPerPathKind) {
  CResourceBrowserControl *prbc = Make();
  ASSERT_NE(prbc, nullptr);
  CCustomTree *pctOpen = guiCreateCustomTree(CString("Open"));
  CCustomTree *pctLocked = guiCreateCustomTree(CString("Locked"));
  ASSERT_NE(pctOpen, nullptr);
  ASSERT_NE(pctLocked, nullptr);
  const CString strOpen = pctOpen->GetRootPath(), strLocked = pctLocked->GetRootPath();
  const CString strOpenFile = pctOpen->ct_strFileName, strLockedFile = pctLocked->ct_strFileName;
  // Both trees need their files on disk before one of them is made read-only.
  guiSaveCustomTrees();
  SetHostReadOnly(strLockedFile, true);
  // Each case browses a path, types the answer and states whether something is made. An empty
  // message means that the log is not checked for that case.
  const struct {
    const char *strName;
    CString strPath;
    const char *strAnswer;
    BOOL bMade;
    const char *strMessage;
  } cases[] = {
      {"top", CString("@"), "Fresh", TRUE, ""},
      {"tree", strOpen, "Inner", TRUE, ""},
      {"read-only tree", strLocked, "Inner", FALSE, "Custom tree \"Locked\" is read-only.\n"},
      {"disk", CString("Art/"), "Made", TRUE, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.strName);
    prbc->Browse(c.strPath);
    PromptAnswer pa;
    pa.strAnswer = c.strAnswer;
    const ULONG ulBefore = rbcGetTreeChangeCounter();
    CLogWatch lw;
    {
      ScopedPromptAnswer spa(pa);
      // The prompt is modal, so Key returns after it has ended. The callback has to be registered
      // before the key is sent, and the scope removes it right afterwards.
      EXPECT_TRUE(Key(prbc, 0x57));
    }
    ASSERT_EQ(pa.astrShown.size(), 1u);
    // Nothing follows the last colon: the prompt for a new directory starts with an empty field.
    EXPECT_EQ(pa.astrShown[0], std::string(guiGetApplicationName().ConstData()) + ":New directory:");
    EXPECT_EQ(rbcGetTreeChangeCounter(), ulBefore + (c.bMade ? 1 : 0));
    if (c.strMessage[0] != 0) {
      EXPECT_FALSE(lw.Find(c.strMessage).empty());
    }
    // A new item must receive the focus. Its name is looked for anywhere in the focused path, and
    // the null check comes first because there may be no focused row.
    const BOOL bFocused = prbc->GetFocusedItem() != nullptr &&
                          std::string(prbc->GetFocusedPath().ConstData()).find(c.strAnswer) != std::string::npos;
    EXPECT_EQ(bFocused, c.bMade);
  }
  // What was made is where it belongs, and the trees were saved.
  EXPECT_TRUE(filFileExists(CString("Content/TelmoraEditor2/CustomTrees/Fresh.ctr")));
  // The trees were last saved explicitly before the loop, when no Inner existed, so finding the
  // name in the file shows that the command itself saves the change.
  EXPECT_NE(ReadHostFile(strOpenFile).find("Inner"), std::string::npos);
  EXPECT_EQ(ReadHostFile(strLockedFile).find("Inner"), std::string::npos);
  EXPECT_TRUE(filIsDirectory(CString("Art/Made/")));
  // The file becomes writable again before the fixture cleans up.
  SetHostReadOnly(strLockedFile, false);
}

// A cancelled prompt makes nothing.
TEST_F(ResourceBrowserEditingTest, F7CancelledMakesNothing) {
  CResourceBrowserControl *prbc = Make();
  ASSERT_NE(prbc, nullptr);
  prbc->Browse(CString("@"));
  PromptAnswer pa;
  pa.strAnswer = "Never";
  pa.bAccept = FALSE;
  const ULONG ulBefore = rbcGetTreeChangeCounter();
  {
    ScopedPromptAnswer spa(pa);
    EXPECT_TRUE(Key(prbc, 0x57));
  }
  EXPECT_EQ(pa.astrShown.size(), 1u);
  EXPECT_EQ(rbcGetTreeChangeCounter(), ulBefore);
  EXPECT_FALSE(filFileExists(CString("Content/TelmoraEditor2/CustomTrees/Never.ctr")));
}

// F2 per path kind: only a directory inside a writable tree is renamed; the prompt shows the old name.
TEST_F(ResourceBrowserEditingTest, F2RenamesOnlyDirectoriesInWritableTrees) {
  CResourceBrowserControl *prbc = Make();
  ASSERT_NE(prbc, nullptr);
  CCustomTree *pctOpen = guiCreateCustomTree(CString("Open"));
  CCustomTree *pctLocked = guiCreateCustomTree(CString("Locked"));
  ASSERT_NE(pctOpen, nullptr);
  ASSERT_NE(pctLocked, nullptr);
  const CString strOpen = pctOpen->GetRootPath(), strLocked = pctLocked->GetRootPath();
  const CString strOpenFile = pctOpen->ct_strFileName, strLockedFile = pctLocked->ct_strFileName;
  CString strOpenDir, strLockedDir;
  ASSERT_TRUE(guiCreateBrowserDirectory(strOpen, CString("Old"), strOpenDir));
  // The locked tree needs a directory to rename, so it is created and saved while the file is
  // still writable.
  ASSERT_TRUE(guiCreateBrowserDirectory(strLocked, CString("Old"), strLockedDir));
  guiSaveCustomTrees();
  SetHostReadOnly(strLockedFile, true);
  // The table shows where each refusal happens. For a file, no prompt appears. For a read-only
  // tree and a disk directory, the prompt is shown and answered first and the refusal follows. A
  // tree at "@" also gets the prompt but keeps its name, and no message is expected.
  const struct {
    const char *strName;
    CString strPath, strFocus;
    const char *strShown; // empty: no prompt
    BOOL bRenamed;
    const char *strMessage;
  } cases[] = {
      {"top", CString("@"), strOpen, "Rename directory:Enter new name:Open", FALSE, ""},
      {"tree", strOpen, strOpenDir, "Rename directory:Enter new name:Old", TRUE, ""},
      {"read-only tree", strLocked, strLockedDir, "Rename directory:Enter new name:Old", FALSE,
       "Custom tree \"Locked\" is read-only.\n"},
      {"disk", CString("Art/"), CString("Art/Sub/"), "Rename directory:Enter new name:Sub", FALSE,
       "Can't rename directory on disk.\n"},
      {"disk file", CString("Art/"), CString("Art/a.tga"), "", FALSE, "Only directory can be renamed.\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.strName);
    prbc->Browse(c.strPath);
    // The focused row decides what is renamed and which old name the prompt offers.
    ASSERT_TRUE(prbc->FocusPath(c.strFocus));
    PromptAnswer pa;
    pa.strAnswer = "New";
    const ULONG ulBefore = rbcGetTreeChangeCounter();
    CLogWatch lw;
    {
      ScopedPromptAnswer spa(pa);
      EXPECT_TRUE(Key(prbc, 0x52));
    }
    if (c.strShown[0] == 0) {
      EXPECT_TRUE(pa.astrShown.empty());
    } else {
      ASSERT_EQ(pa.astrShown.size(), 1u);
      EXPECT_EQ(pa.astrShown[0], c.strShown);
    }
    EXPECT_EQ(rbcGetTreeChangeCounter(), ulBefore + (c.bRenamed ? 1 : 0));
    if (c.strMessage[0] != 0) {
      EXPECT_FALSE(lw.Find(c.strMessage).empty());
    }
    if (c.bRenamed) {
      // After a rename the focus has followed the directory to its new path, so the name is read
      // from there.
      EXPECT_STREQ(guiGetBrowserItemName(prbc->GetFocusedPath()).ConstData(), "New");
    }
  }
  EXPECT_NE(ReadHostFile(strOpenFile).find("New"), std::string::npos);
  EXPECT_EQ(ReadHostFile(strLockedFile).find("New"), std::string::npos);
  // The locked directory must keep its old name in memory too, not just in the saved file.
  EXPECT_TRUE(guiIsBrowsableDirectory(strLockedDir));
  EXPECT_TRUE(filIsDirectory(CString("Art/Sub/")));
  // The case at "@" typed a new name for the tree Open; its file must still be there under the old
  // one.
  EXPECT_TRUE(filFileExists(CString("Content/TelmoraEditor2/CustomTrees/Open.ctr")));
  SetHostReadOnly(strLockedFile, false);
}

namespace {

// The file dialog replaced by a script: it notes how it was asked and chooses the set files.
std::vector<std::string> g_astrChooserCalls;
// The files that the script chooses, as pairs of file name and resource name inside that file. An
// empty second part stands for the file as a whole.
std::vector<std::pair<std::string, std::string>> g_aChosen;
// Writes all its arguments into one string, so a test can check the entire request with a single
// comparison, then hands over the files in g_aChosen. It returns FALSE when that list is empty,
// which plays the part of a dialog closed without a choice.
BOOL ScriptedChooser(const char *strCaption, IDENT idInstance, ULONG ulPurpose, const CString &strStartPath,
                     const CStaticStackArray<ResourceMask> &arm, CStaticStackArray<VirtualResource> &avrChosen,
                     BOOL bUseStartPath, BOOL bResourceList, BOOL bDirectoryMode, FLOAT fWidth, FLOAT fHeight) {
  std::string str = std::string(strCaption) + ":" + idInstance.ConstData() + ":" + std::to_string(ulPurpose) +
                    ":" + strStartPath.ConstData() + ":" + std::to_string(arm.Count());
  // The mask's details are noted only when there is exactly one, which keeps index 0 valid;
  // otherwise the string holds just the count.
  if (arm.Count() == 1) {
    str += std::string(":") + arm[0].rm_strCaption.ConstData() + ":" + arm[0].rm_strFileMask.ConstData() + ":" +
           arm[0].rm_strClasses.ConstData();
  }
  // The three flags become three digits, and the sizes are cut to whole numbers, as in
  // "000:465x400".
  str += ":" + std::to_string(bUseStartPath) + std::to_string(bResourceList) + std::to_string(bDirectoryMode) + ":" +
         std::to_string(int(fWidth)) + "x" + std::to_string(int(fHeight));
  g_astrChooserCalls.push_back(str);
  for (const auto &p : g_aChosen) {
    VirtualResource vr;
    vr.vr_strFileName = p.first.c_str();
    vr.vr_strResourceName = p.second.c_str();
    avrChosen.Push(vr);
  }
  return !g_aChosen.empty();
}

} // namespace

// Ctrl+Shift+Insert per path kind: only a writable tree asks the file dialog's choice in; a resource inside a
// file is joined to its file with "|"; the counter rises only when something went in.
TEST_F(ResourceBrowserEditingTest, CtrlShiftInsertTakesTheChosenFilesIntoWritableTreesOnly) {
  CResourceBrowserControl *prbc = Make();
  ASSERT_NE(prbc, nullptr);
  CCustomTree *pctOpen = guiCreateCustomTree(CString("Open"));
  CCustomTree *pctLocked = guiCreateCustomTree(CString("Locked"));
  ASSERT_NE(pctOpen, nullptr);
  ASSERT_NE(pctLocked, nullptr);
  const CString strOpen = pctOpen->GetRootPath(), strLocked = pctLocked->GetRootPath();
  const CString strOpenFile = pctOpen->ct_strFileName, strLockedFile = pctLocked->ct_strFileName;
  CString strDir;
  // Both trees get a directory before the save and the lock. strDir merely receives the result;
  // the second call overwrites the first, and it is not read afterwards.
  ASSERT_TRUE(guiCreateBrowserDirectory(strLocked, CString("Keep"), strDir));
  ASSERT_TRUE(guiCreateBrowserDirectory(strOpen, CString("Keep"), strDir));
  guiSaveCustomTrees();
  SetHostReadOnly(strLockedFile, true);
  const FGuiBrowseFiles pfOld = guiSetBrowseFilesFunction(&ScriptedChooser);
  // bAsked and bInserted differ for the read-only tree: there the dialog opens first and the
  // refusal comes after the choice. At "@" and on disk the command refuses before any dialog.
  const struct {
    const char *strName;
    CString strPath;
    BOOL bAsked, bInserted;
    const char *strMessage;
  } cases[] = {
      {"top", CString("@"), FALSE, FALSE, "Items can be inserted only to custom directory.\n"},
      {"disk", CString("Art/"), FALSE, FALSE, "Items can be inserted only to custom directory.\n"},
      {"read-only tree", strLocked, TRUE, FALSE, "Current custom tree is read-only.\n"},
      {"tree", strOpen, TRUE, TRUE, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.strName);
    prbc->Browse(c.strPath);
    ASSERT_GT(prbc->lst_apItems.Count(), 0);
    prbc->SetFocusedItem(0, FALSE, TRUE);
    g_astrChooserCalls.clear();
    // The first pair is a plain file and enters the tree as "Art/a.tga"; the second names a
    // resource inside its file and enters as "Art/b.tga|Inner".
    g_aChosen = {{"Art/a.tga", ""}, {"Art/b.tga", "Inner"}};
    const ULONG ulBefore = rbcGetTreeChangeCounter();
    CLogWatch lw;
    EXPECT_TRUE(Key(prbc, 0xa0000084));
    if (c.bAsked) {
      ASSERT_EQ(g_astrChooserCalls.size(), 1u);
      // Read from the left: caption, instance name, purpose 2, an empty start path (hence the two
      // colons together), one mask with its caption, file pattern and classes, the three flags all
      // off, and the size.
      EXPECT_EQ(g_astrChooserCalls[0], "Insert items:Custom tree:2::1:All files:*.*:*:000:465x400");
    } else {
      EXPECT_TRUE(g_astrChooserCalls.empty());
    }
    EXPECT_EQ(rbcGetTreeChangeCounter(), ulBefore + (c.bInserted ? 1 : 0));
    if (c.strMessage[0] != 0) {
      EXPECT_FALSE(lw.Find(c.strMessage).empty());
    }
  }
  const std::vector<std::string> a = Entries(strOpen);
  EXPECT_TRUE(Has(a, "a.tga"));
  EXPECT_TRUE(Has(a, "b.tga|Inner"));
  EXPECT_NE(ReadHostFile(strOpenFile).find("Art/b.tga|Inner"), std::string::npos);
  EXPECT_EQ(ReadHostFile(strLockedFile).find("a.tga"), std::string::npos);
  // A dialog closed without a choice changes nothing.
  g_aChosen.clear();
  const ULONG ulBefore = rbcGetTreeChangeCounter();
  // The browser still stands in the writable tree, because that case is last in the table. The
  // dialog is therefore reached, and the unchanged counter is due to the empty choice rather than
  // to a refusal of the path.
  EXPECT_TRUE(Key(prbc, 0xa0000084));
  EXPECT_EQ(rbcGetTreeChangeCounter(), ulBefore);
  guiSetBrowseFilesFunction(pfOld);
  SetHostReadOnly(strLockedFile, false);
}

namespace {

// Takes the list by value and sorts the copy, so comparisons do not depend on the order in which a
// directory is listed.
std::vector<std::string> Sorted(std::vector<std::string> a) {
  std::sort(a.begin(), a.end());
  return a;
}

} // namespace

// Searching with one mask twice leaves one results directory holding the newer finds; a mask that matches
// nothing leaves its directory empty and the browser where it was; a mask with a path in it is refused.
TEST_F(ResourceBrowserEditingTest, SearchesKeepOneResultsDirectoryPerMask) {
  CResourceBrowserControl *prbc = Make();
  ASSERT_NE(prbc, nullptr);
  const CString strRoot(rbcGetSearchResultsRoot());
  const CString strTga = rbcGetSearchResultsDirectory(CString("*.tga"));
  // Runs one search from Art/ through the key and the prompt. Each call makes its own
  // PromptAnswer, since the pass count of a used one would leave the next prompt unanswered. The
  // prompt must appear for a refused mask too, because the mask is checked after it was entered.
  auto Search = [&](const char *strMask) {
    prbc->Browse(CString("Art/"));
    PromptAnswer pa;
    pa.strAnswer = strMask;
    ScopedPromptAnswer spa(pa);
    EXPECT_TRUE(Key(prbc, 0x40000057));
    EXPECT_EQ(pa.astrShown.size(), 1u);
  };
  auto Names = [](const CString &strDir) {
    std::vector<std::string> a;
    for (const std::string &s : Entries(strDir)) {
      // Cuts an entry after its last "/" or "|", so "Art/Sub/c.tga" becomes "c.tga". An entry
      // without either is kept whole.
      const size_t i = s.find_last_of("/|");
      a.push_back(i == std::string::npos ? s : s.substr(i + 1));
    }
    return Sorted(a);
  };
  Search("*.tga");
  // After a search with finds, the browser moves to the results directory of that mask.
  EXPECT_STREQ(prbc->rbc_strPath.ConstData(), strTga.ConstData());
  // c.tga lies in Art/Sub/, so the search also goes into directories below the one being browsed.
  EXPECT_EQ(Names(strTga), (std::vector<std::string>{"a.tga", "b.tga", "c.tga"}));
  // The extra file makes the second result differ from the first; four names afterwards show that
  // the directory was filled again and not just kept.
  Write("Art/d.tga", "d");
  Search("*.tga");
  // One entry with exactly the same path: the repeated mask reused its directory and did not add a
  // second.
  EXPECT_EQ(Entries(strRoot), std::vector<std::string>{std::string(strTga.ConstData())});
  EXPECT_EQ(Names(strTga), (std::vector<std::string>{"a.tga", "b.tga", "c.tga", "d.tga"}));
  // No match: an empty directory of its own, the browser stays.
  Search("*.wav");
  EXPECT_STREQ(prbc->rbc_strPath.ConstData(), "Art/");
  const CString strWav = rbcGetSearchResultsDirectory(CString("*.wav"));
  EXPECT_TRUE(guiIsBrowsableDirectory(strWav));
  EXPECT_TRUE(Entries(strWav).empty());
  // The search for another mask leaves the earlier results untouched.
  EXPECT_EQ(Names(strTga).size(), 4u);
  // A path is refused and makes nothing.
  {
    CLogWatch lw;
    Search("Sub/*.tga");
    EXPECT_FALSE(lw.Find("Sub/*.tga is not valid string for searching.\n").empty());
  }
  EXPECT_STREQ(prbc->rbc_strPath.ConstData(), "Art/");
  // The two directories belong to "*.tga" and "*.wav"; the refused mask added none.
  EXPECT_EQ(Entries(strRoot).size(), 2u);
}

// A drag of rows from one tree folder to another: a move takes the rows from the source, a copy leaves them,
// and a move that the target refused (a disk path) leaves the source whole.
TEST_F(ResourceBrowserEditingTest, DraggingRowsBetweenTreeFoldersMovesOrCopies) {
  CCustomTree *pct = guiCreateCustomTree(CString("Moves"));
  ASSERT_NE(pct, nullptr);
  CString strA, strB;
  ASSERT_TRUE(guiCreateBrowserDirectory(pct->GetRootPath(), CString("A"), strA));
  ASSERT_TRUE(guiCreateBrowserDirectory(pct->GetRootPath(), CString("B"), strB));
  CResourceBrowserControl *prbcSource = Make();
  CResourceBrowserControl *prbcTarget = Make();
  ASSERT_NE(prbcSource, nullptr);
  ASSERT_NE(prbcTarget, nullptr);
  // The cases build on each other, so their order matters. A starts with a.tga and b.tga and B is
  // empty. Moving a.tga leaves b.tga in A and a.tga in B; copying b.tga then gives B both; the
  // refused move changes neither. astrA and astrB are the contents expected after each case.
  const struct {
    const char *strName;
    INDEX iEffect;
    const char *strTarget; // empty: the folder B
    std::vector<std::string> astrA, astrB;
  } cases[] = {
      {"move", DE_MOVE, "", {"b.tga"}, {"a.tga"}},
      {"copy", DE_COPY, "", {"b.tga"}, {"a.tga", "b.tga"}},
      {"move refused", DE_MOVE, "Art/", {"b.tga"}, {"a.tga", "b.tga"}},
  };
  auto Names = [](const CString &strDir) {
    std::vector<std::string> a;
    // If there is no "/", find_last_of gives npos, and adding 1 wraps to 0, so the whole entry is
    // kept.
    for (const std::string &s : Entries(strDir)) a.push_back(s.substr(s.find_last_of('/') + 1));
    std::sort(a.begin(), a.end());
    return a;
  };
  prbcSource->Browse(strA);
  CMetaContainer *pmc = PathList({"Art/a.tga", "Art/b.tga"});
  ASSERT_TRUE(prbcSource->InsertPaths(*pmc));
  memDelete(pmc);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.strName);
    prbcSource->Browse(strA);
    prbcSource->DeselectAll();
    // The moved row is a.tga; the later cases drag b.tga, which stays in A.
    std::string strRow = c.iEffect == DE_MOVE && c.strTarget[0] == 0 ? "a.tga" : "b.tga";
    CString strRowPath;
    for (const std::string &s : Entries(strA)) {
      if (Has({s}, strRow)) strRowPath = s.c_str();
    }
    ASSERT_TRUE(prbcSource->FocusPath(strRowPath));
    prbcSource->SelectFocusedOnly();
    prbcTarget->Browse(c.strTarget[0] == 0 ? strB : CString(c.strTarget));
    const ULONG ulBefore = rbcGetTreeChangeCounter();
    // Both effects are allowed for the drag and the case picks the one in force. The target must
    // accept before the data is dropped, and the drop ends the drag, so no drag source is left
    // afterwards.
    ASSERT_TRUE(guiStartDataDrag(prbcSource, DE_MOVE | DE_COPY, c.iEffect));
    guiAcceptDataDrop(prbcTarget);
    guiDropDragData();
    EXPECT_EQ(guiGetActiveDragSource(), nullptr);
    EXPECT_EQ(Names(strA), c.astrA);
    EXPECT_EQ(Names(strB), c.astrB);
    // Checks for a rise instead of exactly one step, because a move changes two places: the target
    // gains the row and the source loses it.
    EXPECT_EQ(rbcGetTreeChangeCounter() > ulBefore, c.strTarget[0] == 0);
  }
  // Trees hold references, so even a moved row leaves its file on disk.
  EXPECT_TRUE(filFileExists(CString("Art/a.tga")));
  EXPECT_TRUE(filFileExists(CString("Art/b.tga")));
}

// The context menu by path kind: tree commands first at "@" and in a tree, view styles first on disk; one row
// offers "Copy path", several do not.
TEST_F(ResourceBrowserEditingTest, TheContextMenuDependsOnThePathKindAndTheRows) {
  CResourceBrowserControl *prbc = Make();
  ASSERT_NE(prbc, nullptr);
  CCustomTree *pct = guiCreateCustomTree(CString("Menus"));
  ASSERT_NE(pct, nullptr);
  CString strDir;
  ASSERT_TRUE(guiCreateBrowserDirectory(pct->GetRootPath(), CString("Inner"), strDir));
  // Fills a temporary panel without opening a menu. The captions are copied into strings before
  // the panel and its entries are destroyed. A missing panel shows up as "(no panel)" in the
  // failed comparison.
  auto Captions = [&] {
    IMenuPanel *pimp = guiCreateMenuPanel(guiGetNodeInterface(guiGetRootNode()), CGNodeRect(0, 0, 10, 10), nullptr,
                                          IDENT());
    if (pimp == nullptr) return std::vector<std::string>{"(no panel)"};
    prbc->FillContextMenu(pimp);
    CStaticStackArray<CGuiNode *> apgn;
    pimp->GetEntries(apgn);
    std::vector<std::string> a;
    for (CGuiNode *pgn : apgn) a.emplace_back(guiGetNodeCaption(pgn).ConstData());
    guiDestroyObject(pimp);
    return a;
  };
  auto Contains = [](const std::vector<std::string> &a, const char *str) {
    return std::find(a.begin(), a.end(), std::string(str)) != a.end();
  };
  const struct {
    const char *strName;
    CString strPath, strFocus;
    const char *strFirst;
    BOOL bRename;
  } cases[] = {
      {"top", CString("@"), pct->GetRootPath(), "Add directory", FALSE},
      {"tree", pct->GetRootPath(), strDir, "Add directory", TRUE},
      {"disk", CString("Art/"), CString("Art/a.tga"), "View as files", FALSE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.strName);
    prbc->Browse(c.strPath);
    ASSERT_TRUE(prbc->FocusPath(c.strFocus));
    prbc->SelectFocusedOnly();
    const std::vector<std::string> a = Captions();
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a[0], c.strFirst);
    // Renaming is offered for a directory inside a tree, but not for the tree itself at "@", nor
    // on disk.
    EXPECT_EQ(Contains(a, "Rename directory"), bool(c.bRename));
    // At "@" the entry is listed as well, although inserting there is refused with a message.
    EXPECT_EQ(Contains(a, "Insert files"), c.strPath != CString("Art/"));
    EXPECT_TRUE(Contains(a, "Copy path"));
    EXPECT_TRUE(Contains(a, "Refresh"));
  }
  // Two rows: no "Copy path".
  prbc->Browse(CString("Art/"));
  prbc->SelectAll();
  EXPECT_FALSE(Contains(Captions(), "Copy path"));
}

namespace {

// Returns the captions in menu order, which the source-control test compares as a whole. A null
// panel gives an empty list.
std::vector<std::string> MenuCaptions(IMenuPanel *pimp) {
  std::vector<std::string> a;
  if (pimp == nullptr) return a;
  CStaticStackArray<CGuiNode *> apgn;
  pimp->GetEntries(apgn);
  for (CGuiNode *pgn : apgn) a.emplace_back(guiGetNodeCaption(pgn).ConstData());
  return a;
}

// Compares whole captions, unlike the fixture's Has, which accepts an ending.
bool Contains(const std::vector<std::string> &a, const char *str) {
  return std::find(a.begin(), a.end(), std::string(str)) != a.end();
}

// A meta function with no effect. Registering it is enough to make the menu list an entry for the
// type.
void RecordNothing(const CMetaPointer &, void *) {}

// The middle of the row in the list's own coordinates, where the list's mouse handling looks for rows.
Vector2l RowPoint(CResourceBrowserControl *prbc, INDEX iRow) {
  // The row's box must be up to date, so the browser has to be stepped until idle after Browse. A
  // box from (0, 20) to (400, 40) gives the point (200, 30).
  const Box2l &box = prbc->lst_apItems[iRow]->lci_boxItem;
  return Vector2l{(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
}

} // namespace

// A right click on a row that is not selected makes the menu act on that row alone; a click on one of several
// selected rows keeps them all.
TEST_F(ResourceBrowserEditingTest, RightClickingAnUnselectedRowActsOnItAlone) {
  CResourceBrowserControl *prbc = Make();
  ASSERT_NE(prbc, nullptr);
  prbc->Browse(CString("Art/"));
  ASSERT_TRUE(StepUntilIdle());
  ASSERT_TRUE(prbc->FocusPath(CString("Art/a.tga")));
  const INDEX iA = prbc->lst_iFocused;
  ASSERT_TRUE(prbc->FocusPath(CString("Art/b.tga")));
  const INDEX iB = prbc->lst_iFocused;
  // Only b.tga is selected now, which leaves a.tga as the unselected row for the first click.
  prbc->SelectFocusedOnly();
  IMenuAugment *pima = guiFindMenuAugment(prbc);
  ASSERT_NE(pima, nullptr);
  // First confirms that the point really hits the wanted row, then sends the click and steps until
  // idle so that the menu is open when the lambda returns. A failed ASSERT in here leaves the
  // lambda, not the test.
  auto RightClick = [&](INDEX iRow) {
    Vector2l v = RowPoint(prbc, iRow);
    ASSERT_EQ(prbc->ItemAt(v), iRow);
    EXPECT_TRUE(prbc->OnMouse(MET_RMOUSE_DOWN, v));
    ASSERT_TRUE(StepUntilIdle());
  };

  RightClick(iA);
  CStaticStackArray<CString> astr;
  prbc->GetActedPaths(astr);
  ASSERT_EQ(astr.Count(), 1);
  EXPECT_STREQ(astr[0].ConstData(), "Art/a.tga");
  EXPECT_FALSE(prbc->lst_apItems[iB]->lci_bSelected);
  EXPECT_TRUE(Contains(MenuCaptions(pima->GetMenuPanel()), "Copy path")) << "the menu is open and acts on one row";
  SaveImage("RightClickMenu");
  pima->CloseMenu();
  // The first menu has to be closed and settled before the next right click opens another.
  ASSERT_TRUE(StepUntilIdle());

  prbc->SelectAll();
  RightClick(iA);
  astr.Clear();
  prbc->GetActedPaths(astr);
  // SelectAll also covers the parent row, but the acted paths leave it out, hence one less than
  // the number of rows.
  EXPECT_EQ(astr.Count(), prbc->lst_apItems.Count() - 1) << "every row but the parent row";
  EXPECT_TRUE(prbc->lst_apItems[iB]->lci_bSelected);
  EXPECT_FALSE(Contains(MenuCaptions(pima->GetMenuPanel()), "Copy path"));
  pima->CloseMenu();
  ASSERT_TRUE(StepUntilIdle());
}

// A file whose resource has meta functions lists them instead of "Copy path" and has no source-control menu.
TEST_F(ResourceBrowserEditingTest, AFileWithMetaFunctionsOffersThemInsteadOfCopyPathAndSourceControl) {
  Write("Art/note.txt", "hello");
  // Makes note.txt a file with a resource type, so that meta functions can apply to it. The type
  // is registered globally and has to be deleted again at the end of the test.
  resCreateTextFileType();
  CResourceBrowserControl *prbc = Make();
  ASSERT_NE(prbc, nullptr);
  // Registered for CResource, the general type, and still offered for a text file.
  guiRegisterMetaFunction(CResource::mdGetStaticType(), "Inspect", &RecordNothing, nullptr);
  auto Captions = [&] {
    IMenuPanel *pimp = guiCreateMenuPanel(guiGetNodeInterface(guiGetRootNode()), CGNodeRect(0, 0, 10, 10), nullptr,
                                          IDENT());
    prbc->FillContextMenu(pimp);
    const std::vector<std::string> a = MenuCaptions(pimp);
    guiDestroyObject(pimp);
    return a;
  };
  prbc->Browse(CString("Art/"));
  ASSERT_TRUE(prbc->FocusPath(CString("Art/note.txt")));
  prbc->SelectFocusedOnly();
  const std::vector<std::string> a = Captions();
  EXPECT_TRUE(Contains(a, "Inspect"));
  EXPECT_FALSE(Contains(a, "Copy path"));
  EXPECT_FALSE(Contains(a, "Perforce"));
  EXPECT_TRUE(Contains(a, "Show used resources"));
  guiClearMetaFunctions();
  // Without meta functions the same file has both.
  const std::vector<std::string> aPlain = Captions();
  EXPECT_TRUE(Contains(aPlain, "Copy path"));
  EXPECT_TRUE(Contains(aPlain, "Perforce"));
  // Text files stay plain files for the tests after this one.
  resDeleteTextFileType();
}

// The browser's source-control menu asks the client about the acted rows and runs its actions on their host
// paths, a path with spaces and shell characters reaching the client as one argument.
TEST_F(ResourceBrowserEditingTest, TheSourceControlMenuAndActionsWorkOnTheActedRows) {
  // The name holds a space, ";", "$" and parentheses, which a shell would split or interpret.
  Write("Art/my file;$(x).tga", "m");
  CResourceBrowserControl *prbc = Make();
  ASSERT_NE(prbc, nullptr);
  CSourceControlFake scf;
  // Set before the menu is filled, because filling it asks the client about the file.
  scf.SetOutput("info1: depotFile //d/x\n");
  prbc->Browse(CString("Art/"));
  ASSERT_TRUE(prbc->FocusPath(CString("Art/my file;$(x).tga")));
  prbc->SelectFocusedOnly();
  const std::string strHost = filGetSystemPath(CString("Art/my file;$(x).tga")).ConstData();
  IMenuPanel *pimp =
      guiCreateMenuPanel(guiGetNodeInterface(guiGetRootNode()), CGNodeRect(0, 0, 10, 10), nullptr, IDENT());
  ASSERT_NE(pimp, nullptr);
  prbc->FillSourceControlMenu(pimp);
  EXPECT_EQ(MenuCaptions(pimp), (std::vector<std::string>{"Properties...", "Sync to head revision", "Open for edit",
                                                          "Open for delete"}));
  guiDestroyObject(pimp);
  // The host path is a single element without added quotes, so the name reached the client
  // unsplit. The query runs while the menu is being filled, before any action is chosen.
  EXPECT_EQ(scf.Arguments(), (std::vector<std::string>{"-s", "fstat", strHost}));

  scf.SetOutput("");
  prbc->RunSourceControlAction(CString("edit"));
  // The fake now reports the arguments of the edit run in place of the earlier query.
  EXPECT_EQ(scf.Arguments(), (std::vector<std::string>{"-s", "edit", strHost}));

  // A directory row of a tree cannot take part: no menu and the client is not asked.
  CCustomTree *pct = guiCreateCustomTree(CString("Scm"));
  ASSERT_NE(pct, nullptr);
  CString strDir;
  ASSERT_TRUE(guiCreateBrowserDirectory(pct->GetRootPath(), CString("Inner"), strDir));
  prbc->Browse(pct->GetRootPath());
  ASSERT_TRUE(prbc->FocusPath(strDir));
  prbc->SelectFocusedOnly();
  // Clears the record of the edit run; without this, Ran() would still report that earlier call at
  // the end of the test.
  scf.ForgetRun();
  pimp = guiCreateMenuPanel(guiGetNodeInterface(guiGetRootNode()), CGNodeRect(0, 0, 10, 10), nullptr, IDENT());
  prbc->FillSourceControlMenu(pimp);
  EXPECT_TRUE(MenuCaptions(pimp).empty());
  guiDestroyObject(pimp);
  EXPECT_FALSE(scf.Ran());
}
