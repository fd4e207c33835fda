/*
 * Answers the installer's questions from a list, turns a control's place into window coordinates
 * for scripted clicks, and guards a modal run that an input script drives. The question hook and
 * CAnsweredQuestions share two file-level lists, which a new instance resets, so instances must
 * not overlap. BeginScript registers the watchdog with the fixture's pointer, and EndScript has to
 * follow it to take that callback off again.
 */
#include "installer/tests/PagesGuiSupport.h"

#include "core/platform/InputScript.h"
#include "core/platform/MessagePump.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/EngineGui.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/dialogs/MessageBox.h"
#include "gui/dialogs/WorkPanel.h"
#include "installer/pages/FolderChooser.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> g_astrTexts;
std::vector<INDEX> g_aiAnswers;

INDEX AnswerPagesQuestion(const CString &, const CString &strText, IDENT, const CStaticStackArray<CString> &, INDEX, INDEX) {
  g_astrTexts.emplace_back(strText.ConstData());
  // The text is recorded first, so its index also picks the answer: with two answers given, the
  // third question has i = 2 and gets -1.
  const size_t i = g_astrTexts.size() - 1;
  return i < g_aiAnswers.size() ? g_aiAnswers[i] : -1;
}

// Idle passes after the script's end before a run still going is ended.
constexpr INDEX PAGES_WATCHDOG_PASSES = 50;

} // namespace

CAnsweredQuestions::CAnsweredQuestions(std::vector<INDEX> aiAnswers) {
  g_astrTexts.clear();
  g_aiAnswers = std::move(aiAnswers);
  aq_pfOld = insSetMessageBox(&AnswerPagesQuestion);
}

CAnsweredQuestions::~CAnsweredQuestions() { insSetMessageBox(aq_pfOld); }

const std::vector<std::string> &CAnsweredQuestions::Texts() { return g_astrTexts; }

Box2l CPagesTest::WindowBox(CGuiNode *pgn) {
  IWorkPanel *piwp = guiGetWorkPanel();
  // A hidden node has no box to click.
  if (pgn == nullptr || piwp == nullptr || guiIsNodeOrParentHidden(pgn)) return Box2l{0, 0, 0, 0};
  const Box2l box = guiGetAbsoluteBox(pgn);
  if (box == GN_INVALID_BOX) return Box2l{0, 0, 0, 0};
  // The window's client area is the work panel's client box; its frame and caption lie outside.
  const Vector2l vWindow = guiClientToRoot(piwp->GetNode(), Vector2l{0, 0});
  const Vector2l vNode = guiLocalToRoot(pgn, Vector2l{0, 0});
  // Both origins are in root coordinates, so the difference is relative to the client area: a node
  // at x 210 in a client starting at 10 gives 200.
  const SLONG x0 = vNode.x - vWindow.x;
  const SLONG y0 = vNode.y - vWindow.y;
  return Box2l{x0, y0, x0 + box.GetWidth(), y0 + box.GetHeight()};
}

Box2l CPagesTest::WindowBox(IBaseControl *pibc) { return WindowBox(pibc == nullptr ? nullptr : pibc->GetNode()); }

std::string CPagesTest::ClickAt(const Box2l &box) {
  // Integer halves: x from 203 to 458 clicks at 330.
  return "click " + std::to_string((box.x0 + box.x1) / 2) + " " + std::to_string((box.y0 + box.y1) / 2) + "\n";
}

void CPagesTest::BeginScript(const std::string &strScript) {
  const std::string strFile = gtf_tdPrefix.Write("Temp/PagesScript" + std::to_string(pt_iScript++) + ".txt", strScript);
  sysStartInputScript(CString(strFile.c_str()));
  pt_ctIdle = 0;
  pt_bWatching = TRUE;
  guiAddIdleCallback(&Watchdog, this);
}

void CPagesTest::EndScript() {
  if (pt_bWatching) {
    pt_bWatching = FALSE;
    guiRemoveIdleCallback(&Watchdog, this);
  }
  sysStopInputScript();
  Settle();
}

void CPagesTest::Watchdog(void *pArgument) {
  CPagesTest *pt = static_cast<CPagesTest *>(pArgument);
  if (sysIsInputScriptRunning()) {
    pt->pt_ctIdle = 0;
    return;
  }
  // Keeps idle passes coming when no more input arrives, so that the count can reach its limit.
  sysWakeMessageLoop();
  if (++pt->pt_ctIdle < PAGES_WATCHDOG_PASSES) return;
  // Starts a fresh count, so a chooser beneath a message box is ended 50 passes after it.
  pt->pt_ctIdle = 0;
  ADD_FAILURE() << "the input script ended before the run";
  if (CMessageBoxDlg *pmbd = guiGetRunningMessageBox()) {
    pmbd->EndModal();
  } else if (CInsFolderChooserDlg *pfcd = insGetRunningFolderChooser()) {
    pfcd->EndModal();
  }
}
