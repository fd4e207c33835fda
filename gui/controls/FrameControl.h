#pragma once
// The frame control ("Control.Frame"): an etched rectangle with a caption set into its top edge, grouping the
// controls placed inside it. Grey outside and white inside on the top and left, the other way round on the
// bottom and right. No input, no data.

#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/controls/BaseControl.h"

enum FrameTextAlignment : INDEX {
  FTA_LEFT = 0,
  FTA_CENTER = 1,
  FTA_RIGHT = 2,
};
MD_DECLARE_ENUM(FrameTextAlignment);

class CFrameControl : public CBaseControl {
  MD_DECLARE_CLASS(CFrameControl)
public:
  IDENT fc_idFont;
  IDENT fc_idTextColor;
  CString fc_strCaption;
  FrameTextAlignment fc_eTextAlignment;

  CFrameControl();
  BOOL OnPaint(CDrawPort *pdp) override;
  IDENT GetControlIdent() override { return IDENT("Control.Frame"); }
  // A changed caption repaints the frame.
  void SetCaption(const CString &strCaption) override;
  CString GetCaption() override { return fc_strCaption; }
};

class IFrameControl : public IBaseControl {
  MD_DECLARE_CLASS(IFrameControl)
};

void guiRegisterFrameControlKind();
