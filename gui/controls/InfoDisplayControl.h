#pragma once
// The info display ("Control.InfoDisplay"): a read-only text field in a thin border that fetches its text and
// background colour from an information source in every idle pass; without a source it shows an empty text
// on no background.

#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/controls/BaseControl.h"

// What an info display shows. The display does not own it; whoever sets it clears it before it dies.
class CInfoDisplaySource {
public:
  virtual ~CInfoDisplaySource() = default;
  virtual CString GetInfoText() = 0;
  virtual IDENT GetInfoColor() = 0;
};

class CInfoDisplayControl : public CBaseControl {
  MD_DECLARE_CLASS(CInfoDisplayControl)
public:
  CInfoDisplaySource *idc_pSource = nullptr;

  BOOL OnIdle() override;
  BOOL OnPaint(CDrawPort *pdp) override;
  void SetSource(CInfoDisplaySource *pSource) { idc_pSource = pSource; }
};

class IInfoDisplayControl : public IBaseControl {
  MD_DECLARE_CLASS(IInfoDisplayControl)
};

// The background, an empty caption with margins of 2 at the left and the right and text flag 8, and a
// "ThinBorder". Reported once for an interface whose object is no info display.
void guiInitializeInfoDisplayControl(IInfoDisplayControl *piidc);
void guiRegisterInfoDisplayControlKind();
