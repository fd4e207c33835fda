#pragma once
// The group separator ("Control.GroupSeparator"): a heading between groups of controls, its caption centred
// at the bottom of its box over an optional background. Its height is the skin value it names.

#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/controls/BaseControl.h"

class CGroupSeparatorControl : public CBaseControl {
  MD_DECLARE_CLASS(CGroupSeparatorControl)
public:
  IDENT gsc_idActiveNormalFont;
  IDENT gsc_idActiveNormalTextColor;
  IDENT gsc_idActiveNormalBackColor; // empty: no background
  IDENT gsc_idGroupSeparatorSize;
  CString gsc_strCaption;

  CGroupSeparatorControl();
  BOOL OnPaint(CDrawPort *pdp) override;
  IDENT GetControlIdent() override { return IDENT("Control.GroupSeparator"); }
  // A changed caption repaints the separator.
  void SetCaption(const CString &strCaption) override;
  CString GetCaption() override { return gsc_strCaption; }
  // The skin value, truncated.
  SLONG GetPreferredHeight() override;
};

class IGroupSeparatorControl : public IBaseControl {
  MD_DECLARE_CLASS(IGroupSeparatorControl)
};

// The kind, and the skin value "Value.GroupSeparator_Size" (22) unless the skin has one.
void guiRegisterGroupSeparatorControlKind();
