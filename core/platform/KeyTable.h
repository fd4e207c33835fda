#pragma once
// The engine's key codes: every key of the keyboard has a code from 0 to 255, numbered by keyboard rows (each
// row starts at a multiple of 16), with a name and a short name, and maps from scan codes and from typed
// characters to codes. Shortcuts add the modifiers as bits of the code value (KEY_MOD_*).

#include "core/base/String.h"
#include "core/base/Types.h"

inline constexpr ULONG KEY_MOD_CTRL = 1UL << 31;
inline constexpr ULONG KEY_MOD_ALT = 1UL << 30;
inline constexpr ULONG KEY_MOD_SHIFT = 1UL << 29;

// Builds the tables (once; the lookups below build them on first use as well).
void kbdInitKeyTables();
// The key of a 9-bit scan code (0x100 marks an extended key); -1 outside 0-511 or for no key.
INDEX kbdScanToKey(INDEX iScanCode);
// The key that types a character: an upper-case letter is looked up among the characters typed with Shift,
// any other character among those typed without it; -1 when no key types it, and for characters outside
// 0-127.
INDEX kbdCharToKey(INDEX iChar);
// The key's name, or its short name; "(none)" (short: empty) for a code without a key, "error" outside 0-255.
CString kbdGetKeyName(INDEX iKey, BOOL bShort);
