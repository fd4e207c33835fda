/*
 * Keeps the pairs in one list that all the functions here share without a lock, so calls must not
 * overlap between threads.
 */
#include "core/io/FrameCallbacks.h"

#include "core/base/StaticStackArray.h"

namespace {

struct CFrameCallback {
  FFrameCallback fc_pfCallback = nullptr;
  ULONG fc_ulArgument = 0;
};

// Built on first use, so static objects of other sources can already register.
CStaticStackArray<CFrameCallback> &Callbacks() {
  static CStaticStackArray<CFrameCallback> s_afc;
  return s_afc;
}

} // namespace

void sysAddPerFrameCallback(FFrameCallback pfCallback, ULONG ulArgument) {
  CFrameCallback fc;
  fc.fc_pfCallback = pfCallback;
  fc.fc_ulArgument = ulArgument;
  Callbacks().Push(fc);
}

void sysRemovePerFrameCallback(FFrameCallback pfCallback, ULONG ulArgument) {
  CStaticStackArray<CFrameCallback> &afc = Callbacks();
  for (INDEX i = 0; i < afc.Count(); i++) {
    if (afc[i].fc_pfCallback == pfCallback && afc[i].fc_ulArgument == ulArgument) {
      // A pair added twice needs two removals.
      afc.Delete(i);
      return;
    }
  }
}

void sysRunPerFrameCallbacks() {
  CStaticStackArray<CFrameCallback> &afc = Callbacks();
  const INDEX ct = afc.Count();
  // The second test guards against callbacks that remove pairs. With A, B, C, if A removes itself,
  // B moves to 0 and C runs next; B waits a pass.
  for (INDEX i = 0; i < ct && i < afc.Count(); i++) {
    // A copy: the callback may add to the list, which can move its storage.
    const CFrameCallback fc = afc[i];
    if (fc.fc_pfCallback != nullptr) fc.fc_pfCallback(fc.fc_ulArgument);
  }
}

INDEX sysGetPerFrameCallbackCount() { return Callbacks().Count(); }
