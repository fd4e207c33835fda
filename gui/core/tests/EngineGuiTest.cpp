// The running GUI: start and stop, the root node and the controllers, the windowless step, the modal loop
// and its quit, keys injected into the offscreen window through the controllers to the built-in commands,
// regulators that take events, GUI timers on the fixture's clock, and the callback lists.

#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiTimers.h"
#include "gui/core/RootNode.h"
#include "gui/core/ScheduledActions.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"

#include "core/base/Memory.h"
#include "core/base/StaticSymbol.h"
#include "core/resources/DynamicModuleFile.h"
#include "core/testing/LogWatch.h"
#include "core/platform/Process.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "gui/core/tests/CoreTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// The log that the helpers below append to and the tests compare as a whole, so it proves order as
// well as number. It is static and outlives a test, which is why SetUp clears it.
std::vector<std::string> &GuiCalls() {
  static std::vector<std::string> s_astr;
  return s_astr;
}

// The context is the text to log. It is kept as a bare pointer and read when the event comes, so
// callers pass string literals.
INDEX NoteEvent(void *pContext, CGuiObject *) {
  GuiCalls().push_back(static_cast<const char *>(pContext));
  return 0;
}
INDEX NoteAction(void *pArgument) {
  GuiCalls().push_back(static_cast<const char *>(pArgument));
  return 1;
}
void NoteCallback(void *pArgument) {
  GuiCalls().push_back(static_cast<const char *>(pArgument));
}

class CEngineGuiTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    // The classes are registered here, before any test body starts the GUI.
    gtRegisterClasses();
    GuiCalls().clear();
  }
};

TEST_F(CEngineGuiTest, StartMakesRootControllersAndRouters) {
  StartEngineGui(64, 64, TRUE);
  EXPECT_TRUE(guiIsWindowless());
  CGuiNode *pgnRoot = guiGetRootNode();
  ASSERT_NE(pgnRoot, nullptr);
  EXPECT_STREQ(guiGetNodeIdent(pgnRoot).ConstData(), "Ident.RootNode");
  // The offscreen screen is one 1920 x 1080 monitor.
  const Box2l boxRoot = guiGetAbsoluteBox(pgnRoot);
  EXPECT_EQ(boxRoot, (Box2l{0, 0, 1920, 1080}));
  EXPECT_NE(guiGetMouseController(), nullptr);
  EXPECT_NE(guiGetKeyboardController(), nullptr);
  EXPECT_NE(guiGetCommandController(), nullptr);
  ASSERT_NE(guiGetSuperCommandRouter(), nullptr);
  EXPECT_EQ(guiGetGlobalCommandRouter()->cr_pcrTarget, guiGetSuperCommandRouter());
  EXPECT_STREQ(guiGetApplicationName().ConstData(), "GuiTest");
  // The built-in commands and their keys.
  EXPECT_EQ(guiGetCommandShortcut(IDENT("Command.ExitApplication")), 0x40000054u);
  // 0x54 is 84, the key number the Alt+F4 test below logs for F4. The exit command's shortcut is
  // the same number with a high bit added.
  EXPECT_EQ(guiGetCommandShortcut(IDENT("ShellOpenExternal")), 0x54u);
  EXPECT_EQ(guiGetCommandShortcut(IDENT("SaveAllDocuments")), 0xA0000038u);
  CString strTip;
  EXPECT_TRUE(guiGetCommandTooltip(IDENT("SaveAllDocuments"), strTip));
  EXPECT_STREQ(strTip.ConstData(), "Save all opened documents");
  // The command is enabled only with the right arguments; MetaFunctionCommand below goes through
  // the combinations.
  EXPECT_EQ(guiIsCommandEnabled(IDENT("Command.CustomMetaFunction")), 0); // no arguments

  StopEngineGui();
  EXPECT_EQ(guiGetRootNode(), nullptr);
  EXPECT_EQ(guiGetMouseController(), nullptr);
  EXPECT_EQ(guiGetKeyboardController(), nullptr);
  EXPECT_EQ(guiGetCommandController(), nullptr);
  EXPECT_EQ(guiGetSuperCommandRouter(), nullptr);
}

TEST_F(CEngineGuiTest, StartsAgainAfterStop) {
  // The root's handler is made anew when the stopped GUI emptied the handler registry.
  StartEngineGui(64, 64);
  StopEngineGui();
  StartEngineGui(64, 64);
  EXPECT_NE(guiFindCommandHandler(IDENT("CommandHandler.RootNode")), nullptr);
  CStaticStackArray<IDENT> aidNames;
  guiListCommandHandlers(aidNames);
  INDEX ctRoot = 0;
  // Each comparison adds 0 or 1, so a second registration left by the restart would show as 2.
  for (INDEX i = 0; i < aidNames.Count(); i++) ctRoot += aidNames[i] == IDENT("CommandHandler.RootNode");
  EXPECT_EQ(ctRoot, 1);
  // The global handler is made anew too: its command runs, and without the document layer saves nothing.
  EXPECT_EQ(guiExecuteCommand(IDENT("SaveAllDocuments")), 0);
}

INDEX g_ctSaveAll = 0;
BOOL g_bSaveAllSucceeds = FALSE;
// Stands in for the document layer's save: counts its calls and answers whatever the test has set.
BOOL CountSaveAll() {
  g_ctSaveAll++;
  return g_bSaveAllSucceeds;
}

// The command answered handled whether or not anything was saved, so a caller that saves before it quits took
// a missing or failed save for a done one.
TEST_F(CEngineGuiTest, SaveAllDocumentsAnswersHandledOnlyWhenTheDocumentsWereSaved) {
  StartEngineGui(64, 64);
  {
    CLogWatch lw;
    EXPECT_EQ(guiExecuteCommand(IDENT("SaveAllDocuments")), 0);
    EXPECT_EQ(guiExecuteCommand(IDENT("SaveAllDocuments")), 0);
    // Two executions but one warning: the missing save function is reported once, while the answer
    // stays 0 both times.
    EXPECT_EQ(lw.Count(CMT_WARNING, "Command \"SaveAllDocuments\" does nothing"), 1);
  }
  g_ctSaveAll = 0;
  // The setter returns the function it replaces, which is put back at the end so that later tests
  // do not call CountSaveAll.
  const FGuiSaveAll pfOld = guiSetSaveAllDocumentsFunction(&CountSaveAll);
  g_bSaveAllSucceeds = FALSE;
  EXPECT_EQ(guiExecuteCommand(IDENT("SaveAllDocuments")), 0);
  g_bSaveAllSucceeds = TRUE;
  EXPECT_EQ(guiExecuteCommand(IDENT("SaveAllDocuments")), 1);
  // The failed save was counted too, so the command's answers of 0 and 1 came from the function's
  // result and not from whether one was installed.
  EXPECT_EQ(g_ctSaveAll, 2);
  guiSetSaveAllDocumentsFunction(pfOld);
}

void NoteMissingEffect() {}

// A command whose effect no layer installed is named once a run of the GUI, and again after a restart.
TEST_F(CEngineGuiTest, ACommandWithoutItsEffectIsLoggedOncePerStart) {
  StartEngineGui(64, 64);
  // Clears the effect, so the test does not depend on whether one was installed, and keeps the old
  // one for the end.
  const FGuiAction pfOld = guiSetBuiltInCommandEffect(IDENT("ToggleDataPathRouters"), nullptr);
  const char *strLine = "Command \"ToggleDataPathRouters\" does nothing";
  {
    CLogWatch lw;
    // Unlike SaveAllDocuments, this command answers 1 even when it has no effect to run.
    EXPECT_EQ(guiExecuteCommand(IDENT("ToggleDataPathRouters")), 1);
    EXPECT_EQ(guiExecuteCommand(IDENT("ToggleDataPathRouters")), 1);
    EXPECT_EQ(lw.Count(CMT_WARNING, strLine), 1);
    guiSetBuiltInCommandEffect(IDENT("ToggleDataPathRouters"), &NoteMissingEffect);
    EXPECT_EQ(guiExecuteCommand(IDENT("ToggleDataPathRouters")), 1);
    EXPECT_EQ(lw.Count(CMT_WARNING, strLine), 1);
    guiSetBuiltInCommandEffect(IDENT("ToggleDataPathRouters"), nullptr);
  }
  StopEngineGui();
  StartEngineGui(64, 64);
  // Cleared once more, so that the result does not depend on what the restart installs.
  guiSetBuiltInCommandEffect(IDENT("ToggleDataPathRouters"), nullptr);
  {
    CLogWatch lw;
    guiExecuteCommand(IDENT("ToggleDataPathRouters"));
    // The new watch sees one warning again, so the mark that the command was already reported does
    // not survive a stop and start.
    EXPECT_EQ(lw.Count(CMT_WARNING, strLine), 1);
  }
  guiSetBuiltInCommandEffect(IDENT("ToggleDataPathRouters"), pfOld);
}

TEST_F(CEngineGuiTest, WindowlessStepRunsPhasesAroundTheRootsIdlePass) {
  StartEngineGui(64, 64, TRUE);
  guiSubscribeEvent(guiGetRootNode(), IDENT("Event.Idle"), (void *)"root idle", &NoteEvent);
  // The actions are scheduled in the reverse of the order in which they must run, so the expected
  // list can only come from their phases.
  guiScheduleCallback(&NoteAction, (void *)"after", nullptr, SAO_AFTER);
  guiScheduleCallback(&NoteAction, (void *)"on idle", nullptr, SAO_ONIDLE);
  guiScheduleCallback(&NoteAction, (void *)"before", nullptr, SAO_BEFORE);
  guiAddIdleCallback(&NoteCallback, (void *)"idle callback");
  guiStepGui(FALSE);
  EXPECT_EQ(GuiCalls(),
            (std::vector<std::string>{"before", "root idle", "on idle", "after", "idle callback"}));
  // Removal needs the same function and argument pair that was added; the argument is part of the
  // callback's identity.
  guiRemoveIdleCallback(&NoteCallback, (void *)"idle callback");
}

// Inside the outer loop: a quit requested and an inner loop run.
INDEX g_iInnerResult = -1;
// The nested loop cannot check its results where the test would see them in order, so it leaves
// them in these globals. The -1 set before the run shows that the action never ran.
BOOL g_bRequestedAfterInner = FALSE;
// Runs as a scheduled action, so the outer modal loop is on the stack while guiRunModalLoop is
// called a second time. Reading the request after the inner loop shows that this loop left it
// standing for the outer one.
INDEX NestedLoop(void *) {
  guiRequestQuit();
  g_iInnerResult = guiRunModalLoop();
  g_bRequestedAfterInner = guiIsQuitRequested();
  return 1;
}

TEST_F(CEngineGuiTest, OutermostModalLoopPostsTheQuit) {
  StartEngineGui(64, 64);
  g_iInnerResult = -1;
  guiScheduleCallback(&NestedLoop, nullptr, nullptr, SAO_BEFORE);
  // Queues a message for the window before the loop starts, so that the loop has something to work
  // on.
  sysGetWindowBackend().InjectMouseMove(MainWindow()->sw_hwHandle, {6, 6});
  EXPECT_EQ(guiRunModalLoop(), 1);
  // The inner loop returned without posting; the outer one posted the quit and cleared the request.
  EXPECT_EQ(g_iInnerResult, 1);
  // Only the outermost loop may clear the request. If the inner one did, the outer loop would go
  // on running after its action returned.
  EXPECT_TRUE(g_bRequestedAfterInner);
  EXPECT_FALSE(guiIsQuitRequested());
  EXPECT_EQ(guiRunModalLoop(), 0);
  // A request made while no loop runs waits for the next outermost loop.
  guiRequestQuit();
  // Pumping messages is not a modal loop, so it leaves the request alone. The next loop answers 1
  // for it, and the one after that answers 0 on the quit that was posted.
  EXPECT_EQ(PumpMessages(), 1);
  EXPECT_EQ(guiRunModalLoop(), 1);
  EXPECT_EQ(guiRunModalLoop(), 0);
}

// A keyboard regulator that writes down the keys it sees and takes them when told to.
class CTestKeyboardRegulator : public CKeyboardRegulator {
public:
  // What PreKeyboard answers: with 0 the key goes on to the routers, with 1 it is taken and they
  // never see it.
  INDEX tkr_iAnswer = 0;
  // The key is logged before the answer is given, so the log also holds keys that the regulator
  // takes.
  INDEX PreKeyboard(KeyboardEventType ket, INDEX iKey, INDEX /*iRepeat*/) override {
    GuiCalls().push_back(std::string(ket == KET_DIRECT_KEY_PRESS ? "down " : "up ") + std::to_string(iKey));
    return tkr_iAnswer;
  }
};

TEST_F(CEngineGuiTest, AltF4ClosesTheRootAndEndsTheLoop) {
  StartEngineGui(64, 64);
  CTestKeyboardRegulator *ptkr = memNew<CTestKeyboardRegulator>();
  IEventController::AddRegulator(guiGetKeyboardController(), ptkr, 1, FALSE);
  guiSubscribeEvent(guiGetRootNode(), IDENT("Event.PreTerminate"), (void *)"root closes", &NoteEvent);
  // PressKeys presses the keys in the given order and releases them in reverse. The root's closing
  // is logged between F4's press and its release, so the command runs on the press.
  PressKeys({SC_ALT, SC_F4});
  // Alt is key 116, F4 key 84; the F4 press went on to the routers and closed the root.
  EXPECT_EQ(GuiCalls(), (std::vector<std::string>{"down 116", "down 84", "root closes", "up 84", "up 116"}));
  EXPECT_TRUE(guiIsTerminated(guiGetRootNode()));
  EXPECT_TRUE(guiIsQuitRequested());
  // Closing the root requested the quit, which ends this loop with 1; the second loop finds the
  // posted quit and ends with 0, so none is left over.
  EXPECT_EQ(guiRunModalLoop(), 1);
  EXPECT_EQ(guiRunModalLoop(), 0);
  memDeleteObject(ptkr);
}

TEST_F(CEngineGuiTest, KeyboardCaptureTakesAltF4) {
  StartEngineGui(64, 64);
  CTestKeyboardRegulator *ptkr = memNew<CTestKeyboardRegulator>();
  // The same keys as in the test before, but now the regulator takes them, so neither the root nor
  // the quit request may change.
  ptkr->tkr_iAnswer = 1;
  IEventController::AddRegulator(guiGetKeyboardController(), ptkr, 1, FALSE);
  PressKeys({SC_ALT, SC_F4});
  EXPECT_FALSE(guiIsTerminated(guiGetRootNode()));
  EXPECT_FALSE(guiIsQuitRequested());
  // The controller holds a pointer to the regulator, so it is taken off the list before the object
  // is deleted.
  IEventController::RemoveRegulator(guiGetKeyboardController(), ptkr);
  memDeleteObject(ptkr);
}

class CRefusingCommandRegulator : public CCommandRegulator {
public:
  // Refuses the super router alone; other routers still get keys. The exit shortcut is silenced
  // because its handler sits on the super router.
  BOOL AllowsKeys(CCommandRouter *pcr) override { return pcr != guiGetSuperCommandRouter(); }
};

TEST_F(CEngineGuiTest, CommandRegulatorSilencesTheSuperHandlersKeys) {
  StartEngineGui(64, 64);
  CRefusingCommandRegulator *pcrg = memNew<CRefusingCommandRegulator>();
  IEventController::AddRegulator(guiGetCommandController(), pcrg, 1, FALSE);
  PressKeys({SC_ALT, SC_F4});
  EXPECT_FALSE(guiIsTerminated(guiGetRootNode()));
  IEventController::RemoveRegulator(guiGetCommandController(), pcrg);
  memDeleteObject(pcrg);
  // The control run: the same keys close the root once the regulator is gone, so the silence
  // before was its doing.
  PressKeys({SC_ALT, SC_F4});
  EXPECT_TRUE(guiIsTerminated(guiGetRootNode()));
}

// One entry per call with the flag it got, so the test checks the number of opens, their order and
// their kind together.
std::vector<BOOL> g_abShellOpens;
BOOL RecordShellOpen(BOOL bInternal) {
  g_abShellOpens.push_back(bInternal);
  return TRUE;
}
void NoteDestroyEffect() {
  GuiCalls().push_back("work panel destroyed");
}

TEST_F(CEngineGuiTest, ShellOpenAndDestroyKeys) {
  StartEngineGui(64, 64);
  g_abShellOpens.clear();
  const FGuiShellOpen pfOld = guiSetShellOpenFunction(&RecordShellOpen);
  const FGuiAction pfOldEffect = guiSetBuiltInCommandEffect(IDENT("Command.DestroyApplication"), &NoteDestroyEffect);
  PressKeys({SC_F4});
  PressKeys({SC_SHIFT, SC_F4});
  // F4 alone asks for an external open (FALSE), F4 with Shift for an internal one (TRUE). Neither
  // press may reach the exit command, although it uses the same key.
  EXPECT_EQ(g_abShellOpens, (std::vector<BOOL>{FALSE, TRUE}));
  EXPECT_FALSE(guiIsTerminated(guiGetRootNode()));
  // With Ctrl added to Alt+F4 another command runs: it calls the installed effect and also closes
  // the root.
  PressKeys({SC_CTRL, SC_ALT, SC_F4});
  EXPECT_EQ(GuiCalls(), (std::vector<std::string>{"work panel destroyed"}));
  EXPECT_TRUE(guiIsTerminated(guiGetRootNode()));
  guiSetShellOpenFunction(pfOld);
  guiSetBuiltInCommandEffect(IDENT("Command.DestroyApplication"), pfOldEffect);
}

class CTestMouseRegulator : public CMouseRegulator {
public:
  // What PreMouse answers. 0 lets the event go on to the nodes; any other value ends it there, and
  // the test uses 2 to tell it from the ordinary answer 1.
  INDEX tmr_iPre = 0;
  CGuiNode *tmr_pgnRefused = nullptr;
  INDEX PreMouse(MouseEventType) override { return tmr_iPre; }
  BOOL AllowsNode(CGuiNode *pgn, MouseEventType) override { return pgn != tmr_pgnRefused; }
  void GetCursor(IDENT &idCursor) override { idCursor = IDENT("Cursor.Test"); }
};

// Answers 0, so the event is not taken and the next pass also runs.
INDEX NoteMouse(void *pContext, CGuiObject *, MouseEventType, Vector2l &) {
  GuiCalls().push_back(static_cast<const char *>(pContext));
  return 0;
}

TEST_F(CEngineGuiTest, MouseRegulatorShortCircuitsThePasses) {
  StartEngineGui(64, 64);
  CGuiNode *pgnRoot = guiGetRootNode();
  guiSubscribeMouse(pgnRoot, IDENT("Event.PreMouse_Handle"), (void *)"pre pass", &NoteMouse);
  guiSubscribeMouse(pgnRoot, IDENT("Event.Mouse_Handle"), (void *)"pass", &NoteMouse);
  IMouseController *pimc = guiGetMouseController();
  // The controller answers 1 although both subscribers answered 0.
  EXPECT_EQ(pimc->HandleMouseEvent(MET_MOUSE_MOVE), 1);
  EXPECT_EQ(GuiCalls(), (std::vector<std::string>{"pre pass", "pass"}));

  CTestMouseRegulator *ptmr = memNew<CTestMouseRegulator>();
  ptmr->tmr_iPre = 2;
  ptmr->tmr_pgnRefused = pgnRoot;
  IEventController::AddRegulator(pimc, ptmr, 1, FALSE);
  GuiCalls().clear();
  // The regulator's 2 comes back unchanged and the log stays empty: neither pass over the nodes
  // was run.
  EXPECT_EQ(pimc->HandleMouseEvent(MET_LMOUSE_DOWN), 2);
  EXPECT_TRUE(GuiCalls().empty());
  EXPECT_FALSE(pimc->IsNodeAllowed(pgnRoot, MET_LMOUSE_DOWN));
  IPlainNode *pipn = guiCreatePlainNode(pgnRoot, CGNodeRect(), IDENT("Plain"));
  ASSERT_NE(pipn, nullptr);
  // The refusal holds for the one node and does not reach down to its child.
  EXPECT_TRUE(pimc->IsNodeAllowed(pipn->GetNode(), MET_LMOUSE_DOWN));
  IDENT idCursor;
  pimc->GetRegulatorCursor(idCursor);
  EXPECT_STREQ(idCursor.ConstData(), "Cursor.Test");
  IEventController::RemoveRegulator(pimc, ptmr);
  memDeleteObject(ptmr);
}

TEST_F(CEngineGuiTest, PlainNodeAndDisplayChange) {
  StartEngineGui(64, 64);
  CGuiNode *pgnRoot = guiGetRootNode();
  IPlainNode *pipn = guiCreatePlainNode(pgnRoot, CGNodeRect(), IDENT("Plain"));
  ASSERT_NE(pipn, nullptr);
  CGuiNode *pgn = pipn->GetNode();
  EXPECT_EQ(guiGetParent(pgn), pgnRoot);
  EXPECT_STREQ(guiGetNodeIdent(pgn).ConstData(), "Plain");
  EXPECT_TRUE(guiIsNodeInitialized(pgn));
  CStaticStackArray<CGuiNode *> apgn;
  guiGetChildren(pgnRoot, apgn);
  ASSERT_GT(apgn.Count(), 0);
  // A new child goes to the end of its parent's list. The index is taken from the count, so other
  // children of the root do not disturb the check.
  EXPECT_EQ(apgn[apgn.Count() - 1], pgn);

  // A second monitor to the right: the root follows the desktop.
  CStaticStackArray<CMonitorInfo> ami;
  CMonitorInfo mi;
  mi.mi_bPrimary = TRUE;
  mi.mi_boxMonitor = mi.mi_boxWorkArea = {0, 0, 1920, 1080};
  ami.Push(mi);
  mi.mi_bPrimary = FALSE;
  mi.mi_boxMonitor = mi.mi_boxWorkArea = {1920, 0, 3200, 1024};
  ami.Push(mi);
  sysGetWindowBackend().InjectDisplayChange(ami);
  PumpMessages();
  // The root covers the box around both monitors: 1920 + 1280 = 3200 wide, and as high as the
  // taller one, 1080 against 1024.
  EXPECT_EQ(guiGetAbsoluteBox(pgnRoot), (Box2l{0, 0, 3200, 1080}));
}

// A timer that counts its firings.
class CCountingTimer : public CBaseTimer {
public:
  INDEX ct_ctFired = 0;
  INDEX OnTimer(IDENT) override {
    ct_ctFired++;
    return 1;
  }
};

class CGuiTimerTest : public CEngineGuiTest {
protected:
  // Moves the clock and lets the pump deliver what became due.
  void Tick(SQUAD sqMilliseconds) {
    // The clock must move first: the pump delivers only what is due by then. The step afterwards
    // does not wait, so a tick without a firing still returns.
    AdvanceClock(sqMilliseconds);
    PumpMessages();
    guiStepGui(FALSE);
  }
};

TEST_F(CGuiTimerTest, FiresAtItsPeriodUntilStopped) {
  StartEngineGui(64, 64);
  CCountingTimer ctm;
  guiStartTimer(&ctm, 0.25f, IDENT("Timer.Test"), 1);
  // A timer is found by its identifier and owner key together; the same name with key 2 finds
  // nothing.
  ASSERT_EQ(guiFindTimer(IDENT("Timer.Test"), 1), &ctm);
  EXPECT_EQ(guiFindTimer(IDENT("Timer.Test"), 2), nullptr);
  struct Step {
    SQUAD sqAdvance;
    INDEX ctFired;
  };
  // 0.25 seconds are 250 ms.
  const Step asteps[] = {{249, 0}, {1, 1}, {249, 1}, {1, 2}, {250, 3}};
  // The advances add up to 249, 250, 499, 500 and 750 ms. The firings fall exactly on multiples of
  // 250, and one millisecond less does not fire.
  for (const Step &s : asteps) {
    Tick(s.sqAdvance);
    EXPECT_EQ(ctm.ct_ctFired, s.ctFired) << "after " << s.sqAdvance;
  }
  guiStopTimer(&ctm, IDENT("Timer.Test"));
  // Four periods pass here, so a timer that was still running would be noticed.
  Tick(1000);
  EXPECT_EQ(ctm.ct_ctFired, 3);
  EXPECT_EQ(guiFindTimer(IDENT("Timer.Test"), 1), nullptr);
}

TEST_F(CGuiTimerTest, RefusalsAndRestart) {
  StartEngineGui(64, 64);
  CCountingTimer ctm1, ctm2;
  CCodeGuardWatch cgw;
  guiStartTimer(&ctm1, 0.1f, IDENT("Timer.Test"), 7);
  guiStartTimer(&ctm2, 0.1f, IDENT("Timer.Test"), 7); // same owner and key
  guiStartTimer(&ctm2, 0.0f, IDENT("Timer.Test"), 8);
  guiStartTimer(&ctm2, 0.1f, IDENT(), 8);
  guiStartTimer(nullptr, 0.1f, IDENT("Timer.Test"), 8);
  // Four refusals, one report each: a name and key already in use, a period of zero, an empty
  // identifier and a null timer. Only the first start took effect, hence the count of 1.
  EXPECT_EQ(cgw.Count(), 4);
  EXPECT_EQ(guiCountTimers(), 1);
  guiStopTimer(&ctm1, IDENT("Timer.Test"));
  // Stopping the first timer frees its name and key, and the second one can now take the pair it
  // was refused.
  guiStartTimer(&ctm2, 0.1f, IDENT("Timer.Test"), 7);
  EXPECT_EQ(guiFindTimer(IDENT("Timer.Test"), 7), &ctm2);
  guiStopTimer(&ctm2, IDENT("Timer.Test"));
}

TEST_F(CGuiTimerTest, StoppingOneOfThreeLeavesTheOthers) {
  StartEngineGui(64, 64);
  CCountingTimer actm[3];
  // The three share a name and differ only in the owner key, which is enough to keep them apart.
  for (INDEX i = 0; i < 3; i++) guiStartTimer(&actm[i], 0.1f, IDENT("Timer.Test"), ULONG(i));
  // The first of the three is stopped, so the others have to survive the removal of an entry
  // started before them.
  guiStopTimer(&actm[0], IDENT("Timer.Test"));
  Tick(100);
  EXPECT_EQ(actm[0].ct_ctFired, 0);
  EXPECT_EQ(actm[1].ct_ctFired, 1);
  EXPECT_EQ(actm[2].ct_ctFired, 1);
  guiStopTimer(&actm[1], IDENT("Timer.Test"));
  guiStopTimer(&actm[2], IDENT("Timer.Test"));
}

TEST_F(CGuiTimerTest, DeletedTimerObjectIsStoppedWithIt) {
  StartEngineGui(64, 64);
  CCountingTimer *pctm = memNew<CCountingTimer>();
  guiStartTimer(pctm, 0.05f, IDENT("Timer.Owner"), 3);
  memDeleteObject(pctm); // its owner forgot to stop it
  // Deleting the object also took it off the timer list. An entry left behind would point to freed
  // memory when the clock moves on below.
  EXPECT_EQ(guiCountTimers(), 0);
  EXPECT_EQ(guiFindTimer(IDENT("Timer.Owner"), 3), nullptr);
  Tick(200); // a firing of the old platform timer reaches nothing
}

INDEX g_ctCallbackFired = 0;
void CountCallback(IDENT, void *) { g_ctCallbackFired++; }

TEST_F(CGuiTimerTest, CallbackTimer) {
  StartEngineGui(64, 64);
  g_ctCallbackFired = 0;
  guiStartCallbackTimer(IDENT("Timer.Callback"), &CountCallback, nullptr, 0.5f, 0);
  Tick(500);
  EXPECT_EQ(g_ctCallbackFired, 1);
  // A callback timer has no object to name it, so it is stopped by identifier, function and key,
  // the same three it was started with.
  guiStopCallbackTimer(IDENT("Timer.Callback"), &CountCallback, 0);
  Tick(500);
  EXPECT_EQ(g_ctCallbackFired, 1);
  EXPECT_EQ(guiCountTimers(), 0);
}

TEST_F(CGuiTimerTest, NoTimersWhenWindowless) {
  StartEngineGui(64, 64, TRUE);
  CCountingTimer ctm;
  CCodeGuardWatch cgw;
  guiStartTimer(&ctm, 0.1f, IDENT("Timer.Test"), 1);
  EXPECT_EQ(guiCountTimers(), 0);
  // A windowless GUI ignores the start without a report, unlike the refusals above: asking for a
  // timer there is not an error.
  EXPECT_EQ(cgw.Count(), 0);
}

TEST_F(CEngineGuiTest, CallbackListsAndContentPath) {
  guiAddIdleCallback(&NoteCallback, (void *)"a");
  guiAddIdleCallback(&NoteCallback, (void *)"b");
  guiAddIdleCallback(&NoteCallback, (void *)"c");
  guiRemoveIdleCallback(&NoteCallback, (void *)"a"); // the last pair takes its place
  // Removing a pair that was never added changes nothing, although its function is in the list
  // with other arguments.
  guiRemoveIdleCallback(&NoteCallback, (void *)"missing");
  guiRunIdleCallbacks();
  EXPECT_EQ(GuiCalls(), (std::vector<std::string>{"c", "b"}));
  // No GUI is started in this test and the lists work all the same, so the test has to empty them
  // itself.
  guiRemoveIdleCallback(&NoteCallback, (void *)"b");
  guiRemoveIdleCallback(&NoteCallback, (void *)"c");
  GuiCalls().clear();
  guiRunIdleCallbacks();
  EXPECT_TRUE(GuiCalls().empty());

  guiSetContentPath("");
  EXPECT_STREQ(guiGetContentPath().ConstData(), "");
  const CString strStamped = guiMakeTimeStampedName("Log");
  // "Log - [" eight upper-case hexadecimal digits "]".
  ASSERT_EQ(strStamped.Length(), 16);
  const std::string str = strStamped.ConstData();
  // 7 characters of name and bracket, 8 digits at positions 7 to 14 and the closing bracket at 15
  // make up the length of 16.
  EXPECT_EQ(str.substr(0, 7), "Log - [");
  EXPECT_EQ(str.substr(15), "]");
  for (char ch : str.substr(7, 8)) EXPECT_TRUE((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F')) << str;
}

} // namespace

namespace {

// Logs the key and answers 0. Its texts start with "key", which keeps them apart from those of the
// keyboard regulator.
INDEX NoteKey(void *, KeyboardEventType ket, INDEX iKey, INDEX) {
  GuiCalls().push_back(std::string(ket == KET_DIRECT_KEY_PRESS ? "key down " : "key up ") +
                       std::to_string(iKey));
  return 0;
}

TEST_F(CEngineGuiTest, KeyUsedAsShortcutIsNotRoutedAsKey) {
  StartEngineGui(64, 64);
  CCommandRouter crKeys(nullptr, nullptr, nullptr, &NoteKey);
  guiAttachSubRouter(guiGetSuperCommandRouter(), &crKeys, IDENT("Keys"), 1, TRUE);
  // F4 alone opens the link under the mouse (nothing here) and is used; F5 is no shortcut.
  PressKeys({0x3F});
  PressKeys({SC_F4});
  // F5 is key 85 and is routed on press and release. For F4, key 84, the shortcut uses up the
  // press alone, so its release still arrives.
  EXPECT_EQ(GuiCalls(), (std::vector<std::string>{"key down 85", "key up 85", "key up 84"}));
}

// Tells from the quit request whether the root had already made it when this child ended; the
// order cannot be read off afterwards.
INDEX NoteChildTermination(void *, CGuiObject *) {
  GuiCalls().push_back(guiIsQuitRequested() ? "child ends after the quit request" : "child ends first");
  return 0;
}

TEST_F(CEngineGuiTest, RootRequestsTheQuitBeforeItsChildrenEnd) {
  StartEngineGui(64, 64);
  IPlainNode *pipn = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(), IDENT("Child"));
  ASSERT_NE(pipn, nullptr);
  guiSubscribeEvent(pipn->GetNode(), IDENT("Event.PreTerminate"), nullptr, &NoteChildTermination);
  guiDestroyNode(guiGetRootNode());
  EXPECT_EQ(GuiCalls(), (std::vector<std::string>{"child ends after the quit request"}));
  // A plain node without a parent is detached.
  IPlainNode *pipnLoose = guiCreatePlainNode(nullptr, CGNodeRect(), IDENT("Loose"));
  ASSERT_NE(pipnLoose, nullptr);
  EXPECT_EQ(guiGetParent(pipnLoose->GetNode()), nullptr);
  guiDestroyNode(pipnLoose->GetNode());
}

CGuiNode *g_pgnLocked = nullptr;
// Stands in for the lock test of another layer: exactly the remembered node counts as locked.
BOOL IsLockedNode(CGuiNode *pgn) { return pgn == g_pgnLocked; }

TEST_F(CEngineGuiTest, LockedNodeIsRefusedWithoutRegulators) {
  StartEngineGui(64, 64);
  IPlainNode *pipn = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(), IDENT("Locked"));
  ASSERT_NE(pipn, nullptr);
  g_pgnLocked = pipn->GetNode();
  const FIsNodeLocked pfOld = guiSetNodeLockReader(&IsLockedNode);
  // No regulator has been added, so the refusal comes from the lock reader alone, and both
  // controllers must ask it.
  EXPECT_FALSE(guiGetMouseController()->IsNodeAllowed(g_pgnLocked, MET_LMOUSE_DOWN));
  EXPECT_FALSE(guiGetKeyboardController()->IsNodeAllowed(g_pgnLocked));
  EXPECT_TRUE(guiGetMouseController()->IsNodeAllowed(guiGetRootNode(), MET_LMOUSE_DOWN));
  EXPECT_TRUE(guiGetKeyboardController()->IsNodeAllowed(guiGetRootNode()));
  // The old reader goes back before the global is cleared, so the test's own function is not left
  // installed.
  guiSetNodeLockReader(pfOld);
  g_pgnLocked = nullptr;
}

CMetaPointer g_mpTarget;
// Leaves the target in the global as the trace that the function ran; the loop empties it before
// each case.
void RememberCommandTarget(const CMetaPointer &mpTarget, void *) {
  g_mpTarget = mpTarget;
}
BOOL NeverEnabled(const CMetaPointer &, void *) { return FALSE; }

TEST_F(CEngineGuiTest, MetaFunctionCommand) {
  StartEngineGui(64, 64);
  guiRegisterMetaFunction(CGuiNode::mdGetStaticType(), "Remember", &RememberCommandTarget, nullptr);
  guiRegisterMetaFunction(CGuiNode::mdGetStaticType(), "Never", &RememberCommandTarget, &NeverEnabled);
  CStaticStackArray<CRegisteredMetaFunction *> aprmf;
  guiGetMetaFunctions(CRootNode::mdGetStaticType(), aprmf);
  // Both functions were registered for CGuiNode but are found through CRootNode, so the search
  // includes base classes. The cases below rely on the order of registration: 0 is "Remember", 1
  // is "Never".
  ASSERT_EQ(aprmf.Count(), 2);
  const IDENT idCommand("Command.CustomMetaFunction");
  const CMetaPointer mpTarget = guiGetMetaPointer(guiGetRootNode());
  struct Case {
    CRegisteredMetaFunction *prmf; // null: another kind of argument 0
    INDEX ctArgs;
    INDEX iEnabled, iExecuted;
    BOOL bRan;
  };
  const Case acases[] = {
      {aprmf[0], 3, 1, 1, TRUE},
      {aprmf[1], 3, 0, 0, FALSE}, // disabled: the router does not run it
      {aprmf[0], 2, 0, 0, FALSE}, // another count: not enabled, so not executed
      {nullptr, 3, 0, 0, FALSE},
  };
  for (const Case &c : acases) {
    g_mpTarget = CMetaPointer();
    // Opens an argument list of its own for the case. The matching pop closes it, so the arguments
    // do not add up over the cases and the count stays at 3 or 2.
    guiPushCmdArgs();
    if (c.prmf != nullptr) {
      guiAddCmdArgMetaPointer(CMetaPointer(CRegisteredMetaFunction::mdGetStaticType(), c.prmf));
    } else {
      // An argument is still there in position 0, but it points to a node, so the command has to
      // check the type and not just the count.
      guiAddCmdArgMetaPointer(mpTarget);
    }
    guiAddCmdArgMetaPointer(mpTarget);
    if (c.ctArgs == 3) guiAddCmdArgMetaPointer(CMetaPointer());
    // The command has to be asked and executed while the arguments are in place, because both
    // calls read them.
    EXPECT_EQ(guiIsCommandEnabled(idCommand), c.iEnabled) << c.ctArgs;
    EXPECT_EQ(guiExecuteCommand(idCommand), c.iExecuted) << c.ctArgs;
    guiPopCmdArgs();
    EXPECT_EQ(g_mpTarget.mp_pObject != nullptr, c.bRan != FALSE) << c.ctArgs;
  }
  guiClearMetaFunctions();
}

} // namespace

namespace {

// Atomic because two threads use these flags: the main thread sets the end of the pass while the
// other one spins on it.
std::atomic<bool> g_bIdleActionRan{false};
std::atomic<bool> g_bIdlePassEnded{false};
INDEX MarkIdleAction(void *) {
  g_bIdleActionRan = true;
  return 1;
}
void MarkIdlePassEnded(void *) { g_bIdlePassEnded = true; }

TEST_F(CEngineGuiTest, IdleActionWakesAWaitingPump) {
  StartEngineGui(64, 64);
  // Works off what the start left to do, so that the step below really has to wait and is not
  // ended by an older event.
  StepUntilIdle();
  g_bIdleActionRan = false;
  g_bIdlePassEnded = false;
  guiAddIdleCallback(&MarkIdlePassEnded, nullptr);
  // The other thread schedules once the main thread's idle pass is over, that is while the step goes to wait
  // for messages with nothing to do: the scheduling must wake it, or the step never returns.
  std::thread th([] {
    while (!g_bIdlePassEnded) std::this_thread::yield();
    guiScheduleCallback(&MarkIdleAction, nullptr, nullptr, SAO_ONIDLE);
  });
  // TRUE lets the step wait for messages. The callback added above starts the other thread's
  // scheduling from within this step.
  guiStepGui(TRUE);
  th.join();
  // The scheduling only woke the pump. The idle pass of that step was already over, so the action
  // is still pending here.
  EXPECT_FALSE(g_bIdleActionRan);
  // The next idle pass runs it.
  guiRunModalLoop();
  guiStepGui(FALSE);
  EXPECT_TRUE(g_bIdleActionRan);
  // The action answered 1 and is gone after one run, so it will not run again on a later pass.
  EXPECT_EQ(guiCountScheduledActions(), 0);
  guiRemoveIdleCallback(&MarkIdlePassEnded, nullptr);
}

} // namespace

namespace {

std::vector<std::string> &Opened() {
  static std::vector<std::string> s_astr;
  return s_astr;
}
// Takes the place of the real opening, so the test starts no program and can see what would have
// been handed over.
void RecordOpen(const char *strTarget, bool) { Opened().push_back(strTarget); }

TEST_F(CEngineGuiTest, ExternalLinkIsOneArgument) {
  Opened().clear();
  const FShellOpenHook pfOld = sysSetShellOpenHook(&RecordOpen);
  struct Case {
    const char *strLink;
    BOOL bOpened;
  };
  // Spaces and a semicolon are allowed because the link is passed on as one string. A quote or a
  // line break could end the argument early, so those links are refused, as is an empty one.
  const Case acases[] = {
      {"http://example.com/a b;rm -rf ~", TRUE},
      {"C:/Docs/Read me.txt", TRUE},
      {"http://x\" \"http://y", FALSE}, // would be two items
      {"line\nbreak", FALSE},
      {"", FALSE},
  };
  for (const Case &c : acases) {
    Opened().clear();
    EXPECT_EQ(guiOpenExternalLink(c.strLink), c.bOpened) << c.strLink;
    if (c.bOpened) {
      // An address goes out as it is; a document path may first become its host path.
      ASSERT_EQ(Opened().size(), 1u) << c.strLink;
      // The search may match at position 0 only, so this asks whether the link starts with the
      // scheme.
      if (std::string(c.strLink).rfind("http://", 0) == 0) {
        EXPECT_EQ(Opened()[0], c.strLink);
      }
    } else {
      EXPECT_TRUE(Opened().empty()) << c.strLink;
    }
  }
  sysSetShellOpenHook(pfOld);
}

} // namespace

namespace {

// The loader finds a linked module's entry points by the module's base name: both must be published.
TEST(EngineGuiModuleTest, TheModulePublishesItsStartAndItsCleanUp) {
  FStaticFunction pfStartup = sysFindStaticSymbol("EngineGui_Startup_t");
  // The case is changed on purpose, to show that the lookup finds the name as the loader may spell
  // it.
  FStaticFunction pfCleanup = sysFindStaticSymbol("enginegui_cleanup"); // names compare without case
  ASSERT_NE(pfStartup, nullptr);
  ASSERT_NE(pfCleanup, nullptr);
  // Guards against both names leading to one function, which the two checks for null would not
  // notice.
  EXPECT_NE(pfStartup, pfCleanup);
  // There is nothing to clean up, and no module file is needed to do it.
  reinterpret_cast<void (*)(CDynamicModuleFile *)>(pfCleanup)(nullptr);
}

} // namespace
