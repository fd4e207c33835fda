#include "gui/core/CommandRouter.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/platform/KeyboardState.h"
#include "gui/core/CommandRegistry.h"

MD_MODULE("EngineGui");

MD_BEGIN_FLAGS(CommandRouterFlags)
  MD_VALUE(CRF_BLOCK_COMMANDS)
  MD_VALUE(CRF_BLOCK_KEYBOARD)
  MD_VALUE(CRF_HANDLE_COMMANDS)
  MD_VALUE(CRF_HANDLE_SHORTCUTS)
  MD_VALUE(CRF_HANDLE_ACTIVATORS)
MD_END_ENUM();

MD_BEGIN_CLASS(CommandSubRouter, void, 1, MDO_CREATABLE)
  MD_MEMBER(csr_idType, "1")
  MD_MEMBER(csr_iPriority, "2")
  MD_MEMBER(csr_bPostRouter, "3").Type("BOOL")
MD_END_CLASS();

MD_BEGIN_CLASS(CCommandRouter, void, 1, 0)
  MD_MEMBER(cr_ulFlags, "1").Type("CommandRouterFlags")
  MD_MEMBER(cr_ulActivatorKeyState, "2")
  MD_MEMBER(cr_acrSubRouters, "3")
MD_END_CLASS();

namespace {

struct CTopRouters {
  CCommandRouter *tr_pcrSuper = nullptr;
  CCommandHandler *tr_pchSuper = nullptr;
  CCommandRouter *tr_pcrGlobal = nullptr;
  CCommandHandler *tr_pchGlobal = nullptr;
  FRouterAllows tr_pfAllowsCommands = nullptr;
  FRouterAllows tr_pfAllowsKeys = nullptr;
};

CTopRouters &Top() {
  static CTopRouters s_tr;
  return s_tr;
}

void *ContextItself(void *pContext) { return pContext; }
CCommandHandler *NoHandler(void *) { return nullptr; }
INDEX KeyNotUsed(void *, KeyboardEventType, INDEX, INDEX) { return 0; }
CCommandHandler *SuperHandler(void *) { return guiGetSuperCommandHandler(); }
CCommandHandler *GlobalHandler(void *) { return guiGetGlobalCommandHandler(); }

BOOL AllowsCommands(CCommandRouter *pcr) {
  FRouterAllows pf = Top().tr_pfAllowsCommands;
  return pf == nullptr || pf(pcr);
}
BOOL AllowsKeys(CCommandRouter *pcr) {
  FRouterAllows pf = Top().tr_pfAllowsKeys;
  return pf == nullptr || pf(pcr);
}

// The router's handler for this walk and the context to hand it.
CCommandHandler *HandlerOf(CCommandRouter *pcr, void *&pContext) {
  pContext = pcr->cr_pfGetContext(pcr->cr_pContext);
  return pcr->cr_pfGetHandler(pcr->cr_pContext);
}

// The sub-routers of one side, taken before any of them runs: a handler may add or remove routers (a dialog
// that closes itself), and the walk must neither skip nor repeat one because the list moved.
void SubRouters(CCommandRouter *pcr, BOOL bPost, CStaticStackArray<CCommandRouter *> &apcr) {
  for (INDEX i = 0; i < pcr->cr_acrSubRouters.Count(); i++) {
    const CommandSubRouter &csr = pcr->cr_acrSubRouters[i];
    if ((csr.csr_bPostRouter != FALSE) == (bPost != FALSE)) apcr.Push(csr.csr_pcrRouter);
  }
}

} // namespace

CCommandRouter::CCommandRouter(void *pContext, FRouterContextGetter pfGetContext, FRouterHandlerGetter pfGetHandler,
                               FRouterKeyCallback pfKeyCallback)
    : cr_pContext(pContext), cr_pfGetContext(pfGetContext != nullptr ? pfGetContext : &ContextItself),
      cr_pfGetHandler(pfGetHandler != nullptr ? pfGetHandler : &NoHandler),
      cr_pfKeyCallback(pfKeyCallback != nullptr ? pfKeyCallback : &KeyNotUsed), cr_ulActivatorKeyState(KEY_MOD_ALT) {
  cr_acrSubRouters.ssa_ctGrowStep = 16;
}

CCommandRouter::~CCommandRouter() {
  DetachFromParent(this);
  for (INDEX i = 0; i < cr_acrSubRouters.Count(); i++) cr_acrSubRouters[i].csr_pcrRouter->cr_pcrParent = nullptr;
}

void CCommandRouter::AddSubRouter(CCommandRouter *pcrParent, CCommandRouter *pcrChild, IDENT idName, INDEX iPriority,
                                  BOOL bPost) {
  if (pcrParent == nullptr || pcrChild == nullptr || pcrParent == pcrChild) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  DetachFromParent(pcrChild);
  CommandSubRouter csr;
  csr.csr_idType = idName;
  csr.csr_iPriority = iPriority;
  csr.csr_bPostRouter = bPost;
  csr.csr_pcrRouter = pcrChild;
  CStaticStackArray<CommandSubRouter> &acsr = pcrParent->cr_acrSubRouters;
  INDEX iAt = 0;
  while (iAt < acsr.Count() && acsr[iAt].csr_iPriority >= iPriority) iAt++;
  acsr.Insert(iAt, csr);
  pcrChild->cr_pcrParent = pcrParent;
}

void CCommandRouter::DetachFromParent(CCommandRouter *pcr) {
  if (pcr == nullptr || pcr->cr_pcrParent == nullptr) return;
  CStaticStackArray<CommandSubRouter> &acsr = pcr->cr_pcrParent->cr_acrSubRouters;
  for (INDEX i = 0; i < acsr.Count(); i++) {
    if (acsr[i].csr_pcrRouter == pcr) {
      acsr.Delete(i);
      break;
    }
  }
  pcr->cr_pcrParent = nullptr;
}

INDEX CCommandRouter::RouteCommand(CCommandRouter *pcr, IDENT idCommand) {
  if (pcr == nullptr) return 0;
  CStaticStackArray<CCommandRouter *> apcr;
  SubRouters(pcr, FALSE, apcr);
  for (CCommandRouter *pcrSub : apcr) {
    // A block in front of the router ends the walk as blocked: the command did not run, and callers that
    // act on "handled" must not take it for run.
    const INDEX iResult = RouteCommand(pcrSub, idCommand);
    if (iResult != 0) return iResult;
  }
  if (AllowsCommands(pcr) && (pcr->cr_ulFlags & CRF_HANDLE_COMMANDS)) {
    void *pContext;
    CCommandHandler *pch = HandlerOf(pcr, pContext);
    if (pch != nullptr && pch->ExecuteCommand(pContext, idCommand, nullptr, nullptr) != 0) return 1;
  }
  apcr.Clear();
  SubRouters(pcr, TRUE, apcr);
  for (CCommandRouter *pcrSub : apcr) {
    const INDEX iResult = RouteCommand(pcrSub, idCommand);
    if (iResult != 0) return iResult;
  }
  return (pcr->cr_ulFlags & CRF_BLOCK_COMMANDS) ? -1 : 0;
}

INDEX CCommandRouter::RouteCommandEnabled(CCommandRouter *pcr, IDENT idCommand) {
  if (pcr == nullptr) return 0;
  CStaticStackArray<CCommandRouter *> apcr;
  SubRouters(pcr, FALSE, apcr);
  for (CCommandRouter *pcrSub : apcr) {
    const INDEX iResult = RouteCommandEnabled(pcrSub, idCommand);
    if (iResult != 0) return iResult;
  }
  void *pContext;
  CCommandHandler *pch = HandlerOf(pcr, pContext);
  if (pch != nullptr && pch->IsCommandEnabled(pContext, idCommand) != 0) return 1;
  apcr.Clear();
  SubRouters(pcr, TRUE, apcr);
  for (CCommandRouter *pcrSub : apcr) {
    const INDEX iResult = RouteCommandEnabled(pcrSub, idCommand);
    if (iResult != 0) return iResult;
  }
  return (pcr->cr_ulFlags & CRF_BLOCK_COMMANDS) ? -1 : 0;
}

ULONG CCommandRouter::RouteCommandShortcut(CCommandRouter *pcr, IDENT idCommand) {
  if (pcr == nullptr) return 0;
  CStaticStackArray<CCommandRouter *> apcr;
  SubRouters(pcr, FALSE, apcr);
  for (CCommandRouter *pcrSub : apcr) {
    const ULONG ulResult = RouteCommandShortcut(pcrSub, idCommand);
    if (ulResult != 0) return ulResult;
  }
  void *pContext;
  CCommandHandler *pch = HandlerOf(pcr, pContext);
  if (pch != nullptr) {
    const ULONG ulKey = pch->GetCommandShortcut(pContext, idCommand);
    if (ulKey != 0) return ulKey;
  }
  apcr.Clear();
  SubRouters(pcr, TRUE, apcr);
  for (CCommandRouter *pcrSub : apcr) {
    const ULONG ulResult = RouteCommandShortcut(pcrSub, idCommand);
    if (ulResult != 0) return ulResult;
  }
  return (pcr->cr_ulFlags & CRF_BLOCK_COMMANDS) ? ULONG(-1) : 0;
}

INDEX CCommandRouter::RouteCommandTooltip(CCommandRouter *pcr, IDENT idCommand, CString &strTooltip) {
  if (pcr == nullptr) return 0;
  CStaticStackArray<CCommandRouter *> apcr;
  SubRouters(pcr, FALSE, apcr);
  for (CCommandRouter *pcrSub : apcr) {
    const INDEX iResult = RouteCommandTooltip(pcrSub, idCommand, strTooltip);
    if (iResult != 0) return iResult;
  }
  void *pContext;
  CCommandHandler *pch = HandlerOf(pcr, pContext);
  if (pch != nullptr && pch->GetCommandTooltip(pContext, idCommand, strTooltip)) return 1;
  apcr.Clear();
  SubRouters(pcr, TRUE, apcr);
  for (CCommandRouter *pcrSub : apcr) {
    const INDEX iResult = RouteCommandTooltip(pcrSub, idCommand, strTooltip);
    if (iResult != 0) return iResult;
  }
  return 0;
}

INDEX CCommandRouter::RouteShortcut(CCommandRouter *pcr, ULONG ulKeyCode, CommandActivationEvent cae,
                                    const char *strOrigin) {
  if (pcr == nullptr) return 0;
  const BOOL bHandles = (pcr->cr_ulFlags & CRF_HANDLE_SHORTCUTS) != 0;
  CStaticStackArray<CCommandRouter *> apcr;
  if (bHandles) {
    SubRouters(pcr, FALSE, apcr);
    for (CCommandRouter *pcrSub : apcr) {
      const INDEX iResult = RouteShortcut(pcrSub, ulKeyCode, cae, strOrigin);
      if (iResult != 0) return iResult;
    }
    if (AllowsKeys(pcr)) {
      void *pContext;
      CCommandHandler *pch = HandlerOf(pcr, pContext);
      if (pch != nullptr && pch->ExecuteShortcut(pContext, ulKeyCode, cae)) return 1;
    }
  }
  if (pcr->cr_ulFlags & CRF_BLOCK_KEYBOARD) return -1;
  if (bHandles) {
    apcr.Clear();
    SubRouters(pcr, TRUE, apcr);
    for (CCommandRouter *pcrSub : apcr) {
      const INDEX iResult = RouteShortcut(pcrSub, ulKeyCode, cae, strOrigin);
      if (iResult != 0) return iResult;
    }
  }
  return 0;
}

INDEX CCommandRouter::RouteKeyboard(CCommandRouter *pcr, KeyboardEventType ket, INDEX iKey, INDEX iRepeat) {
  if (pcr == nullptr) return 0;
  CStaticStackArray<CCommandRouter *> apcr;
  SubRouters(pcr, FALSE, apcr);
  for (CCommandRouter *pcrSub : apcr) {
    const INDEX iResult = RouteKeyboard(pcrSub, ket, iKey, iRepeat);
    if (iResult != 0) return iResult;
  }
  if (AllowsKeys(pcr) && pcr->cr_pfKeyCallback(pcr->cr_pContext, ket, iKey, iRepeat) != 0) return 1;
  if (pcr->cr_ulFlags & CRF_BLOCK_KEYBOARD) return -1;
  apcr.Clear();
  SubRouters(pcr, TRUE, apcr);
  for (CCommandRouter *pcrSub : apcr) {
    const INDEX iResult = RouteKeyboard(pcrSub, ket, iKey, iRepeat);
    if (iResult != 0) return iResult;
  }
  return 0;
}

void guiSetRouterFilters(FRouterAllows pfAllowsCommands, FRouterAllows pfAllowsKeys) {
  Top().tr_pfAllowsCommands = pfAllowsCommands;
  Top().tr_pfAllowsKeys = pfAllowsKeys;
}

CCommandRouter *guiGetSuperCommandRouter() { return Top().tr_pcrSuper; }
CCommandHandler *guiGetSuperCommandHandler() { return Top().tr_pchSuper; }
CCommandRouter *guiGetGlobalCommandRouter() { return Top().tr_pcrGlobal; }
CCommandHandler *guiGetGlobalCommandHandler() { return Top().tr_pchGlobal; }

void guiCreateSuperCommandRouter() {
  Top().tr_pchSuper = guiCreateCommandHandler(IDENT("CommandHandler.Super"));
  Top().tr_pcrSuper = memNew<CCommandRouter>(nullptr, nullptr, &SuperHandler, nullptr);
}

void guiDestroySuperCommandRouter() {
  memDelete(Top().tr_pcrSuper);
  Top().tr_pcrSuper = nullptr;
  Top().tr_pchSuper = nullptr;
}

void guiCreateGlobalCommandRouter() {
  Top().tr_pchGlobal = guiCreateCommandHandler(IDENT("CommandHandler.Global"));
  Top().tr_pcrGlobal = memNew<CCommandRouter>(nullptr, nullptr, &GlobalHandler, nullptr);
  if (Top().tr_pcrSuper != nullptr)
    CCommandRouter::AddSubRouter(Top().tr_pcrSuper, Top().tr_pcrGlobal, IDENT("CommandRouter.Global"), 1000, TRUE);
}

void guiDestroyGlobalCommandRouter() {
  CCommandRouter::DetachFromParent(Top().tr_pcrGlobal);
  memDelete(Top().tr_pcrGlobal);
  Top().tr_pcrGlobal = nullptr;
  Top().tr_pchGlobal = nullptr;
}

SVC_DECLARE_SERVICE(SuperCommandRouter, EngineGUI, 0, 9, SST_AUTOMATIC, guiCreateSuperCommandRouter,
                    guiDestroySuperCommandRouter);
SVC_DECLARE_SERVICE(GlobalCommandRouter, EngineGUI, 0, 10, SST_AUTOMATIC, guiCreateGlobalCommandRouter,
                    guiDestroyGlobalCommandRouter);

INDEX guiExecuteCommand(IDENT idCommand) { return CCommandRouter::RouteCommand(guiGetSuperCommandRouter(), idCommand); }

INDEX guiIsCommandEnabled(IDENT idCommand) {
  return CCommandRouter::RouteCommandEnabled(guiGetSuperCommandRouter(), idCommand);
}

ULONG guiGetCommandShortcut(IDENT idCommand) {
  const ULONG ulKey = CCommandRouter::RouteCommandShortcut(guiGetSuperCommandRouter(), idCommand);
  return ulKey == ULONG(-1) ? 0 : ulKey;
}

BOOL guiGetCommandTooltip(IDENT idCommand, CString &strTooltip) {
  return CCommandRouter::RouteCommandTooltip(guiGetSuperCommandRouter(), idCommand, strTooltip) == 1;
}

ULONG guiGetModifierState() { return sysGetModifierKeys(); }

ULONG guiGetKeyModifierState() { return guiGetModifierState() & 0xF1FFFFFF; }

ULONG guiMakeKeyCode(ULONG ulKey) {
  ULONG ulModifiers = guiGetModifierState();
  switch (ulKey) {
  case 0x66: ulModifiers &= ~MOD_SPACE; break;
  case 0x70: case 0x71: ulModifiers &= ~KEY_MOD_SHIFT; break;
  case 0x72: case 0x73: ulModifiers &= ~KEY_MOD_CTRL; break;
  case 0x74: case 0x75: ulModifiers &= ~KEY_MOD_ALT; break;
  default: break;
  }
  return (ulKey & KEYCODE_KEY_MASK) | ulModifiers;
}

INDEX guiRouteShortcut(KeyboardEventType ket, INDEX iKey, INDEX iRepeat) {
  return CCommandRouter::RouteShortcut(guiGetSuperCommandRouter(), guiMakeKeyCode(ULONG(iKey)),
                                       guiGetActivationEvent(ket, iRepeat), "Super");
}
