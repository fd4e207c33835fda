#include "engine/gfx/ConnectionCheck.h"

#include "core/base/Timer.h"

namespace {
FConnectionCheck _pfConnectionCheck = nullptr;
} // namespace

FConnectionCheck gfxSetConnectionCheckHook(FConnectionCheck pfCheck) {
  const FConnectionCheck pfOld = _pfConnectionCheck;
  _pfConnectionCheck = pfCheck;
  return pfOld;
}

void gfxCheckConnection() {
  if (_pfConnectionCheck != nullptr) _pfConnectionCheck();
}

CConnectionCheckPacer::CConnectionCheckPacer() : ccp_tmLast(timGetTime()) {}

void CConnectionCheckPacer::Tick() {
  const Time tmNow = timGetTime();
  if (tmNow - ccp_tmLast < Time::FromSeconds(GFX_CONNECTION_CHECK_PERIOD)) return;
  ccp_tmLast = tmNow;
  gfxCheckConnection();
}
