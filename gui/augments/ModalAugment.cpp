/*
 * Holds a caller in a nested loop while input is limited to one node and what lies under it.
 * RunModal opens a regulator scope on each of the three controllers, adds a mouse and a command
 * regulator that point back to the augment, and pumps until the active flag is cleared. EndModal
 * only sends its message and clears that flag; the frame of RunModal then takes the regulators out
 * and pops the scopes. The regulators judge nodes and routers through IsInsideRun, which relies on
 * the master links. A global depth counts the runs whose frames have not yet unwound.
 */
#include "gui/augments/ModalAugment.h"

#include "gui/augments/MasterAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/GuiDebugger.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/EventControllers.h"
#include "gui/core/GuiNode.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CModalMouseRegulator, CMouseRegulator, 1, MDO_CREATABLE)
  MD_MEMBER(mmr_maAugment, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CModalCommandRegulator, CCommandRegulator, 1, MDO_CREATABLE)
  MD_MEMBER(mcr_maAugment, "1")
MD_END_CLASS();
MD_BEGIN_CLASS(CModalAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(ma_bActive, "1")
  MD_MEMBER(ma_pmmrRegulator, "2").Flags(SMF_OWNED)
  MD_MEMBER(ma_pmcrRegulator, "3").Flags(SMF_OWNED)
MD_END_CLASS();
MD_BEGIN_CLASS(IModalAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &ModalKind() {
  static const IDENT s_id("Augment.Modal");
  return s_id;
}

INDEX g_ctModalDepth = 0;

CModalAugment *ModalOf(IModalAugment *pi) {
  CGuiObject *pgo = pi == nullptr ? nullptr : pi->goi_pgo;
  return guiIsOfClass(pgo, CModalAugment::mdGetStaticType()) ? static_cast<CModalAugment *>(pgo) : nullptr;
}

// Whether the node is the running augment's node or lies under it.
BOOL IsInsideRun(CModalAugment *pma, CGuiNode *pgn) {
  // Once EndModal has cleared the flag no node passes, although the regulators stay installed
  // until the run's frame removes them.
  if (pma == nullptr || !pma->ma_bActive || pgn == nullptr) return FALSE;
  CGuiNode *pgnModal = pma->gna_pgnNode;
  if (pgnModal == nullptr) return FALSE;
  // Popups mastered from inside the dialog (its menus) count as inside.
  return pgn == pgnModal || guiIsNodeMasteredBy(pgn, pgnModal, TRUE);
}

BOOL AllowsRouter(CModalAugment *pma, CCommandRouter *pcr) {
  // The super and debug routers are tested before the augment, so they pass even when the
  // regulator's back pointer is already null. The null test keeps a null router from equalling a
  // getter that returns null.
  if (pcr != nullptr && pcr == guiGetSuperCommandRouter()) return TRUE;
  // The developer commands work inside modal runs and menus while a developer has switched them in.
  if (pcr != nullptr && pcr == guiGetDebugCommandRouter()) return TRUE;
  if (pcr == nullptr || pma == nullptr || !pma->ma_bActive) return FALSE;
  return IsInsideRun(pma, CCommandRouter::GetOwnerNode(pcr));
}

// Ends the run while the node is being destroyed, so that RunModal's loop finds the flag cleared
// at its next test. An idle augment is skipped because EndModal would report it.
INDEX OnNodeTerminate(void *pContext, CGuiObject *) {
  CModalAugment *pma = static_cast<CModalAugment *>(pContext);
  if (pma->ma_bActive) pma->EndModal();
  return TRUE;
}

CGuiObject *CreateModalAugment() { return memNew<CModalAugment>(); }
IGuiObject *CreateModalInterface() { return memNew<IModalAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}

void StartModalAugment() {
  guiRegisterModalAugmentKind();
  // Objects destroyed during a run are deleted when no run lasts any more.
  guiSetModalDepthReader(&guiGetModalDepth);
}


} // namespace

SVC_DECLARE_SERVICE(ModalAugment, EngineGUI, 1, 100, SST_AUTOMATIC, StartModalAugment, nullptr);

INDEX CModalMouseRegulator::PreMouse(MouseEventType) { return FALSE; }
INDEX CModalMouseRegulator::PostMouse(MouseEventType) { return FALSE; }

BOOL CModalMouseRegulator::AllowsNode(CGuiNode *pgn, MouseEventType) { return IsInsideRun(mmr_maAugment, pgn); }

BOOL CModalCommandRegulator::AllowsCommands(CCommandRouter *pcr) { return AllowsRouter(mcr_maAugment, pcr); }
BOOL CModalCommandRegulator::AllowsKeys(CCommandRouter *pcr) { return AllowsRouter(mcr_maAugment, pcr); }

CModalAugment::CModalAugment() { goa_idIdentifier = ModalKind(); }

CModalAugment::~CModalAugment() {
  // Deleted during its own run (the node went while modal): the run's frame removes the regulators' holders
  // with their scopes; the regulators themselves go with their owner, and the scopes skip them by handle.
  if (ma_pmmrRegulator != nullptr) {
    ma_pmmrRegulator->mmr_maAugment = nullptr;
    memDelete(ma_pmmrRegulator);
  }
  if (ma_pmcrRegulator != nullptr) {
    ma_pmcrRegulator->mcr_maAugment = nullptr;
    memDelete(ma_pmcrRegulator);
  }
}

void CModalAugment::OnAttachNode(CGuiNode *pgn) {
  // The augment is the raw context of the callback, so OnDetachNode has to unsubscribe with the
  // same event, context and function, or the callback could run on a freed augment.
  guiSubscribeEvent(pgn, IDENT("Event.Terminate"), this, &OnNodeTerminate, "Desc.ModalAugment");
}

void CModalAugment::OnDetachNode(CGuiNode *pgn) {
  guiUnsubscribeEvent(pgn, IDENT("Event.Terminate"), this, &OnNodeTerminate);
}

void CModalAugment::RunModal() {
  if (ma_bActive) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  IMouseController *pimc = guiGetMouseController();
  IKeyboardController *pikc = guiGetKeyboardController();
  ICommandController *picc = guiGetCommandController();
  // The keyboard controller gets a scope but no regulator from this run; keys are judged by
  // AllowsKeys of the command regulator. The scopes have to be open before the regulators are
  // added, so that these land in the new scopes.
  IEventController::PushRegulatorScope(pimc);
  IEventController::PushRegulatorScope(pikc);
  IEventController::PushRegulatorScope(picc);

  ma_pmmrRegulator = memNew<CModalMouseRegulator>();
  ma_pmmrRegulator->mmr_maAugment = this;
  IEventController::AddRegulator(pimc, ma_pmmrRegulator, 100, FALSE);
  ma_pmcrRegulator = memNew<CModalCommandRegulator>();
  ma_pmcrRegulator->mcr_maAugment = this;
  IEventController::AddRegulator(picc, ma_pmcrRegulator, 100, FALSE);

  // Set after both regulators exist, since EndModal refuses to end a run that lacks one.
  ma_bActive = TRUE;
  g_ctModalDepth++;
  // Everything the loop runs may destroy the node, and a deletion of destroyed objects may free the augment:
  // from here on the augment is reached only through this handle.
  const Handle<CModalAugment> hma(this);
  const Handle<CEventRegulator> hmmr(ma_pmmrRegulator);
  const Handle<CEventRegulator> hmcr(ma_pmcrRegulator);
  // A handler may end the run or destroy the node here already; the test at the top of the loop
  // then leaves before anything is pumped.
  if (gna_pgnNode != nullptr) guiSendMessage(gna_pgnNode, IDENT("Message.SetModal"));

  for (;;) {
    CModalAugment *pma = hma.Get();
    if (pma == nullptr || !pma->ma_bActive) break;
    if (guiRunModalLoop() == 0) {
      // The quit message came: nothing will pump for this run again, so it ends here; the quit goes on to the
      // loops outside.
      guiRequestQuit();
      pma = hma.Get();
      if (pma != nullptr && pma->ma_bActive) pma->EndModal();
      break;
    }
    // The handle is read again after each call that can run foreign code, because a pointer taken
    // before it may be stale.
    pma = hma.Get();
    if (pma == nullptr || !pma->ma_bActive) break;
    if (pma->gna_pgnNode != nullptr) guiSendMessage(pma->gna_pgnNode, IDENT("Message.UpdateModalData"));
    pma = hma.Get();
    if (pma == nullptr || !pma->ma_bActive) break;
    guiStepGui(TRUE);
  }

  CModalAugment *pma = hma.Get();
  // Removal goes through the handles because the augment's destructor may have deleted the
  // regulators already. It comes before the deletions below, so the controllers are not left with
  // freed regulators.
  if (CEventRegulator *per = hmmr.Get()) IEventController::RemoveRegulator(pimc, per);
  if (CEventRegulator *per = hmcr.Get()) IEventController::RemoveRegulator(picc, per);
  if (pma != nullptr) {
    if (pma->ma_pmmrRegulator != nullptr) {
      pma->ma_pmmrRegulator->mmr_maAugment = nullptr;
      memDelete(pma->ma_pmmrRegulator);
      pma->ma_pmmrRegulator = nullptr;
    }
    if (pma->ma_pmcrRegulator != nullptr) {
      pma->ma_pmcrRegulator->mcr_maAugment = nullptr;
      memDelete(pma->ma_pmcrRegulator);
      pma->ma_pmcrRegulator = nullptr;
    }
  }
  // Reached on every way out of the loop, also when the augment is gone: the controllers and the
  // counter are not members. One pop answers each push, which brings the outer run's regulators
  // back.
  IEventController::PopRegulatorScope(pimc);
  IEventController::PopRegulatorScope(pikc);
  IEventController::PopRegulatorScope(picc);
  g_ctModalDepth--;
}

void CModalAugment::EndModal() {
  if (!ma_bActive) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (ma_pmmrRegulator == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (ma_pmcrRegulator == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const Handle<CModalAugment> hma(this);
  if (gna_pgnNode != nullptr) guiSendMessage(gna_pgnNode, IDENT("Message.SetModeless"));
  // Cleared only after the message, so its handlers still see IsModal answer TRUE. The handle
  // covers a handler that frees the augment.
  if (CModalAugment *pma = hma.Get()) pma->ma_bActive = FALSE;
}

IModalAugment *IModalAugment::Attach(CGuiNode *pgn) {
  guiRegisterModalAugmentKind();
  IModalAugment *pi =
      static_cast<IModalAugment *>(guiCreateAugmentOfKind(pgn, ModalKind(), IModalAugment::mdGetStaticType()));
  if (pi != nullptr) guiCompleteObject(pi);
  return pi;
}

IModalAugment *IModalAugment::Find(CGuiNode *pgn) {
  return static_cast<IModalAugment *>(guiFindAugmentOfKind(pgn, ModalKind(), IModalAugment::mdGetStaticType()));
}

void IModalAugment::RunModal() {
  CModalAugment *pma = ModalOf(this);
  if (pma == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pma->RunModal();
}

void IModalAugment::EndModal() {
  CModalAugment *pma = ModalOf(this);
  if (pma == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pma->EndModal();
}

BOOL IModalAugment::IsModal() {
  CModalAugment *pma = ModalOf(this);
  if (pma == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  return pma->ma_bActive;
}

void guiRegisterModalAugmentKind() {
  if (guiFindObjectKind(ModalKind()) != nullptr) return;
  guiRegisterObjectKind(ModalKind(), IDENT("Augment.Base"), &CreateModalAugment, &CreateModalInterface,
                        &InitializeNothing, nullptr, &StartNothing);
}

INDEX guiGetModalDepth() { return g_ctModalDepth; }
