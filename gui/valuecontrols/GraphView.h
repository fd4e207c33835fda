#pragma once
// The arithmetic of the graph control's view, apart from the control so that it can be checked (and fed any
// numbers) on its own: the visible rectangle in display units, the conversions between it and the pixels of
// a box of a given size, the margin, the zoom, and the steps of the numbered grid.
//
// Graphs come from files, so every number here may be zero, huge or not a number: nothing divides by a zero
// size, no float that is not finite is converted to an integer, and the grid draws nothing for a range it
// cannot number rather than looping on it.

#include "core/base/Types.h"
#include "core/base/Vector.h"

struct CGraphView {
  FLOAT gv_fMinX = 0.0f;
  FLOAT gv_fMinY = 0.0f;
  FLOAT gv_fMaxX = 1.0f;
  FLOAT gv_fMaxY = 1.0f;

  BOOL IsFinite() const;
  // The pixel of a display position in a box of the size (y grows downwards), truncated toward zero and
  // kept within a range that an integer holds.
  Vector2l ToPixel(const Vector2f &v, SLONG slWidth, SLONG slHeight) const;
  // The display position of a pixel; (0, 0) for a box without area.
  Vector2f ToDisplay(const Vector2l &v, SLONG slWidth, SLONG slHeight) const;
  // Widens every side by the display distance that 30 pixels make in a box of the size.
  void AddMargin(SLONG slWidth, SLONG slHeight);
  // Zooms about a display point: keep-point leaves the point where it is (factors above 1 zoom in); centre
  // puts the point in the middle of a view 1 / factor as wide and as high.
  void ZoomKeepPoint(const Vector2f &vPoint, FLOAT fFactor);
  void ZoomCentre(const Vector2f &vPoint, FLOAT fFactor);
};

// The view that shows a set of points: the smallest box around them (points that are not finite left out),
// an axis of one value widened by 0.5 either way, 0..1 on both axes when no point came; an axis fitted to the
// graph's own units always covers 0..1.
class CGraphFit {
public:
  CGraphFit(BOOL bFitX, BOOL bFitY);
  void Add(FLOAT fX, FLOAT fY);
  CGraphView GetView() const;

private:
  CGraphView gf_gv;
};

// The smallest factor a zoom takes; smaller ones (and ones that are no number) are raised to it.
inline constexpr FLOAT GV_MIN_ZOOM_FACTOR = 1.2e-7f;
// A zoom drag moves the view by at most this factor (or its inverse) in one step.
inline constexpr FLOAT GV_MAX_DRAG_FACTOR = 2.0f;
// The free space the fits leave on every side, in pixels.
inline constexpr SLONG GV_MARGIN = 30;

// The lines of one axis of the grid over the range: the first value, the step, the count and the decimals of
// their labels. Empty (count 0) for a range that is empty, zero or not finite. slBudget is the most lines the
// axis has room for; the step grows by factors of 5 until the range holds no more steps than that.
struct CGridLines {
  DOUBLE gl_dFirst = 0.0;
  DOUBLE gl_dStep = 0.0;
  INDEX gl_ctLines = 0;
  INDEX gl_iDecimals = 0;
};
CGridLines gvGridLines(FLOAT fMin, FLOAT fMax, SLONG slBudget);
