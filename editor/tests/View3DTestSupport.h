#pragma once
// What the 3D view tests share: the editor fixture with the default font baked, a clock the test moves, 3D views
// made the way a document makes them, and a count of code-guard reports.

#include "core/base/Timer.h"
#include "core/base/Types.h"
#include "editor/View3DControl.h"
#include "editor/tests/EditorToolsTestSupport.h"
#include "gui/testing/TestFont.h"

#include <memory>

// Settings with the given projection and shared placement, the other values as new.
CView3DSettings *v3tNewSettings(ViewProjection vp, SharedPlacement sp);

class CView3DFixture : public CEditorFixture {
protected:
  void SetUp() override;
  void TearDown() override;

  // A 3D view under the parent at the box, showing the document, with a copy of the settings when given.
  CView3DControl *MakeView(CGuiNode *pgnParent, const Box2l &box, CDocumentPanel *pdp, ViewProjection vp,
                           SharedPlacement sp);
  // The clock moves by that many seconds (it runs at 1 GHz and stands still otherwise).
  static void AdvanceSeconds(DOUBLE dSeconds);
  // Code-guard reports since the last call.
  static INDEX TakeCodeGuards();
  // A key going down or up on the main window with one pass of the pump; Space, Ctrl and the like stay held
  // between them.
  void Key(INDEX iScanCode, BOOL bDown) { InjectKey(iScanCode, bDown); }

  std::unique_ptr<CTestFont> v3f_ptf;

private:
  CTimerSources v3f_tsOld = {};
  FCodeGuardHook v3f_pfOldHook = nullptr;
};

// Scan codes the tests press.
inline constexpr INDEX SCAN_ESCAPE = 0x01, SCAN_W = 0x11, SCAN_S = 0x1F, SCAN_LCTRL = 0x1D, SCAN_LSHIFT = 0x2A,
                       SCAN_SPACE = 0x39, SCAN_F5 = 0x3F, SCAN_F8 = 0x42;
