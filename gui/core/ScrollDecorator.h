#pragma once
// The scroll decorator gives its node scroll bars. It keeps no position of its own: the node's logical size
// is the content, its client box the visible part, and its physical offset the scroll position. In the node's
// layout it decides which bars are needed (a horizontal one along the bottom, a vertical one along the right)
// and takes their strips from the client box; it paints the bars with their arrow buttons and thumbs, and
// turns presses, thumb drags and wheel turns into changes of the node's offset, which the node clamps.

#include "gui/core/Decorators.h"
#include "gui/core/ScrollGeometry.h"

class CScrollDecorator : public CBaseDecorator {
  MD_DECLARE_CLASS(CScrollDecorator)
public:
  ScrollBehavior sd_sbVertical = SB_ONDEMAND;
  ScrollBehavior sd_sbHorizontal = SB_ONDEMAND;
  // Set by the last layout.
  BOOL sd_bHorizontalShown = FALSE;
  BOOL sd_bVerticalShown = FALSE;
  // In the decorator's coordinates, renewed at every layout.
  Box2l sd_boxHorizontalBar = GN_INVALID_BOX;
  Box2l sd_boxVerticalBar = GN_INVALID_BOX;
  Box2l sd_boxLeftButton = GN_INVALID_BOX;
  Box2l sd_boxRightButton = GN_INVALID_BOX;
  Box2l sd_boxTopButton = GN_INVALID_BOX;
  Box2l sd_boxBottomButton = GN_INVALID_BOX;
  // The thumb drag: the desktop mouse position and the offset along the dragged axis at the press.
  Vector2l sd_vDragMouse = {SLONG(0x7FFFFFFF), SLONG(0x7FFFFFFF)};
  SLONG sd_slDragOffset = SLONG(0x7FFFFFFF);
  BOOL sd_bDraggingHorizontal = FALSE;
  BOOL sd_bDraggingVertical = FALSE;

  // The bar thickness: the registered "ActiveNormalScrollSize", truncated.
  static SLONG GetBarSize();
  // The thumb of a bar for the node's state now, in the decorator's coordinates.
  Box2l GetHorizontalThumb();
  Box2l GetVerticalThumb();
  // Adds the step to the node's offset along the axis (0 horizontal, 1 vertical); the node clamps it.
  void Step(INDEX iAxis, SLONG slStep);

  void AdjustParentClientBox(Box2l &boxParentClient) override;
  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;

private:
  BOOL PressOnBar(INDEX iAxis, const Vector2l &vPoint);
};

class IScrollDecoratorImpl : public IScrollDecorator {
  MD_DECLARE_CLASS(IScrollDecoratorImpl)
public:
  void SetHorizontalBehavior(ScrollBehavior sb) override;
  void SetVerticalBehavior(ScrollBehavior sb) override;
};

// Registers the kind "Decorator.Scroll" (the "ScrollDecorator" service does this at start).
void guiRegisterScrollDecorator();
