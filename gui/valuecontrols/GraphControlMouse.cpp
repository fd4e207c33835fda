// The graph control's mouse: picking, adding, deleting, moving and scaling control points of the current
// graph, the rubber band, panning and zooming. Moves that the graph refuses are undone from a copy taken
// before the step, so a refused drag keeps the points where they were horizontally and still lets them
// follow the pointer vertically.

#include "gui/valuecontrols/GraphControl.h"

#include "core/base/Memory.h"
#include "core/platform/KeyboardState.h"
#include "engine/model/Graph.h"
#include "gui/core/Captures.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/LayoutQueues.h"
#include "gui/panels/MenuAugment.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr ULONG MOD_CTRL = 1UL << 31, MOD_ALT = 1UL << 30, MOD_SHIFT = 1UL << 29;

// Tests that all bits of the mask are set and ignores extra ones, so Ctrl with Shift also passes a
// test for Ctrl alone.
BOOL Has(ULONG ulModifiers, ULONG ulMask) { return (ulModifiers & ulMask) == ulMask; }


// A deep copy of the current graph, put back into the graph when a step is refused.
class CGraphUndo {
public:
  // The copy is taken on construction, so the object must be created before the step changes the
  // graph. It owns the copy but not the graph, which has to outlive it.
  explicit CGraphUndo(CGraph *pgr) : gu_pgr(pgr), gu_pgrCopy(pgr->Clone()) {}
  ~CGraphUndo() { memDeleteObject(gu_pgrCopy); }
  CGraphUndo(const CGraphUndo &) = delete;
  CGraphUndo &operator=(const CGraphUndo &) = delete;
  void Restore() { gu_pgr->CopyFrom(*gu_pgrCopy); }

private:
  CGraph *gu_pgr;
  CGraph *gu_pgrCopy;
};

} // namespace

BOOL CGraphControl::OnMouse(MouseEventType met, Vector2l &vPoint) {
  const ULONG ulModifiers = guiGetModifierState();
  switch (met) {
  // A double press is handled as a single one, so a quick second click still picks a point or
  // starts a drag.
  case MET_LMOUSE_DOWN:
  case MET_LMOUSE_DOWN2X:
    return OnLeftPress(vPoint, ulModifiers);
  case MET_RMOUSE_DOWN:
  case MET_RMOUSE_DOWN2X:
    return OnRightPress(vPoint, ulModifiers);
  case MET_LMOUSE_UP:
    if (guiIsMouseCaptured()) guiReleaseMouseCapture();
    AnnounceEditEnd();
    gc_bPointDrag = gc_bPan = gc_bScaleDrag = gc_bBandActive = gc_bBandArmed = FALSE;
    guiQueueRepaint(this);
    return TRUE;
  case MET_RMOUSE_UP:
    if (guiIsMouseCaptured()) guiReleaseMouseCapture();
    AnnounceEditEnd();
    // Adding a point with the right button also starts a point drag, so this release has to end
    // that as well as the zoom.
    gc_bZoomDrag = gc_bPointDrag = FALSE;
    guiQueueRepaint(this);
    return TRUE;
  case MET_MOUSEWHEELDOWN:
    ZoomAt(vPoint, 1.1f, TRUE);
    guiQueueRepaint(this);
    return TRUE;
  case MET_MOUSEWHEELUP:
    ZoomAt(vPoint, 0.9f, TRUE);
    guiQueueRepaint(this);
    return TRUE;
  case MET_MOUSE_MOVE:
    OnMouseMove(vPoint, ulModifiers);
    // Every move repaints, even without a drag, because the arrows of the move cursor follow the
    // pointer.
    guiQueueRepaint(this);
    return TRUE;
  default:
    return guiIsPlainMouseEvent(met);
  }
}

BOOL CGraphControl::OnLeftPress(const Vector2l &vPixel, ULONG ulModifiers) {
  // The capture comes first, so that moves and the release arrive even outside the control. If it
  // is refused, no action starts.
  if (!guiBeginMouseCapture(this, FALSE)) return FALSE;
  // The combinations must be tested before the single keys. With plain Ctrl first, Ctrl with Shift
  // would drag the points instead of scaling them.
  if (Has(ulModifiers, MOD_CTRL | MOD_SPACE)) {
    ZoomAt(vPixel, 2.0f, FALSE);
  } else if (Has(ulModifiers, MOD_CTRL | MOD_ALT)) {
    // The selected indexes belong to the graph that is current now, so they are cleared before
    // another one takes its place.
    DeselectAll();
    const INDEX iGraph = FindNearestGraph(vPixel);
    if (iGraph >= 0) SetCurrentGraph(iGraph);
  } else if (Has(ulModifiers, MOD_CTRL | MOD_SHIFT)) {
    BeginScaleDrag(vPixel);
  } else if (Has(ulModifiers, MOD_CTRL)) {
    BeginPointDrag(vPixel);
  } else if (Has(ulModifiers, MOD_SHIFT)) {
    BeginBandSelection(vPixel);
  } else if (Has(ulModifiers, MOD_SPACE)) {
    gc_vLastPoint = vPixel;
    gc_bPan = TRUE;
  } else {
    gc_vLastPoint = vPixel;
    INDEX iPoint;
    // A hit reduces the selection to that one point, even if it was part of a larger one. A miss
    // leaves the selection as it is and starts no drag.
    if (HitTestControlPoint(vPixel, iPoint)) {
      DeselectAll();
      SelectControlPoint(iPoint);
      BeginPointDrag(vPixel);
    }
  }
  guiQueueRepaint(this);
  return TRUE;
}

BOOL CGraphControl::OnRightPress(const Vector2l &vPixel, ULONG ulModifiers) {
  if (!guiBeginMouseCapture(this, FALSE)) return FALSE;
  INDEX iPoint;
  if (Has(ulModifiers, MOD_CTRL | MOD_SPACE)) {
    ZoomAt(vPixel, 0.5f, TRUE);
  } else if (Has(ulModifiers, MOD_CTRL | MOD_ALT)) {
    if (HitTestControlPoint(vPixel, iPoint)) {
      // The point must leave the selection before it is deleted: DeleteControlPoint only lowers
      // higher indexes, so its own index would stay and then name the next point.
      DeselectControlPoint(iPoint);
      DeleteControlPoint(iPoint);
    }
  } else if (Has(ulModifiers, MOD_SPACE)) {
    gc_bZoomDrag = TRUE;
    gc_vLastPoint = vPixel;
  } else if (Has(ulModifiers, MOD_SHIFT)) {
    if (HitTestControlPoint(vPixel, iPoint)) {
      DeselectControlPoint(iPoint);
      DeleteControlPoint(iPoint);
    } else {
      const INDEX iNew = AddControlPointAt(PixelToDisplay(vPixel));
      // The drag begins after the point was added, so the start copy contains it and the first
      // move does not lose it. If adding failed, nothing is selected and the drag has nothing to
      // move.
      BeginPointDrag(vPixel);
      DeselectAll();
      if (iNew >= 0) SelectControlPoint(iNew);
    }
  } else {
    // The menu takes the mouse from here on.
    if (guiIsMouseCaptured()) guiReleaseMouseCapture();
    IMenuAugment *pima = guiFindMenuAugment(this);
    if (pima != nullptr) pima->SpawnMenu(IDENT("Menu.Default"), nullptr);
  }
  guiQueueRepaint(this);
  return TRUE;
}

void CGraphControl::OnMouseMove(const Vector2l &vPixel, ULONG ulModifiers) {
  INDEX iHit;
  gc_bHover = HitTestControlPoint(vPixel, iHit) && !(ulModifiers & MOD_RIGHT_BUTTON);
  if (gc_bPointDrag) {
    DragPoints(vPixel);
  } else if (gc_bPan) {
    // Moves the view against the pointer, so the curve appears to stick to it. With 0 to 10 shown
    // over 100 pixels, 20 pixels to the right give a shift of 2 and a view from -2 to 8.
    const Vector2f d = PixelToDisplay(vPixel) - PixelToDisplay(gc_vLastPoint);
    gc_gvView.gv_fMinX -= d.x;
    gc_gvView.gv_fMaxX -= d.x;
    gc_gvView.gv_fMinY -= d.y;
    gc_gvView.gv_fMaxY -= d.y;
    gc_vLastPoint = vPixel;
  } else if (gc_bZoomDrag) {
    const Box2l box = guiGetClientBox(this);
    const Vector2l vCentre{box.GetWidth() / 2, box.GetHeight() / 2};
    // Moving 30 pixels down gives 1.3. Moving 200 up gives -1, which the limit below turns into
    // 0.5.
    FLOAT fFactor = FLOAT(vPixel.y - gc_vLastPoint.y) * 0.01f + 1.0f;
    // One step of a fast drag would otherwise turn the view inside out or blow it up: it zooms by at most
    // a factor of 2 either way.
    fFactor = std::fmin(std::fmax(fFactor, 1.0f / GV_MAX_DRAG_FACTOR), GV_MAX_DRAG_FACTOR);
    // ZoomAt already drops a zoom that overflows. This copy also covers the shift after it, so
    // that both are taken back together.
    const CGraphView gvBefore = gc_gvView;
    ZoomAt(vCentre, fFactor, FALSE);
    const FLOAT fDX = PixelToDisplay(vPixel).x - PixelToDisplay(gc_vLastPoint).x;
    gc_gvView.gv_fMinX -= fDX;
    gc_gvView.gv_fMaxX -= fDX;
    if (!gc_gvView.IsFinite()) gc_gvView = gvBefore;
    gc_vLastPoint = vPixel;
  } else if ((ulModifiers & MOD_LEFT_BUTTON) && (gc_bBandActive || gc_bBandArmed)) {
    DragBand(vPixel);
  } else if (gc_bScaleDrag) {
    DragScale(vPixel);
  }
}

// Every step starts again from the graph as it was at the press and applies the whole distance
// since then, so rounding does not add up over many moves and points return exactly when the
// pointer does. The undo copy holds the result of the previous step.
void CGraphControl::DragPoints(const Vector2l &vPixel) {
  CGraph *pgr = GetCurrentGraph();
  if (pgr == nullptr || gc_pgrDragStart == nullptr) return;
  CGraphUndo gu(pgr);
  pgr->CopyFrom(*gc_pgrDragStart);
  const Vector2f d = PixelToDisplay(vPixel) - PixelToDisplay(gc_vPressPoint);
  if (MoveSelectedControlPoints(d.x, d.y)) {
    gc_vLastPoint = vPixel;
    // The start copy takes over the graph's change counter, the number OnIdle compares with its
    // snapshot to notice edits.
    gc_pgrDragStart->gr_ctChanges = pgr->gr_ctChanges;
    return;
  }
  gu.Restore();
  // After the restore the points stand where the last step left them, so only the vertical
  // distance since that step is added, not the distance since the press.
  const FLOAT fDY = PixelToDisplay(vPixel).y - PixelToDisplay(gc_vLastPoint).y;
  MoveSelectedControlPoints(0.0f, fDY);
  gc_vLastPoint.y = vPixel.y;
}

void CGraphControl::DragBand(const Vector2l &vPixel) {
  gc_bBandArmed = FALSE;
  gc_bBandActive = TRUE;
  // The corners are sorted, so the band can be pulled in any direction: a press at (80, 50) and a
  // pointer at (30, 90) give (30, 50) to (80, 90).
  gc_boxBand = Box2l{std::min(gc_vPressPoint.x, vPixel.x), std::min(gc_vPressPoint.y, vPixel.y),
                     std::max(gc_vPressPoint.x, vPixel.x), std::max(gc_vPressPoint.y, vPixel.y)};
  DeselectAll();
  // Each step starts from the selection at the press, so a point that the shrinking band leaves is
  // deselected again unless it was selected before.
  gc_aiSelection = gc_aiSavedSelection;
  CGraph *pgr = GetCurrentGraph();
  if (pgr == nullptr) return;
  const INDEX ct = pgr->GetControlPointCount();
  for (INDEX j = 0; j < ct; j++) {
    Vector2f v;
    if (!pgr->GetStretchedControlPoint(j, v)) continue;
    const Vector2l p = DisplayToPixel(GraphToDisplay(pgr, v));
    if (p.x >= gc_boxBand.x0 && p.x <= gc_boxBand.x1 && p.y >= gc_boxBand.y0 && p.y <= gc_boxBand.y1) {
      SelectControlPoint(j);
    }
  }
}

void CGraphControl::DragScale(const Vector2l &vPixel) {
  CGraph *pgr = GetCurrentGraph();
  if (pgr == nullptr || gc_pgrDragStart == nullptr) {
    gc_vLastPoint = vPixel;
    return;
  }
  CGraphUndo gu(pgr);
  pgr->CopyFrom(*gc_pgrDragStart);
  const Vector2f s = PixelToDisplay(gc_vPressPoint);
  const FLOAT fDXP = FLOAT(vPixel.x - gc_vPressPoint.x);
  const FLOAT fDYP = FLOAT(vPixel.y - gc_vPressPoint.y);
  for (INDEX iPoint : gc_aiSelection) {
    Vector2f v;
    if (!pgr->GetStretchedControlPoint(iPoint, v)) continue;
    Vector2f d = GraphToDisplay(pgr, v);
    // Only one axis is scaled, the one with the larger movement; equal movement counts as
    // horizontal. Each pixel changes the distance to the press point by one percent: with the
    // press at y 2, a point at y 4 goes to 5 after 50 pixels up and to 3 after 50 down.
    if (std::fabs(fDXP) < std::fabs(fDYP)) {
      d.y = d.y - (d.y - s.y) * fDYP * 0.01f;
    } else {
      d.x = d.x + (d.x - s.x) * fDXP * 0.01f;
    }
    const Vector2f g = DisplayToGraph(pgr, d);
    pgr->MoveControlPoint(iPoint, g.x, g.y, TRUE);
  }
  // Validity is checked once, after all selected points have moved. A refused step puts back the
  // result of the previous one.
  if (!pgr->IsValid()) gu.Restore();
  gc_vLastPoint = vPixel;
}

// Expects the current graph, since the announcement goes out on the current path. It is made
// before the first move changes anything.
void CGraphControl::ReplaceDragStart(CGraph *pgr) {
  memDeleteObject(gc_pgrDragStart);
  gc_pgrDragStart = pgr->Clone();
  AnnounceEditStart();
}

// The flag lets one drag send a single start, however often a press comes before the release, so
// start and end stay paired.
void CGraphControl::AnnounceEditStart() {
  if (gc_bEditAnnounced || GetCurrentGraph() == nullptr) return;
  CDataPath::PreChange(gc_adpGraphs[gc_iCurrentGraph], 0);
  gc_bEditAnnounced = TRUE;
}

void CGraphControl::AnnounceEditEnd() {
  if (!gc_bEditAnnounced) return;
  // Cleared before the announcement, so a call that comes back here while it is being sent does
  // not send it twice.
  gc_bEditAnnounced = FALSE;
  // The graph may have gone meanwhile; its path is still the one the start was announced on.
  if (gc_iCurrentGraph >= 0 && gc_iCurrentGraph < gc_adpGraphs.Count()) {
    CDataPath::PostChange(gc_adpGraphs[gc_iCurrentGraph], 0);
  }
}

BOOL CGraphControl::BeginPointDrag(const Vector2l &vPixel) {
  CGraph *pgr = GetCurrentGraph();
  if (pgr == nullptr) {
    gc_bPointDrag = FALSE;
    return FALSE;
  }
  ReplaceDragStart(pgr);
  gc_bPointDrag = TRUE;
  gc_vLastPoint = gc_vPressPoint = vPixel;
  return TRUE;
}

BOOL CGraphControl::BeginScaleDrag(const Vector2l &vPixel) {
  CGraph *pgr = GetCurrentGraph();
  if (pgr == nullptr) return FALSE;
  ReplaceDragStart(pgr);
  gc_bScaleDrag = TRUE;
  gc_vLastPoint = gc_vPressPoint = vPixel;
  return TRUE;
}

// The band is only armed here and becomes visible with the first move. A click without a move
// therefore just toggles the point under the pointer.
void CGraphControl::BeginBandSelection(const Vector2l &vPixel) {
  gc_bBandArmed = TRUE;
  gc_bBandActive = FALSE;
  gc_vPressPoint = vPixel;
  gc_boxBand = Box2l{vPixel.x, vPixel.y, vPixel.x, vPixel.y};
  // Saved before the toggle below, so that once the band is dragged, the toggle is dropped and the
  // band works from the selection before the press.
  gc_aiSavedSelection = gc_aiSelection;
  INDEX iPoint;
  if (!HitTestControlPoint(vPixel, iPoint)) return;
  if (IsControlPointSelected(iPoint, gc_iCurrentGraph)) {
    DeselectControlPoint(iPoint);
  } else {
    SelectControlPoint(iPoint);
  }
}

// Finds the nearest control point of the current graph less than 10 pixels away: offsets of 6 and
// 7 give 9.2, cut to 9, and hit, while 6 and 8 give 10 and miss. On equal distance the lower index
// wins. iPoint is written only on a hit, so callers must check the result first.
BOOL CGraphControl::HitTestControlPoint(const Vector2l &vPixel, INDEX &iPoint) {
  CGraph *pgr = GetCurrentGraph();
  if (pgr == nullptr) return FALSE;
  SLONG slBest = 10;
  BOOL bHit = FALSE;
  const INDEX ct = pgr->GetControlPointCount();
  for (INDEX j = 0; j < ct; j++) {
    Vector2f v;
    if (!pgr->GetStretchedControlPoint(j, v)) continue;
    const Vector2l p = DisplayToPixel(GraphToDisplay(pgr, v));
    // In doubles: pixels of points far outside the view are large.
    const DOUBLE dX = DOUBLE(p.x) - vPixel.x, dY = DOUBLE(p.y) - vPixel.y;
    const DOUBLE dDistance = std::trunc(std::sqrt(dX * dX + dY * dY));
    if (dDistance < slBest) {
      slBest = SLONG(dDistance);
      iPoint = j;
      bHit = TRUE;
    }
  }
  return bHit;
}

// Compares vertical distances in display units at the pointer's x, not the shortest distance to
// the curve, so a steep curve close beside the pointer can lose to a flat one above it.
INDEX CGraphControl::FindNearestGraph(const Vector2l &vPixel) {
  const Vector2f p = PixelToDisplay(vPixel);
  INDEX iBest = -1;
  FLOAT fBest = 3e38f;
  for (INDEX i = 0; i < gc_adpGraphs.Count(); i++) {
    CGraph *pgr = GetGraph(i);
    if (pgr == nullptr) return -1;
    const FLOAT fX = gc_bFitX ? p.x * pgr->gr_fStretchX : p.x;
    FLOAT fV = pgr->GetValue(fX);
    if (gc_bFitY) fV /= pgr->gr_fStretchY;
    const FLOAT fDistance = std::fabs(fV - p.y);
    if (fDistance < fBest) {
      fBest = fDistance;
      iBest = i;
    }
  }
  return iBest;
}

void CGraphControl::ZoomAt(const Vector2l &vPixel, FLOAT fFactor, BOOL bKeepPoint) {
  // Converted before the view changes, since the same pixel means another display position
  // afterwards.
  const Vector2f p = PixelToDisplay(vPixel);
  const CGraphView gvBefore = gc_gvView;
  if (bKeepPoint) {
    gc_gvView.ZoomKeepPoint(p, fFactor);
  } else {
    gc_gvView.ZoomCentre(p, fFactor);
  }
  // A view that overflowed can be neither drawn nor zoomed back: the step is dropped.
  if (!gc_gvView.IsFinite()) gc_gvView = gvBefore;
}

// Takes a distance in display units. FALSE means there is no graph or the graph refused the move,
// which DragPoints answers by restoring its copy.
BOOL CGraphControl::MoveSelectedControlPoints(FLOAT fDX, FLOAT fDY) {
  CGraph *pgr = GetCurrentGraph();
  if (pgr == nullptr) return FALSE;
  const Vector2f d = DisplayToGraph(pgr, Vector2f{fDX, fDY});
  return pgr->MoveControlPoints(d.x, d.y, gc_aiSelection);
}

INDEX CGraphControl::AddControlPointAt(const Vector2f &vDisplay) {
  CGraph *pgr = GetCurrentGraph();
  if (pgr == nullptr) return -1;
  const Vector2f g = DisplayToGraph(pgr, vDisplay);
  const CDataPath &dp = gc_adpGraphs[gc_iCurrentGraph];
  CDataPath::PreChange(dp, 0);
  const INDEX iNew = pgr->AddControlPoint(g.x, g.y, -1);
  // The end is announced even if no point was added, so that the start never stays open.
  CDataPath::PostChange(dp, 0);
  return iNew;
}

void CGraphControl::DeleteControlPoint(INDEX iPoint) {
  // The points behind the deleted one move down by one, and the selection follows: deleting point
  // 3 turns {1, 4, 6} into {1, 3, 5}.
  for (INDEX &i : gc_aiSelection) {
    if (i > iPoint) i--;
  }
  CGraph *pgr = GetCurrentGraph();
  if (pgr == nullptr) return;
  CDataPath::PreChange(gc_adpGraphs[gc_iCurrentGraph], 0);
  pgr->DeleteControlPoint(iPoint);
  CDataPath::PostChange(gc_adpGraphs[gc_iCurrentGraph], 0);
}
