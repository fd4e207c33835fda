/*
 * Shows a mark in a small box beside a caption and keeps its state in step with one bound member.
 * A click or the modification message ends in OnExecute, which advances the state, repaints and
 * hands it to StoreToData for the member and the event. In the other direction UpdateFromData
 * takes over a member that was changed elsewhere. ApplyStyle attaches the augments for focus,
 * caption, tabbing and hover, and OnPaint and SetCaption look them up again when needed. The flat
 * functions at the end check the object's class before they forward.
 */
#include "gui/controls/CheckBoxControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "engine/gfx/DrawPort.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/augments/SelectionAugment.h"
#include "gui/augments/TabStopAugment.h"
#include "gui/core/DataPath.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiBorders.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SkinRegistries.h"

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(CheckBoxAlignment)
  MD_VALUE(CBA_LEFT, "Left align")
  MD_VALUE(CBA_RIGHT, "Right align")
MD_END_ENUM();

MD_BEGIN_ENUM(CheckBoxState)
  MD_VALUE(CBS_UNCHECKED, "Unchecked")
  MD_VALUE(CBS_CHECKED, "Checked")
  MD_VALUE(CBD_INDETERMINATED, "Indeterminated")
MD_END_ENUM();

// The state field is a plain INDEX in the class, so its enum type is named here explicitly. The
// two BOOL members are named in the same way.
MD_BEGIN_CLASS(CCheckBoxControl, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(cbc_idActiveNormalFont, "1")
  MD_MEMBER(cbc_idNormalTextColor, "2")
  MD_MEMBER(cbc_idSelectedTextColor, "3")
  MD_MEMBER(cbc_idNormalBackColor, "4")
  MD_MEMBER(cbc_idSelectedBackColor, "5")
  MD_MEMBER(cbc_idNormalAccentCharColor, "6")
  MD_MEMBER(cbc_idSelectedAccentCharColor, "7")
  MD_MEMBER(cbc_idEnabledCheckIcon, "8")
  MD_MEMBER(cbc_idDisabledCheckIcon, "9")
  MD_MEMBER(cbc_idEnabledCheckBoxFillColor, "10")
  MD_MEMBER(cbc_idDisabledCheckBoxFillColor, "11")
  MD_MEMBER(cbc_idEnabledIconBorder, "12")
  MD_MEMBER(cbc_idDisabledIconBorder, "13")
  MD_MEMBER(cbc_strCaption, "14")
  MD_MEMBER(cbs_bAllowIndeterminated, "15").Type("BOOL")
  MD_MEMBER(cbc_bAllowAutoCaption, "16").Type("BOOL")
  MD_MEMBER(cbc_cbaAlignment, "17")
  MD_MEMBER(cbc_cbsState, "18").Type("CheckBoxState")
MD_END_CLASS();

MD_BEGIN_CLASS(ICheckBoxControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const char *const g_strHoverGroup = "SelectionGroup.Default";

// The four widths come out as left, top, right, bottom, the order in which OnPaint applies them. A
// registered border wins; an identifier without one is taken as a border style.
void BorderWidths(IDENT idBorder, SLONG aslOut[4]) {
  const CGuiBorder *pgb = guiGetBorder(idBorder);
  if (pgb != nullptr) guiGetBorderWidths(aslOut, pgb);
  else guiGetBorderStyleWidths(idBorder, aslOut);
}

// Makes the same choice between border and style as BorderWidths. The two must stay in step, or
// the painted frame would not fit the space that OnPaint measured for it.
void PaintBorder(CDrawPort *pdp, IDENT idBorder) {
  const CGuiBorder *pgb = guiGetBorder(idBorder);
  if (pgb != nullptr) guiDrawBorder(pdp, pgb);
  else guiPaintBorderStyle(pdp, idBorder);
}

} // namespace

// The two background colours stay empty here, and OnPaint skips the background fill as long as the
// normal one is empty.
CCheckBoxControl::CCheckBoxControl()
    : cbc_idActiveNormalFont("Font.Default_Normal"), cbc_idNormalTextColor("Color.Text_Normal"),
      cbc_idSelectedTextColor("Color.Text_Selected"), cbc_idNormalAccentCharColor("Color.AccentChar_Normal"),
      cbc_idSelectedAccentCharColor("Color.AccentChar_Selected"), cbc_idEnabledCheckIcon("Icon.Check_Enabled"),
      cbc_idDisabledCheckIcon("Icon.Check_Disabled"), cbc_idEnabledCheckBoxFillColor("EnabledCheckBoxFillColor"),
      cbc_idDisabledCheckBoxFillColor("DisabledCheckBoxFillColor"), cbc_idEnabledIconBorder("3DInLightBorder"),
      cbc_idDisabledIconBorder("ThinBorder") {
  bc_ulControlFlags |= BCF_CANHAVEFOCUS;
}

// The style identifier is ignored. Caption, tab stop and selection are looked up before they are
// attached, so styling the control a second time keeps the augments it has.
void CCheckBoxControl::ApplyStyle(IDENT) {
  const IDENT idFocus("ActivationGroup.FocusedControl");
  IActivationAugment *piaa = IActivationAugment::Attach(this);
  if (piaa != nullptr) {
    // Joining is skipped when the focus group is already the default one; automatic activation is
    // set in either case.
    if (piaa->GetDefaultGroup() != idFocus) piaa->JoinGroup(idFocus, TRUE);
    piaa->SetAutoActivate(idFocus, TRUE);
  }
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  if (pica == nullptr) pica = ICaptionAugment::Attach(this, "Check");
  if (pica != nullptr) {
    pica->SetTextFlag8(TRUE);
    pica->SetTextFlags64And128(TRUE, TRUE);
    pica->UseAccelerators(TRUE);
  }
  if (guiFindTabStopAugment(this) == nullptr) guiAttachTabStopAugment(this);
  // Selected means hovered: the caption takes the selected colours under the mouse.
  if (guiFindSelectionAugment(this) == nullptr) {
    ISelectionAugment *pisa = guiAttachSelectionAugment(this);
    if (pisa != nullptr) ISelectionAugment::EnableAutoSelect(pisa);
  }
}

// The comma expression runs OnExecute, drops its BOOL and answers 1 for handled. This path calls
// OnExecute directly, while a click goes through the inherited Execute.
INDEX CCheckBoxControl::HandleMessage(IDENT idMessage) {
  if (idMessage == IDENT("Message.ModificationRequested")) return (OnExecute(), 1);
  return CBaseControl::HandleMessage(idMessage);
}

// The second press of a double click arrives as its own event. Handling it too makes two quick
// clicks advance the state twice, for example from unchecked to checked and back.
BOOL CCheckBoxControl::OnMouse(MouseEventType met, Vector2l &vPoint) {
  if (met == MET_LMOUSE_DOWN || met == MET_LMOUSE_DOWN2X) return (Execute(), TRUE);
  return CBaseControl::OnMouse(met, vPoint);
}

// Without the selection augment that ApplyStyle attaches, the answer is FALSE and the caption
// keeps its normal colours.
BOOL CCheckBoxControl::IsSelected() {
  ISelectionAugment *pisa = guiFindSelectionAugment(this);
  return pisa != nullptr && ISelectionAugment::IsSelectedIn(pisa, IDENT(g_strHoverGroup));
}

void CCheckBoxControl::SetCaption(const CString &strCaption) {
  if (cbc_strCaption == strCaption) return;
  cbc_strCaption = strCaption;
  // The caption augment carries the "&" letter's accelerator.
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  if (pica != nullptr) pica->SetCaption(strCaption);
  Invalidate();
}

// The state changes before StoreToData runs, because WriteMember copies the field as it is at that
// moment. In the three-state cycle a value outside the enum, such as a loaded 7, takes the last
// branch and becomes unchecked.
BOOL CCheckBoxControl::OnExecute() {
  if (cbs_bAllowIndeterminated) {
    // Unchecked, checked, indeterminate (stored as the declared -1), and round again.
    if (cbc_cbsState == CBS_UNCHECKED) cbc_cbsState = CBS_CHECKED;
    else if (cbc_cbsState == CBS_CHECKED) cbc_cbsState = CBD_INDETERMINATED;
    else cbc_cbsState = CBS_UNCHECKED;
  } else {
    // With two states, everything that is not checked becomes checked: an indeterminate -1 goes to
    // 1 with the first click and to 0 with the second.
    cbc_cbsState = cbc_cbsState == CBS_CHECKED ? CBS_UNCHECKED : CBS_CHECKED;
  }
  Invalidate();
  StoreToData();
  return TRUE;
}

// The path is resolved again on each call, so the callers use the pointer at once and do not keep
// it. Null covers three cases: no root, a path that does not resolve, and a member of the wrong
// size.
SLONG *CCheckBoxControl::BoundMember() {
  if (!bc_pdpDataPath->HasRoot()) return nullptr;
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0);
  if (!mp.IsValid()) return nullptr;
  // Only a 32-bit member is read or written as the state.
  if (mp.mp_pdtDataType->dt_slSize != 4) {
    // A member of another size, say one byte, is reported and then treated as if the control were
    // unbound. Writing four bytes there would overwrite its neighbours.
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return static_cast<SLONG *>(mp.mp_pObject);
}

// The member must not be null; the callers check that. The assignment stands between the two
// notifications, so pre-change listeners still find the old value and post-change listeners the
// new one.
void CCheckBoxControl::WriteMember(SLONG *pslMember) {
  CDataPath::PreChange(*bc_pdpDataPath, 0);
  *pslMember = SLONG(cbc_cbsState);
  CDataPath::PostChange(*bc_pdpDataPath, 0);
}

// Takes the value and repaints without comparing, unlike UpdateFromData. An unbound control keeps
// its state.
void CCheckBoxControl::LoadFromData() {
  SLONG *pslMember = BoundMember();
  if (pslMember == nullptr) return;
  cbc_cbsState = *pslMember;
  Invalidate();
}

// Answers TRUE only when the member really differed, so repeated calls on an unchanged member cost
// no repaint.
BOOL CCheckBoxControl::UpdateFromData() {
  SLONG *pslMember = BoundMember();
  if (pslMember == nullptr || *pslMember == cbc_cbsState) return FALSE;
  cbc_cbsState = *pslMember;
  Invalidate();
  return TRUE;
}

void CCheckBoxControl::StoreToData() {
  SLONG *pslMember = BoundMember();
  if (pslMember != nullptr) WriteMember(pslMember);
  // The event goes out for an unbound control as well, and after the write, so a listener that
  // reads the member finds the new state.
  guiSendEvent(this, IDENT("State changed event"));
}

void CCheckBoxControl::SetState(INDEX iState) {
  cbc_cbsState = iState;
  Invalidate();
  // A bound control and its member must not disagree, or the next idle pass would undo the new state.
  SLONG *pslMember = BoundMember();
  // An equal member is left alone, so setting the state it already has causes no change
  // notifications.
  if (pslMember != nullptr && *pslMember != SLONG(iState)) WriteMember(pslMember);
}

void CCheckBoxControl::SetAutoCaption(BOOL bAuto) {
  cbc_bAllowAutoCaption = bAuto;
  Invalidate();
}

// A caption that is not empty wins over the state's word, and with auto caption off an empty
// caption stays empty. An empty caption with auto caption and the state 5 gives "Maybe".
CString CCheckBoxControl::GetShownText() const {
  if (cbc_strCaption.Length() != 0 || !cbc_bAllowAutoCaption) return cbc_strCaption;
  if (cbc_cbsState == CBS_CHECKED) return "True";
  if (cbc_cbsState == CBS_UNCHECKED) return "False";
  return "Maybe";
}

BOOL CCheckBoxControl::OnPaint(CDrawPort *pdp) {
  const BOOL bLocked = guiIsNodeLocked(this);
  const BOOL bChecked = cbc_cbsState == CBS_CHECKED;
  const BOOL bUnchecked = cbc_cbsState == CBS_UNCHECKED;
  // An icon is chosen for the unchecked state too, although it is not drawn then: its size sets
  // the size of the box, which therefore does not change between unchecked and checked.
  const IDENT idIcon = (bChecked || bUnchecked) ? cbc_idEnabledCheckIcon : cbc_idDisabledCheckIcon;
  SLONG aslBorder[4] = {0, 0, 0, 0};
  BorderWidths(cbc_idEnabledIconBorder, aslBorder);
  if (!cbc_idNormalBackColor.IsEmpty()) guiFillRect(pdp, cbc_idNormalBackColor, nullptr);

  const CString strText = GetShownText();
  const SLONG H = SLONG(guiGetDrawPortHeight(pdp));
  const Vector2l vText = strText.Length() != 0 ? guiGetTextExtentML(strText.ConstData(), cbc_idActiveNormalFont)
                                               : Vector2l{0, 0};
  const Vector2l vIcon = guiGetIconSize(idIcon);
  // Centres the text and drops the fraction: a height of 20 and a text of 13 give 3. Text taller
  // than the port gets a negative start and is cut at both ends.
  const SLONG slTextY = SLONG(FLOAT(H - vText.y) * 0.5f);
  const SLONG slIconY = SLONG(FLOAT(H - vIcon.y) * 0.5f);
  SLONG slTextX = 0, slIconX = 0;
  if (cbc_cbaAlignment == CBA_RIGHT) {
    // With borders of 2 and an icon 12 wide, the icon starts at 6, its box covers 4 to 20, and the
    // text starts at 24, so 4 pixels stay free on both sides of the box.
    slIconX = aslBorder[0] + 4;
    slTextX = aslBorder[0] + 4 + vIcon.x + aslBorder[2] + 4;
  } else if (cbc_cbaAlignment == CBA_LEFT) {
    slTextX = 0;
    // With a text 50 wide and a border of 2, the icon starts at 56 and the box at 54, again 4
    // pixels after the caption.
    slIconX = aslBorder[0] + 4 + vText.x;
  }

  // The icon's rectangle grown by the border widths. Inside the sub port made from it, the icon's
  // corner is therefore at the left and top border widths.
  const Box2l boxBox = {slIconX - aslBorder[0], slIconY - aslBorder[1], slIconX + vIcon.x + aslBorder[2],
                        slIconY + vIcon.y + aslBorder[3]};
  CDrawPort dpBox = pdp->GetSubDrawPort(boxBox);
  const IDENT idFill = (bLocked || !(bChecked || bUnchecked)) ? cbc_idDisabledCheckBoxFillColor
                                                              : cbc_idEnabledCheckBoxFillColor;
  // The fill comes first, then the frame, then the mark; in another order the fill would cover the
  // other two.
  guiFillRect(&dpBox, idFill, nullptr);
  PaintBorder(&dpBox, cbc_idEnabledIconBorder);
  if (!bUnchecked) guiDrawIcon(&dpBox, aslBorder[0], aslBorder[1], idIcon);

  if (strText.Length() != 0) {
    const BOOL bSelected = IsSelected();
    guiDrawFormattedText(pdp, slTextX, slTextY, cbc_idActiveNormalFont, strText.ConstData(),
                         bSelected ? cbc_idSelectedTextColor : cbc_idNormalTextColor,
                         bSelected ? cbc_idSelectedAccentCharColor : cbc_idNormalAccentCharColor, TRUE, !bLocked,
                         FALSE);
  }
  return TRUE;
}

// ---- The flat interface and the kind ----

CCheckBoxControl *guiGetCheckBoxControl(IGuiObject *pibc) {
  // Null is answered before the object is asked for, and the class check comes before the cast, so
  // an interface of another control gives null.
  if (pibc == nullptr) return nullptr;
  CGuiObject *pgo = IGuiObject::GetObject(pibc);
  return guiIsOfClass(pgo, CCheckBoxControl::mdGetStaticType()) ? static_cast<CCheckBoxControl *>(pgo) : nullptr;
}

namespace {

// The reporting form for the calls that need a check box. guiGetCheckBoxControl stays silent, so
// it can be used as a plain test.
CCheckBoxControl *GuardedCheckBox(IGuiObject *pibc) {
  CCheckBoxControl *pcbc = guiGetCheckBoxControl(pibc);
  if (pcbc == nullptr) DBG_CODEGUARD_ONCE();
  return pcbc;
}

CGuiObject *CreateCheckBox() { return memNew<CCheckBoxControl>(); }
IGuiObject *CreateCheckBoxInterface() { return memNew<ICheckBoxControl>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}
INDEX ControlTypeInitNothing(IDENT) { return 1; }

} // namespace

void guiCheckBoxSetState(IGuiObject *pibc, INDEX iState) {
  if (CCheckBoxControl *pcbc = GuardedCheckBox(pibc)) pcbc->SetState(iState);
}
// The 0 answered for a wrong object equals CBS_UNCHECKED, so a caller that must tell them apart
// asks guiGetCheckBoxControl first.
INDEX guiCheckBoxGetState(IGuiObject *pibc) {
  CCheckBoxControl *pcbc = GuardedCheckBox(pibc);
  return pcbc != nullptr ? pcbc->GetState() : 0;
}
void guiCheckBoxSetAutoCaption(IGuiObject *pibc, BOOL bAuto) {
  if (CCheckBoxControl *pcbc = GuardedCheckBox(pibc)) pcbc->SetAutoCaption(bAuto);
}

// The same identifier is registered twice, as an object kind with its interface and as a control
// type. Both use the same create function.
void guiRegisterCheckBoxControlKind() {
  guiRegisterObjectKind(IDENT("Control.CheckBox"), IDENT("Control.Base"), &CreateCheckBox, &CreateCheckBoxInterface,
                        &InitializeNothing, nullptr, &ClassInitNothing);
  guiRegisterControlType(IDENT("Control.CheckBox"), IDENT("Control.Base"), &CreateCheckBox, &ControlTypeInitNothing,
                         nullptr);
}

SVC_DECLARE_SERVICE(CheckBoxControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterCheckBoxControlKind, nullptr);
