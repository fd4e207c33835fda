/*
 * Routes keyboard input to a node for as long as that node is active. Attaching the augment
 * subscribes two free functions to the node's activate and deactivate events, and these hand
 * control to OnActivate and OnDeactivate. The first creates a regulator aimed at the node and adds
 * it to the keyboard controller; from then on PreKeyboard forwards keys to the node. The second
 * takes the regulator away again. Removal also runs on detach and in the destructor, and the
 * regulator pointer tells each of them whether anything is left to remove.
 */
#include "gui/augments/KeyboardFocusAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiNode.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CFocusKeyboardRegulator, CKeyboardRegulator, 1, MDO_CREATABLE)
  MD_MEMBER(fkr_hgnTarget, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CKeyboardFocusAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(kfa_pfkrRegulator, "1").Flags(SMF_OWNED)
MD_END_CLASS();
MD_BEGIN_CLASS(IKeyboardFocusAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &KeyboardFocusKind() {
  static const IDENT s_id("Augment.KeyboardFocus");
  return s_id;
}

// The context is the augment pointer that OnAttachNode passed when subscribing, so the cast back
// from void must name that same class.
INDEX OnActivateEvent(void *pContext, CGuiObject *) {
  CKeyboardFocusAugment *pkfa = static_cast<CKeyboardFocusAugment *>(pContext);
  return pkfa->OnActivate(pkfa->gna_pgnNode);
}

INDEX OnDeactivateEvent(void *pContext, CGuiObject *) {
  CKeyboardFocusAugment *pkfa = static_cast<CKeyboardFocusAugment *>(pContext);
  return pkfa->OnDeactivate(pkfa->gna_pgnNode);
}

CGuiObject *CreateKeyboardFocusAugment() { return memNew<CKeyboardFocusAugment>(); }
IGuiObject *CreateKeyboardFocusInterface() { return memNew<IKeyboardFocusAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}

void StartKeyboardFocusAugment() { guiRegisterKeyboardFocusAugmentKind(); }

} // namespace

SVC_DECLARE_SERVICE(KeyboardFocusAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartKeyboardFocusAugment, nullptr);

INDEX CFocusKeyboardRegulator::PreKeyboard(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) {
  // The handle is resolved anew for each key, so a target that no longer resolves ends in a report
  // and 0 instead of a call on a dead node.
  CGuiNode *pgn = fkr_hgnTarget.Get();
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  IKeyboardController *pikc = guiGetKeyboardController();
  if (pikc == nullptr || !pikc->IsNodeAllowed(pgn)) return 0;
  return pgn->Keyboard(ket, iKey, iRepeat);
}

CKeyboardFocusAugment::CKeyboardFocusAugment() { goa_idIdentifier = KeyboardFocusKind(); }

CKeyboardFocusAugment::~CKeyboardFocusAugment() { RemoveRegulator(); }

void CKeyboardFocusAugment::RemoveRegulator() {
  if (kfa_pfkrRegulator == nullptr) return;
  IKeyboardController *pikc = guiGetKeyboardController();
  // The controller has to let go of the regulator before the delete, or it would keep a pointer to
  // freed memory. Clearing the field afterwards lets a later call, such as the destructor's after
  // a detach, return at once.
  if (pikc != nullptr) IEventController::RemoveRegulator(pikc, kfa_pfkrRegulator);
  memDelete(kfa_pfkrRegulator);
  kfa_pfkrRegulator = nullptr;
}

void CKeyboardFocusAugment::OnAttachNode(CGuiNode *pgn) {
  guiSubscribeEvent(pgn, IDENT("Event.Activate"), this, &OnActivateEvent, "Desc.KeyboardFocusAugment");
  guiSubscribeEvent(pgn, IDENT("Event.Deactivate"), this, &OnDeactivateEvent, "Desc.KeyboardFocusAugment");
}

void CKeyboardFocusAugment::OnDetachNode(CGuiNode *pgn) {
  guiUnsubscribeEvent(pgn, IDENT("Event.Activate"), this, &OnActivateEvent);
  guiUnsubscribeEvent(pgn, IDENT("Event.Deactivate"), this, &OnDeactivateEvent);
  // Without its subscriptions no deactivation would ever come: a regulator left now would outlive the node.
  RemoveRegulator();
}

INDEX CKeyboardFocusAugment::OnActivate(CGuiNode *pgn) {
  if (kfa_pfkrRegulator != nullptr || pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  kfa_pfkrRegulator = memNew<CFocusKeyboardRegulator>();
  // The target is set before the controller gets the regulator, so that no key can reach it while
  // it has none.
  kfa_pfkrRegulator->fkr_hgnTarget = pgn;
  IEventController::AddRegulator(guiGetKeyboardController(), kfa_pfkrRegulator, 1000, TRUE);
  return 1;
}

INDEX CKeyboardFocusAugment::OnDeactivate(CGuiNode *pgn) {
  if (kfa_pfkrRegulator == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  // On a mismatch the regulator stays installed; detaching or destroying the augment still removes
  // it.
  if (kfa_pfkrRegulator->fkr_hgnTarget.Get() != pgn) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  RemoveRegulator();
  return 1;
}

IKeyboardFocusAugment *guiFindKeyboardFocusAugment(CGuiNode *pgn) {
  return static_cast<IKeyboardFocusAugment *>(
      guiFindAugmentOfKind(pgn, KeyboardFocusKind(), IKeyboardFocusAugment::mdGetStaticType()));
}

// Does not register the kind itself: the service start or a call of
// guiRegisterKeyboardFocusAugmentKind has to come first.
IKeyboardFocusAugment *guiAttachKeyboardFocusAugment(CGuiNode *pgn) {
  IKeyboardFocusAugment *pi = static_cast<IKeyboardFocusAugment *>(
      guiCreateAugmentOfKind(pgn, KeyboardFocusKind(), IKeyboardFocusAugment::mdGetStaticType()));
  if (pi != nullptr) guiCompleteObject(pi);
  return pi;
}

void guiRegisterKeyboardFocusAugmentKind() {
  if (guiFindObjectKind(KeyboardFocusKind()) != nullptr) return;
  guiRegisterObjectKind(KeyboardFocusKind(), IDENT("Augment.Base"), &CreateKeyboardFocusAugment,
                        &CreateKeyboardFocusInterface, &InitializeNothing, nullptr, &StartNothing);
}
