// The developer commands' switch and the commands behind it: the router goes in and out under the super
// router, Ctrl+R opens and closes the router tree, which lists routers, handlers and flags; Ctrl+T and the
// memory tracker's commands log their lines; the router's commands also reach through modal runs and menus.

#include "editor/tests/DebugToolsTestSupport.h"

#include "core/base/Memory.h"
#include "core/meta/Service.h"
#include "core/testing/LogWatch.h"
#include "editor/DebugCommands.h"
#include "gui/advanced/TreeGridControl.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiDebugger.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/SkinRegistries.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Drives the developer commands by key presses and by name, and judges them by the log, the router
// links and the rows of the router tree. Most tests first press the debug switch, which hangs the
// debug router under the super router; until then its commands are out of reach. Where a key press
// has to act inside a modal run, the fixture's script posts keys and takes notes from the idle
// passes of that run. Tests that hang in their own routers or open dialogs and menus take them
// down again at their end.
const char *const SEPARATOR = "#----------------------------------------------------------------#\n";
const char *const TRACKER_OFF = "Memory tracking is not enabled.\n";

INDEX CountOf(const std::vector<std::string> &astr, const std::string &str) {
  return INDEX(std::count(astr.begin(), astr.end(), str));
}

// The link has two sides, and both must agree: the super router lists the debug router by name,
// and the debug router's target points back to the super router.
BOOL HangsUnderSuper(CCommandRouter *pcr) {
  return CCommandRouter::FindSubRouter(guiGetSuperCommandRouter(), IDENT("CommandRouter.GuiDebug")) >= 0 &&
         pcr->cr_pcrTarget == guiGetSuperCommandRouter();
}

// The lines of the watch without the toolkit's once-per-run reports of missing skin images (a test run has no
// content folder): those depend on which test of the process came first.
std::vector<std::string> OwnLines(const CLogWatch &lw) {
  std::vector<std::string> astr;
  for (const std::string &str : lw.Texts()) {
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    if (str.rfind("Code guard was activated", 0) != 0) astr.push_back(str);
  }
  return astr;
}

class DebugCommandsTest : public CDebugToolsTest {};

TEST_F(DebugCommandsTest, TheSwitchHangsTheRouterInAndOutWithOneLineEachTime) {
  CCommandRouter *pcr = guiGetDebugCommandRouter();
  ASSERT_NE(pcr, nullptr);
  ASSERT_NE(guiGetDebugCommandHandler(), nullptr);
  EXPECT_EQ(guiGetDebugCommandHandler()->ch_idName, IDENT("CommandHandler.Debug"));
  EXPECT_FALSE(guiIsDebugCommandRouterActive());
  EXPECT_EQ(pcr->cr_ulFlags, 28u);

  CLogWatch lw;
  PressDebugSwitch();
  EXPECT_TRUE(guiIsDebugCommandRouterActive());
  EXPECT_TRUE(HangsUnderSuper(pcr));
  // This refers to an entry in the super router's own array, so it is read before the second press
  // takes the router out.
  const CommandSubRouter &csr = guiGetSuperCommandRouter()->cr_acrSubRouters[CCommandRouter::FindSubRouter(
      guiGetSuperCommandRouter(), IDENT("CommandRouter.GuiDebug"))];
  EXPECT_EQ(csr.csr_iPriority, 1000);
  EXPECT_FALSE(csr.csr_bPostRouter);
  PressDebugSwitch();
  EXPECT_FALSE(guiIsDebugCommandRouterActive());
  EXPECT_EQ(pcr->cr_pcrTarget, nullptr);
  // One watch spans both presses, so a count of 1 also means that neither press logged the other's
  // line.
  const std::vector<std::string> astr = lw.Texts();
  EXPECT_EQ(CountOf(astr, "Gui debug command router activated\n"), 1);
  EXPECT_EQ(CountOf(astr, "Gui debug command router deactivated\n"), 1);
}

TEST_F(DebugCommandsTest, StoppingTheServiceTakesTheRouterOut) {
  PressDebugSwitch();
  ASSERT_TRUE(guiIsDebugCommandRouterActive());
  CService *psvc = svcFindService(IDENT("Service.GuiDebugger"));
  ASSERT_NE(psvc, nullptr);
  EXPECT_EQ(psvc->svc_iRunLevel, 2);
  EXPECT_EQ(psvc->svc_iPriority, 0);
  EXPECT_EQ(psvc->svc_idGroup, IDENT("Group.EngineGUI"));
  // Stopping the service must have the same effect as a second press of the switch, even though
  // the switch itself is not touched.
  svcStop(psvc);
  EXPECT_FALSE(guiIsDebugCommandRouterActive());
  EXPECT_EQ(CCommandRouter::FindSubRouter(guiGetSuperCommandRouter(), IDENT("CommandRouter.GuiDebug")), -1);
  // Started again, so that the service is not left stopped for whatever runs after this test.
  svcStart(psvc);
}

TEST_F(DebugCommandsTest, CtrlROpensTheCommandPathOnlyWhileTheRouterIsIn) {
  // With the router out, the keys open nothing.
  PressKeys({SC_CTRL, SC_R});
  EXPECT_EQ(guiGetCommandPathDlg(), nullptr);
  // Unreached by name as well.
  EXPECT_EQ(guiExecuteCommand(IDENT("GuiDebug.AddConsoleSeparator")), 0);

  PressDebugSwitch();
  // The steps below fill these two by reference while the modal run lasts. The caption is copied
  // as text inside the run because the dialog is closed by the time it is compared, and the
  // pointer is afterwards only compared with null.
  CCommandPathDlg *pcpdSeen = nullptr;
  std::string strCaption;
  // The keys' releases are queued behind the press, so they arrive inside the run the press opens.
  Script({[] {},
          [&] {
            pcpdSeen = guiGetCommandPathDlg();
            if (pcpdSeen != nullptr && pcpdSeen->GetHost() != nullptr) {
              strCaption = guiGetNodeCaption(pcpdSeen->GetHost()).ConstData();
            }
            // The same keys that opened the dialog close it, which ends the modal run and lets the
            // pump below return.
            PostKeys({SC_CTRL, SC_R});
          },
          [] {}},
         [] { return guiGetCommandPathDlg() != nullptr; });
  // Posted only after the script is set up: the pump does not return before the run has ended, so
  // nothing after it could still close the dialog.
  PostKeys({SC_CTRL, SC_R});
  PumpMessages(); // returns when the modal run the key started has ended
  EXPECT_NE(pcpdSeen, nullptr);
  EXPECT_EQ(strCaption, "Command path");
  EXPECT_EQ(guiGetCommandPathDlg(), nullptr);
  StepUntilIdle();
}

// Routers hung under the super router show in the tree with their type, priority, handler and flags; a plain
// router without a handler is a leaf.
TEST_F(DebugCommandsTest, TheRouterTreeShowsTypesHandlersAndFlags) {
  CCommandHandler *pchUnnamed = memNew<CCommandHandler>();
  // The router takes a plain function and an argument for finding its handler. The handler itself
  // is passed as that argument, and Get hands it back.
  struct Getter {
    static CCommandHandler *Get(void *pv) { return static_cast<CCommandHandler *>(pv); }
  };
  CCommandRouter *pcrHandled = guiCreateCommandRouter(pchUnnamed, nullptr, &Getter::Get, nullptr);
  CCommandRouter *pcrPlain = guiCreateCommandRouter(nullptr, nullptr, nullptr, nullptr);
  CCommandRouter *pcrBlocking = guiCreateCommandRouter(nullptr, nullptr, nullptr, nullptr);
  // This router is created just like pcrPlain, which shows up as a leaf, so the four rows expected
  // below it come from these two flags.
  pcrBlocking->cr_ulFlags = CRF_BLOCK_COMMANDS | CRF_BLOCK_KEYBOARD;
  CCommandRouter *pcrPost = guiCreateCommandRouter(nullptr, nullptr, nullptr, nullptr);
  // The priorities are chosen to make the order visible: 700 stands before 600 under the super
  // router. Below the handled router the post-router has 9 against 5 and still comes last, so its
  // kind outweighs its priority.
  guiAttachSubRouter(guiGetSuperCommandRouter(), pcrHandled, IDENT("CommandRouter.TestHandled"), 700, FALSE);
  guiAttachSubRouter(pcrHandled, pcrPlain, IDENT("CommandRouter.TestPlain"), 5, FALSE);
  guiAttachSubRouter(pcrHandled, pcrPost, IDENT("CommandRouter.TestPost"), 9, TRUE);
  guiAttachSubRouter(guiGetSuperCommandRouter(), pcrBlocking, IDENT("CommandRouter.TestBlocking"), 600, FALSE);

  CCommandPathDlg *pcpd = memNew<CCommandPathDlg>();
  // The test takes its own reference, which keeps the dialog object alive through Close until the
  // Release below.
  CSmartObject::AddRef(pcpd);
  ASSERT_NE(pcpd->Create(CGNodeRect(Box2l{0, 0, 640, 480}), "Command path", IDENT(), 0, IDENT("Panel.Base"),
                         nullptr),
            nullptr);
  const std::vector<std::string> astr = Rows(FindTreeGrid(pcpd->GetHost()), IDENT("Column.RouterName"));
  const std::vector<std::string> astrHandled = {
      "  +CommandRouter.TestHandled [700]",
      "    CommandRouter.TestPlain [5]",
      "    HANDLER<<unnamed>>",
      "    CommandRouter.TestPost [9]",
  };
  const std::vector<std::string> astrBlocking = {
      "  +CommandRouter.TestBlocking [600]",
      "    (CommandRouter.TestBlocking.ShortcutsDisabled)",
      "    (CommandRouter.TestBlocking.CommandsDisabled())",
      "    (*CommandRouter.TestBlocking.BlockCommands()*)",
      "    (*CommandRouter.TestBlocking.BlockKeyboards()*)",
  };
  ASSERT_FALSE(astr.empty());
  EXPECT_EQ(astr[0], "+CommandRouter.Super [1000]");
  // The search finds only an unbroken run of rows, so it also proves their order and that no other
  // row stands between them. It leaves open what else hangs under the super router.
  auto itHandled = std::search(astr.begin(), astr.end(), astrHandled.begin(), astrHandled.end());
  EXPECT_NE(itHandled, astr.end());
  auto itBlocking = std::search(astr.begin(), astr.end(), astrBlocking.begin(), astrBlocking.end());
  EXPECT_NE(itBlocking, astr.end());
  // Pre-routers come before the router's own handler, the post-routers after every flag line.
  EXPECT_LT(itHandled, itBlocking);
  // The global router hangs as a post-router: after the super router's own handler.
  auto itSuperHandler = std::find(astr.begin(), astr.end(), "  HANDLER<CommandHandler.Super>");
  // Only the start of the row is compared, which leaves the global router's priority open.
  auto itGlobal = std::find_if(astr.begin(), astr.end(),
                               [](const std::string &str) { return str.rfind("  +CommandRouter.Global [", 0) == 0; });
  EXPECT_NE(itSuperHandler, astr.end());
  EXPECT_NE(itGlobal, astr.end());
  EXPECT_LT(itBlocking, itSuperHandler);
  EXPECT_LT(itSuperHandler, itGlobal);

  pcpd->Close();
  CSmartObject::Release(pcpd);
  StepUntilIdle();
  // Taken down from the bottom up: the two routers under pcrHandled go before it, and the handler
  // goes last because pcrHandled gets it through Getter.
  guiDestroyCommandRouter(pcrPost);
  guiDestroyCommandRouter(pcrPlain);
  guiDestroyCommandRouter(pcrHandled);
  guiDestroyCommandRouter(pcrBlocking);
  memDelete(pchUnnamed);
}

TEST_F(DebugCommandsTest, SeparatorAndMemoryTrackerLines) {
  PressDebugSwitch();
  {
    // Each block has its own watch, and the whole list is compared, so an extra or missing line
    // fails as well as a wrong one.
    CLogWatch lw;
    PressKeys({SC_CTRL, SC_T});
    EXPECT_EQ(OwnLines(lw), (std::vector<std::string>{SEPARATOR}));
  }
  {
    CLogWatch lw;
    PressKeys({SC_CTRL, SC_SHIFT, SC_B});
    // Setting the begin age logs its own line between two notices that tracking is off, while
    // setting the end age below logs it after both.
    EXPECT_EQ(OwnLines(lw), (std::vector<std::string>{TRACKER_OFF, "Setting begin age as 0\n", TRACKER_OFF}));
  }
  {
    CLogWatch lw;
    // The result is 1 when a handler took the command, against 0 when none was reached.
    EXPECT_EQ(guiExecuteCommand(IDENT("Command.MemTracking_SetEndAge")), 1);
    EXPECT_EQ(OwnLines(lw), (std::vector<std::string>{TRACKER_OFF, TRACKER_OFF, "End age set as 0\n"}));
  }
  {
    CLogWatch lw;
    EXPECT_EQ(guiExecuteCommand(IDENT("Command.MemTracking_DumpStackTrace")), 1);
    EXPECT_EQ(OwnLines(lw), (std::vector<std::string>{TRACKER_OFF}));
  }
}

TEST_F(DebugCommandsTest, TheRouterReachesThroughAModalRun) {
  PressDebugSwitch();
  CDialog *pd = memNew<CDialog>();
  CSmartObject::AddRef(pd);
  ASSERT_NE(pd->Create(CGNodeRect(Box2l{10, 10, 200, 200}), "Modal", IDENT("Ident.DebugModalTest"), 0x1271,
                       IDENT("Panel.Base"), nullptr),
            nullptr);
  CLogWatch lw;
  std::vector<std::string> astrInRun;
  // One step goes with each idle pass: the first posts the keys, the empty one leaves a pass for
  // them to be handled, and the third takes the lines and ends the run. Copying the lines inside
  // the run proves that the command did not wait for its end.
  Script({[&] { PostKeys({SC_CTRL, SC_T}); }, [] {},
          [&] {
            astrInRun = lw.Texts();
            pd->EndModal();
          }});
  pd->DoModal();
  // The steps hold references to this test's locals, so the script ends before these go out of
  // scope.
  EndScript();
  EXPECT_EQ(CountOf(astrInRun, SEPARATOR), 1);
  pd->Close();
  CSmartObject::Release(pd);
  StepUntilIdle();
}

TEST_F(DebugCommandsTest, TheRouterReachesThroughAnOpenMenu) {
  PressDebugSwitch();
  CContextMenuFiller cmf(IDENT("ContextMenu.DebugApp"));
  IMenuPanel *pimp = guiSpawnMenu(guiGetNodeInterface(guiGetRootNode()), &cmf, nullptr, Box2l{10, 10, 40, 20},
                                  GNS_BOTTOM, FALSE);
  ASSERT_NE(pimp, nullptr);
  // The menu is settled before the watch starts, so that lines logged while it opens are not
  // caught.
  StepUntilIdle();
  CLogWatch lw;
  PressKeys({SC_CTRL, SC_T});
  EXPECT_EQ(CountOf(lw.Texts(), SEPARATOR), 1);
  // The menu is closed while its filler, a local of this test, still exists.
  PressKeys({SC_ESC});
  StepUntilIdle();
}

TEST_F(DebugCommandsTest, TheDeveloperMenuListsItsEntriesAndThreeReachNoHandler) {
  CContextMenuFiller cmf(IDENT("ContextMenu.DebugApp"));
  IMenuPanel *pimp = guiSpawnMenu(guiGetNodeInterface(guiGetRootNode()), &cmf, nullptr, Box2l{10, 10, 40, 20},
                                  GNS_BOTTOM, FALSE);
  ASSERT_NE(pimp, nullptr);
  CStaticStackArray<CGuiNode *> agn;
  guiGetChildren(pimp->GetNode(), agn);
  std::vector<std::string> astr;
  for (CGuiNode *pgn : agn) {
    // The length is checked first because size() - 9 would wrap around for a shorter caption.
    // "Decorator" has nine letters.
    const std::string str = guiGetNodeCaption(pgn).ConstData();
    // The panel's own border and scroll decorators stand among its entries.
    if (str.size() < 9 || str.compare(str.size() - 9, 9, "Decorator") != 0) astr.push_back(str);
  }
  // The separator has no text of its own to show; its node is listed as "CMenuSeparator".
  const std::vector<std::string> astrExpected = {"&Free resource stock", "Show &service log", "Sho&w resource stock",
                                                 "&Record stock state",  "CMenuSeparator",
                                                 "&Dump resource stock", "&View needed resources files"};
  EXPECT_EQ(astr, astrExpected);
  PressKeys({SC_ESC});
  StepUntilIdle();
  // The debug switch is not pressed in this test. The answer 0 means that no handler took the
  // command.
  for (const char *str : {"FreeResourceStock", "DumpResourceStock", "ViewNeededResourceFiles"}) {
    EXPECT_EQ(guiExecuteCommand(IDENT(str)), 0) << str;
  }
}

} // namespace
