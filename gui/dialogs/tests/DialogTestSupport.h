#pragma once
// Small helpers that several of the dialogs' tests share: the scan codes they press, the colours they read
// back from the screen, and a kind's class initialiser that does nothing.

#include "core/base/Types.h"

inline constexpr INDEX SC_ENTER = 0x1C;
inline constexpr INDEX SC_ESCAPE = 0x01;

// The work panel's own background ("Color.Blue_VeryDark") and the green that a test's paint handler fills.
inline constexpr COLOR COL_WORKPANEL_BACK = 0xFF00003F;
inline constexpr COLOR COL_GREEN = 0xFF00FF00;

inline void ClassInitNothing() {}
