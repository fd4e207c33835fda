/*
 * Routes each display mode change through one replaceable function pointer, which starts out at
 * the built-in host call. That call switches nothing: it checks the request and compares its size
 * with the primary monitor's.
 */
#include "core/platform/DisplaySettings.h"

#include "core/base/StaticStackArray.h"
#include "core/platform/Monitors.h"

namespace {

BOOL IsPrimaryMonitorSize(ULONG ulWidth, ULONG ulHeight) {
  CStaticStackArray<CMonitorInfo> ami;
  sysEnumMonitors(ami);
  for (const CMonitorInfo &mi : ami) {
    if (!mi.mi_bPrimary) continue;
    return ULONG(mi.mi_boxMonitor.GetWidth()) == ulWidth && ULONG(mi.mi_boxMonitor.GetHeight()) == ulHeight;
  }
  return FALSE;
}

SLONG HostChangeDisplaySettings(const CDisplayModeRequest *pdmr, ULONG ulFlags) {
  // A null request asks for the desktop mode, which takes no flags; with a real request the flags
  // are not looked at.
  if (pdmr == nullptr) return ulFlags == 0 ? SDC_SUCCESSFUL : SDC_BADFLAGS;
  if (pdmr->dmr_ulSize != SYS_DISPLAY_MODE_RECORD_SIZE) return SDC_BADPARAM;
  const ULONG ulSize = SDM_PELSWIDTH | SDM_PELSHEIGHT;
  // Both size bits must be given: width alone is 0x00080000, not 0x00180000, and is refused as a
  // bad mode.
  if ((pdmr->dmr_ulFields & ulSize) != ulSize) return SDC_BADMODE;
  return IsPrimaryMonitorSize(pdmr->dmr_ulWidth, pdmr->dmr_ulHeight) ? SDC_SUCCESSFUL : SDC_BADMODE;
}

FChangeDisplaySettings &CurrentCall() {
  static FChangeDisplaySettings s_pfCall = &HostChangeDisplaySettings;
  return s_pfCall;
}

} // namespace

SLONG sysChangeDisplaySettings(const CDisplayModeRequest *pdmr, ULONG ulFlags) {
  return CurrentCall()(pdmr, ulFlags);
}

FChangeDisplaySettings sysSetDisplaySettingsHook(FChangeDisplaySettings pfHook) {
  const FChangeDisplaySettings pfOld = CurrentCall();
  CurrentCall() = pfHook != nullptr ? pfHook : &HostChangeDisplaySettings;
  // Never null, so handing it back to this function restores the earlier call.
  return pfOld;
}
