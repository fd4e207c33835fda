/*
 * Builds a GUI in which docking can be tried with injected input, then reads back the outcome. A
 * test creates targets, dockable nodes or dialogs, drags them, and asks for a target's docked
 * record, its strips or its stored layout. Those readers do not step the GUI, so they show the
 * state the last stepping left; Dialog and Drag step until idle themselves. The dialogs stay in
 * one list from creation until TearDown, which releases them before the GUI stops.
 */
#include "gui/panels/tests/DockingTestSupport.h"

#include "core/base/Memory.h"
#include "core/platform/WindowBackend.h"
#include "gui/core/Decorators.h"
#include "gui/core/EngineGui.h"
#include "gui/core/ExtenderNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/Preferences.h"
#include "gui/core/Profiles.h"
#include "gui/core/RootNode.h"
#include "gui/core/SkinRegistries.h"
#include "gui/dialogs/Dialog.h"
#include "gui/panels/DockPanel.h"
#include "gui/panels/DockSourceAugment.h"
#include "gui/panels/DockTargetAugment.h"

void CDockingTest::SetUp() {
  CPanelTest::SetUp();
  // Title bars write their captions in the bold font: the panel tests' font serves under that name too.
  guiRegisterFont(IDENT("Font.Default_Bold"), "Font.Default_Normal.fnt");
  if (guiGetPreservedDataPrefs() == nullptr) guiSetPreservedDataPrefs(guiCreatePreservedDataPrefs());
}

void CDockingTest::TearDown() {
  // Matches the AddRef in Dialog, one Release for each entry. The preserved data is cleared after
  // the GUI has stopped, so the next SetUp finds null and creates a new one.
  for (CDialog *pdlg : dt_apdlg) CSmartObject::Release(pdlg);
  dt_apdlg.clear();
  StopEngineGui();
  guiSetPreservedDataPrefs(nullptr);
  CPanelTest::TearDown();
}

CGuiNode *CDockingTest::Target(const char *strName, CGuiNode *pgnParent, Box2l box) {
  CGuiNode *pgn = Node(strName, pgnParent, box);
  EXPECT_NE(guiAttachDockTargetAugment(pgn), nullptr);
  return pgn;
}

CGuiNode *CDockingTest::Dockable(const char *strName, CGuiNode *pgnParent, Box2l box) {
  CGuiNode *pgn = Node(strName, pgnParent, box);
  EXPECT_NE(guiAttachDockSourceAugment(pgn), nullptr);
  return pgn;
}

CGuiNode *CDockingTest::Dialog(const char *strIdent, Box2l box, ULONG ulFlags) {
  CDialog *pdlg = memNew<CDialog>();
  CSmartObject::AddRef(pdlg);
  dt_apdlg.push_back(pdlg);
  IGuiNode *pin = pdlg->Create(CGNodeRect(box), "", IDENT(strIdent), ulFlags | DCF_TITLEBAR, IDENT("Panel.Base"), nullptr);
  EXPECT_NE(pin, nullptr);
  StepUntilIdle();
  // A failed EXPECT does not leave the function, so a null result still has to be handled here.
  return pin != nullptr ? pin->GetNode() : nullptr;
}

void CDockingTest::Drag(std::initializer_list<Vector2l> avPoints, BOOL bCtrl) {
  const Vector2l *pv = avPoints.begin();
  if (bCtrl) InjectKey(SCAN_LCTRL, TRUE);
  InjectMouseMove(pv->x, pv->y);
  InjectMouseButton(pv->x, pv->y, HMB_LEFT, TRUE);
  for (const Vector2l &v : avPoints) {
    // Compares addresses, not coordinates: only the first element is skipped, since the press
    // already moved there. A drag such as (10,10), (30,10), (10,10) still makes its last move. The
    // list must hold at least one point.
    if (&v != pv) InjectMouseMove(v.x, v.y);
  }
  const Vector2l &vLast = *(avPoints.end() - 1);
  InjectMouseButton(vLast.x, vLast.y, HMB_LEFT, FALSE);
  if (bCtrl) InjectKey(SCAN_LCTRL, FALSE);
  StepUntilIdle();
}

CDockTargetAugment *CDockingTest::TargetAugment(CGuiNode *pgnTarget) {
  IDockTargetAugment *pi = guiFindDockTargetAugment(pgnTarget);
  return pi != nullptr ? static_cast<CDockTargetAugment *>(pi->goi_pgo) : nullptr;
}

const CDockedNode *CDockingTest::Record(CGuiNode *pgnTarget, CGuiNode *pgn) {
  CDockTargetAugment *pdta = TargetAugment(pgnTarget);
  INDEX iSide, iRecord;
  // The indices hold values only after FindDockedNode succeeds. The result points into the
  // target's own list, so fetch it again after a change to the docking.
  if (pdta == nullptr || !pdta->FindDockedNode(pgn, iSide, iRecord)) return nullptr;
  return &pdta->gndta_Lists[iSide].dnl_adnNodes[iRecord];
}

std::vector<CGuiNode *> CDockingTest::DockedInPanelOrder(CGuiNode *pgnTarget) {
  std::vector<CGuiNode *> apgn;
  CStaticStackArray<CGuiNode *> apgnChildren;
  guiGetChildren(pgnTarget, apgnChildren);
  for (CGuiNode *pgnChild : apgnChildren) {
    if (!guiIsOfClass(pgnChild, CDockPanel2::mdGetStaticType()) || CGuiObject::IsTerminating(pgnChild)) continue;
    CStaticStackArray<CGuiNode *> apgnHeld;
    guiGetChildren(pgnChild, apgnHeld);
    for (CGuiNode *pgnHeld : apgnHeld) {
      // A strip's extender nodes are children too, but they are not docked content.
      if (!guiIsOfClass(pgnHeld, CExtenderNode::mdGetStaticType())) apgn.push_back(pgnHeld);
    }
  }
  return apgn;
}

INDEX CDockingTest::PanelCount(CGuiNode *pgnTarget) {
  CStaticStackArray<CGuiNode *> apgnChildren;
  guiGetChildren(pgnTarget, apgnChildren);
  INDEX ct = 0;
  for (CGuiNode *pgnChild : apgnChildren) {
    if (guiIsOfClass(pgnChild, CDockPanel2::mdGetStaticType()) && !CGuiObject::IsTerminating(pgnChild)) ct++;
  }
  return ct;
}

std::vector<std::string> CDockingTest::StoredLayout(const char *strTarget) {
  std::vector<std::string> astr;
  const CDockTargetPData *pdtpd = guiObtainDockTargetPData(IDENT(strTarget), FALSE);
  // With no stored data for the target the pointer is null and the result is an empty vector.
  for (INDEX i = 0; pdtpd != nullptr && i < pdtpd->dtpd_andspdSources.Count(); i++) {
    astr.emplace_back(pdtpd->dtpd_andspdSources[i].ndspd_idIdentifier.ConstData());
  }
  return astr;
}
