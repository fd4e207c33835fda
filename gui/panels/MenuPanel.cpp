// The menu panel: a column of entries in a window of its own above its master. What the panel shares with
// its other units (the open chain, the selection groups) lives here; the entries' messages, the regulators,
// the placement, the navigation and the kind's registration each have a file of their own.

#include "gui/panels/MenuPanel.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "gui/augments/MasterAugment.h"
#include "gui/augments/SelectionAugment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/GuiNode.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/MenuEntries.h"
#include "gui/panels/MenuFillers.h"
#include "gui/panels/MenuPanelInternal.h"

#include <algorithm>

// Holds what menu panels share, the record of the open chain and the selection helpers, together
// with the panel's own handling of entries and sub-menus. Calls on the interface resolve to the
// panel object first; the adding ones then create an entry as its child, set it up and register
// it. Highlighting goes through the entries' selection augments. Opening a sub-menu links it to
// its opener, and closing one undoes that link before the sub-menu is destroyed, which keeps the
// chain consistent during teardown.
MD_MODULE("EngineGui");

MD_BEGIN_CLASS(IMenuPanel, IBasePanel, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CMenuPanel2, CPanel, 1, MDO_CREATABLE)
  MD_MEMBER(mp_bAllowMasterAccess, "1").Type("BOOL")
  MD_MEMBER(mp_hmpiSubMenu, "2")
  MD_MEMBER(mp_hgnSelected, "3")
  MD_MEMBER(mp_hgnOpened, "4")
MD_END_CLASS();

// The identifier is built on the first call and lives until the program ends, so callers may keep
// the reference.
const IDENT &mnuDefaultGroup() {
  static const IDENT s_id("SelectionGroup.Default");
  return s_id;
}
const IDENT &mnuOpenedGroup() {
  static const IDENT s_id("SelectionGroup.OpenedMenuItem");
  return s_id;
}

// There is one state for the whole program, hence one open chain at a time.
CMenuState &mnuState() {
  static CMenuState s_ms;
  return s_ms;
}

// Null in gives null out, and the class test guards the downcast against interfaces of other
// objects.
CMenuPanel2 *mnuPanelOf(IGuiObject *pgoi) {
  CGuiObject *pgo = pgoi == nullptr ? nullptr : IGuiObject::GetObject(pgoi);
  return guiIsOfClass(pgo, CMenuPanel2::mdGetStaticType()) ? static_cast<CMenuPanel2 *>(pgo) : nullptr;
}

IMenuPanel *mnuInterfaceOf(CMenuPanel2 *pmp) {
  return pmp == nullptr ? nullptr : static_cast<IMenuPanel *>(CGuiObject::GetInterface(pmp));
}

CMenuPanel2 *mnuTopPanel() { return mnuPanelOf(mnuState().ms_hmpiTop.Get()); }

CMenuPanel2 *mnuSubMenuOf(CMenuPanel2 *pmp) {
  return pmp == nullptr ? nullptr : mnuPanelOf(pmp->mp_hmpiSubMenu.Get());
}

// The test for termination lets this be called during a teardown without destroying the same panel
// twice.
void mnuDestroyPanel(CMenuPanel2 *pmp) {
  if (pmp != nullptr && !CGuiObject::IsTerminating(pmp)) guiDestroyNode(pmp);
}

CMenuPanel2 *mnuPanelOfContext(void *pContext) {
  // The cast from void is unchecked: the context must have been stored as a CGuiObject pointer,
  // since the class test can only run on a valid object.
  CGuiObject *pgo = static_cast<CGuiObject *>(pContext);
  return guiIsOfClass(pgo, CMenuPanel2::mdGetStaticType()) ? static_cast<CMenuPanel2 *>(pgo) : nullptr;
}

BOOL mnuIsSelectable(const Handle<CGuiNode> &hgn) {
  CGuiNode *pgn = hgn.Get();
  return pgn != nullptr && guiFindSelectionAugment(pgn) != nullptr;
}

CGuiNode *mnuNodeOf(CGuiObject *pgo) {
  return guiIsOfClass(pgo, CGuiNode::mdGetStaticType()) ? static_cast<CGuiNode *>(pgo) : nullptr;
}

IDENT mnuGroupArgument() {
  const CString strGroup = guiGetCmdArgString(0);
  // The check follows the read because it reports on the argument just fetched. A missing argument
  // and an empty string both give the empty identifier.
  if (!guiCmdArgsOK()) return IDENT();
  return strGroup.Length() == 0 ? IDENT() : IDENT(strGroup.ConstData());
}

void mnuDeselectEntry(CGuiNode *pgn, IDENT idGroup) {
  ISelectionAugment *pisa = guiFindSelectionAugment(pgn);
  // Deselect is called only when the entry is in the group, so an entry that is not selected there
  // causes no further work; mnuSelectEntryIn mirrors this.
  if (pisa != nullptr && ISelectionAugment::IsSelectedIn(pisa, idGroup)) ISelectionAugment::Deselect(pisa, idGroup);
}

void mnuSelectEntryIn(CGuiNode *pgn, IDENT idGroup) {
  ISelectionAugment *pisa = guiFindSelectionAugment(pgn);
  if (pisa != nullptr && !ISelectionAugment::IsSelectedIn(pisa, idGroup)) ISelectionAugment::Select(pisa, idGroup);
}

// ---- The panel ----

CMenuPanel2::CMenuPanel2() { mp_ahgnEntries.ssa_ctGrowStep = 16; }

CGuiNode *CMenuPanel2::GetMaster() { return guiGetNodeMaster(this); }

// The sub-menu goes first, so closing a panel in the middle of the chain takes along what it
// opened. Only the top panel clears the record and removes the regulators; other panels leave both
// for it.
void CMenuPanel2::OnPreTerminate() {
  if (mnuSubMenuOf(this) != nullptr) CloseSubMenu(FALSE);
  if (mnuTopPanel() == this) {
    mnuState().ms_hmpiTop = nullptr;
    mnuRemoveRegulators();
  }
  CPanel::OnPreTerminate();
}

Vector2l CMenuPanel2::CalculateLogicalSize(const Box2l &boxClient) {
  return guiCalculateLogicalSizeFromChildren(this, boxClient);
}

INDEX CMenuPanel2::GetPriority() {
  const INDEX iOwn = 100000 + 50000;
  CGuiNode *pgnMaster = GetMaster();
  if (pgnMaster == nullptr) return iOwn;
  // A boosted master priority of 149995 gives 150005, while 140000 gives 140010 and the fixed
  // 150000 wins.
  return std::max(iOwn, guiBoostNodePriority(pgnMaster) + 10);
}

BOOL CMenuPanel2::OnActivate() {
  // FALSE matters here: with TRUE, CloseSubMenu would activate this panel again from within its
  // own activation.
  if (mnuSubMenuOf(this) != nullptr) CloseSubMenu(FALSE);
  return CPanel::OnActivate();
}

// The old entry leaves the group before the new one enters it. This method does not assign
// mp_hgnSelected itself; it only asks the augments to change their selection.
void CMenuPanel2::SelectEntry(CGuiNode *pgnEntry) {
  CGuiNode *pgnOld = mp_hgnSelected.Get();
  if (pgnOld == pgnEntry) return;
  if (pgnOld != nullptr) mnuDeselectEntry(pgnOld, mnuDefaultGroup());
  if (pgnEntry != nullptr) mnuSelectEntryIn(pgnEntry, mnuDefaultGroup());
}

void CMenuPanel2::OpenSubMenu(CMenuFiller *pmf, const Box2l &boxAnchor, GNodeSide gnsDirection, BOOL bSelectFirst) {
  // A panel has at most one open sub-menu, so an earlier one is closed before the handle is
  // overwritten.
  if (mnuSubMenuOf(this) != nullptr) CloseSubMenu(FALSE);
  const Box2l boxOwn = guiGetAbsoluteBox(this);
  CGuiNode *pgnParent = guiGetParent(this);
  // The sub-menu becomes a sibling under the same parent, with this panel as its master. Its first
  // rectangle is provisional: a panel spanning 200 to 350 across gives 350 to 450 at the same
  // height, and Spawn places it afterwards.
  IMenuPanel *pimpSub =
      guiCreateMenuPanel(guiGetNodeInterface(pgnParent),
                         CGNodeRect(boxOwn.x1, boxOwn.y0, boxOwn.x1 + 100, boxOwn.y1), this, IDENT());
  CMenuPanel2 *pmpSub = mnuPanelOf(pimpSub);
  if (pmpSub == nullptr) return;
  // The link and the subscription are in place before filling and spawning, so this panel already
  // knows its sub-menu while those run.
  mp_hmpiSubMenu = pimpSub;
  mnuSubscribeSubMenu(this, pmpSub);
  if (pmf != nullptr) pmf->Fill(pimpSub);
  pmpSub->Spawn(boxAnchor, gnsDirection);
  // The link is checked again because the sub-menu may have been closed during Spawn; the
  // comparison does not dereference pmpSub.
  if (bSelectFirst && mnuSubMenuOf(this) == pmpSub) pmpSub->GotoFirst();
}

// Callers test for an open sub-menu first, because a call without one is reported.
void CMenuPanel2::CloseSubMenu(BOOL bReactivate) {
  CMenuPanel2 *pmpSub = mnuSubMenuOf(this);
  if (pmpSub == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Listening ends and the handle is cleared before the destruction, so this panel neither reacts
  // to the end of its own sub-menu nor finds it still linked.
  mnuUnsubscribeSubMenu(this, pmpSub);
  mp_hmpiSubMenu = nullptr;
  mnuDestroyPanel(pmpSub);
  CGuiNode *pgnOpened = mp_hgnOpened.Get();
  if (pgnOpened != nullptr) {
    // The highlight may have moved while the sub-menu was open; it returns to the entry that
    // opened it before that entry loses its opened mark.
    if (mp_hgnSelected.Get() != pgnOpened) SelectEntry(pgnOpened);
    mnuDeselectEntry(pgnOpened, mnuOpenedGroup());
    mp_hgnOpened = nullptr;
  }
  // Activation comes last: OnActivate then finds no linked sub-menu and does not try to close one
  // again.
  if (bReactivate) {
    if (IMenuPanel *pimp = mnuInterfaceOf(this)) pimp->Activate();
  }
}

// ---- The interface ----

namespace {

// The whole parent: the layout of the spawn replaces it.
CGNodeRect EntryRect() { return CGNodeRect(CGNCFixed(0), CGNCFixed(0), CGNCGlued(0), CGNCGlued(0)); }

// Passes a null entry through unregistered, so AddSeparator can hand over its result without a
// test of its own.
template <class I> I *Registered(CMenuPanel2 *pmp, I *pi) {
  if (pi != nullptr) pmp->RegisterEntry(pi->GetNode());
  return pi;
}

} // namespace

IMenuItem *IMenuPanel::AddItem(const CString &strCaption, IDENT idCommand, const CCmdArgList *pcalArgs,
                               IDENT idIcon) {
  MP_RESOLVE(pmp, nullptr);
  IMenuItem *pimi = guiCreateMenuItem(pmp, EntryRect(), IDENT());
  if (pimi == nullptr) return nullptr;
  pimi->SetIcon(idIcon);
  pimi->SetCaption(strCaption);
  pimi->SetCommand(idCommand, pcalArgs);
  pimi->UseLongShortcuts(TRUE);
  // Registration comes after the set-up, so the entry joins the list with its icon, caption and
  // command already in place.
  return Registered(pmp, pimi);
}

IMenuItem *IMenuPanel::AddMessageItem(const CString &strCaption, CGuiObject *pgoTarget, IDENT idMessage,
                                      const CCmdArgList *pcalArgs, IDENT idIcon) {
  MP_RESOLVE(pmp, nullptr);
  IMenuItem *pimi = guiCreateMenuItem(pmp, EntryRect(), IDENT());
  if (pimi == nullptr) return nullptr;
  pimi->SetIcon(idIcon);
  pimi->SetCaption(strCaption);
  // This is the difference from AddItem: choosing the entry is tied to a message for a given
  // target instead of a command.
  pimi->SetMessage(pgoTarget, idMessage, pcalArgs);
  pimi->UseLongShortcuts(TRUE);
  return Registered(pmp, pimi);
}

IMenuCheck *IMenuPanel::AddCheck(const CString &strCaption) {
  MP_RESOLVE(pmp, nullptr);
  IMenuCheck *pimc = guiCreateMenuCheck(pmp, EntryRect(), IDENT());
  if (pimc == nullptr) return nullptr;
  pimc->SetCaption(strCaption);
  pimc->UseLongShortcuts(TRUE);
  return Registered(pmp, pimc);
}

IMenuSpawner *IMenuPanel::AddSubMenu(const CString &strCaption, const CMenuFiller *pmf) {
  MP_RESOLVE(pmp, nullptr);
  IMenuSpawner *pims = guiCreateMenuSpawner(pmp, EntryRect(), pmf, IDENT());
  if (pims == nullptr) return nullptr;
  pims->SetCaption(strCaption);
  // Spawners get automatic opening, and unlike items and checks they are not switched to long
  // shortcuts.
  pims->EnableAutoSpawn(TRUE);
  return Registered(pmp, pims);
}

IMenuSection *IMenuPanel::AddSection(const CString &strCaption) {
  MP_RESOLVE(pmp, nullptr);
  IMenuSection *pims = guiCreateMenuSection(pmp, EntryRect(), IDENT());
  if (pims == nullptr) return nullptr;
  pims->SetCaption(strCaption);
  return Registered(pmp, pims);
}

IMenuSeparator *IMenuPanel::AddSeparator() {
  MP_RESOLVE(pmp, nullptr);
  return Registered(pmp, guiCreateMenuSeparator(pmp, EntryRect(), IDENT()));
}

void IMenuPanel::SelectItem(CGuiNode *pgnEntry) {
  // The empty second argument makes the macro's early exit a plain return, as a void method needs.
  MP_RESOLVE(pmp, );
  pmp->SelectEntry(pgnEntry);
}

void IMenuPanel::GotoNextItem() {
  MP_RESOLVE(pmp, );
  pmp->GotoNext();
}

void IMenuPanel::AllowMasterAccess(BOOL bAllow) {
  MP_RESOLVE(pmp, );
  pmp->mp_bAllowMasterAccess = bAllow;
}

void IMenuPanel::GetEntries(CStaticStackArray<CGuiNode *> &apgn) {
  MP_RESOLVE(pmp, );
  for (INDEX i = 0; i < pmp->mp_ahgnEntries.Count(); i++) {
    // Entries that no longer exist are skipped, so positions in the result can differ from those
    // in mp_ahgnEntries. The array is appended to, not emptied first.
    if (CGuiNode *pgn = pmp->mp_ahgnEntries[i].Get()) apgn.Push(pgn);
  }
}

CGuiNode *IMenuPanel::GetSelectedEntry() {
  MP_RESOLVE(pmp, nullptr);
  return pmp->mp_hgnSelected.Get();
}

IMenuPanel *IMenuPanel::GetSubMenu() {
  MP_RESOLVE(pmp, nullptr);
  // Without a sub-menu the null passes through both helpers and comes out as null, with no report.
  return mnuInterfaceOf(mnuSubMenuOf(pmp));
}

IMenuPanel *guiGetTopMenu() { return mnuInterfaceOf(mnuTopPanel()); }

CMenuPanel2 *guiGetMenuPanel(CGuiNode *pgn) {
  return guiIsOfClass(pgn, CMenuPanel2::mdGetStaticType()) ? static_cast<CMenuPanel2 *>(pgn) : nullptr;
}
