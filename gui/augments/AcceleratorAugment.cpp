/*
 * Turns key presses into "Message.Accelerate" messages to the nodes that registered for the key.
 * An augment holds a table of entries, and the interface class checks its object before forwarding
 * calls to it. Keys arrive at HandleKey through the hook set when the service starts, or through
 * the interface. An augment that infiltrates its parent also hands copies of new entries to the
 * nearest ancestor augment, which may pass them on in turn. Each augment watches the nodes it adds
 * for their termination, so that their entries leave the table with them.
 */
#include "gui/augments/AcceleratorAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CommandRouterAugment.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CNodeAccelerator, void, 1, MDO_CREATABLE)
  MD_MEMBER(na_iKID, "1")
  MD_MEMBER(na_ulKeyStates, "2")
  MD_MEMBER(na_bForcedKeys, "3").Type("BOOL")
  MD_MEMBER(na_idGroup, "4")
  MD_MEMBER(na_hgnNode, "5")
MD_END_CLASS();
MD_BEGIN_CLASS(CAcceleratorAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(aa_bInfiltrateInParent, "1").Type("BOOL")
  MD_MEMBER(aa_ulRequiredKeyStates, "2")
  MD_MEMBER(aa_ulForbidenKeyStates, "3")
  MD_MEMBER(aa_ulInfiltrateKeyStates, "4")
  MD_MEMBER(aa_anaAccelerators, "5")
MD_END_CLASS();
MD_BEGIN_CLASS(IAcceleratorAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &AcceleratorKind() {
  static const IDENT s_id("Augment.Accelerator");
  return s_id;
}

// Marks the copies handed up from an augment further down. Removing by this group spares the
// entries that the ancestor holds for the same node under other groups.
const IDENT &InfiltrationGroup() {
  static const IDENT s_id("AccelerationGroup.AcceleratorInfiltration");
  return s_id;
}

// Gives null for a null interface as well as for an object of another class, so callers need a
// single check.
CAcceleratorAugment *AcceleratorOf(IAcceleratorAugment *pi) {
  CGuiObject *pgo = pi == nullptr ? nullptr : pi->goi_pgo;
  return guiIsOfClass(pgo, CAcceleratorAugment::mdGetStaticType()) ? static_cast<CAcceleratorAugment *>(pgo)
                                                                    : nullptr;
}

CAcceleratorAugment *AugmentOf(CGuiNode *pgn) {
  CGNAugment *pgna = guiFindAugment(pgn, AcceleratorKind());
  return guiIsOfClass(pgna, CAcceleratorAugment::mdGetStaticType()) ? static_cast<CAcceleratorAugment *>(pgna)
                                                                     : nullptr;
}

// Every modifier of the entry held, and none of Ctrl and Alt besides; an entry without modifiers (a caption's
// "&" letter) takes Alt as well, since Alt with the underlined letter is how such a letter is meant to be typed.
BOOL MatchesLoosely(ULONG ulEntry, ULONG ulPressed) {
  if ((ulPressed & ulEntry) != ulEntry) return FALSE;
  const ULONG ulRefused = ulEntry == 0 ? AKS_CTRL : AKS_CTRL | AKS_ALT;
  // An entry of Ctrl accepts Ctrl+Shift, since Shift is not refused, but not Ctrl+Alt. An entry
  // without modifiers accepts Alt or Shift but not Ctrl.
  return (ulPressed & ~ulEntry & ulRefused) == 0;
}

// The key a node's command router offers after the node's own keyboard pass.
INDEX NodeAcceleratorKey(CGuiNode *pgn, KeyboardEventType ket, INDEX iKey, INDEX) {
  CAcceleratorAugment *paa = AugmentOf(pgn);
  // Key events of this platform carry no character: typed text comes as its own event.
  return paa != nullptr && paa->HandleKey(ket, iKey, 0) ? 1 : 0;
}

CGuiObject *CreateAcceleratorAugment() { return memNew<CAcceleratorAugment>(); }
IGuiObject *CreateAcceleratorInterface() { return memNew<IAcceleratorAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}

// Attach registers the kind by itself, but without this hook the router would not pass its keys to
// NodeAcceleratorKey.
void StartAcceleratorAugment() {
  guiRegisterAcceleratorAugmentKind();
  guiSetNodeAcceleratorKeyHook(&NodeAcceleratorKey);
}

} // namespace

SVC_DECLARE_SERVICE(AcceleratorAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartAcceleratorAugment, nullptr);

INDEX guiOnAcceleratedNodeGone(void *pContext, CGuiObject *pgoSender) {
  CAcceleratorAugment *paa = static_cast<CAcceleratorAugment *>(pContext);
  if (pgoSender == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  // Only this augment's own entries: the ancestors that took handed-up copies watch the node themselves.
  CGuiNode *pgn = static_cast<CGuiNode *>(pgoSender);
  CStaticStackArray<CNodeAccelerator> &ana = paa->aa_anaAccelerators;
  // Runs backwards because a deletion moves the later entries down. The comparison needs the
  // node's handle to resolve still while Event.Terminate is being sent.
  for (INDEX i = ana.Count() - 1; i >= 0; i--) {
    if (ana[i].na_hgnNode.Get() == pgn) ana.Delete(i);
  }
  paa->Unwatch(pgn);
  return TRUE;
}

CAcceleratorAugment::CAcceleratorAugment() {
  goa_idIdentifier = AcceleratorKind();
  aa_anaAccelerators.ssa_ctGrowStep = 1;
}

// A node is subscribed once however many entries it has, so a single Unwatch ends the watch.
void CAcceleratorAugment::Watch(CGuiNode *pgn) {
  for (INDEX i = 0; i < aa_ahgnWatched.Count(); i++) {
    if (aa_ahgnWatched[i].Get() == pgn) return;
  }
  aa_ahgnWatched.Push(Handle<CGuiNode>(pgn));
  guiSubscribeEvent(pgn, IDENT("Event.Terminate"), this, &guiOnAcceleratedNodeGone, "Desc.AcceleratorAugment");
}

// Does nothing for a node that is not in the list, so RemoveAccelerators may call it for a node
// that never had an entry.
void CAcceleratorAugment::Unwatch(CGuiNode *pgn) {
  for (INDEX i = aa_ahgnWatched.Count() - 1; i >= 0; i--) {
    if (aa_ahgnWatched[i].Get() != pgn) continue;
    aa_ahgnWatched.Delete(i);
    guiUnsubscribeEvent(pgn, IDENT("Event.Terminate"), this, &guiOnAcceleratedNodeGone);
  }
}

// The subscriptions carry this augment as a raw context pointer, so they must end before it goes
// away. Handles that no longer resolve are passed over.
void CAcceleratorAugment::OnDetachNode(CGuiNode *) {
  for (INDEX i = 0; i < aa_ahgnWatched.Count(); i++) {
    CGuiNode *pgn = aa_ahgnWatched[i].Get();
    if (pgn != nullptr) guiUnsubscribeEvent(pgn, IDENT("Event.Terminate"), this, &guiOnAcceleratedNodeGone);
  }
  aa_ahgnWatched.Clear();
}

void CAcceleratorAugment::AddAccelerator(CGuiNode *pgn, INDEX iKey, ULONG ulKeyStates, IDENT idGroup) {
  if (pgn == nullptr || CGuiObject::IsTerminating(pgn)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CNodeAccelerator na;
  na.na_iKID = iKey;
  na.na_ulKeyStates = ulKeyStates;
  na.na_idGroup = idGroup;
  na.na_hgnNode = pgn;
  // Equal entries are not merged: HandleKey tries them in the order they were added.
  aa_anaAccelerators.Push(na);
  Watch(pgn);
  if (!aa_bInfiltrateInParent) return;
  CAcceleratorAugment *paaUp = guiFindAncestorAcceleratorAugment(gna_pgnNode);
  // The search starts above this augment's own node, not above pgn. The modifiers add up on the
  // way: an entry without any, handed up with Alt as the infiltration state, becomes an Alt entry
  // in the ancestor.
  if (paaUp != nullptr) paaUp->AddAccelerator(pgn, iKey, aa_ulInfiltrateKeyStates | ulKeyStates, InfiltrationGroup());
}

void CAcceleratorAugment::RemoveAccelerators(CGuiNode *pgn, IDENT idGroup) {
  CStaticStackArray<CNodeAccelerator> &ana = aa_anaAccelerators;
  for (INDEX i = ana.Count() - 1; i >= 0; i--) {
    if (ana[i].na_hgnNode.Get() != pgn) continue;
    // An empty group removes the node's entries of all groups.
    if (!idGroup.IsEmpty() && !(ana[i].na_idGroup == idGroup)) continue;
    ana.Delete(i);
  }
  BOOL bLeft = FALSE;
  // Entries of other groups may remain, and the node must stay watched as long as one does.
  for (INDEX i = 0; i < ana.Count(); i++) bLeft |= ana[i].na_hgnNode.Get() == pgn;
  if (!bLeft && pgn != nullptr) Unwatch(pgn);
  if (!aa_bInfiltrateInParent) return;
  CAcceleratorAugment *paaUp = guiFindAncestorAcceleratorAugment(gna_pgnNode);
  if (paaUp != nullptr) paaUp->RemoveAccelerators(pgn, InfiltrationGroup());
}

BOOL CAcceleratorAugment::HandleKey(KeyboardEventType ket, INDEX iKey, INDEX iCharacter) {
  if (ket != KET_DIRECT_KEY_PRESS || iCharacter != 0) return FALSE;
  const ULONG ulPressed = guiGetModifierState();
  const IDENT idAccelerate("Message.Accelerate");
  // The exact pass covers the whole table before the loose one starts. With Ctrl+Shift held and no
  // required states, an entry for Ctrl+Shift wins over an earlier one for Ctrl, which the loose
  // rule would also accept.
  for (INDEX iPass = 0; iPass < 2; iPass++) {
    const BOOL bLoose = iPass == 1;
    // Forbidden modifiers stop the loose pass alone. If Alt is forbidden, an entry that asks for
    // exactly Alt has already had its chance in the first pass.
    if (bLoose && (ulPressed & aa_ulForbidenKeyStates) != 0) return FALSE;
    // A copy: a node that takes the accelerator may change the table (a caption that changes, a dialog that
    // closes).
    CStaticStackArray<CNodeAccelerator> ana;
    for (INDEX i = 0; i < aa_anaAccelerators.Count(); i++) ana.Push(aa_anaAccelerators[i]);
    for (INDEX i = 0; i < ana.Count(); i++) {
      const CNodeAccelerator &na = ana[i];
      if (na.na_iKID != iKey) continue;
      // With Alt required, an entry without modifiers is matched as Alt, unless its keys are
      // forced, in which case its own states stand as they are.
      const ULONG ulEntry = na.na_bForcedKeys ? na.na_ulKeyStates : na.na_ulKeyStates | aa_ulRequiredKeyStates;
      if (bLoose ? !MatchesLoosely(ulEntry, ulPressed) : ulEntry != ulPressed) continue;
      CGuiNode *pgn = na.na_hgnNode.Get();
      // The copy can outlive its nodes: a message sent earlier in this loop may have ended this
      // one.
      if (pgn == nullptr || CGuiObject::IsTerminating(pgn)) {
        DBG_CODEGUARD_ONCE();
        continue;
      }
      // A locked or hidden node does not use up the key, so a later entry with the same key can
      // still take it.
      if (guiIsNodeInputLocked(pgn) || guiIsNodeOrParentHidden(pgn)) continue;
      // Zero means that the node declined, and the search goes on with the next entry.
      if (guiSendMessage(pgn, idAccelerate) != 0) return TRUE;
    }
  }
  return FALSE;
}

IAcceleratorAugment *IAcceleratorAugment::Attach(CGuiNode *pgn) {
  // Registering here lets an augment be attached before the service has started.
  guiRegisterAcceleratorAugmentKind();
  IAcceleratorAugment *pi = static_cast<IAcceleratorAugment *>(
      guiCreateAugmentOfKind(pgn, AcceleratorKind(), IAcceleratorAugment::mdGetStaticType()));
  if (pi != nullptr) guiCompleteObject(pi);
  return pi;
}

IAcceleratorAugment *IAcceleratorAugment::Find(CGuiNode *pgn) {
  return static_cast<IAcceleratorAugment *>(
      guiFindAugmentOfKind(pgn, AcceleratorKind(), IAcceleratorAugment::mdGetStaticType()));
}

void IAcceleratorAugment::AddAccelerator(CGuiNode *pgn, INDEX iKey, ULONG ulKeyStates, IDENT idGroup) {
  CAcceleratorAugment *paa = AcceleratorOf(this);
  if (paa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  paa->AddAccelerator(pgn, iKey, ulKeyStates, idGroup);
}

void IAcceleratorAugment::RemoveAccelerators(CGuiNode *pgn, IDENT idGroup) {
  CAcceleratorAugment *paa = AcceleratorOf(this);
  if (paa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  paa->RemoveAccelerators(pgn, idGroup);
}

void IAcceleratorAugment::SetInfiltrateInParent(BOOL bInfiltrate) {
  CAcceleratorAugment *paa = AcceleratorOf(this);
  if (paa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Read when entries are added or removed. Switching it on does not hand up the entries already
  // in the table, so set it before adding them.
  paa->aa_bInfiltrateInParent = bInfiltrate;
}

BOOL IAcceleratorAugment::HandleKey(KeyboardEventType ket, INDEX iKey, INDEX iCharacter) {
  CAcceleratorAugment *paa = AcceleratorOf(this);
  if (paa == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return paa->HandleKey(ket, iKey, iCharacter);
}

void guiRegisterAcceleratorAugmentKind() {
  // Both the service start and Attach come here, and whichever is second finds the kind present
  // and leaves it alone.
  if (guiFindObjectKind(AcceleratorKind()) != nullptr) return;
  guiRegisterObjectKind(AcceleratorKind(), IDENT("Augment.Base"), &CreateAcceleratorAugment,
                        &CreateAcceleratorInterface, &InitializeNothing, nullptr, &StartNothing);
}

CAcceleratorAugment *guiFindAncestorAcceleratorAugment(CGuiNode *pgn) {
  if (pgn == nullptr) return nullptr;
  // Starting at the parent keeps a node's own augment out of the result; otherwise AddAccelerator
  // would hand entries to itself without end. Ancestors without an accelerator augment are
  // skipped.
  for (CGuiNode *pgnUp = guiGetParent(pgn); pgnUp != nullptr; pgnUp = guiGetParent(pgnUp)) {
    if (CAcceleratorAugment *paa = AugmentOf(pgnUp)) return paa;
  }
  return nullptr;
}
