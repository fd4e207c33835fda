/*
 * Lets the user pick one item from a column of buttons and ties the choice to a bound enumeration
 * member. A click or accelerator on a button only sends a request; OnRequestSelection finds the
 * item of the sender and hands it to SelectItem, which the step commands reach as well. Loading
 * goes through SelectItem too, but without storing. The choice is held twice, as rc_idSelected in
 * the control and as a mark in each button's selection augment, so a new choice has to go through
 * SelectItem to keep them in step.
 */
#include "gui/controls/RadioControl.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/io/FileSystem.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/augments/AcceleratorAugment.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/IconAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/augments/SelectionAugment.h"
#include "gui/augments/TabStopAugment.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/DataPath.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiPreferences.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SkinRegistries.h"

#include <algorithm>

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(RadioItem, void, 1, MDO_CREATABLE)
  MD_MEMBER(ri_idIdent, "1")
  MD_MEMBER(ri_iValue, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CRadioControl, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(rc_idSelected, "1")
MD_END_CLASS();

MD_BEGIN_CLASS(CRadioButton, CBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(IRadioControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(IRadioButton, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const char *const g_strRadioOn = "SelectionGroup.RadioOn";
const char *const g_strHandler = "CommandHandler.RadioControl";
const char *const g_strIconSheet = "Content/TelmoraEditor2/Gui/Default/NewGuiIcons.tga";

enum RadioStep : INDEX { RS_FIRST, RS_LAST, RS_NEXT, RS_PREV };

// ---- Commands ----

CRadioControl *RadioOfContext(void *pContext) {
  CGuiObject *pgo = static_cast<CGuiObject *>(pContext);
  if (!guiIsOfClass(pgo, CRadioControl::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return static_cast<CRadioControl *>(pgo);
}

// A command function receives nothing but its context, so the step is built in as a template
// argument, one instance for each command.
template <INDEX iStep> INDEX StepCommand(void *pContext) {
  CRadioControl *prc = RadioOfContext(pContext);
  if (prc != nullptr) prc->SelectStep(iStep);
  // Handled also without items, so the key goes no further.
  return 1;
}

void CreateRadioCommandHandler() {
  // A handler that is still there already has its commands and keys, so nothing is registered
  // twice.
  if (guiFindCommandHandler(IDENT(g_strHandler)) != nullptr) return;
  CCommandHandler *pch = guiCreateCommandHandler(IDENT(g_strHandler));
  struct CCommandRow {
    const char *cr_strCommand;
    const char *cr_strDescription;
    ULONG cr_ulKey;
    FCommandFunction cr_pfExecute;
  };
  const CCommandRow acr[] = {
      {"Command.PushFirstRadioItem", "Push first radio item", 134, &StepCommand<RS_FIRST>},
      {"Command.PushLastRadioItem", "Push last radio item", 135, &StepCommand<RS_LAST>},
      {"Command.PushNextRadioItem", "Push next radio item", 129, &StepCommand<RS_NEXT>},
      {"Command.PushPrevRadioItem", "Push prev radio item", 128, &StepCommand<RS_PREV>},
  };
  // The command is registered before its key is bound, since the binding refers to it by name.
  for (const CCommandRow &cr : acr) {
    CCommandHandler::RegisterCommand(pch, cr.cr_strCommand, cr.cr_strDescription, cr.cr_pfExecute, nullptr);
    CCommandHandler::BindShortcut(pch, cr.cr_strCommand, "", cr.cr_ulKey, CAE_DIRECT_KEYPRESS, nullptr);
  }
}

// The context is the radio control that AddItem passed when it subscribed; the sender is the
// button.
INDEX OnButtonRequest(void *pContext, CGuiObject *pgoSender) {
  return static_cast<CRadioControl *>(pContext)->OnRequestSelection(pgoSender);
}

// Null when the button has been destroyed or is of another class. The item itself stays in the
// list then, so callers have to expect null and skip it.
CRadioButton *ButtonOf(const RadioItem &ri) {
  IRadioButton *pirb = ri.ri_hrbButton.Get();
  CGuiObject *pgo = pirb == nullptr ? nullptr : IGuiObject::GetObject(pirb);
  return guiIsOfClass(pgo, CRadioButton::mdGetStaticType()) ? static_cast<CRadioButton *>(pgo) : nullptr;
}

void SetButtonOn(const RadioItem &ri, BOOL bOn) {
  CRadioButton *prb = ButtonOf(ri);
  ISelectionAugment *pisa = prb == nullptr ? nullptr : guiFindSelectionAugment(prb);
  if (pisa == nullptr) return;
  const IDENT idOn(g_strRadioOn);
  // A button already in the wanted state is left alone.
  if (bOn == ISelectionAugment::IsSelectedIn(pisa, idOn)) return;
  if (bOn) ISelectionAugment::Select(pisa, idOn);
  else ISelectionAugment::Deselect(pisa, idOn);
}

template <class TInterface, class TClass>
TInterface *CreateOfKind(const char *strKind, IGuiNode *piParent, const CGNodeRect &rc, IDENT idIdentifier) {
  IGuiObject *pgoi = guiCreateObject(IDENT(strKind));
  CGuiObject *pgo = pgoi == nullptr ? nullptr : IGuiObject::GetObject(pgoi);
  // The kind's registration decides both classes, and both casts below rely on them, so interface
  // and object are tested separately. On a mismatch the new object is destroyed, and the null
  // result leaves nothing behind.
  if (!guiIsOfClass(pgoi, TInterface::mdGetStaticType()) || !guiIsOfClass(pgo, TClass::mdGetStaticType())) {
    if (pgoi != nullptr) guiDestroyObject(pgoi);
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  guiInitializeObject(pgoi);
  TClass *pc = static_cast<TClass *>(pgo);
  guiPreInitializeNode(pc);
  // Parent, identifier and rectangle are set between the two initialisation calls, so the node has
  // them when guiInitializeNode runs. Without a parent interface the parent is null.
  guiSetParent(pc, piParent != nullptr ? piParent->GetNode() : nullptr);
  guiSetNodeIdent(pc, idIdentifier);
  guiSetRelativeRect(pc, rc);
  guiInitializeNode(pc);
  guiCompleteObject(pgoi);
  return static_cast<TInterface *>(pgoi);
}

} // namespace

// ---- The radio control ----

CRadioControl::CRadioControl() { rc_ariItems.ssa_ctGrowStep = 16; }

// Returns the index or -1. The first match wins, so items need distinct identifiers to be
// reachable by name.
INDEX CRadioControl::FindItem(IDENT idItem) const {
  for (INDEX i = 0; i < rc_ariItems.Count(); i++) {
    if (rc_ariItems[i].ri_idIdent == idItem) return i;
  }
  return -1;
}

// Several items may carry the same value; the first one then stands for it when the member is
// loaded.
INDEX CRadioControl::FindItemOfValue(INDEX iValue) const {
  for (INDEX i = 0; i < rc_ariItems.Count(); i++) {
    if (rc_ariItems[i].ri_iValue == iValue) return i;
  }
  return -1;
}

IDENT CRadioControl::AddItem(const CString &strCaption, INDEX iValue, IDENT idItem) {
  if (idItem.IsEmpty()) {
    // Without an identifier the lowest free number is taken: if the names ending in 0 and 2 exist,
    // the new one ends in 1. Names are compared without regard to case. The search ends because
    // the list is finite.
    for (INDEX n = 0;; n++) {
      const CString strId = strPrintF("GNR_RadioButtonID_%1", n);
      BOOL bTaken = FALSE;
      for (INDEX i = 0; i < rc_ariItems.Count() && !bTaken; i++) {
        bTaken = CString(rc_ariItems[i].ri_idIdent.ConstData()).EqualsNoCase(strId);
      }
      if (!bTaken) {
        idItem = IDENT(strId.ConstData());
        break;
      }
    }
  }
  // A placeholder rectangle: the layout below places the button.
  IRadioButton *pirb =
      IRadioButton::Create(guiGetNodeInterface(this), CGNodeRect(Box2l{0, 0, 100, 16}), IDENT());
  // No button, no item: the list is untouched, and the empty identifier tells the caller so.
  if (pirb == nullptr) return IDENT();
  CRadioButton *prb = static_cast<CRadioButton *>(IGuiObject::GetObject(pirb));
  // The caption has to be in place before LayOutItems, because the button's preferred size is
  // measured from it.
  prb->SetCaption(strCaption);
  guiSubscribeEvent(prb, IDENT("Message.RequestSelection"), this, &OnButtonRequest, "Desc.RadioControl");
  RadioItem ri;
  ri.ri_idIdent = idItem;
  ri.ri_iValue = iValue;
  ri.ri_hrbButton = pirb;
  rc_ariItems.Push(ri);
  LayOutItems();
  return idItem;
}

void CRadioControl::RemoveItem(IDENT idItem) {
  const INDEX iItem = FindItem(idItem);
  if (iItem < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The choice is dropped before the button is destroyed, so whoever handles the event sees an
  // empty selection while the item is still listed. The bound member is not written here.
  if (rc_idSelected == idItem) {
    rc_idSelected = IDENT();
    guiSendEvent(this, IDENT("Message.SelectionChanged"));
  }
  // The button may be gone already; the entry is deleted all the same.
  IRadioButton *pirb = rc_ariItems[iItem].ri_hrbButton.Get();
  if (pirb != nullptr) guiDestroyObject(pirb);
  rc_ariItems.Delete(iItem);
  LayOutItems();
}

// Stacks the buttons from the top, each at its preferred height, with 16 standing in for -1.
// Heights of 18, -1 and 20 give tops of 0, 18 and 34. An item without a button takes no room.
void CRadioControl::LayOutItems() {
  SLONG slY = 0;
  for (INDEX i = 0; i < rc_ariItems.Count(); i++) {
    CRadioButton *prb = ButtonOf(rc_ariItems[i]);
    if (prb == nullptr) continue;
    SLONG slH = prb->GetPreferredSize().y;
    if (slH == -1) slH = 16;
    // Left fixed 0, top fixed y, right glued to the control's right edge, bottom fixed y + h.
    const SLONG aslRect[4] = {0, slY, 300000, slY + slH};
    guiSetRelativeRect(prb, guiRectFromLegacyValues(aslRect));
    slY += slH;
  }
  guiInvalidateNodeLayout(this);
}

// As wide as the widest button and as high as all of them together. The 16 for an unknown height
// must match LayOutItems, or the size asked for would not fit the stack. Buttons of (80, 18) and
// (-1, -1) give (100, 34).
Vector2l CRadioControl::GetPreferredSize() {
  Vector2l v = {0, 0};
  for (INDEX i = 0; i < rc_ariItems.Count(); i++) {
    CRadioButton *prb = ButtonOf(rc_ariItems[i]);
    if (prb == nullptr) continue;
    const Vector2l vButton = prb->GetPreferredSize();
    v.x = std::max(v.x, vButton.x == -1 ? SLONG(100) : vButton.x);
    v.y += vButton.y == -1 ? 16 : vButton.y;
  }
  return v;
}

// An empty identifier clears the choice. With bStore FALSE the member is not written, which is
// what the loading methods need: the value has just come from there.
void CRadioControl::SelectItem(IDENT idItem, BOOL bStore) {
  const INDEX iNew = idItem.IsEmpty() ? -1 : FindItem(idItem);
  // An unknown identifier is a caller's mistake: the user's current choice must not be lost over it.
  if (!idItem.IsEmpty() && iNew < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  BOOL bChanged = FALSE;
  const INDEX iOld = rc_idSelected.IsEmpty() ? -1 : FindItem(rc_idSelected);
  // Choosing the current item again passes through here too: its mark goes off and on, and the
  // choice is stored and announced as a change. If the old item is no longer listed, only its name
  // is cleared.
  if (!rc_idSelected.IsEmpty()) {
    if (iOld >= 0) SetButtonOn(rc_ariItems[iOld], FALSE);
    rc_idSelected = IDENT();
    bChanged = TRUE;
  }
  if (iNew >= 0) {
    SetButtonOn(rc_ariItems[iNew], TRUE);
    rc_idSelected = idItem;
    bChanged = TRUE;
  }
  // Reached only when an empty choice is cleared again.
  if (!bChanged) return;
  // StoreToData reads rc_idSelected, so it must come after the assignment above; it comes before
  // the event so that a listener reading the member finds the new value.
  if (bStore) StoreToData();
  guiSendEvent(this, IDENT("Message.SelectionChanged"));
  Invalidate();
}

void CRadioControl::SelectStep(INDEX iWhich) {
  const INDEX ct = rc_ariItems.Count();
  if (ct == 0) return;
  const INDEX iCurrent = rc_idSelected.IsEmpty() ? -1 : FindItem(rc_idSelected);
  INDEX iNew = 0;
  switch (iWhich) {
  case RS_FIRST: iNew = 0; break;
  case RS_LAST: iNew = ct - 1; break;
  // Steps wrap round. With 3 items, next from index 2 gives 3 % 3 = 0, and previous from 0 gives
  // (0 + 3 - 1) % 3 = 2. Adding ct keeps the left side from going negative, where % would give -1.
  // With nothing chosen, next starts at the first item and previous at the last.
  case RS_NEXT: iNew = iCurrent < 0 ? 0 : (iCurrent + 1) % ct; break;
  default: iNew = iCurrent < 0 ? ct - 1 : (iCurrent + ct - 1) % ct; break;
  }
  SelectItem(rc_ariItems[iNew].ri_idIdent, TRUE);
}

INDEX CRadioControl::OnRequestSelection(CGuiObject *pgoSender) {
  for (INDEX i = 0; i < rc_ariItems.Count(); i++) {
    // The null test is needed because ButtonOf also answers null for a destroyed button, and a
    // null sender would match that item.
    if (pgoSender == nullptr || ButtonOf(rc_ariItems[i]) != pgoSender) continue;
    SelectItem(rc_ariItems[i].ri_idIdent, TRUE);
    return 1;
  }
  DBG_CODEGUARD_ONCE();
  return 0;
}

// Makes the items anew from the enumeration type of the member. The old ones go first, even if the
// new path leads nowhere, which leaves the control empty. Going from the end keeps the indices
// still to be visited valid.
void CRadioControl::OnDataPathSet(const CDataPath &dp) {
  for (INDEX i = rc_ariItems.Count() - 1; i >= 0; i--) RemoveItem(rc_ariItems[i].ri_idIdent);
  const CMetaPointer mp = dp.Resolve(0);
  if (mp.mp_pdtDataType == nullptr || mp.mp_pObject == nullptr) return;
  if (mp.mp_pdtDataType->dt_eKind != DTT_VALUEFIELD) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const CDataType_ValueField *pdvf = static_cast<const CDataType_ValueField *>(mp.mp_pdtDataType);
  for (INDEX i = 0; i < pdvf->dvf_ctEntries; i++) {
    const CDataType_ValueFieldEntry &vfe = pdvf->dvf_pEntries[i];
    // An entry whose chosen name is empty gets no button. If the member then holds its value and
    // no other item has the same one, LoadFromData reports it as not found.
    const CString &strCaption = guiGetForceMDCodeNames() ? vfe.vfe_strName : vfe.vfe_strDisplayName;
    if (strCaption.Length() == 0) continue;
    // The items are named by number, so their identifiers follow the order of the entries with a
    // caption, not their values.
    AddItem(strCaption, vfe.vfe_iValue, IDENT());
  }
}

SLONG *CRadioControl::BoundMember() {
  // An unbound control is a normal state and answers null silently; a bound member of the wrong
  // type or size is reported.
  if (!bc_pdpDataPath->HasRoot()) return nullptr;
  const CMetaPointer mp = bc_pdpDataPath->Resolve(0);
  if (mp.mp_pdtDataType == nullptr || mp.mp_pObject == nullptr) return nullptr;
  if (mp.mp_pdtDataType->dt_eKind != DTT_VALUEFIELD) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // The member is read and written as one SLONG, so a smaller one would be overrun and a larger
  // one only partly written.
  if (mp.mp_pdtDataType->dt_slSize != 4) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return static_cast<SLONG *>(mp.mp_pObject);
}

void CRadioControl::LoadFromData() {
  SLONG *pslMember = BoundMember();
  if (pslMember == nullptr) return;
  const INDEX iItem = FindItemOfValue(*pslMember);
  // A value without an item leaves the present choice as it is.
  if (iItem < 0) {
    conError("Can't find item with set member index in radio control\n");
    return;
  }
  SelectItem(rc_ariItems[iItem].ri_idIdent, FALSE);
}

void CRadioControl::StoreToData() {
  SLONG *pslMember = BoundMember();
  if (pslMember == nullptr) return;
  const INDEX iItem = rc_idSelected.IsEmpty() ? -1 : FindItem(rc_idSelected);
  if (iItem < 0) {
    conError("Can't find selected item in radio control\n");
    return;
  }
  // All early returns lie above, so PreChange is followed by the write and by PostChange.
  CDataPath::PreChange(*bc_pdpDataPath, 0);
  *pslMember = SLONG(rc_ariItems[iItem].ri_iValue);
  CDataPath::PostChange(*bc_pdpDataPath, 0);
}

// Differs from LoadFromData in two ways: an unknown value passes without a console message, and an
// item already chosen is not selected again, so a member that stays the same sends no events
// however often this runs.
BOOL CRadioControl::UpdateFromData() {
  SLONG *pslMember = BoundMember();
  if (pslMember == nullptr) return FALSE;
  const INDEX iItem = FindItemOfValue(*pslMember);
  if (iItem < 0 || rc_ariItems[iItem].ri_idIdent == rc_idSelected) return FALSE;
  SelectItem(rc_ariItems[iItem].ri_idIdent, FALSE);
  return TRUE;
}

// ---- The radio button ----

namespace {

// The size of the picture that the button's icon augment gives the role; (0, 0) without the augment.
Vector2l IconSize(CRadioButton *prb, IDENT idRole) {
  IIconAugment *piia = guiFindIconAugment(prb);
  return piia != nullptr ? IIconAugment::GetIconSize(piia, idRole) : Vector2l{0, 0};
}

} // namespace

BOOL CRadioButton::IsOn() {
  ISelectionAugment *pisa = guiFindSelectionAugment(this);
  return pisa != nullptr && ISelectionAugment::IsSelectedIn(pisa, IDENT(g_strRadioOn));
}

// The picture for the off state is measured whatever the state is, so choosing a button does not
// change its size. Text of 60 by 13 with a picture of 11 by 11 gives 83 by 15.
Vector2l CRadioButton::GetPreferredSize() {
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  const Vector2l vText = pica != nullptr ? pica->GetLinesSize() : Vector2l{0, 0};
  const Vector2l vIcon = IconSize(this, IDENT("ImageIdent.Radio_Off"));
  return {vText.x + vIcon.x + 12, std::max(vText.y, vIcon.y) + 2};
}

BOOL CRadioButton::OnPaint(CDrawPort *pdp) {
  const BOOL bOn = IsOn();
  const IDENT idRole(bOn ? "ImageIdent.Radio_On" : "ImageIdent.Radio_Off");
  // The node's icon augment says which picture stands for the state: 3 pixels in, centred vertically.
  IIconAugment *piia = guiFindIconAugment(this);
  const Vector2l vIcon = IconSize(this, idRole);
  if (piia != nullptr) {
    CGNodeAlign gna;
    gna.gna_gnah = GNAH_LEFT;
    gna.gna_gnav = GNAV_CENTER;
    IIconAugment::PaintIcon(piia, pdp, gna, Vector2l{3, 0}, idRole);
  }
  ICaptionAugment *pica = ICaptionAugment::Find(this);
  if (pica != nullptr) {
    // Set on each paint, since the two pictures may differ in width. A picture 11 wide covers 3 to
    // 14 and the text starts at 17, leaving 3 pixels on each side of the picture.
    pica->SetMargin(Box2l{vIcon.x + 6, 0, 0, 0});
    pica->PaintCaptionEx(pdp, IDENT(bOn ? "Color.Text_Selected" : "Color.Text_Normal"),
                         IDENT(bOn ? "Color.AccentChar_Selected" : "Color.AccentChar_Normal"), guiIsNodeLocked(this));
  }
  return TRUE;
}

// The button only asks and does not mark itself: the radio control has to take the mark off the
// previous button as well. Other mouse events go to the base class.
BOOL CRadioButton::OnMouse(MouseEventType met, Vector2l &vPoint) {
  if (met != MET_LMOUSE_DOWN) return CBaseControl::OnMouse(met, vPoint);
  guiSendEvent(this, IDENT("Message.RequestSelection"));
  return TRUE;
}

// Sends the same request as a click, so both end in OnRequestSelection.
BOOL CRadioButton::OnAccelerate() {
  guiSendEvent(this, IDENT("Message.RequestSelection"));
  return TRUE;
}

// ---- Interfaces ----

CRadioControl *guiGetRadioControl(IGuiObject *pi) {
  CGuiObject *pgo = pi == nullptr ? nullptr : IGuiObject::GetObject(pi);
  return guiIsOfClass(pgo, CRadioControl::mdGetStaticType()) ? static_cast<CRadioControl *>(pgo) : nullptr;
}

// Declares prc in the calling method and returns from that method when there is no radio control
// behind the interface, so it cannot be wrapped in a block of its own. Void methods leave the
// second argument empty.
#define RC_RESOLVE(prc, result)                                                                                \
  CRadioControl *prc = guiGetRadioControl(this);                                                               \
  if (prc == nullptr) {                                                                                        \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return result;                                                                                             \
  }

IDENT IRadioControl::AddItem(const CString &strCaption, INDEX iValue, IDENT idItem) {
  RC_RESOLVE(prc, IDENT());
  return prc->AddItem(strCaption, iValue, idItem);
}

void IRadioControl::Select(IDENT idItem) {
  RC_RESOLVE(prc, );
  prc->SelectItem(idItem, TRUE);
}

IDENT IRadioControl::GetSelected() {
  RC_RESOLVE(prc, IDENT());
  return prc->rc_idSelected;
}

IDENT IRadioControl::FindItemByValue(INDEX iValue) {
  RC_RESOLVE(prc, IDENT());
  const INDEX iItem = prc->FindItemOfValue(iValue);
  // Here a missing value is treated as the caller's mistake and reported, while the control's own
  // FindItemOfValue just answers -1.
  if (iItem < 0) {
    DBG_CODEGUARD_ONCE();
    return IDENT();
  }
  return prc->rc_ariItems[iItem].ri_idIdent;
}

IRadioControl *IRadioControl::Create(IGuiNode *piParent, const CGNodeRect &rc, IDENT idIdentifier) {
  return CreateOfKind<IRadioControl, CRadioControl>("Control.Radio", piParent, rc, idIdentifier);
}

IRadioButton *IRadioButton::Create(IGuiNode *piParent, const CGNodeRect &rc, IDENT idIdentifier) {
  return CreateOfKind<IRadioButton, CRadioButton>("Control.RadioButton", piParent, rc, idIdentifier);
}

// ---- Kinds ----

namespace {

CGuiObject *CreateRadio() { return memNew<CRadioControl>(); }
IGuiObject *CreateRadioInterface() { return memNew<IRadioControl>(); }
CGuiObject *CreateRadioButton() { return memNew<CRadioButton>(); }
IGuiObject *CreateRadioButtonInterface() { return memNew<IRadioButton>(); }
void ClassInitNothing() {}

void SetUpRadio(IDENT, IGuiObject *pgoi) {
  CRadioControl *prc = guiGetRadioControl(pgoi);
  if (prc == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const IDENT idFocus("ActivationGroup.FocusedControl");
  IActivationAugment *piaa = IActivationAugment::Attach(prc);
  if (piaa != nullptr) {
    // The group is joined only if it is not the default already; activation on its own is switched
    // on in either case.
    if (piaa->GetDefaultGroup() != idFocus) piaa->JoinGroup(idFocus, TRUE);
    piaa->SetAutoActivate(idFocus, TRUE);
  }
  if (guiFindTabStopAugment(prc) == nullptr) guiAttachTabStopAugment(prc);
  ICommandRouterAugment *picra = guiFindCommandRouterAugment(prc);
  if (picra == nullptr) picra = guiGetCommandRouterAugment(prc);
  // The handler's name is the link to the commands of CreateRadioCommandHandler, whose functions
  // then expect a radio control as their context.
  if (picra != nullptr) picra->AddRouter(guiGetGlobalCommandRouter(), 1000, FALSE, IDENT(g_strHandler), TRUE);
}

// Attaches what the button's other methods look up later. Without the selection augment
// SetButtonOn does nothing and IsOn stays FALSE; without the caption or icon augment that part is
// not painted and counts as size 0.
void SetUpRadioButton(IDENT, IGuiObject *pgoi) {
  CGuiObject *pgo = pgoi == nullptr ? nullptr : IGuiObject::GetObject(pgoi);
  if (!guiIsOfClass(pgo, CRadioButton::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CRadioButton *prb = static_cast<CRadioButton *>(pgo);
  ICaptionAugment *pica = ICaptionAugment::Attach(prb, "RadioButton");
  if (pica != nullptr) {
    pica->SetTextFlags64And128(TRUE, TRUE);
    pica->UseAccelerators(TRUE);
    pica->SetFont(IDENT("Font.Default_Normal"));
  }
  IAcceleratorAugment::Attach(prb);
  IIconAugment *piia = guiAttachIconAugment(prb);
  if (piia != nullptr) {
    IIconAugment::SetIcon(piia, IDENT("ImageIdent.Radio_On"), IDENT("Image.Radio_On"));
    IIconAugment::SetIcon(piia, IDENT("ImageIdent.Radio_Off"), IDENT("Image.Radio_Off"));
  }
  guiAttachSelectionAugment(prb);
}

void RegisterRadioIcons() {
  // A missing sheet costs the images, not the control: it still works without them.
  if (!filFileExists(CString(g_strIconSheet))) {
    conError("Missing icon image '%1'\n", g_strIconSheet);
    return;
  }
  // An exception from the registration ends here as a console message, so a faulty sheet does not
  // break off the start of the service.
  try {
    guiRegisterIcon(IDENT("Image.Radio_On"), CString(g_strIconSheet), 99, 35, 11, 11);
    guiRegisterIcon(IDENT("Image.Radio_Off"), CString(g_strIconSheet), 115, 35, 11, 11);
  } catch (const CException &e) {
    conError("Radio icons of '%1': %2\n", g_strIconSheet, e.GetMessage());
  }
}

} // namespace

void guiRegisterRadioControlKind() {
  guiRegisterObjectKind(IDENT("Control.Radio"), IDENT("Control.Base"), &CreateRadio, &CreateRadioInterface,
                        &SetUpRadio, nullptr, &ClassInitNothing);
  // The handler and the icons go with every GUI stop, so every start makes them again.
  CreateRadioCommandHandler();
}

void guiRegisterRadioButtonKind() {
  guiRegisterObjectKind(IDENT("Control.RadioButton"), IDENT("Control.Base"), &CreateRadioButton,
                        &CreateRadioButtonInterface, &SetUpRadioButton, nullptr, &ClassInitNothing);
  // One picture stands for both, as they are registered together. If the sheet was missing, the
  // lookup fails again at the next start and the registration is tried anew.
  if (guiFindIcon(IDENT("Image.Radio_On")) == nullptr) RegisterRadioIcons();
}

SVC_DECLARE_SERVICE(RadioControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterRadioControlKind, nullptr);
// Neither start function uses the other's kind; the button kind is first needed when AddItem
// creates a button, so the two services may start in either order.
SVC_DECLARE_SERVICE(RadioButton, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterRadioButtonKind, nullptr);
