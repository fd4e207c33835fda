/*
 * Builds and drives controls for the control tests without a layout file. A test starts the GUI,
 * makes controls through the same sequence of creation calls, sends keys through the window
 * backend, and paints the tree into the canvas to count pixels. Painting and focusing step the GUI
 * until idle first, because layout and styling may still be queued.
 */
#include "gui/controls/tests/ControlTestSupport.h"

#include "core/base/CodeGuard.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "gui/core/SkinRegistries.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/ScriptEditControl.h"
#include "gui/core/EngineGui.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/LayoutQueues.h"

CMetaPointer CValueSource::GetObject(INDEX i) {
  if (i != 0 || vs_pValue == nullptr) return CMetaPointer();
  return CMetaPointer(vs_strType, vs_pValue);
}

CGuardCount::CGuardCount() { dbgRearmCodeGuards(); }

void CControlTest::StartGui(PIX pixWidth, PIX pixHeight) {
  StartEngineGui(pixWidth, pixHeight);
  ct_ptf = std::make_unique<CTestFont>("Font.Test");
}

// The GUI stops while the test font still exists, since its controls may refer to it; the base
// fixture goes last.
void CControlTest::TearDown() {
  StopEngineGui();
  ct_ptf.reset();
  CGuiTestFixture::TearDown();
}

void CControlTest::MakeIconSheet() {
  gtfSaveIconSheet();
  guiRegisterIcon(IDENT("Icon.Sheet"), "Icons.tex", 0, 0, 8, 8);
  guiRegisterIcon(IDENT("Icon.Blue"), "Icons.tex", 4, 0, 4, 4);
}

void CControlTest::PaintAll() {
  StepUntilIdle();
  gfuBeginDrawPort(CanvasDrawPort(), TRUE);
  // Whatever no control paints keeps this colour, so a test can tell untouched pixels from painted
  // ones.
  gfuFillDrawPort(PAPER);
  gfuPopDrawPort();
  guiGetRootNode()->Paint(CanvasDrawPort());
}

INDEX CControlTest::CountPixels(const Box2l &box, COLOR col) const {
  INDEX ct = 0;
  for (PIX y = box.y0; y < box.y1; y++) {
    for (PIX x = box.x0; x < box.x1; x++) ct += Pixel(x, y) == col ? 1 : 0;
  }
  return ct;
}

CBaseControl *ctMakeControl(const char *strKind, CGuiNode *pgnParent, const Box2l &box, const char *strIdent) {
  IGuiObject *pgoi = guiCreateObject(IDENT(strKind));
  CBaseControl *pbc = guiGetControl(pgoi);
  if (pbc == nullptr) {
    // An object that is no control is destroyed here, so a failed call leaves nothing behind.
    if (pgoi != nullptr) guiDestroyObject(pgoi);
    return nullptr;
  }
  guiInitializeObject(pgoi);
  guiPreInitializeNode(pbc);
  // Parent, identifier and box are set between pre-initialization and initialization, and the
  // style is applied before guiInitializeNode, so the control is initialized with all of them in
  // place.
  guiSetParent(pbc, pgnParent != nullptr ? pgnParent : guiGetRootNode());
  guiSetNodeIdent(pbc, IDENT(strIdent));
  guiSetRelativeBox(pbc, box);
  pbc->ApplyStyle(IDENT(strKind));
  guiInitializeNode(pbc);
  guiCompleteObject(pgoi);
  return pbc;
}

CScriptEditControl *CControlTest::MakeFocusedScriptEdit() {
  CBaseControl *pbc = MakeControl("Control.ScriptEdit", nullptr, Box2l{0, 0, 250, 20}, "Command");
  CScriptEditControl *psec = guiGetScriptEditControl(guiGetNodeInterface(pbc));
  EXPECT_NE(psec, nullptr);
  if (psec == nullptr) return nullptr;
  psec->SetFont(IDENT("DefaultFont"), IDENT("Font.Test"));
  StepUntilIdle();
  guiSetFocusedControl(psec);
  StepUntilIdle();
  return psec;
}

void CControlTest::KeyStroke(INDEX iScan, const char *strText) {
  sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, iScan, TRUE, strText);
  PumpMessages();
  // The release carries no text, and messages are pumped after each half, so the press is handled
  // before the release is injected.
  sysGetWindowBackend().InjectKey(MainWindow()->sw_hwHandle, iScan, FALSE, "");
  PumpMessages();
}
