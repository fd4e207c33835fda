/*
 * Starts the GUI for each test and runs a test's steps from inside modal loops. Script registers
 * RunStep as an idle callback, which waits for an optional condition and then takes one step a
 * pass until EndScript removes it. Rows and FindTreeGrid stand apart from this and turn a tree
 * grid into text that tests can compare.
 */
#include "editor/tests/DebugToolsTestSupport.h"

#include "core/platform/MessagePump.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "gui/advanced/TreeGridControl.h"
#include "gui/core/EngineGui.h"
#include "gui/core/GuiNode.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeInterface.h"

#include <gtest/gtest.h>

void CDebugToolsTest::SetUp() {
  CGuiTestFixture::SetUp();
  StartEngineGui(800, 600);
}

void CDebugToolsTest::TearDown() {
  // The callback holds a pointer to this fixture, so it is removed before the GUI is torn down.
  EndScript();
  CGuiTestFixture::TearDown();
}

void CDebugToolsTest::Script(std::vector<std::function<void()>> afSteps, std::function<bool()> fStartWhen) {
  // Ends a script still running, so that the callback is never registered twice.
  EndScript();
  dtt_fStartWhen = std::move(fStartWhen);
  dtt_iWaits = 0;
  dtt_afSteps = std::move(afSteps);
  dtt_iStep = 0;
  dtt_bScript = TRUE;
  guiAddIdleCallback(&RunStep, this);
}

void CDebugToolsTest::EndScript() {
  if (!dtt_bScript) return;
  guiRemoveIdleCallback(&RunStep, this);
  dtt_bScript = FALSE;
}

void CDebugToolsTest::RunStep(void *pArgument) {
  CDebugToolsTest *pt = static_cast<CDebugToolsTest *>(pArgument);
  // While the condition is false, a pass only counts the wait.
  if (pt->dtt_fStartWhen && !pt->dtt_fStartWhen()) {
    // A condition that never comes would spin for ever: give up after a bounded number of passes.
    if (++pt->dtt_iWaits > 10000) {
      ADD_FAILURE() << "the script's start condition never came";
      // Dropping the condition and skipping all steps keeps later passes from reporting the
      // failure again.
      pt->dtt_fStartWhen = nullptr;
      pt->dtt_iStep = pt->dtt_afSteps.size();
    }
  } else if (pt->dtt_iStep < pt->dtt_afSteps.size()) {
    // The condition only gates the start; a step may make it false again, for example by closing
    // the dialog it looked for.
    pt->dtt_fStartWhen = nullptr;
    // A step may open a modal run of its own, whose idle passes come back here.
    const size_t iStep = pt->dtt_iStep++;
    // The counter has already moved on, so a nested pass takes the next step and not this one
    // again.
    pt->dtt_afSteps[iStep]();
  }
  // Asks for another pass, as the loop could otherwise sleep with no message left.
  sysWakeMessageLoop();
}

void CDebugToolsTest::PostKeys(std::initializer_list<INDEX> aiScanCodes) {
  for (INDEX i : aiScanCodes) sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, i, TRUE);
  for (auto it = std::rbegin(aiScanCodes); it != std::rend(aiScanCodes); ++it) {
    sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, *it, FALSE);
  }
}

void CDebugToolsTest::PressDebugSwitch() { PressKeys({SC_CTRL, SC_ALT, SC_SHIFT, SC_D}); }

namespace {
void AddRows(CTreeGridControl *ptgc, CTreeGridNode *ptgnParent, INDEX iColumn, INDEX iDepth,
             std::vector<std::string> &astr) {
  CStaticStackArray<CTreeGridNode *> aptgn;
  // A null parent stands for the top level.
  ptgc->GetChildNodes(ptgnParent, aptgn);
  for (INDEX i = 0; i < aptgn.Count(); i++) {
    CTreeGridNode *ptgn = aptgn[i];
    std::string str(size_t(iDepth) * 2, ' ');
    if (ptgn->tgn_ulFlags & TGNF_EXPANDABLE) str += "+";
    str += ptgc->GetNodeText(ptgn, iColumn).ConstData();
    astr.push_back(str);
    AddRows(ptgc, ptgn, iColumn, iDepth + 1, astr);
  }
}
} // namespace

std::vector<std::string> CDebugToolsTest::Rows(CTreeGridControl *ptgc, IDENT idColumn) {
  std::vector<std::string> astr;
  // A missing grid gives a row that shows up in a failed comparison.
  if (ptgc == nullptr) return {"<no grid>"};
  AddRows(ptgc, nullptr, ptgc->GetColumnIndex(idColumn), 0, astr);
  return astr;
}

CTreeGridControl *CDebugToolsTest::FindTreeGrid(CGuiNode *pgn) {
  if (pgn == nullptr) return nullptr;
  CStaticStackArray<CGuiNode *> agn;
  guiGetChildren(pgn, agn);
  for (CGuiNode *pgnChild : agn) {
    // The class is checked before the cast; the starting node itself is not tested.
    if (guiIsOfClass(pgnChild, CTreeGridControl::mdGetStaticType())) return static_cast<CTreeGridControl *>(pgnChild);
    CTreeGridControl *ptgc = FindTreeGrid(pgnChild);
    if (ptgc != nullptr) return ptgc;
  }
  return nullptr;
}
