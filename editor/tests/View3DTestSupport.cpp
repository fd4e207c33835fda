/*
 * Gives the 3D view tests a clock that moves only when a test advances it and a count of
 * code-guard reports. Both live in file-level variables, since the timer and the guard hook are
 * served by plain functions. SetUp puts those functions in place and TearDown restores the former
 * ones, so views are made and the clock is moved between the two.
 */
#include "editor/tests/View3DTestSupport.h"

#include "core/base/CodeGuard.h"
#include <string>
#include "core/base/Memory.h"
#include "editor/DocumentPanel.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/EngineGui.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/NodeInterface.h"

namespace {

SQUAD g_sqTimeStamp = 0;
SQUAD ReadFakeTimeStamp() { return g_sqTimeStamp; }

INDEX g_ctCodeGuards = 0;
// Only the reports of the 3D view's own files count; the GUI around it may report its own missing pieces.
void CountCodeGuard(const char *strFile, int) {
  // A null file name must not reach the std::string constructor; it becomes a text that matches
  // nothing and is not counted.
  const std::string str = strFile != nullptr ? strFile : "";
  if (str.find("editor/View") != std::string::npos) g_ctCodeGuards++;
}


} // namespace

CView3DSettings *v3tNewSettings(ViewProjection vp, SharedPlacement sp) {
  CView3DSettings *pvs = memNew<CView3DSettings>();
  pvs->vs_vpProjection = vp;
  pvs->vs_Placement = sp;
  return pvs;
}

void CView3DFixture::SetUp() {
  CEditorFixture::SetUp();
  v3f_ptf = std::make_unique<CTestFont>("Font.Default_Normal");
  CTimerSources ts = timGetSources();
  v3f_tsOld = ts;
  ts.ts_pfReadTimeStamp = &ReadFakeTimeStamp;
  timSetSources(ts);
  timEnableHardwareTimer(FALSE);
  timInitialize();
  g_sqTimeStamp = 1000000000;
  v3f_pfOldHook = dbgSetCodeGuardHook(&CountCodeGuard);
  dbgRearmCodeGuards();
  g_ctCodeGuards = 0;
  viewSetFlySpeedFactor(1.0f);
}

void CView3DFixture::TearDown() {
  dbgSetCodeGuardHook(v3f_pfOldHook);
  timSetSources(v3f_tsOld);
  timInitialize();
  viewSetFlySpeedFactor(1.0f);
  v3f_ptf.reset();
  CEditorFixture::TearDown();
}

CView3DControl *CView3DFixture::MakeView(CGuiNode *pgnParent, const Box2l &box, CDocumentPanel *pdp,
                                         ViewProjection vp, SharedPlacement sp) {
  CView3DControl *pv3d = edGetView3DControl(
      guiCreateControl(pgnParent, IDENT("Control.View3D"), CGNodeRect(box), IDENT("View3D")));
  if (pv3d == nullptr) return nullptr;
  if (pdp != nullptr) pv3d->SetDocument(pdp);
  CView3DSettings *pvs = v3tNewSettings(vp, sp);
  pv3d->SetSettings(*pvs);
  // The view has its own copy by now, so the object made for this call can go.
  guiDeleteViewSettings(pvs);
  StepUntilIdle();
  return pv3d;
}


// The product is cut to whole ticks: 0.25 seconds adds 250000000.
void CView3DFixture::AdvanceSeconds(DOUBLE dSeconds) { g_sqTimeStamp += SQUAD(dSeconds * 1e9); }

INDEX CView3DFixture::TakeCodeGuards() {
  const INDEX ct = g_ctCodeGuards;
  g_ctCodeGuards = 0;
  return ct;
}
