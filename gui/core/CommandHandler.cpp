/*
 * Runs commands by name: a handler's registrations are searched from the newest back, and the one
 * found is asked whether it may run before it is run. A key event leads from the key code to
 * shortcut names in the shortcut registry, from those names to the handler's bindings, and from a
 * binding to ExecuteCommand, which pushes the binding's arguments on the argument stack. Meta
 * functions sit in a separate global list and run through one ordinary command, whose arguments
 * name the record to call, the target and the context object.
 */
#include "gui/core/CommandHandler.h"

#include "core/base/CodeGuard.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/CommandRouter.h"

MD_MODULE("EngineGui");

MD_BEGIN_ENUM(CommandActivationEvent)
  MD_VALUE(CAE_INVALID)
  MD_VALUE(CAE_NONE, "None")
  MD_VALUE(CAE_DIRECT_KEYPRESS, "Direct key press")
  MD_VALUE(CAE_DIRECT_KEYHELD, "Direct key held")
  MD_VALUE(CAE_DIRECT_KEYRELEASE, "Direct key release")
  MD_VALUE(CAE_DIRECT_PRESSANDHELD, "Direct key press and held")
  MD_VALUE(CAE_DIRECT_PRESSANDRELEASE, "Direct key press and release")
  MD_VALUE(CAE_INDIRECT_KEYPRESS, "Indirect key press")
  MD_VALUE(CAE_INDIRECT_KEYHELD, "Indirect key held")
  MD_VALUE(CAE_INDIRECT_KEYRELEASE, "Indirect key release")
  MD_VALUE(CAE_INDIRECT_PRESSANDHELD, "Indirect key press and held")
  MD_VALUE(CAE_INDIRECT_PRESSANDRELEASE, "Indirect key press and release")
MD_END_ENUM();

MD_BEGIN_CLASS(RegisteredCommand, void, 1, MDO_CREATABLE)
  MD_MEMBER(rc_idCommand, "1")
  MD_MEMBER(rc_idTooltip, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CommandShortcut, void, 1, MDO_CREATABLE)
  MD_MEMBER(cs_idCommand, "1")
  MD_MEMBER(cs_idShortcut, "2")
  MD_MEMBER(cs_caeEvent, "3")
  MD_MEMBER(cs_pcalArgList, "4").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CCommandHandler, void, 1, MDO_CREATABLE)
  MD_MEMBER(ch_idName, "1")
  MD_MEMBER(ch_arcCommands, "2")
  MD_MEMBER(ch_acsShortcuts, "3")
MD_END_CLASS();

MD_BEGIN_CLASS(CRegisteredMetaFunction, void, 1, MDO_CREATABLE)
  MD_MEMBER(rmf_strCaption, "1")
MD_END_CLASS();

namespace {

// Stands in for a null function at registration, so ExecuteCommand and IsCommandEnabled can call
// both pointers without testing them.
INDEX AnswerTrue(void *) { return TRUE; }

CStaticStackArray<CRegisteredMetaFunction> &MetaFunctions() {
  static CStaticStackArray<CRegisteredMetaFunction> s_armf;
  return s_armf;
}

// The meta-function command's arguments: (record, target, context object). FALSE when the count is not three
// or argument 0 is no meta function's record; bReadFailed tells a failed read apart.
BOOL ReadMetaFunctionArgs(CRegisteredMetaFunction *&prmf, CMetaPointer &mpTarget, CMetaPointer &mpContext,
                          BOOL &bReadFailed) {
  bReadFailed = FALSE;
  if (guiGetCmdArgCount() != 3) {
    // Asked only to clear the flag, which the count sets when there is no list at all.
    guiCmdArgsOK();
    return FALSE;
  }
  const CMetaPointer mpRecord = guiGetCmdArgMetaPointer(0);
  mpTarget = guiGetCmdArgMetaPointer(1);
  mpContext = guiGetCmdArgMetaPointer(2);
  // With three arguments present the reads above cannot miss, so a flag found set here was left by
  // an earlier read.
  if (!guiCmdArgsOK()) {
    bReadFailed = TRUE;
    return FALSE;
  }
  // Reading a meta pointer does not check the argument's kind, so this test is what makes the cast
  // below valid. The type must be exactly the record's; a derived one is refused.
  if (mpRecord.mp_pdtDataType != guiGetMetaFunctionDataType() || mpRecord.mp_pObject == nullptr) return FALSE;
  prmf = static_cast<CRegisteredMetaFunction *>(mpRecord.mp_pObject);
  return TRUE;
}

INDEX MetaFunctionEnabled(void *) {
  CRegisteredMetaFunction *prmf = nullptr;
  CMetaPointer mpTarget, mpContext;
  BOOL bReadFailed;
  if (!ReadMetaFunctionArgs(prmf, mpTarget, mpContext, bReadFailed)) {
    if (bReadFailed) DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  if (prmf->rmf_pfEnabled == nullptr) return TRUE;
  return prmf->rmf_pfEnabled(mpTarget, mpContext.mp_pObject);
}

INDEX MetaFunctionExecute(void *) {
  // Tested ahead of the helper, which would answer FALSE: a wrong count counts as executed here,
  // while MetaFunctionEnabled refuses it.
  if (guiGetCmdArgCount() != 3) {
    guiCmdArgsOK();
    return TRUE;
  }
  CRegisteredMetaFunction *prmf = nullptr;
  CMetaPointer mpTarget, mpContext;
  BOOL bReadFailed;
  if (!ReadMetaFunctionArgs(prmf, mpTarget, mpContext, bReadFailed)) {
    if (bReadFailed) DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  if (prmf->rmf_pfExecute != nullptr) prmf->rmf_pfExecute(mpTarget, mpContext.mp_pObject);
  return TRUE;
}

} // namespace

CommandActivationEvent guiGetActivationEvent(KeyboardEventType ket, INDEX iRepeat) {
  switch (ket) {
  case KET_DIRECT_KEY_PRESS: return iRepeat != 0 ? CAE_DIRECT_KEYHELD : CAE_DIRECT_KEYPRESS;
  case KET_DIRECT_KEY_RELEASE: return CAE_DIRECT_KEYRELEASE;
  case KET_INDIRECT_KEY_PRESS: return iRepeat != 0 ? CAE_INDIRECT_KEYHELD : CAE_INDIRECT_KEYPRESS;
  case KET_INDIRECT_KEY_RELEASE: return CAE_INDIRECT_KEYRELEASE;
  case KET_INDIRECT_CHARACTER: return CAE_NONE;
  default: return CAE_INVALID;
  }
}

BOOL guiActivationMatches(CommandActivationEvent caeBinding, CommandActivationEvent caeKey) {
  if (caeBinding == caeKey) return TRUE;
  // guiGetActivationEvent gives single events only, so the equality test above cannot match a
  // combined direct binding to a key. A press-and-release binding (6) fires on a press (2) or a
  // release (4), but not on a held key (3).
  if (caeBinding == CAE_DIRECT_PRESSANDRELEASE)
    return caeKey == CAE_DIRECT_KEYPRESS || caeKey == CAE_DIRECT_KEYRELEASE;
  if (caeBinding == CAE_DIRECT_PRESSANDHELD) return caeKey == CAE_DIRECT_KEYPRESS || caeKey == CAE_DIRECT_KEYHELD;
  return FALSE;
}

// Each binding owns its argument list and deletes it, so a copy needs a list of its own; a shared
// pointer would be deleted twice.
CommandShortcut::CommandShortcut(const CommandShortcut &cs)
    : cs_idCommand(cs.cs_idCommand), cs_idShortcut(cs.cs_idShortcut), cs_caeEvent(cs.cs_caeEvent),
      cs_pcalArgList(guiCopyCmdArgList(cs.cs_pcalArgList)) {}

CommandShortcut &CommandShortcut::operator=(const CommandShortcut &cs) {
  if (&cs == this) return *this;
  // Copied before the old list is deleted, so the source is read while this binding is still
  // whole.
  CCmdArgList *pcalCopy = guiCopyCmdArgList(cs.cs_pcalArgList);
  guiDeleteCmdArgList(cs_pcalArgList);
  cs_idCommand = cs.cs_idCommand;
  cs_idShortcut = cs.cs_idShortcut;
  cs_caeEvent = cs.cs_caeEvent;
  cs_pcalArgList = pcalCopy;
  return *this;
}

CommandShortcut::~CommandShortcut() { guiDeleteCmdArgList(cs_pcalArgList); }

CCommandHandler::CCommandHandler() {
  ch_arcCommands.ssa_ctGrowStep = 16;
  ch_acsShortcuts.ssa_ctGrowStep = 16;
}

void CCommandHandler::RegisterCommand(CCommandHandler *pch, const char *strCommand, const char *strTooltip,
                                      FCommandFunction pfExecute, FCommandFunction pfEnabled) {
  if (pch == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  RegisteredCommand rc;
  rc.rc_idCommand = IDENT(strCommand != nullptr ? strCommand : "");
  rc.rc_idTooltip = IDENT(strTooltip != nullptr ? strTooltip : "");
  rc.rc_pfExecute = pfExecute != nullptr ? pfExecute : &AnswerTrue;
  rc.rc_pfEnabled = pfEnabled != nullptr ? pfEnabled : &AnswerTrue;
  // An existing registration of the same name is kept. The new one is found first, and the older
  // one stays within reach through ExecuteCommand's search position.
  pch->ch_arcCommands.Push(rc);
}

void CCommandHandler::BindShortcut(CCommandHandler *pch, const char *strCommand, const char *strShortcut,
                                   ULONG ulKeyCode, CommandActivationEvent cae, const CCmdArgList *pcalArgs) {
  if (pch == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  const char *strCommandText = strCommand != nullptr ? strCommand : "";
  IDENT idShortcut(strShortcut != nullptr ? strShortcut : "");
  // With two bindings already held, an unnamed one for "SaveAllDocuments" becomes
  // "SaveAllDocuments 2". The count covers the handler's bindings for all commands, and is taken
  // before this one is pushed.
  if (idShortcut.IsEmpty()) {
    CString strName;
    strName.PrintF("%1 %2", strCommandText, pch->ch_acsShortcuts.Count());
    idShortcut = IDENT(strName.ConstData());
  }
  // The binding itself keeps no key code. ExecuteShortcut finds it only through the name
  // registered here.
  guiRegisterShortcut(idShortcut, ulKeyCode);
  CommandShortcut cs;
  cs.cs_idCommand = IDENT(strCommandText);
  cs.cs_idShortcut = idShortcut;
  cs.cs_caeEvent = cae;
  // The local binding deletes this list on return; the one stored in the handler has its own copy.
  cs.cs_pcalArgList = guiCopyCmdArgList(pcalArgs);
  pch->ch_acsShortcuts.Push(cs);
}

INDEX CCommandHandler::ExecuteCommand(void *pContext, IDENT idCommand, INDEX *piSearchPos,
                                      const CCmdArgList *pcalArgs) {
  INDEX iStart = ch_arcCommands.Count() - 1;
  // The position can only lower the start. With four registrations the search starts at 3: a
  // position of 0x7FFFFFFF leaves that, 1 starts it at 1, and -1 finds nothing.
  if (piSearchPos != nullptr && *piSearchPos < iStart) iStart = *piSearchPos;
  for (INDEX i = iStart; i >= 0; i--) {
    if (ch_arcCommands[i].rc_idCommand != idCommand) continue;
    // The functions may register further commands and so move the list: copy what is needed first.
    const FCommandFunction pfEnabled = ch_arcCommands[i].rc_pfEnabled;
    const FCommandFunction pfExecute = ch_arcCommands[i].rc_pfExecute;
    // One push serves both the enabled test and the execution, and each way out below pops it
    // again. The functions must leave the stack as deep as they found it, because the pop takes
    // whatever list is on top. With null arguments they read the list that the caller has pushed.
    if (pcalArgs != nullptr) guiPushCmdArgList(pcalArgs);
    if (pfEnabled(pContext) == 0) {
      if (pcalArgs != nullptr) guiPopCmdArgs();
      return 0;
    }
    // Written before the call, so a caller that gets 0 back knows where to go on searching.
    if (piSearchPos != nullptr) *piSearchPos = i;
    const INDEX iResult = pfExecute(pContext);
    if (pcalArgs != nullptr) guiPopCmdArgs();
    return iResult;
  }
  return 0;
}

// Asks the newest registration only and pushes nothing: an enabled test that reads arguments, such
// as MetaFunctionEnabled, sees the list that is current at the caller.
INDEX CCommandHandler::IsCommandEnabled(void *pContext, IDENT idCommand) {
  for (INDEX i = ch_arcCommands.Count() - 1; i >= 0; i--) {
    if (ch_arcCommands[i].rc_idCommand == idCommand) return ch_arcCommands[i].rc_pfEnabled(pContext);
  }
  return 0;
}

// Goes from the oldest binding up, unlike the command searches, so binding further keys to a
// command does not change the answer.
ULONG CCommandHandler::GetCommandShortcut(void * /*pContext*/, IDENT idCommand) {
  for (INDEX i = 0; i < ch_acsShortcuts.Count(); i++) {
    if (ch_acsShortcuts[i].cs_idCommand == idCommand)
      return guiGetShortcut(ch_acsShortcuts[i].cs_idShortcut).rs_ulKeyCode;
  }
  return 0;
}

// A command registered without a tooltip still gives TRUE, with an empty text; for an unknown
// command the caller's string is left alone.
BOOL CCommandHandler::GetCommandTooltip(void * /*pContext*/, IDENT idCommand, CString &strTooltip) {
  for (INDEX i = ch_arcCommands.Count() - 1; i >= 0; i--) {
    if (ch_arcCommands[i].rc_idCommand != idCommand) continue;
    strTooltip = ch_arcCommands[i].rc_idTooltip.ConstData();
    return TRUE;
  }
  return FALSE;
}

BOOL CCommandHandler::ExecuteShortcut(void *pContext, ULONG ulKeyCode, CommandActivationEvent cae) {
  CStaticStackArray<IDENT> aidNames;
  guiGetShortcutNames(ulKeyCode, aidNames);
  if (aidNames.Count() == 0) return FALSE;
  // A command may open a modal loop whose keys reach this handler again and bind or fire other shortcuts;
  // the walk goes over its own copy of the bindings so that nothing it holds can move or be freed under it.
  const CStaticStackArray<CommandShortcut> acsBindings(ch_acsShortcuts);
  INDEX iSearchPos = 0x7FFFFFFF;
  for (INDEX iBinding = acsBindings.Count() - 1; iBinding >= 0; iBinding--) {
    const CommandShortcut &cs = acsBindings[iBinding];
    if (!guiActivationMatches(cs.cs_caeEvent, cae)) continue;
    for (INDEX iName = aidNames.Count() - 1; iName >= 0; iName--) {
      if (aidNames[iName].IsEmpty() || aidNames[iName] != cs.cs_idShortcut) continue;
      if (ExecuteCommand(pContext, cs.cs_idCommand, &iSearchPos, cs.cs_pcalArgList) != 0) return TRUE;
      // Steps below a registration that ran and answered 0. If number 5 did so, the position goes
      // from 5 to 4, and a second binding of the same command starts its search at 4.
      iSearchPos--;
    }
  }
  return FALSE;
}

void guiRegisterMetaFunction(CDataType *pdt, const char *strCaption, FMetaFunctionExecute pfExecute,
                             FMetaFunctionEnabled pfEnabled) {
  CRegisteredMetaFunction rmf;
  rmf.rmf_pdtType = pdt;
  rmf.rmf_strCaption = strCaption != nullptr ? strCaption : "";
  rmf.rmf_pfExecute = pfExecute;
  rmf.rmf_pfEnabled = pfEnabled;
  MetaFunctions().Push(rmf);
}

INDEX guiCountMetaFunctions(CDataType *pdt) {
  CStaticStackArray<CRegisteredMetaFunction *> aprmf;
  guiGetMetaFunctions(pdt, aprmf);
  return aprmf.Count();
}

// Appends to the caller's array without emptying it. The pointers lead into the global list
// itself, so they must not be kept across a later registration or guiClearMetaFunctions. A null
// type on either side matches nothing.
void guiGetMetaFunctions(CDataType *pdt, CStaticStackArray<CRegisteredMetaFunction *> &aprmf) {
  CStaticStackArray<CRegisteredMetaFunction> &armf = MetaFunctions();
  for (INDEX i = 0; i < armf.Count(); i++) {
    if (pdt != nullptr && armf[i].rmf_pdtType != nullptr && mdtIsDerivedFrom(pdt, armf[i].rmf_pdtType))
      aprmf.Push(&armf[i]);
  }
}

void guiClearMetaFunctions() { MetaFunctions().Clear(); }

// Argument 0 of the meta-function command must carry this type, or ReadMetaFunctionArgs refuses
// it.
const CDataType *guiGetMetaFunctionDataType() { return CRegisteredMetaFunction::mdGetStaticType(); }

// Meant to be called once: each further call appends another registration of the same command.
void guiRegisterMetaFunctionCommand() {
  CCommandHandler::RegisterCommand(guiGetSuperCommandHandler(), "Command.CustomMetaFunction", "",
                                   &MetaFunctionExecute, &MetaFunctionEnabled);
}
