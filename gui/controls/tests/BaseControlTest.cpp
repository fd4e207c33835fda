/*
 * Checks the base control through a subclass that writes down which of its virtual operations ran,
 * so that a test can compare the exact list of calls. The fixture registers that subclass as an
 * object kind, and Create takes an instance through creation and initialization and then empties
 * its record. Data paths are bound to a minimal source or to an object list, and both sides are
 * examined: the control's calls and the source's list of controls. Misuse is measured by counting
 * code guard reports in the log, which requires the guards to be rearmed first.
 */
#include "gui/controls/BaseControl.h"
#include "gui/controls/ObjectListDataSource.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/testing/LogWatch.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/BackgroundAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/augments/SelectionAugment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/DataSource.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/MetaContainer.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/RootNode.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace {

// A control that writes down which of its operations ran.
class CRecordingControl : public CBaseControl {
public:
  std::vector<std::string> rc_astrCalls;
  // What UpdateFromData answers; the idle test expects Idle to return nonzero when the update ran.
  BOOL rc_bUpdateAnswer = TRUE;
  void Note(const char *str) { rc_astrCalls.push_back(str); }
  void OnDataPathSet(const CDataPath &) override { Note("set"); }
  void OnDataPathCleared() override { Note("cleared"); }
  void LoadFromData() override { Note("load"); }
  BOOL UpdateFromData() override {
    Note("update");
    return rc_bUpdateAnswer;
  }
  // The comma expression records the call and then yields the answer. FALSE is chosen on purpose:
  // HandleMessage must still return 1 for these messages, so its result does not come from the
  // operation.
  BOOL OnActivate() override { return Note("activate"), FALSE; }
  BOOL OnHoverLost() override { return Note("hoverlost"), FALSE; }
  BOOL OnExecute() override { return Note("execute"), FALSE; }
  BOOL OnDropData() override { return Note("drop"), TRUE; }
  BOOL OnTimer(IDENT idTimer) override {
    rc_astrCalls.push_back(std::string("timer ") + idTimer.ConstData());
    return TRUE;
  }
};

// Its first load takes another control off its data path.
class CUnbindingControl : public CRecordingControl {
public:
  // The control to unbind during the next load, or null for none. It is not owned.
  CBaseControl *uc_pbcVictim = nullptr;
  void LoadFromData() override {
    CRecordingControl::LoadFromData();
    // Runs while the source is going through its bound controls, so the list shrinks in the middle
    // of that pass.
    if (uc_pbcVictim != nullptr) uc_pbcVictim->ClearDataPath();
    // Reset so that later loads leave the former victim alone.
    uc_pbcVictim = nullptr;
  }
};

// Has one object but hands out an invalid pointer for it; that is enough for tests that look just
// at who is bound and which operations ran.
class CTestSource : public CDataSource {
public:
  INDEX GetObjectCount() override { return 1; }
  CMetaPointer GetObject(INDEX) override { return CMetaPointer(); }
};

CGuiObject *CreateRecording() { return memNew<CRecordingControl>(); }
CGuiObject *CreateUnbinding() { return memNew<CUnbindingControl>(); }
// Serves both test kinds, since neither subclass has an interface of its own. That is also why
// tests may cast a control's interface to IBaseControl.
IGuiObject *CreateRecordingInterface() { return memNew<IBaseControl>(); }
void InitNothing(IDENT, IGuiObject *) {}
void BaseClassInitNothing() {}

INDEX BaseCountEvent(void *pContext, CGuiObject *) {
  (*static_cast<INDEX *>(pContext))++;
  // Answers 0 so that the event adds nothing to the combined result of guiExecuteControl.
  return 0;
}

class BaseControlTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    StartEngineGui(64, 64);
    // Comes after the GUI has started, because the new kind names "Control.Base" as its base.
    guiRegisterObjectKind(IDENT("Control.TestRecording"), IDENT("Control.Base"), &CreateRecording,
                          &CreateRecordingInterface, &InitNothing, nullptr, &BaseClassInitNothing);
  }
  // strKind must name a kind whose object is a CRecordingControl or derives from it, as the cast
  // below is unchecked.
  CRecordingControl *Create(const char *strIdent, const char *strKind = "Control.TestRecording") {
    IGuiObject *pgoi = guiCreateObject(IDENT(strKind));
    EXPECT_NE(pgoi, nullptr);
    guiInitializeObject(pgoi);
    CRecordingControl *prc = static_cast<CRecordingControl *>(pgoi->goi_pgo);
    guiPreInitializeNode(prc);
    // Parent, identifier and box are set between the two initialization calls, so the control is
    // already in its place when guiInitializeNode runs.
    guiSetParent(prc, guiGetRootNode());
    guiSetNodeIdent(prc, IDENT(strIdent));
    guiSetRelativeBox(prc, {0, 0, 20, 20});
    guiInitializeNode(prc);
    guiCompleteObject(pgoi);
    // Calls made during creation are dropped, so a test sees those it caused itself.
    prc->rc_astrCalls.clear();
    return prc;
  }
  // Guards are recognised by this text in the log; the count covers the lifetime of the given
  // watch.
  static int GuardReports(const CLogWatch &lw) { return lw.CountContaining("Code guard was activated"); }
};

using Calls = std::vector<std::string>;

TEST_F(BaseControlTest, AfterConstructionOnlyEnabledIsSetAndThePathIsEmpty) {
  CRecordingControl *prc = Create("C");
  // Written as a number so that giving the enabled flag another bit would fail here.
  EXPECT_EQ(prc->bc_ulControlFlags, ULONG(0x20));
  ASSERT_NE(prc->GetDataPath(), nullptr);
  EXPECT_FALSE(prc->GetDataPath()->HasRoot());
  EXPECT_EQ(prc->GetDataPath()->GetElementCount(), 0);
  EXPECT_TRUE(prc->IsEnabled());
  EXPECT_EQ(prc->GetControlIdent(), IDENT("Control.Base"));
}

TEST_F(BaseControlTest, RebindingTheOwnPathReRegistersOnceAndReloads) {
  CTestSource ts;
  CRecordingControl *prc = Create("C");
  prc->SetDataPath(CDataPath(&ts), "label");
  ASSERT_EQ(ts.ds_apbcControls.Count(), 1);
  // Binding tells the control about the path first and loads second; the same pair is expected for
  // each rebinding below.
  EXPECT_EQ(prc->rc_astrCalls, (Calls{"set", "load"}));
  prc->rc_astrCalls.clear();

  // The argument is the control's own path, so it must survive the control leaving its old
  // binding. The source must end up listing the control once, neither twice nor not at all, and no
  // "cleared" may be recorded in between.
  prc->SetDataPath(*prc->GetDataPath(), "");
  ASSERT_EQ(ts.ds_apbcControls.Count(), 1);
  EXPECT_EQ(ts.ds_apbcControls[0], prc);
  EXPECT_EQ(prc->GetDataPath()->GetRoot(), &ts);
  EXPECT_EQ(prc->rc_astrCalls, (Calls{"set", "load"}));

  prc->rc_astrCalls.clear();
  // Has the same visible effect as setting the own path again: one registration, then "set" and
  // "load".
  prc->RebindDataPath(0);
  EXPECT_EQ(ts.ds_apbcControls.Count(), 1);
  EXPECT_EQ(prc->rc_astrCalls, (Calls{"set", "load"}));
  prc->ClearDataPath();
}

TEST_F(BaseControlTest, ClearingAnUnboundPathTellsTheControlAndLeavesAnEmptyPath) {
  CRecordingControl *prc = Create("C");
  prc->ClearDataPath();
  // The control is told even though there was no path to take away.
  EXPECT_EQ(prc->rc_astrCalls, (Calls{"cleared"}));
  EXPECT_FALSE(prc->GetDataPath()->HasRoot());
}

TEST_F(BaseControlTest, MovingToAnotherSourceLeavesTheFirstOne) {
  CTestSource tsA, tsB;
  CRecordingControl *prc = Create("C");
  prc->SetDataPath(CDataPath(&tsA), "");
  // Set without clearing first: the control has to leave tsA by itself, or tsA would keep a
  // pointer to it.
  prc->SetDataPath(CDataPath(&tsB), "");
  EXPECT_EQ(tsA.ds_apbcControls.Count(), 0);
  EXPECT_EQ(tsB.ds_apbcControls.Count(), 1);
  prc->ClearDataPath();
  EXPECT_EQ(tsB.ds_apbcControls.Count(), 0);
}

TEST_F(BaseControlTest, ADyingSourceUnbindsItsControls) {
  CRecordingControl *prcA = Create("A");
  CRecordingControl *prcB = Create("B");
  {
    CTestSource ts;
    prcA->SetDataPath(CDataPath(&ts), "");
    prcB->SetDataPath(CDataPath(&ts), "");
    // Emptied after the binding, so that what is recorded next comes from the source's destructor
    // at the end of the block.
    prcA->rc_astrCalls.clear();
    prcB->rc_astrCalls.clear();
  }
  EXPECT_FALSE(prcA->GetDataPath()->HasRoot());
  EXPECT_FALSE(prcB->GetDataPath()->HasRoot());
  EXPECT_EQ(prcA->rc_astrCalls, (Calls{"cleared"}));
  EXPECT_EQ(prcB->rc_astrCalls, (Calls{"cleared"}));
}

TEST_F(BaseControlTest, ADyingControlLeavesItsSource) {
  // Outlives the control here, the reverse of the case above; its list must not keep the destroyed
  // control.
  CTestSource ts;
  CRecordingControl *prc = Create("C");
  prc->SetDataPath(CDataPath(&ts), "");
  guiDestroyNode(prc);
  StepUntilIdle();
  EXPECT_EQ(ts.ds_apbcControls.Count(), 0);
}

TEST_F(BaseControlTest, IdleRefreshesABoundControlUnlessItHasTheFocus) {
  struct Case {
    bool bBound, bFocused, bSyncAlways;
    bool bUpdated;
  };
  // The rule behind the rows: an update runs when the control is bound and either lacks the focus
  // or has the sync flag. The third row is bound and focused without the flag, so nothing is
  // updated and an edit in progress is not overwritten.
  const Case acase[] = {
      {false, false, false, false}, {true, false, false, true}, {true, true, false, false},
      {true, true, true, true},     {false, true, true, false},
  };
  CTestSource ts;
  for (const Case &c : acase) {
    CRecordingControl *prc = Create("C");
    if (c.bBound) prc->SetDataPath(CDataPath(&ts), "");
    if (c.bSyncAlways) prc->bc_ulControlFlags |= BCF_SYNC_ALLWAYS;
    // Membership in this group is what the focus is given through, so it is joined before
    // guiSetFocusedControl.
    IActivationAugment::Attach(prc)->JoinGroup(IDENT("ActivationGroup.FocusedControl"), TRUE);
    if (c.bFocused) guiSetFocusedControl(prc);
    StepUntilIdle();
    ASSERT_EQ(prc->HasFocus(), c.bFocused ? TRUE : FALSE);
    // The stepping above may already have refreshed the control, so the record is emptied before
    // the one Idle call that is judged.
    prc->rc_astrCalls.clear();
    const BOOL bResult = prc->Idle();
    EXPECT_EQ(prc->rc_astrCalls == Calls{"update"}, c.bUpdated) << c.bBound << c.bFocused << c.bSyncAlways;
    EXPECT_EQ(bResult != 0, c.bUpdated);
    // Dropped before the control is destroyed, so the next row starts without a focused control.
    guiSetFocusedControl(nullptr);
    prc->ClearDataPath();
    guiDestroyNode(prc);
    StepUntilIdle();
  }
}

TEST_F(BaseControlTest, ExecuteRunsOnlyOnAnEnabledControl) {
  struct Case {
    ULONG ulFlags;
    BOOL bResult;
    INDEX ctEvents;
  };
  // The enabled bit alone is not enough: with the flag for a disabled parent set beside it,
  // execution is refused just as without the enabled bit.
  const Case acase[] = {
      {BCF_ENABLED, TRUE, 1},
      {BCF_ENABLED | BCF_DISABLEDBYPARENT, FALSE, 0},
      {0, FALSE, 0},
  };
  for (const Case &c : acase) {
    CRecordingControl *prc = Create("C");
    INDEX ctEvents = 0;
    guiGetEventHolder(prc)->AddSimple(IDENT("Execute event"), &ctEvents, &BaseCountEvent, "count");
    // Replaces the whole flag word, so the row's value alone decides.
    prc->bc_ulControlFlags = c.ulFlags;
    // The event's one subscriber answers 0 and OnExecute answers 0: the OR is 0 even when it ran.
    const BOOL bResult = guiExecuteControl(prc);
    EXPECT_FALSE(bResult);
    EXPECT_EQ(ctEvents, c.ctEvents);
    // The event and OnExecute go together: both run once or neither does.
    EXPECT_EQ(prc->rc_astrCalls.size(), size_t(c.ctEvents));
    guiDestroyNode(prc);
    StepUntilIdle();
  }
}

TEST_F(BaseControlTest, AControlDisabledByALockIsNotExecutedEither) {
  struct Case {
    const char *strName;
    bool bLockParent, bLockSelf;
    INDEX ctEvents;
  };
  // Uses real node locks where the previous test wrote the flags itself. A lock on the parent has
  // to reach the child.
  const Case acase[] = {
      {"free", false, false, 1}, {"own lock", false, true, 0}, {"parent lock", true, false, 0}};
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    CRecordingControl *prcParent = Create("P");
    CRecordingControl *prc = Create("C");
    // Create puts the control under the root, so it is moved below the parent before the lock is
    // set.
    guiSetParent(prc, prcParent);
    if (c.bLockParent) guiDisableNode(prcParent);
    if (c.bLockSelf) guiDisableNode(prc);
    INDEX ctEvents = 0;
    guiGetEventHolder(prc)->AddSimple(IDENT("Execute event"), &ctEvents, &BaseCountEvent, "count");
    guiExecuteControl(prc);
    EXPECT_EQ(ctEvents, c.ctEvents);
    EXPECT_EQ(prc->rc_astrCalls.size(), size_t(c.ctEvents));
    guiDestroyNode(prcParent);
    StepUntilIdle();
  }
}

TEST_F(BaseControlTest, MessagesReachTheirOperations) {
  struct Case {
    const char *strMessage;
    INDEX iResult;
    const char *strCall; // "" for none
  };
  // The result tells whether the message was handled, not what the operation answered. An empty
  // call name means that nothing is recorded, which holds for handled messages such as
  // "Message.Accelerate" too. "message.execute" gives 0 because message names are compared with
  // case.
  const Case acase[] = {
      {"Event.Activate", 1, "activate"},     {"Message.HoverStatusLost", 1, "hoverlost"},
      {"Message.Execute", 1, "execute"},     {"Message.DropData", 1, "drop"},
      {"Message.UpdateInfoTip", 1, ""},      {"Message.CreateInfoTip", 0, ""},
      {"Message.Accelerate", 1, ""},         {"message.execute", 0, ""},
      {"Message.Unknown", 0, ""},
  };
  CRecordingControl *prc = Create("C");
  for (const Case &c : acase) {
    prc->rc_astrCalls.clear();
    EXPECT_EQ(prc->HandleMessage(IDENT(c.strMessage)), c.iResult) << c.strMessage;
    const Calls astrExpected = c.strCall[0] == 0 ? Calls{} : Calls{c.strCall};
    EXPECT_EQ(prc->rc_astrCalls, astrExpected) << c.strMessage;
  }
}

TEST_F(BaseControlTest, TimerMessageNeedsANonEmptyName) {
  CRecordingControl *prc = Create("C");
  CLogWatch lw;
  // A guard that reports once stays silent afterwards, so an earlier test could otherwise hide the
  // report that is counted here.
  dbgRearmCodeGuards();
  guiPushCmdArgs();
  guiAddCmdArgString("");

  // Refused with one guard report, and OnTimer is not reached.
  EXPECT_EQ(prc->HandleMessage(IDENT("Message.Timer")), 0);
  guiPopCmdArgs();
  EXPECT_TRUE(prc->rc_astrCalls.empty());
  EXPECT_EQ(GuardReports(lw), 1);

  guiPushCmdArgs();
  guiAddCmdArgString("Timer.Blink");

  EXPECT_EQ(prc->HandleMessage(IDENT("Message.Timer")), 1);
  guiPopCmdArgs();
  EXPECT_EQ(prc->rc_astrCalls, (Calls{"timer Timer.Blink"}));
}

TEST_F(BaseControlTest, IsHiddenAnswersTrueOrFalse) {
  CRecordingControl *prc = Create("C");
  EXPECT_EQ(prc->IsHidden(), FALSE);
  prc->bc_ulControlFlags |= BCF_HIDDEN;
  // Compared with TRUE itself, so an answer that is merely nonzero does not pass.
  EXPECT_EQ(prc->IsHidden(), TRUE);
}

TEST_F(BaseControlTest, InterfaceOfANonControlGivesNoControlAndReportsOnUse) {
  IPlainNode *pipn = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 5, 5}), IDENT("Plain"));
  IGuiObject *pibc = pipn;
  CLogWatch lw;
  dbgRearmCodeGuards();
  // Asking for the control of a plain node is allowed and quietly gives null; it is the caption
  // call below that reports.
  EXPECT_EQ(guiGetControl(pibc), nullptr);
  EXPECT_EQ(GuardReports(lw), 0);
  guiControlSetCaption(pibc, "x");
  EXPECT_EQ(GuardReports(lw), 1);
  EXPECT_EQ(guiGetNodeCaption(pipn->GetNode()) == "x", false);
}

TEST_F(BaseControlTest, ParentControlIsOnlyAControlParent) {
  CRecordingControl *prcParent = Create("P");
  CRecordingControl *prcChild = Create("C");
  // The root is its parent node but not a control, so the answer is null.
  EXPECT_EQ(prcChild->GetParentControl(), nullptr);
  guiSetParent(prcChild, prcParent);
  EXPECT_EQ(prcChild->GetParentControl(), prcParent);
}

} // namespace

namespace {

TEST_F(BaseControlTest, TheFlatApiMakesAHolderThatLetsItsChildrenTakeTheFocus) {
  IHolderControl *pihc = guiCreateHolderControl(guiGetRootNode(), CGNodeRect(Box2l{2, 3, 30, 20}), IDENT("H"));
  ASSERT_NE(pihc, nullptr);
  CBaseControl *pbc = guiGetControl(pihc);
  ASSERT_NE(pbc, nullptr);
  EXPECT_EQ(pbc->GetControlIdent(), IDENT("Control.Holder"));
  // A holder differs from a plain new control by the holder flag, which is set beside the enabled
  // one.
  EXPECT_EQ(pbc->bc_ulControlFlags, ULONG(BCF_ENABLED | BCF_HOLDER_CONTROL));
  EXPECT_EQ(guiGetNodeIdent(pbc), IDENT("H"));
}

TEST_F(BaseControlTest, AnObjectListOffersEachObjectAsItsOwnTypeAndReloadsItsControlsWhenItChanges) {
  CObjectListDataSource ols;
  CRecordingControl *prc = Create("C");
  CRecordingControl *prcShown = Create("Shown");
  // Listed objects live on the engine heap.
  CMetaContainer &mc = *memNew<CMetaContainer>();
  prc->SetDataPath(CDataPath(&ols), "");
  prc->rc_astrCalls.clear();
  enum Step { ADD, EMPTY };
  // Expected state after the step. The rows build on each other, and the load and report counts
  // are totals since the start.
  struct Case {
    Step c_eStep;
    CObject *c_po;
    INDEX c_ctObjects;
    INDEX c_ctChanges; // also the stamp, which starts at 0
    size_t c_ctLoads;
    int c_ctReports;
  };
  // Adding null is refused: it costs one report and leaves the count at 2, the stamp at 2 and the
  // loads at 2. The first emptying is the third change; the second changes nothing.
  const Case cases[] = {
      {ADD, prcShown, 1, 1, 1, 0}, {ADD, &mc, 2, 2, 2, 0}, {ADD, nullptr, 2, 2, 2, 1},
      {EMPTY, nullptr, 0, 3, 3, 1}, {EMPTY, nullptr, 0, 3, 3, 1}, // an empty list has nothing to announce
  };
  CLogWatch lw;
  for (INDEX i = 0; i < INDEX(std::size(cases)); i++) {
    const Case &c = cases[i];
    if (c.c_eStep == ADD) ols.Add(c.c_po);
    else ols.Empty();
    EXPECT_EQ(ols.GetObjectCount(), c.c_ctObjects) << i;
    EXPECT_EQ(ols.GetChangeCount(), c.c_ctChanges) << i;
    EXPECT_EQ(ols.GetStamp(), ULONG(c.c_ctChanges)) << i;
    // Round brackets build a list of c_ctLoads copies of "load"; braces would mean a list of
    // elements.
    EXPECT_EQ(prc->rc_astrCalls, Calls(c.c_ctLoads, "load")) << i;
    EXPECT_EQ(GuardReports(lw), c.c_ctReports) << i;
    if (i == 1) {
      // Each object with its most derived registered class; nothing outside the list.
      EXPECT_EQ(ols.GetObject(0).mp_pdtDataType, CBaseControl::mdGetStaticType());
      // Converted to CObject first, because the list holds that base and a void pointer carries no
      // offset between a class and its base.
      EXPECT_EQ(ols.GetObject(0).mp_pObject, static_cast<void *>(static_cast<CObject *>(prcShown)));
      EXPECT_EQ(ols.GetObject(1).mp_pdtDataType, CMetaContainer::mdGetStaticType());
      EXPECT_EQ(ols.GetObject(1).mp_pObject, static_cast<void *>(&mc));
      EXPECT_FALSE(ols.GetObject(2).IsValid());
      EXPECT_FALSE(ols.GetObject(-1).IsValid());
      // The bound path follows the list.
      EXPECT_EQ(prc->GetDataPath()->Resolve(1).mp_pObject, static_cast<void *>(&mc));
    }
  }
  memDelete(&mc);
}

// A view may outlive what it lists: an object destroyed while listed keeps its place and reads as gone.
TEST_F(BaseControlTest, AnObjectDestroyedWhileListedReadsAsGone) {
  CObjectListDataSource ols;
  CRecordingControl *prc = Create("C");
  CRecordingControl *prcShown = Create("Shown");
  CMetaContainer *pmc = memNew<CMetaContainer>();
  ols.Add(pmc);
  ols.Add(prcShown);
  prc->SetDataPath(CDataPath(&ols), "");
  // Resolves before the destruction, which shows that the later failures come from it and not from
  // a path that never worked.
  ASSERT_EQ(prc->GetDataPath()->Resolve(0).mp_pObject, static_cast<void *>(pmc));

  // The two objects go in different ways: one is deleted directly, the other is destroyed through
  // the GUI, which is then stepped until idle.
  memDelete(pmc);
  guiDestroyObject(guiGetNodeInterface(prcShown));
  StepUntilIdle();
  // The entries keep their places, so indices held elsewhere still mean the same objects.
  EXPECT_EQ(ols.GetObjectCount(), 2);
  for (INDEX i = 0; i < 2; i++) {
    EXPECT_FALSE(ols.GetObject(i).IsValid()) << i;
    EXPECT_FALSE(prc->GetDataPath()->Resolve(i).IsValid()) << i;
  }
  // A later object, wherever the heap puts it, is not the destroyed one: that entry stays gone.
  CMetaContainer *pmcNew = memNew<CMetaContainer>();
  // The heap may reuse the freed address, so the list cannot tell a dead entry by its address
  // alone.
  EXPECT_FALSE(ols.GetObject(0).IsValid());
  ols.Add(pmcNew);
  // The new object gets an entry of its own at index 2, behind the two dead ones.
  EXPECT_EQ(ols.GetObject(2).mp_pObject, static_cast<void *>(pmcNew));
  memDelete(pmcNew);
}

TEST_F(BaseControlTest, AControlTakenOffTheObjectListDuringTheReloadIsNotReloaded) {
  guiRegisterObjectKind(IDENT("Control.TestUnbinding"), IDENT("Control.Base"), &CreateUnbinding,
                        &CreateRecordingInterface, &InitNothing, nullptr, &BaseClassInitNothing);
  CObjectListDataSource ols;
  CUnbindingControl *puc = static_cast<CUnbindingControl *>(Create("U", "Control.TestUnbinding"));
  CRecordingControl *prcA = Create("A");
  CRecordingControl *prcB = Create("B");
  // The unbinder is bound first, so its reload comes first and B, bound last, would be moved into A's place.
  puc->SetDataPath(CDataPath(&ols), "");
  prcA->SetDataPath(CDataPath(&ols), "");
  prcB->SetDataPath(CDataPath(&ols), "");
  puc->rc_astrCalls.clear();
  prcA->rc_astrCalls.clear();
  prcB->rc_astrCalls.clear();
  puc->uc_pbcVictim = prcA;
  // Any change of the list would start the reload; B merely serves as the object. U loads and
  // unbinds A, after which A must not be loaded and B must be loaded exactly once, although its
  // place in the list has shifted.
  ols.Add(prcB);
  EXPECT_EQ(puc->rc_astrCalls, (Calls{"load"}));
  EXPECT_EQ(prcA->rc_astrCalls, (Calls{"cleared"}));
  EXPECT_EQ(prcB->rc_astrCalls, (Calls{"load"}));
  // U and B remain; A has left.
  EXPECT_EQ(ols.ds_apbcControls.Count(), 2);
}

} // namespace

namespace {

// The interface operations of a control, as a program that holds only the interface calls them.
TEST_F(BaseControlTest, TheInterfaceReachesTheCaptionAndBackgroundOfAControl) {
  ILabelControl *pilc = guiCreateLabelControl(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 40, 20}), IDENT("L"));
  ASSERT_NE(pilc, nullptr);
  CBaseControl *pbc = pilc->GetControl();
  ASSERT_NE(pbc, nullptr);
  EXPECT_EQ(pbc, guiGetControl(pilc));
  CLogWatch lw;
  dbgRearmCodeGuards();

  pilc->SetCaption("Folder");
  EXPECT_EQ(pilc->GetCaption(), "Folder");
  pilc->SetFont(IDENT("Font.Other"));
  // The caption augment is read directly, since the font is checked in its text adapter and not
  // through the interface.
  const CCaptionAugment *pca = static_cast<const CCaptionAugment *>(IGNAugment::GetAugment(ICaptionAugment::Find(pbc)));
  ASSERT_NE(pca, nullptr);
  EXPECT_EQ(pca->ca_taAdapter.ta_tai->tai_idFont, IDENT("Font.Other"));

  const CBackgroundAugment *pba = static_cast<const CBackgroundAugment *>(
      IGNAugment::GetAugment(guiFindBackgroundAugment(pbc)));
  ASSERT_NE(pba, nullptr);
  pilc->SetBackImage(IDENT("Icon.Back"));
  EXPECT_EQ(pba->ba_idImage, IDENT("Icon.Back"));
  // Image and colour exclude each other: setting one empties the other, and the two calls check
  // this in both directions.
  EXPECT_EQ(pba->ba_idColor, IDENT());
  pilc->SetBackColor(IDENT("Color.Back"));
  EXPECT_EQ(pba->ba_idColor, IDENT("Color.Back"));
  EXPECT_EQ(pba->ba_idImage, IDENT());
  EXPECT_EQ(GuardReports(lw), 0);
}

TEST_F(BaseControlTest, TheInterfaceSelectsAControlThroughItsSelectionAugment) {
  CRecordingControl *prc = Create("C");
  IBaseControl *pibc = static_cast<IBaseControl *>(guiGetNodeInterface(prc));
  // Attached first, because Select and Deselect on a control without this augment end in a guard
  // report.
  ISelectionAugment *pisa = guiAttachSelectionAugment(prc);
  ASSERT_NE(pisa, nullptr);
  CLogWatch lw;
  dbgRearmCodeGuards();
  pibc->Select(IDENT("SelectionGroup.Test"));
  EXPECT_EQ(ISelectionAugment::IsSelectedIn(pisa, IDENT("SelectionGroup.Test")), TRUE);
  pibc->Deselect(IDENT("SelectionGroup.Test"));
  EXPECT_EQ(ISelectionAugment::IsSelectedIn(pisa, IDENT("SelectionGroup.Test")), FALSE);
  EXPECT_EQ(GuardReports(lw), 0);
}

// What each operation needs and does not find is reported once, and nothing changes.
TEST_F(BaseControlTest, TheInterfaceReportsWhatTheControlLacks) {
  struct Case {
    const char *strName;
    void (*pfCall)(IBaseControl *pibc);
  };
  // Lambdas without captures convert to the plain function pointer in Case. GetCaption also checks
  // its fallback, an empty caption.
  const Case acCases[] = {
      {"SetCaption", [](IBaseControl *pibc) { pibc->SetCaption("x"); }},
      {"GetCaption", [](IBaseControl *pibc) { EXPECT_EQ(pibc->GetCaption(), ""); }},
      {"SetFont", [](IBaseControl *pibc) { pibc->SetFont(IDENT("Font.Other")); }},
      {"SetBackColor", [](IBaseControl *pibc) { pibc->SetBackColor(IDENT("Color.Back")); }},
      {"SetBackImage", [](IBaseControl *pibc) { pibc->SetBackImage(IDENT("Icon.Back")); }},
      {"Select", [](IBaseControl *pibc) { pibc->Select(IDENT("SelectionGroup.Test")); }},
      {"Deselect", [](IBaseControl *pibc) { pibc->Deselect(IDENT("SelectionGroup.Test")); }},
  };
  // A bare control has neither caption, background nor selection augment. (An interface that is no control's
  // is refused the same way through the flat functions; calling a member on it is not possible.)
  CRecordingControl *prc = Create("Bare");
  IBaseControl *pibc = static_cast<IBaseControl *>(guiGetNodeInterface(prc));
  for (const Case &c : acCases) {
    SCOPED_TRACE(c.strName);
    // A fresh watch and rearmed guards for each operation, so that the count is 1 for the
    // operation itself and not a total.
    CLogWatch lw;
    dbgRearmCodeGuards();
    c.pfCall(pibc);
    EXPECT_EQ(GuardReports(lw), 1);
  }
  // The refused calls leave the interface still leading to its control.
  EXPECT_EQ(pibc->GetControl(), prc);
}

} // namespace
