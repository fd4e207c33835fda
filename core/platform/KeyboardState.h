#pragma once
// The keyboard as the GUI asks about it: which modifiers are held now, and what the last key press typed.

#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/platform/KeyTable.h"

// Bits of sysGetModifierKeys: the shortcut modifiers KEY_MOD_CTRL, KEY_MOD_ALT and KEY_MOD_SHIFT, then Space
// and the mouse buttons.
inline constexpr ULONG MOD_SPACE = 1UL << 28;
inline constexpr ULONG MOD_LEFT_BUTTON = 1UL << 27;
inline constexpr ULONG MOD_RIGHT_BUTTON = 1UL << 26;
inline constexpr ULONG MOD_MIDDLE_BUTTON = 1UL << 25;

// The keys and buttons held down now.
ULONG sysGetModifierKeys();
// Appends the UTF-8 text that the last key press typed, or the last text that came without a key, whichever
// came later (at most 16 UTF-16 units of it); whether any came.
// None while Ctrl or Alt is held.
BOOL sysGetTypedCharacters(CStaticStackArray<UBYTE> &aubText);
