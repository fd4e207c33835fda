#pragma once
// The graph control ("Control.Graph"): value graphs drawn as curves with their control points over a
// numbered grid, the points of the current graph picked, added, deleted, moved and scaled with the mouse, the
// view panned and zoomed. The control holds no graph: it holds data paths to members of type CGraph* and
// resolves them whenever it needs a graph, so a graph replaced or deleted behind it is simply not drawn.
//
//   CGraphControl *pgc = ...;                 // made through the control type, usually by the director
//   pgc->AddGraph(dpToGraphMember);           // shown, made current, the view fitted to its points
//
// Three spaces: pixels of the control's client box (y downwards), display units of the view, and the graph's
// own stretched units. A display x is the graph's x divided by gr_fStretchX while "fit to X" is on, else the
// graph's x itself; y likewise. The mouse (GraphControlMouse.cpp): a left press on a point selects and drags
// it; Ctrl drags the selection, Shift draws a band, Ctrl+Shift scales, Space pans, Space with the right
// button zooms, the wheel zooms about the pointer, Shift with the right button adds or deletes a point.

#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/DataPath.h"
#include "gui/valuecontrols/GraphView.h"

class CGraph;
class IMenuPanel;
class CGraphDirectorControl;

class CGraphControl : public CBaseControl {
  MD_DECLARE_CLASS(CGraphControl)
public:
  CGraphControl();
  ~CGraphControl() override;

  BOOL OnIdle() override;
  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  IDENT GetControlIdent() override { return IDENT("Control.Graph"); }
  void ApplyStyle(IDENT idStyle) override;
  BOOL UpdateFromData() override { return TRUE; }
  BOOL OnActivate() override;
  BOOL OnDeactivate() override;
  // The graphs whose paths start at the dying source are no longer shown; their list places stay, so the
  // director's list still matches.
  void OnDataSourceDestroyed(CDataSource *pds) override;

  // FALSE for a path that is shown already.
  BOOL AddGraph(CDataPath dp);
  void RemoveAllGraphs();
  // Null for an index outside the list or a path that no longer leads to a graph.
  CGraph *GetGraph(INDEX iGraph);
  CGraph *GetCurrentGraph() { return GetGraph(gc_iCurrentGraph); }
  void SetCurrentGraph(INDEX iGraph);
  void SelectControlPoint(INDEX iPoint);
  void DeselectControlPoint(INDEX iPoint);
  BOOL IsControlPointSelected(INDEX iPoint, INDEX iGraph);
  BOOL FitAllControlPoints();
  void FitStretchRanges();
  // The director this control is the main child of, or null.
  CGraphDirectorControl *GetDirector();

  // The selection commands; FALSE where there is nothing to act on.
  BOOL SelectAll();
  BOOL DeselectAll();
  BOOL InvertSelection();
  BOOL DeleteSelected();
  void ToggleFitX();
  void ToggleFitY();
  // The context menu: the director's advanced options (inside a director) and the two fits.
  void FillContextMenu(IMenuPanel *pimp);

  // Mouse editing (GraphControlMouse.cpp).
  BOOL HitTestControlPoint(const Vector2l &vPixel, INDEX &iPoint);
  INDEX FindNearestGraph(const Vector2l &vPixel);
  void ZoomAt(const Vector2l &vPixel, FLOAT fFactor, BOOL bKeepPoint);
  BOOL BeginPointDrag(const Vector2l &vPixel);
  BOOL BeginScaleDrag(const Vector2l &vPixel);
  void BeginBandSelection(const Vector2l &vPixel);
  BOOL MoveSelectedControlPoints(FLOAT fDX, FLOAT fDY);
  INDEX AddControlPointAt(const Vector2f &vDisplay);
  void DeleteControlPoint(INDEX iPoint);

  // Conversions with the client box's size.
  Vector2l DisplayToPixel(const Vector2f &v);
  Vector2f PixelToDisplay(const Vector2l &v);
  // Graph units of the current (or given) graph to display units and back.
  Vector2f GraphToDisplay(CGraph *pgr, const Vector2f &v) const;
  Vector2f DisplayToGraph(CGraph *pgr, const Vector2f &v) const;

  CGraphView gc_gvView;
  BOOL gc_bFitX = FALSE;
  BOOL gc_bFitY = FALSE;
  BOOL gc_bPointDrag = FALSE;
  BOOL gc_bPan = FALSE;
  BOOL gc_bZoomDrag = FALSE;
  BOOL gc_bBandActive = FALSE;
  BOOL gc_bBandArmed = FALSE;
  BOOL gc_bScaleDrag = FALSE;
  BOOL gc_bHover = FALSE;
  Box2l gc_boxBand;
  CGraph *gc_pgrDragStart = nullptr; // owned
  Vector2l gc_vLastPoint;
  Vector2l gc_vPressPoint;
  CStaticStackArray<INDEX> gc_aiSelection;
  CStaticStackArray<INDEX> gc_aiSavedSelection;
  CStaticStackArray<CDataPath> gc_adpGraphs;
  CStaticStackArray<INDEX> gc_actSnapshots;
  INDEX gc_iCurrentGraph = 0;
  BOOL gc_bEditAnnounced = FALSE; // a drag's change was announced to start and not yet to end

private:
  void PaintGrid(SLONG slWidth, SLONG slHeight, BOOL bFocused);
  void PaintGraph(INDEX iGraph, SLONG slWidth, SLONG slHeight, const COLOR acol[5]);
  void PaintMoveCursor();
  void ValidateSelection();
  void OnMouseMove(const Vector2l &vPixel, ULONG ulModifiers);
  void DragPoints(const Vector2l &vPixel);
  void DragScale(const Vector2l &vPixel);
  void DragBand(const Vector2l &vPixel);
  BOOL OnLeftPress(const Vector2l &vPixel, ULONG ulModifiers);
  BOOL OnRightPress(const Vector2l &vPixel, ULONG ulModifiers);
  void ReplaceDragStart(CGraph *pgr);
  // Edits of the current graph announced through its path, so that its owner hears of them.
  void AnnounceEditStart();
  void AnnounceEditEnd();
};

// The graph a path names: the graph held by a CGraph* member (or the graph the path names itself); null
// when the path does not resolve or holds none.
CGraph *guiGetGraphAtPath(const CDataPath &dp);

// The kind and control type "Control.Graph", its colours and its command handler; the service start calls it.
void guiRegisterGraphControlKind();
