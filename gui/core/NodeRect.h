#pragma once
// CGNodeRect: a node's relative rectangle, four owned coordinates (left, top, right, bottom). A side may be
// null; the layout reports such a rectangle and computes the invalid box for it.

#include "gui/core/NodeCoordinates.h"

class CGNodeRect {
  MD_DECLARE_STRUCT(CGNodeRect)
public:
  CGNodeRect() = default;
  // Clones of the four (the caller keeps its own).
  CGNodeRect(const CGNodeCoord &gncLeft, const CGNodeCoord &gncTop, const CGNodeCoord &gncRight,
             const CGNodeCoord &gncBottom);
  // Four fixed coordinates.
  CGNodeRect(SLONG slLeft, SLONG slTop, SLONG slRight, SLONG slBottom);
  explicit CGNodeRect(const Box2l &box);
  CGNodeRect(const CGNodeRect &rc);
  CGNodeRect &operator=(const CGNodeRect &rc);
  ~CGNodeRect();

  // Replace one side with a clone of the coordinate.
  void SetLeft(const CGNodeCoord &gnc);
  void SetTop(const CGNodeCoord &gnc);
  void SetRight(const CGNodeCoord &gnc);
  void SetBottom(const CGNodeCoord &gnc);

  // The coordinate of a side (0 to 3), null for another side.
  CGNodeCoord *GetSide(INDEX iSide) const;
  BOOL IsComplete() const { return px0 != nullptr && py0 != nullptr && px1 != nullptr && py1 != nullptr; }

  CGNodeCoord *px0 = nullptr;
  CGNodeCoord *py0 = nullptr;
  CGNodeCoord *px1 = nullptr;
  CGNodeCoord *py1 = nullptr;

private:
  void DeleteSides();
};

// The rectangles the GUI code shares, built on first use (so no unit depends on another's start-up or exit
// order): the whole parent (fixed 0, fixed 0, glued 0, glued 0), a cell of the parent's row layout (four
// composed coordinates), such a cell inset by one on the left and right and as high as the parent (composed 1,
// fixed 0, composed 1, glued 0), and an empty rectangle at the parent's origin.
const CGNodeRect &gnrFull();
const CGNodeRect &gnrComposed();
const CGNodeRect &gnrComposedCell();
const CGNodeRect &gnrZero();
