#include "gui/core/BorderDecorator.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "engine/gfx/DrawPort.h"
#include "gui/core/GuiBorders.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CBorderDecorator, CBaseDecorator, 1, MDO_CREATABLE)
  MD_MEMBER(bd_idBorderType, "1")
  MD_MEMBER(bd_bResizable, "2")
  MD_MEMBER(bd_bPostDecorator, "3")
MD_END_CLASS();
MD_BEGIN_CLASS(IBorderDecoratorImpl, IBorderDecorator, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

CBorderDecorator *BorderOf(IGuiObject *pi) {
  CGuiObject *pgo = pi != nullptr ? IGuiObject::GetObject(pi) : nullptr;
  return guiIsOfClass(pgo, CBorderDecorator::mdGetStaticType()) ? static_cast<CBorderDecorator *>(pgo) : nullptr;
}

CGuiObject *CreateBorder() { return memNew<CBorderDecorator>(); }
IGuiObject *CreateBorderInterface() { return memNew<IBorderDecoratorImpl>(); }
// The cursor augment that asks the decorator for its size cursors belongs to the augment layer.
void InitializeBorder(IDENT, IGuiObject *) {}
void ClassInitNothing() {}

} // namespace

ULONG guiGetBorderZones(const Vector2l &vPoint, const Vector2l &vFrame, const SLONG aslWidths[4]) {
  ULONG ulZones = 0;
  if (vPoint.x >= 0 && vPoint.x <= aslWidths[0]) {
    ulZones |= BZ_LEFT;
  } else if (vPoint.x >= vFrame.x - aslWidths[2] && vPoint.x <= vFrame.x) {
    ulZones |= BZ_RIGHT;
  }
  if (vPoint.y >= 0 && vPoint.y <= aslWidths[1]) {
    ulZones |= BZ_TOP;
  } else if (vPoint.y >= vFrame.y - aslWidths[3] && vPoint.y <= vFrame.y) {
    ulZones |= BZ_BOTTOM;
  }
  return ulZones;
}

IDENT guiGetBorderZoneCursor(ULONG ulZones) {
  const BOOL bHorizontal = (ulZones & (BZ_LEFT | BZ_RIGHT)) != 0;
  const BOOL bVertical = (ulZones & (BZ_TOP | BZ_BOTTOM)) != 0;
  if (bHorizontal && bVertical) {
    const BOOL bFalling = ((ulZones & BZ_LEFT) && (ulZones & BZ_TOP)) || ((ulZones & BZ_RIGHT) && (ulZones & BZ_BOTTOM));
    return bFalling ? IDENT("Cursor.SizeNWSE") : IDENT("Cursor.SizeSWNE");
  }
  if (bHorizontal) return IDENT("Cursor.SizeWE");
  if (bVertical) return IDENT("Cursor.SizeNS");
  return IDENT();
}

void CBorderDecorator::GetWidths(SLONG aslOut[4]) const {
  const CGuiBorder *pgb = bd_idBorderType.IsEmpty() ? nullptr : guiGetBorder(bd_idBorderType);
  if (pgb != nullptr) {
    guiGetBorderWidths(aslOut, pgb);
  } else {
    guiGetBorderStyleWidths(bd_idBorderType, aslOut);
  }
}

ULONG CBorderDecorator::GetZones(const Vector2l &vPoint) const {
  const Box2l &box = bd_boxParentClient;
  const Vector2l vFrame = {box.x1 - box.x0, box.y1 - box.y0};
  SLONG aslWidths[4];
  GetWidths(aslWidths);
  return guiGetBorderZones(vPoint, vFrame, aslWidths);
}

void CBorderDecorator::AdjustParentClientBox(Box2l &boxParentClient) {
  CBaseDecorator::AdjustParentClientBox(boxParentClient);
  if (bd_bPostDecorator) return;
  if (bd_idBorderType.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  SLONG aslWidths[4];
  GetWidths(aslWidths);
  boxParentClient.x0 += aslWidths[0];
  boxParentClient.y0 += aslWidths[1];
  boxParentClient.x1 -= aslWidths[2];
  boxParentClient.y1 -= aslWidths[3];
}

INDEX CBorderDecorator::GetPriority() { return bd_bPostDecorator ? 1000000 : CBaseDecorator::GetPriority(); }

Vector2l CBorderDecorator::GetPreferredSize() {
  if (bd_bPostDecorator) return {-1, -1};
  if (bd_idBorderType.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return {-1, -1};
  }
  SLONG aslWidths[4];
  GetWidths(aslWidths);
  return {aslWidths[0] + aslWidths[2], aslWidths[1] + aslWidths[3]};
}

BOOL CBorderDecorator::OnMouse(MouseEventType met, Vector2l &vPoint) {
  if (guiGetParent(this) == nullptr || bd_idBorderType.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // The decorator's box covers the whole node: taking every event would keep the clicks from the node inside.
  if (!bd_bResizable || GetZones(vPoint) == 0) return FALSE;
  return CBaseDecorator::OnMouse(met, vPoint);
}

BOOL CBorderDecorator::OnPaint(CDrawPort *pdp) {
  if (bd_idBorderType.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  const CGuiBorder *pgb = guiGetBorder(bd_idBorderType);
  if (pgb != nullptr) {
    guiDrawBorder(pdp, pgb);
  } else {
    guiPaintBorderStyle(pdp, bd_idBorderType);
  }
  return TRUE;
}

void IBorderDecoratorImpl::SetResizable(BOOL bResizable) {
  CBorderDecorator *pbd = BorderOf(this);
  if (pbd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pbd->bd_bResizable = bResizable;
}

void IBorderDecoratorImpl::SetBorderType(IDENT idBorderType) {
  CBorderDecorator *pbd = BorderOf(this);
  if (pbd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pbd->bd_idBorderType = idBorderType;
  guiInvalidateNodeLayout(pbd);
}

void IBorderDecoratorImpl::SetPostDecorator(BOOL bPost) {
  CBorderDecorator *pbd = BorderOf(this);
  if (pbd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pbd->bd_bPostDecorator = bPost;
  guiInvalidateNodeLayout(pbd);
}

void guiRegisterBorderDecorator() {
  guiRegisterObjectKind(IDENT("Decorator.Border"), IDENT(), &CreateBorder, &CreateBorderInterface,
                        &InitializeBorder, nullptr, &ClassInitNothing);
}

SVC_DECLARE_SERVICE(BorderDecorator, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterBorderDecorator, nullptr);
