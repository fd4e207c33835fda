#pragma once
// Small helpers that several of the GUI core's tests share: the do-nothing steps of a registered kind, the
// scan codes the tests press and the level of a logged warning.

#include "core/base/Console.h"
#include "core/base/Ident.h"
#include "core/base/Types.h"
#include "gui/core/GuiObject.h"

inline void InitializeNothing(IDENT, IGuiObject *) {}
inline void ClassInitNothing() {}

inline constexpr INDEX SC_CTRL = 0x1D;
inline constexpr INDEX SC_SHIFT = 0x2A;
inline constexpr INDEX SC_ALT = 0x38;
inline constexpr INDEX SC_F4 = 0x3E;

