#pragma once
// The tab item ("Control.TabItem"): one tab of a tab bar. It paints its caption over an optional background
// and asks to be activated when the left button goes down on it; which item is active is the tab bar's
// decision, the item only shows it (active or inactive border and colours).
//
// A selected item (the selection augment's "Message.NodeSelected") shows the active border while its
// active flag stays as it was, so its caption keeps the inactive colours.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "gui/controls/BaseControl.h"

class ITabItemControl;

class CTabItemControl : public CBaseControl {
  MD_DECLARE_CLASS(CTabItemControl)
public:
  IDENT tic_idNormalFont;
  IDENT tic_idActiveTextColor;
  IDENT tic_idInactiveTextColor;
  IDENT tic_idActiveBackColor;
  IDENT tic_idInactiveBackColor; // empty: the bar's colour shows through
  IDENT tic_idAccentCharColor;
  BOOL tic_bActive = FALSE;
  BOOL tic_bBeRotated = FALSE; // the caption runs down the item (a vertical bar)

  CTabItemControl();

  INDEX HandleMessage(IDENT idMessage) override;
  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  BOOL OnSelected() override;
  BOOL OnDeselected() override;

private:
  // FALSE (reported) when the border decorator is gone.
  BOOL SetBorder(IDENT idBorder);
};

class ITabItemControl : public IBaseControl {
  MD_DECLARE_CLASS(ITabItemControl)
public:
  void SetRotated(BOOL bRotated);
};

// A new item under the parent; null (reported) when the kind makes no tab item.
ITabItemControl *guiCreateTabItemControl(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier);

// The kind "Control.TabItem" and its colours; the service start calls it.
void guiRegisterTabItemControl();
