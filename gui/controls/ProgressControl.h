#pragma once
// The progress control ("Control.Progress"): a bar that fills its box from the left (or from the top) by a
// fraction between 0 and 1 in "Color.ProgressBar", with an optional centred caption that is drawn in
// "Color.Text_Normal" over the empty part and in "Color.Text_Inverted" over the filled part. The installing
// page shows the weighted progress of the install actions with it:
//
//   IProgressControl *pipc = CProgressControl::Create(pgnPage, rc, IDENT());
//   pipc->SetProgress(0.57f);
//   guiControlSetCaption(pipc, "57%");
//
// The part beyond the fill has no background of its own: the parent shows through.

#include "core/base/Box.h"
#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/NodeCoordinates.h"

class IProgressControl;

class CProgressControl : public CBaseControl {
  MD_DECLARE_CLASS(CProgressControl)
public:
  FLOAT pc_fProgress = 0.0f;
  GNodeDirection pc_gndDirection = GND_HORIZONTAL;

  BOOL OnPaint(CDrawPort *pdp) override;

  // A new bar under the parent; null (reported once) when the kind makes no progress control.
  static IProgressControl *Create(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier);
};

class IProgressControl : public IBaseControl {
  MD_DECLARE_CLASS(IProgressControl)
public:
  // Clamped to 0..1 (a value that is not a number is 0); a changed value repaints the bar.
  void SetProgress(FLOAT fProgress);
};

// The filled box of a bar of the size at the fraction: the fill's width (or height) is the size times the
// fraction, truncated toward zero.
Box2l guiGetProgressFillBox(SLONG slWidth, SLONG slHeight, FLOAT fProgress, GNodeDirection gnd);

// The kind "Control.Progress" (once) and the colour "Color.ProgressBar"; the service start calls it.
void guiRegisterProgressControlKind();
