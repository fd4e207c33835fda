#pragma once
// The holder control ("Control.Holder"): a plain control that holds other nodes, such as the pages that
// dialogs put inside the main window. Its children may take the focus through it. It paints its background
// augment (a colour or an image, none until one is set) under them.

#include "gui/controls/BaseControl.h"

class CHolderControl : public CBaseControl {
  MD_DECLARE_CLASS(CHolderControl)
public:
  CHolderControl();
  IDENT GetControlIdent() override { return IDENT("Control.Holder"); }
  void ApplyStyle(IDENT idStyle) override;
  BOOL OnPaint(CDrawPort *pdp) override;
};

// The holder's set-up: its background augment, attached once.
void guiInitializeHolderControl(IGuiObject *pihc);

void guiRegisterHolderControlKind();
