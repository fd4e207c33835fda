/*
 * Keeps a list of member records and one tab item per record in step, and remembers the identifier
 * of the active member. The interface methods find a record by its identifier, change it or its
 * item, and lay the bar out again when a width, the order or the visibility may have changed.
 * Activation goes round by events: SetActiveMember sends a request to the item, the subscription
 * made in AddMember leads it to OnRequestActivation, and that handler switches the members and
 * informs the bar's listeners. Listeners run inside these calls and may add or remove members, so
 * an index or reference taken before an event is not to be used after it.
 */
#include "gui/advanced/TabBarControl.h"

#include "core/base/CodeGuard.h"
#include "gui/advanced/ControlCreation.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "engine/gfx/DrawPort.h"
#include "gui/advanced/TabItemControl.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiObject.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/PaintingPrimitives.h"
#include "gui/core/SkinPreferences.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(TabBarMember, void, 1, MDO_CREATABLE)
  MD_MEMBER(tbm_bHidden, "1").Type("BOOL")
  MD_MEMBER(tbm_idMember, "2")
  MD_MEMBER(tbm_slSize, "3").Type("SLONG")
  MD_MEMBER(tbm_pbcMember, "4")
  MD_MEMBER(tbi_pticiItem, "5")
MD_END_CLASS();

MD_BEGIN_CLASS(CTabBarControl, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(tbc_bRotated, "1").Type("BOOL")
  MD_MEMBER(tbc_idBackColor, "2")
  MD_MEMBER(tbc_idActiveMember, "3")
  MD_MEMBER(tbc_atbmMembers, "4")
MD_END_CLASS();

MD_BEGIN_CLASS(ITabBarControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &ActiveChanged() {
  static const IDENT id("Event.ActiveTabItemChanged");
  return id;
}
const IDENT &RequestActivation() {
  static const IDENT id("Event.RequestTabItemActivation");
  return id;
}

// Checks the class of the object behind the interface before the cast, so an interface without a
// tab bar yields null and TAB_BAR leaves the method early.
CTabBarControl *TabBarOf(IGuiObject *pi) {
  if (pi == nullptr) return nullptr;
  return guiIsOfClass(pi->goi_pgo, CTabBarControl::mdGetStaticType()) ? static_cast<CTabBarControl *>(pi->goi_pgo)
                                                                       : nullptr;
}

CGuiObject *CreateTabBar() { return memNew<CTabBarControl>(); }
IGuiObject *CreateTabBarInterface() { return memNew<ITabBarControl>(); }

void InitializeTabBar(IDENT, IGuiObject *pgoi) {
  IBorderDecorator::Attach(static_cast<IGuiNode *>(pgoi), IDENT("TabBarBorder"), FALSE, IDENT());
}

// The name has to match the one the constructor puts in tbc_idBackColor, which OnPaint passes on
// when it fills the bar.
void RegisterTabBarColor() { guiRegisterColor(IDENT("TabItem.BackColor"), 0xFFF7F3E9); }

// A record may lack its item when the item could not be made; the null test here spares the
// callers that check.
void SendToItem(ITabItemControl *piti, IDENT idMessage) {
  if (piti != nullptr) IGuiObject::SendMessage(piti, idMessage);
}

} // namespace

CTabBarControl::CTabBarControl() : tbc_idBackColor("TabItem.BackColor") {}
CTabBarControl::~CTabBarControl() = default;

// Linear search that returns the first match, or -1. Because the first match wins, identifiers
// have to be distinct for the later records to be reachable.
INDEX CTabBarControl::FindMember(IDENT idMember) const {
  for (INDEX i = 0; i < tbc_atbmMembers.Count(); i++) {
    if (tbc_atbmMembers[i].tbm_idMember == idMember) return i;
  }
  return -1;
}

// Places the items by a running position along the bar. Sizes 40, -1 with a caption 30 wide, and
// 25 give the spans 0 to 40, 40 to 80 and 80 to 105; with the second member hidden, the third
// moves up to 40 to 65.
void CTabBarControl::UpdateLayout() {
  static const IDENT idFont("Font.Default_Normal");
  SLONG slPos = 0;
  for (INDEX i = 0; i < tbc_atbmMembers.Count(); i++) {
    const TabBarMember &tbm = tbc_atbmMembers[i];
    if (tbm.tbm_bHidden || tbm.tbi_pticiItem == nullptr) continue;
    SLONG slW = tbm.tbm_slSize;
    // The caption is measured anew at each layout and the result is not stored, so tbm_slSize
    // stays -1 and a later caption change is picked up by the next call.
    if (slW == -1) slW = guiGetTextWidth(tbm.tbi_pticiItem->GetCaption().ConstData(), idFont) + 10;
    // Each item starts where the one before it ended, so the items follow each other without gaps.
    if (!tbc_bRotated) {
      tbm.tbi_pticiItem->SetRelativeRect(
          CGNodeRect(CGNCFixed(slPos), CGNCFixed(0), CGNCFixed(slPos + slW), CGNCGlued(0)));
    } else {
      tbm.tbi_pticiItem->SetRelativeRect(
          CGNodeRect(CGNCFixed(0), CGNCFixed(slPos), CGNCGlued(0), CGNCFixed(slPos + slW)));
    }
    slPos += slW;
  }
}

// The item hears of its deactivation while the bar still names it as active. The identifier is
// emptied before the event goes out, so a listener that calls GetActiveMember from its handler
// reads an empty one.
void CTabBarControl::ClearActive(BOOL bDeactivateItem) {
  const INDEX iActive = FindMember(tbc_idActiveMember);
  if (bDeactivateItem && iActive >= 0) SendToItem(tbc_atbmMembers[iActive].tbi_pticiItem, IDENT("Event.DeactivateTabItem"));
  tbc_idActiveMember = IDENT();
  guiSendEvent(this, ActiveChanged());
}

// Needs a valid index and leaves tbc_idActiveMember alone; callers clear that first.
void CTabBarControl::RemoveMemberAt(INDEX iMember) {
  ITabItemControl *piti = tbc_atbmMembers[iMember].tbi_pticiItem;
  // The record lets go of the item before the item is destroyed, so code that walks the members
  // during the destruction meets a null it skips and not a dying item.
  tbc_atbmMembers[iMember].tbi_pticiItem = nullptr;
  if (piti != nullptr) {
    guiUnsubscribeEvent(piti->goi_pgo, RequestActivation(), this, &CTabBarControl::OnRequestActivation);
    guiDestroyObject(piti);
  }
  tbc_atbmMembers.Delete(iMember);
  UpdateLayout();
}

void CTabBarControl::OnPreTerminate() {
  // Nobody listens any more: the active identifier only has to stop naming a member that is gone.
  tbc_idActiveMember = IDENT();
  // Runs from the end, since deleting a record shifts only the ones behind it and the indices
  // still to come stay right.
  for (INDEX i = tbc_atbmMembers.Count() - 1; i >= 0; i--) RemoveMemberAt(i);
  CBaseControl::OnPreTerminate();
}

BOOL CTabBarControl::OnPaint(CDrawPort *pdp) {
  // The fill comes first, as it would otherwise paint over the line along the top edge.
  if (!tbc_idBackColor.IsEmpty()) guiFillRect(pdp, tbc_idBackColor, nullptr);
  guiDrawLine(pdp, 0, 0, guiGetDrawPortWidth(pdp), 0, IDENT("Color.Black"));
  return TRUE;
}

// Callback of the item subscriptions; pContext is the bar passed in AddMember. A request from the
// member that is already active takes the same path: it is deactivated and activated again, with
// two events.
INDEX CTabBarControl::OnRequestActivation(void *pContext, CGuiObject *pgoSender) {
  CTabBarControl *ptbc = static_cast<CTabBarControl *>(pContext);
  if (ptbc->FindMember(ptbc->tbc_idActiveMember) >= 0) ptbc->ClearActive(TRUE);
  // The search starts only after ClearActive, whose listeners may have changed the list. The
  // sender is matched by its object, not by an index kept from before.
  for (INDEX i = 0; i < ptbc->tbc_atbmMembers.Count(); i++) {
    TabBarMember &tbm = ptbc->tbc_atbmMembers[i];
    if (tbm.tbi_pticiItem == nullptr || tbm.tbi_pticiItem->goi_pgo != pgoSender) continue;
    SendToItem(tbm.tbi_pticiItem, IDENT("Event.ActivateTabItem"));
    // Set before the event, so listeners read the new member. The loop is left right after the
    // event because the reference into the array may no longer hold.
    ptbc->tbc_idActiveMember = tbm.tbm_idMember;
    guiSendEvent(ptbc, ActiveChanged());
    return TRUE;
  }
  return FALSE;
}

// ---- The interface ----

#define TAB_BAR(ptbc, result)                                                                                \
  CTabBarControl *ptbc = TabBarOf(this);                                                                     \
  if (ptbc == nullptr) {                                                                                     \
    DBG_CODEGUARD_ONCE();                                                                                    \
    return result;                                                                                           \
  }

// Declares a local and may return, so it has to stand as a statement of its own in the method
// body. Methods returning void leave the result argument empty.
#define TAB_MEMBER(ptbc, iMember, idMember, result)                                                          \
  const INDEX iMember = ptbc->FindMember(idMember);                                                          \
  if (iMember < 0) {                                                                                         \
    DBG_CODEGUARD_ONCE();                                                                                    \
    return result;                                                                                           \
  }

// With members A, B, C and neighbour B, iWhere 1 inserts at index 2, between B and C, and any
// other value at index 1, before B. An empty or unknown neighbour appends at index 3.
void ITabBarControl::AddMember(IDENT idMember, const CString &strCaption, SLONG slSize, IDENT idNeighbour,
                               INDEX iWhere) {
  TAB_BAR(ptbc, );
  const INDEX iNeighbour = idNeighbour.IsEmpty() ? -1 : ptbc->FindMember(idNeighbour);
  INDEX iMember = ptbc->tbc_atbmMembers.Count();
  if (iNeighbour >= 0) iMember = iWhere == 1 ? iNeighbour + 1 : iNeighbour;
  TabBarMember tbm;
  tbm.tbm_idMember = idMember;
  tbm.tbm_slSize = slSize;
  ITabItemControl *piti = guiCreateTabItemControl(ptbc, gnrFull(), idMember);
  tbm.tbi_pticiItem = piti;
  ptbc->tbc_atbmMembers.Insert(iMember, tbm);
  // The caption has to be set before the layout below, which measures it for size -1. The record
  // is kept even when no item was made.
  if (piti != nullptr) {
    piti->SetCaption(strCaption);
    piti->SetRotated(ptbc->tbc_bRotated);
    guiSubscribeEvent(piti->goi_pgo, RequestActivation(), ptbc, &CTabBarControl::OnRequestActivation,
                      "Desc.TabBarControl");
  }
  ptbc->UpdateLayout();
}

void ITabBarControl::RemoveMember(IDENT idMember) {
  TAB_BAR(ptbc, );
  TAB_MEMBER(ptbc, iMember, idMember, );
  // The active member's identifier must not outlive it: listeners hear that no member is active.
  if (ptbc->tbc_idActiveMember == idMember) ptbc->ClearActive(TRUE);
  // The listeners may have changed the members meanwhile.
  const INDEX iNow = ptbc->FindMember(idMember);
  if (iNow >= 0) ptbc->RemoveMemberAt(iNow);
  (void)iMember;
}

void ITabBarControl::ShowMember(IDENT idMember) {
  TAB_BAR(ptbc, );
  TAB_MEMBER(ptbc, iMember, idMember, );
  TabBarMember &tbm = ptbc->tbc_atbmMembers[iMember];
  if (!tbm.tbm_bHidden) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  tbm.tbm_bHidden = FALSE;
  if (tbm.tbi_pticiItem != nullptr) tbm.tbi_pticiItem->Show();
  ptbc->UpdateLayout();
}

// Hiding does not deactivate: a caller that hides the active member clears it first, as
// ITabControl::HideTab does.
void ITabBarControl::HideMember(IDENT idMember) {
  TAB_BAR(ptbc, );
  TAB_MEMBER(ptbc, iMember, idMember, );
  TabBarMember &tbm = ptbc->tbc_atbmMembers[iMember];
  if (tbm.tbm_bHidden) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  tbm.tbm_bHidden = TRUE;
  if (tbm.tbi_pticiItem != nullptr) tbm.tbi_pticiItem->Hide();
  ptbc->UpdateLayout();
}

// An empty identifier deactivates the current member and does nothing when there is none.
// Otherwise only a request is sent; tbc_idActiveMember changes later, in OnRequestActivation.
void ITabBarControl::SetActiveMember(IDENT idMember) {
  TAB_BAR(ptbc, );
  if (idMember.IsEmpty()) {
    if (ptbc->tbc_idActiveMember.IsEmpty()) return;
    TAB_MEMBER(ptbc, iActive, ptbc->tbc_idActiveMember, );
    (void)iActive;
    ptbc->ClearActive(TRUE);
    return;
  }
  TAB_MEMBER(ptbc, iMember, idMember, );
  SendToItem(ptbc->tbc_atbmMembers[iMember].tbi_pticiItem, RequestActivation());
}

// Takes the first member in display order that is not hidden: with A hidden, then B and C, it asks
// for B. A member already active is kept, and with all hidden nothing happens.
void ITabBarControl::EnsureActiveMember() {
  TAB_BAR(ptbc, );
  if (!ptbc->tbc_idActiveMember.IsEmpty()) return;
  for (INDEX i = 0; i < ptbc->tbc_atbmMembers.Count(); i++) {
    if (ptbc->tbc_atbmMembers[i].tbm_bHidden) continue;
    SetActiveMember(ptbc->tbc_atbmMembers[i].tbm_idMember);
    return;
  }
}

// The layout follows because a member of size -1 changes its width with the caption and moves the
// items behind it.
void ITabBarControl::SetMemberCaption(IDENT idMember, const CString &strCaption) {
  TAB_BAR(ptbc, );
  TAB_MEMBER(ptbc, iMember, idMember, );
  ITabItemControl *piti = ptbc->tbc_atbmMembers[iMember].tbi_pticiItem;
  if (piti != nullptr) piti->SetCaption(strCaption);
  ptbc->UpdateLayout();
}

IDENT ITabBarControl::GetActiveMember() {
  TAB_BAR(ptbc, IDENT());
  return ptbc->tbc_idActiveMember;
}

ITabItemControl *ITabBarControl::GetMemberItem(IDENT idMember) {
  TAB_BAR(ptbc, nullptr);
  TAB_MEMBER(ptbc, iMember, idMember, nullptr);
  return ptbc->tbc_atbmMembers[iMember].tbi_pticiItem;
}

IDENT ITabBarControl::GetMemberIdent(ITabItemControl *piti) {
  TAB_BAR(ptbc, IDENT());
  // Without this test a null argument would match a record that has no item.
  if (piti == nullptr) return IDENT();
  for (INDEX i = 0; i < ptbc->tbc_atbmMembers.Count(); i++) {
    if (ptbc->tbc_atbmMembers[i].tbi_pticiItem == piti) return ptbc->tbc_atbmMembers[i].tbm_idMember;
  }
  return IDENT();
}

// Only stores the flag. Items receive it in AddMember and positions follow at the next layout, so
// it belongs before the first member is added.
void ITabBarControl::SetRotated(BOOL bRotated) {
  TAB_BAR(ptbc, );
  ptbc->tbc_bRotated = bRotated;
}

ITabBarControl *guiCreateTabBarControl(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier) {
  return static_cast<ITabBarControl *>(gacCreateControl(IDENT("Control.TabBar"), ITabBarControl::mdGetStaticType(),
                                                        CTabBarControl::mdGetStaticType(), pgnParent, rc,
                                                        idIdentifier));
}

ITabBarControl *guiFindTabBarControl(CGuiNode *pgn, IDENT idIdentifier) {
  CGuiNode *pgnChild = guiFindChild(pgn, idIdentifier, 0);
  if (!guiIsOfClass(pgnChild, CTabBarControl::mdGetStaticType())) return nullptr;
  IGuiObject *pgoi = CGuiObject::GetInterface(pgnChild);
  return guiIsOfClass(pgoi, ITabBarControl::mdGetStaticType()) ? static_cast<ITabBarControl *>(pgoi) : nullptr;
}

// The colour is registered on each call, ahead of the early return; the kind only once.
void guiRegisterTabBarControl() {
  RegisterTabBarColor();
  if (guiFindObjectKind(IDENT("Control.TabBar")) != nullptr) return;
  guiRegisterObjectKind(IDENT("Control.TabBar"), IDENT("Control.Base"), &CreateTabBar, &CreateTabBarInterface,
                        &InitializeTabBar, nullptr, &RegisterTabBarColor);
}

SVC_DECLARE_SERVICE(TabBarControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterTabBarControl, nullptr);
