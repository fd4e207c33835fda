/*
 * Keeps the list of groups in which a node is selected and tells the node of each change. Select
 * and Deselect first alter the list, then Announce sends a message with the group as its argument
 * and invalidates the node. With auto select on, gaining and losing the hover drive the same two
 * methods for the default group. The static interface methods resolve their augment through
 * SA_RESOLVE before they touch it.
 */
#include "gui/augments/SelectionAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CSelectionAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(sa_bAutoSelect, "1")
  MD_MEMBER(sa_aidGroupSelected, "2")
MD_END_CLASS();
MD_BEGIN_CLASS(ISelectionAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &SelectionKind() {
  static const IDENT s_id("Augment.Selection");
  return s_id;
}

const IDENT &DefaultGroup() {
  static const IDENT s_id("SelectionGroup.Default");
  return s_id;
}

INDEX FindGroup(const CStaticStackArray<IDENT> &aid, IDENT idGroup) {
  for (INDEX i = 0; i < aid.Count(); i++) {
    if (aid[i] == idGroup) return i;
  }
  return -1;
}

void Announce(CGuiNode *pgn, const char *strMessage, IDENT idGroup) {
  // An augment without a node still changes its list, but nobody is told.
  if (pgn == nullptr) return;
  // The argument frame belongs to this one message; push and pop have to stay balanced around the
  // send.
  guiPushCmdArgs();
  guiAddCmdArgString(idGroup.ConstData());
  guiSendMessage(pgn, IDENT(strMessage));
  guiPopCmdArgs();
  guiInvalidateNode(pgn);
}

INDEX OnHoverGained(void *pContext, CGuiObject *) {
  CSelectionAugment *psa = static_cast<CSelectionAugment *>(pContext);
  // Tested first because Select reports a group that is selected already, which happens when other
  // code chose the default group before the hover.
  if (!psa->IsSelectedIn(DefaultGroup())) psa->Select(DefaultGroup());
  return 1;
}

INDEX OnHoverLost(void *pContext, CGuiObject *) {
  CSelectionAugment *psa = static_cast<CSelectionAugment *>(pContext);
  // A default-group selection made by other code is dropped here as well, as the list does not
  // record who made it.
  if (psa->IsSelectedIn(DefaultGroup())) psa->Deselect(DefaultGroup());
  return 1;
}

CSelectionAugment *SelectionOf(ISelectionAugment *pisa) {
  CGuiObject *pgo = pisa == nullptr ? nullptr : pisa->goi_pgo;
  return guiIsOfClass(pgo, CSelectionAugment::mdGetStaticType()) ? static_cast<CSelectionAugment *>(pgo) : nullptr;
}

CGuiObject *CreateSelectionAugment() { return memNew<CSelectionAugment>(); }
IGuiObject *CreateSelectionInterface() { return memNew<ISelectionAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}

void StartSelectionAugment() { guiRegisterSelectionAugmentKind(); }

} // namespace

SVC_DECLARE_SERVICE(SelectionAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartSelectionAugment, nullptr);

CSelectionAugment::CSelectionAugment() {
  goa_idIdentifier = SelectionKind();
  sa_aidGroupSelected.ssa_ctGrowStep = 16;
}

void CSelectionAugment::OnDetachNode(CGuiNode *pgn) {
  // The hover subscriptions name this augment as their context: they must not outlive it.
  if (!sa_bAutoSelect) return;
  guiUnsubscribeEvent(pgn, IDENT("Message.HoverStatusGained"), this, &OnHoverGained);
  guiUnsubscribeEvent(pgn, IDENT("Message.HoverStatusLost"), this, &OnHoverLost);
}

void CSelectionAugment::Select(IDENT idGroup) {
  // Keeps each group at most once in the list, so that Deselect has a single entry to remove and
  // the count is the number of groups.
  if (FindGroup(sa_aidGroupSelected, idGroup) >= 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  sa_aidGroupSelected.Push(idGroup);
  Announce(gna_pgnNode, "Message.NodeSelected", idGroup);
}

void CSelectionAugment::Deselect(IDENT idGroup) {
  const INDEX i = FindGroup(sa_aidGroupSelected, idGroup);
  if (i < 0) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const INDEX iLast = sa_aidGroupSelected.Count() - 1;
  // The last entry fills the gap, which avoids shifting but gives up the order: {A, B, C} without
  // A becomes {C, B}. Deselecting the last entry needs no copy.
  if (i != iLast) sa_aidGroupSelected[i] = sa_aidGroupSelected[iLast];
  sa_aidGroupSelected.Delete(iLast);
  // Sent after the removal, so a handler that asks IsSelectedIn gets the new state.
  Announce(gna_pgnNode, "Message.NodeDeselected", idGroup);
}

BOOL CSelectionAugment::IsSelectedIn(IDENT idGroup) const { return FindGroup(sa_aidGroupSelected, idGroup) >= 0; }

void CSelectionAugment::EnableAutoSelect() {
  // A second call would subscribe both callbacks twice, and without a node there is nothing to
  // subscribe to.
  if (sa_bAutoSelect || gna_pgnNode == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  guiSubscribeEvent(gna_pgnNode, IDENT("Message.HoverStatusGained"), this, &OnHoverGained, "Desc.SelectionAugment");
  guiSubscribeEvent(gna_pgnNode, IDENT("Message.HoverStatusLost"), this, &OnHoverLost, "Desc.SelectionAugment");
  // OnDetachNode unsubscribes only when this flag is set, so it has to go with the two
  // subscriptions.
  sa_bAutoSelect = TRUE;
}

// The macro takes the parameter pisa by name and declares psa in the calling method, so it cannot
// be wrapped in a block of its own. Void methods pass an empty result, which leaves a bare return.
// Expanding the guard in each method gives every one its own report.
#define SA_RESOLVE(psa, result)                                                                                \
  CSelectionAugment *psa = SelectionOf(pisa);                                                                  \
  if (psa == nullptr) {                                                                                        \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return result;                                                                                             \
  }

void ISelectionAugment::Select(ISelectionAugment *pisa, IDENT idGroup) {
  SA_RESOLVE(psa, );
  psa->Select(idGroup);
}

void ISelectionAugment::Deselect(ISelectionAugment *pisa, IDENT idGroup) {
  SA_RESOLVE(psa, );
  psa->Deselect(idGroup);
}

BOOL ISelectionAugment::IsSelected(ISelectionAugment *pisa) {
  SA_RESOLVE(psa, FALSE);
  // Any group counts, not just the default one.
  return psa->sa_aidGroupSelected.Count() > 0;
}

BOOL ISelectionAugment::IsSelectedIn(ISelectionAugment *pisa, IDENT idGroup) {
  SA_RESOLVE(psa, FALSE);
  return psa->IsSelectedIn(idGroup);
}

INDEX ISelectionAugment::GetSelectedGroupCount(ISelectionAugment *pisa) {
  SA_RESOLVE(psa, 0);
  return psa->sa_aidGroupSelected.Count();
}

void ISelectionAugment::EnableAutoSelect(ISelectionAugment *pisa) {
  SA_RESOLVE(psa, );
  psa->EnableAutoSelect();
}

ISelectionAugment *guiFindSelectionAugment(CGuiNode *pgn) {
  return static_cast<ISelectionAugment *>(
      guiFindAugmentOfKind(pgn, SelectionKind(), ISelectionAugment::mdGetStaticType()));
}

ISelectionAugment *guiAttachSelectionAugment(CGuiNode *pgn) {
  // The kind has to be registered by now; the service start does that, not this function.
  ISelectionAugment *pi = static_cast<ISelectionAugment *>(
      guiCreateAugmentOfKind(pgn, SelectionKind(), ISelectionAugment::mdGetStaticType()));
  if (pi != nullptr) guiCompleteObject(pi);
  return pi;
}

void guiRegisterSelectionAugmentKind() {
  if (guiFindObjectKind(SelectionKind()) != nullptr) return;
  guiRegisterObjectKind(SelectionKind(), IDENT("Augment.Base"), &CreateSelectionAugment, &CreateSelectionInterface,
                        &InitializeNothing, nullptr, &StartNothing);
}
