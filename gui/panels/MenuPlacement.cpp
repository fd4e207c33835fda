// Where a menu opens: beside its anchor on the side asked for, else on the other side, kept inside its
// parent; the entries in a column as wide as the widest.

#include "gui/panels/MenuPanel.h"

#include "core/base/CodeGuard.h"
#include "gui/core/GuiNode.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/MenuEntries.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuPanelInternal.h"

#include <algorithm>

namespace {

// A box of the size at the corner, shifted into the bounds by its overflow along one axis or both, then cut
// by them.
Box2l FitBox(Vector2l vCorner, SLONG slW, SLONG slH, const Box2l &boxBounds, BOOL bShiftX, BOOL bShiftY) {
  Box2l box{vCorner.x, vCorner.y, vCorner.x + slW, vCorner.y + slH};
  const SLONG slOverLeft = std::max<SLONG>(0, boxBounds.x0 - box.x0);
  const SLONG slOverRight = std::max<SLONG>(0, box.x1 - boxBounds.x1);
  const SLONG slOverTop = std::max<SLONG>(0, boxBounds.y0 - box.y0);
  const SLONG slOverBottom = std::max<SLONG>(0, box.y1 - boxBounds.y1);
  if (bShiftX) {
    box.x0 += slOverLeft - slOverRight;
    box.x1 += slOverLeft - slOverRight;
  }
  if (bShiftY) {
    box.y0 += slOverTop - slOverBottom;
    box.y1 += slOverTop - slOverBottom;
  }
  box.x0 = std::clamp(box.x0, boxBounds.x0, boxBounds.x1);
  box.x1 = std::clamp(box.x1, boxBounds.x0, boxBounds.x1);
  box.y0 = std::clamp(box.y0, boxBounds.y0, boxBounds.y1);
  box.y1 = std::clamp(box.y1, boxBounds.y0, boxBounds.y1);
  return box;
}

} // namespace

void CMenuPanel2::Spawn(const Box2l &boxAnchorIn, GNodeSide gnsDirection) {
  // Hierarchy: a panel of the open chain keeps it; anything else replaces it.
  CMenuState &ms = mnuState();
  CMenuPanel2 *pmpTop = mnuTopPanel();
  if (pmpTop != nullptr) {
    BOOL bInChain = FALSE;
    for (CMenuPanel2 *pmp = pmpTop; pmp != nullptr && !bInChain; pmp = mnuSubMenuOf(pmp)) bInChain = pmp == this;
    if (!bInChain) mnuDestroyPanel(pmpTop);
  }
  if (mnuTopPanel() == nullptr) {
    ms.ms_hmpiTop = mnuInterfaceOf(this);
    mnuInstallRegulators();
  }
  if (gnsDirection < GNS_LEFT || gnsDirection > GNS_BOTTOM) {
    // An unknown side would leave the menu a degenerate box: it opens below instead.
    DBG_CODEGUARD_ONCE();
    gnsDirection = GNS_BOTTOM;
  }

  // Anchor, in the parent's client coordinates.
  Box2l boxAnchor = boxAnchorIn;
  CGuiNode *pgnParent = guiGetParent(this);
  if (pgnParent != nullptr) {
    const Vector2l vCorner = guiRootToClient(pgnParent, Vector2l{boxAnchor.x0, boxAnchor.y0});
    boxAnchor = Box2l{vCorner.x, vCorner.y, vCorner.x + boxAnchorIn.GetWidth(), vCorner.y + boxAnchorIn.GetHeight()};
  }

  // Entries in a column, as wide as the widest (at least the anchor).
  IMenuPanel *pimp = mnuInterfaceOf(this);
  if (mp_ahgnEntries.Count() == 0 && pimp != nullptr) pimp->AddItem("(empty)", IDENT(), nullptr, IDENT());
  SLONG slWidth = boxAnchor.GetWidth(), slY = 0;
  for (INDEX i = 0; i < mp_ahgnEntries.Count(); i++) {
    CGuiNode *pgnEntry = mp_ahgnEntries[i].Get();
    if (pgnEntry == nullptr) continue;
    Vector2l vSize = pgnEntry->GetPreferredSize();
    if (vSize.x == -1) vSize.x = 120;
    if (vSize.y == -1) vSize.y = 17;
    guiSetRelativeRect(pgnEntry, CGNodeRect(CGNCFixed(0), CGNCFixed(slY), CGNCGlued(0), CGNCFixed(slY + vSize.y)));
    slY += vSize.y;
    slWidth = std::max(slWidth, vSize.x);
  }
  // The size of the frame around the client area is measured from the provisional box, where the entries
  // overflowed and the scroll bars were on: a second pass measures it with the entries fitting.
  for (INDEX iPass = 0; iPass < 2; iPass++) {
    guiSetNodeClientSize(this, Vector2l{slWidth, slY});
    guiRecalculateNode(this);
  }

  // Beside the anchor on the side asked for, else on the other side.
  const Box2l boxOuter = guiGetAbsoluteBox(this);
  const SLONG W = boxOuter.GetWidth(), H = boxOuter.GetHeight();
  const Box2l boxBounds = pgnParent != nullptr ? guiGetAbsoluteBox(pgnParent) : Box2l{0, 0, W, H};
  const BOOL bHorizontal = gnsDirection == GNS_LEFT || gnsDirection == GNS_RIGHT;
  const Vector2l vLeft{boxAnchor.x0 - W, boxAnchor.y0}, vRight{boxAnchor.x1, boxAnchor.y0};
  const Vector2l vAbove{boxAnchor.x0, boxAnchor.y0 - H}, vBelow{boxAnchor.x0, boxAnchor.y1};
  Vector2l vPrimary, vAlternative;
  switch (gnsDirection) {
  case GNS_LEFT: vPrimary = vLeft, vAlternative = vRight; break;
  case GNS_TOP: vPrimary = vAbove, vAlternative = vBelow; break;
  case GNS_RIGHT: vPrimary = vRight, vAlternative = vLeft; break;
  default: vPrimary = vBelow, vAlternative = vAbove; break;
  }
  // The primary box moves only across its opening direction; the alternative on both axes.
  const Box2l boxPrimary = FitBox(vPrimary, W, H, boxBounds, !bHorizontal, bHorizontal);
  const Box2l boxAlternative = FitBox(vAlternative, W, H, boxBounds, TRUE, TRUE);
  const BOOL bFits = bHorizontal ? boxPrimary.GetWidth() == W : boxPrimary.GetHeight() == H;
  guiSetRelativeBox(this, bFits ? boxPrimary : boxAlternative);
  if (pimp != nullptr) pimp->Activate();
}

void IMenuPanel::Spawn(const Box2l &boxAnchor, GNodeSide gnsDirection) {
  MP_RESOLVE(pmp, );
  pmp->Spawn(boxAnchor, gnsDirection);
}

void IMenuPanel::Popup(const Box2l &boxAnchor, INDEX iPlacement) {
  Spawn(boxAnchor, iPlacement == GNS_BOTTOM ? GNS_BOTTOM : GNS_TOP);
}

IMenuPanel *guiSpawnMenu(IGuiNode *pinParent, CMenuFiller *pmf, CGuiNode *pgnMaster, const Box2l &boxAnchor,
                         GNodeSide gnsDirection, BOOL bSelectFirst) {
  IMenuPanel *pimp = guiCreateMenuPanel(pinParent, CGNodeRect(0, 0, 10, 10), pgnMaster, IDENT());
  if (pimp == nullptr) return nullptr;
  const Handle<IMenuPanel> hmpi(pimp);
  if (pmf != nullptr) pmf->Fill(pimp);
  if ((pimp = hmpi.Get()) == nullptr) return nullptr;
  pimp->Spawn(boxAnchor, gnsDirection);
  if ((pimp = hmpi.Get()) == nullptr) return nullptr;
  if (bSelectFirst) pimp->GotoNextItem();
  return pimp;
}

IMenuPanel *guiSpawnMenuPanel(IGuiNode *pinParent, CMenuFiller *pmf, CGuiNode *pgnMaster, const Box2l &boxAnchor,
                              INDEX iPlacement, BOOL bSelectFirst) {
  return guiSpawnMenu(pinParent, pmf, pgnMaster, boxAnchor, iPlacement == GNS_BOTTOM ? GNS_BOTTOM : GNS_TOP,
                      bSelectFirst);
}
