/*
 * Implements a clickable button in normal, flat and latching push variants, along with its
 * preferences, Space key commands, borders and registration. Mouse events and the Space commands
 * set separate hold bits in btc_bcfFlags; SyncPushState derives the pushed look from them, and
 * UpdateBorder and OnPaint draw the result. When the last hold ends, the button executes, which
 * for OnExecute means running the attached command. Look-up of colors, fonts and borders goes
 * through the current preferences object, indexed by button type, so preferences must be set
 * before ApplyStyle. Registration prepares the command handler and borders that styled buttons
 * refer to by name.
 */
#include "gui/controls/ButtonControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/CommandAugment.h"
#include "gui/augments/HoverAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/augments/TabStopAugment.h"
#include "gui/core/Captures.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiBorders.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeAugment.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/Preferences.h"
#include "gui/core/SkinRegistries.h"

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(ButtonIconAlignment)
  MD_VALUE(BIA_LEFT, "Left align")
  MD_VALUE(BIA_RIGHT, "Right align")
MD_END_ENUM();

MD_BEGIN_ENUM(ButtonControlType)
  MD_VALUE(BCT_NORMAL)
  MD_VALUE(BCT_FLAT)
  MD_VALUE(BCT_PUSH)
MD_END_ENUM();

// One word carries both setup and live state. PUSHABLE, FLAT and MANUAL_PUSH describe how the
// button behaves; PUSHED is how it looks now; the MOUSE and KEYBOARD bits record which input is
// holding it. The holds are kept apart from PUSHED because a held button pops up while the mouse
// is dragged off it.
MD_BEGIN_FLAGS(ButtonControlFlags)
  MD_VALUE(BCF_PUSHED, "Control is pushed")
  MD_VALUE(BCF_PUSHABLE, "Button acts as push button control")
  MD_VALUE(BCF_FLAT, "Button acts as flat button control")
  MD_VALUE(BCF_MANUAL_PUSH, "Control dous not change push state")
  MD_VALUE(BCF_MOUSE_PUSHED)
  MD_VALUE(BCF_KEYBOARD_PUSHED)
MD_END_ENUM();

MD_BEGIN_CLASS(CButtonControlSettings, void, 1, MDO_CREATABLE)
  MD_MEMBER(btcs_idFont_Normal, "1").Label("Normal font")
  MD_MEMBER(btcs_idFont_Bold, "6").Label("Bold font")
  MD_MEMBER(btcs_idTextColor_Normal, "2").Label("Text color")
  MD_MEMBER(btcs_idTextColor_Hovered, "7").Label("Hovered text color")
  MD_MEMBER(btcs_idTextColor_Active, "12").Label("Active text color")
  MD_MEMBER(btcs_idTextColor_Accent, "4").Label("Shortcut color")
  MD_MEMBER(btcs_idBackColor_Normal, "3").Label("Back color")
  MD_MEMBER(btcs_idBackColor_Pushed, "8").Label("Pushed back color")
  MD_MEMBER(btcs_idBorderType_Normal, "5").Label("Border type")
  MD_MEMBER(btcs_idBorderType_Pushed, "9").Label("Pushed border type")
  MD_MEMBER(btcs_idBorderType_Hovered, "10").Label("Hovered border type")
  MD_MEMBER(btcs_idBorderType_Active, "11").Label("Active border type")
MD_END_CLASS();

MD_BEGIN_CLASS(CButtonControlPreferences, CBasePreferences, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CButtonControl, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(btc_bcfFlags, "1").Type("ButtonControlFlags").Label("Button flags")
  MD_MEMBER(btc_idNormalIcon, "3")
  MD_MEMBER(btc_idPushedIcon, "4")
  MD_MEMBER(btc_idCurrentBorderType, "5")
  MD_MEMBER(btc_biaIconAlignment, "6").Label("Alignment")
  MD_MEMBER(btc_bctType, "7")
MD_END_CLASS();

MD_BEGIN_CLASS(IButtonControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const char *const g_strFocusGroup = "ActivationGroup.FocusedControl";
const char *const g_strBorderDecorator = "GNode.ButtonBorderDecorator";
const char *const g_strHandler = "CommandHandler.ButtonControl";

constexpr ULONG KEY_SPACE = 102;
// Occupies a bit that KEY_SPACE does not use, so the two can be joined with OR: 102 with this bit
// is 134217830.
constexpr ULONG MOD_LEFT_MOUSE = 1UL << 27;

// Returns a reference to the pointer so that guiSetButtonPreferences can replace it. It is null
// until preferences are first set, and users must check for that.
CButtonControlPreferences *&CurrentPreferences() {
  static CButtonControlPreferences *s_pbcp = nullptr;
  return s_pbcp;
}

// Packs an opaque color: 64, 64, 64 gives 0xFF404040. Each part must lie in 0 to 255, as a larger
// one would spill into its neighbor.
COLOR Rgb(ULONG r, ULONG g, ULONG b) { return COLOR(0xFF000000 | (r << 16) | (g << 8) | b); }

// Registers each border as one or two sets of four line colors. The second set is added only where
// lr_ctLines is above 1, so the flat rows leave theirs empty.
void DefineButtonBorders() {
  struct CLineRow {
    const char *lr_strBorder;
    COLOR lr_acolLine1[4];
    INDEX lr_ctLines;
    COLOR lr_acolLine2[4];
  };
  const COLOR colWhite = Rgb(255, 255, 255), colDark = Rgb(64, 64, 64), colFace = Rgb(212, 208, 200),
              colShadow = Rgb(128, 128, 128), colLight = Rgb(234, 234, 228);
  // The normal flat border has a line of zero colors rather than no line, giving it the same line
  // count as its hover and pushed forms.
  const CLineRow alr[] = {
      {"Border.Button_Normal", {colWhite, colWhite, colDark, colDark}, 2, {colFace, colFace, colShadow, colShadow}},
      {"Border.Button_Active", {colDark, colDark, colDark, colDark}, 2, {colWhite, colWhite, colShadow, colShadow}},
      {"Border.Button_Pushed", {colDark, colDark, colDark, colDark}, 2, {colShadow, colShadow, colFace, colFace}},
      {"Border.FlatButton_Normal", {0, 0, 0, 0}, 1, {}},
      {"Border.FlatButton_Hover", {colLight, colLight, colDark, colDark}, 1, {}},
      {"Border.FlatButton_Pushed", {colDark, colDark, colFace, colFace}, 1, {}},
  };
  for (const CLineRow &lr : alr) {
    // Line borders outlive a GUI stop: a second start finds them with their lines.
    if (guiGetBorder(IDENT(lr.lr_strBorder)) != nullptr) continue;
    CGuiBorder *pgb = guiRegisterBorder(IDENT(lr.lr_strBorder));
    if (pgb == nullptr) continue;
    CGuiBorder::AddLines(pgb, lr.lr_acolLine1[0], lr.lr_acolLine1[1], lr.lr_acolLine1[2], lr.lr_acolLine1[3]);
    if (lr.lr_ctLines > 1) {
      CGuiBorder::AddLines(pgb, lr.lr_acolLine2[0], lr.lr_acolLine2[1], lr.lr_acolLine2[2], lr.lr_acolLine2[3]);
    }
  }
}

// The command system hands over an untyped pointer. The cast to CGuiObject cannot be checked, so
// these commands must be routed with a CGuiObject as context; only the step down to the button
// class is verified.
CButtonControl *ButtonOfContext(void *pContext) {
  CGuiObject *pgo = static_cast<CGuiObject *>(pContext);
  if (!guiIsOfClass(pgo, CButtonControl::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return static_cast<CButtonControl *>(pgo);
}

INDEX PushButtonCommand(void *pContext) {
  CButtonControl *pbtc = ButtonOfContext(pContext);
  return pbtc == nullptr ? 0 : pbtc->OnPushCommand();
}

INDEX ReleaseButtonCommand(void *pContext) {
  CButtonControl *pbtc = ButtonOfContext(pContext);
  return pbtc == nullptr ? 0 : pbtc->OnReleaseCommand();
}

// The initialization runs once for every button type, so an existing handler must end the work
// here; otherwise commands and shortcuts would be registered again.
void CreateButtonCommandHandler() {
  if (guiFindCommandHandler(IDENT(g_strHandler)) != nullptr) return;
  CCommandHandler *pch = guiCreateCommandHandler(IDENT(g_strHandler));
  CCommandHandler::RegisterCommand(pch, "Command.PushButton", "", &PushButtonCommand, nullptr);
  CCommandHandler::RegisterCommand(pch, "Command.ReleaseButton", "", &ReleaseButtonCommand, nullptr);
  // Space also pushes while the left mouse button is down, so that the two together make one click.
  CCommandHandler::BindShortcut(pch, "Command.PushButton", "", KEY_SPACE, CAE_DIRECT_KEYPRESS, nullptr);
  CCommandHandler::BindShortcut(pch, "Command.PushButton", "", KEY_SPACE | MOD_LEFT_MOUSE, CAE_DIRECT_KEYPRESS,
                                nullptr);
  CCommandHandler::BindShortcut(pch, "Command.ReleaseButton", "", KEY_SPACE, CAE_DIRECT_KEYRELEASE, nullptr);
  CCommandHandler::BindShortcut(pch, "Command.ReleaseButton", "", KEY_SPACE | MOD_LEFT_MOUSE, CAE_DIRECT_KEYRELEASE,
                                nullptr);
}

// Asked before capturing and before releasing, so the button does not capture twice or drop a
// capture that belongs to another node.
BOOL HoldsCapture(CGuiNode *pgn) { return guiGetMouseCapture() == pgn; }

} // namespace

// ---- Settings and preferences ----

CButtonControlSettings::CButtonControlSettings()
    : btcs_idFont_Normal("Font.Default_Normal"), btcs_idFont_Bold("Font.Default_Bold"),
      btcs_idTextColor_Normal("Color.Text_Normal"), btcs_idTextColor_Hovered("Color.Blue"),
      btcs_idTextColor_Active("Color.Text_Normal"), btcs_idTextColor_Accent("Color.AccentChar_Normal") {}

// An empty ident here is meaningful: UpdateBorder and OnPaint take it as "no special look" and
// fall through to the next choice, or skip the background fill.
void CButtonControlPreferences::SetDefaults() {
  CButtonControlSettings &bcsNormal = bcp_abcsSettings[BCT_NORMAL];
  bcsNormal.btcs_idTextColor_Active = IDENT("Color.Blue");
  bcsNormal.btcs_idBackColor_Normal = IDENT("Color.Back_Normal");
  bcsNormal.btcs_idBackColor_Pushed = IDENT("Color.Back_Normal");
  bcsNormal.btcs_idBorderType_Normal = IDENT("Border.Button_Normal");
  bcsNormal.btcs_idBorderType_Pushed = IDENT("Border.Button_Pushed");
  bcsNormal.btcs_idBorderType_Hovered = IDENT("Border.Button_Normal");
  bcsNormal.btcs_idBorderType_Active = IDENT("Border.Button_Active");

  // Flat buttons leave background and active look empty, so the parent's surface is not filled
  // over and hovering decides the border.
  CButtonControlSettings &bcsFlat = bcp_abcsSettings[BCT_FLAT];
  bcsFlat.btcs_idTextColor_Active = IDENT();
  bcsFlat.btcs_idBackColor_Normal = IDENT();
  bcsFlat.btcs_idBackColor_Pushed = IDENT();
  bcsFlat.btcs_idBorderType_Normal = IDENT("Border.FlatButton_Normal");
  bcsFlat.btcs_idBorderType_Pushed = IDENT("Border.FlatButton_Pushed");
  bcsFlat.btcs_idBorderType_Hovered = IDENT("Border.FlatButton_Hover");
  bcsFlat.btcs_idBorderType_Active = IDENT();

  // The active text color is not set for push buttons, so it keeps the constructor's value, the
  // normal text color.
  CButtonControlSettings &bcsPush = bcp_abcsSettings[BCT_PUSH];
  bcsPush.btcs_idBackColor_Normal = IDENT("Color.Back_Normal");
  bcsPush.btcs_idBackColor_Pushed = IDENT("Color.Back_PushedButton");
  bcsPush.btcs_idBorderType_Normal = IDENT("Border.Button_Normal");
  bcsPush.btcs_idBorderType_Pushed = IDENT("Border.Button_Pushed");
  bcsPush.btcs_idBorderType_Hovered = IDENT("Border.Button_Normal");
  bcsPush.btcs_idBorderType_Active = IDENT("Border.Button_Active");
}

CBasePreferences *guiCreateButtonPreferences() { return memNew<CButtonControlPreferences>(); }

// Takes ownership of the object passed in and deletes the one it replaces. Null is accepted and
// clears the preferences; an object of another class is refused and stays with the caller.
void guiSetButtonPreferences(CBasePreferences *pbp) {
  CButtonControlPreferences *pbcpNew = guiIsOfClass(pbp, CButtonControlPreferences::mdGetStaticType())
                                           ? static_cast<CButtonControlPreferences *>(pbp)
                                           : nullptr;
  if (pbp != nullptr && pbcpNew == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Setting the same object again must stop here, or the delete below would destroy the
  // preferences that are being kept.
  if (CurrentPreferences() == pbcpNew) return;
  memDeleteObject(CurrentPreferences());
  CurrentPreferences() = pbcpNew;
}

CButtonControlPreferences *guiGetButtonPreferences() { return CurrentPreferences(); }

// Called for every button type, but the borders are shared and so defined just for the plain one.
INDEX guiInitButtonControlType(IDENT idType) {
  guiRegisterPreferencePage(IDENT("Gui/Controls/Button"), "EngineGUI", &guiCreateButtonPreferences,
                            &guiSetButtonPreferences, nullptr);
  CreateButtonCommandHandler();
  if (idType == IDENT("Control.Button")) DefineButtonBorders();
  return 1;
}

// ---- The button ----

CButtonControl::CButtonControl() { bc_ulControlFlags |= BCF_CANHAVEFOCUS; }

// The type is a stored member, so it is range-checked before it indexes the settings array.
// Callers must handle null, which also covers preferences that are not set.
const CButtonControlSettings *CButtonControl::GetSettings() {
  CButtonControlPreferences *pbcp = CurrentPreferences();
  if (pbcp == nullptr || btc_bctType < BCT_NORMAL || btc_bctType > BCT_PUSH) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return &pbcp->bcp_abcsSettings[btc_bctType];
}

// A flat button reports the plain ident, since only PUSHABLE is looked at.
IDENT CButtonControl::GetControlIdent() {
  return (btc_bcfFlags & BCF_PUSHABLE) ? IDENT("Control.Button_Push") : IDENT("Control.Button");
}

// Gives the button its type and attaches what it needs to work: caption, command, focus, tab stop
// and Space handling. Existing caption, command and tab stop augments are reused, so styling again
// does not double them.
void CButtonControl::ApplyStyle(IDENT idStyle) {
  if (CurrentPreferences() == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  if (pica == nullptr) pica = ICaptionAugment::Attach(this, "Button");
  if (pica != nullptr) {
    CGNodeAlign gna;
    gna.gna_gnah = GNAH_CENTER;
    gna.gna_gnav = GNAV_CENTER;
    pica->SetAlignment(gna);
    pica->SetTextFlags64And128(TRUE, TRUE);
    pica->UseAccelerators(TRUE);
  }

  // An unknown style keeps the present type, flags and border, yet the augments below are still
  // attached.
  BOOL bKnown = TRUE;
  if (idStyle == IDENT("Control.Button")) {
    btc_bctType = BCT_NORMAL;
  } else if (idStyle == IDENT("Control.Button_Push")) {
    btc_bctType = BCT_PUSH;
    btc_bcfFlags |= BCF_PUSHABLE;
  } else if (idStyle == IDENT("Control.Button_Flat")) {
    btc_bctType = BCT_FLAT;
    btc_bcfFlags |= BCF_FLAT;
  } else {
    bKnown = FALSE;
  }
  // Must follow the type assignment, because UpdateBorder picks its settings by btc_bctType.
  if (bKnown) UpdateBorder();

  // Locked while its command is inaccessible.
  if (ICommandAugment::Find(this) == nullptr) {
    ICommandAugment *pica2 = ICommandAugment::Attach(this);
    if (pica2 != nullptr) pica2->AllowLocking();
  }

  // A flat button takes no focus and so ignores Space.
  if (btc_bctType == BCT_FLAT) return;
  const IDENT idFocus(g_strFocusGroup);
  IActivationAugment *piaa = IActivationAugment::Attach(this);
  if (piaa != nullptr) {
    // Joining is skipped when the focus group is already the default. IsActiveInGroup asks about
    // that default group, so focus drives the active look.
    if (piaa->GetDefaultGroup() != idFocus) piaa->JoinGroup(idFocus, TRUE);
    piaa->SetAutoActivate(idFocus, TRUE);
  }
  if (guiFindTabStopAugment(this) == nullptr) guiAttachTabStopAugment(this);
  ICommandRouterAugment *picra = guiFindCommandRouterAugment(this);
  if (picra == nullptr) picra = guiGetCommandRouterAugment(this);
  // Connects the button to the handler that owns the Space shortcuts. Without this router Space
  // would not reach OnPushCommand and OnReleaseCommand.
  if (picra != nullptr) picra->AddRouter(guiGetGlobalCommandRouter(), 1000, FALSE, IDENT(g_strHandler), TRUE);
}

// An empty intent sets both icons, a known one sets its own, and an unknown one is ignored.
void CButtonControl::SetImage(IDENT idIntent, IDENT idImage) {
  IDENT *apid[2] = {nullptr, nullptr};
  if (idIntent.IsEmpty()) {
    apid[0] = &btc_idNormalIcon;
    apid[1] = &btc_idPushedIcon;
  } else if (idIntent == IDENT("IconIntent.Normal")) {
    apid[0] = &btc_idNormalIcon;
  } else if (idIntent == IDENT("IconIntent.Pushed")) {
    apid[0] = &btc_idPushedIcon;
  } else {
    return;
  }
  BOOL bChanged = FALSE;
  for (IDENT *pid : apid) {
    // Unused slots are null, and an icon that is already set does not count as a change, so
    // repeated calls cause no repaint.
    if (pid == nullptr || *pid == idImage) continue;
    *pid = idImage;
    bChanged = TRUE;
  }
  if (bChanged) Invalidate();
}

// Needs the command augment that ApplyStyle attaches, so style the button first.
void CButtonControl::SetCommand(IDENT idCommand, const CString &strArgument) {
  ICommandAugment *pica = ICommandAugment::Find(this);
  if (pica == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // An empty argument is no argument; another is handed to the command as one text.
  if (strArgument.Length() == 0) {
    pica->SetCommand(idCommand, nullptr);
    return;
  }
  CCmdArgList cal;
  cal.cal_avarVariants.Push(CVariant::FromString(strArgument.ConstData()));
  pica->SetCommand(idCommand, &cal);
}

// Call this after changing the flags, since the border is chosen from them.
void CButtonControl::RepaintAfterChange() {
  UpdateBorder();
  Invalidate();
}

void CButtonControl::Push() {
  btc_bcfFlags |= BCF_PUSHED;
  RepaintAfterChange();
}

void CButtonControl::Release() {
  btc_bcfFlags &= ~ULONG(BCF_PUSHED);
  RepaintAfterChange();
}

void CButtonControl::TogglePush() {
  btc_bcfFlags ^= BCF_PUSHED;
  RepaintAfterChange();
}

// With manual push on, clicks and execution still send the "Push button" event but leave the
// pushed state to the owner, who changes it through Push, Release or TogglePush.
void CButtonControl::SetManualPush(BOOL bManual) {
  if (bManual) btc_bcfFlags |= BCF_MANUAL_PUSH;
  else btc_bcfFlags &= ~ULONG(BCF_MANUAL_PUSH);
}

// Without an activation augment the answer is FALSE. ApplyStyle attaches none to flat buttons,
// which is why SyncPushState tests BCF_FLAT separately.
BOOL CButtonControl::IsActiveInGroup() {
  IActivationAugment *piaa = IActivationAugment::Find(this);
  if (piaa == nullptr) return FALSE;
  return piaa->IsActive(piaa->GetDefaultGroup());
}

// Brings PUSHED in line with the current holds. Pressing a focused normal button pushes it,
// dragging off releases it, dragging back pushes it again, and letting go releases it. Push
// buttons are left out, because their PUSHED bit is a lasting on/off value that must survive the
// end of a hold.
void CButtonControl::SyncPushState() {
  if (btc_bcfFlags & BCF_PUSHABLE) return;
  const BOOL bFollows = (btc_bcfFlags & BCF_FLAT) || IsActiveInGroup();
  // The mouse is judged before the keyboard: while both hold the button, dragging the pointer away
  // still pops it up.
  if (bFollows && (btc_bcfFlags & BCF_MOUSE_PUSHED)) {
    const BOOL bOver = guiIsMouseOverNode(this);
    const BOOL bPushed = (btc_bcfFlags & BCF_PUSHED) != 0;
    if (bOver && !bPushed) Push();
    else if (!bOver && bPushed) Release();
    return;
  }
  if (bFollows && (btc_bcfFlags & BCF_KEYBOARD_PUSHED)) {
    if (!(btc_bcfFlags & BCF_PUSHED)) Push();
    return;
  }
  // Reached when nothing holds the button, or when a button that is not flat has lost its active
  // state during a hold.
  if (btc_bcfFlags & BCF_PUSHED) Release();
}

// The first match wins: pushed, active, hovered, normal. A normal button that is both active and
// hovered gets Border.Button_Active, while a hovered flat one gets Border.FlatButton_Hover because
// its active entry is empty.
void CButtonControl::UpdateBorder() {
  const CButtonControlSettings *pbcs = GetSettings();
  if (pbcs == nullptr) return;
  IDENT idBorder = pbcs->btcs_idBorderType_Normal;
  if (btc_bcfFlags & BCF_PUSHED) idBorder = pbcs->btcs_idBorderType_Pushed;
  else if (!pbcs->btcs_idBorderType_Active.IsEmpty() && IsActiveInGroup()) idBorder = pbcs->btcs_idBorderType_Active;
  else if (!pbcs->btcs_idBorderType_Hovered.IsEmpty() && IsHovered()) idBorder = pbcs->btcs_idBorderType_Hovered;
  SetBorder(idBorder);
}

void CButtonControl::SetBorder(IDENT idBorder) {
  // The remembered ident saves the decorator look-up when nothing changed. It is updated only at
  // the end, so a call that finds no node interface does not count as done and the next one tries
  // again.
  if (idBorder == btc_idCurrentBorderType) return;
  IGuiNode *pin = guiGetNodeInterface(this);
  if (pin == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  IBorderDecorator *pibd = IBorderDecorator::Find(pin, IDENT(g_strBorderDecorator));
  if (pibd != nullptr) pibd->SetBorderType(idBorder);
  else IBorderDecorator::Attach(pin, idBorder, FALSE, IDENT(g_strBorderDecorator));
  btc_idCurrentBorderType = idBorder;
}

// Shared by the focus and hover callbacks. The repaint is needed even if the pushed state stays
// the same, since border and text color depend on focus and hover too.
BOOL CButtonControl::FollowStateChange() {
  SyncPushState();
  RepaintAfterChange();
  return TRUE;
}
BOOL CButtonControl::OnActivate() { return FollowStateChange(); }
BOOL CButtonControl::OnDeactivate() { return FollowStateChange(); }
BOOL CButtonControl::OnHoverGained() { return FollowStateChange(); }
BOOL CButtonControl::OnHoverLost() { return FollowStateChange(); }

BOOL CButtonControl::OnMouse(MouseEventType met, Vector2l &vPoint) {
  switch (met) {
  case MET_LMOUSE_DOWN:
  case MET_LMOUSE_DOWN2X:
    // The hold bit has to be set before SyncPushState reads it. The capture keeps mouse events
    // coming to the button after the pointer leaves it, so the release is noticed there too.
    btc_bcfFlags |= BCF_MOUSE_PUSHED;
    if (!HoldsCapture(this)) guiCaptureMouse(this, FALSE);
    // A push button acts on the press, not on the release. It toggles before the event is sent, so
    // a receiver sees the new state.
    if (btc_bcfFlags & BCF_PUSHABLE) {
      if (!(btc_bcfFlags & BCF_MANUAL_PUSH)) TogglePush();
      guiSendEvent(this, IDENT("Push button"));
    }
    SyncPushState();
    return TRUE;
  case MET_LMOUSE_UP: {
    // A release with no press on this button is swallowed without executing anything.
    if (!(btc_bcfFlags & BCF_MOUSE_PUSHED)) return TRUE;
    btc_bcfFlags &= ~ULONG(BCF_MOUSE_PUSHED);
    // Both holds share one capture, so whichever ends last gives it up.
    if (!(btc_bcfFlags & BCF_KEYBOARD_PUSHED) && HoldsCapture(this)) guiReleaseMouseCapture();
    SyncPushState();
    // With Space still down on it the click is not over yet: Space's release executes.
    const BOOL bSpaceHeld = (btc_bcfFlags & BCF_KEYBOARD_PUSHED) != 0;
    // Letting go outside the button cancels the click. Push buttons are excluded because they
    // already acted on the press.
    if (!(btc_bcfFlags & BCF_PUSHABLE) && !bSpaceHeld && guiIsMouseOverNode(this)) Execute();
    return TRUE;
  }
  case MET_MOUSE_MOVE:
    SyncPushState();
    return TRUE;
  default:
    return CBaseControl::OnMouse(met, vPoint);
  }
}

// Only starts the hold; the action waits for OnReleaseCommand. A repeated call while Space is down
// changes nothing more, as the bit is already set and the capture held.
INDEX CButtonControl::OnPushCommand() {
  btc_bcfFlags |= BCF_KEYBOARD_PUSHED;
  if (!HoldsCapture(this)) guiCaptureMouse(this, FALSE);
  SyncPushState();
  return 1;
}

INDEX CButtonControl::OnReleaseCommand() {
  // A release whose press went elsewhere must not execute the button.
  if (!(btc_bcfFlags & BCF_KEYBOARD_PUSHED)) return 1;
  if (!(btc_bcfFlags & BCF_MOUSE_PUSHED) && HoldsCapture(this)) guiReleaseMouseCapture();
  btc_bcfFlags &= ~ULONG(BCF_KEYBOARD_PUSHED);
  SyncPushState();
  // If the mouse still holds a normal button, its release finishes the click instead: Space down,
  // mouse down, Space up, mouse up over the button executes once, at the end.
  if (!(btc_bcfFlags & BCF_MOUSE_PUSHED)) Execute();
  return 1;
}

// For a push button the order is toggle, event, command, so the command runs with the new pushed
// state in place. The result is TRUE if the button toggled, the event returned nonzero or the
// command executed.
BOOL CButtonControl::OnExecute() {
  ICommandAugment *pica = ICommandAugment::Find(this);
  if (pica == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  BOOL bResult = FALSE;
  if (btc_bcfFlags & BCF_PUSHABLE) {
    if (!(btc_bcfFlags & BCF_MANUAL_PUSH)) {
      TogglePush();
      bResult = TRUE;
    }
    if (guiSendEvent(this, IDENT("Push button")) != 0) bResult = TRUE;
  }
  // Runs for every button type, so a push button can carry a command besides its event.
  if (pica->Execute(TRUE)) bResult = TRUE;
  return bResult;
}

BOOL CButtonControl::OnAccelerate() { return Execute(); }

// Returns FALSE only when there are no settings; a button with neither icon nor caption still
// counts as painted once its background is done.
BOOL CButtonControl::OnPaint(CDrawPort *pdp) {
  const CButtonControlSettings *pbcs = GetSettings();
  if (pbcs == nullptr) return FALSE;
  const BOOL bPushed = (btc_bcfFlags & BCF_PUSHED) != 0;
  const IDENT idBack = bPushed ? pbcs->btcs_idBackColor_Pushed : pbcs->btcs_idBackColor_Normal;
  if (!idBack.IsEmpty()) guiFillRect(pdp, idBack, nullptr);

  // Each state has its own icon with no fallback, so a button with just a normal icon shows none
  // while pushed.
  const IDENT idIcon = bPushed ? btc_idPushedIcon : btc_idNormalIcon;
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  const CString strText = pica != nullptr ? pica->GetCaption() : CString("");
  if (idIcon.IsEmpty() && strText.Length() == 0) return TRUE;

  const Vector2l vCaption = pica != nullptr ? pica->GetLinesSize() : Vector2l{0, 0};
  SLONG slIconW = 0, slIconH = 0;
  if (!idIcon.IsEmpty()) {
    const CRegisteredIcon *pri = guiGetIcon(idIcon);
    slIconW = pri->ri_slX1 - pri->ri_slX0;
    slIconH = pri->ri_slY1 - pri->ri_slY0;
  }
  const Vector2l vPort = {SLONG(guiGetDrawPortWidth(pdp)), SLONG(guiGetDrawPortHeight(pdp))};
  CButtonContentPlaces bcp = guiPlaceButtonContent(vPort, vCaption, Vector2l{slIconW, slIconH},
                                                   strText.Length() != 0, !idIcon.IsEmpty(), btc_biaIconAlignment);

  IDENT idColor = pbcs->btcs_idTextColor_Normal;
  // Focus outranks hover, and an empty color passes the choice on. The default flat settings have
  // no active text color, so a flat button goes straight to the hover test.
  if (HasFocus() && !pbcs->btcs_idTextColor_Active.IsEmpty()) idColor = pbcs->btcs_idTextColor_Active;
  else if (IsHovered() && !pbcs->btcs_idTextColor_Hovered.IsEmpty()) idColor = pbcs->btcs_idTextColor_Hovered;

  // Moving the content one pixel right and down makes it appear to sink with the pushed border.
  if (bPushed) {
    bcp.bcp_vText = Vector2l{bcp.bcp_vText.x + 1, bcp.bcp_vText.y + 1};
    bcp.bcp_vIcon = Vector2l{bcp.bcp_vIcon.x + 1, bcp.bcp_vIcon.y + 1};
  }
  if (strText.Length() != 0) {
    guiDrawFormattedText(pdp, bcp.bcp_vText.x, bcp.bcp_vText.y, pbcs->btcs_idFont_Normal, strText.ConstData(), idColor,
                         pbcs->btcs_idTextColor_Accent, TRUE, !guiIsNodeLocked(this), FALSE);
  }
  if (!idIcon.IsEmpty()) guiDrawIcon(pdp, bcp.bcp_vIcon.x, bcp.bcp_vIcon.y, idIcon);
  return TRUE;
}

// Centers caption and icon as one group. For a 100x24 port, a 40x12 caption and a 16x16 icon on
// the left, the icon lands at x 20 and the text at x 40, so the group spans 20 to 80 with a gap of
// 4. With the icon on the right, the text starts at 20 and the icon at 64. Their y positions are 6
// for the text and 4 for the icon.
CButtonContentPlaces guiPlaceButtonContent(const Vector2l &vPort, const Vector2l &vCaption, const Vector2l &vIcon,
                                           BOOL bCaption, BOOL bIcon, ButtonIconAlignment bia) {
  const SLONG slGap = (bCaption && bIcon) ? 4 : 0;
  const SLONG W = vPort.x, H = vPort.y;
  // An absent part counts as zero in size, so the other is centered alone: the 40 wide caption
  // then starts at 50 - 20 = 30.
  const SLONG w = bCaption ? vCaption.x : 0, h = bCaption ? vCaption.y : 0;
  const SLONG iw = bIcon ? vIcon.x : 0, ih = bIcon ? vIcon.y : 0;
  // Each half is truncated on its own: odd sizes shift by a pixel exactly as the buttons always have.
  CButtonContentPlaces bcp;
  if (bia == BIA_RIGHT) {
    bcp.bcp_vText.x = W / 2 - slGap / 2 - iw / 2 - w / 2;
    bcp.bcp_vIcon.x = W / 2 + w / 2 + slGap / 2 - iw / 2;
  } else {
    bcp.bcp_vText.x = W / 2 + iw / 2 + slGap / 2 - w / 2;
    bcp.bcp_vIcon.x = W / 2 - slGap / 2 - iw / 2 - w / 2;
  }
  // Content taller than the port gets a negative y and overhangs evenly: height 30 in a port of 24
  // gives -3.
  bcp.bcp_vText.y = (H - h) / 2;
  bcp.bcp_vIcon.y = (H - ih) / 2;
  return bcp;
}

// ---- The flat interface and the kinds ----

CButtonControl *guiGetButtonControl(IGuiObject *pibc) {
  // Null and objects of other classes both give null without a report, so this can serve as a type
  // test.
  if (pibc == nullptr) return nullptr;
  CGuiObject *pgo = IGuiObject::GetObject(pibc);
  return guiIsOfClass(pgo, CButtonControl::mdGetStaticType()) ? static_cast<CButtonControl *>(pgo) : nullptr;
}

namespace {

// For callers that require a button: a wrong object is reported here, and the functions below then
// do nothing.
CButtonControl *GuardedButton(IGuiObject *pibc) {
  CButtonControl *pbtc = guiGetButtonControl(pibc);
  if (pbtc == nullptr) DBG_CODEGUARD_ONCE();
  return pbtc;
}

} // namespace

void guiButtonPush(IGuiObject *pibc) {
  if (CButtonControl *pbtc = GuardedButton(pibc)) pbtc->Push();
}
void guiButtonRelease(IGuiObject *pibc) {
  if (CButtonControl *pbtc = GuardedButton(pibc)) pbtc->Release();
}
// Changes only who controls the pushed state; the present state and look stay as they are.
void guiButtonSetManualPush(IGuiObject *pibc, BOOL bManual) {
  if (CButtonControl *pbtc = GuardedButton(pibc)) pbtc->SetManualPush(bManual);
}

namespace {

CGuiObject *CreateButton() { return memNew<CButtonControl>(); }
IGuiObject *CreateButtonInterface() { return memNew<IButtonControl>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}

// The three types share one class and one interface class. ApplyStyle tells them apart by these
// idents, so the spellings must match there.
const char *const g_astrButtonTypes[] = {"Control.Button", "Control.Button_Flat", "Control.Button_Push"};

} // namespace

// Registers every type twice, as an object kind and as a control type, with the same create
// function.
void guiRegisterButtonControlKinds() {
  for (const char *strType : g_astrButtonTypes) {
    guiRegisterObjectKind(IDENT(strType), IDENT("Control.Base"), &CreateButton, &CreateButtonInterface,
                          &InitializeNothing, nullptr, &ClassInitNothing);
    // The control type's registration runs its class init (the preferences, Space and the borders); a type
    // that was registered already does not, so the init runs here itself, and keeps what exists.
    const INDEX iInit = guiRegisterControlType(IDENT(strType), IDENT("Control.Base"), &CreateButton,
                                               &guiInitButtonControlType, nullptr);
    if (iInit == 0) guiInitButtonControlType(IDENT(strType));
  }
}

SVC_DECLARE_SERVICE(ButtonControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterButtonControlKinds, nullptr);
