#include "gui/core/CommandRouter.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/platform/KeyboardState.h"
#include "gui/core/CommandRegistry.h"
#include "gui/core/GuiNode.h"
#include "gui/core/GuiPreferences.h"

#include <unordered_map>

MD_MODULE("EngineGui");

MD_BEGIN_FLAGS(CommandRouterFlags)
  MD_VALUE(CRF_BLOCK_COMMANDS)
  MD_VALUE(CRF_BLOCK_KEYBOARD)
  MD_VALUE(CRF_HANDLE_COMMANDS)
  MD_VALUE(CRF_HANDLE_SHORTCUTS)
  MD_VALUE(CRF_HANDLE_ACTIVATORS)
  MD_VALUE(CRF_PROCCESSING)
MD_END_ENUM();

MD_BEGIN_CLASS(CommandSubRouter, void, 1, MDO_CREATABLE)
  MD_MEMBER(csr_idType, "1")
  MD_MEMBER(csr_iPriority, "2")
  MD_MEMBER(csr_bPostRouter, "3").Type("BOOL")
  MD_MEMBER(csr_pcrRouter, "4")
MD_END_CLASS();

MD_BEGIN_CLASS(ObjectActivator, void, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CCommandRouter, void, 1, 0)
  MD_MEMBER(cr_ulActivatorKeyStates, "1")
  MD_MEMBER(cr_ulFlags, "2").Type("CommandRouterFlags")
  MD_MEMBER(cr_pcrTarget, "3")
  MD_MEMBER(cr_acrSubRouters, "4")
  MD_MEMBER(cr_aoaActivators, "5")
  MD_MEMBER(cr_hgnOwner, "6")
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

// The living routers by serial number, for CCommandRouterHandle.
struct CLivingRouters {
  std::unordered_map<ULONG, CCommandRouter *> lr_mapRouters;
  ULONG lr_ulLastSerial = 0;
};

CLivingRouters &Living() {
  static CLivingRouters s_lr;
  return s_lr;
}

void *ContextItself(void *pvData) { return pvData; }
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

// The router's handler for this walk and the target to hand it.
CCommandHandler *HandlerOf(CCommandRouter *pcr, void *&pvTarget) {
  pvTarget = pcr->cr_pfnGetTarget(pcr->cr_pvData);
  return pcr->cr_pfnGetHandler(pcr->cr_pvData);
}

// The sub-routers of one side, taken before any of them runs: a handler may add or remove routers (a dialog
// that closes itself), and the walk must neither skip nor repeat one because the list moved.
void SubRouters(CCommandRouter *pcr, BOOL bPost, CStaticStackArray<CCommandRouter *> &apcr) {
  for (INDEX i = 0; i < pcr->cr_acrSubRouters.Count(); i++) {
    const CommandSubRouter &csr = pcr->cr_acrSubRouters[i];
    if ((csr.csr_bPostRouter != FALSE) == (bPost != FALSE)) apcr.Push(csr.csr_pcrRouter);
  }
}

// Whether a router of the copy still hangs under the parent: one that an earlier handler detached or freed is
// skipped (a freed router leaves its parent's list in its destructor, so this also keeps the walk off freed
// memory).
BOOL StillUnder(CCommandRouter *pcrParent, CCommandRouter *pcrChild) {
  for (INDEX i = 0; i < pcrParent->cr_acrSubRouters.Count(); i++) {
    if (pcrParent->cr_acrSubRouters[i].csr_pcrRouter == pcrChild) return TRUE;
  }
  return FALSE;
}

// Takes the router out of its parent's list, keeping the order of the rest.
void Unlink(CCommandRouter *pcr) {
  CStaticStackArray<CommandSubRouter> &acsr = pcr->cr_pcrTarget->cr_acrSubRouters;
  for (INDEX i = 0; i < acsr.Count(); i++) {
    if (acsr[i].csr_pcrRouter == pcr) {
      acsr.Delete(i);
      break;
    }
  }
  pcr->cr_pcrTarget = nullptr;
}

} // namespace

CCommandRouter::CCommandRouter(void *pvData, FRouterContextGetter pfnGetTarget, FRouterHandlerGetter pfnGetHandler,
                               FRouterKeyCallback pfnOnKey)
    : cr_pvData(pvData), cr_pfnGetTarget(pfnGetTarget != nullptr ? pfnGetTarget : &ContextItself),
      cr_pfnGetHandler(pfnGetHandler != nullptr ? pfnGetHandler : &NoHandler),
      cr_pfnOnKey(pfnOnKey != nullptr ? pfnOnKey : &KeyNotUsed), cr_ulActivatorKeyStates(KEY_MOD_ALT) {
  cr_acrSubRouters.ssa_ctGrowStep = 16;
  cr_aoaActivators.ssa_ctGrowStep = 16;
  CLivingRouters &lr = Living();
  cr_ulSerial = ++lr.lr_ulLastSerial;
  lr.lr_mapRouters[cr_ulSerial] = this;
}

CCommandRouter::~CCommandRouter() {
  Living().lr_mapRouters.erase(cr_ulSerial);
  if (cr_pcrTarget != nullptr) Unlink(this);
  for (INDEX i = 0; i < cr_acrSubRouters.Count(); i++) {
    conInfo("%1\n", cr_acrSubRouters[i].csr_idType.ConstData());
    cr_acrSubRouters[i].csr_pcrRouter->cr_pcrTarget = nullptr;
  }
}

INDEX CCommandRouter::FindSubRouter(CCommandRouter *pcr, IDENT idType) {
  if (pcr == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  for (INDEX i = 0; i < pcr->cr_acrSubRouters.Count(); i++) {
    if (pcr->cr_acrSubRouters[i].csr_idType == idType) return i;
  }
  return -1;
}

void CCommandRouter::SetOwnerNode(CCommandRouter *pcr, CGuiNode *pgn) {
  if (pcr == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  pcr->cr_hgnOwner = pgn;
}

CGuiNode *CCommandRouter::GetOwnerNode(CCommandRouter *pcr) {
  if (pcr == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return pcr->cr_hgnOwner.Get();
}

CCommandRouter *CCommandRouterHandle::Get() const {
  if (crh_ulSerial == 0) return nullptr;
  const std::unordered_map<ULONG, CCommandRouter *> &map = Living().lr_mapRouters;
  const auto it = map.find(crh_ulSerial);
  return it == map.end() ? nullptr : it->second;
}

CCommandRouter *guiCreateCommandRouter(void *pvData, FRouterContextGetter pfnGetTarget,
                                       FRouterHandlerGetter pfnGetHandler, FRouterKeyCallback pfnOnKey) {
  return memNew<CCommandRouter>(pvData, pfnGetTarget, pfnGetHandler, pfnOnKey);
}

void guiDestroyCommandRouter(CCommandRouter *pcr) {
  if (pcr != nullptr) memDelete(pcr);
}

void guiAttachSubRouter(CCommandRouter *pcrParent, CCommandRouter *pcrChild, IDENT idType, INDEX iPriority,
                        BOOL bPostRouter) {
  if (pcrParent == nullptr || pcrChild == nullptr || pcrParent == pcrChild) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pcrChild->cr_pcrTarget != nullptr) Unlink(pcrChild);
  CommandSubRouter csr;
  csr.csr_idType = idType;
  csr.csr_iPriority = iPriority;
  csr.csr_bPostRouter = bPostRouter;
  csr.csr_pcrRouter = pcrChild;
  // Inserted after every entry of the same or a higher priority: equal priorities keep their attachment order,
  // so which of two equal routers answers first never changes from run to run.
  CStaticStackArray<CommandSubRouter> &acsr = pcrParent->cr_acrSubRouters;
  INDEX iAt = 0;
  while (iAt < acsr.Count() && acsr[iAt].csr_iPriority >= iPriority) iAt++;
  acsr.Insert(iAt, csr);
  pcrChild->cr_pcrTarget = pcrParent;
}

void guiDetachCommandRouter(CCommandRouter *pcr) {
  if (pcr == nullptr || pcr->cr_pcrTarget == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  Unlink(pcr);
}

void guiDetachSubRouter(CCommandRouter *pcrParent, CCommandRouter *pcrChild, IDENT idType) {
  if (pcrParent == nullptr || pcrChild == nullptr || pcrChild->cr_pcrTarget != pcrParent) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  // Only the child's own entry goes: taking the first entry of the type could remove a sibling's entry while
  // the child's stayed, and the parent's walks would then enter the child after it was freed.
  CStaticStackArray<CommandSubRouter> &acsr = pcrParent->cr_acrSubRouters;
  for (INDEX i = 0; i < acsr.Count(); i++) {
    if (acsr[i].csr_pcrRouter == pcrChild && acsr[i].csr_idType == idType) {
      acsr.Delete(i);
      pcrChild->cr_pcrTarget = nullptr;
      return;
    }
  }
  DBG_CODEGUARD_ONCE();
}

namespace {

// What tells the walks apart. Every walk asks the pre sub-routers, the router's own step and the post
// sub-routers in that order, and ends at the first answer; they differ in the flag that lets a router take
// part, the flag that blocks and whether that block falls before the post sub-routers or after them.
struct CRouterWalk {
  ULONG rw_ulTakesPart;       // 0: every router takes part
  ULONG rw_ulBlocks;          // 0: nothing blocks
  BOOL rw_bBlocksBeforePost;
};

const CRouterWalk WALK_COMMAND = {0, CRF_BLOCK_COMMANDS, FALSE};
const CRouterWalk WALK_TOOLTIP = {0, 0, FALSE};
const CRouterWalk WALK_SHORTCUT = {CRF_HANDLE_SHORTCUTS, CRF_BLOCK_KEYBOARD, TRUE};
const CRouterWalk WALK_KEY = {0, CRF_BLOCK_KEYBOARD, TRUE};

// The answer of the first sub-router of one side that gives one, 0 when none does. A block in front of the
// router ends the walk as blocked: the command did not run, and callers that act on "handled" must not take
// it for run.
template <class TResult, class FOwn>
TResult WalkSide(CCommandRouter *pcr, BOOL bPost, const CRouterWalk &rw, FOwn &fnOwn);

// One walk from the router down; the own step answers non-zero when the router itself took the call.
template <class TResult, class FOwn> TResult Walk(CCommandRouter *pcr, const CRouterWalk &rw, FOwn &fnOwn) {
  if (pcr == nullptr) return 0;
  const BOOL bTakesPart = rw.rw_ulTakesPart == 0 || (pcr->cr_ulFlags & rw.rw_ulTakesPart) != 0;
  const BOOL bBlocks = (pcr->cr_ulFlags & rw.rw_ulBlocks) != 0;
  if (bTakesPart) {
    const TResult pre = WalkSide<TResult>(pcr, FALSE, rw, fnOwn);
    if (pre != 0) return pre;
    const TResult own = fnOwn(pcr);
    if (own != 0) return own;
  }
  if (bBlocks && rw.rw_bBlocksBeforePost) return TResult(-1);
  if (bTakesPart) {
    const TResult post = WalkSide<TResult>(pcr, TRUE, rw, fnOwn);
    if (post != 0) return post;
  }
  return bBlocks ? TResult(-1) : TResult(0);
}

template <class TResult, class FOwn>
TResult WalkSide(CCommandRouter *pcr, BOOL bPost, const CRouterWalk &rw, FOwn &fnOwn) {
  CStaticStackArray<CCommandRouter *> apcr;
  SubRouters(pcr, bPost, apcr);
  for (CCommandRouter *pcrSub : apcr) {
    if (!StillUnder(pcr, pcrSub)) continue;
    const TResult result = Walk<TResult>(pcrSub, rw, fnOwn);
    if (result != 0) return result;
  }
  return 0;
}

} // namespace

INDEX CCommandRouter::RouteCommand(CCommandRouter *pcr, IDENT idCommand) {
  auto fnOwn = [idCommand](CCommandRouter *pcrAt) -> INDEX {
    if (!AllowsCommands(pcrAt) || !(pcrAt->cr_ulFlags & CRF_HANDLE_COMMANDS)) return 0;
    void *pvTarget;
    CCommandHandler *pch = HandlerOf(pcrAt, pvTarget);
    return pch != nullptr && pch->ExecuteCommand(pvTarget, idCommand, nullptr, nullptr) != 0 ? 1 : 0;
  };
  return Walk<INDEX>(pcr, WALK_COMMAND, fnOwn);
}

INDEX CCommandRouter::RouteCommandEnabled(CCommandRouter *pcr, IDENT idCommand) {
  auto fnOwn = [idCommand](CCommandRouter *pcrAt) -> INDEX {
    void *pvTarget;
    CCommandHandler *pch = HandlerOf(pcrAt, pvTarget);
    return pch != nullptr && pch->IsCommandEnabled(pvTarget, idCommand) != 0 ? 1 : 0;
  };
  return Walk<INDEX>(pcr, WALK_COMMAND, fnOwn);
}

ULONG CCommandRouter::RouteCommandShortcut(CCommandRouter *pcr, IDENT idCommand) {
  auto fnOwn = [idCommand](CCommandRouter *pcrAt) -> ULONG {
    void *pvTarget;
    CCommandHandler *pch = HandlerOf(pcrAt, pvTarget);
    return pch != nullptr ? pch->GetCommandShortcut(pvTarget, idCommand) : 0;
  };
  return Walk<ULONG>(pcr, WALK_COMMAND, fnOwn);
}

INDEX CCommandRouter::RouteCommandTooltip(CCommandRouter *pcr, IDENT idCommand, CString &strTooltip) {
  auto fnOwn = [idCommand, &strTooltip](CCommandRouter *pcrAt) -> INDEX {
    void *pvTarget;
    CCommandHandler *pch = HandlerOf(pcrAt, pvTarget);
    return pch != nullptr && pch->GetCommandTooltip(pvTarget, idCommand, strTooltip) ? 1 : 0;
  };
  return Walk<INDEX>(pcr, WALK_TOOLTIP, fnOwn);
}

INDEX CCommandRouter::RouteShortcut(CCommandRouter *pcr, ULONG ulKeyCode, CommandActivationEvent cae,
                                    const char *strOrigin) {
  (void)strOrigin;
  auto fnOwn = [ulKeyCode, cae](CCommandRouter *pcrAt) -> INDEX {
    if (!AllowsKeys(pcrAt)) return 0;
    void *pvTarget;
    CCommandHandler *pch = HandlerOf(pcrAt, pvTarget);
    return pch != nullptr && pch->ExecuteShortcut(pvTarget, ulKeyCode, cae) ? 1 : 0;
  };
  return Walk<INDEX>(pcr, WALK_SHORTCUT, fnOwn);
}

INDEX CCommandRouter::RouteKeyboard(CCommandRouter *pcr, KeyboardEventType ket, INDEX iKey, INDEX iRepeat) {
  auto fnOwn = [ket, iKey, iRepeat](CCommandRouter *pcrAt) -> INDEX {
    return AllowsKeys(pcrAt) && pcrAt->cr_pfnOnKey(pcrAt->cr_pvData, ket, iKey, iRepeat) != 0 ? 1 : 0;
  };
  return Walk<INDEX>(pcr, WALK_KEY, fnOwn);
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
    guiAttachSubRouter(Top().tr_pcrSuper, Top().tr_pcrGlobal, IDENT("CommandRouter.Global"), 1000, TRUE);
}

void guiDestroyGlobalCommandRouter() {
  if (Top().tr_pcrGlobal != nullptr && Top().tr_pcrGlobal->cr_pcrTarget != nullptr)
    guiDetachCommandRouter(Top().tr_pcrGlobal);
  memDelete(Top().tr_pcrGlobal);
  Top().tr_pcrGlobal = nullptr;
  Top().tr_pchGlobal = nullptr;
}

SVC_DECLARE_SERVICE(SuperCommandRouter, EngineGUI, 0, 9, SST_AUTOMATIC, guiCreateSuperCommandRouter,
                    guiDestroySuperCommandRouter);
SVC_DECLARE_SERVICE(GlobalCommandRouter, EngineGUI, 0, 10, SST_AUTOMATIC, guiCreateGlobalCommandRouter,
                    guiDestroyGlobalCommandRouter);

INDEX guiExecuteCommand(IDENT idCommand) {
  const INDEX iResult = CCommandRouter::RouteCommand(guiGetSuperCommandRouter(), idCommand);
  if (iResult == 0 && guiGetShowUnhandledCommands()) conWarning("Command '%1' not handled\n", idCommand.ConstData());
  return iResult;
}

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
