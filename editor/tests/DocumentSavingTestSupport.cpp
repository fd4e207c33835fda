/*
 * Answers modal dialogs from an idle callback, so that a test can call code that blocks in a modal
 * loop and still get past it. SetUp starts the GUI with an MDI panel and wraps the document hooks;
 * MakeDocument puts documents into that panel, and the fake ones journal what is asked of them.
 * Answer and AnswerBoxes load a script and register RunStep, which notes each new dialog or box
 * and plays its answer as injected input. A test loads its answers before the call that opens the
 * dialog, since that call does not return until the dialog ends.
 */
#include "editor/tests/DocumentSavingTestSupport.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/platform/MessagePump.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "core/resources/Handle.h"
#include "editor/ResolveCandidatesDlg.h"
#include "gui/advanced/TreeGridControl.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/WindowAugment.h"
#include "gui/controls/ButtonControl.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiEnvironment.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/RootNode.h"
#include "gui/dialogs/MessageBox.h"
#include "gui/panels/MDIPanel.h"
#include "editor/tests/EditorTestHelpers.h"

#include <gtest/gtest.h>

// The same name is passed to mdRunRegistrations in SetUp; change both together.
MD_MODULE("SavingTest");

MD_BEGIN_CLASS(CSvFakeDocument, CDocumentPanel, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// Passes the dialog gets to lay itself out before a step, and passes a step's input gets to take effect.
constexpr INDEX SETTLE_PASSES = 3;
// Passes after the last step before the dialog counts as stuck.
constexpr INDEX STUCK_PASSES = 60;

CGuiObject *CreateFake() { return memNew<CSvFakeDocument>(); }
IGuiObject *CreateFakeInterface() {
  return memNew<IDocumentPanel>();
}

// Goes depth first and appends, so a button comes before any buttons inside it and earlier
// contents of apbtc stay. The starting node itself is not tested.
void CollectButtons(CGuiNode *pgn, std::vector<CButtonControl *> &apbtc) {
  CStaticStackArray<CGuiNode *> apgn;
  guiGetChildren(pgn, apgn);
  for (INDEX i = 0; i < apgn.Count(); i++) {
    if (guiIsOfClass(apgn[i], CButtonControl::md_pdtClassType)) apbtc.push_back(static_cast<CButtonControl *>(apgn[i]));
    CollectButtons(apgn[i], apbtc);
  }
}

// The document hooks the GUI had; the test's own note the editor stepping aside and call them.
CDocumentHooks &OldHooks() {
  // Static because the hooks are plain functions that get only the node and so have no way to
  // reach the fixture.
  static CDocumentHooks s_dh;
  return s_dh;
}
void NoteCall(CGuiNode *pgn, const char *strCall) {
  // Other document panels fail the cast and are not journalled, but their call still goes on to
  // the former hook.
  if (CSvFakeDocument *pfd = dynamic_cast<CSvFakeDocument *>(pgn)) pfd->fd_astrCalls.push_back(strCall);
}
void NoteSuspend(CGuiNode *pgn) {
  NoteCall(pgn, "suspend");
  if (OldHooks().dh_pfSuspendEditor != nullptr) OldHooks().dh_pfSuspendEditor(pgn);
}
void NoteResume(CGuiNode *pgn) {
  NoteCall(pgn, "resume");
  if (OldHooks().dh_pfResumeEditor != nullptr) OldHooks().dh_pfResumeEditor(pgn);
}

// Notes the root rows only, in list order. A host without a caption augment leaves the caption
// empty, and a missing list leaves the rows empty.
CSvSeenDialog SeeDialog(CResolveCandidatesDlg *prcd) {
  CSvSeenDialog sd;
  if (ICaptionAugment *pica = ICaptionAugment::Find(prcd->GetHost())) sd.sd_strCaption = pica->GetCaption().ConstData();
  CTreeGridControl *ptgc = prcd->GetCandidateList();
  if (ptgc == nullptr) return sd;
  const INDEX iColumn = ptgc->GetColumnIndex(IDENT("Column.CandidateName"));
  for (CTreeGridNode *ptgn = tgnFirstOf(ptgc->tgc_lhRoots); ptgn != nullptr; ptgn = ptgn->Next()) {
    sd.sd_astrRows.push_back(ptgc->GetNodeText(ptgn, iColumn).ConstData());
  }
  return sd;
}

} // namespace

void CSvFakeDocument::CollectSavingCandidates(DocumentCollectMethod dcm, CDynamicContainer<CSavingCandidate> &cscOut) {
  fd_astrCalls.push_back("collect " + std::to_string(INDEX(dcm)));
  for (const CSvFakeFile &ff : fd_afiles) {
    // Made anew from fd_afiles on each call, so flags or ticks changed on one collection's
    // candidates do not show up in the next.
    CSavingCandidate *psc = memNew<CSavingCandidate>();
    psc->sc_strFileName = ff.ff_strName.c_str();
    psc->sc_ulFlags = ff.ff_ulFlags;
    psc->sc_bSaveCandidate = ff.ff_bTicked;
    cscOut.Add(psc);
  }
}

// Candidates a and b give the one entry "save a b", and an empty array gives a bare "save". Each
// candidate's sc_bSaved gets the same answer that is returned, so a refusal leaves none marked as
// saved.
BOOL CSvFakeDocument::SaveCandidates(const CStaticStackArray<CSavingCandidate *> &apsc) {
  std::string str = "save";
  for (CSavingCandidate *psc : apsc) {
    str += std::string(" ") + psc->sc_strFileName.ConstData();
    psc->sc_bSaved = fd_bSaveAnswer;
  }
  fd_astrCalls.push_back(str);
  return fd_bSaveAnswer;
}

void CSvFakeDocument::ResolveCandidate(CSavingCandidate *psc) {
  fd_astrCalls.push_back(std::string("resolve ") + psc->sc_strFileName.ConstData());
  // A function set by the test replaces the default entirely: if the flags are to be cleared, it
  // has to do that itself.
  if (fd_fResolve) {
    fd_fResolve(psc);
  } else {
    psc->sc_ulFlags = 0;
  }
}

void CSavingFixture::SetUp() {
  CGuiTestFixture::SetUp();
  // SetUp runs for each test, but the static initialiser runs the registrations once per process.
  static const bool s_bRegistered = [] {
    mdRunRegistrations("SavingTest");
    return true;
  }();
  (void)s_bRegistered;
  WriteBlankCursorSheet();
  StartEngineGui(640, 480);
  sv_ptf = std::make_unique<CTestFont>("Font.Default_Normal");
  if (guiFindObjectKind(IDENT("SavingTest.Document")) == nullptr) {
    guiRegisterObjectKind(IDENT("SavingTest.Document"), IDENT("Document.Base"), &CreateFake, &CreateFakeInterface,
                          &InitializeNothing, nullptr, &ClassInitNothing);
  }
  // Setting empty hooks is the way to get the old ones back. The copy then keeps every other hook
  // as it was. TearDown has to restore them: otherwise the next SetUp would save the wrappers as
  // the old hooks, and NoteSuspend would call itself without end.
  OldHooks() = guiSetDocumentHooks(CDocumentHooks());
  CDocumentHooks dh = OldHooks();
  dh.dh_pfSuspendEditor = &NoteSuspend;
  dh.dh_pfResumeEditor = &NoteResume;
  guiSetDocumentHooks(dh);
  sv_pimdi = guiCreateMDIPanel(guiGetNodeInterface(guiGetRootNode()), CGNodeRect(Box2l{0, 0, 640, 480}),
                               IDENT("MDI"));
  ASSERT_NE(sv_pimdi, nullptr);
  guiSetMDIPanel(sv_pimdi);
}

void CSavingFixture::TearDown() {
  // Goes first because the callback holds a pointer to this fixture, which must not be used once
  // the test is over.
  guiRemoveIdleCallback(&RunStep, this);
  guiSetMDIPanel(nullptr);
  guiSetDocumentHooks(OldHooks());
  StopEngineGui();
  sv_ptf.reset();
  CGuiTestFixture::TearDown();
}

// Parent, name and box are set between pre-initialising and initialising the node, and the panel's
// own Initialize comes last, on the completed object. An unknown kind fails the test and returns
// null. The kind must create a CDocumentPanel, as the final cast is unchecked.
CDocumentPanel *CSavingFixture::MakeDocument(IDENT idKind, const char *strName) {
  IGuiObject *pgoi = guiCreateObject(idKind);
  EXPECT_NE(pgoi, nullptr) << idKind.ConstData();
  if (pgoi == nullptr) return nullptr;
  guiInitializeObject(pgoi);
  CGuiNode *pgn = static_cast<IGuiNode *>(pgoi)->GetNode();
  guiPreInitializeNode(pgn);
  guiSetParent(pgn, sv_pimdi->GetNode());
  guiSetNodeIdent(pgn, IDENT(strName));
  guiSetRelativeBox(pgn, Box2l{10, 10, 210, 160});
  guiInitializeNode(pgn);
  guiCompleteObject(pgoi);
  IDocumentPanel *pidp = guiGetDocumentPanel(pgn);
  EXPECT_NE(pidp, nullptr);
  if (pidp != nullptr) {
    EXPECT_TRUE(pidp->Initialize());
  }
  return static_cast<CDocumentPanel *>(pgn);
}

CSvFakeDocument *CSavingFixture::MakeFakeDocument(const char *strName) {
  return static_cast<CSvFakeDocument *>(MakeDocument(IDENT("SavingTest.Document"), strName));
}

// The outer index is the appearance, the inner one the step: {{a, b}, {c}} plays a and b on the
// first dialog and c on the second. The seen list is cleared because its size gives the appearance
// index.
void CSavingFixture::Answer(std::vector<std::vector<FAnswer>> aafAnswers) {
  sv_aafAnswers = std::move(aafAnswers);
  sv_asdSeen.clear();
  sv_ulLastHost = 0;
  sv_iStep = 0;
  sv_ctPasses = 0;
  // Removed before it is added, so that a test calling both Answer and AnswerBoxes keeps a single
  // registration.
  guiRemoveIdleCallback(&RunStep, this);
  guiAddIdleCallback(&RunStep, this);
}

// Resets only the state of the boxes, so it can be combined with Answer in either order.
void CSavingFixture::AnswerBoxes(std::vector<std::string> astrButtons) {
  sv_astrBoxAnswers = std::move(astrButtons);
  sv_astrBoxTexts.clear();
  sv_ulLastBox = 0;
  sv_ctBoxPasses = 0;
  guiRemoveIdleCallback(&RunStep, this);
  guiAddIdleCallback(&RunStep, this);
}

void CSavingFixture::RunStep(void *pArgument) {
  CSavingFixture *psf = static_cast<CSavingFixture *>(pArgument);
  // A box runs over everything else: it is answered first.
  CMessageBoxDlg *pmbd = guiGetRunningMessageBox();
  CGuiNode *pgnBox = pmbd != nullptr ? pmbd->GetHost() : nullptr;
  if (pgnBox != nullptr) {
    // Compared by handle, since a later box may be allocated at the address of an earlier one.
    const ULONG ulBox = Handle<CGuiNode>(pgnBox).GetHandle();
    if (ulBox != psf->sv_ulLastBox) {
      psf->sv_ulLastBox = ulBox;
      psf->sv_ctBoxPasses = 0;
      psf->sv_astrBoxTexts.push_back(pmbd->mbd_strText.ConstData());
    }
    const size_t iBox = psf->sv_astrBoxTexts.size() - 1;
    // Equality makes the answer happen once, on pass 3. The count runs on from there, so a box
    // still open on pass 61 is reported and ended.
    if (++psf->sv_ctBoxPasses == SETTLE_PASSES) {
      if (iBox < psf->sv_astrBoxAnswers.size()) {
        std::vector<CButtonControl *> apbtc;
        CollectButtons(pgnBox, apbtc);
        CButtonControl *pbtcAnswer = nullptr;
        for (CButtonControl *pbtc : apbtc) {
          if (pbtc->GetCaption() == psf->sv_astrBoxAnswers[iBox].c_str()) pbtcAnswer = pbtc;
        }
        // With no such button nothing is clicked, and the box stays until the stuck branch ends
        // it.
        EXPECT_NE(pbtcAnswer, nullptr) << psf->sv_astrBoxAnswers[iBox];
        if (pbtcAnswer != nullptr) Click(pbtcAnswer);
      } else {
        ADD_FAILURE() << "an unexpected box: " << psf->sv_astrBoxTexts.back();
        PostKey(pgnBox, SVT_SC_ESCAPE);
      }
    } else if (psf->sv_ctBoxPasses > STUCK_PASSES) {
      ADD_FAILURE() << "the box did not end";
      pmbd->EndModal();
      pmbd->Destroy();
    }
    sysWakeMessageLoop();
    return;
  }
  CResolveCandidatesDlg *prcd = guiGetResolveCandidatesDlg();
  CGuiNode *pgnHost = prcd != nullptr ? prcd->GetHost() : nullptr;
  if (pgnHost != nullptr) {
    const ULONG ulHost = Handle<CGuiNode>(pgnHost).GetHandle();
    if (ulHost != psf->sv_ulLastHost) {
      psf->sv_ulLastHost = ulHost;
      psf->sv_iStep = 0;
      psf->sv_ctPasses = 0;
      psf->sv_asdSeen.push_back(SeeDialog(prcd));
    }
    const size_t iAppearance = psf->sv_asdSeen.size() - 1;
    const std::vector<FAnswer> *pafSteps =
        iAppearance < psf->sv_aafAnswers.size() ? &psf->sv_aafAnswers[iAppearance] : nullptr;
    psf->sv_ctPasses++;
    if (pafSteps == nullptr) {
      ADD_FAILURE() << "an unexpected dialog: " << psf->sv_asdSeen.back().sd_strCaption;
      prcd->rcd_iResult = RCR_CANCEL;
      prcd->Close();
    } else if (psf->sv_iStep < pafSteps->size()) {
      if (psf->sv_ctPasses >= SETTLE_PASSES) {
        // Count and step index both move on before the step's body runs, so a nested loop inside
        // it finds the next step, not the same one. Steps thus run on passes 3, 6 and so on, and
        // the stuck count starts from the last. A step must not call Answer, which would replace
        // the vector holding the running function.
        psf->sv_ctPasses = 0;
        (*pafSteps)[psf->sv_iStep++](*psf, prcd);
      }
    } else if (psf->sv_ctPasses > STUCK_PASSES) {
      ADD_FAILURE() << "the dialog did not end";
      prcd->rcd_iResult = RCR_CANCEL;
      prcd->Close();
    }
  }
  // Also wakes the loop when nothing is open, so that passes keep coming until a dialog appears.
  sysWakeMessageLoop();
}

// Aims at the middle of the node: a window box from (100, 40) to (180, 60) is clicked at (140,
// 50). A failed assertion returns from here only, and the calling step goes on.
void CSavingFixture::Click(CGuiNode *pgn) {
  ASSERT_NE(pgn, nullptr);
  CSystemWindow *psw = guiFindNodeWindow(pgn);
  ASSERT_NE(psw, nullptr);
  const Box2l box = guiGetNodeWindowBox(pgn);
  const Vector2l v = {(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
  CWindowBackend &wb = sysGetWindowBackend();
  wb.InjectMouseMove(psw->sw_hwHandle, v);
  wb.InjectMouseButton(psw->sw_hwHandle, v, HMB_LEFT, TRUE);
  wb.InjectMouseButton(psw->sw_hwHandle, v, HMB_LEFT, FALSE);
}

void CSavingFixture::PostKey(CGuiNode *pgnInWindow, INDEX iScanCode) {
  CSystemWindow *psw = guiFindNodeWindow(pgnInWindow);
  ASSERT_NE(psw, nullptr);
  sysGetWindowBackend().InjectKey(psw->sw_hwHandle, iScanCode, TRUE);
  sysGetWindowBackend().InjectKey(psw->sw_hwHandle, iScanCode, FALSE);
}

// The caption must match exactly, ampersand included. Without a match the test fails and null is
// returned, which Click then rejects.
CButtonControl *CSavingFixture::Button(CResolveCandidatesDlg *prcd, const char *strCaption) {
  std::vector<CButtonControl *> apbtc;
  CollectButtons(prcd->GetHost(), apbtc);
  for (CButtonControl *pbtc : apbtc) {
    if (pbtc->GetCaption() == strCaption) return pbtc;
  }
  ADD_FAILURE() << "no button " << strCaption;
  return nullptr;
}

// The button is looked up when the step runs, as no dialog exists yet when the answers are built.
// Only the pointer is captured, so the caption must outlive the script, as a literal does.
CSavingFixture::FAnswer CSavingFixture::Press(const char *strCaption) {
  return [strCaption](CSavingFixture &, CResolveCandidatesDlg *prcd) { Click(Button(prcd, strCaption)); };
}
