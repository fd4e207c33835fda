/*
 * Three kinds of action target store their work through Set and carry it out through Execute,
 * which first refuses a target with nothing to do. Run later, the work goes to the scheduler with
 * the stored arguments; run now, it is wrapped in a push and a pop of the argument list. Each
 * target deletes its list in its destructor, and Set replaces it through one shared helper.
 */
#include "gui/core/CommandTarget.h"

#include "core/base/CodeGuard.h"
#include "core/meta/Registration.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/GuiObject.h"
#include "gui/core/ScheduledActions.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CActionTarget, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();

MD_BEGIN_CLASS(CCommandTarget, CActionTarget, 1, MDO_CREATABLE)
  MD_MEMBER(ca_idCommand, "1")
  MD_MEMBER(ca_pcalArgList, "2").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CMessageTarget, CActionTarget, 1, MDO_CREATABLE)
  MD_MEMBER(ma_idMessage, "1")
  MD_MEMBER(ma_hgnTarget, "2")
  MD_MEMBER(ma_pcalArgList, "3").Flags(SMF_OWNED)
MD_END_CLASS();

// Only the argument list is registered; the function and its argument are plain addresses and stay
// out of the member table.
MD_BEGIN_CLASS(CCallbackTarget, CActionTarget, 1, MDO_CREATABLE)
  MD_MEMBER(cba_pcalArgList, "2").Flags(SMF_OWNED)
MD_END_CLASS();

namespace {

// Copies before deleting, so a caller may pass the target's own stored list to Set without it
// being freed before it is read.
void ReplaceArgs(CCmdArgList *&pcalOwned, const CCmdArgList *pcalArgs) {
  CCmdArgList *pcalCopy = guiCopyCmdArgList(pcalArgs);
  guiDeleteCmdArgList(pcalOwned);
  pcalOwned = pcalCopy;
}

} // namespace

CCommandTarget::~CCommandTarget() { guiDeleteCmdArgList(ca_pcalArgList); }

void CCommandTarget::Set(IDENT idCommand, const CCmdArgList *pcalArgs) {
  ca_idCommand = idCommand;
  ReplaceArgs(ca_pcalArgList, pcalArgs);
}

INDEX CCommandTarget::Execute(BOOL bNow) {
  if (ca_idCommand.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  if (!bNow) {
    guiScheduleCommand(ca_idCommand, ca_pcalArgList, SAO_AFTER);
    return TRUE;
  }
  // Push and pop must stay paired: without the pop, this list would remain on the argument stack
  // after the command.
  guiPushCmdArgList(ca_pcalArgList);
  const INDEX iResult = guiExecuteCommand(ca_idCommand);
  guiPopCmdArgs();
  return iResult == 1;
}

CMessageTarget::~CMessageTarget() { guiDeleteCmdArgList(ma_pcalArgList); }

void CMessageTarget::Set(IDENT idMessage, CGuiObject *pgoReceiver, const CCmdArgList *pcalArgs) {
  ma_idMessage = idMessage;
  ma_hgnTarget = Handle<CGuiObject>(pgoReceiver);
  ReplaceArgs(ma_pcalArgList, pcalArgs);
}

INDEX CMessageTarget::Execute(BOOL bNow) {
  if (ma_idMessage.IsEmpty()) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  // Looked up on each run and before the choice of now or later, so a receiver that is gone
  // schedules nothing.
  CGuiObject *pgo = ma_hgnTarget.Get();
  if (pgo == nullptr) return 0;
  if (!bNow) {
    guiScheduleMessage(pgo, ma_idMessage, ma_pcalArgList, SAO_AFTER);
    return 1;
  }
  guiPushCmdArgList(ma_pcalArgList);
  const INDEX iResult = guiSendMessage(pgo, ma_idMessage);
  guiPopCmdArgs();
  return iResult;
}

CCallbackTarget::~CCallbackTarget() { guiDeleteCmdArgList(cba_pcalArgList); }

void CCallbackTarget::Set(FCallbackTargetFunction pfFunction, void *pArgument, const CCmdArgList *pcalArgs) {
  cba_pfFunction = pfFunction;
  cba_pArgument = pArgument;
  ReplaceArgs(cba_pcalArgList, pcalArgs);
}

INDEX CCallbackTarget::Execute(BOOL bNow) {
  if (cba_pfFunction == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  if (!bNow) {
    guiScheduleCallback(cba_pfFunction, cba_pArgument, cba_pcalArgList, SAO_AFTER);
    return 1;
  }
  guiPushCmdArgList(cba_pcalArgList);
  const INDEX iResult = cba_pfFunction(cba_pArgument);
  guiPopCmdArgs();
  return iResult;
}
