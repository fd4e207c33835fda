/*
 * Keeps a list of offered actions per node and runs them on request. The finders return or attach
 * an interface; its methods resolve the augment behind it, then mostly the named action, before
 * they read or change anything. Changes to actions raise a counter that viewers compare with the
 * one they built from. Title bars reach a node's default action through two hooks that the kind's
 * registration sets. Each action owns its argument list, which is copied on the way in but handed
 * out as a bare pointer.
 */
#include "gui/augments/ActionStockAugment.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiNode.h"
#include "gui/core/ObjectKinds.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CStockAction, void, 1, MDO_CREATABLE)
  MD_MEMBER(sa_idIcon, "1")
  MD_MEMBER(sa_idAction, "2")
  MD_MEMBER(sa_idCommand, "3")
  MD_MEMBER(sa_idMessage, "4")
  MD_MEMBER(sa_strCaption, "5")
  MD_MEMBER(sa_pcalArgList, "6").Flags(SMF_OWNED)
MD_END_CLASS();
MD_BEGIN_CLASS(CActionStockAugment, CGNAugment, 1, MDO_CREATABLE)
  MD_MEMBER(asa_ulAge, "1").Type("ULONG")
  MD_MEMBER(asa_idDefaultAction, "2")
  MD_MEMBER(asa_csaActionList, "3").Flags(SMF_OWNED)
MD_END_CLASS();
MD_BEGIN_CLASS(IActionStockAugment, IGNAugment, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const IDENT &ActionStockKind() {
  static const IDENT s_id("Augment.ActionStock");
  return s_id;
}

// The class is tested before the cast, so an interface that stands for an object of another class
// yields null, which ASA_RESOLVE reports.
CActionStockAugment *StockOf(IActionStockAugment *pi) {
  CGuiObject *pgo = pi == nullptr ? nullptr : pi->goi_pgo;
  return guiIsOfClass(pgo, CActionStockAugment::mdGetStaticType()) ? static_cast<CActionStockAugment *>(pgo)
                                                                   : nullptr;
}

CGuiObject *CreateActionStockAugment() { return memNew<CActionStockAugment>(); }
IGuiObject *CreateActionStockInterface() { return memNew<IActionStockAugment>(); }
void InitializeNothing(IDENT, IGuiObject *) {}
void StartNothing() {}

// What the title bar asks of the node it decorates.
IDENT DefaultActionOf(CGuiNode *pgn) {
  IActionStockAugment *pias = guiFindActionStockAugment(pgn);
  return pias != nullptr ? pias->GetDefaultAction() : IDENT();
}
void ExecuteActionOf(CGuiNode *pgn, IDENT idAction) {
  IActionStockAugment *pias = guiFindActionStockAugment(pgn);
  if (pias != nullptr) pias->ExecuteAction(idAction);
}

} // namespace

SVC_DECLARE_SERVICE(ActionStockAugment, EngineGUI, 1, 100, SST_AUTOMATIC, guiRegisterActionStockAugmentKind,
                    nullptr);

CStockAction::CStockAction(const CStockAction &sa)
    : sa_idIcon(sa.sa_idIcon), sa_idAction(sa.sa_idAction), sa_idCommand(sa.sa_idCommand),
      sa_idMessage(sa.sa_idMessage), sa_strCaption(sa.sa_strCaption),
      sa_pcalArgList(guiCopyCmdArgList(sa.sa_pcalArgList)) {}

CStockAction &CStockAction::operator=(const CStockAction &sa) {
  // Beyond saving work, this keeps the list's address: assigning an action to itself would
  // otherwise replace the list and leave pointers from GetArgList dangling.
  if (this == &sa) return *this;
  sa_idIcon = sa.sa_idIcon;
  sa_idAction = sa.sa_idAction;
  sa_idCommand = sa.sa_idCommand;
  sa_idMessage = sa.sa_idMessage;
  sa_strCaption = sa.sa_strCaption;
  CCmdArgList *pcal = guiCopyCmdArgList(sa.sa_pcalArgList);
  guiDeleteCmdArgList(sa_pcalArgList);
  sa_pcalArgList = pcal;
  return *this;
}

CStockAction::~CStockAction() { guiDeleteCmdArgList(sa_pcalArgList); }

CActionStockAugment::CActionStockAugment() { goa_idIdentifier = ActionStockKind(); }

// The container holds pointers to actions allocated one by one, so they have to be deleted
// explicitly; each then frees its argument list.
CActionStockAugment::~CActionStockAugment() { asa_csaActionList.DeleteAll(); }

// A linear scan from the oldest action. The pointer found survives later additions, since the
// container grows its pointers and not the actions themselves.
CStockAction *CActionStockAugment::FindAction(IDENT idAction) {
  for (INDEX i = 0; i < asa_csaActionList.Count(); i++) {
    if (asa_csaActionList[i]->sa_idAction == idAction) return asa_csaActionList[i];
  }
  return nullptr;
}

// Each wrapper has its own report sites: one for a bad interface, one for an action the stock lacks.
#define ASA_RESOLVE(pasa, result)                                                                              \
  CActionStockAugment *pasa = StockOf(this);                                                                   \
  if (pasa == nullptr) {                                                                                       \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return result;                                                                                             \
  }
// Uses the augment that ASA_RESOLVE declared, so it has to come after it. Void methods pass an
// empty result, which leaves a plain return. Being several statements, neither macro can serve as
// the unbraced body of an if.
#define ASA_ACTION(psa, pasa, idAction, result)                                                                \
  CStockAction *psa = pasa->FindAction(idAction);                                                              \
  if (psa == nullptr) {                                                                                        \
    DBG_CODEGUARD_ONCE();                                                                                      \
    return result;                                                                                             \
  }

void IActionStockAugment::AddAction(const CString &strCaption, IDENT idMessage, const CCmdArgList *pcalArgs,
                                    IDENT idIcon, IDENT idAction) {
  ASA_RESOLVE(pasa, );
  CStockAction *psa = memNew<CStockAction>();
  psa->sa_idAction = idAction;
  // No check for an identifier already present: both actions stay in the list and GetActionIdents
  // gives the identifier twice.
  pasa->asa_csaActionList.Add(psa);
  // The settings go to the new action itself, not through a lookup that an older namesake would answer;
  // each raises the age as its setter does.
  psa->sa_strCaption = strCaption;
  psa->sa_idMessage = idMessage;
  psa->sa_pcalArgList = guiCopyCmdArgList(pcalArgs);
  psa->sa_idIcon = idIcon;
  // Four settings and one more for the action itself: a stock at age 3 ends at 8. The command
  // stays empty, so the message is what runs until SetCommand names one.
  pasa->asa_ulAge += 5;
}

void IActionStockAugment::SetCaption(IDENT idAction, const CString &strCaption) {
  ASA_RESOLVE(pasa, );
  ASA_ACTION(psa, pasa, idAction, );
  psa->sa_strCaption = strCaption;
  // Raised even when the new caption equals the old one, so a viewer may rebuild without a visible
  // change.
  pasa->asa_ulAge++;
}

void IActionStockAugment::SetMessage(IDENT idAction, IDENT idMessage) {
  ASA_RESOLVE(pasa, );
  ASA_ACTION(psa, pasa, idAction, );
  psa->sa_idMessage = idMessage;
  // A command left in place would win in ExecuteAction and the new message would not be sent. So
  // SetCommand has to come after SetMessage when an action is to hold both.
  psa->sa_idCommand = IDENT();
  pasa->asa_ulAge++;
}

void IActionStockAugment::SetCommand(IDENT idAction, IDENT idCommand) {
  ASA_RESOLVE(pasa, );
  ASA_ACTION(psa, pasa, idAction, );
  psa->sa_idCommand = idCommand;
  pasa->asa_ulAge++;
}

void IActionStockAugment::SetIcon(IDENT idAction, IDENT idIcon) {
  ASA_RESOLVE(pasa, );
  ASA_ACTION(psa, pasa, idAction, );
  psa->sa_idIcon = idIcon;
  pasa->asa_ulAge++;
}

void IActionStockAugment::SetArgList(IDENT idAction, const CCmdArgList *pcalArgs) {
  ASA_RESOLVE(pasa, );
  ASA_ACTION(psa, pasa, idAction, );
  // Copied before the old list goes: the caller may hand in the action's own list.
  CCmdArgList *pcal = guiCopyCmdArgList(pcalArgs);
  // Pointers that GetArgList gave out earlier are invalid from here on.
  guiDeleteCmdArgList(psa->sa_pcalArgList);
  psa->sa_pcalArgList = pcal;
  pasa->asa_ulAge++;
}

CString IActionStockAugment::GetCaption(IDENT idAction) {
  ASA_RESOLVE(pasa, "");
  ASA_ACTION(psa, pasa, idAction, "");
  return psa->sa_strCaption;
}

IDENT IActionStockAugment::GetCommand(IDENT idAction) {
  ASA_RESOLVE(pasa, IDENT());
  ASA_ACTION(psa, pasa, idAction, IDENT());
  return psa->sa_idCommand;
}

IDENT IActionStockAugment::GetMessage(IDENT idAction) {
  ASA_RESOLVE(pasa, IDENT());
  ASA_ACTION(psa, pasa, idAction, IDENT());
  return psa->sa_idMessage;
}

IDENT IActionStockAugment::GetIcon(IDENT idAction) {
  ASA_RESOLVE(pasa, IDENT());
  ASA_ACTION(psa, pasa, idAction, IDENT());
  return psa->sa_idIcon;
}

CCmdArgList *IActionStockAugment::GetArgList(IDENT idAction) {
  ASA_RESOLVE(pasa, nullptr);
  ASA_ACTION(psa, pasa, idAction, nullptr);
  // Still owned by the action: valid until SetArgList replaces it or the augment is destroyed, and
  // not the caller's to delete.
  return psa->sa_pcalArgList;
}

BOOL IActionStockAugment::ExecuteAction(IDENT idAction) {
  ASA_RESOLVE(pasa, FALSE);
  ASA_ACTION(psa, pasa, idAction, FALSE);
  if (!psa->sa_idCommand.IsEmpty()) {
    // The arguments have to be on the stack during the call and off it afterwards, so the push and
    // pop enclose the call and no return lies between them.
    guiPushCmdArgList(psa->sa_pcalArgList);
    const INDEX iExecuted = guiExecuteCommand(psa->sa_idCommand);
    guiPopCmdArgs();
    // Just a result of exactly 1 counts as executed; 0 or 2 would give FALSE. As with the message
    // below, only a local is read after the call.
    return iExecuted == 1;
  }
  if (!psa->sa_idMessage.IsEmpty()) {
    // The message may close the node and this augment with it: only locals are used after it.
    const IDENT idMessage = psa->sa_idMessage;
    CGuiNode *pgn = pasa->gna_pgnNode;
    // Without a node there is no receiver. Returning before the push keeps the argument stack
    // balanced.
    if (pgn == nullptr) return FALSE;
    guiPushCmdArgList(psa->sa_pcalArgList);
    const INDEX iResult = guiSendMessage(pgn, idMessage);
    guiPopCmdArgs();
    return BOOL(iResult);
  }
  return FALSE;
}

void IActionStockAugment::SetDefaultAction(IDENT idAction) {
  ASA_RESOLVE(pasa, );
  // Not checked against the stock: the default may be set before its action is added. An
  // identifier that has no action is reported when ExecuteAction looks it up.
  pasa->asa_idDefaultAction = idAction;
}

IDENT IActionStockAugment::GetDefaultAction() {
  ASA_RESOLVE(pasa, IDENT());
  return pasa->asa_idDefaultAction;
}

ULONG IActionStockAugment::GetAge() {
  ASA_RESOLVE(pasa, 0);
  return pasa->asa_ulAge;
}

void IActionStockAugment::GetActionIdents(CStaticStackArray<IDENT> &aidActions) {
  ASA_RESOLVE(pasa, );
  for (INDEX i = 0; i < pasa->asa_csaActionList.Count(); i++) {
    aidActions.Push(pasa->asa_csaActionList[i]->sa_idAction);
  }
}

IActionStockAugment *guiFindActionStockAugment(CGuiNode *pgn) {
  return static_cast<IActionStockAugment *>(
      guiFindAugmentOfKind(pgn, ActionStockKind(), IActionStockAugment::mdGetStaticType()));
}

IActionStockAugment *guiObtainActionStockAugment(CGuiNode *pgn) {
  if (pgn == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  IActionStockAugment *pias = guiFindActionStockAugment(pgn);
  if (pias != nullptr) return pias;
  // Makes the call work even when the service has not started yet; a kind already registered is
  // left alone.
  guiRegisterActionStockAugmentKind();
  pias = static_cast<IActionStockAugment *>(
      guiCreateAugmentOfKind(pgn, ActionStockKind(), IActionStockAugment::mdGetStaticType()));
  if (pias == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  guiCompleteObject(pias);
  return pias;
}

void guiRegisterActionStockAugmentKind() {
  CDecoratorHooks &dh = guiGetDecoratorHooks();
  // The hooks are set on each call, before the test below ends repeated calls, so they are renewed
  // even when the kind is already known.
  dh.dh_pfGetDefaultAction = &DefaultActionOf;
  dh.dh_pfExecuteAction = &ExecuteActionOf;
  if (guiFindObjectKind(ActionStockKind()) != nullptr) return;
  guiRegisterObjectKind(ActionStockKind(), IDENT("Augment.Base"), &CreateActionStockAugment,
                        &CreateActionStockInterface, &InitializeNothing, nullptr, &StartNothing);
}

IActionStockAugment *IActionStockAugment::Find(CGuiNode *pgn) { return guiFindActionStockAugment(pgn); }
