/*
 * Switches the display to a full-screen mode and back. One request record is filled once and then
 * relaxed between attempts, first in refresh rate and then in depth, until the system accepts it
 * or nothing is left to give up. Failures end as one translated line in the log.
 */
#include "engine/gfx/DisplayMode.h"

#include "core/base/Console.h"
#include "core/base/String.h"
#include "core/base/Translate.h"
#include "core/platform/DisplaySettings.h"

namespace {

// The display flags of every request.
constexpr ULONG GFX_DISPLAY_FLAGS = 4;

CString ResultName(SLONG slResult) {
  switch (slResult) {
  case SDC_RESTART:
    return "DISP_CHANGE_RESTART";
  case SDC_FAILED:
    return "DISP_CHANGE_FAILED";
  case SDC_BADMODE:
    return "DISP_CHANGE_BADMODE";
  case SDC_NOTUPDATED:
    return "DISP_CHANGE_NOTUPDATED";
  case SDC_BADFLAGS:
    return "DISP_CHANGE_BADFLAGS";
  case SDC_BADPARAM:
    return "DISP_CHANGE_BADPARAM";
  default:
    return strPrintF("%1", slResult);
  }
}

// The message keeps its "%s" for the result's name.
void LogDisplayError(SLONG slResult) {
  CString strMessage = strTranslate("VODOAdapter.CDSError=CDS error: %s\n");
  strMessage.ReplaceAllCase("%s", ResultName(slResult));
  conError("%1", strMessage);
}

// Decides both whether a depth is requested at all and whether a lower one may be tried later.
BOOL HasDepth(INDEX iBitsPerPixel) {
  return iBitsPerPixel == 16 || iBitsPerPixel == 32;
}

} // namespace

BOOL gfxSetDisplayMode(PIX pixWidth, PIX pixHeight, INDEX iBitsPerPixel, INDEX iRefreshRate) {
  CDisplayModeRequest dmr;
  dmr.dmr_ulWidth = ULONG(pixWidth);
  dmr.dmr_ulHeight = ULONG(pixHeight);
  dmr.dmr_ulDisplayFlags = GFX_DISPLAY_FLAGS;
  dmr.dmr_ulFields = SDM_PELSWIDTH | SDM_PELSHEIGHT | SDM_DISPLAYFLAGS;
  if (iRefreshRate > 0) {
    dmr.dmr_ulFrequency = ULONG(iRefreshRate);
    dmr.dmr_ulFields |= SDM_DISPLAYFREQUENCY;
  }
  if (HasDepth(iBitsPerPixel)) {
    dmr.dmr_ulBitsPerPixel = ULONG(iBitsPerPixel);
    dmr.dmr_ulFields |= SDM_BITSPERPEL;
  }
  SLONG slResult = sysChangeDisplaySettings(&dmr, SDS_FULLSCREEN);
  if (slResult != SDC_SUCCESSFUL && iRefreshRate > 0) {
    // The frequency field stays selected: 0 asks for the display's default rate.
    dmr.dmr_ulFrequency = 0;
    conWarning(strTranslate("VODOAdapter.CDSWarning=CDS: %1 Hz refresh rate is not supported.\n"),
               iRefreshRate);
    slResult = sysChangeDisplaySettings(&dmr, SDS_FULLSCREEN);
  }
  if (slResult != SDC_SUCCESSFUL && HasDepth(iBitsPerPixel)) {
    // The record still carries the rate of 0 from the retry above. A request for 32 bits at 144 Hz
    // thus runs through 32 bits at 144 Hz, 32 bits at the default rate and 24 bits at the default
    // rate.
    dmr.dmr_ulBitsPerPixel = iBitsPerPixel == 16 ? 15 : 24;
    slResult = sysChangeDisplaySettings(&dmr, SDS_FULLSCREEN);
  }
  if (slResult != SDC_SUCCESSFUL) {
    LogDisplayError(slResult);
    return FALSE;
  }
  // Reports the depth that was accepted, such as 24 after a fallback from 32, or 0 when none was
  // requested.
  const ULONG ulDepth = (dmr.dmr_ulFields & SDM_BITSPERPEL) != 0 ? dmr.dmr_ulBitsPerPixel : 0;
  conLog(strTranslate("VODOAdapter.CDSMode=  CDS: mode set to %1x%2x%3\n"), pixWidth, pixHeight, ulDepth);
  return TRUE;
}

void gfxResetDisplayMode() {
  // A null record with no flags asks the system for the desktop mode stored in its settings.
  const SLONG slResult = sysChangeDisplaySettings(nullptr, 0);
  if (slResult != SDC_SUCCESSFUL) LogDisplayError(slResult);
  conLog(strTranslate("VODOAdapter.CDSReset=  CDS: mode reset to original desktop settings\n"));
}
