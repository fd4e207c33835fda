// Saving and closing documents with a fake document: when the resolve-candidates dialog comes and what each
// answer does, the resolve loop, quiet saves, a failed save stopping a close, every document in order, and the
// panel's commands and hooks that run it.

#include "editor/tests/DocumentSavingTestSupport.h"

#include "core/base/Memory.h"
#include "core/testing/LogWatch.h"
#include "editor/ResolveCandidatesDlg.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/MDIPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;
// These are compared with the captions the dialogs really showed. The tests of the named forms
// don't pass them in, so the text must match the program's own letter by letter.
constexpr const char *RESOLVE_CAPTION = "Following files must be resolved before continuing...";
constexpr const char *CLOSE_CAPTION = "Save changes to following files?";

class DocumentSaving : public CSavingFixture {};

TEST_F(DocumentSaving, EachRoadShowsTheDialogOnlyWhenItMustAndSavesWhatTheAnswerSays) {
  // Stands for a resolution after which the user no longer wants the file saved.
  const auto Untick = [](CSavingCandidate *psc) { psc->sc_bSaveCandidate = FALSE; };
  // Leaves the candidate as it is, so its flag survives the resolution and the file still needs a
  // decision.
  const auto KeepFlagged = [](CSavingCandidate *) {};
  struct Case {
    const char *strName;
    DocumentCollectMethod dcm;
    BOOL bAsk;
    std::vector<CSvFakeFile> afiles;
    std::function<void(CSavingCandidate *)> fResolve;
    // The outer list has one entry for each dialog, in the order they come; the inner one holds
    // the actions performed in that dialog. An empty outer list means that no dialog is expected.
    std::vector<std::vector<FAnswer>> aafAnswers;
    BOOL bResult;
    // The fake document's log in full. The number after "collect" is the method: 0 for save, 1 for
    // save as, 2 for close. A save is always framed by "suspend" and "resume".
    Calls astrCalls;
    std::vector<std::string> astrCaptions; // of each dialog that came
  };
  // The unticking row shows the loop: Yes resolves a, which unticks it, so nothing is left to save
  // and the dialog returns; No then ends with TRUE and no save. The quiet row writes a, leaves the
  // flagged b and the unticked c, and answers FALSE because not everything was written.
  const Case acase[] = {
      {"a clean save asks nothing", DCM_SAVE, TRUE, {{"a"}}, nullptr, {}, TRUE,
       {"collect 0", "suspend", "save a", "resume"}, {}},
      {"a close always asks; Yes saves", DCM_CLOSE, TRUE, {{"a"}}, nullptr, {{Press("&Yes")}}, TRUE,
       {"collect 2", "suspend", "save a", "resume"}, {CLOSE_CAPTION}},
      {"No saves nothing and goes on", DCM_CLOSE, TRUE, {{"a"}}, nullptr, {{Press("&No")}}, TRUE, {"collect 2"},
       {CLOSE_CAPTION}},
      {"Cancel saves nothing and stops", DCM_CLOSE, TRUE, {{"a"}}, nullptr, {{Press("Cancel")}}, FALSE,
       {"collect 2"}, {CLOSE_CAPTION}},
      {"Escape is Cancel", DCM_CLOSE, TRUE, {{"a"}}, nullptr,
       {{[](CSavingFixture &, CResolveCandidatesDlg *prcd) { PostKey(prcd->GetHost(), SVT_SC_ESCAPE); }}}, FALSE,
       {"collect 2"}, {CLOSE_CAPTION}},
      {"Enter saves the ticked files", DCM_CLOSE, TRUE, {{"a"}, {"b", 0, FALSE}}, nullptr,
       {{[](CSavingFixture &, CResolveCandidatesDlg *prcd) { PostKey(prcd->GetHost(), SVT_SC_ENTER); }}}, TRUE,
       {"collect 2", "suspend", "save a", "resume"}, {CLOSE_CAPTION}},
      {"a save with a flagged file asks, resolves, then saves", DCM_SAVE, TRUE, {{"a", SCF_EXTCHANGED}, {"b"}},
       nullptr, {{Press("&Yes")}}, TRUE, {"collect 0", "resolve a", "suspend", "save a b", "resume"},
       {RESOLVE_CAPTION}},
      {"save as resolves before any dialog", DCM_SAVEAS, TRUE, {{"a", SCF_UNNAMED}}, nullptr, {}, TRUE,
       {"collect 1", "resolve a", "suspend", "save a", "resume"}, {}},
      {"a file still flagged after save as brings the dialog", DCM_SAVEAS, TRUE, {{"a", SCF_UNNAMED}}, KeepFlagged,
       {{Press("Cancel")}}, FALSE, {"collect 1", "resolve a"}, {RESOLVE_CAPTION}},
      {"a resolution that unticks every file brings the dialog back", DCM_CLOSE, TRUE, {{"a", SCF_READONLY}},
       Untick, {{Press("&Yes")}, {Press("&No")}}, TRUE, {"collect 2", "resolve a"}, {CLOSE_CAPTION, CLOSE_CAPTION}},
      {"a quiet save writes the unflagged files only and says so", DCM_SAVE, FALSE,
       {{"a"}, {"b", SCF_READONLY}, {"c", SCF_EXTCHANGED, FALSE}}, nullptr, {}, FALSE,
       {"collect 0", "suspend", "save a", "resume"}, {}},
      {"nothing to collect goes on at once", DCM_CLOSE, TRUE, {}, nullptr, {}, TRUE, {"collect 2"}, {}},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    CSvFakeDocument *pfd = MakeFakeDocument("Doc");
    pfd->fd_afiles = c.afiles;
    pfd->fd_fResolve = c.fResolve;
    // Answers are queued before the call because the dialogs open and close inside it.
    Answer(c.aafAnswers);
    const BOOL bResult = guiResolveAndSaveDocuments(guiGetDocumentPanel(pfd), c.dcm,
                                                    c.dcm == DCM_CLOSE ? CLOSE_CAPTION : RESOLVE_CAPTION, c.bAsk);
    EXPECT_EQ(bResult, c.bResult);
    EXPECT_EQ(pfd->fd_astrCalls, c.astrCalls);
    std::vector<std::string> astrCaptions;
    for (const CSvSeenDialog &sd : sv_asdSeen) astrCaptions.push_back(sd.sd_strCaption);
    EXPECT_EQ(astrCaptions, c.astrCaptions);
    // Whatever the answer was, no dialog may stay open after the call.
    EXPECT_EQ(guiGetResolveCandidatesDlg(), nullptr);
    // Each case gets its own document. The old one is destroyed, and the GUI runs until idle, so
    // that the next case starts without it.
    guiDestroyNode(pfd);
    StepUntilIdle();
  }
}

TEST_F(DocumentSaving, TheFiveFormsCollectForTheirMethodAndAskAsNamed) {
  CSvFakeDocument *pfd = MakeFakeDocument("Doc");
  // The read-only flag forces a decision in every form. It makes the loud forms show a dialog, and
  // the quiet ones answer FALSE without one.
  pfd->fd_afiles = {{"a", SCF_READONLY}};
  IDocumentPanel *pidp = guiGetDocumentPanel(pfd);
  struct Case {
    const char *strName;
    std::function<BOOL()> fRun;
    const char *strCollect;
    std::vector<std::string> astrCaptions;
  };
  const Case acase[] = {
      {"save", [&] { return guiSaveDocument(pidp, FALSE); }, "collect 0", {RESOLVE_CAPTION}},
      {"quiet save", [&] { return guiSaveDocument(pidp, TRUE); }, "collect 0", {}},
      {"save as", [&] { return guiSaveDocumentAs(pidp); }, "collect 1", {RESOLVE_CAPTION}},
      {"close", [&] { return guiAllowDocumentClose(pidp); }, "collect 2", {CLOSE_CAPTION}},
      {"save all", [] { return guiSaveAllDocuments(FALSE); }, "collect 0", {RESOLVE_CAPTION}},
      {"quiet save all", [] { return guiSaveAllDocuments(TRUE); }, "collect 0", {}},
      {"close all", [] { return guiAllowCloseAllDocuments(); }, "collect 2", {CLOSE_CAPTION}},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    // One document serves all seven cases, so its log is emptied for each; otherwise entry 0 would
    // still come from the first.
    pfd->fd_astrCalls.clear();
    // The read-only file stays flagged: every dialog is cancelled, a quiet save leaves the file.
    pfd->fd_fResolve = [](CSavingCandidate *) {};
    std::vector<std::vector<FAnswer>> aafAnswers;
    // One Cancel for each expected dialog, and none for the quiet forms.
    for (size_t i = 0; i < c.astrCaptions.size(); i++) aafAnswers.push_back({Press("Cancel")});
    Answer(aafAnswers);
    EXPECT_FALSE(c.fRun());
    ASSERT_FALSE(pfd->fd_astrCalls.empty());
    // Only the first entry is compared, as the later ones differ: save as, for example, resolves
    // the file before its dialog.
    EXPECT_EQ(pfd->fd_astrCalls[0], c.strCollect);
    std::vector<std::string> astrCaptions;
    for (const CSvSeenDialog &sd : sv_asdSeen) astrCaptions.push_back(sd.sd_strCaption);
    EXPECT_EQ(astrCaptions, c.astrCaptions);
  }
}

TEST_F(DocumentSaving, AFailedSaveStopsTheCloseKeepsTheDocumentAndLogsTheFile) {
  CSvFakeDocument *pfd = MakeFakeDocument("Doc");
  pfd->fd_afiles = {{"Data/a.rsc"}};
  pfd->fd_bSaveAnswer = FALSE;
  // The second close deletes the document, after which only the handle can tell that it is gone.
  const Handle<CGuiNode> hDocument(pfd);
  CLogWatch lw;
  Answer({{Press("&Yes")}});
  // The user answers Yes, so the refusal comes from the failed save and not from the dialog.
  EXPECT_FALSE(guiRequestClose(pfd, FALSE));
  StepUntilIdle();
  ASSERT_NE(hDocument.Get(), nullptr);
  EXPECT_FALSE(CGuiObject::IsTerminating(pfd));
  EXPECT_EQ(lw.Count(CMT_ERROR, "'Data/a.rsc' was not saved."), 1);

  // Saved, the same close goes through.
  pfd->fd_bSaveAnswer = TRUE;
  // The answers are queued again because the second close asks anew; the earlier Yes is not
  // remembered.
  Answer({{Press("&Yes")}});
  EXPECT_TRUE(guiRequestClose(pfd, FALSE));
  StepUntilIdle();
  EXPECT_EQ(hDocument.Get(), nullptr);
}

TEST_F(DocumentSaving, AllDocumentsAreAskedInTheirOrderAndSavedPanelByPanel) {
  CSvFakeDocument *pfdA = MakeFakeDocument("A");
  CSvFakeDocument *pfdB = MakeFakeDocument("B");
  CSvFakeDocument *pfdClean = MakeFakeDocument("Clean");
  pfdA->fd_afiles = {{"a1"}, {"a2", SCF_UNNAMED}};
  pfdB->fd_afiles = {{"b1"}};
  // The document panels in the MDI panel's order are the dialog's rows in that order.
  CStaticStackArray<IDocumentPanel *> apidp;
  // The expected rows are built from the MDI panel's own list, so the test does not assume that it
  // matches the order of creation.
  sv_pimdi->GetDocuments(apidp);
  std::vector<std::string> astrExpected;
  for (INDEX i = 0; i < apidp.Count(); i++) {
    const std::string strName = guiGetNodeIdent(apidp[i]->GetNode()).ConstData();
    if (strName == "A") astrExpected.insert(astrExpected.end(), {"a1", "a2 [Unnamed]"});
    if (strName == "B") astrExpected.push_back("b1");
  }
  // Two files from A and one from B make 3. Any other size would mean that a panel is absent from
  // the list.
  ASSERT_EQ(astrExpected.size(), size_t(3));
  Answer({{Press("&Yes")}});
  EXPECT_TRUE(guiAllowCloseAllDocuments());
  // One dialog covers all documents. An unnamed file carries a suffix in its row, while the save
  // log has the plain name.
  ASSERT_EQ(sv_asdSeen.size(), size_t(1));
  EXPECT_EQ(sv_asdSeen[0].sd_astrRows, astrExpected);
  // Collecting comes first for the dialog, then a2 is resolved, and only then are the editors
  // suspended and both files written in one call.
  EXPECT_EQ(pfdA->fd_astrCalls, (Calls{"collect 2", "resolve a2", "suspend", "save a1 a2", "resume"}));
  EXPECT_EQ(pfdB->fd_astrCalls, (Calls{"collect 2", "suspend", "save b1", "resume"}));
  // A document with nothing to save is still stepped aside while the others are written.
  EXPECT_EQ(pfdClean->fd_astrCalls, (Calls{"collect 2", "suspend", "resume"}));
}

TEST_F(DocumentSaving, WithoutADocumentAreaNothingIsSavedAndTheAnswerIsNo) {
  CSvFakeDocument *pfd = MakeFakeDocument("Doc");
  pfd->fd_afiles = {{"a"}};
  guiSetMDIPanel(nullptr);
  CLogWatch lw;
  // Without an MDI panel there are no documents to go through, so even the collecting is skipped.
  EXPECT_FALSE(guiSaveAllDocuments(FALSE));
  EXPECT_TRUE(pfd->fd_astrCalls.empty());
  // One panel is collected, but its editors can't be stepped aside for the save.
  EXPECT_FALSE(guiSaveDocument(guiGetDocumentPanel(pfd), FALSE));
  EXPECT_EQ(pfd->fd_astrCalls, (Calls{"collect 0"}));
  // The watch covers both calls above, and together they may log this error only once.
  EXPECT_EQ(lw.Count(CMT_ERROR, "nothing was saved"), 1);
  // The fixture's panel is put back before the test ends, as it was taken away only for these
  // calls.
  guiSetMDIPanel(sv_pimdi);
}

TEST_F(DocumentSaving, TheMdiCloseAllAndTheSaveAllCommandRunTheQuestion) {
  CSvFakeDocument *pfd = MakeFakeDocument("Doc");
  pfd->fd_afiles = {{"a"}};
  // Cancel keeps every document.
  Answer({{Press("Cancel")}});
  // After Cancel the log ends with the collecting: no editor is suspended and no file is written.
  EXPECT_FALSE(guiAskToCloseAllDocuments());
  EXPECT_EQ(pfd->fd_astrCalls, (Calls{"collect 2"}));
  // The global command saves without a dialog when nothing needs a decision.
  pfd->fd_astrCalls.clear();
  Answer({});
  // The 1 shows that the command was found and handled. No answers are queued, so the save has to
  // get by without a dialog.
  EXPECT_EQ(guiExecuteCommand(IDENT("SaveAllDocuments")), 1);
  EXPECT_EQ(pfd->fd_astrCalls, (Calls{"collect 0", "suspend", "save a", "resume"}));
}

TEST_F(DocumentSaving, CtrlSSavesTheActiveDocumentAndCtrlShiftSAsksForANewName) {
  CSvFakeDocument *pfd = MakeFakeDocument("Doc");
  pfd->fd_afiles = {{"a"}};
  INDEX ctSavedEvents = 0;
  // The counter's address is the context handed to the callback, which adds one for each saved
  // event.
  guiSubscribeEvent(pfd, IDENT("Message.DocumentSaved"), &ctSavedEvents,
                    [](void *pContext, CGuiObject *) -> INDEX {
                      (*static_cast<INDEX *>(pContext))++;
                      return 1;
                    },
                    "DocumentSavingTest");
  // The keys are not aimed at a particular node, so the document has to be active before they are
  // pressed.
  IActivationAugment::Find(pfd)->Activate(IDENT("ActivationGroup.ActivePanel"));
  ASSERT_TRUE(StepUntilIdle());
  Answer({});
  PressKeys({SVT_SC_CTRL, SVT_SC_S});
  StepUntilIdle();
  EXPECT_EQ(pfd->fd_astrCalls, (Calls{"collect 0", "suspend", "save a", "resume"}));
  EXPECT_EQ(ctSavedEvents, 1);

  pfd->fd_astrCalls.clear();
  PressKeys({SVT_SC_CTRL, SVT_SC_SHIFT, SVT_SC_S});
  StepUntilIdle();
  // Shift changes only the method, from 0 to 1. The file has no flag, so no resolve step comes
  // before the save.
  EXPECT_EQ(pfd->fd_astrCalls, (Calls{"collect 1", "suspend", "save a", "resume"}));
  // The counter is not reset between the two saves, so 2 means one event for each.
  EXPECT_EQ(ctSavedEvents, 2);
}

} // namespace
