/*
 * Carries mouse and keyboard input through the regulators to the node tree or the command router,
 * and answers whether a node or router may receive input at present. Each entry point resolves the
 * interface to its controller, copies the matching regulator handles from the current scope and
 * walks the copy until one regulator settles the matter. A mouse event then makes two passes over
 * the root node, with queue and hook work between them, while a key goes to the shortcuts and then
 * to the super command router. Services register the three controller kinds, and one shared set of
 * hooks supplies the node lock test and the steps of the mouse pass.
 */
#include "gui/core/EventControllers.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/platform/Cursor.h"
#include "core/platform/MessagePump.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CMouseController, CEventController, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CKeyboardController, CEventController, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CCommandController, CEventController, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IMouseController, IEventController, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(IKeyboardController, IEventController, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(ICommandController, IEventController, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// Filled in through the two setters at the end of the file. A null pointer means that step is left
// out.
struct CControllerHooks {
  FIsNodeLocked ch_pfIsLocked = nullptr;
  FMousePassHook ch_pfActivationQueue = nullptr;
  FMousePassHook ch_pfHoverUpdate = nullptr;
  // Unlike the others this one is never null: it starts with the default, and guiSetMousePassHooks
  // puts the default back when given null.
  FMousePassHook ch_pfCursorUpdate = &guiUpdateCursor;
};

CControllerHooks &Hooks() {
  static CControllerHooks s_ch;
  return s_ch;
}

// Without an installed reader no node counts as locked.
BOOL IsLocked(CGuiNode *pgn) {
  FIsNodeLocked pf = Hooks().ch_pfIsLocked;
  return pf != nullptr && pf(pgn);
}

void RunHook(FMousePassHook pf) {
  if (pf != nullptr) pf();
}

// The regulators of the controller's current scope that are of the class, highest priority first. The walk
// goes over this copy: a regulator may add or remove regulators, or push a scope, while it is asked.
template <class T> BOOL CollectRegulators(IEventController *piec, const CDataType *pdtController,
                                          CStaticStackArray<Handle<CEventRegulator>> &aher) {
  CEventController *pec = IEventController::GetController(piec);
  // FALSE covers a missing controller, one of another class, and an empty scope stack. Callers
  // that must tell these apart ask GetController again.
  if (pec == nullptr || !guiIsOfClass(pec, pdtController)) return FALSE;
  CRegulatorScope *prs = pec->GetCurrentScope();
  if (prs == nullptr) return FALSE;
  for (INDEX i = 0; i < prs->rs_arhRegulators.Count(); i++) {
    CEventRegulator *per = prs->rs_arhRegulators[i].rh_herRegulator.Get();
    // The handle is copied, not the pointer, so a regulator freed during the walk turns up as
    // null. The class test here is what makes the static_cast in Regulator valid.
    if (guiIsOfClass(per, T::mdGetStaticType())) aher.Push(prs->rs_arhRegulators[i].rh_herRegulator);
  }
  // Also TRUE with nothing collected: a scope without regulators of this class is a normal state,
  // in which nobody objects.
  return TRUE;
}

// The regulator of a collected handle, null when it was freed meanwhile.
template <class T> T *Regulator(const Handle<CEventRegulator> &her) { return static_cast<T *>(her.Get()); }

// Whether no live regulator of the class in the controller's current scope refuses; fAllows(regulator) asks
// one. A controller with no scope to ask is reported and allows everything.
template <class T, class FAllows>
BOOL AllRegulatorsAllow(IEventController *piec, const CDataType *pdtController, FAllows fAllows) {
  CStaticStackArray<Handle<CEventRegulator>> aher;
  if (!CollectRegulators<T>(piec, pdtController, aher)) {
    DBG_CODEGUARD_ONCE();
    return TRUE;
  }
  for (INDEX i = 0; i < aher.Count(); i++) {
    T *per = Regulator<T>(aher[i]);
    // One refusal decides, and the regulators after it are not asked. A regulator freed since the
    // copy counts as having no objection.
    if (per != nullptr && !fAllows(per)) return FALSE;
  }
  return TRUE;
}

CGuiObject *CreateMouseController() { return memNew<CMouseController>(); }
CGuiObject *CreateKeyboardController() { return memNew<CKeyboardController>(); }
CGuiObject *CreateCommandController() { return memNew<CCommandController>(); }
IGuiObject *CreateMouseInterface() { return memNew<IMouseController>(); }
IGuiObject *CreateKeyboardInterface() { return memNew<IKeyboardController>(); }
IGuiObject *CreateCommandInterface() { return memNew<ICommandController>(); }
// These kinds need no set-up per object or per class, so empty functions fill those places in the
// registration.
void InitializeNothing(IDENT, IGuiObject *) {}
void ClassInitNothing() {}

// The two creators must belong together: the methods of IMouseController collect regulators only
// if the controller behind the interface is a CMouseController. The same holds for the keyboard
// and command pairs below.
void StartMouseController() {
  guiRegisterObjectKind(IDENT("EventController.Mouse"), IDENT("EventController.Base"), &CreateMouseController,
                        &CreateMouseInterface, &InitializeNothing, nullptr, &ClassInitNothing);
}
void StartKeyboardController() {
  guiRegisterObjectKind(IDENT("EventController.Keyboard"), IDENT("EventController.Base"), &CreateKeyboardController,
                        &CreateKeyboardInterface, &InitializeNothing, nullptr, &ClassInitNothing);
}
void StartCommandController() {
  guiRegisterObjectKind(IDENT("EventController.Command"), IDENT("EventController.Base"), &CreateCommandController,
                        &CreateCommandInterface, &InitializeNothing, nullptr, &ClassInitNothing);
}

} // namespace

// This service has no start function; the three after it each register one kind. None has a stop
// function, so nothing here takes the kinds back.
SVC_DECLARE_SERVICE(EventController, EngineGUI, 0, 9, SST_AUTOMATIC, nullptr, nullptr);
SVC_DECLARE_SERVICE(MouseController, EngineGUI, 0, 10, SST_AUTOMATIC, StartMouseController, nullptr);
SVC_DECLARE_SERVICE(KeyboardController, EngineGUI, 0, 10, SST_AUTOMATIC, StartKeyboardController, nullptr);
SVC_DECLARE_SERVICE(CommandController, EngineGUI, 0, 10, SST_AUTOMATIC, StartCommandController, nullptr);

// Returns the first non-zero regulator result, 0 when there is no controller or no usable root
// before the first pass, and otherwise 1.
INDEX IMouseController::HandleMouseEvent(MouseEventType met) {
  CStaticStackArray<Handle<CEventRegulator>> aher;
  if (!CollectRegulators<CMouseRegulator>(this, CMouseController::mdGetStaticType(), aher)) {
    // Only a missing controller ends the event. With a controller but no scope, aher stays empty
    // and the nodes still get their passes.
    if (IEventController::GetController(this) == nullptr) {
      DBG_CODEGUARD_ONCE();
      return 0;
    }
  }
  for (INDEX i = 0; i < aher.Count(); i++) {
    CMouseRegulator *pmr = Regulator<CMouseRegulator>(aher[i]);
    if (pmr == nullptr) continue;
    const INDEX iResult = pmr->PreMouse(met);
    // A non-zero answer consumes the event: neither the nodes, the hooks nor PostMouse see it.
    if (iResult != 0) return iResult;
  }
  CGuiNode *pgnRoot = guiGetRootNode();
  if (pgnRoot == nullptr || CGuiObject::IsTerminating(pgnRoot)) return 0;
  // Taken before the first pass, because the raw pointer cannot be relied on once node code and
  // hooks have run.
  const Handle<CGuiNode> hgnRoot(pgnRoot);
  // Read once, so both passes work from the same position even if the cursor moves in between.
  const Vector2l vMouse = guiGetMousePosition();
  Vector2l vPoint = guiRootToLocal(pgnRoot, vMouse);
  pgnRoot->PreMouse(met, vPoint);
  // The order matters: resizes and reorders are processed before the hover update and the main
  // pass, so both work on the tree as those queues leave it.
  RunHook(Hooks().ch_pfActivationQueue);
  guiProcessResizeQueue();
  guiProcessReorderQueue();
  RunHook(Hooks().ch_pfHoverUpdate);
  // The pre pass may have closed the root.
  pgnRoot = hgnRoot.Get();
  if (pgnRoot != nullptr && !CGuiObject::IsTerminating(pgnRoot)) {
    // Converted again from vMouse, since the work between the passes may have changed where the
    // root lies.
    vPoint = guiRootToLocal(pgnRoot, vMouse);
    pgnRoot->Mouse(met, vPoint);
  }
  // Runs even if the root went away during the first pass.
  RunHook(Hooks().ch_pfCursorUpdate);
  // The passes may have pushed or popped scopes: the post walk asks the scope current now.
  aher.Clear();
  // The result can be ignored: if there is no scope now, the cleared list stays empty and the walk
  // below does nothing.
  CollectRegulators<CMouseRegulator>(this, CMouseController::mdGetStaticType(), aher);
  for (INDEX i = 0; i < aher.Count(); i++) {
    CMouseRegulator *pmr = Regulator<CMouseRegulator>(aher[i]);
    if (pmr == nullptr) continue;
    const INDEX iResult = pmr->PostMouse(met);
    if (iResult != 0) return iResult;
  }
  return 1;
}

void IMouseController::GetRegulatorCursor(IDENT &idCursor) {
  // Cleared first, so the caller gets an empty cursor both on the reported failure and when no
  // regulator names one.
  idCursor = IDENT();
  CStaticStackArray<Handle<CEventRegulator>> aher;
  if (!CollectRegulators<CMouseRegulator>(this, CMouseController::mdGetStaticType(), aher)) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  for (INDEX i = 0; i < aher.Count(); i++) {
    CMouseRegulator *pmr = Regulator<CMouseRegulator>(aher[i]);
    if (pmr == nullptr) continue;
    // A fresh identifier for each regulator, so one that writes nothing cannot pass on an earlier
    // value. The first non-empty answer wins, which gives the highest priority the say.
    IDENT id;
    pmr->GetCursor(id);
    if (!id.IsEmpty()) {
      idCursor = id;
      return;
    }
  }
}

BOOL IMouseController::IsNodeAllowed(CGuiNode *pgn, MouseEventType met) {
  // A grabbed mouse or a locked node is refused before any regulator is asked, so no regulator can
  // overrule either.
  if (sysIsMouseGrabbed() || IsLocked(pgn)) return FALSE;
  return AllRegulatorsAllow<CMouseRegulator>(this, CMouseController::mdGetStaticType(),
                                             [&](CMouseRegulator *pmr) { return pmr->AllowsNode(pgn, met); });
}

INDEX IKeyboardController::HandleKeyboardEvent(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) {
  CStaticStackArray<Handle<CEventRegulator>> aher;
  if (!CollectRegulators<CKeyboardRegulator>(this, CKeyboardController::mdGetStaticType(), aher) &&
      IEventController::GetController(this) == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  for (INDEX i = 0; i < aher.Count(); i++) {
    CKeyboardRegulator *pkr = Regulator<CKeyboardRegulator>(aher[i]);
    if (pkr == nullptr) continue;
    const INDEX iResult = pkr->PreKeyboard(ket, iKey, iRepeat);
    if (iResult != 0) return iResult;
  }
  // Without a super router the shortcuts are not tried either, yet the result is 1; 0 is kept for
  // a missing controller.
  if (guiGetSuperCommandRouter() == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 1;
  }
  // Only a result of exactly 1 stops the key here; with any other value it goes on to the router.
  if (guiRouteShortcut(ket, iKey, iRepeat) == 1) return 1;
  // What the router did with the key is not passed on, so the 1 returned below does not mean that
  // something used it.
  CCommandRouter::RouteKeyboard(guiGetSuperCommandRouter(), ket, iKey, iRepeat);
  return 1;
}

// Tests the lock but, unlike the mouse version, not the mouse grab.
BOOL IKeyboardController::IsNodeAllowed(CGuiNode *pgn) {
  if (IsLocked(pgn)) return FALSE;
  return AllRegulatorsAllow<CKeyboardRegulator>(this, CKeyboardController::mdGetStaticType(),
                                                [&](CKeyboardRegulator *pkr) { return pkr->AllowsNode(pgn); });
}

// Commands and keys are separate questions to the same regulators, so one of them can hold back
// keys while letting commands through. The node lock plays no part in either.
BOOL ICommandController::AllowsCommands(CCommandRouter *pcr) {
  return AllRegulatorsAllow<CCommandRegulator>(this, CCommandController::mdGetStaticType(),
                                               [&](CCommandRegulator *pcrg) { return pcrg->AllowsCommands(pcr); });
}

BOOL ICommandController::AllowsKeys(CCommandRouter *pcr) {
  return AllRegulatorsAllow<CCommandRegulator>(this, CCommandController::mdGetStaticType(),
                                               [&](CCommandRegulator *pcrg) { return pcrg->AllowsKeys(pcr); });
}

// Returns the previous reader, so a caller can install its own for a while and then put the old
// one back. Passing null lifts the lock test altogether.
FIsNodeLocked guiSetNodeLockReader(FIsNodeLocked pfReader) {
  const FIsNodeLocked pfOld = Hooks().ch_pfIsLocked;
  Hooks().ch_pfIsLocked = pfReader;
  return pfOld;
}

BOOL guiIsNodeInputLocked(CGuiNode *pgn) { return IsLocked(pgn); }

// Replaces all three hooks at once: to change one, pass the other two again, since null switches
// off the activation and hover steps.
void guiSetMousePassHooks(FMousePassHook pfActivationQueue, FMousePassHook pfHoverUpdate,
                          FMousePassHook pfCursorUpdate) {
  Hooks().ch_pfActivationQueue = pfActivationQueue;
  Hooks().ch_pfHoverUpdate = pfHoverUpdate;
  Hooks().ch_pfCursorUpdate = pfCursorUpdate != nullptr ? pfCursorUpdate : &guiUpdateCursor;
}

Vector2l guiGetMousePosition() { return sysGetCursorPos(); }

// Acts on the window under the cursor's present position and does not call HandleMouseEvent
// itself.
void guiRefreshMouse() { sysWakeWindowAt(sysGetCursorPos()); }
