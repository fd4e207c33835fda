/*
 * Checks how strTranslate splits a "key=default" literal and asks the installed hook for the key's
 * text. One table of literals is run twice, without a hook and with a hook that records the key
 * and returns null, and both runs must give the default text. The hook outlives a test, so the
 * fixture removes it after each one.
 */
#include "core/base/Translate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string g_strAskedKey;
int g_ctLookups = 0;

// Copies exactly ctKey characters, so a wrong key length shows up as well as a wrong start. The
// null result means "no translation".
const char *RecordKey(const char *strKey, INDEX ctKey) {
  g_strAskedKey.assign(strKey, size_t(ctKey));
  g_ctLookups++;
  return nullptr;
}

const char *GermanCore(const char *strKey, INDEX ctKey) {
  RecordKey(strKey, ctKey);
  return g_strAskedKey == "Core.Shutdown" ? "Kern wird beendet\n" : nullptr;
}

class TranslateTest : public testing::Test {
protected:
  void SetUp() override {
    // Not the empty string, because "=value" does ask for an empty key.
    g_strAskedKey = "(none)";
    g_ctLookups = 0;
  }
  void TearDown() override { strSetTranslationHook(nullptr); }
};

struct Case {
  const char *strLiteral;
  const char *strKey;    // null: not a literal, no lookup
  size_t iDefaultOffset; // where the default text starts in the literal
};
// The offset counts marker, key and equals sign: "DTRSx=y" gives 4 + 1 + 1 = 6. Markers combine in
// one order only: "DTRSVODOTTRS:All" loses all three, while "VODODTRSOrder" keeps its "DTRS".
const Case cases[] = {
    {"VODOCore.Shutdown=Core is shutting down\n", "Core.Shutdown", 18},
    {"DTRSx=y", "x", 6},
    {"TTRS:k=v", "k", 7},
    {"vodoLower=case", "Lower", 10},
    {"DTRSVODOTTRS:All=three", "All", 17},
    {"VODODTRSOrder=kept", "DTRSOrder", 14},
    {"TTRSNoColon=v", "TTRSNoColon", 12},
    {"VODO=empty key", "", 5},
    {"Key=A=B", "Key", 4},
    {"Key=  spaced", "Key", 4},
    {"=value", "", 1},
    {"Plain text, no key", nullptr, 0},
    {"", nullptr, 0},
    {"=", nullptr, 0},
};

TEST_F(TranslateTest, WithoutTablesTheDefaultTextIsShown) {
  for (const Case &c : cases) {
    // Compares pointers, not text: the result must point into the literal itself.
    EXPECT_EQ(strTranslate(c.strLiteral), c.strLiteral + c.iDefaultOffset) << c.strLiteral;
  }
}

TEST_F(TranslateTest, TheKeyIsTheTextBeforeTheFirstEqualsWithoutItsMarker) {
  strSetTranslationHook(RecordKey);
  for (const Case &c : cases) {
    g_strAskedKey = "(none)";
    g_ctLookups = 0;
    EXPECT_EQ(strTranslate(c.strLiteral), c.strLiteral + c.iDefaultOffset) << c.strLiteral;
    if (c.strKey == nullptr) {
      EXPECT_EQ(g_ctLookups, 0) << c.strLiteral;
    } else {
      EXPECT_EQ(g_ctLookups, 1) << c.strLiteral;
      EXPECT_EQ(g_strAskedKey, c.strKey) << c.strLiteral;
    }
  }
}

TEST_F(TranslateTest, ATranslatedKeyShowsTheTablesText) {
  strSetTranslationHook(GermanCore);
  EXPECT_STREQ(strTranslate("VODOCore.Shutdown=Core is shutting down\n"), "Kern wird beendet\n");
  EXPECT_STREQ(strTranslate("TTRS:Core.Shutdown=Core is shutting down\n"), "Kern wird beendet\n");
  EXPECT_STREQ(strTranslate("VODOCore.Other=Other\n"), "Other\n");
  // Setting a hook returns the one it replaces; with null installed the default text shows again.
  EXPECT_EQ(strSetTranslationHook(nullptr), &GermanCore);
  EXPECT_STREQ(strTranslate("VODOCore.Shutdown=Core is shutting down\n"), "Core is shutting down\n");
}

TEST_F(TranslateTest, NullIsShownAsEmptyText) { EXPECT_STREQ(strTranslate(nullptr), ""); }

} // namespace
