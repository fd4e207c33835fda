/*
 * Runs the GUI for the tab and tree-grid tests: it starts the engine GUI with a page over the
 * window, injects input, paints the tree for pixel checks and logs events. StartGui has to come
 * first, because the page and the painting depend on what it starts. The click helpers step until
 * the GUI is idle, so a test can check the effects as soon as they return.
 */
#include "gui/advanced/tests/TabTreeTestSupport.h"

#include "core/base/CodeGuard.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "engine/gfx/Draw2D.h"
#include "engine/gfx/DrawPort.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/RootNode.h"

CGuardReports::CGuardReports() { dbgRearmCodeGuards(); }

CEventLog::CEventLog(CGuiObject *pgo, const char *strEvent) : el_pgo(pgo), el_idEvent(strEvent) {
  guiSubscribeEvent(el_pgo, el_idEvent, this, &CEventLog::OnEvent, "Desc.TestLog");
}
CEventLog::~CEventLog() {
  if (!CGuiObject::IsTerminating(el_pgo)) guiUnsubscribeEvent(el_pgo, el_idEvent, this, &CEventLog::OnEvent);
}
INDEX CEventLog::OnEvent(void *pContext, CGuiObject *) {
  CEventLog *pel = static_cast<CEventLog *>(pContext);
  pel->el_astrNotes.push_back(pel->el_pfNote != nullptr ? pel->el_pfNote(pel->el_pContext) : std::string());
  return 0;
}

void CTabTreeTest::StartGui(PIX pixWidth, PIX pixHeight) {
  StartCanvas(pixWidth, pixHeight, PAPER);
  StartEngineGui(pixWidth, pixHeight);
  tt_ptf = std::make_unique<CTestFont>("Font.Default_Normal");
  IPlainNode *pi = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 0, pixWidth, pixHeight}), IDENT("Page"));
  tt_pgnPage = pi != nullptr ? pi->GetNode() : nullptr;
}

void CTabTreeTest::TearDown() {
  // The GUI stops while its font still exists, and the base fixture is torn down last.
  StopEngineGui();
  tt_ptf.reset();
  CGuiTestFixture::TearDown();
}

CGuiNode *CTabTreeTest::Page() { return tt_pgnPage; }

void CTabTreeTest::PaintAll() {
  StepUntilIdle();
  gfuBeginDrawPort(CanvasDrawPort(), TRUE);
  gfuFillDrawPort(PAPER);
  gfuPopDrawPort();
  guiGetRootNode()->Paint(CanvasDrawPort());
}

INDEX CTabTreeTest::CountPixels(const Box2l &box, COLOR col) const {
  INDEX ct = 0;
  for (PIX y = box.y0; y < box.y1; y++) {
    for (PIX x = box.x0; x < box.x1; x++) ct += Pixel(x, y) == col ? 1 : 0;
  }
  return ct;
}

Box2l CTabTreeTest::WindowBox(CGuiNode *pgn) {
  const Box2l box = guiGetAbsoluteBox(pgn);
  // The absolute box supplies the size; the position comes from taking the node's origin to the
  // root.
  const Vector2l v0 = guiLocalToRoot(pgn, Vector2l{0, 0});
  return Box2l{v0.x, v0.y, v0.x + (box.x1 - box.x0), v0.y + (box.y1 - box.y0)};
}

void CTabTreeTest::Click(PIX x, PIX y, std::initializer_list<INDEX> aiHeld) {
  for (INDEX iKey : aiHeld) InjectKey(iKey, TRUE);
  InjectMouseMove(x, y);
  InjectMouseButton(x, y, HMB_LEFT, TRUE);
  InjectMouseButton(x, y, HMB_LEFT, FALSE);
  // Held keys are released in reverse order, so the key pressed first is held longest.
  for (auto it = aiHeld.end(); it != aiHeld.begin();) InjectKey(*--it, FALSE);
  StepUntilIdle();
}

void CTabTreeTest::DoubleClick(PIX x, PIX y) {
  InjectMouseMove(x, y);
  InjectMouseButton(x, y, HMB_LEFT, TRUE);
  InjectMouseButton(x, y, HMB_LEFT, FALSE);
  // The last argument marks this second press as a double click, after a complete first click.
  sysGetWindowBackend().InjectMouseButton(MainWindow()->sw_hwHandle, {x, y}, HMB_LEFT, TRUE, TRUE);
  PumpMessages();
  InjectMouseButton(x, y, HMB_LEFT, FALSE);
  StepUntilIdle();
}
