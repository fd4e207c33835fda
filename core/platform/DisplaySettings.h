#pragma once
// The display-settings call of the host: full-screen programs change the display mode and return to the
// desktop mode when they stop. The request is the Windows display-mode record as far as the engine fills it;
// the result is the Windows result code.
//
// This host has no display modes of its own to switch between: the desktop mode is the only one. A request
// for the primary monitor's size is granted (the display stays as it is), any other size is refused as a bad
// mode, and going back to the desktop mode always succeeds. Tests install a call of their own.

#include "core/base/Types.h"

// The record's size field.
inline constexpr ULONG SYS_DISPLAY_MODE_RECORD_SIZE = 156;

// Fields marked as given (dmr_ulFields).
enum : ULONG {
  SDM_BITSPERPEL = 0x00040000,
  SDM_PELSWIDTH = 0x00080000,
  SDM_PELSHEIGHT = 0x00100000,
  SDM_DISPLAYFLAGS = 0x00200000,
  SDM_DISPLAYFREQUENCY = 0x00400000,
};

// Flags of the call.
enum : ULONG {
  SDS_FULLSCREEN = 4,
};

// Result codes.
enum : SLONG {
  SDC_SUCCESSFUL = 0,
  SDC_RESTART = 1,
  SDC_FAILED = -1,
  SDC_BADMODE = -2,
  SDC_NOTUPDATED = -3,
  SDC_BADFLAGS = -4,
  SDC_BADPARAM = -5,
};

struct CDisplayModeRequest {
  ULONG dmr_ulSize = SYS_DISPLAY_MODE_RECORD_SIZE;
  ULONG dmr_ulFields = 0;
  ULONG dmr_ulBitsPerPixel = 0;
  ULONG dmr_ulWidth = 0;
  ULONG dmr_ulHeight = 0;
  ULONG dmr_ulDisplayFlags = 0;
  ULONG dmr_ulFrequency = 0;
};

// Sets a display mode (null: back to the desktop mode, without flags); returns an SDC_* code.
SLONG sysChangeDisplaySettings(const CDisplayModeRequest *pdmr, ULONG ulFlags);

// Replaces the host call (null restores the built-in one); returns the previous one.
using FChangeDisplaySettings = SLONG (*)(const CDisplayModeRequest *pdmr, ULONG ulFlags);
FChangeDisplaySettings sysSetDisplaySettingsHook(FChangeDisplaySettings pfHook);
