#include "gui/controls/tests/ControlTestSupport.h"

#include "core/base/CodeGuard.h"
#include "gui/core/EngineGui.h"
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

void CControlTest::TearDown() {
  StopEngineGui();
  ct_ptf.reset();
  CGuiTestFixture::TearDown();
}

void CControlTest::PaintAll() {
  StepUntilIdle();
  guiGetRootNode()->Paint(CanvasDrawPort());
}

INDEX CControlTest::CountPixels(const Box2l &box, COLOR col) const {
  INDEX ct = 0;
  for (PIX y = box.y0; y < box.y1; y++) {
    for (PIX x = box.x0; x < box.x1; x++) ct += Pixel(x, y) == col ? 1 : 0;
  }
  return ct;
}
