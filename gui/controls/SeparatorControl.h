#pragma once
// The separator ("Control.Separator_Horizontal", "Control.Separator_Vertical"): a two-tone line across the
// middle of its box between groups of controls. It asks for a thickness of 6 across its line and leaves its
// length to the layout.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "gui/controls/BaseControl.h"

enum SeparatorType : INDEX {
  ST_HORIZONTAL = 0,
  ST_VERTICAL = 1,
};
MD_DECLARE_ENUM(SeparatorType);

class CSeparatorControl : public CBaseControl {
  MD_DECLARE_CLASS(CSeparatorControl)
public:
  SeparatorType sc_stType = ST_HORIZONTAL;
  IDENT sc_idSeparatorColor1;
  IDENT sc_idSeparatorColor2;

  CSeparatorControl();
  // The two lines; FALSE, as the painting of a line leaves the rest of the box to the parent.
  BOOL OnPaint(CDrawPort *pdp) override;
  IDENT GetControlIdent() override { return IDENT("Separator control"); }
  // The two separator styles set the direction; another style leaves it.
  void ApplyStyle(IDENT idStyle) override;
  SLONG GetPreferredWidth() override { return sc_stType == ST_VERTICAL ? 6 : -1; }
  SLONG GetPreferredHeight() override { return sc_stType == ST_HORIZONTAL ? 6 : -1; }
};

class ISeparatorControl : public IBaseControl {
  MD_DECLARE_CLASS(ISeparatorControl)
};

void guiRegisterSeparatorControlKinds();
