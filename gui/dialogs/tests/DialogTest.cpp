/*
 * Takes dialogs through creation, events, modal runs and their end, and checks which of their
 * operations were called and what became of the host node. The test dialogs append a word to a
 * call list in each operation, and the tests compare that list with the expected one, so a
 * missing, repeated or misplaced call fails. The fixture holds a reference to the dialogs it
 * makes, which lets a test inspect a dialog after its host has gone. Work that is finished later
 * needs StepUntilIdle before the result is read. A modal run blocks its caller, so its input comes
 * from an idle callback that must be added before DoModal and removed after it.
 */
#include "gui/dialogs/Dialog.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/platform/MessagePump.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "core/testing/LogWatch.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/ModalAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeAugment.h"
#include "gui/dialogs/DialogAugment.h"
#include "gui/dialogs/tests/DialogTestSupport.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Records the answers asked of it in call order. Accept and close agree, while reject answers
// whatever the test has set.
class CTestDialog : public CDialog {
public:
  std::vector<std::string> td_astrCalls;
  // Set to FALSE, this makes OnReject refuse, which tells a path that asks the dialog from one
  // that closes it without asking.
  BOOL td_bAgreeReject = TRUE;
  BOOL OnAccept() override {
    td_astrCalls.push_back("accept");
    return TRUE;
  }
  BOOL OnReject() override {
    td_astrCalls.push_back("reject");
    return td_bAgreeReject;
  }
  BOOL OnClose() override {
    td_astrCalls.push_back("close");
    return TRUE;
  }
  // Overrides nothing: it is called through a data callback's method pointer.
  void OnData() { td_astrCalls.push_back("data"); }
};

using Calls = std::vector<std::string>;

// Owns the dialogs of a test and the script that feeds a modal run. Dialogs come from NewDialog
// without a host, or from NewPage with a modal, focused one.
class DialogTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    StartEngineGui(128, 128);
  }
  void TearDown() override {
    // The references go back while the gui still stands, as the base fixture takes it down
    // afterwards.
    for (CTestDialog *ptd : dt_aptd) CSmartObject::Release(ptd);
    dt_aptd.clear();
    CGuiTestFixture::TearDown();
  }
  // A dialog of the class without a host, held by the test until its end.
  template <class TDialog = CTestDialog> TDialog *NewDialog() {
    // TDialog has to derive from CTestDialog, because the list that releases the dialogs holds
    // pointers of that type.
    TDialog *ptd = memNew<TDialog>();
    CSmartObject::AddRef(ptd);
    dt_aptd.push_back(ptd);
    return ptd;
  }
  // A wizard-page style dialog: modal, held in a holder under the root.
  CTestDialog *NewPage(const char *strIdent) {
    CTestDialog *ptd = NewDialog();
    IGuiNode *pin = ptd->Create(CGNodeRect(Box2l{0, 0, 100, 80}), "", IDENT(strIdent), DCF_MODAL | 0x4,
                                IDENT("Control.Holder"), nullptr);
    EXPECT_NE(pin, nullptr);
    // Keys reach the routers along the focus: the page takes it, as a control on it would.
    IActivationAugment::Attach(ptd->GetHost())->JoinGroup(IDENT("ActivationGroup.FocusedControl"), TRUE);
    guiSetFocusedControl(ptd->GetHost());
    StepUntilIdle();
    return ptd;
  }
  // Counts the direct children of the root. Taken before and after a failed Create, it shows
  // whether a host was left behind.
  static INDEX RootChildren() {
    CStaticStackArray<CGuiNode *> agn;
    guiGetChildren(guiGetRootNode(), agn);
    return agn.Count();
  }

  // Steps that the idle passes of a modal run take, one a pass; past the last one the run is ended so that
  // a wrong test fails instead of hanging.
  void Script(CTestDialog *ptd, std::vector<std::function<void()>> afSteps) {
    // The script is complete before the callback is added. The caller has to remove the callback
    // with the same function and argument once the run returns, because it holds a pointer to this
    // fixture.
    dt_afSteps = std::move(afSteps);
    dt_iStep = 0;
    dt_ptdRun = ptd;
    guiAddIdleCallback(&RunStep, this);
  }
  // Static because the idle callback is a plain function with one untyped argument, through which
  // the fixture comes back.
  static void RunStep(void *pArgument) {
    DialogTest *pt = static_cast<DialogTest *>(pArgument);
    if (pt->dt_iStep < pt->dt_afSteps.size()) {
      // The index moves on before the step's body runs, so a step that lets the loop turn again
      // does not start itself a second time.
      pt->dt_afSteps[pt->dt_iStep++]();
    } else if (pt->dt_ptdRun->GetHost() != nullptr && IModalAugment::Find(pt->dt_ptdRun->GetHost())->IsModal()) {
      // Reached when the steps are used up and the dialog still runs modally. A dialog whose host
      // has gone, or whose modal state is over, has ended as it should and is left alone.
      ADD_FAILURE() << "the script ended before the run";
      pt->dt_ptdRun->EndModal();
    }
    // Wakes the loop after each pass, so that the next one comes without waiting for outside
    // input. Otherwise neither the next step nor the check for a hanging run could be relied on to
    // happen.
    sysWakeMessageLoop();
  }
public:
  // Public because the test cases call it through a DialogTest reference, and C++ does not let a
  // derived test class reach a protected member that way.
  void Press(INDEX iScanCode) { PressKeys({iScanCode}); }

protected:
  // Injects the press and the release at the window backend, for the main window, so that the key
  // reaches the dialog through the modal run's own message loop.
  void PostKey(INDEX iScanCode) {
    sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, iScanCode, TRUE);
    sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, iScanCode, FALSE);
  }

  // Holds one counted reference per entry, given back in TearDown.
  std::vector<CTestDialog *> dt_aptd;
  std::vector<std::function<void()>> dt_afSteps;
  size_t dt_iStep = 0;
  // The dialog that RunStep ends if it is still modal after the last step.
  CTestDialog *dt_ptdRun = nullptr;
};

// The lists are compared whole, so a path that asked twice, or asked both accept and reject, would
// fail. Only the forced close ends without a call to OnClose; the other paths give their answer
// first and then close.
TEST_F(DialogTest, EveryWayOfEndingAPageAnswersItOnce) {
  struct Case {
    const char *strName;
    std::function<void(DialogTest &, CTestDialog *)> fEnd;
    Calls astrCalls;
  };
  const Case acase[] = {
      {"Accept", [](DialogTest &, CTestDialog *ptd) { EXPECT_TRUE(ptd->Accept()); }, {"accept", "close"}},
      {"Reject", [](DialogTest &, CTestDialog *ptd) { EXPECT_TRUE(ptd->Reject()); }, {"reject", "close"}},
      {"Enter", [](DialogTest &t, CTestDialog *) { t.Press(SC_ENTER); }, {"accept", "close"}},
      {"Escape", [](DialogTest &t, CTestDialog *) { t.Press(SC_ESCAPE); }, {"reject", "close"}},
      // The OS closing the window is a forced request: it must still run the reject path.
      {"forced close", [](DialogTest &, CTestDialog *ptd) { EXPECT_TRUE(guiRequestClose(ptd->GetHost(), TRUE)); },
       {"reject"}},
      {"close from elsewhere",
       [](DialogTest &, CTestDialog *ptd) { EXPECT_TRUE(guiRequestClose(ptd->GetHost(), FALSE)); },
       {"reject", "close"}},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    // A new page for each case under the same identifier; the checks at the end of the loop make
    // sure that the previous host is gone.
    CTestDialog *ptd = NewPage("Page");
    c.fEnd(*this, ptd);
    StepUntilIdle();
    EXPECT_EQ(ptd->td_astrCalls, c.astrCalls);
    EXPECT_EQ(ptd->GetHost(), nullptr);
    // The ended mark is read from the dialog's own data, which is still there when the host is
    // not.
    EXPECT_TRUE(ptd->dlg_pdi->di_ulFlags & DIF_ENDED);
  }
}

// An unforced request asks OnReject and gives way to its refusal, without calling OnClose. Close
// then ends the same page although OnReject would still refuse, and does not ask it.
TEST_F(DialogTest, ARefusedRejectKeepsThePageWhileCloseEndsItQuietly) {
  CTestDialog *ptd = NewPage("Page");
  ptd->td_bAgreeReject = FALSE;
  EXPECT_FALSE(guiRequestClose(ptd->GetHost(), FALSE));
  EXPECT_NE(ptd->GetHost(), nullptr);
  EXPECT_EQ(ptd->td_astrCalls, (Calls{"reject"}));
  ptd->td_astrCalls.clear();
  EXPECT_TRUE(ptd->Close());
  StepUntilIdle();
  EXPECT_EQ(ptd->GetHost(), nullptr);
  EXPECT_EQ(ptd->td_astrCalls, (Calls{"close"}));
}

// The quiet mark of a Close once outlived it, so the dialog's next host closed without asking OnReject.
TEST_F(DialogTest, ADialogCreatedAgainAfterCloseStillAsksItsReject) {
  CTestDialog *ptd = NewPage("Page");
  EXPECT_TRUE(ptd->Close());
  StepUntilIdle();
  // The quiet mark must be gone by the time the host is, since the same dialog object may be given
  // another host.
  EXPECT_FALSE(ptd->dlg_pdi->di_ulFlags & DIF_QUIETCLOSE);
  ASSERT_NE(ptd->Create(CGNodeRect(Box2l{0, 0, 100, 80}), "", IDENT("Page"), DCF_MODAL, IDENT("Control.Holder"),
                        nullptr),
            nullptr);
  StepUntilIdle();
  // With OnReject refusing, a close that skipped the question would show twice: the host would be
  // gone and the list would lack "reject".
  ptd->td_bAgreeReject = FALSE;
  ptd->td_astrCalls.clear();
  EXPECT_FALSE(guiRequestClose(ptd->GetHost(), FALSE));
  EXPECT_NE(ptd->GetHost(), nullptr);
  EXPECT_EQ(ptd->td_astrCalls, (Calls{"reject"}));
}

// OnAccept agrees here, yet Accept returns FALSE, because the page is not ended: OnClose is not
// called and the host stays.
TEST_F(DialogTest, WithoutAutoDestructAcceptAsksButKeepsThePage) {
  CTestDialog *ptd = NewPage("Page");
  ptd->DisableAutoDestruct();
  EXPECT_FALSE(ptd->Accept());
  EXPECT_EQ(ptd->td_astrCalls, (Calls{"accept"}));
  EXPECT_NE(ptd->GetHost(), nullptr);
}

TEST_F(DialogTest, ASniffedAcceptIsIgnoredWhenDisabledAndAfterTheEnd) {
  CTestDialog *ptd = NewPage("Page");
  ptd->DisableAccept();
  // AcceptDelayed returns 0 whether or not it took the request, so the return value cannot tell
  // the two apart. The DIF_HANDLE_DELAYS flag does: clear while accept is disabled, set once a
  // delayed accept is waiting.
  EXPECT_EQ(ptd->AcceptDelayed(), 0);
  EXPECT_FALSE(ptd->dlg_pdi->di_ulFlags & DIF_HANDLE_DELAYS);
  ptd->EnableAccept();
  EXPECT_EQ(ptd->AcceptDelayed(), 0);
  EXPECT_TRUE(ptd->dlg_pdi->di_ulFlags & DIF_HANDLE_DELAYS);
  // The delayed accept runs on the next step.
  StepUntilIdle();
  EXPECT_EQ(ptd->td_astrCalls, (Calls{"accept", "close"}));
  EXPECT_EQ(ptd->GetHost(), nullptr);
}

// A dialog has one host at a time. The unchanged pointer shows that the first is still bound, and
// the unchanged count that no second one was left under the root.
TEST_F(DialogTest, ASecondCreateIsRefusedAndTheFirstHostStays) {
  CTestDialog *ptd = NewPage("Page");
  CGuiNode *pgnHost = ptd->GetHost();
  const INDEX ctBefore = RootChildren();
  CLogWatch lw;
  dbgRearmCodeGuards();
  EXPECT_EQ(ptd->Create(CGNodeRect(Box2l{0, 0, 10, 10}), "", IDENT("Again"), 0x44, IDENT("Control.Holder"), nullptr),
            nullptr);
  EXPECT_EQ(lw.CountContaining("Code guard was activated"), 1);
  EXPECT_EQ(ptd->GetHost(), pgnHost);
  EXPECT_EQ(RootChildren(), ctBefore);
}

TEST_F(DialogTest, AHostStyleThatMakesNoNodeLeavesNothingBehind) {
  CTestDialog *ptd = NewDialog<CTestDialog>();
  const INDEX ctBefore = RootChildren();
  // The kind asked for is an augment and not a node, so there is nothing that could serve as host.
  // Create has to return null and leave the dialog without one.
  EXPECT_EQ(ptd->Create(CGNodeRect(Box2l{0, 0, 10, 10}), "", IDENT("X"), 0x44, IDENT("Augment.Hover"), nullptr),
            nullptr);
  StepUntilIdle();
  EXPECT_EQ(ptd->GetHost(), nullptr);
  EXPECT_EQ(RootChildren(), ctBefore);
}

// A dialog that writes down which of its operations the host's events reached, with their arguments.
class CEventDialog : public CTestDialog {
public:
  BOOL OnHoverGained() override { return Note("hover gained"); }
  BOOL OnHoverLost() override { return Note("hover lost"); }
  BOOL OnLogicalSizeChanged() override { return Note("logical size"); }
  BOOL OnBeginDataDrag() override { return Note("begin drag"); }
  BOOL OnEndDataDrag() override { return Note("end drag"); }
  BOOL OnDropData() override { return Note("drop"); }
  BOOL OnFillMenuPanel(CObject *pMenuPanel, IDENT idMenu) override {
    // The suffix appears only if the handle argument arrived as the very host object that the test
    // sent.
    return Note(std::string("fill ") + idMenu.ConstData() + (pMenuPanel == GetHost() ? " of the host" : ""));
  }
  BOOL OnMenuSpawned(IDENT idMenu) override { return Note(std::string("spawned ") + idMenu.ConstData()); }
  BOOL OnMenuTerminated(IDENT idMenu) override { return Note(std::string("terminated ") + idMenu.ConstData()); }
  BOOL OnPaint(CDrawPort *) override { return Note("paint"); }
  BOOL OnMouse(MouseEventType, Vector2l vPoint) override {
    vPoint.x += 1; // the dialog's copy: the host's point stays
    return Note("mouse at " + std::to_string(vPoint.x) + "," + std::to_string(vPoint.y));
  }
  BOOL OnPreMouse(MouseEventType, Vector2l vPoint) override {
    return Note("pre-mouse at " + std::to_string(vPoint.x) + "," + std::to_string(vPoint.y));
  }

private:
  // Returning TRUE marks the event as handled, which is what the non-zero results of the sends are
  // checked against.
  BOOL Note(const std::string &str) {
    td_astrCalls.push_back(str);
    return TRUE;
  }
};

// The message with a handle argument when one is given, then a name argument when one is given.
INDEX SendWithArguments(CGuiNode *pgn, const char *strMessage, const CMetaHandle *pmh, const char *strName) {
  // The arguments live in a frame of their own, pushed before they are added and popped after the
  // send, so that nothing is left for a later message. The handle goes before the name, the order
  // in which the menu panel message is sent.
  guiPushCmdArgs();
  if (pmh != nullptr) guiAddCmdArgHandle(*pmh);
  if (strName != nullptr) guiAddCmdArgString(strName);
  const INDEX iResult = guiSendMessage(pgn, IDENT(strMessage));
  guiPopCmdArgs();
  return iResult;
}

TEST_F(DialogTest, TheHostsEventsReachTheDialogsOperations) {
  CEventDialog *ped = NewDialog<CEventDialog>();
  ASSERT_NE(ped->Create(CGNodeRect(Box2l{0, 0, 100, 80}), "", IDENT("Events"), 0, IDENT("Control.Holder"), nullptr),
            nullptr);
  CGuiNode *pgnHost = ped->GetHost();
  // Drops whatever creating the host made the dialog note, so that the list holds just the events
  // sent below.
  ped->td_astrCalls.clear();
  const char *astrSimple[] = {"Message.HoverStatusGained", "Message.HoverStatusLost", "Message.LogicalSizeChanged",
                              "Message.BeginDataDrag",     "Message.EndDataDrag",     "Message.DropData"};
  // The order of the array is also the order of the first six entries in the expected list.
  for (const char *strMessage : astrSimple) EXPECT_NE(guiSendMessage(pgnHost, IDENT(strMessage)), 0) << strMessage;
  const CMetaHandle mhHost(pgnHost, pgnHost->mdGetDataType());
  EXPECT_NE(SendWithArguments(pgnHost, "Message.FillMenuPanel", &mhHost, "Menu.File"), 0);
  EXPECT_NE(SendWithArguments(pgnHost, "Message.MenuSpawned", nullptr, "Menu.File"), 0);
  EXPECT_NE(SendWithArguments(pgnHost, "Message.MenuTerminated", nullptr, "Menu.File"), 0);
  EXPECT_NE(guiSendPaintEvent(pgnHost, IDENT("Event.Paint"), nullptr), 0);
  Vector2l vPoint{7, 9};
  EXPECT_NE(guiSendMouseEvent(pgnHost, IDENT("Event.Mouse"), MET_LMOUSE_DOWN, vPoint), 0);
  // The dialog noted 8,9 after adding 1 to its own copy, but the sender's point is still 7,9. The
  // pre-mouse event that reuses it is therefore noted at 7,9.
  EXPECT_EQ(vPoint, (Vector2l{7, 9}));
  EXPECT_NE(guiSendMouseEvent(pgnHost, IDENT("Event.PreMouse"), MET_MOUSE_MOVE, vPoint), 0);
  EXPECT_EQ(ped->td_astrCalls, (Calls{"hover gained", "hover lost", "logical size", "begin drag", "end drag", "drop",
                                      "fill Menu.File of the host", "spawned Menu.File", "terminated Menu.File",
                                      "paint", "mouse at 8,9", "pre-mouse at 7,9"}));

  // A menu message without its name is refused with a report, and the dialog hears nothing of it. The host, a
  // control, refuses each too: two reports of its own beside the dialog's two.
  ped->td_astrCalls.clear();
  CLogWatch lw;
  dbgRearmCodeGuards();
  EXPECT_EQ(SendWithArguments(pgnHost, "Message.MenuSpawned", nullptr, nullptr), 0);
  // This one has the name but lacks the handle, so the name stands where the handle should be. Two
  // sends, each refused by the dialog and by the host, make the four reports counted below.
  EXPECT_EQ(SendWithArguments(pgnHost, "Message.FillMenuPanel", nullptr, "Menu.File"), 0);
  EXPECT_EQ(lw.CountContaining("Code guard was activated"), 4);
  EXPECT_TRUE(ped->td_astrCalls.empty());
}

TEST_F(DialogTest, TheBoxesAreTheHostsAndEmptyWithoutAHost) {
  CTestDialog *ptd = NewDialog<CTestDialog>();
  // The starting values are all non-zero, so the zeros expected below prove that the calls write
  // their results even without a host.
  Box2l box{1, 2, 3, 4};
  SLONG slWidth = 5, slHeight = 6;
  {
    // The watch covers the two calls without a host and ends with this scope, before the host is
    // created.
    CLogWatch lw;
    dbgRearmCodeGuards();
    ptd->GetAbsoluteBox(box);
    ptd->GetClientSize(slWidth, slHeight);
    EXPECT_EQ(lw.CountContaining("Code guard was activated"), 2);
  }
  EXPECT_EQ(box, (Box2l{0, 0, 0, 0}));
  EXPECT_EQ(slWidth, 0);
  EXPECT_EQ(slHeight, 0);
  // A bordered host: the client box lies inside the border on every side.
  ASSERT_NE(ptd->Create(CGNodeRect(Box2l{10, 20, 110, 100}), "", IDENT("Boxes"), DCF_THINBORDER,
                        IDENT("Control.Holder"), nullptr),
            nullptr);
  StepUntilIdle();
  ptd->GetAbsoluteBox(box);
  EXPECT_EQ(box, guiGetAbsoluteBox(ptd->GetHost()));
  // The corners 10,20 and 110,100 give 110 - 10 = 100 across and 100 - 20 = 80 down.
  EXPECT_EQ(box.GetWidth(), 100);
  EXPECT_EQ(box.GetHeight(), 80);
  ptd->GetClientSize(slWidth, slHeight);
  const Box2l boxClient = guiGetClientBox(ptd->GetHost());
  EXPECT_EQ(slWidth, boxClient.GetWidth());
  EXPECT_EQ(slHeight, boxClient.GetHeight());
  EXPECT_LT(slWidth, 100);
  // The border takes the same amount from both directions, whatever its thickness. One pixel a
  // side would leave 98 x 78, a loss of 2 each way.
  EXPECT_EQ(100 - slWidth, 80 - slHeight);
}

// A host kind whose objects come bound to another dialog already, so that the new dialog cannot bind its own.
CDialog *g_pdlgFirstBinder = nullptr;
// The holder's own initialiser, kept in a global because the replacement is registered as a plain
// function pointer and cannot carry it along.
FInitializeGuiObject g_pfHolderInitialize = nullptr;
void InitializeBoundHolder(IDENT idKind, IGuiObject *pgoi) {
  // The holder is initialised as usual first, and then bound to the first dialog. This happens
  // while the object is being made, so the dialog that asked for the host finds the binding taken.
  if (g_pfHolderInitialize != nullptr) g_pfHolderInitialize(idKind, pgoi);
  guiAttachDialogAugment(static_cast<IGuiNode *>(pgoi)->GetNode(), g_pdlgFirstBinder);
}

// The dialog's binding to its host went unchecked: a host bound to another dialog came back as this one's, and
// its events and its end reached the other dialog.
TEST_F(DialogTest, AHostThatCannotBeBoundIsRefusedAndTakenAway) {
  const CGuiObjectKind *pgok = guiFindObjectKind(IDENT("Control.Holder"));
  ASSERT_NE(pgok, nullptr);
  g_pfHolderInitialize = pgok->gok_pfInitialize;
  // The new kind borrows the holder's functions and differs in its initialiser alone, so a refusal
  // comes from the binding and not from some other difference.
  guiRegisterObjectKind(IDENT("Test.BoundHolder"), IDENT("Control.Base"), pgok->gok_pfCreateObject,
                        pgok->gok_pfCreateInterface, &InitializeBoundHolder, pgok->gok_pfComplete,
                        pgok->gok_pfClassInit);
  CTestDialog *ptdFirst = NewDialog<CTestDialog>();
  g_pdlgFirstBinder = ptdFirst;
  CTestDialog *ptd = NewDialog<CTestDialog>();
  const INDEX ctBefore = RootChildren();
  CLogWatch lw;
  dbgRearmCodeGuards();
  EXPECT_EQ(ptd->Create(CGNodeRect(Box2l{0, 0, 10, 10}), "", IDENT("Bound"), 0, IDENT("Test.BoundHolder"), nullptr),
            nullptr);
  // At least one report is asked for, as the exact number is not what this test is about.
  EXPECT_GE(lw.CountContaining("Code guard was activated"), 1);
  EXPECT_EQ(ptd->GetHost(), nullptr);
  StepUntilIdle();
  EXPECT_EQ(RootChildren(), ctBefore);
  // Taking the refused host away must not look like an end of the dialog: neither an answer nor a
  // close may reach it.
  EXPECT_TRUE(ptd->td_astrCalls.empty());
  // The dialog is released in TearDown, so the global must not go on pointing to it.
  g_pdlgFirstBinder = nullptr;
}

// The creation flags whose augments other layers register: each attaches its augment when the kind exists,
// and a kind that does not is named once a run, however many dialogs ask for it.
TEST_F(DialogTest, CreationFlagsAttachTheirAugmentsOrNameTheMissingKindOnce) {
  struct Case {
    ULONG ulFlag;
    const char *strKind;
  };
  const Case acase[] = {
      {DCF_CARRIER, "Augment.Carrier"},
      {DCF_DOCKSOURCE, "Augment.DockSource"},
      {DCF_PERSISTENTPLACEMENT, "Augment.PersistentPlacement"},
      {DCF_FULLSCREEN, "Augment.FullScreen"},
      {DCF_LOGICALTRACKER, "Augment.LogicalTracker"},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strKind);
    CLogWatch lw;
    // Two dialogs ask for the same kind under one log watch, so a warning repeated for the second
    // would be counted.
    for (INDEX iDialog = 0; iDialog < 2; iDialog++) {
      CTestDialog *ptd = NewDialog<CTestDialog>();
      ASSERT_NE(ptd->Create(CGNodeRect(Box2l{0, 0, 50, 50}), "", IDENT("Flagged"), c.ulFlag, IDENT("Control.Holder"),
                            nullptr),
                nullptr);
      const BOOL bRegistered = guiFindObjectKind(IDENT(c.strKind)) != nullptr;
      // Compared with whether the kind is registered, so the test holds in a program with the
      // augment's layer and in one without it.
      EXPECT_EQ(guiFindAugment(ptd->GetHost(), IDENT(c.strKind)) != nullptr, bRegistered);
    }
    const std::string strLine = std::string("Augment kind \"") + c.strKind + "\" is not registered";
    // A registered kind gives no warning, a missing one gives a single warning for both dialogs.
    EXPECT_EQ(lw.Count(CMT_WARNING, strLine), guiFindObjectKind(IDENT(c.strKind)) != nullptr ? 0 : 1);
  }
}

// A dialog made with the logical-tracker flag hears its host's content growing as its own notification.
TEST_F(DialogTest, ALogicalTrackerFlagTurnsAResizeIntoTheLogicalSizeNotification) {
  CEventDialog *ped = NewDialog<CEventDialog>();
  ASSERT_NE(ped->Create(CGNodeRect(Box2l{0, 0, 50, 40}), "", IDENT("Tracked"), DCF_LOGICALTRACKER,
                        IDENT("Control.Holder"), nullptr),
            nullptr);
  StepUntilIdle();
  // Creation may have noted a size already; only the growth from 50 x 40 to 60 x 45 is to be
  // counted.
  ped->td_astrCalls.clear();
  guiSetRelativeBox(ped->GetHost(), Box2l{0, 0, 60, 45});
  StepUntilIdle();
  // Counts this one word and not the whole list, because the resize may bring other events, such
  // as paints, with it.
  EXPECT_EQ(std::count(ped->td_astrCalls.begin(), ped->td_astrCalls.end(), "logical size"), 1);
}

TEST_F(DialogTest, AModalPageRunsUntilEnterOrEscapeAnswersIt) {
  struct Case {
    INDEX iScanCode;
    const char *strCall;
  };
  const Case acase[] = {{SC_ENTER, "accept"}, {SC_ESCAPE, "reject"}};
  for (const Case &c : acase) {
    CTestDialog *ptd = NewPage("Page");
    // The key is the only step. If the dialog is still modal on the next pass, RunStep reports a
    // failure and ends the run. The step captures the case by reference, which is fine as DoModal
    // returns before the loop moves on.
    Script(ptd, {[&] { PostKey(c.iScanCode); }});
    ptd->DoModal();
    // Without this the next case would add the callback a second time, and the last one would
    // outlive the fixture it points to.
    guiRemoveIdleCallback(&RunStep, this);
    EXPECT_EQ(ptd->td_astrCalls, (Calls{c.strCall, "close"}));
    EXPECT_EQ(ptd->GetHost(), nullptr);
  }
}

// No script is needed, because DoModal has to return by itself. It reports once and leaves the
// host as it was.
TEST_F(DialogTest, DoModalWithoutTheModalFlagReportsAndReturns) {
  CTestDialog *ptd = NewDialog<CTestDialog>();
  ASSERT_NE(ptd->Create(CGNodeRect(Box2l{0, 0, 10, 10}), "", IDENT("P"), 0, IDENT("Control.Holder"), nullptr), nullptr);
  CLogWatch lw;
  dbgRearmCodeGuards();
  ptd->DoModal();
  EXPECT_EQ(lw.CountContaining("Code guard was activated"), 1);
  EXPECT_NE(ptd->GetHost(), nullptr);
}

TEST_F(DialogTest, CallbackRecordsGoWithTheDialogAndEventsReachItsMethods) {
  CTestDialog *ptd = NewPage("Page");
  // The cast turns a method of the derived class into a pointer to a method of the base. Calling
  // through it is valid because the dialog kept in the record really is a CTestDialog.
  CDialogDataCallback *pddc = ptd->CreateDataCallback(static_cast<FDialogDataMethod>(&CTestDialog::OnData));
  ASSERT_NE(pddc, nullptr);
  (pddc->ddc_pdlg->*pddc->ddc_pfMethod)();
  EXPECT_EQ(ptd->td_astrCalls, (Calls{"data"}));
  // The identifier given to the host at creation also finds the dialog, and as the same object.
  EXPECT_EQ(guiFindDialog(IDENT("Page"), TRUE, TRUE), ptd);
  // Freed with the dialog (the leak checker watches the records).
}

// Together with the next function this makes the mismatch under test: the object is a plain node,
// while the interface made for it is a control's.
CGuiObject *CreatePlainNode() { return memNew<CGuiNode>(); }
IGuiObject *CreateControlInterface() { return memNew<IBaseControl>(); }
void InitializeNothing(IDENT, IGuiObject *) {}

// A kind that answers a control's interface over an object that is no control makes no control, and the
// dialog goes on.
TEST_F(DialogTest, AKindThatMakesNoControlIsRefused) {
  guiRegisterObjectKind(IDENT("Control.Test.NotAControl"), IDENT("Control.Base"), &CreatePlainNode,
                        &CreateControlInterface, &InitializeNothing, nullptr, &ClassInitNothing);
  CTestDialog *ptd = NewPage("Page");
  const SLONG aslRect[4] = {0, 0, 10, 10};
  CLogWatch lw;
  dbgRearmCodeGuards();
  // The mismatch gives null and one report, not a pointer to something that is no control.
  EXPECT_EQ(ptd->CreateControl(IDENT("Control.Test.NotAControl"), aslRect, IDENT("Nothing")), nullptr);
  EXPECT_EQ(lw.CountContaining("Code guard was activated"), 1);
  StepUntilIdle();
  // Looked up after the pending work is done, to show that nothing can be found under the refused
  // control's identifier.
  EXPECT_EQ(ptd->GetControl(IDENT("Nothing"), TRUE, TRUE), nullptr);
}

} // namespace
