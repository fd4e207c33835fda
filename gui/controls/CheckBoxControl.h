#pragma once
// CCheckBoxControl ("Control.CheckBox"): a small box, checked, unchecked or indeterminate, beside a caption,
// bound to a 32-bit member (a BOOL or an INDEX) through its data path. A click, or the message
// "Message.ModificationRequested", advances the state, writes it to the member and sends "State changed event".
//
// Every state other than 0 and 1 shows as indeterminate; the three-state cycle stores the declared -1 for it.

#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/FlatControlApi.h"

enum CheckBoxAlignment : INDEX {
  CBA_LEFT = 0,  // the caption first, the box after it
  CBA_RIGHT = 1, // the box first, the caption after it
};
MD_DECLARE_ENUM(CheckBoxAlignment);

enum CheckBoxState : INDEX {
  CBS_UNCHECKED = 0,
  CBS_CHECKED = 1,
  CBD_INDETERMINATED = -1,
};
MD_DECLARE_ENUM(CheckBoxState);

class CCheckBoxControl : public CBaseControl {
  MD_DECLARE_CLASS(CCheckBoxControl)
public:
  IDENT cbc_idActiveNormalFont;
  IDENT cbc_idNormalTextColor;
  IDENT cbc_idSelectedTextColor;
  IDENT cbc_idNormalBackColor;
  IDENT cbc_idSelectedBackColor; // declared; nothing draws with it
  IDENT cbc_idNormalAccentCharColor;
  IDENT cbc_idSelectedAccentCharColor;
  IDENT cbc_idEnabledCheckIcon;  // the mark of the checked state
  IDENT cbc_idDisabledCheckIcon; // the mark of the indeterminate state
  IDENT cbc_idEnabledCheckBoxFillColor;
  IDENT cbc_idDisabledCheckBoxFillColor; // when locked, and for the indeterminate state
  IDENT cbc_idEnabledIconBorder;
  IDENT cbc_idDisabledIconBorder; // declared; nothing draws with it
  CString cbc_strCaption;
  BOOL cbs_bAllowIndeterminated = FALSE;
  BOOL cbc_bAllowAutoCaption = TRUE; // an empty caption shows "True", "False" or "Maybe"
  CheckBoxAlignment cbc_cbaAlignment = CBA_RIGHT;
  INDEX cbc_cbsState = CBS_UNCHECKED; // CheckBoxState; any other value is indeterminate

  CCheckBoxControl();

  INDEX HandleMessage(IDENT idMessage) override;
  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  IDENT GetControlIdent() override { return IDENT("Control.CheckBox"); }
  void ApplyStyle(IDENT idStyle) override;
  void LoadFromData() override;
  void StoreToData() override;
  BOOL UpdateFromData() override;
  // Repaints when the caption changed.
  void SetCaption(const CString &strCaption) override;
  CString GetCaption() override { return cbc_strCaption; }
  BOOL IsSelected() override;
  BOOL OnExecute() override;

  // Stores the state, repaints and, when the control is bound, writes the member (no event: the program,
  // not the user, changed it).
  void SetState(INDEX iState);
  INDEX GetState() const { return cbc_cbsState; }
  void SetAutoCaption(BOOL bAuto);
  // The text that is drawn: the caption, or for an empty one with auto caption the state's word.
  CString GetShownText() const;

private:
  // The bound member (4 bytes) of object 0, or null.
  SLONG *BoundMember();
  void WriteMember(SLONG *pslMember);
};

class ICheckBoxControl : public IBaseControl {
  MD_DECLARE_CLASS(ICheckBoxControl)
};

// The flat interface's check-box calls; an interface whose object is no check box is reported (0 answered).
void guiCheckBoxSetState(IGuiObject *pibc, INDEX iState);
INDEX guiCheckBoxGetState(IGuiObject *pibc);
void guiCheckBoxSetAutoCaption(IGuiObject *pibc, BOOL bAuto);
CCheckBoxControl *guiGetCheckBoxControl(IGuiObject *pibc);

void guiRegisterCheckBoxControlKind();
