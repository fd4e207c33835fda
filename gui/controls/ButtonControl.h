#pragma once
// CButtonControl: the push button. One class serves three control types: "Control.Button" (a normal button),
// "Control.Button_Flat" (no focus, a border only while hovered or pushed) and "Control.Button_Push" (a toggle
// that stays pushed). A click, or Space pressed and released while it has the focus, executes its bound
// command through the node's command augment. Its look comes from the preference page
// "Gui/Controls/Button": one settings record per button type.
//
// While the left mouse button or Space went down on the button and has not come up, the button holds the
// mouse capture, so the release reaches it wherever the mouse is. BCF_PUSHED is the visible state: derived
// from those two for normal and flat buttons, a stored toggle for push buttons.
//
// The button is not bound to data.

#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/BasePreferences.h"
#include "gui/core/FlatControlApi.h"

enum ButtonIconAlignment : INDEX {
  BIA_LEFT = 0,  // icon left of the caption
  BIA_RIGHT = 1, // icon right of the caption
};
MD_DECLARE_ENUM(ButtonIconAlignment);

enum ButtonControlType : INDEX {
  BCT_NORMAL = 0,
  BCT_FLAT = 1,
  BCT_PUSH = 2,
};
MD_DECLARE_ENUM(ButtonControlType);

enum ButtonControlFlags : ULONG {
  BCF_PUSHED = 0x1,
  BCF_PUSHABLE = 0x2,
  BCF_FLAT = 0x4,
  BCF_MANUAL_PUSH = 0x8,
  BCF_MOUSE_PUSHED = 0x10,    // the left mouse button went down on the button and is not up yet
  BCF_KEYBOARD_PUSHED = 0x20, // Space went down on the button and is not up yet
};
MD_DECLARE_ENUM(ButtonControlFlags);

// The look of one button type. An empty identifier means "not set".
struct CButtonControlSettings {
  MD_DECLARE_STRUCT(CButtonControlSettings)
public:
  IDENT btcs_idFont_Normal;
  IDENT btcs_idFont_Bold; // part of the record; nothing draws with it
  IDENT btcs_idTextColor_Normal;
  IDENT btcs_idTextColor_Hovered;
  IDENT btcs_idTextColor_Active;
  IDENT btcs_idTextColor_Accent;
  IDENT btcs_idBackColor_Normal;
  IDENT btcs_idBackColor_Pushed;
  IDENT btcs_idBorderType_Normal;
  IDENT btcs_idBorderType_Pushed;
  IDENT btcs_idBorderType_Hovered;
  IDENT btcs_idBorderType_Active;

  CButtonControlSettings();
};

class CButtonControlPreferences : public CBasePreferences {
  MD_DECLARE_CLASS(CButtonControlPreferences)
public:
  CButtonControlSettings bcp_abcsSettings[3]; // by ButtonControlType

  void SetDefaults() override;
};

class CButtonControl : public CBaseControl {
  MD_DECLARE_CLASS(CButtonControl)
public:
  ULONG btc_bcfFlags = 0; // ButtonControlFlags
  IDENT btc_idNormalIcon;
  IDENT btc_idPushedIcon;
  IDENT btc_idCurrentBorderType;
  ButtonIconAlignment btc_biaIconAlignment = BIA_LEFT;
  ButtonControlType btc_bctType = BCT_NORMAL;

  CButtonControl();

  BOOL OnPaint(CDrawPort *pdp) override;
  BOOL OnMouse(MouseEventType met, Vector2l &vPoint) override;
  IDENT GetControlIdent() override;
  void ApplyStyle(IDENT idStyle) override;
  void LoadFromData() override {}
  void StoreToData() override {}
  BOOL UpdateFromData() override { return FALSE; }
  // "IconIntent.Normal", "IconIntent.Pushed", or the empty intent for both; another intent is ignored.
  void SetImage(IDENT idIntent, IDENT idImage) override;
  void SetCommand(IDENT idCommand, const CString &strArgument) override;
  BOOL OnActivate() override;
  BOOL OnDeactivate() override;
  BOOL OnHoverGained() override;
  BOOL OnHoverLost() override;
  BOOL OnExecute() override;
  BOOL OnAccelerate() override;

  void Push();
  void Release();
  void TogglePush();
  void SetManualPush(BOOL bManual);
  // Makes the pushed look follow the mouse and Space (see the header's notes).
  void SyncPushState();
  void UpdateBorder();
  void SetBorder(IDENT idBorder);

  // The commands "Command.PushButton" and "Command.ReleaseButton" (Space going down and up).
  INDEX OnPushCommand();
  INDEX OnReleaseCommand();

  // The settings record of the button's type; null (reported) without preferences or for an unknown type.
  const CButtonControlSettings *GetSettings();

private:
  BOOL IsActiveInGroup();
  void RepaintAfterChange();
  // Activation and hover changes: the pushed look follows and the button repaints; always handled.
  BOOL FollowStateChange();
};

// Where a button draws its caption and icon (top-left corners) in a draw port of the size: centred together,
// 4 pixels apart when both are there, the icon on the side that the alignment names.
struct CButtonContentPlaces {
  Vector2l bcp_vText = {0, 0};
  Vector2l bcp_vIcon = {0, 0};
};
CButtonContentPlaces guiPlaceButtonContent(const Vector2l &vPort, const Vector2l &vCaption, const Vector2l &vIcon,
                                           BOOL bCaption, BOOL bIcon, ButtonIconAlignment bia);

class IButtonControl : public IBaseControl {
  MD_DECLARE_CLASS(IButtonControl)
};

// The preference page's create and apply functions; setting new preferences deletes the previous ones.
CBasePreferences *guiCreateButtonPreferences();
void guiSetButtonPreferences(CBasePreferences *pbp);
CButtonControlPreferences *guiGetButtonPreferences();

// The class init of the three button control types: the preference page, the command handler
// "CommandHandler.ButtonControl" with Space bound, and (for "Control.Button") the six button borders. Safe
// to run again: what exists already is kept.
INDEX guiInitButtonControlType(IDENT idType);

// The flat interface's button calls; a button interface whose object is no button is reported.
void guiButtonPush(IGuiObject *pibc);
void guiButtonRelease(IGuiObject *pibc);
void guiButtonSetManualPush(IGuiObject *pibc, BOOL bManual);
// The button behind an interface or node; null (unreported) for anything else.
CButtonControl *guiGetButtonControl(IGuiObject *pibc);

// The kinds "Control.Button", "Control.Button_Flat" and "Control.Button_Push" with their control types.
void guiRegisterButtonControlKinds();
