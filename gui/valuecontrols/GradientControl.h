#pragma once
// The gradient control ("Control.Gradient"): a row of the property tree for a CGradient member. It paints
// the gradient from left to right over a checkerboard with a small frame at every key, and edits the key
// array in place through its data path: a click between keys inserts a key of the colour already there, a
// drag moves a key (past its neighbours too, reordering them), a key dragged out of the control is gone while
// the pointer stays outside, a double click picks a key's colour. The gradient always keeps one key.
//
// Each finished edit is announced through the data path (before it starts and when it ends), so the owner
// hears of it and its document counts as changed.

#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "engine/model/Gradient.h"
#include "gui/controls/BaseControl.h"

class IMenuPanel;

class CGradientControl : public CBaseControl {
  MD_DECLARE_CLASS(CGradientControl)
public:
  CGradientControl();

  INDEX HandleMessage(IDENT idMessage) override;
  BOOL OnIdle() override;
  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  IDENT GetControlIdent() override { return IDENT("Control.Gradient"); }
  void ApplyStyle(IDENT idStyle) override;
  BOOL UpdateFromData() override { return TRUE; }

  // The edited gradient, or null when the path does not lead to one.
  CGradient *GetGradient();
  // The first key whose marker (widened by 2 pixels) covers the pointer's x.
  BOOL HitTestKeyFrame(const Vector2l &vPoint, INDEX &iKey);
  // FALSE above or below the control or without a gradient.
  BOOL GetRatioAndColorAt(const Vector2l &vPoint, FLOAT &fRatio, COLOR &col);
  BOOL FindKeyFrameColorPath(INDEX iKey, CDataPath &dpOut);
  // What the context menu's items and a double click do at the context point.
  BOOL InsertKeyAtContextPoint();
  BOOL DeleteKeyAtContextPoint();
  BOOL PickColorAtContextPoint();
  // The context menu's items for the context point: insert there, or delete and pick the key there.
  void FillContextMenu(IMenuPanel *pimp);

  SLONG gc_slHalfWidth = 2;
  BOOL gc_bDragging = FALSE;
  CGradient gc_gradDrag;
  CGradient gc_gradPainted;
  INDEX gc_iDraggedKey = -1;
  Vector2l gc_vContextPoint;

private:
  SLONG ClientWidth();
  void AnnounceStart();
  void AnnounceEnd();
  void DragTo(CGradient &grad, const Vector2l &vPoint);
};

void guiRegisterGradientControlKind();
