/*
 * Checks how a tools holder, its tools, the keyboard capture and the editor info tips change
 * state, mostly by comparing a shared journal of noted calls with the expected list. Hooks and
 * tools append to the journal as they run, so an expected list fixes the order of calls as well as
 * their presence. Each check therefore starts from an emptied journal. Tips are checked through
 * the number of live ones and the editor each refers to, first on tips made directly and then on
 * one requested by a mouse move over a view.
 */
#include "core/base/tests/CodeGuardCounter.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "editor/EditorInfoTip.h"
#include "editor/ToolStateKeyboardCapture.h"
#include "editor/ToolsHandler.h"
#include "editor/ToolsHolder.h"
#include "editor/ViewControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "editor/tests/EditorToolsTestSupport.h"
#include "gui/augments/BlockerAugment.h"
#include "gui/augments/InfoTips.h"
#include "gui/core/Decorators.h"
#include "gui/core/NodeInterface.h"
#include "editor/tests/EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A holder whose hooks note whether the sheet is blocked and whether the holder is marked current.
class CStandingHolder : public CToolsHolder {
public:
  // Stays null until a test sets it; Note then reports the sheet as not blocked instead of asking
  // about a null node.
  CGuiNode *sh_pgnSheet = nullptr;
  // The state is sampled while the hook runs, so the suffixes show what the holder had already
  // done before calling it. " current" comes before " blocked" when both hold.
  void Note(const char *str) {
    const BOOL bBlocked = sh_pgnSheet != nullptr && guiIsNodeBlocked(sh_pgnSheet, IDENT("BlockState.InaccessibleItem"));
    edtNote(std::string(str) + (IsCurrent() ? " current" : "") + (bBlocked ? " blocked" : ""));
  }
  void OnEditorCurrent() override { Note("OnEditorCurrent"); }
  void OnEditorNotCurrent() override { Note("OnEditorNotCurrent"); }
  void OnEditorPrimary() override { Note("OnEditorPrimary"); }
  void OnEditorNotPrimary() override { Note("OnEditorNotPrimary"); }
};

class ToolState : public CEditorFixture {
protected:
  // Returns the entries since the last call and empties the journal, so consecutive steps are
  // compared separately.
  Strings Take() {
    Strings astr = edtJournal();
    edtJournal().clear();
    return astr;
  }
};

TEST_F(ToolState, CurrentAndPrimaryChangesCallTheHooksAndSwitchToolsAndSheetInOrder) {
  IHolderControl *phciSheet = MakeSheet();
  CStandingHolder sh;
  sh.sh_pgnSheet = phciSheet->GetNode();
  CToolsHandler &th = sh.tho_thHandler;
  th.th_hhciPropertySheet = phciSheet;
  th.th_ptlDefaultTool = CToolsHandler::CreateTool(IDENT("Tool.A"));
  th.th_atlModifierTools.Add(CToolsHandler::CreateTool(IDENT("Tool.M1")));
  // Drops whatever the setup above noted, so that the first step sees only its own calls.
  edtJournal().clear();

  struct Step {
    void (CToolsHolder::*pfCall)();
    Strings astrExpected;
  };
  // The steps build on one another and must stay in this order. The sheet is already blocked when
  // OnEditorNotPrimary runs and still blocked when OnEditorPrimary runs, so blocking precedes the
  // first hook and unblocking follows the second. Likewise the current mark is set before
  // OnEditorCurrent and gone before OnEditorNotCurrent, and the tools switch after either hook.
  const Step astep[] = {
      {&CToolsHolder::SetCurrent, {"OnEditorCurrent current", "Tool.A OnActivate", "Tool.M1 OnActivate"}},
      {&CToolsHolder::UnsetPrimary, {"OnEditorNotPrimary current blocked"}},
      {&CToolsHolder::SetPrimary, {"OnEditorPrimary current blocked"}},
      {&CToolsHolder::UnsetCurrent, {"OnEditorNotCurrent", "Tool.A OnDeactivate", "Tool.M1 OnDeactivate"}},
  };
  for (const Step &step : astep) {
    (sh.*step.pfCall)();
    EXPECT_EQ(Take(), step.astrExpected);
  }
  EXPECT_FALSE(guiIsNodeBlocked(sh.sh_pgnSheet, IDENT("BlockState.InaccessibleItem")));
}

TEST_F(ToolState, BecomingCurrentActivatesOnlyTheToolsThatAreNotOnYet) {
  CToolsHolder tho;
  CToolsHandler &th = tho.tho_thHandler;
  th.th_ptlDefaultTool = CToolsHandler::CreateTool(IDENT("Tool.A"));
  th.th_ptlActionTool = CToolsHandler::CreateTool(IDENT("Tool.B"));
  CTool *ptlM1 = CToolsHandler::CreateTool(IDENT("Tool.M1"));
  th.th_atlModifierTools.Add(ptlM1);
  th.th_atlModifierTools.Add(CToolsHandler::CreateTool(IDENT("Tool.M2")));
  // Tool.B and Tool.M1 are switched on by hand before the holder becomes current, which leaves
  // Tool.A and Tool.M2 off.
  CToolsHandler::ActivateTool(&th, th.th_ptlActionTool);
  CToolsHandler::ActivateTool(&th, ptlM1);
  edtJournal().clear();
  tho.SetCurrent();
  // The action tool leads, so the default tool stays off.
  EXPECT_EQ(Take(), (Strings{"Tool.M2 OnActivate"}));
  EXPECT_TRUE(tho.IsCurrent());
  // Release also ends being current. Tool.A is absent from the expected list because it was not
  // on.
  tho.Release();
  EXPECT_FALSE(tho.IsCurrent());
  EXPECT_EQ(Take(), (Strings{"Tool.B OnDeactivate", "Tool.M1 OnDeactivate", "Tool.M2 OnDeactivate"}));
}

// ---- Keyboard capture ----

TEST_F(ToolState, ACapturedKeyGoesToTheEditorAndIsTakenAlsoWithoutOne) {
  CEditorKeyboardCapture *pekc = edGetEditorKeyboardCapture();
  ASSERT_NE(pekc, nullptr);
  EXPECT_EQ(pekc, edGetEditorKeyboardCapture());
  {
    // Without an editor the call trips one code guard and still reports the key as taken. The
    // counter's block ends before the part with an editor.
    CCodeGuardCounter cgc;
    EXPECT_TRUE(pekc->OnCapturedKey(KET_DIRECT_KEY_PRESS, 0x42, 1));
    EXPECT_EQ(cgc.Count(), 1);
  }
  CRecordingEditor *pre = edtNewEditorWithTools();
  pekc->ekc_hbeEditor = pre;
  edtJournal().clear();
  // The recording editor's keyboard hook declines; the capture still takes the key.
  EXPECT_TRUE(pekc->OnCapturedKey(KET_DIRECT_KEY_PRESS, 0x42, 1));
  // The release makes the capture forget its editor, here before that editor is deleted.
  pekc->OnCaptureReleased();
  EXPECT_EQ(pekc->ekc_hbeEditor.Get(), nullptr);
  memDeleteObject(pre);
}

// ---- Info tips ----

class EditorTips : public ToolState {
protected:
  // The editors go before the base fixture is torn down.
  void TearDown() override {
    for (CRecordingEditor *pre : m_apre) memDeleteObject(pre);
    ToolState::TearDown();
  }
  // The fixture keeps ownership: tests must not delete the editor themselves, or TearDown would
  // delete it twice.
  CRecordingEditor *NewEditor() {
    m_apre.push_back(edtNewEditorWithTools());
    return m_apre.back();
  }
  std::vector<CRecordingEditor *> m_apre;
};

TEST_F(EditorTips, ASecondOfferedTipIsDroppedAndTipsOfOneEditorCompareEqual) {
  CRecordingEditor *preA = NewEditor();
  // Counts are compared relative to this value, so tips already alive do not matter.
  const INDEX ctBefore = edCountEditorInfoTips();
  edCreateEditorInfoTip(preA);
  edCreateEditorInfoTip(preA);
  // The second was released at once; the first waits for the service.
  EXPECT_EQ(edCountEditorInfoTips(), ctBefore + 1);
  {
    CCodeGuardCounter cgc;
    edCreateEditorInfoTip(nullptr);
    EXPECT_EQ(cgc.Count(), 1);
    EXPECT_EQ(edCountEditorInfoTips(), ctBefore + 1);
  }
  // These tips are made directly and not offered to the service, so the test has to release each
  // one itself.
  CEditorInfoTip *peit1 = memNew<CEditorInfoTip>();
  CEditorInfoTip *peit2 = memNew<CEditorInfoTip>();
  CEditorInfoTip *peit3 = memNew<CEditorInfoTip>();
  peit1->eit_hbeEditor = preA;
  peit2->eit_hbeEditor = preA;
  peit3->eit_hbeEditor = NewEditor();
  EXPECT_TRUE(peit1->IsSameInfoTip(peit2));
  EXPECT_FALSE(peit1->IsSameInfoTip(peit3));
  // A tip that forgot its editor after hiding equals only another without one.
  peit2->DestroyInfoTip();
  // peit1 still refers to preA while peit2 has no editor; once peit1 loses its own, the two match.
  EXPECT_FALSE(peit1->IsSameInfoTip(peit2));
  peit1->eit_hbeEditor = nullptr;
  EXPECT_TRUE(peit1->IsSameInfoTip(peit2));
  {
    CCodeGuardCounter cgc;
    EXPECT_FALSE(peit1->IsSameInfoTip(nullptr));
    EXPECT_EQ(cgc.Count(), 1);
  }
  peit1->ReleaseInfoTip();
  peit2->ReleaseInfoTip();
  peit3->ReleaseInfoTip();
  // Only the tip offered at the start is left.
  EXPECT_EQ(edCountEditorInfoTips(), ctBefore + 1);
  // Offered outside a pass of the service, the first is dropped by the next pass.
  StepUntilIdle();
  EXPECT_EQ(edCountEditorInfoTips(), ctBefore);
}

TEST_F(EditorTips, WithdrawingAnEditorsTipsForgetsItInEveryLiveTipAndLeavesOtherEditorsTips) {
  CRecordingEditor *preA = NewEditor();
  CRecordingEditor *preB = NewEditor();
  CEditorInfoTip *peitA = memNew<CEditorInfoTip>();
  CEditorInfoTip *peitB = memNew<CEditorInfoTip>();
  peitA->eit_hbeEditor = preA;
  peitB->eit_hbeEditor = preB;
  // Both tips were made directly, so this also shows that withdrawing reaches tips that are not
  // pending.
  edWithdrawEditorInfoTips(preA);
  EXPECT_EQ(peitA->eit_hbeEditor.Get(), nullptr);
  EXPECT_EQ(peitB->eit_hbeEditor.Get(), preB);
  edtJournal().clear();
  // The tip no longer reaches the editor: nothing to show.
  EXPECT_EQ(peitA->CreateInfoTip(), 0);
  // An empty journal shows that no hook of preA was called.
  EXPECT_TRUE(edtJournal().empty());
  guiCloseEditorInfoTips(nullptr);
  EXPECT_EQ(peitB->eit_hbeEditor.Get(), preB);
  peitA->ReleaseInfoTip();
  peitB->ReleaseInfoTip();
}

} // namespace

namespace {

TEST_F(EditorTips, AViewsTipRequestTakenByTheEditorOffersItsTipAndWithdrawingEndsItButNotAnothers) {
  CRecordingEditor *preA = NewEditor();
  CRecordingEditor *preB = NewEditor();
  CTestDocument *ptd = MakeDocument(FALSE);
  MakeCurrent(ptd, preA);
  CViewControl *pvc = edGetViewControl(
      guiCreateControl(ptd, IDENT("Control.View"), CGNodeRect(Box2l{0, 0, 64, 64}), IDENT("View")));
  ASSERT_NE(pvc, nullptr);
  pvc->SetDocument(ptd);
  const INDEX ctBefore = edCountEditorInfoTips();
  // The point lies inside the 64 x 64 view, and the steps until idle let the request reach the
  // current editor, preA.
  InjectMouseMove(10, 10);
  StepUntilIdle();
  CEditorInfoTip *peit = dynamic_cast<CEditorInfoTip *>(guiGetPendingInfoTip());
  ASSERT_NE(peit, nullptr);
  EXPECT_EQ(peit->eit_hbeEditor.Get(), preA);
  EXPECT_EQ(edCountEditorInfoTips(), ctBefore + 1);
  // preB has no tip here, so the pending one must remain the very same object.
  edWithdrawEditorInfoTips(preB);
  EXPECT_EQ(guiGetPendingInfoTip(), peit);
  edWithdrawEditorInfoTips(preA);
  EXPECT_EQ(guiGetPendingInfoTip(), nullptr);
  EXPECT_EQ(edCountEditorInfoTips(), ctBefore);
  // TearDown deletes the editors next, so the document must let go of preA first.
  ptd->td_pbeCurrent = nullptr;
}

} // namespace
