/*
 * Implements the two menu rows that run a command, the plain item and the check, on shared
 * measuring and painting helpers. Initialization attaches a caption, a command and a hover
 * selection to each new entry; the caption and command are then looked up again whenever the row
 * is measured or painted. A mouse press captures the mouse, moves track whether it is still over
 * the entry, and the release acts if it is. An item defers its action and asks the menus to close,
 * while a check flips its mark, runs its action at once and may leave them open.
 */
#include "gui/panels/MenuEntries.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/platform/KeyTable.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/CommandAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/core/Captures.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeAlign.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/panels/MenuEntryLook.h"

MD_MODULE("EngineGui");

// mi_bPressedOver is not declared here, since it has a meaning only during a held press.
MD_BEGIN_CLASS(CMenuItem, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(mi_idIcon, "1")
  MD_MEMBER(mic_idCommand, "2")
  MD_MEMBER(mic_pcalArgList, "3")
  MD_MEMBER(mi_bShortShortcuts, "4").Type("BOOL")
  MD_MEMBER(mi_slTextOffset, "5").Type("SLONG")
MD_END_CLASS();
MD_BEGIN_CLASS(CMenuCheck, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(mic_bChecked, "1").Type("BOOL")
  MD_MEMBER(mic_idCommand, "2")
  MD_MEMBER(mic_pcalArgList, "3")
  MD_MEMBER(mcc_bShortShortcuts, "4").Type("BOOL")
  MD_MEMBER(mcc_slTextOffset, "5").Type("SLONG")
MD_END_CLASS();
MD_BEGIN_CLASS(IMenuItem, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IMenuCheck, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const char *const CHECK_ICON = "Icon.Check_Enabled";

// Unwraps an interface to its object and casts it once the class is confirmed, else gives null.
// The initializers return quietly on null, while ENTRY_RESOLVE reports it.
template <class C> C *EntryOf(IGuiObject *pgoi) {
  CGuiObject *pgo = pgoi == nullptr ? nullptr : IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, C::mdGetStaticType()) ? static_cast<C *>(pgo) : nullptr;
}

// The parts of a command entry's row, measured in the entries' font.
struct CEntryTexts {
  // Key and modifiers are kept apart because the short form paints them in different colours.
  CString et_strCaption;
  Vector2l et_vCaption{0, 0};
  CString et_strKey, et_strModifiers;
  SLONG et_slKey = 0, et_slModifiers = 0;
};

// Needs both the caption and the command augment; without either it returns FALSE and leaves the
// result at its defaults. An empty shortcut part counts as zero width.
BOOL MeasureEntry(CGuiNode *pgn, BOOL bShort, CEntryTexts &et) {
  ICaptionAugment *pica = ICaptionAugment::Find(pgn);
  ICommandAugment *pica2 = ICommandAugment::Find(pgn);
  if (pica == nullptr || pica2 == nullptr) return FALSE;
  const IDENT idFont("Font.Default_Normal");
  et.et_strCaption = pica->GetCaption();
  et.et_vCaption = pica->GetLinesSize();
  pica2->GetShortcutText(et.et_strKey, et.et_strModifiers, bShort);
  et.et_slKey = et.et_strKey.Length() > 0 ? guiGetTextWidth(et.et_strKey.ConstData(), idFont) : 0;
  et.et_slModifiers = et.et_strModifiers.Length() > 0 ? guiGetTextWidth(et.et_strModifiers.ConstData(), idFont) : 0;
  return TRUE;
}

// Adds a margin on both sides of the caption and, if there is a shortcut, one more between the
// two. With offset 15, a 60 by 14 caption, a key of 8 and modifiers of 12, the width is 60 + 30 +
// 20 + 15 + 3 = 128 and the height 17. Without the shortcut the width is 93. An entry that cannot
// be measured gives -1, -1.
Vector2l PreferredSize(CGuiNode *pgn, BOOL bShort, SLONG slOffset) {
  CEntryTexts et;
  if (!MeasureEntry(pgn, bShort, et)) {
    DBG_CODEGUARD_ONCE();
    return {-1, -1};
  }
  const SLONG slShortcut = et.et_slKey + et.et_slModifiers;
  return {et.et_vCaption.x + 2 * slOffset + slShortcut + (slShortcut > 0 ? slOffset : 0) + 3, et.et_vCaption.y + 3};
}

// A locked entry (its command cannot run) paints its texts disabled; a check is never locked by its command.
BOOL PaintEntry(CGuiNode *pgn, CDrawPort *pdp, BOOL bShort, SLONG slOffset, IDENT idIcon, BOOL bLocked) {
  CEntryTexts et;
  if (!MeasureEntry(pgn, bShort, et)) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // The highlight is asked for at each paint, so the row follows hovering and an open sub-menu
  // without a flag of its own.
  const CMenuEntryLook mel = menuGetEntryLook(menuIsHighlighted(pgn));
  const SLONG W = guiGetDrawPortWidth(pdp), H = guiGetDrawPortHeight(pdp);
  if (!mel.mel_idBack.IsEmpty()) guiFillRect(pdp, mel.mel_idBack, nullptr);
  const BOOL bCaption = et.et_strCaption.Length() > 0 && !mel.mel_idText.IsEmpty();
  // The key decides whether a shortcut is drawn; modifiers without a key are not painted.
  const BOOL bShortcut = et.et_strKey.Length() > 0 && !mel.mel_idText.IsEmpty();
  if (bCaption || bShortcut || !idIcon.IsEmpty()) {
    // Centres the caption vertically, and the shortcut shares its top line. In a row 17 high with
    // a caption of 14 this gives 1. Without a caption the shortcut starts at half the height.
    const SLONG slY = (H - (bCaption ? et.et_vCaption.y : 0)) / 2;
    if (!idIcon.IsEmpty()) {
      const Vector2l vIcon = menuGetIconSize(idIcon);
      // Centred in the strip left of the caption, which is slOffset + 2 wide: with offset 15 an
      // icon 16 wide lands at x = 0.
      guiDrawIcon(pdp, (slOffset + 2 - vIcon.x) / 2, (H - vIcon.y) / 2, idIcon);
    }
    if (bCaption) {
      guiDrawFormattedText(pdp, slOffset + 2, slY, mel.mel_idFont, et.et_strCaption.ConstData(), mel.mel_idText,
                           mel.mel_idAccent, TRUE, !bLocked, FALSE);
    }
    if (bShortcut) {
      // Laid out from the right edge. In a row 128 wide with offset 15 and a key of 8, the key
      // starts at 105, and modifiers of 12 start at 105 - 12 - 1 = 92. A caption of 60 drawn from
      // 17 ends at 77, which leaves the gap of 15 that PreferredSize() reserved.
      const SLONG slKeyX = W - slOffset - et.et_slKey;
      guiDrawText(pdp, slKeyX, slY, mel.mel_idFont, et.et_strKey.ConstData(), mel.mel_idText, !bLocked);
      if (et.et_strModifiers.Length() > 0) {
        guiDrawText(pdp, slKeyX - et.et_slModifiers - 1, slY, mel.mel_idFont, et.et_strModifiers.ConstData(),
                    bShort ? mel.mel_idAccent : mel.mel_idText, !bLocked);
      }
    }
  }
  // Painted last, so that the background fill and the texts cannot cover it.
  if (!mel.mel_idFrame.IsEmpty()) guiDrawRectangle(pdp, mel.mel_idFrame);
  return TRUE;
}

BOOL HoldsCapture(CGuiNode *pgn) { return guiGetMouseCapture() == pgn; }

// Gives a new item its augments, which measuring, painting and execution later find again by
// lookup. AllowLocking() is called here but not for checks, which is why CMenuCheck::OnPaint()
// passes FALSE for the locked state.
void InitializeItem(IDENT, IGuiObject *pgoi) {
  CMenuItem *pmi = EntryOf<CMenuItem>(pgoi);
  if (pmi == nullptr) return;
  ICaptionAugment *pica = ICaptionAugment::Attach(pmi, "Menu item");
  if (pica != nullptr) {
    CGNodeAlign gna;
    gna.gna_gnah = GNAH_LEFT;
    gna.gna_gnav = GNAV_CENTER;
    pica->SetAlignment(gna);
    pica->SetTextFlags64And128(TRUE, TRUE);
    pica->UseAccelerators(TRUE);
  }
  ICommandAugment *pica2 = ICommandAugment::Attach(pmi);
  if (pica2 != nullptr) {
    pica2->AllowLocking();
    pica2->EnableInfoTips(TRUE);
  }
  menuAttachAutoSelection(pmi);
}

// Like InitializeItem(), but without locking and without setting a caption alignment.
void InitializeCheck(IDENT, IGuiObject *pgoi) {
  CMenuCheck *pmc = EntryOf<CMenuCheck>(pgoi);
  if (pmc == nullptr) return;
  ICaptionAugment *pica = ICaptionAugment::Attach(pmc, "Menu check");
  if (pica != nullptr) {
    pica->SetTextFlags64And128(TRUE, TRUE);
    pica->UseAccelerators(TRUE);
  }
  ICommandAugment *pica2 = ICommandAugment::Attach(pmc);
  if (pica2 != nullptr) pica2->EnableInfoTips(TRUE);
  menuAttachAutoSelection(pmc);
}

void ClassInitNothing() {}
CGuiObject *CreateItem() { return memNew<CMenuItem>(); }
IGuiObject *CreateItemInterface() { return memNew<IMenuItem>(); }
CGuiObject *CreateCheck() { return memNew<CMenuCheck>(); }
IGuiObject *CreateCheckInterface() { return memNew<IMenuCheck>(); }

// Registers the kind under its name with a factory for the object, a factory for the interface and
// the initializer, based on the common control kind.
void StartMenuItem() {
  guiRegisterObjectKind(IDENT("Control.MenuItem"), IDENT("Control.Base"), &CreateItem, &CreateItemInterface,
                        &InitializeItem, nullptr, &ClassInitNothing);
}
void StartMenuCheck() {
  guiRegisterObjectKind(IDENT("Control.MenuCheck"), IDENT("Control.Base"), &CreateCheck, &CreateCheckInterface,
                        &InitializeCheck, nullptr, &ClassInitNothing);
}

} // namespace

SVC_DECLARE_SERVICE(MenuItem, EngineGUI, 1, 100, SST_AUTOMATIC, StartMenuItem, nullptr);
SVC_DECLARE_SERVICE(MenuCheck, EngineGUI, 1, 100, SST_AUTOMATIC, StartMenuCheck, nullptr);

// ---- Item ----

CMenuItem::~CMenuItem() { guiDeleteCmdArgList(mic_pcalArgList); }

// Both messages do the same for an item, since executing it also closes the menus.
INDEX CMenuItem::HandleMessage(IDENT idMessage) {
  if (idMessage == IDENT("Message.Execute") || idMessage == IDENT("Message.Accelerate")) {
    ExecuteItem();
    return 1;
  }
  return CBaseControl::HandleMessage(idMessage);
}

void CMenuItem::ExecuteItem() {
  ICommandAugment *pica = ICommandAugment::Find(this);
  if (pica == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The action waits for the end of the event: by then the menus are gone and their regulators with them.
  pica->Execute(FALSE);
  // Sent last: a menu panel holding the item answers by closing menus, so no member is touched
  // after this.
  guiSendMessage(this, IDENT("Message.GoalAchieved"));
}

Vector2l CMenuItem::GetPreferredSize() { return PreferredSize(this, mi_bShortShortcuts, mi_slTextOffset); }

BOOL CMenuItem::OnPaint(CDrawPort *pdp) {
  return PaintEntry(this, pdp, mi_bShortShortcuts, mi_slTextOffset, mi_idIcon, guiIsNodeLocked(this));
}

// The press takes the mouse capture so that the release reaches the item even when it happens
// elsewhere. Pressing, dragging off and coming back before letting go sets mi_bPressedOver to
// TRUE, FALSE and TRUE, so the item runs.
BOOL CMenuItem::OnMouse(MouseEventType met, Vector2l &vPoint) {
  switch (met) {
  case MET_LMOUSE_DOWN:
    if (!HoldsCapture(this)) guiCaptureMouse(this, FALSE);
    mi_bPressedOver = TRUE;
    return TRUE;
  case MET_MOUSE_MOVE:
    // The moves of a held press say whether it is still over the item; the release's own position is not
    // trusted, since some window systems report it from the window that holds the grab.
    if (HoldsCapture(this)) mi_bPressedOver = guiIsMouseOverNode(this);
    return CBaseControl::OnMouse(met, vPoint);
  case MET_LMOUSE_UP:
    // A release whose press did not start on this item is swallowed and runs nothing.
    if (!HoldsCapture(this)) return TRUE;
    // The capture is given up before the item runs, so it is not still held while the menus close.
    guiReleaseMouseCapture();
    // A press that was dragged off the item and let go elsewhere chooses nothing.
    if (mi_bPressedOver) ExecuteItem();
    return TRUE;
  default:
    return CBaseControl::OnMouse(met, vPoint);
  }
}

// ---- Check ----

CMenuCheck::~CMenuCheck() { guiDeleteCmdArgList(mic_pcalArgList); }

// Execute flips the mark and leaves the menus alone; Accelerate also reports the goal as achieved,
// which lets the menus close.
INDEX CMenuCheck::HandleMessage(IDENT idMessage) {
  if (idMessage == IDENT("Message.Execute")) {
    Toggle();
    return 1;
  }
  if (idMessage == IDENT("Message.Accelerate")) {
    // Toggle() runs the command at once, and that may destroy this entry. The handle tells whether
    // it is still there to send from.
    const Handle<CGuiNode> hgnSelf(this);
    Toggle();
    if (CGuiNode *pgn = hgnSelf.Get()) guiSendMessage(pgn, IDENT("Message.GoalAchieved"));
    return 1;
  }
  return CBaseControl::HandleMessage(idMessage);
}

// The mark is flipped before the command runs, so a command that asks IsChecked() sees the new
// state. Without a command augment the mark still changes and the absence is reported. Callers
// that use the entry afterwards need a handle, since the command may have removed it.
void CMenuCheck::Toggle() {
  mic_bChecked = !mic_bChecked;
  guiInvalidateNode(this);
  ICommandAugment *pica = ICommandAugment::Find(this);
  if (pica == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pica->Execute(TRUE);
}

Vector2l CMenuCheck::GetPreferredSize() { return PreferredSize(this, mcc_bShortShortcuts, mcc_slTextOffset); }

// The mark is the icon in the left margin. An empty identifier draws none, and the caption keeps
// its place because that margin is there either way.
BOOL CMenuCheck::OnPaint(CDrawPort *pdp) {
  return PaintEntry(this, pdp, mcc_bShortShortcuts, mcc_slTextOffset, mic_bChecked ? IDENT(CHECK_ICON) : IDENT(),
                    FALSE);
}

// Follows the press, move and release pattern of the item, for the left and the right button
// alike.
BOOL CMenuCheck::OnMouse(MouseEventType met, Vector2l &vPoint) {
  switch (met) {
  case MET_LMOUSE_DOWN:
  case MET_RMOUSE_DOWN:
    if (!HoldsCapture(this)) guiCaptureMouse(this, FALSE);
    mcc_bPressedOver = TRUE;
    return TRUE;
  case MET_MOUSE_MOVE:
    if (HoldsCapture(this)) mcc_bPressedOver = guiIsMouseOverNode(this);
    return CBaseControl::OnMouse(met, vPoint);
  case MET_LMOUSE_UP:
  case MET_RMOUSE_UP: {
    if (!HoldsCapture(this)) return TRUE;
    // Given up before Toggle(), whose command runs at once and might open something that needs the
    // mouse.
    guiReleaseMouseCapture();
    if (!mcc_bPressedOver) return TRUE;
    // Read before Toggle(), so that it describes the release and not the state after the command
    // has run.
    const BOOL bShift = (guiGetKeyModifierState() & KEY_MOD_SHIFT) != 0;
    const Handle<CGuiNode> hgnSelf(this);
    Toggle();
    // Shift or the right button keeps the menus open for further checks.
    CGuiNode *pgn = hgnSelf.Get();
    if (pgn != nullptr && met == MET_LMOUSE_UP && !bShift) guiSendMessage(pgn, IDENT("Message.GoalAchieved"));
    return TRUE;
  }
  default:
    return CBaseControl::OnMouse(met, vPoint);
  }
}

// ---- Interfaces ----

#define ENTRY_RESOLVE(C, pc, result)                                                                           \
  C *pc = EntryOf<C>(this);                                                                                    \
  if (pc == nullptr) {                                                                                         \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return result;                                                                                             \
  }

namespace {

// Finds the command augment for the interface setters. Its absence is reported here, so the
// callers just skip the binding.
ICommandAugment *CommandOf(CGuiNode *pgn) {
  ICommandAugment *pica = ICommandAugment::Find(pgn);
  if (pica == nullptr) DBG_CODEGUARD_ONCE();
  return pica;
}

// Replaces the command an entry keeps. The entry owns its argument list, so the old one is deleted
// and the new one copied; the caller's list stays the caller's, and the entry's destructor deletes
// the copy.
void KeepCommand(IDENT &idCommand, CCmdArgList *&pcalArgs, IDENT idNew, const CCmdArgList *pcalNew) {
  idCommand = idNew;
  guiDeleteCmdArgList(pcalArgs);
  pcalArgs = guiCopyCmdArgList(pcalNew);
}

} // namespace

void IMenuItem::SetIcon(IDENT idIcon) {
  ENTRY_RESOLVE(CMenuItem, pmi, );
  pmi->mi_idIcon = idIcon;
  guiInvalidateNode(pmi);
}

// The augment receives the command that will run, and the entry's own fields receive a second
// record of it. That record is updated even when the augment is missing.
void IMenuItem::SetCommand(IDENT idCommand, const CCmdArgList *pcalArgs) {
  ENTRY_RESOLVE(CMenuItem, pmi, );
  if (ICommandAugment *pica = CommandOf(pmi)) pica->SetCommand(idCommand, pcalArgs);
  KeepCommand(pmi->mic_idCommand, pmi->mic_pcalArgList, idCommand, pcalArgs);
}

// Binds the message to the augment alone; the command fields of the item are left as they were.
void IMenuItem::SetMessage(CGuiObject *pgoTarget, IDENT idMessage, const CCmdArgList *pcalArgs) {
  ENTRY_RESOLVE(CMenuItem, pmi, );
  if (ICommandAugment *pica = CommandOf(pmi)) pica->SetMessage(idMessage, pcalArgs, pgoTarget);
}

// The flag is stored inverted, and the new form shows when the row is next measured or painted.
void IMenuItem::UseLongShortcuts(BOOL bLong) {
  ENTRY_RESOLVE(CMenuItem, pmi, );
  pmi->mi_bShortShortcuts = !bLong;
}

void IMenuCheck::SetCommand(IDENT idCommand, const CCmdArgList *pcalArgs) {
  ENTRY_RESOLVE(CMenuCheck, pmc, );
  if (ICommandAugment *pica = CommandOf(pmc)) pica->SetCommand(idCommand, pcalArgs);
  KeepCommand(pmc->mic_idCommand, pmc->mic_pcalArgList, idCommand, pcalArgs);
}

void IMenuCheck::SetMessage(CGuiObject *pgoTarget, IDENT idMessage, const CCmdArgList *pcalArgs) {
  ENTRY_RESOLVE(CMenuCheck, pmc, );
  if (ICommandAugment *pica = CommandOf(pmc)) pica->SetMessage(idMessage, pcalArgs, pgoTarget);
}

void IMenuCheck::UseLongShortcuts(BOOL bLong) {
  ENTRY_RESOLVE(CMenuCheck, pmc, );
  pmc->mcc_bShortShortcuts = !bLong;
}

// Sets the mark without running the command, unlike Toggle(), so code can bring the entry in line
// with a state that already holds.
void IMenuCheck::Check() {
  ENTRY_RESOLVE(CMenuCheck, pmc, );
  pmc->mic_bChecked = TRUE;
  guiInvalidateNode(pmc);
}

void IMenuCheck::Uncheck() {
  ENTRY_RESOLVE(CMenuCheck, pmc, );
  pmc->mic_bChecked = FALSE;
  guiInvalidateNode(pmc);
}

// An interface that does not belong to a check is reported and reads as unchecked.
BOOL IMenuCheck::IsChecked() {
  ENTRY_RESOLVE(CMenuCheck, pmc, FALSE);
  return pmc->mic_bChecked;
}
