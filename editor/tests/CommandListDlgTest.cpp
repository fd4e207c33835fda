// The command list: the active and all-commands trees, the text search (letter case ignored, one row per
// binding, the handler in "Router"), the key search with and without the modifiers, the keyboard capture of
// the shortcut box, the debug mode's extra rows and caption, and the search following the active tab.

#include "editor/tests/DebugToolsTestSupport.h"

#include "core/base/Memory.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "core/testing/LogWatch.h"
#include "editor/CommandListDlg.h"
#include "gui/advanced/TabControl.h"
#include "gui/advanced/TreeGridControl.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/Captures.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiDebugger.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A shortcut is one number with the modifiers in its top bits and the key in the low ones: CTRL |
// KEY_S is 0x80000000 + 49, or 0x80000031.
constexpr ULONG CTRL = 0x80000000UL, ALT = 0x40000000UL, SHIFT = 0x20000000UL, KEY_S = 49, KEY_U = 38;

// The test's commands are only listed and searched for, but registering one takes a function.
INDEX RunNothing(void *) {
  return 1;
}

// Registers a small fixed set of commands whose names, keys and routing differ just enough to tell
// the searches apart, and owns the dialog under test through one reference.
class CommandListDlgTest : public CDebugToolsTest {
protected:
  void SetUp() override {
    CDebugToolsTest::SetUp();
    // A routed handler and one that no router reaches.
    cldt_pchRouted = guiCreateCommandHandler(IDENT("CommandHandler.ListRouted"));
    // Two bindings on one command show that the list has a row per binding, not per command.
    Register(cldt_pchRouted, "Command.SaveFile", "Saves the file", {CTRL | KEY_S, CTRL | ALT | KEY_S});
    // Neither name nor description contains "save", so this command stays out of the text search
    // but shares the S key for the key search.
    Register(cldt_pchRouted, "Command.Load", "Loads", {KEY_S, SHIFT | KEY_S, CTRL | KEY_U});
    // The capitals check that letter case is ignored.
    Register(cldt_pchRouted, "Command.QuickSAVE", "", {SHIFT | KEY_U});
    // Without a key the command has no binding to list, so it shows up in debug mode only.
    Register(cldt_pchRouted, "Command.SaveUnbound", "Never bound", {});
    CCommandHandler *pchUnrouted = guiCreateCommandHandler(IDENT("CommandHandler.ListUnrouted"));
    Register(pchUnrouted, "Command.SaveElsewhere", "", {CTRL | ALT | SHIFT | KEY_U});
    struct Getter {
      static CCommandHandler *Get(void *pv) { return static_cast<CCommandHandler *>(pv); }
    };
    // The handler doubles as the router's data pointer, and Get casts it back; the cast holds only
    // as long as exactly this type is passed here.
    cldt_pcr = guiCreateCommandRouter(cldt_pchRouted, nullptr, &Getter::Get, nullptr);
    // Hanging the router under the super router is what makes its handler's commands active; the
    // second handler gets no router on purpose.
    guiAttachSubRouter(guiGetSuperCommandRouter(), cldt_pcr, IDENT("CommandRouter.ListTest"), 1, TRUE);
  }
  void TearDown() override {
    // Closes a dialog the test left open. A test that closes its dialog itself must set the
    // pointer to null, or it would be released twice.
    if (cldt_pcld != nullptr) {
      cldt_pcld->Close();
      CSmartObject::Release(cldt_pcld);
      StepUntilIdle();
    }
    guiDestroyCommandRouter(cldt_pcr);
    CDebugToolsTest::TearDown();
  }
  static void Register(CCommandHandler *pch, const char *strCommand, const char *strDesc,
                       std::vector<ULONG> aulKeys) {
    CCommandHandler::RegisterCommand(pch, strCommand, strDesc, &RunNothing, nullptr);
    // One binding is made per key, so an empty list leaves the command registered but unbound.
    for (ULONG ul : aulKeys) CCommandHandler::BindShortcut(pch, strCommand, "", ul, CAE_DIRECT_KEYPRESS, nullptr);
  }
  // The dialog made as the command makes it, without its modal run.
  CCommandListDlg *Open() {
    cldt_pcld = memNew<CCommandListDlg>();
    // The test's own reference keeps the object valid after Close, until the matching Release.
    CSmartObject::AddRef(cldt_pcld);
    EXPECT_NE(cldt_pcld->Create(CGNodeRect(Box2l{0, 0, 640, 480}), "Command list", IDENT("Ident.CommandListDlg"),
                                0x1271, IDENT("Panel.Base"), nullptr),
              nullptr);
    StepUntilIdle();
    return cldt_pcld;
  }
  // The result rows "router | shortcut | command | desc" of the test's handlers only: the GUI's own
  // commands that contain the text are not the test's business.
  std::vector<std::string> Results(BOOL bOnlyTestHandlers = TRUE) {
    CTreeGridControl *ptgc = cldt_pcld->cld_ptgcResult;
    CStaticStackArray<CTreeGridNode *> aptgn;
    ptgc->GetChildNodes(nullptr, aptgn);
    std::vector<std::string> astr;
    for (INDEX i = 0; i < aptgn.Count(); i++) {
      auto Text = [&](const char *strColumn) {
        // Columns are looked up by identifier, so the rows read the same whatever order the
        // columns are shown in.
        return std::string(ptgc->GetNodeText(aptgn[i], ptgc->GetColumnIndex(IDENT(strColumn))).ConstData());
      };
      const std::string strRouter = Text("Column.Router");
      // Both test names, CommandRouter.ListTest and CommandHandler.ListUnrouted, contain "List";
      // the match is case-sensitive.
      if (bOnlyTestHandlers && strRouter.find("List") == std::string::npos) continue;
      astr.push_back(strRouter + " | " + Text("Column.Shortcut") + " | " + Text("Column.Command") + " | " +
                     Text("Column.Desc"));
    }
    return astr;
  }
  void ShowTab(const char *strTab) {
    CTabControl *ptc = static_cast<CTabControl *>(cldt_pcld->cld_pitcTabs->GetNode());
    // The tab must exist, as the result of FindTab is used without a check.
    cldt_pcld->cld_pitcTabs->SetActiveTab(ptc->FindTab(IDENT(strTab))->ti_pgniPage);
  }

  CCommandHandler *cldt_pchRouted = nullptr;
  CCommandRouter *cldt_pcr = nullptr;
  CCommandListDlg *cldt_pcld = nullptr;
};

TEST_F(CommandListDlgTest, TypingATextListsEveryBindingOfTheCommandsContainingIt) {
  CCommandListDlg *pcld = Open();
  pcld->SearchText("save");
  // The rows follow the order of registration. Command.SaveUnbound is left out for having no
  // shortcut, and Command.SaveElsewhere because no router reaches its handler.
  const std::vector<std::string> astrExpected = {
      "CommandRouter.ListTest | Ctrl+S | Command.SaveFile | Saves the file",
      "CommandRouter.ListTest | Ctrl+Alt+S | Command.SaveFile | Saves the file",
      "CommandRouter.ListTest | Shift+U | Command.QuickSAVE | ",
  };
  EXPECT_EQ(Results(), astrExpected);
  // Every row of the GUI's own handlers contains the text too.
  for (const std::string &str : Results(FALSE)) {
    // The whole row is put in lower case, as the match may be in any of its columns.
    std::string strLower = str;
    std::transform(strLower.begin(), strLower.end(), strLower.begin(), ::tolower);
    EXPECT_NE(strLower.find("save"), std::string::npos) << str;
  }
  // An empty text clears the list instead of matching every command.
  pcld->SearchText("");
  EXPECT_TRUE(Results(FALSE).empty());
}

TEST_F(CommandListDlgTest, TheCommandBoxSearchesAsTheTextIsTyped) {
  CCommandListDlg *pcld = Open();
  guiSetFocusedControl(pcld->cld_pbcCommandBox);
  StepUntilIdle();
  // S, A, V, E typed one after the other: each keystroke searches again.
  for (const char *str : {"s", "a", "v", "e"}) {
    // The same key code is sent each time and only the text differs, so the letters in the box
    // come from the text.
    sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, SC_A, TRUE, str);
    PumpMessages();
    sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, SC_A, FALSE, "");
    PumpMessages();
  }
  StepUntilIdle();
  EXPECT_EQ(std::string(guiEditGetEnteredText(CGuiObject::GetInterface(pcld->cld_pbcCommandBox)).ConstData()),
            "save");
  // The same three bindings as for SearchText("save"), so typing ends in the same search.
  EXPECT_EQ(Results().size(), 3u) << ::testing::PrintToString(Results());
}

TEST_F(CommandListDlgTest, APressedKeyListsItsBindingsAndIgnoringModifiersTheKeysOthers) {
  CCommandListDlg *pcld = Open();
  // Modifiers must match exactly, so Ctrl+Alt+S is not found by Ctrl+S.
  pcld->SearchKey(CTRL | KEY_S);
  EXPECT_EQ(Results(), (std::vector<std::string>{"CommandRouter.ListTest | Ctrl+S | Command.SaveFile | Saves the file"}));
  pcld->cld_bIgnoreModifiers = TRUE;
  pcld->SearchKey(CTRL | KEY_S);
  // With the modifiers ignored only the key part, 49, is compared. All four bindings on S match,
  // while those on U still do not.
  const std::vector<std::string> astrExpected = {
      "CommandRouter.ListTest | Ctrl+S | Command.SaveFile | Saves the file",
      "CommandRouter.ListTest | Ctrl+Alt+S | Command.SaveFile | Saves the file",
      "CommandRouter.ListTest | S | Command.Load | Loads",
      "CommandRouter.ListTest | Shift+S | Command.Load | Loads",
  };
  EXPECT_EQ(Results(), astrExpected);
}

TEST_F(CommandListDlgTest, TheTabsSearchDifferentTrees) {
  CCommandListDlg *pcld = Open();
  pcld->SearchText("SaveElse");
  // The active tree holds only what a router reaches, and this command's handler has none.
  EXPECT_TRUE(Results().empty());
  ShowTab("Tab.AllCommands");
  pcld->SearchText("SaveElse");
  // Without a router the first column names the handler instead. The modifiers are written as
  // Ctrl, Shift, Alt, whatever order they were combined in.
  EXPECT_EQ(Results(), (std::vector<std::string>{"CommandHandler.ListUnrouted | Ctrl+Shift+Alt+U | "
                                                 "Command.SaveElsewhere | "}));
}

TEST_F(CommandListDlgTest, CommandsWithoutShortcutsAndTheCaptionMarkOnlyInDebugMode) {
  CCommandListDlg *pcld = Open();
  pcld->SearchText("Unbound");
  EXPECT_TRUE(Results().empty());
  EXPECT_EQ(std::string(guiGetNodeCaption(pcld->GetHost()).ConstData()).find("[Debug mode]"), std::string::npos);
  pcld->Close();
  CSmartObject::Release(pcld);
  // The reference is already given back, so TearDown must not find the dialog again.
  cldt_pcld = nullptr;
  StepUntilIdle();

  // Debug mode is switched on before the second dialog is made, so both its rows and its caption
  // are built in that mode.
  PressDebugSwitch();
  ASSERT_TRUE(guiIsDebugCommandRouterActive());
  pcld = Open();
  pcld->SearchText("Unbound");
  // The shortcut column of an unbound command is empty, which leaves two spaces between the bars.
  EXPECT_EQ(Results(), (std::vector<std::string>{"CommandRouter.ListTest |  | Command.SaveUnbound | Never bound"}));
  EXPECT_NE(std::string(guiGetNodeCaption(pcld->GetHost()).ConstData()).find("[Debug mode]"), std::string::npos);
}

TEST_F(CommandListDlgTest, TheShortcutBoxCapturesTheKeysItSearchesFor) {
  // Debug mode is needed for the check below to mean anything: only then is there a debug handler
  // that Ctrl+T could reach.
  PressDebugSwitch();
  CCommandListDlg *pcld = Open();
  guiSetFocusedControl(pcld->cld_pbcShortcutBox);
  StepUntilIdle();
  // Focus alone starts the capture; no key has been pressed yet.
  ASSERT_NE(pcld->cld_pclkcCapture, nullptr);
  EXPECT_TRUE(guiIsKeyboardCaptured());
  CLogWatch lw;
  // Ctrl+T would log the separator if it reached the debug handler.
  PressKeys({SC_CTRL, SC_T});
  for (const std::string &str : lw.Texts()) EXPECT_EQ(str.find("#---"), std::string::npos);
  EXPECT_EQ(std::string(guiEditGetEnteredText(CGuiObject::GetInterface(pcld->cld_pbcShortcutBox)).ConstData()),
            "Ctrl+T");
  // The new combination replaces the old one and searches at once, without a call to SearchKey.
  PressKeys({SC_CTRL, SC_S});
  EXPECT_EQ(Results(), (std::vector<std::string>{"CommandRouter.ListTest | Ctrl+S | Command.SaveFile | Saves the file"}));
  // Moving the focus away must end the capture, or keys would go on being taken from the rest of
  // the GUI.
  guiSetFocusedControl(pcld->cld_ptgcActive);
  StepUntilIdle();
  EXPECT_EQ(pcld->cld_pclkcCapture, nullptr);
  EXPECT_FALSE(guiIsKeyboardCaptured());
}

TEST_F(CommandListDlgTest, ShiftF1OpensTheListAndRunningTheCommandAgainClosesIt) {
  CCommandListDlg *pcldSeen = nullptr;
  std::string strCaption;
  // The command runs the dialog modally, so what it shows has to be looked at by scripted steps
  // while it is open, and kept in locals for the checks afterwards.
  Script({[] {},
          [&] {
            pcldSeen = guiGetCommandListDlg();
            // The caption is copied while the dialog exists; later the pointer is only compared
            // with null.
            if (pcldSeen != nullptr) strCaption = guiGetNodeCaption(pcldSeen->GetHost()).ConstData();
            guiExecuteCommand(IDENT("Command.ShowCommandListDlg"));
          },
          [] {}},
         [] { return guiGetCommandListDlg() != nullptr; });
  PostKeys({SC_SHIFT, SC_F1});
  PumpMessages();
  EndScript();
  EXPECT_NE(pcldSeen, nullptr);
  EXPECT_EQ(strCaption, "Command list");
  // The second run of the command closed the list, so none is registered as open. The fixture's
  // own pointer was never set, which leaves TearDown nothing to release.
  EXPECT_EQ(guiGetCommandListDlg(), nullptr);
  StepUntilIdle();
}

} // namespace
