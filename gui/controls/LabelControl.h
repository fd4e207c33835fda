#pragma once
// The label control ("Control.Label"): one line of text drawn by the node's caption augment over its
// background augment. Bound by a data path to a scalar member, it shows the member's value as text and keeps
// it current in the idle pass; that is how read-only values are shown. It takes no focus and no input.

#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/controls/BaseControl.h"

enum LabelValueKind : INDEX {
  LVK_TEXT = 0,
  LVK_INTEGER = 1,
  LVK_FLOAT = 2,
  LVK_IDENT = 3,
};

enum LabelTextAlignment : INDEX {
  LTA_LEFT = 0,
  LTA_CENTER = 1,
  LTA_RIGHT = 2,
};
MD_DECLARE_ENUM(LabelTextAlignment);

// The value a label last showed from its data.
struct LabelValue {
  LabelValueKind lv_eKind = LVK_TEXT;
  CString lv_strText; // LVK_TEXT
  INDEX lv_iValue = 0; // LVK_INTEGER
  FLOAT lv_fValue = 0.0f; // LVK_FLOAT
  IDENT lv_idValue; // LVK_IDENT
};

class CLabelControl : public CBaseControl {
  MD_DECLARE_CLASS(CLabelControl)
public:
  LabelValue *lc_plvValue; // owned; null until a value was shown

  CLabelControl();
  ~CLabelControl() override;

  Vector2l GetPreferredSize() override;
  BOOL OnPaint(CDrawPort *pdp) override;
  IDENT GetControlIdent() override { return IDENT("Control.Label"); }
  void ApplyStyle(IDENT idStyle) override;
  void LoadFromData() override;
  BOOL UpdateFromData() override;
  // Only "ColorType.Back" means anything to a label: its background colour.
  void SetColor(IDENT idKind, IDENT idColor) override;

  // Drops the left margin of a new label, whatever the alignment.
  void SetTextAlignment(LabelTextAlignment lta);
  // Each replaces the shown value and sets the caption through SetCaption.
  void ShowText(const CString &strText);
  void ShowInteger(INDEX iValue);
  void ShowFloat(FLOAT fValue);
  void ShowIdent(IDENT idValue);

private:
  LabelValue *NewValue(LabelValueKind eKind);
  // Shows the bound value; with bOnlyChanged only when it differs from the shown one. TRUE when shown.
  BOOL ShowBoundValue(BOOL bOnlyChanged);
};

// The background augment, the caption "Label", left-aligned with a left margin of 4, vertically centred.
// Runs once per label: a label that has its caption already is left as it is.
void guiInitializeLabelControl(ILabelControl *pilc);
// A null interface or one whose object is no label is reported once and changes nothing.
void guiLabelSetTextAlignment(ILabelControl *pilc, LabelTextAlignment lta);
// The label behind the interface, or null without a report.
CLabelControl *guiGetLabelControl(IGuiObject *pgoi);

void guiRegisterLabelControlKind();
