/*
 * Puts editors through being made current, active and primary and back again, and checks what each
 * step leaves behind: flags, sub-routers, tools, views, settings and info tips. The recording
 * editor, its tools holder, its tools and the messages sent all write into one shared journal, so
 * a test can compare the exact order of events as a list of strings. That journal keeps growing
 * until it is cleared, which is why tests clear it just before the part they check. Editors are
 * made and deleted by hand, and the count of live tools shows whether their tools went with them.
 */
#include "core/base/Memory.h"
#include "core/base/tests/CodeGuardCounter.h"
#include "core/platform/WindowBackend.h"
#include "editor/BaseEditor.h"
#include "editor/EditorInfoTip.h"
#include "editor/ToolsHandler.h"
#include "editor/ViewConfigPreferences.h"
#include "editor/tests/EditorToolsTestSupport.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/Decorators.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/Preferences.h"
#include "editor/tests/EditorTestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class BaseEditor : public CEditorFixture {
protected:
  // The sub-routers under the document's main router: (type, router).
  static std::vector<std::pair<std::string, CCommandRouter *>> SubRouters(CTestDocument *ptd) {
    std::vector<std::pair<std::string, CCommandRouter *>> a;
    CCommandRouter *pcr = MainRouter(ptd);
    for (INDEX i = 0; i < pcr->cr_acrSubRouters.Count(); i++) {
      // The type is copied into a std::string, so two pairs compare by its text, while the router
      // compares by its address.
      a.emplace_back(pcr->cr_acrSubRouters[i].csr_idType.ConstData(), pcr->cr_acrSubRouters[i].csr_pcrRouter);
    }
    return a;
  }
  // A view control for an editor view (the editor never looks inside it).
  CBaseControl *MakeViewControl() {
    IHolderControl *phci = MakeSheet();
    // A sheet that could not be made gives a null control instead of a crash here.
    return phci != nullptr ? phci->GetControl() : nullptr;
  }
};

// Plays the whole hand-over by hand, one call per step, because the order of the calls is itself
// what is checked.
TEST_F(BaseEditor, SwitchingEditorsRunsEveryStepInThePanelsOrder) {
  CTestDocument *ptd = MakeDocument(TRUE);
  CRecordingEditor *preA = edtNewEditorWithTools();
  CRecordingEditor *preB = edtNewEditorWithTools();
  // Only B gets a default tool, and it must be set before SetAsCurrent, which is where the tool
  // starts. The tool entries in the journal below can therefore come from B alone.
  preB->re_idDefaultTool = IDENT("Tool.A");
  MakeCurrent(ptd, preA);
  preA->SetAsCurrent(ptd, nullptr, nullptr);
  preA->Activate(ptd, nullptr);
  preA->SetAsPrimary(ptd);
  // A is now current, active and primary; dropping the entries of that setup leaves only the
  // switch to compare.
  edtJournal().clear();

  // The panel's switch from A to B while it is the active document.
  preA->UnsetAsPrimary(ptd);
  // A still has its active flag here: it stops being primary first, then hears of the switch, and
  // only then is deactivated.
  preA->SwitchingFrom(ptd);
  preA->Deactivate(ptd, nullptr);
  preA->UnsetAsCurrent(ptd, nullptr);
  MakeCurrent(ptd, preB);
  // B is given A as an argument, so A must outlive the switch; both editors are deleted only at
  // the end of the test.
  preB->SetAsCurrent(ptd, preA, nullptr);
  preB->Activate(ptd, nullptr);
  preB->SetAsPrimary(ptd);
  preB->SwitchedTo(ptd);
  // The holder comes before the editor's hook in UnsetAsPrimary, UnsetAsCurrent and SetAsCurrent,
  // but after it in SetAsPrimary. A step's message comes last, when hook and holder are done, and
  // B's tool starts between OnSetAsCurrent and its message. OnSwitchingFrom and OnSwitchedTo send
  // no message.
  EXPECT_EQ(edtJournal(),
            (Strings{"holder UnsetPrimary", "OnUnsetAsPrimary", "msg Message.UnsetAsPrimaryEditor", "OnSwitchingFrom",
                     "OnDeactivate", "msg Message.EditorDeactivated", "holder UnsetCurrent", "OnUnsetAsCurrent",
                     "msg Message.UnsetAsCurrentEditor", "holder SetCurrent", "OnSetAsCurrent", "Tool.A Start",
                     "Tool.A OnActivate", "msg Message.SetAsCurrentEditor", "OnActivate",
                     "msg Message.EditorActivated", "OnSetAsPrimary", "holder SetPrimary",
                     "msg Message.SetAsPrimaryEditor", "OnSwitchedTo"}));
  // The initialized flag outlives UnsetAsCurrent, so A keeps it while its active and primary bits
  // are gone.
  EXPECT_EQ(preA->be_ulEditorFlags, ULONG(EF_INITIALIZED));
  EXPECT_EQ(preB->be_ulEditorFlags, ULONG(EF_INITIALIZED | EF_ACTIVE | EF_PRIMARY));
  // Only B's router hangs under the panel, and B's default tool runs in B's handler.
  EXPECT_EQ(SubRouters(ptd), (std::vector<std::pair<std::string, CCommandRouter *>>{
                                 {"CommandRouter.ActiveEditor", preB->be_pcrCommandRouter}}));
  EXPECT_EQ(edGetDefaultTool(), preB->re_prhHolder->tho_thHandler.th_ptlDefaultTool);
  // Two null pointers would pass the comparison above, so the tool must also be shown to exist.
  ASSERT_NE(edGetDefaultTool(), nullptr);
  memDeleteObject(preA);
  memDeleteObject(preB);
}

// Repeating Activate or Deactivate does nothing, while the Unset calls run their hook and message
// even on an editor that was never primary or current.
TEST_F(BaseEditor, ActivateAndDeactivateAreGuardedByTheActiveFlagTheOthersAreNot) {
  CTestDocument *ptd = MakeDocument(TRUE);
  CRecordingEditor *pre = memNew<CRecordingEditor>();
  // One call and the state expected after it. The rows run in order on the same editor, so each
  // one builds on the state the rows before it left.
  struct Step {
    const char *strCall;
    Strings astrJournal;
    ULONG ulFlags;
    size_t ctRouters;
  };
  // The first Activate sets EF_ACTIVE and hangs one router under the panel; the second finds the
  // flag set, so the journal stays empty and the count stays 1 instead of growing to 2.
  // EF_INITIALIZED never shows up because SetAsCurrent is not called, and there are no holder
  // entries because this editor is made without tools.
  const Step astep[] = {
      {"Activate", {"OnActivate", "msg Message.EditorActivated"}, EF_ACTIVE, 1},
      {"Activate", {}, EF_ACTIVE, 1},
      {"Deactivate", {"OnDeactivate", "msg Message.EditorDeactivated"}, 0, 0},
      {"Deactivate", {}, 0, 0},
      {"UnsetAsPrimary", {"OnUnsetAsPrimary", "msg Message.UnsetAsPrimaryEditor"}, 0, 0},
      {"UnsetAsCurrent", {"OnUnsetAsCurrent", "msg Message.UnsetAsCurrentEditor"}, 0, 0},
      {"UnsetAsCurrent", {"OnUnsetAsCurrent", "msg Message.UnsetAsCurrentEditor"}, 0, 0},
  };
  for (const Step &step : astep) {
    SCOPED_TRACE(step.strCall);
    edtJournal().clear();
    // The copy makes the comparisons below go by characters; comparing the raw pointers would test
    // addresses.
    const std::string strCall = step.strCall;
    if (strCall == "Activate") pre->Activate(ptd, nullptr);
    else if (strCall == "Deactivate") pre->Deactivate(ptd, nullptr);
    else if (strCall == "UnsetAsPrimary") pre->UnsetAsPrimary(ptd);
    else pre->UnsetAsCurrent(ptd, nullptr);
    EXPECT_EQ(edtJournal(), step.astrJournal);
    EXPECT_EQ(pre->be_ulEditorFlags, step.ulFlags);
    EXPECT_EQ(SubRouters(ptd).size(), step.ctRouters);
  }
  memDeleteObject(pre);
}

// A missing router must not stop activation halfway: flags, hooks and messages come out as they
// would with a router.
TEST_F(BaseEditor, APanelWithoutARouterIsReportedAndTheEditorCarriesOn) {
  CTestDocument *ptd = MakeDocument(FALSE);
  CRecordingEditor *pre = memNew<CRecordingEditor>();
  // The counter must exist before Activate, so that a report made there is counted too.
  CCodeGuardCounter cgc;
  pre->Activate(ptd, nullptr);
  EXPECT_EQ(pre->be_ulEditorFlags, ULONG(EF_ACTIVE));
  // The editor's own router exists but is attached to nothing, as the panel had no router to take
  // it.
  EXPECT_EQ(pre->be_pcrCommandRouter->cr_pcrTarget, nullptr);
  pre->Deactivate(ptd, nullptr);
  EXPECT_EQ(pre->be_ulEditorFlags, 0u);
  EXPECT_EQ(edtJournal(), (Strings{"OnActivate", "msg Message.EditorActivated", "OnDeactivate",
                                   "msg Message.EditorDeactivated"}));
  // At least one report is asked for; how many there are is left open.
  EXPECT_GE(cgc.Count(), 1);
  memDeleteObject(pre);
}

// The flag is set before OnSetAsPrimary and cleared only after OnUnsetAsPrimary, so code in either
// hook can rely on it. The recording editor stores the flags it sees inside each hook, since
// afterwards only the final 0 could be read.
TEST_F(BaseEditor, ThePrimaryFlagIsSetInsideBothPrimaryHooks) {
  CTestDocument *ptd = MakeDocument(FALSE);
  CRecordingEditor *pre = memNew<CRecordingEditor>();
  pre->SetAsPrimary(ptd);
  EXPECT_EQ(pre->re_ulFlagsInSetAsPrimary, ULONG(EF_PRIMARY));
  pre->UnsetAsPrimary(ptd);
  EXPECT_EQ(pre->re_ulFlagsInUnsetAsPrimary, ULONG(EF_PRIMARY));
  EXPECT_EQ(pre->be_ulEditorFlags, 0u);
  memDeleteObject(pre);
}

// Starting the tool is tied to the editor's first SetAsCurrent, not to its document being the
// current one.
TEST_F(BaseEditor, TheDefaultToolStartsOnTheFirstSetAsCurrentOnlyAndInTheEditorsOwnHandler) {
  struct Case {
    const char *strWhat;
    const char *strDefault;
    BOOL bCurrentDocument; // whether the editor's panel is the current document
    INDEX ctTools;         // tools made over three SetAsCurrent
  };
  const Case acase[] = {
      {"a default tool in the current document", "Tool.A", TRUE, 1},
      {"a default tool in a panel in the background", "Tool.A", FALSE, 1},
      {"no default tool", "", TRUE, 0},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strWhat);
    CTestDocument *ptd = MakeDocument(FALSE);
    CRecordingEditor *pre = edtNewEditorWithTools();
    pre->re_idDefaultTool = IDENT(c.strDefault);
    // In the background case another editor is current, which must not receive the tool.
    CRecordingEditor *preOther = edtNewEditorWithTools();
    // The other editor is made current first; only a case with bCurrentDocument then puts the
    // tested editor in its place.
    MakeCurrent(MakeDocument(FALSE), preOther);
    if (c.bCurrentDocument) MakeCurrent(ptd, pre);
    // Three rounds tell a tool made once from a tool made each time: a count of 3 would mean that
    // the later rounds started it again.
    for (INDEX i = 0; i < 3; i++) {
      pre->SetAsCurrent(ptd, nullptr, nullptr);
      // The flag is set even in the case without a default tool, so it records that the first
      // round happened, not that a tool was made.
      EXPECT_EQ(pre->be_ulEditorFlags, ULONG(EF_INITIALIZED));
      pre->UnsetAsCurrent(ptd, nullptr);
    }
    CToolsHandler &th = pre->re_prhHolder->tho_thHandler;
    // The count covers the tools of both editors, so a tool started in the wrong handler is
    // counted as well; the check on the other editor's handler tells the two apart.
    EXPECT_EQ(edtLiveToolCount(), c.ctTools);
    EXPECT_EQ(th.th_ptlDefaultTool != nullptr, c.ctTools == 1);
    EXPECT_EQ(preOther->re_prhHolder->tho_thHandler.th_ptlDefaultTool, nullptr);
    memDeleteObject(pre);
    memDeleteObject(preOther);
    // Deleting the editors must take their tools along, which also lets the next case count from
    // zero.
    EXPECT_EQ(edtLiveToolCount(), 0);
  }
}

// Removal does not keep the order of the views, so an index into the array does not stay valid
// across RemoveView; look a view up by its control instead.
TEST_F(BaseEditor, EditorViewsAreFoundByTheirControlAndRemovingOneMovesTheLastIntoItsPlace) {
  CRecordingEditor *pre = memNew<CRecordingEditor>();
  CBaseControl *apbc[3] = {MakeViewControl(), MakeViewControl(), MakeViewControl()};
  CBaseControl *pbcStranger = MakeViewControl();
  CBaseEditorView *apbev[3];
  for (INDEX i = 0; i < 3; i++) {
    apbev[i] = pre->AddView(apbc[i], nullptr, 0);
    ASSERT_NE(apbev[i], nullptr);
    EXPECT_EQ(apbev[i]->bev_pbcView, apbc[i]);
    EXPECT_EQ(apbev[i]->bev_pbeEditor, pre);
  }
  EXPECT_EQ(pre->FindEditorView(apbc[1]), apbev[1]);
  EXPECT_EQ(pre->FindEditorView(pbcStranger), nullptr);
  // Removing a control that has no view here is allowed and changes nothing.
  pre->RemoveView(pbcStranger);
  EXPECT_EQ(pre->be_abevEditorViews.Count(), 3);
  // With views 0, 1 and 2 stored, removing the first moves the last into slot 0, so the array
  // becomes 2, 1 and its count drops from 3 to 2.
  pre->RemoveView(apbc[0]);
  ASSERT_EQ(pre->be_abevEditorViews.Count(), 2);
  EXPECT_EQ(pre->be_abevEditorViews[0], apbev[2]);
  EXPECT_EQ(pre->be_abevEditorViews[1], apbev[1]);
  EXPECT_EQ(pre->FindEditorView(apbc[0]), nullptr);
  // The editor takes the views it still has with it.
  memDeleteObject(pre);
}

// Whatever is wrong with the stored data, the view itself is still made; it just has no settings.
TEST_F(BaseEditor, AViewTakesSettingsOnlyFromAStoredViewThatHasSettingsOfItsKind) {
  CViewConfiguration vc;
  vc.vc_asvdViews.Push(CStoredViewData());
  vc.vc_asvdViews.Push(CStoredViewData());
  CBaseEditorViewSettings *pbevsStored = memNew<CBaseEditorViewSettings>();
  // Only stored view 0 gets settings, so index 1 is a view that exists but has nothing of this
  // kind to offer.
  AddStoredEditorViewSettings(&vc, 0, IDENT("Base editor view settings"), pbevsStored);
  CRecordingEditor *pre = memNew<CRecordingEditor>();
  struct Case {
    const char *strWhat;
    CViewConfiguration *pvc;
    INDEX iView;
    BOOL bSettings;
  };
  // Two views are stored, so index 2 is the first one out of range. The last row pairs a valid
  // index with a null configuration.
  const Case acase[] = {
      {"a stored view with settings of the kind", &vc, 0, TRUE},
      {"a stored view without them", &vc, 1, FALSE},
      {"an index past the stored views", &vc, 2, FALSE},
      {"a negative index", &vc, -1, FALSE},
      {"no configuration", nullptr, 0, FALSE},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strWhat);
    // The cases share one editor, so its views add up to five, each on a control of its own.
    CBaseEditorView *pbev = pre->AddView(MakeViewControl(), c.pvc, c.iView);
    ASSERT_NE(pbev, nullptr);
    EXPECT_EQ(pbev->bev_pbevsSettings != nullptr, c.bSettings);
    // The view's settings are its own, never the stored object.
    EXPECT_NE(pbev->bev_pbevsSettings, pbevsStored);
  }
  memDeleteObject(pre);
}

TEST_F(BaseEditor, TheCurrentEditorIsTheCurrentDocumentsAndNullWithoutOne) {
  EXPECT_EQ(guiGetCurrentEditor(), nullptr);
  CTestDocument *ptd = MakeDocument(FALSE);
  // A current document without an editor must give null just as having no current document does.
  MakeCurrent(ptd, nullptr);
  EXPECT_EQ(guiGetCurrentEditor(), nullptr);
  EXPECT_EQ(guiGetCurrentToolsHolder(), nullptr);
  CRecordingEditor *pre = edtNewEditorWithTools();
  MakeCurrent(ptd, pre);
  EXPECT_EQ(edGetActiveEditor(), pre);
  EXPECT_EQ(guiGetCurrentToolsHolder(), pre->re_prhHolder);
  memDeleteObject(pre);
  // The document still points at the deleted editor, so the pointer is cleared before anything can
  // ask for the current editor again.
  ptd->td_pbeCurrent = nullptr;
}

// Three values end up sharing one tool and exactly one of them may delete it: a copy gets the
// pointer without the owned flag, and a move takes the flag away from its source.
TEST_F(BaseEditor, EditorDataOwnsItsValueOnlyWhenItSaysSoAndHandsThatOverOnAMove) {
  {
    CEditorData ed;
    ed.ed_mpValue = CMetaPointer(CTestTool::md_pdtClassType, CToolsHandler::CreateTool(IDENT("Tool.A")));
    ed.ed_ulFlags = CEditorData::EDF_OWNED;
    CEditorData edCopy(ed);
    EXPECT_EQ(edCopy.ed_ulFlags, 0u);
    EXPECT_EQ(edCopy.ed_mpValue.mp_pObject, ed.ed_mpValue.mp_pObject);
    CEditorData edMoved(std::move(ed));
    EXPECT_EQ(edMoved.ed_ulFlags, CEditorData::EDF_OWNED);
    // Reading the moved-from value is intended: it must have lost the flag, or the tool would be
    // deleted twice at the end of the block.
    EXPECT_EQ(ed.ed_ulFlags, 0u);
    EXPECT_EQ(edtLiveToolCount(), 1);
  }
  EXPECT_EQ(edtLiveToolCount(), 0);
  CTool *ptl = CToolsHandler::CreateTool(IDENT("Tool.A"));
  {
    CEditorData ed;
    // The owned flag is left unset here, so the tool outlives the value and the test has to delete
    // it itself.
    ed.ed_mpValue = CMetaPointer(CTestTool::md_pdtClassType, ptl);
  }
  EXPECT_EQ(edtLiveToolCount(), 1);
  memDeleteObject(ptl);
}

} // namespace

namespace {

// An editor that uses the key 30 and has a handler of its own.
class CKeyEditor : public CRecordingEditor {
public:
  BOOL OnViewKeyboard(KeyboardEventType ket, INDEX iKey) override {
    // The key is noted before the answer is worked out, so refused keys are in the journal too.
    edtNote("OnViewKeyboard " + std::to_string(iKey));
    return ket == KET_DIRECT_KEY_PRESS && iKey == 30;
  }
};

TEST_F(BaseEditor, TheEditorsRouterServesItsHandlerAndHandsItsKeysToTheEditor) {
  CKeyEditor *pke = memNew<CKeyEditor>();
  CCommandHandler *pch = guiCreateCommandHandler(IDENT("CommandHandler.KeyEditor"));
  CCommandRouter *pcr = pke->GetCommandRouter();
  // The callbacks are called directly with the router's own data pointer. Null first and the
  // handler after the assignment shows that the editor is asked on each call, so a handler may be
  // set after the router was made.
  EXPECT_EQ(pcr->cr_pfnGetHandler(pcr->cr_pvData), nullptr);
  pke->be_pcmdhCommandHandler = pch;
  EXPECT_EQ(pcr->cr_pfnGetHandler(pcr->cr_pvData), pch);
  // The editor's answer comes back as the result: key 30 gives 1, key 31 gives 0, though both
  // reach the editor.
  EXPECT_EQ(pcr->cr_pfnOnKey(pcr->cr_pvData, KET_DIRECT_KEY_PRESS, 30, 0), 1);
  EXPECT_EQ(pcr->cr_pfnOnKey(pcr->cr_pvData, KET_DIRECT_KEY_PRESS, 31, 0), 0);
  EXPECT_EQ(edtJournal(), (Strings{"OnViewKeyboard 30", "OnViewKeyboard 31"}));
  memDeleteObject(pke);
}

TEST_F(BaseEditor, TheGuisStartRegistersThePageEditorsOfEditingKit) {
  CPreferenceSection *pps = guiFindPreferenceSection(guiFindPreferenceModule(IDENT("EditingKit")), IDENT("Editors"));
  ASSERT_NE(pps, nullptr);
  EXPECT_NE(guiGetEditorPreferences(), nullptr);
  // The cast brings both sides to the same base type, so the comparison asks whether they are one
  // object.
  EXPECT_EQ(static_cast<CBasePreferences *>(guiGetEditorPreferences()), pps->ps_pbpPreferences);
}

} // namespace

namespace {

TEST_F(BaseEditor, ThePrimaryProtocolOpensAndBlocksTheToolsSheetAndReleasingACurrentEditorSwitchesItsToolsOff) {
  CTestDocument *ptd = MakeDocument(FALSE);
  CRecordingEditor *pre = edtNewEditorWithTools();
  IHolderControl *phciSheet = MakeSheet();
  CToolsHandler &th = pre->re_prhHolder->tho_thHandler;
  th.th_hhciPropertySheet = phciSheet;
  const IDENT idState("BlockState.InaccessibleItem");
  // The editor was never primary, but UnsetAsPrimary is not guarded by a flag, so it can put the
  // sheet into its blocked state to begin with.
  pre->UnsetAsPrimary(ptd);
  EXPECT_TRUE(guiIsNodeBlocked(phciSheet->GetNode(), idState));
  pre->SetAsPrimary(ptd);
  EXPECT_FALSE(guiIsNodeBlocked(phciSheet->GetNode(), idState));

  // The tool is named only now, which is early enough because SetAsCurrent is called for the first
  // time on the next line.
  pre->re_idDefaultTool = IDENT("Tool.A");
  pre->SetAsCurrent(ptd, nullptr, nullptr);
  ASSERT_NE(th.th_ptlDefaultTool, nullptr);
  EXPECT_TRUE(th.th_ptlDefaultTool->tl_ulFlags & TLF_ACTIVE);
  edtJournal().clear();
  pre->ReleaseTools(ptd);
  // Releasing a current editor makes the holder leave the current state first, and that switches
  // the tool off. The tool is not deleted, so its flags can still be read below.
  EXPECT_EQ(edtJournal(), (Strings{"holder Release", "holder UnsetCurrent", "Tool.A OnDeactivate"}));
  EXPECT_FALSE(th.th_ptlDefaultTool->tl_ulFlags & TLF_ACTIVE);
  memDeleteObject(pre);
}

} // namespace

namespace {

TEST_F(BaseEditor, AnEditorThatTakesTheViewsRequestForATipOffersItsOwnTipAndOtherEventsOfferNone) {
  WriteBlankCursorSheet();
  CTestDocument *ptd = MakeDocument(FALSE);
  CRecordingEditor *pre = memNew<CRecordingEditor>();
  MakeCurrent(ptd, pre);
  InjectMouseButton(20, 20, HMB_LEFT, TRUE);
  InjectMouseButton(20, 20, HMB_LEFT, FALSE);
  // The editor took the press, and offered no tip for it.
  EXPECT_NE(std::find(edtJournal().begin(), edtJournal().end(), "OnViewMouse"), edtJournal().end());
  EXPECT_EQ(guiGetPendingInfoTip(), nullptr);
  edtJournal().clear();
  // One pixel of movement is enough to make the view ask for a tip; the steps that follow let the
  // request reach the editor.
  InjectMouseMove(21, 20);
  ASSERT_TRUE(StepUntilIdle());
  EXPECT_NE(std::find(edtJournal().begin(), edtJournal().end(), "OnViewMouse"), edtJournal().end());
  // The cast gives null both for no pending tip and for a tip of another kind, so one check covers
  // both.
  CEditorInfoTip *peit = dynamic_cast<CEditorInfoTip *>(guiGetPendingInfoTip());
  ASSERT_NE(peit, nullptr);
  EXPECT_EQ(peit->eit_hbeEditor.Get(), pre);
  // The document lets go of the editor before the delete, while the tip is kept to see how it
  // copes with an editor that is gone.
  ptd->td_pbeCurrent = nullptr;
  memDeleteObject(pre);
  // A tip whose editor went away makes nothing.
  EXPECT_EQ(peit->CreateInfoTip(), 0);
}

} // namespace

namespace {

// An editor with a scene selection (never looked into here) whose switch the test installs.
INDEX g_iSelection = 0;
class CSelectingEditor : public CRecordingEditor {
public:
  // The address of the integer serves only as a unique pointer value to compare; reading a
  // selection through it would be invalid.
  CSceneSelection *GetSceneSelection() override { return reinterpret_cast<CSceneSelection *>(&g_iSelection); }
};
// A wrong pointer adds a suffix to the entry, so the journal comparison also checks which
// selection was switched.
void NoteSelectionSwitch(CSceneSelection *pss, BOOL bActive) {
  edtNote(std::string(bActive ? "selection on" : "selection off") +
          (pss == reinterpret_cast<CSceneSelection *>(&g_iSelection) ? "" : " (another selection)"));
}

TEST_F(BaseEditor, TheSceneSelectionFollowsTheEditorsActivation) {
  CTestDocument *ptd = MakeDocument(TRUE);
  CSelectingEditor *pse = memNew<CSelectingEditor>();
  // The switch is global, so the old one is kept and put back at the end for the tests that run
  // after this one.
  const FSceneSelectionSwitch pfOld = edSetSceneSelectionSwitch(&NoteSelectionSwitch);
  pse->Activate(ptd, nullptr);
  pse->Deactivate(ptd, nullptr);
  // The selection goes on after OnActivate and off before OnDeactivate, so it is on only between
  // the two hooks; the messages still come last.
  EXPECT_EQ(edtJournal(), (Strings{"OnActivate", "selection on", "msg Message.EditorActivated", "selection off",
                                   "OnDeactivate", "msg Message.EditorDeactivated"}));
  edSetSceneSelectionSwitch(pfOld);
  memDeleteObject(pse);
}

} // namespace
