/*
 * Ties each tab of a nested tab bar to a page node and shows the page of the active tab. The
 * control's records hold identifier and page, the bar's members hold the same identifier with the
 * caption, and that identifier is the link between the two lists. Requests to activate go to the
 * bar; its event comes back to OnActiveTabItemChanged, which hides and shows pages, sets
 * tc_ptiActive and sends "Event.ActiveTabChanged". ITabControl names a tab by its page, finds the
 * record and passes the rest to the bar. The bar is built in OnInitialize, so tabs can be inserted
 * only after that.
 */
#include "gui/advanced/TabControl.h"

#include "core/base/CodeGuard.h"
#include "gui/advanced/ControlCreation.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/advanced/TabBarControl.h"
#include "gui/advanced/TabItemControl.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CTabItem, void, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CTabControl, CBaseControl, 1, MDO_CREATABLE)
  MD_MEMBER(tc_bRotated, "1").Type("BOOL")
  MD_MEMBER(tc_ptiActive, "2")
  MD_MEMBER(tc_ctmMembers, "3").Flags(0x2000)
MD_END_CLASS();

MD_BEGIN_CLASS(ITabControl, IBaseControl, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &HolderIdent() {
  static const IDENT id("Ident.TabControlTabBarHolder");
  return id;
}
const IDENT &BarIdent() {
  static const IDENT id("Ident.TabControlTabBar");
  return id;
}
const IDENT &ActiveTabChanged() {
  static const IDENT id("Event.ActiveTabChanged");
  return id;
}

CTabControl *TabControlOf(IGuiObject *pi) {
  if (pi == nullptr) return nullptr;
  return guiIsOfClass(pi->goi_pgo, CTabControl::mdGetStaticType()) ? static_cast<CTabControl *>(pi->goi_pgo)
                                                                    : nullptr;
}

CGuiObject *CreateTabControl() { return memNew<CTabControl>(); }
IGuiObject *CreateTabControlInterface() { return memNew<ITabControl>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}

// The first "GNR_TabID_<n>" that no tab carries, compared without regard to case.
IDENT MakeTabIdent(const CTabControl *ptc) {
  // With tabs "GNR_TabID_0" and "gnr_tabid_1" present the result is "GNR_TabID_2". The loop ends
  // because a finite number of tabs cannot take every number, and a number freed by a removed tab
  // is used again.
  for (INDEX n = 0;; n++) {
    const CString strCandidate = strPrintF("GNR_TabID_%1", n);
    BOOL bTaken = FALSE;
    for (INDEX i = 0; i < ptc->tc_ctmMembers.Count() && !bTaken; i++) {
      bTaken = strCandidate.EqualsNoCase(ptc->tc_ctmMembers[i]->ti_idIdentifier.ConstData());
    }
    if (!bTaken) return IDENT(strCandidate.ConstData());
  }
}

// A new page of the kind under the control, filling it; null when the kind makes no node.
IGuiNode *CreatePage(CTabControl *ptc, IDENT idKind, IDENT idTab) {
  return static_cast<IGuiNode *>(gacCreateControl(idKind, IGuiNode::mdGetStaticType(), CGuiNode::mdGetStaticType(),
                                                  ptc, gnrFull(), idTab));
}

} // namespace

CTabControl::~CTabControl() {
  // Tabs that a missing bar kept from being removed: their pages went with the node's subtree.
  tc_ctmMembers.DeleteAll();
}

// Builds the holder, then the bar in it, then the subscription. If holder or bar cannot be made,
// the control stays without a bar and the methods that need one report it and return.
void CTabControl::OnInitialize() {
  CBaseControl::OnInitialize();
  IGuiNode *pign = guiGetNodeInterface(this);
  // The rotation picks the side here, once; changing tc_bRotated later does not move the holder.
  IHolderDecorator *pihd = IHolderDecorator::Attach(pign, tc_bRotated ? GNS_RIGHT : GNS_BOTTOM, 20, HolderIdent());
  if (pihd == nullptr) return;
  ITabBarControl *pitb = guiCreateTabBarControl(pihd->GetNode(), gnrFull(), BarIdent());
  if (pitb == nullptr) return;
  // Must come before the first tab, as the bar hands its rotation to an item when the member is
  // added.
  pitb->SetRotated(tc_bRotated);
  guiSubscribeEvent(pitb->goi_pgo, IDENT("Event.ActiveTabItemChanged"), this, &CTabControl::OnActiveTabItemChanged,
                    "Desc.TabControl");
}

// Removes the tabs before the base class terminates, because RemoveTab still needs the bar.
void CTabControl::OnPreTerminate() {
  for (INDEX i = tc_ctmMembers.Count() - 1; i >= 0; i--) {
    // Removing a tab sends events, and a listener may remove more tabs. If five tabs shrink to two
    // during the first pass, indices 3 and 2 are skipped and the loop goes on at 1.
    if (i >= tc_ctmMembers.Count()) continue;
    RemoveTab(tc_ctmMembers[i]);
  }
  CBaseControl::OnPreTerminate();
}

ITabBarControl *CTabControl::GetTabBar() {
  // GFC_HIDDEN lets the search find a holder that HideTabBar has hidden; without it no tab could
  // be added, removed or activated from then on.
  IHolderDecorator *pihd = IHolderDecorator::Find(guiGetNodeInterface(this), HolderIdent(), GFC_HIDDEN);
  if (pihd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return guiFindTabBarControl(pihd->GetNode(), BarIdent());
}

// A null page matches no tab, which InsertTab uses to mean "no neighbour".
CTabItem *CTabControl::FindTabOfPage(IGuiNode *pgniPage) {
  if (pgniPage == nullptr) return nullptr;
  for (INDEX i = 0; i < tc_ctmMembers.Count(); i++) {
    if (tc_ctmMembers[i]->ti_pgniPage == pgniPage) return tc_ctmMembers[i];
  }
  return nullptr;
}

CTabItem *CTabControl::FindTab(IDENT idTab) {
  for (INDEX i = 0; i < tc_ctmMembers.Count(); i++) {
    if (tc_ctmMembers[i]->ti_idIdentifier == idTab) return tc_ctmMembers[i];
  }
  return nullptr;
}

// Null deactivates the current tab.
void CTabControl::SetActiveTab(CTabItem *pti) {
  // The bar does not test for this itself: asked for its active member, it would deactivate and
  // activate it again, hiding and showing the page and sending two events.
  if (pti == tc_ptiActive) return;
  ITabBarControl *pitb = GetTabBar();
  if (pitb == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // The bar decides; this control follows its "Event.ActiveTabItemChanged".
  pitb->SetActiveMember(pti != nullptr ? pti->ti_idIdentifier : IDENT());
}

// The order matters. The tab is deactivated while its record and page still exist, so the event
// handler can hide the page; then the bar's member goes, then the page, and the record last. The
// pointer is invalid afterwards.
void CTabControl::RemoveTab(CTabItem *pti) {
  if (pti == tc_ptiActive) SetActiveTab(nullptr);
  ITabBarControl *pitb = GetTabBar();
  // Without a bar the tab stays in the list with its page; the destructor clears such records.
  if (pitb == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pitb->RemoveMember(pti->ti_idIdentifier);
  // Deactivating failed without a bar only; with one, the bar's event has cleared the active tab.
  if (tc_ptiActive == pti) tc_ptiActive = nullptr;
  if (pti->ti_pgniPage != nullptr) guiDestroyObject(pti->ti_pgniPage);
  pti->ti_pgniPage = nullptr;
  // Keeps the order of the remaining tabs in line with the bar. The record is freed separately,
  // after it has left the list.
  tc_ctmMembers.RemoveOrdered(pti);
  memDelete(pti);
}

// Callback of the bar's event; pContext is the tab control. A switch from A to B arrives as two
// calls: the first, with an empty identifier, hides A's page and leaves no tab active, the second
// shows B's page and makes B active. Each sends "Event.ActiveTabChanged" once.
INDEX CTabControl::OnActiveTabItemChanged(void *pContext, CGuiObject *pgoSender) {
  CTabControl *ptc = static_cast<CTabControl *>(pContext);
  IGuiObject *pgoi = CGuiObject::GetInterface(pgoSender);
  if (!guiIsOfClass(pgoi, ITabBarControl::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  const IDENT idActive = static_cast<ITabBarControl *>(pgoi)->GetActiveMember();
  if (ptc->tc_ptiActive != nullptr) {
    if (ptc->tc_ptiActive->ti_pgniPage != nullptr) ptc->tc_ptiActive->ti_pgniPage->Hide();
    // Cleared before the event, so that a listener asking for the active page gets null and not
    // the page just hidden.
    ptc->tc_ptiActive = nullptr;
    guiSendEvent(ptc, ActiveTabChanged());
  }
  if (idActive.IsEmpty()) return TRUE;
  // Looked up only now, after the listeners of the event above have run: they may have removed the
  // tab, in which case none becomes active.
  CTabItem *pti = ptc->FindTab(idActive);
  if (pti == nullptr) return TRUE;
  if (pti->ti_pgniPage != nullptr) pti->ti_pgniPage->Show();
  ptc->tc_ptiActive = pti;
  guiSendEvent(ptc, ActiveTabChanged());
  return TRUE;
}

// ---- The interface ----

#define TAB_CONTROL(ptc, result)                                                                             \
  CTabControl *ptc = TabControlOf(this);                                                                     \
  if (ptc == nullptr) {                                                                                      \
    DBG_CODEGUARD_ONCE();                                                                                    \
    return result;                                                                                           \
  }

// Turns a page into its tab record or leaves the method. A null page has no record and so takes
// the early return too.
#define TAB_OF_PAGE(ptc, pti, pgniPage, result)                                                              \
  CTabItem *pti = ptc->FindTabOfPage(pgniPage);                                                              \
  if (pti == nullptr) {                                                                                      \
    DBG_CODEGUARD_ONCE();                                                                                    \
    return result;                                                                                           \
  }

#define TAB_BAR_OF(ptc, pitb, result)                                                                        \
  ITabBarControl *pitb = ptc->GetTabBar();                                                                   \
  if (pitb == nullptr) {                                                                                     \
    DBG_CODEGUARD_ONCE();                                                                                    \
    return result;                                                                                           \
  }

ITabControl *ITabControl::CreateTab(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier, BOOL bRotated) {
  return guiCreateTabControl(pgnParent, rc, idIdentifier, bRotated);
}

// The width argument is ignored: the bar gets -1 and sizes the item by its caption. Returns the
// new page, or null when there is no bar, the identifier is taken or the page cannot be made; the
// checks come before a record is created, so a failure leaves both lists unchanged.
IGuiNode *ITabControl::InsertTab(const CString &strCaption, IDENT idPageKind, IDENT idTab, SLONG /*slWidth*/,
                                 BOOL bEnsureActive, IGuiNode *pgniNeighbour, INDEX iWhere) {
  TAB_CONTROL(ptc, nullptr);
  TAB_BAR_OF(ptc, pitb, nullptr);
  if (idTab.IsEmpty()) idTab = MakeTabIdent(ptc);
  // The bar and the activation know a tab by its identifier: a second tab of one would show the first's page.
  if (ptc->FindTab(idTab) != nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  IGuiNode *pgniPage = CreatePage(ptc, idPageKind, idTab);
  if (pgniPage == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // The page fills the control like the others do, so it stays hidden until its tab is activated.
  pgniPage->Hide();
  CTabItem *pti = memNew<CTabItem>();
  pti->ti_idIdentifier = idTab;
  pti->ti_pgniPage = pgniPage;
  CTabItem *ptiNeighbour = ptc->FindTabOfPage(pgniNeighbour);
  IDENT idNeighbour;
  // Both lists get the tab at the same place. With tabs A and B, neighbour A and iWhere 1, it goes
  // to index 1 here, and A's identifier makes the bar do the same; without a neighbour the
  // identifier stays empty and both append.
  if (ptiNeighbour != nullptr) {
    const INDEX iNeighbour = ptc->tc_ctmMembers.GetIndex(ptiNeighbour);
    ptc->tc_ctmMembers.Insert(iWhere == 1 ? iNeighbour + 1 : iNeighbour, pti);
    idNeighbour = ptiNeighbour->ti_idIdentifier;
  } else {
    ptc->tc_ctmMembers.Add(pti);
  }
  // The record is in the list by now, which activation needs: OnActiveTabItemChanged finds the
  // page through FindTab.
  pitb->AddMember(idTab, strCaption, -1, idNeighbour, iWhere);
  // Acts only when no tab is active, and then takes the first one shown. The first tab of an empty
  // control becomes active, a second one leaves it so.
  if (bEnsureActive) EnsureActiveTab();
  return pgniPage;
}

// After the active tab is removed, bEnsureActive falls back to the first tab shown, not to the
// nearest: of A, B, C with C active and removed, A follows.
void ITabControl::RemoveTab(IGuiNode *pgniPage, BOOL bEnsureActive) {
  TAB_CONTROL(ptc, );
  TAB_OF_PAGE(ptc, pti, pgniPage, );
  ptc->RemoveTab(pti);
  if (bEnsureActive) EnsureActiveTab();
}

// Brings back the tab item only; the page appears when the tab is activated.
void ITabControl::ShowTab(IGuiNode *pgniPage, BOOL bEnsureActive) {
  TAB_CONTROL(ptc, );
  TAB_OF_PAGE(ptc, pti, pgniPage, );
  TAB_BAR_OF(ptc, pitb, );
  pitb->ShowMember(pti->ti_idIdentifier);
  if (bEnsureActive) EnsureActiveTab();
}

void ITabControl::HideTab(IGuiNode *pgniPage, BOOL bEnsureActive) {
  TAB_CONTROL(ptc, );
  TAB_OF_PAGE(ptc, pti, pgniPage, );
  TAB_BAR_OF(ptc, pitb, );
  // The bar's HideMember leaves the active member as it is. Without this step the page would stay
  // visible with its tab gone, and EnsureActiveTab would find a tab active and choose no other.
  if (pti == ptc->tc_ptiActive) pitb->SetActiveMember(IDENT());
  pitb->HideMember(pti->ti_idIdentifier);
  if (bEnsureActive) EnsureActiveTab();
}

void ITabControl::SetActiveTab(IGuiNode *pgniPage) {
  TAB_CONTROL(ptc, );
  TAB_OF_PAGE(ptc, pti, pgniPage, );
  ptc->SetActiveTab(pti);
}

void ITabControl::EnsureActiveTab() {
  TAB_CONTROL(ptc, );
  if (ptc->tc_ptiActive != nullptr) return;
  TAB_BAR_OF(ptc, pitb, );
  pitb->EnsureActiveMember();
}

void ITabControl::SetTabCaption(const CString &strCaption, IGuiNode *pgniPage) {
  TAB_CONTROL(ptc, );
  TAB_OF_PAGE(ptc, pti, pgniPage, );
  TAB_BAR_OF(ptc, pitb, );
  pitb->SetMemberCaption(pti->ti_idIdentifier, strCaption);
}

IGuiNode *ITabControl::GetActivePage() {
  TAB_CONTROL(ptc, nullptr);
  return ptc->tc_ptiActive != nullptr ? ptc->tc_ptiActive->ti_pgniPage : nullptr;
}

IDENT ITabControl::GetActiveTab() {
  TAB_CONTROL(ptc, IDENT());
  return ptc->tc_ptiActive != nullptr ? ptc->tc_ptiActive->ti_idIdentifier : IDENT();
}

ITabItemControl *ITabControl::GetTabItem(IGuiNode *pgniPage) {
  TAB_CONTROL(ptc, nullptr);
  TAB_OF_PAGE(ptc, pti, pgniPage, nullptr);
  TAB_BAR_OF(ptc, pitb, nullptr);
  return pitb->GetMemberItem(pti->ti_idIdentifier);
}

// Goes from the item to its identifier through the bar, then from the identifier to the record and
// its page. An item that is not in this bar gives null.
IGuiNode *ITabControl::GetPageOfTabItem(ITabItemControl *piti) {
  TAB_CONTROL(ptc, nullptr);
  TAB_BAR_OF(ptc, pitb, nullptr);
  const IDENT idTab = pitb->GetMemberIdent(piti);
  if (idTab.IsEmpty()) return nullptr;
  CTabItem *pti = ptc->FindTab(idTab);
  return pti != nullptr ? pti->ti_pgniPage : nullptr;
}

// Hides the holder around the bar, not the bar, so GetTabBar still finds it and tabs can be
// switched by calls.
void ITabControl::HideTabBar() {
  TAB_CONTROL(ptc, );
  IHolderDecorator *pihd = IHolderDecorator::Find(this, HolderIdent(), GFC_HIDDEN);
  if (pihd == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pihd->Hide();
}

// Only stores the flag, which OnInitialize reads; a call after that has no effect on the bar.
void ITabControl::SetRotated(BOOL bRotated) {
  TAB_CONTROL(ptc, );
  ptc->tc_bRotated = bRotated;
}

ITabControl *guiCreateTabControl(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idIdentifier, BOOL bRotated) {
  // The rotation is read when the node initialises: it is set before.
  auto pfRotate = [](IGuiObject *pgoi, void *pContext) {
    // pContext is the address of the bRotated parameter below, which lives only until
    // guiCreateTabControl returns.
    static_cast<ITabControl *>(pgoi)->SetRotated(*static_cast<BOOL *>(pContext));
  };
  return static_cast<ITabControl *>(gacCreateControl(IDENT("Control.Tab"), ITabControl::mdGetStaticType(),
                                                     CTabControl::mdGetStaticType(), pgnParent, rc, idIdentifier,
                                                     pfRotate, &bRotated));
}

void guiRegisterTabControl() {
  if (guiFindObjectKind(IDENT("Control.Tab")) != nullptr) return;
  guiRegisterObjectKind(IDENT("Control.Tab"), IDENT("Control.Base"), &CreateTabControl, &CreateTabControlInterface,
                        &InitializeNothing, nullptr, &ClassInitNothing);
}

SVC_DECLARE_SERVICE(TabControl, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterTabControl, nullptr);
