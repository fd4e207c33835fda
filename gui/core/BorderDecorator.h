#pragma once
// The border decorator: draws a named border around the node it decorates and reserves the border's widths
// in that node's non-client area. The border is a colour-line border when one of that name is registered,
// else a border style of the painters. A resizable border tells which edges and corners lie under a point,
// and the size cursor for them.

#include "gui/core/Decorators.h"

// The edge zones of a border under a point, as a bit set.
enum BorderZone : ULONG {
  BZ_LEFT = 1,
  BZ_TOP = 2,
  BZ_RIGHT = 4,
  BZ_BOTTOM = 8,
};

class CBorderDecorator : public CBaseDecorator {
  MD_DECLARE_CLASS(CBorderDecorator)
public:
  IDENT bd_idBorderType;            // a colour-line border or a border style; empty until set
  BOOL bd_bResizable = FALSE;       // dragging the border resizes the node
  BOOL bd_bPostDecorator = FALSE;   // drawn over the node's edge without reserving space

  // Left, top, right, bottom widths of the border type; zeros for an unknown name.
  void GetWidths(SLONG aslOut[4]) const;
  // The zones (BorderZone bits) under a point in the decorator's coordinates.
  ULONG GetZones(const Vector2l &vPoint) const;
  // "NodeState.ForbidenBorders" on the decorated node: no border, no space for it.
  BOOL IsForbidden();
  // Resizable, and the node neither carried, docked nor blocked from resizing.
  BOOL IsResizeEnabled();
  // Whether this decorator holds the mouse capture of a resize drag.
  BOOL IsDragging();
  // The dragged zones during a drag, else the zones under the point while resizing is enabled.
  ULONG GetActiveZones(const Vector2l &vPoint);

  // Answers "Message.GetCursorType" with the size cursor of the zones under the mouse.
  INDEX HandleMessage(IDENT idMessage) override;

  void AdjustParentClientBox(Box2l &boxParentClient) override;
  INDEX GetPriority() override;
  Vector2l GetPreferredSize() override;
  BOOL OnPaint(CDrawPort *pdp) override;
  // Takes only events over its resizable edges (the rest of its box belongs to the node it decorates); a
  // press there starts a drag that moves those edges of the node.
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
};

class IBorderDecoratorImpl : public IBorderDecorator {
  MD_DECLARE_CLASS(IBorderDecoratorImpl)
public:
  void SetResizable(BOOL bResizable) override;
  void SetBorderType(IDENT idBorderType) override;
  void SetPostDecorator(BOOL bPost);
};

// The zones of a point on a frame of the size with the border widths (left, top, right, bottom): left wins
// over right and top over bottom, and the bounds belong to the zone.
ULONG guiGetBorderZones(const Vector2l &vPoint, const Vector2l &vFrame, const SLONG aslWidths[4]);
// "Cursor.SizeNWSE", "Cursor.SizeSWNE", "Cursor.SizeWE", "Cursor.SizeNS", or the empty identifier.
IDENT guiGetBorderZoneCursor(ULONG ulZones);
// Registers the kind "Decorator.Border" (the "BorderDecorator" service does this at start).
void guiRegisterBorderDecorator();
