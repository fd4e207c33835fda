#pragma once
// The holder control ("Control.Holder"): a plain control that holds other nodes, such as the pages that
// dialogs put inside the main window. Its children may take the focus through it.

#include "gui/controls/BaseControl.h"

class CHolderControl : public CBaseControl {
  MD_DECLARE_CLASS(CHolderControl)
public:
  CHolderControl();
  IDENT GetControlIdent() override { return IDENT("Control.Holder"); }
};

void guiRegisterHolderControlKind();
