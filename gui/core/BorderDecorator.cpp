/*
 * Measures, paints and hit-tests a named border, and resizes the decorated node when an edge is
 * dragged. GetWidths feeds both the layout methods and the hit test, so reserved space and
 * grabbable edges follow the same numbers. Cursor messages and mouse events both go through
 * GetActiveZones. A press takes the mouse capture and fills the shared Drag() record, which moves
 * then read until the capture is released. The interface class holds no state: its setters write
 * to the decorator that BorderOf finds.
 */
#include "gui/core/BorderDecorator.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "engine/gfx/DrawPort.h"
#include "gui/core/Captures.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/EventControllers.h"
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

// Gives null for a null interface or an object of another class; the setters below report that and
// change nothing.
CBorderDecorator *BorderOf(IGuiObject *pi) {
  CGuiObject *pgo = pi != nullptr ? IGuiObject::GetObject(pi) : nullptr;
  return guiIsOfClass(pgo, CBorderDecorator::mdGetStaticType()) ? static_cast<CBorderDecorator *>(pgo) : nullptr;
}

// The drag in progress: one for the program, as there is only one mouse capture.
struct CBorderDrag {
  ULONG bdr_ulZones = 0;
  Vector2l bdr_vMouseAtPress = {0, 0}; // desktop
  CGNodeRect bdr_rcAtPress;
};

// Releasing the capture does not clear the record, so its values mean something only while
// IsDragging() is true.
CBorderDrag &Drag() {
  static CBorderDrag s_bdr;
  return s_bdr;
}

CGuiObject *CreateBorder() { return memNew<CBorderDecorator>(); }
IGuiObject *CreateBorderInterface() { return memNew<IBorderDecoratorImpl>(); }

// The decorator chooses its cursor itself: the size cursor of the edge under the mouse.
void InitializeBorder(IDENT, IGuiObject *pgoi) {
  CGuiNode *pgn = guiIsOfClass(pgoi, IGuiNode::mdGetStaticType()) ? static_cast<IGuiNode *>(pgoi)->GetNode() : nullptr;
  ICursorAugment *pica = pgn != nullptr ? guiGetCursorAugment(pgn, IDENT()) : nullptr;
  if (pica != nullptr) pica->SetCustomCursor(TRUE);
}

void ClassInitNothing() {}

} // namespace

// Each axis is tested on its own, and a corner is simply two bits. With a 100 by 50 frame and
// widths of 3, the point (2, 48) has x <= 3 and y >= 47, giving BZ_LEFT | BZ_BOTTOM = 9. As bounds
// are inclusive, a width of 0 still matches the edge coordinate itself.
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
    // Top-left and bottom-right share the falling diagonal; the other two corners take the rising
    // one. Zones 9 (left and bottom) therefore give "Cursor.SizeSWNE".
    const BOOL bFalling = ((ulZones & BZ_LEFT) && (ulZones & BZ_TOP)) || ((ulZones & BZ_RIGHT) && (ulZones & BZ_BOTTOM));
    return bFalling ? IDENT("Cursor.SizeNWSE") : IDENT("Cursor.SizeSWNE");
  }
  if (bHorizontal) return IDENT("Cursor.SizeWE");
  if (bVertical) return IDENT("Cursor.SizeNS");
  return IDENT();
}

// A registered border wins over a style of the same name. OnPaint looks the name up in the same
// order, and the two must stay alike or the border drawn would not fit the space reserved.
void CBorderDecorator::GetWidths(SLONG aslOut[4]) const {
  const CGuiBorder *pgb = bd_idBorderType.IsEmpty() ? nullptr : guiGetBorder(bd_idBorderType);
  if (pgb != nullptr) {
    guiGetBorderWidths(aslOut, pgb);
  } else {
    guiGetBorderStyleWidths(bd_idBorderType, aslOut);
  }
}

BOOL CBorderDecorator::IsForbidden() {
  return guiIsNodeBlocked(guiGetParent(this), IDENT("NodeState.ForbidenBorders"));
}

BOOL CBorderDecorator::IsResizeEnabled() {
  CGuiNode *pgn = guiGetParent(this);
  // "NodeState.Resizable" set means the node must NOT be resized: the name reads the other way round, but
  // the state is stored and set under this name by the node's blocker augment, so its meaning stays.
  return bd_bResizable && !guiIsNodeCarried(pgn) && !guiIsNodeDocked(pgn) &&
         !guiIsNodeBlocked(pgn, IDENT("NodeState.Resizable")) && !IsForbidden();
}

// Holding the capture is the only drag flag, so losing it by any route ends the drag.
BOOL CBorderDecorator::IsDragging() { return guiGetMouseCaptureDecorator() == this; }

ULONG CBorderDecorator::GetActiveZones(const Vector2l &vPoint) {
  // The zones stay as they were at the press: the mouse may leave the edge, or resizing may become
  // disabled, without changing which sides are dragged.
  if (IsDragging()) return Drag().bdr_ulZones;
  return IsResizeEnabled() ? GetZones(vPoint) : 0;
}

ULONG CBorderDecorator::GetZones(const Vector2l &vPoint) const {
  const Box2l &box = bd_boxParentClient;
  const Vector2l vFrame = {box.x1 - box.x0, box.y1 - box.y0};
  SLONG aslWidths[4];
  GetWidths(aslWidths);
  return guiGetBorderZones(vPoint, vFrame, aslWidths);
}

// The base class adjusts the box first and the border is cut from what remains. With widths of 3,
// a box from (0, 0) to (100, 50) becomes (3, 3) to (97, 47).
void CBorderDecorator::AdjustParentClientBox(Box2l &boxParentClient) {
  CBaseDecorator::AdjustParentClientBox(boxParentClient);
  if (bd_bPostDecorator || IsForbidden()) return;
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

// The sum of opposite widths, so widths 0, 2, 0, 0 give {0, 2}. The result is {-1, -1} when the
// border takes no space or has no type.
Vector2l CBorderDecorator::GetPreferredSize() {
  if (bd_bPostDecorator || IsForbidden()) return {-1, -1};
  if (bd_idBorderType.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return {-1, -1};
  }
  SLONG aslWidths[4];
  GetWidths(aslWidths);
  return {aslWidths[0] + aslWidths[2], aslWidths[1] + aslWidths[3]};
}

INDEX CBorderDecorator::HandleMessage(IDENT idMessage) {
  if (idMessage != IDENT("Message.GetCursorType")) return CBaseDecorator::HandleMessage(idMessage);
  const CMetaPointer mp = guiGetCmdArgMetaPointer(0);
  // The result is written through an untyped pointer, so its type must be CString before the cast
  // below.
  if (!guiCmdArgsOK() || mp.mp_pObject == nullptr || mp.mp_pdtDataType != mdtFindTypeByName("CString")) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  if (guiGetParent(this) == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  const ULONG ulZones = GetActiveZones(guiRootToClient(this, guiGetMousePosition()));
  // Off the active edges the caller's string is left untouched, and 0 says that no cursor was
  // chosen.
  if (ulZones == 0) return 0;
  *static_cast<CString *>(mp.mp_pObject) = guiGetBorderZoneCursor(ulZones).ConstData();
  return 1;
}

BOOL CBorderDecorator::OnMouse(MouseEventType met, Vector2l &vPoint) {
  CGuiNode *pgn = guiGetParent(this);
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  if (bd_idBorderType.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // The decorator's box covers the whole node: taking events off its edges would keep them from the node.
  const ULONG ulZones = GetActiveZones(vPoint);
  if (ulZones == 0) return FALSE;
  switch (met) {
  case MET_LMOUSE_DOWN:
    // The zones were worked out above, before the capture: once it is held, GetActiveZones answers
    // from Drag(), which still has the previous drag's values. If the capture is refused, the
    // record stays unchanged.
    if (!guiBeginMouseCapture(this, FALSE)) return CBaseDecorator::OnMouse(met, vPoint);
    Drag().bdr_ulZones = ulZones;
    // The press is kept in guiGetMousePosition's coordinates rather than as vPoint, which is
    // relative to the decorator and would shift as the node's left or top side moves.
    Drag().bdr_vMouseAtPress = guiGetMousePosition();
    Drag().bdr_rcAtPress = guiGetRelativeRect(pgn);
    return TRUE;
  case MET_LMOUSE_UP:
    if (IsDragging()) guiReleaseMouseCapture();
    return TRUE;
  case MET_MOUSE_MOVE:
    if (IsDragging()) {
      // Each move starts again from the rectangle at the press and the whole mouse offset, so
      // steps do not add up errors. A press at (200, 100) with the mouse now at (210, 95) passes
      // (10, -5).
      return guiDragNodeSides(pgn, Drag().bdr_rcAtPress, Drag().bdr_ulZones,
                              guiGetMousePosition() - Drag().bdr_vMouseAtPress, TRUE);
    }
    return CBaseDecorator::OnMouse(met, vPoint);
  default: return CBaseDecorator::OnMouse(met, vPoint);
  }
}

BOOL CBorderDecorator::OnPaint(CDrawPort *pdp) {
  if (bd_idBorderType.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  if (IsForbidden()) return FALSE;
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
  // Only hit testing depends on this flag, so the layout stays valid, unlike in the two setters
  // below.
  pbd->bd_bResizable = bResizable;
}

void IBorderDecoratorImpl::SetBorderType(IDENT idBorderType) {
  CBorderDecorator *pbd = BorderOf(this);
  if (pbd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pbd->bd_idBorderType = idBorderType;
  // The new type may have other widths, so the space reserved for the old one no longer holds.
  guiInvalidateNodeLayout(pbd);
}

void IBorderDecoratorImpl::SetPostDecorator(BOOL bPost) {
  CBorderDecorator *pbd = BorderOf(this);
  if (pbd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pbd->bd_bPostDecorator = bPost;
  // The flag switches the reserved space on or off and changes the priority, so the layout must be
  // worked out again.
  guiInvalidateNodeLayout(pbd);
}

void guiRegisterBorderDecorator() {
  guiRegisterObjectKind(IDENT("Decorator.Border"), IDENT(), &CreateBorder, &CreateBorderInterface,
                        &InitializeBorder, nullptr, &ClassInitNothing);
}

SVC_DECLARE_SERVICE(BorderDecorator, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterBorderDecorator, nullptr);
