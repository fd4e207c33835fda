// The key table: scan codes, characters and names of the engine's key codes.

#include "core/platform/KeyTable.h"

#include <gtest/gtest.h>

namespace {

struct ScanCase {
  INDEX iScanCode;
  INDEX iKey;
};

const ScanCase scanCases[] = {
    {0x02, 17},
    {0x0B, 26},
    {0x10, 32},
    {0x2B, 44},
    {0x1E, 48},
    {0x35, 73},
    {0x3B, 81},
    {0x58, 92},
    {0x01, 96},
    {0x1C, 101},
    {0x11C, 165},
    {0x1D, 114},
    {0x11D, 115},
    {0x15C, 119},
    {0x15D, 120},
    {0x45, 140},
    {0x145, 160},
    {0x52, 144},
    {0x49, 153},
    {0x53, 154},
    {0x135, 161},
    // No key.
    {0x00, -1},
    {0x100, -1},
    {0x59, -1},
    {511, -1},
    {512, -1},
    {-1, -1},
};

struct CharCase {
  INDEX iChar;
  INDEX iKey;
};

const CharCase charCases[] = {
    // Upper-case letters are typed with Shift, everything else without it.
    {'A', 48},
    {'a', 48},
    {'Z', 64},
    {'q', 32},
    {'!', -1},
    {'~', -1},
    {'{', -1},
    // The main keyboard's digits and signs win over the numeric pad's.
    {'1', 17},
    {'0', 26},
    {'-', 27},
    {'/', 73},
    {'.', 72},
    // Only the numeric pad types these without Shift.
    {'*', 162},
    {'+', 164},
    {' ', 102},
    {13, 101},
    {8, 98},
    {9, 99},
    {27, 96},
    {'`', 97},
    {'\\', 44},
    {'\'', 58},
    {0, -1},
    {127, -1},
    {128, -1},
    {200, -1},
    {-5, -1},
};

struct NameCase {
  INDEX iKey;
  BOOL bShort;
  const char *strName;
};

const NameCase nameCases[] = {
    {48, FALSE, "A"},       {48, TRUE, "A"},           {96, FALSE, "Escape"}, {96, TRUE, "Esc"},
    {97, TRUE, "~"},        {100, FALSE, "Caps Lock"}, {118, TRUE, "LW"},     {119, FALSE, "Right Win"},
    {119, TRUE, "LW"},      {120, FALSE, "Right App"}, {140, TRUE, "Brk"},    {154, FALSE, "Num ."},
    {165, TRUE, "NE"},      {44, FALSE, "\\"},         {0, FALSE, "(none)"},  {0, TRUE, ""},
    {255, FALSE, "(none)"}, {256, FALSE, "error"},     {-1, TRUE, "error"},
};

} // namespace

TEST(KeyTable, ScanCodesMapToKeys) {
  for (const ScanCase &c : scanCases) {
    EXPECT_EQ(kbdScanToKey(c.iScanCode), c.iKey) << std::hex << c.iScanCode;
  }
}

TEST(KeyTable, CharactersMapToTheKeysThatTypeThem) {
  for (const CharCase &c : charCases) {
    EXPECT_EQ(kbdCharToKey(c.iChar), c.iKey) << c.iChar;
  }
}

TEST(KeyTable, KeysHaveNamesAndShortNames) {
  for (const NameCase &c : nameCases) {
    EXPECT_STREQ(kbdGetKeyName(c.iKey, c.bShort), c.strName) << c.iKey << " " << c.bShort;
  }
}

TEST(KeyTable, EveryScanCodeOfAKeyLeadsBackToIt) {
  INDEX ctKeys = 0;
  for (INDEX iScan = 0; iScan < 512; iScan++) {
    const INDEX iKey = kbdScanToKey(iScan);
    if (iKey < 0) continue;
    ctKeys++;
    EXPECT_STRNE(kbdGetKeyName(iKey, FALSE), "(none)") << iScan;
  }
  // 101 keys of the keyboard device plus the two Windows keys and the application key.
  EXPECT_EQ(ctKeys, 104);
}
