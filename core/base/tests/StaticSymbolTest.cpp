/*
 * Checks a table of named functions that fills itself: constructing a CStaticSymbol registers its
 * name and function, and sysFindStaticSymbol looks the name up later. The functions have empty
 * bodies because their addresses are compared and they are not called. The table is shared by the
 * whole program, so each test uses names of its own.
 */
#include "core/base/StaticSymbol.h"

#include <gtest/gtest.h>

namespace {

void GfxStartup() {}
void FirstOfTwo() {}
void SecondOfTwo() {}
void LateSymbol() {}

// Registered by static initialisers, as modules linked into the program register theirs.
const CStaticSymbol g_symGfx("gfxStartupAPI", &GfxStartup);
// This name and the next differ only in case, so a lookup treats them as equal. Initialisers
// within one source file run in order of definition, which makes g_symFirst the earlier entry.
const CStaticSymbol g_symFirst("Module_Startup_t", &FirstOfTwo);
const CStaticSymbol g_symSecond("MODULE_STARTUP_T", &SecondOfTwo);

} // namespace

TEST(StaticSymbol, LookupIgnoresCase) {
  EXPECT_EQ(sysFindStaticSymbol("gfxstartupapi"), &GfxStartup);
  EXPECT_EQ(sysFindStaticSymbol("gfxStartupAPI"), &GfxStartup);
}

TEST(StaticSymbol, TheFirstOfTwoEqualNamesIsFound) {
  EXPECT_EQ(sysFindStaticSymbol("module_startup_t"), &FirstOfTwo);
}

TEST(StaticSymbol, UnknownNameGivesNull) { EXPECT_EQ(sysFindStaticSymbol("gfxStartupAPI2"), nullptr); }

TEST(StaticSymbol, ANameIsFoundOnlyOnceRegistered) {
  EXPECT_EQ(sysFindStaticSymbol("LateSymbol_t"), nullptr);
  // A static local is constructed when control first reaches it, so the lookup above still finds
  // nothing.
  static const CStaticSymbol s_symLate("LateSymbol_t", &LateSymbol);
  EXPECT_EQ(sysFindStaticSymbol("latesymbol_t"), &LateSymbol);
}

TEST(StaticSymbol, TheTableGrowsPastItsStep) {
  // More symbols than one growth step holds; every one stays findable.
  static const char *const astrNames[] = {"S00", "S01", "S02", "S03", "S04", "S05", "S06", "S07", "S08",
                                          "S09", "S10", "S11", "S12", "S13", "S14", "S15", "S16", "S17",
                                          "S18", "S19", "S20", "S21", "S22", "S23", "S24", "S25", "S26",
                                          "S27", "S28", "S29", "S30", "S31", "S32", "S33"};
  static CStaticSymbol *apSymbols[ARRAYCOUNT(astrNames)] = {};
  for (INDEX i = 0; i < ARRAYCOUNT(astrNames); i++) {
    // The symbols are not deleted, so they outlive the test, and the null check keeps a repeated
    // run in the same process from registering them again.
    if (apSymbols[i] == nullptr) apSymbols[i] = new CStaticSymbol(astrNames[i], &LateSymbol);
  }
  for (const char *strName : astrNames) EXPECT_EQ(sysFindStaticSymbol(strName), &LateSymbol) << strName;
}
