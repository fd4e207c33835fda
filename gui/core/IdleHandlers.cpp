#include "gui/core/IdleHandlers.h"

#include "core/base/StaticStackArray.h"
#include "gui/core/EngineGui.h"

namespace {

struct CIdleList {
  // A slot of a handler that left the list during a pass is null until the outermost pass ends, so that no
  // handler moves into a place that the pass has not reached yet or has passed already.
  CStaticStackArray<CIdleHandler *> il_apihHandlers;
  INDEX il_ctRegistered = 0;
  INDEX il_ctPassDepth = 0; // passes running now (a handler may run a modal loop, which runs idle steps)
  BOOL il_bHasHoles = FALSE;
  BOOL il_bCallbackInstalled = FALSE; // set by the first registration, never reset

  CIdleList() { il_apihHandlers.ssa_ctGrowStep = 16; }
};

CIdleList &IdleList() {
  static CIdleList s_il;
  return s_il;
}

// Moves the list's last handler into the slot, as an unregistration outside a pass does.
void RemoveSlot(CStaticStackArray<CIdleHandler *> &apih, INDEX i) {
  const INDEX iLast = apih.Count() - 1;
  if (i != iLast) apih[i] = apih[iLast];
  apih[iLast] = nullptr;
  apih.ssa_ctUsed--;
}

// Closes the holes left by a pass, in slot order, each as an unregistration outside a pass would.
void CloseHoles(CIdleList &il) {
  CStaticStackArray<CIdleHandler *> &apih = il.il_apihHandlers;
  INDEX i = 0;
  while (i < apih.Count()) {
    if (apih[i] == nullptr) {
      RemoveSlot(apih, i);
    } else {
      i++;
    }
  }
  il.il_bHasHoles = FALSE;
}

} // namespace

CIdleHandler::~CIdleHandler() {
  if (IsRegistered()) Unregister();
}

void CIdleHandler::Register() {
  if (IsRegistered()) return;
  CIdleList &il = IdleList();
  if (!il.il_bCallbackInstalled) {
    guiAddIdleCallback(&guiCallIdleHandlers, nullptr);
    il.il_bCallbackInstalled = TRUE;
  }
  il.il_apihHandlers.Push(this);
  il.il_ctRegistered++;
  ih_ulFlags |= IHF_REGISTERED;
}

INDEX CIdleHandler::Unregister() {
  CIdleList &il = IdleList();
  CStaticStackArray<CIdleHandler *> &apih = il.il_apihHandlers;
  for (INDEX i = 0; i < apih.Count(); i++) {
    if (apih[i] != this) continue;
    if (il.il_ctPassDepth > 0) {
      apih[i] = nullptr;
      il.il_bHasHoles = TRUE;
    } else {
      RemoveSlot(apih, i);
    }
    il.il_ctRegistered--;
    break;
  }
  ih_ulFlags &= ~IHF_REGISTERED;
  return il.il_ctRegistered;
}

void guiCallIdleHandlers(void *) {
  CIdleList &il = IdleList();
  const INDEX ct = il.il_apihHandlers.Count();
  il.il_ctPassDepth++;
  for (INDEX i = 0; i < ct; i++) {
    // Read anew each time: a handler may have left the list during the pass.
    CIdleHandler *pih = il.il_apihHandlers[i];
    if (pih != nullptr) pih->OnIdle();
  }
  il.il_ctPassDepth--;
  if (il.il_ctPassDepth == 0 && il.il_bHasHoles) CloseHoles(il);
}

INDEX guiCountIdleHandlers() { return IdleList().il_ctRegistered; }

CIdleHandler *guiGetIdleHandler(INDEX i) {
  const CStaticStackArray<CIdleHandler *> &apih = IdleList().il_apihHandlers;
  INDEX iLive = 0;
  for (CIdleHandler *pih : apih) {
    if (pih == nullptr) continue;
    if (iLive == i) return pih;
    iLive++;
  }
  return nullptr;
}

CIdleChangeNotifierBase::~CIdleChangeNotifierBase() {
  if (icn_pbAlive != nullptr) *icn_pbAlive = false;
}

void CIdleChangeNotifierBase::AddCallback(FIdleChangeCallback pfFunction, void *pArgument) {
  const INDEX ct = icn_aCallbacks.Count();
  icn_aCallbacks.Resize(ct + 1);
  icn_aCallbacks[ct].icc_pArgument = pArgument;
  icn_aCallbacks[ct].icc_pfFunction = pfFunction;
}

void CIdleChangeNotifierBase::CallCallbacks() {
  bool bAlive = true;
  bool *pbOuter = icn_pbAlive;
  icn_pbAlive = &bAlive;
  const INDEX ct = icn_aCallbacks.Count();
  for (INDEX i = 0; i < ct; i++) {
    // The array may have grown (and moved) in an earlier callback; the entry is read anew.
    const CIdleChangeCallback icc = icn_aCallbacks[i];
    if (icc.icc_pfFunction != nullptr) icc.icc_pfFunction(icc.icc_pArgument);
    if (!bAlive) {
      if (pbOuter != nullptr) *pbOuter = false;
      return;
    }
  }
  icn_pbAlive = pbOuter;
}
