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
  // Whole units: a tenth of a second made from a FLOAT lies a few units above the clock's own tenth.
  const Time tmPeriod{(GFX_CONNECTION_CHECK_PERIOD_MS << 32) / 1000};
  if (tmNow - ccp_tmLast < tmPeriod) return;
  ccp_tmLast = tmNow;
  gfxCheckConnection();
}
