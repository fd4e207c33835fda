#pragma once
// The value-change handle ("Control.ValueChange"): pressed and dragged, it reports the mouse's movement as a
// stream of deltas, so that a neighbouring value follows the hand. The mouse is captured for the drag and
// moved back to the work panel's centre whenever it nears the panel's edge: a drag never runs out of screen,
// and the deltas still add up to the hand's whole movement.
//
// Events to the listeners: "Value change begin event" on the press, "Value change event" for each move
// (GetDelta is the movement since the one before), "Value change end event" on the release.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "gui/controls/BaseControl.h"

class CValueChangeControl : public CBaseControl {
  MD_DECLARE_CLASS(CValueChangeControl)
public:
  Vector2l vcc_ptMouseDown = {0, 0};
  Vector2l vcc_ptLastCursorPos = {0, 0};
  Vector2l vcc_vDelta = {0, 0};
  BOOL vcc_bPushed = FALSE;
  IDENT vcc_idActiveNormalBackColor;
  IDENT vcc_idActiveHovertedBackColor;
  IDENT vcc_idNormalBorderType;
  IDENT vcc_idPushedBorderType;
  IDENT vcc_idValueIcon;
  IDENT vcc_idValueIconHoverted;

  CValueChangeControl();
  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  IDENT GetControlIdent() override { return IDENT("Control.ValueChange"); }
  BOOL OnHoverGained() override;
  BOOL OnHoverLost() override;

  Vector2l GetDelta() const { return vcc_vDelta; }

private:
  void SetBorder(IDENT idBorderType);
};

class IValueChangeControl : public IBaseControl {
  MD_DECLARE_CLASS(IValueChangeControl)
};

// The kind, with its border decorator, and the reader through which text boxes take the drag amount.
void guiRegisterValueChangeControlKind();
