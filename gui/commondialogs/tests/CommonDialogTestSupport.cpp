/*
 * Drives dialogs from inside their own modal loops. Script stores the steps and registers RunStep
 * as an idle callback; a blocked dialog call keeps pumping messages, and each idle pass hands the
 * innermost dialog to the next step. The other helpers find controls under the dialog's host,
 * measure them, press them or post keys to the main window.
 */
#include "gui/commondialogs/tests/CommonDialogTestSupport.h"

#include "core/platform/MessagePump.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"

void CCommonDialogTest::SetUp() {
  CGuiTestFixture::SetUp();
  StartEngineGui(640, 480);
  cdt_ptf = std::make_unique<CTestFont>("Font.Default_Normal");
}

void CCommonDialogTest::TearDown() {
  // The callback holds a pointer to this fixture, so it goes first, before the GUI and the font.
  guiRemoveIdleCallback(&RunStep, this);
  StopEngineGui();
  cdt_ptf.reset();
  CGuiTestFixture::TearDown();
}

void CCommonDialogTest::Script(std::vector<FStep> afSteps) {
  // Removing first keeps a second Script call in one test from registering the callback twice.
  guiRemoveIdleCallback(&RunStep, this);
  cdt_afSteps = std::move(afSteps);
  cdt_iStep = 0;
  guiAddIdleCallback(&RunStep, this);
}

void CCommonDialogTest::RunStep(void *pArgument) {
  CCommonDialogTest *pt = static_cast<CCommonDialogTest *>(pArgument);
  CCommonDialog *pcdl = guiGetRunningCommonDialog();
  if (pcdl != nullptr && pcdl->GetHost() != nullptr) {
    if (pt->cdt_iStep < pt->cdt_afSteps.size()) {
      // The index moves on before the step runs, because a step may open another dialog whose loop
      // enters RunStep again and must get the following step.
      pt->cdt_afSteps[pt->cdt_iStep++](pcdl);
    } else if (pt->cdt_iStep++ > pt->cdt_afSteps.size() + 40) {
      // Reached when the script is used up and the dialog stays. With 2 steps, 41 further passes
      // go by and the 42nd fails.
      ADD_FAILURE() << "the dialog did not end";
      pcdl->Reject();
      // A dialog may refuse the reject; destroying it still ends the loop.
      if (pcdl->GetHost() != nullptr) pcdl->Destroy();
    }
  }
  // Keeps the loop turning when no input arrives, so that the next step gets its idle pass.
  sysWakeMessageLoop();
}

void CCommonDialogTest::PostKey(INDEX iScanCode, const char *strText) {
  sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, iScanCode, TRUE, strText);
  sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, iScanCode, FALSE, "");
}

void CCommonDialogTest::PostText(const char *strText) {
  // One scan code serves every character, since the text sent along carries the letter.
  for (const char *pch = strText; *pch != 0; pch++) PostKey(SC_A, std::string(1, *pch).c_str());
}

namespace {

// Lists a node before its own children, so a recursive search finds the outer control first.
void Collect(CGuiNode *pgn, std::vector<CBaseControl *> &apbc, BOOL bRecursive) {
  CStaticStackArray<CGuiNode *> agn;
  guiGetChildren(pgn, agn);
  for (INDEX i = 0; i < agn.Count(); i++) {
    if (guiIsOfClass(agn[i], CBaseControl::mdGetStaticType())) apbc.push_back(static_cast<CBaseControl *>(agn[i]));
    if (bRecursive) Collect(agn[i], apbc, TRUE);
  }
}

} // namespace

CBaseControl *CCommonDialogTest::FindByCaption(CCommonDialog *pcdl, const char *strCaption) {
  std::vector<CBaseControl *> apbc;
  Collect(pcdl->GetHost(), apbc, TRUE);
  for (CBaseControl *pbc : apbc) {
    if (std::string(pbc->GetCaption().ConstData()) == strCaption) return pbc;
  }
  return nullptr;
}

std::vector<CBaseControl *> CCommonDialogTest::ControlsOfClass(CCommonDialog *pcdl, const CDataType *pdtClass) {
  std::vector<CBaseControl *> apbc, apbcClass;
  Collect(pcdl->GetHost(), apbc, FALSE);
  for (CBaseControl *pbc : apbc) {
    if (guiIsOfClass(pbc, pdtClass)) apbcClass.push_back(pbc);
  }
  return apbcClass;
}

// A node's box is kept in its parent's client coordinates.
Box2l CCommonDialogTest::RelativeBox(CGuiNode *pgn) { return guiGetAbsoluteBox(pgn); }

Vector2l CCommonDialogTest::ClientSize(CCommonDialog *pcdl) {
  const Box2l box = guiGetClientBox(pcdl->GetHost());
  return {box.GetWidth(), box.GetHeight()};
}

void CCommonDialogTest::Press(CBaseControl *pbc) {
  // The failed assertion leaves only this function; the calling step goes on.
  ASSERT_NE(pbc, nullptr);
  guiSendEvent(pbc, IDENT("Execute event"));
}
