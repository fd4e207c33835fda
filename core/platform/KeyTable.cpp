/*
 * Translates scan codes and characters to key numbers, and key numbers to names. All of it comes
 * from the one list aKeys, which Build spreads over lookup arrays on first use, so that each later
 * query is a single array access. The public functions check their argument's range and then reach
 * the arrays through Tables, which makes sure they are filled. After that the arrays are only
 * read, so callers on several threads need no lock.
 */
#include "core/platform/KeyTable.h"

#include <mutex>

namespace {

// One key of the table, with the characters it types without and with Shift (0 for none).
struct CKeyDef {
  // Index into kt_akr, so it must be 0 to 255; Build doesn't check it.
  INDEX kd_iKey;
  // Index into kt_aiScanMap, so it must be below 512. Codes from 0x100 up tell apart keys that
  // share the low byte: Left Control is 0x1D, Right Control 0x11D.
  INDEX kd_iScanCode;
  char kd_chPlain;
  char kd_chShifted;
  const char *kd_strName;
  const char *kd_strShortName; // null: the same as the name
};

// In the order of the keyboard rows. The order matters: a character goes into a map only when no earlier
// key types it, so the main keyboard's digits and signs win over the numeric pad's.
const CKeyDef aKeys[] = {
    {17, 0x02, '1', '!', "1", nullptr},
    {18, 0x03, '2', '@', "2", nullptr},
    {19, 0x04, '3', '#', "3", nullptr},
    {20, 0x05, '4', '$', "4", nullptr},
    {21, 0x06, '5', '%', "5", nullptr},
    {22, 0x07, '6', '^', "6", nullptr},
    {23, 0x08, '7', '&', "7", nullptr},
    {24, 0x09, '8', '*', "8", nullptr},
    {25, 0x0A, '9', '(', "9", nullptr},
    {26, 0x0B, '0', ')', "0", nullptr},
    {27, 0x0C, '-', '_', "-", nullptr},
    {28, 0x0D, '=', '+', "=", nullptr},
    {32, 0x10, 'q', 'Q', "Q", nullptr},
    {33, 0x11, 'w', 'W', "W", nullptr},
    {34, 0x12, 'e', 'E', "E", nullptr},
    {35, 0x13, 'r', 'R', "R", nullptr},
    {36, 0x14, 't', 'T', "T", nullptr},
    {37, 0x15, 'y', 'Y', "Y", nullptr},
    {38, 0x16, 'u', 'U', "U", nullptr},
    {39, 0x17, 'i', 'I', "I", nullptr},
    {40, 0x18, 'o', 'O', "O", nullptr},
    {41, 0x19, 'p', 'P', "P", nullptr},
    {42, 0x1A, '[', '{', "[", nullptr},
    {43, 0x1B, ']', '}', "]", nullptr},
    {44, 0x2B, '\\', '|', "\\", nullptr},
    {48, 0x1E, 'a', 'A', "A", nullptr},
    {49, 0x1F, 's', 'S', "S", nullptr},
    {50, 0x20, 'd', 'D', "D", nullptr},
    {51, 0x21, 'f', 'F', "F", nullptr},
    {52, 0x22, 'g', 'G', "G", nullptr},
    {53, 0x23, 'h', 'H', "H", nullptr},
    {54, 0x24, 'j', 'J', "J", nullptr},
    {55, 0x25, 'k', 'K', "K", nullptr},
    {56, 0x26, 'l', 'L', "L", nullptr},
    {57, 0x27, ';', ':', ";", nullptr},
    {58, 0x28, '\'', '"', "'", nullptr},
    {64, 0x2C, 'z', 'Z', "Z", nullptr},
    {65, 0x2D, 'x', 'X', "X", nullptr},
    {66, 0x2E, 'c', 'C', "C", nullptr},
    {67, 0x2F, 'v', 'V', "V", nullptr},
    {68, 0x30, 'b', 'B', "B", nullptr},
    {69, 0x31, 'n', 'N', "N", nullptr},
    {70, 0x32, 'm', 'M', "M", nullptr},
    {71, 0x33, ',', '<', ",", nullptr},
    {72, 0x34, '.', '>', ".", nullptr},
    {73, 0x35, '/', '?', "/", nullptr},
    {81, 0x3B, 0, 0, "F1", nullptr},
    {82, 0x3C, 0, 0, "F2", nullptr},
    {83, 0x3D, 0, 0, "F3", nullptr},
    {84, 0x3E, 0, 0, "F4", nullptr},
    {85, 0x3F, 0, 0, "F5", nullptr},
    {86, 0x40, 0, 0, "F6", nullptr},
    {87, 0x41, 0, 0, "F7", nullptr},
    {88, 0x42, 0, 0, "F8", nullptr},
    {89, 0x43, 0, 0, "F9", nullptr},
    {90, 0x44, 0, 0, "F10", nullptr},
    {91, 0x57, 0, 0, "F11", nullptr},
    {92, 0x58, 0, 0, "F12", nullptr},
    {96, 0x01, 27, 27, "Escape", "Esc"},
    {97, 0x29, '`', '~', "Tilde", "~"},
    {98, 0x0E, 8, 0, "Backspace", "Bcs"},
    {99, 0x0F, 9, 0, "Tab", "Tab"},
    {100, 0x3A, 0, 0, "Caps Lock", "CL"},
    {101, 0x1C, 13, 0, "Enter", "Ent"},
    {102, 0x39, ' ', ' ', "Space", "Spc"},
    {112, 0x2A, 0, 0, "Left Shift", "LS"},
    {113, 0x36, 0, 0, "Right Shift", "RS"},
    {114, 0x1D, 0, 0, "Left Control", "LC"},
    {115, 0x11D, 0, 0, "Right Control", "RC"},
    {116, 0x38, 0, 0, "Left Alt", "LA"},
    {117, 0x138, 0, 0, "Right Alt", "RA"},
    // Both Windows keys share the short name "LW".
    {118, 0x15B, 0, 0, "Left Win", "LW"},
    {119, 0x15C, 0, 0, "Right Win", "LW"},
    {120, 0x15D, 0, 0, "Right App", "App"},
    {128, 0x148, 0, 0, "Arrow Up", "AU"},
    {129, 0x150, 0, 0, "Arrow Down", "AD"},
    {130, 0x14B, 0, 0, "Arrow Left", "AL"},
    {131, 0x14D, 0, 0, "Arrow Right", "AR"},
    {132, 0x152, 0, 0, "Insert", "Ins"},
    {133, 0x153, 0, 0, "Delete", "Del"},
    {134, 0x147, 0, 0, "Home", "Hom"},
    {135, 0x14F, 0, 0, "End", "End"},
    {136, 0x149, 0, 0, "Page Up", "PU"},
    {137, 0x151, 0, 0, "Page Down", "PD"},
    {138, 0x137, 0, 0, "Print Screen", "PScr"},
    {139, 0x46, 0, 0, "Scroll Lock", "Scrl"},
    {140, 0x45, 0, 0, "Pause", "Brk"},
    {144, 0x52, '0', '0', "Num 0", "N0"},
    {145, 0x4F, '1', '1', "Num 1", "N1"},
    {146, 0x50, '2', '2', "Num 2", "N2"},
    {147, 0x51, '3', '3', "Num 3", "N3"},
    {148, 0x4B, '4', '4', "Num 4", "N4"},
    {149, 0x4C, '5', '5', "Num 5", "N5"},
    {150, 0x4D, '6', '6', "Num 6", "N6"},
    {151, 0x47, '7', '7', "Num 7", "N7"},
    {152, 0x48, '8', '8', "Num 8", "N8"},
    {153, 0x49, '9', '9', "Num 9", "N9"},
    {154, 0x53, '.', '.', "Num .", "N."},
    {160, 0x145, 0, 0, "Num Lock", "NL"},
    {161, 0x135, '/', '/', "Num /", "N/"},
    {162, 0x37, '*', '*', "Num *", "N*"},
    {163, 0x4A, '-', '-', "Num -", "N-"},
    {164, 0x4E, '+', '+', "Num +", "N+"},
    {165, 0x11C, 0, 0, "Num Enter", "NE"},
};

// The defaults stand for a key number that has no entry in aKeys.
struct CKeyRecord {
  const char *kr_strName = "(none)";
  const char *kr_strShortName = "";
};

struct CKeyTables {
  CKeyRecord kt_akr[256];
  // The three maps hold key numbers, with -1 where no key belongs to the index.
  INDEX kt_aiScanMap[512];
  INDEX kt_aiCharMap[256];
  // Filled by the same rule as the plain map but with other winners: '1' is key 17 there and Num 1
  // (145) here, because the main key types '!' with Shift.
  INDEX kt_aiShiftedCharMap[256];
};

void MapCharacter(INDEX *aiMap, char ch, INDEX iKey) {
  // A plain char may be signed; the conversion keeps the index from being negative.
  const UBYTE ub = UBYTE(ch);
  // The first key to claim a character keeps it. Zero means that the key types nothing, so it is
  // never mapped.
  if (ub != 0 && aiMap[ub] == -1) aiMap[ub] = iKey;
}

void Build(CKeyTables &kt) {
  // The maps must be set to -1 before the loop below, because MapCharacter takes -1 as the sign of
  // a free place.
  for (INDEX &i : kt.kt_aiScanMap)
    i = -1;
  for (INDEX &i : kt.kt_aiCharMap)
    i = -1;
  for (INDEX &i : kt.kt_aiShiftedCharMap)
    i = -1;
  for (const CKeyDef &kd : aKeys) {
    CKeyRecord &kr = kt.kt_akr[kd.kd_iKey];
    kr.kr_strName = kd.kd_strName;
    kr.kr_strShortName = kd.kd_strShortName != nullptr ? kd.kd_strShortName : kd.kd_strName;
    // Unlike the characters, a later entry would replace an earlier one here, so each scan code
    // may stand in aKeys only once.
    kt.kt_aiScanMap[kd.kd_iScanCode] = kd.kd_iKey;
    MapCharacter(kt.kt_aiCharMap, kd.kd_chPlain, kd.kd_iKey);
    MapCharacter(kt.kt_aiShiftedCharMap, kd.kd_chShifted, kd.kd_iKey);
  }
}

// The arrays must be reached through this function: before Build has run, the maps don't yet hold
// -1 for missing keys.
const CKeyTables &Tables() {
  static CKeyTables s_kt;
  static std::once_flag s_once;
  // Threads that arrive during the first call wait here until Build has finished, so none sees
  // half-filled tables.
  std::call_once(s_once, [] { Build(s_kt); });
  return s_kt;
}

} // namespace

// Builds the tables ahead of time. Calling it is optional, since each lookup builds them when
// needed.
void kbdInitKeyTables() {
  Tables();
}

INDEX kbdScanToKey(INDEX iScanCode) {
  // A code outside the array gives the same -1 as one inside it that has no key.
  if (iScanCode < 0 || iScanCode > 511) return -1;
  return Tables().kt_aiScanMap[iScanCode];
}

INDEX kbdCharToKey(INDEX iChar) {
  // Only ASCII is looked up, though the maps have 256 places.
  if (iChar < 0 || iChar > 127) return -1;
  const CKeyTables &kt = Tables();
  // Letter keys type small letters without Shift, so capitals are found only in the shifted map:
  // 'a' and 'A' both give key 48. Other characters use the plain map alone, so '!' gives -1 and
  // '+' gives Num + (164), not the '=' key.
  if (iChar >= 'A' && iChar <= 'Z') return kt.kt_aiShiftedCharMap[iChar];
  return kt.kt_aiCharMap[iChar];
}

CString kbdGetKeyName(INDEX iKey, BOOL bShort) {
  // A number outside the table gives "error"; an unused number inside it gives "(none)", or an
  // empty short name.
  if (iKey < 0 || iKey > 255) return "error";
  const CKeyRecord &kr = Tables().kt_akr[iKey];
  return bShort ? kr.kr_strShortName : kr.kr_strName;
}
