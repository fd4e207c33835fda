/*
 * Implements a dock strip that takes its room from the parent's client box during layout. The
 * setters store the side or the thickness and rebuild the relative rectangle. At layout the panel
 * is handed the parent's client box, remembers it as it was and shrinks it by the strip, and the
 * later box calculation works from that remembered box, so the cut has to come first. The creation
 * function works through the registered object kind, so the kind must be registered before a panel
 * can be made.
 */
#include "gui/panels/DockPanel.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/HoverAugment.h"
#include "gui/augments/WindowAugment.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(IDockPanel, IBasePanel, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CDockPanel2, CPanel, 1, MDO_CREATABLE)
  MD_MEMBER(dp_gns, "1")
  MD_MEMBER(dp_slSize, "2").Type("SLONG")
  MD_MEMBER(dp_boxPhysical, "3")
MD_END_CLASS();

namespace {

// Gives null for a null interface and for one whose object is of another class, so one null test
// in the callers covers both.
CDockPanel2 *PanelOf(IGuiObject *pgoi) {
  CGuiObject *pgo = pgoi == nullptr ? nullptr : IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, CDockPanel2::mdGetStaticType()) ? static_cast<CDockPanel2 *>(pgo) : nullptr;
}

CGuiObject *CreateDockPanel() { return memNew<CDockPanel2>(); }
IGuiObject *CreateDockPanelInterface() { return memNew<IDockPanel>(); }
void ClassInitNothing() {}

void DecorateDockPanel(IDENT, IGuiObject *pgoi) {
  CDockPanel2 *pdp = PanelOf(pgoi);
  if (pdp == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  IWindowAugment *piwa = IWindowAugment::Attach(pdp);
  if (piwa != nullptr) {
    piwa->OpenWindow(SWF_SHOW | SWF_NOCAPTION, "Dock", TRUE);
    // The canvas is created only when opening the window really gave one.
    if (piwa->GetWindow() != nullptr) piwa->CreateCanvas();
  }
  IActivationAugment *piaa = IActivationAugment::Attach(pdp);
  if (piaa != nullptr) {
    const IDENT idGroup("ActivationGroup.ActiveDock");
    piaa->JoinGroup(idGroup, TRUE);
    piaa->SetAutoActivate(idGroup, TRUE);
    piaa->SetHierarchyOnly(idGroup, TRUE);
  }
  IHoverAugment::Attach(pdp);
}

// An inverted axis makes a box invalid; a box of zero width or height still counts as valid.
BOOL IsInvalid(const Box2l &box) { return box.x0 > box.x1 || box.y0 > box.y1; }

} // namespace

SVC_DECLARE_SERVICE(DockPanel, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterDockPanelKind, nullptr);

// Fixed coordinates count from the parent's near edge and glued ones from its far edge, so the
// strip follows a resized parent. With a size of 100 on the right of a parent 800 wide, x runs
// from 700 to 800.
void CDockPanel2::Place() {
  const SLONG s = dp_slSize;
  CGNodeRect rc;
  switch (dp_gns) {
  case GNS_LEFT: rc = CGNodeRect(CGNCFixed(0), CGNCFixed(0), CGNCFixed(s), CGNCGlued(0)); break;
  case GNS_TOP: rc = CGNodeRect(CGNCFixed(0), CGNCFixed(0), CGNCGlued(0), CGNCFixed(s)); break;
  case GNS_RIGHT: rc = CGNodeRect(CGNCGlued(s), CGNCFixed(0), CGNCGlued(0), CGNCGlued(0)); break;
  case GNS_BOTTOM: rc = CGNodeRect(CGNCFixed(0), CGNCGlued(s), CGNCGlued(0), CGNCGlued(0)); break;
  default: return;
  }
  guiSetRelativeRect(this, rc);
}

void CDockPanel2::AdjustParentClientBox(Box2l &boxParentClient) {
  // Remembered before the cut, because CalculateBox places the strip inside the uncut box. With a
  // client box of 0,0 to 800,600, a left dock of 100 remembers it whole and leaves x0 = 100; a top
  // dock of 50 after it remembers 100,0 to 800,600 and leaves y0 = 50.
  dp_boxPhysical = boxParentClient;
  switch (dp_gns) {
  case GNS_LEFT: boxParentClient.x0 += dp_slSize; break;
  case GNS_TOP: boxParentClient.y0 += dp_slSize; break;
  case GNS_RIGHT: boxParentClient.x1 -= dp_slSize; break;
  case GNS_BOTTOM: boxParentClient.y1 -= dp_slSize; break;
  default: break;
  }
}

// The strip it cut, inside the box it cut from. Like every box of a child, it lies in the parent's own frame
// (the frames chain up to the root), so the parent's origin is not added: adding it would count the
// parent's offset twice for a parent away from its own parent's corner.
Box2l CDockPanel2::CalculateBox() {
  CGuiNode *pgnParent = guiGetParent(this);
  // Before the parent's first layout there is no box to cut from: an empty box at the parent's origin.
  if (pgnParent == nullptr || IsInvalid(dp_boxPhysical)) return Box2l{0, 0, 0, 0};
  // The rectangle is worked out in a box moved to the origin and shifted back below. The top dock
  // of 50 that remembered 100,0 to 800,600 gets 0,0 to 700,50 here and ends as 100,0 to 800,50.
  const Box2l boxFrom{0, 0, dp_boxPhysical.GetWidth(), dp_boxPhysical.GetHeight()};
  const Box2l box = guiCalculateRect(this, gn_pgnp->gnp_rcRelative, boxFrom, boxFrom,
                                     Vector2l{boxFrom.x1, boxFrom.y1});
  const SLONG slX = dp_boxPhysical.x0, slY = dp_boxPhysical.y0;
  return Box2l{box.x0 + slX, box.y0 + slY, box.x1 + slX, box.y1 + slY};
}

#define DP_RESOLVE(pdp, result)                                                                                \
  CDockPanel2 *pdp = PanelOf(this);                                                                            \
  if (pdp == nullptr) {                                                                                        \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return result;                                                                                             \
  }

void IDockPanel::SetSide(GNodeSide gns) {
  DP_RESOLVE(pdp, );
  pdp->dp_gns = gns;
  pdp->Place();
}

void IDockPanel::SetSize(SLONG slSize) {
  DP_RESOLVE(pdp, );
  pdp->dp_slSize = slSize;
  pdp->Place();
}

GNodeSide IDockPanel::GetSide() {
  DP_RESOLVE(pdp, GNodeSide(-1));
  return pdp->dp_gns;
}

SLONG IDockPanel::GetSize() {
  DP_RESOLVE(pdp, 0);
  return pdp->dp_slSize;
}

IDockPanel *guiCreateDockPanel(IGuiNode *pinParent, GNodeSide gns, SLONG slSize, IDENT idIdentifier) {
  IGuiObject *pgoi = guiCreateObject(IDENT("Panel.Dock"));
  CDockPanel2 *pdp = PanelOf(pgoi);
  if (pdp == nullptr || !guiIsOfClass(pgoi, IDockPanel::mdGetStaticType())) {
    // An object of the wrong class was still created, so it is destroyed before the failure is
    // reported.
    if (pgoi != nullptr) guiDestroyObject(pgoi);
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  IDockPanel *pidp = static_cast<IDockPanel *>(pgoi);
  guiInitializeObject(pidp);
  guiPreInitializeNode(pdp);
  guiSetParent(pdp, pinParent == nullptr ? nullptr : pinParent->GetNode());
  guiSetNodeIdent(pdp, idIdentifier);
  // Each setter places the panel with the other value as it stands, so the rectangle is right once
  // both have run, and both run before the node is initialized.
  pidp->SetSide(gns);
  pidp->SetSize(slSize);
  guiInitializeNode(pdp);
  guiCompleteObject(pidp);
  return pidp;
}

void guiRegisterDockPanelKind() {
  guiRegisterObjectKind(IDENT("Panel.Dock"), IDENT("Panel.Base"), &CreateDockPanel, &CreateDockPanelInterface,
                        &DecorateDockPanel, nullptr, &ClassInitNothing);
}
