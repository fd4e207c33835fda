/*
 * Sets and clears host environment variables and checks what the environment functions make of
 * them. The first two tests show that a host value wins and that known Windows names have a
 * default otherwise. The last two check how LC_ALL, LC_MESSAGES and LANG lead to a three-letter
 * language abbreviation. Scoped variables confine each change to its block.
 */
#include "core/platform/Environment.h"

#include "core/platform/tests/ScopedVariable.h"
#include "core/testing/TempDir.h"

#include <gtest/gtest.h>

TEST(EnvironmentTest, WindowsVariablesFallBackToThePrefix) {
  const CTempDir prefix(true);
  const CScopedVariable user("USERNAME", nullptr);
  struct Case {
    const char *strName;
    const char *strExpected;
  };
  const Case cases[] = {
      {"ProgramFiles", "C:\\Program Files"},
      {"SystemDrive", "C:"},
      {"SystemRoot", "C:\\Windows"},
      {"TEMP", "C:\\Temp"},
      {"COMSPEC", "C:\\Windows\\System32\\cmd.exe"},
      {"TELMORA_NOT_A_VARIABLE", ""},
  };
  for (const Case &c : cases) {
    // The default appears only while the host has no such variable, so each name is cleared for
    // its turn.
    const CScopedVariable unset(c.strName, nullptr);
    EXPECT_STREQ(sysGetEnvironment(c.strName), c.strExpected) << c.strName;
  }
  // The fallback user name depends on the machine, so the test asks only that there is one.
  EXPECT_FALSE(sysGetEnvironment("USERNAME").IsEmpty());
}

TEST(EnvironmentTest, HostVariablesWin) {
  const CTempDir prefix(true);
  struct Case {
    const char *strName;
    const char *strValue;
  };
  // The names outside the Windows set show that any host variable comes through, spaces included.
  const Case cases[] = {
      {"ProgramFiles", "D:\\Apps"},  {"SystemDrive", "D:"},      {"SystemRoot", "D:\\WinNT"},
      {"USERNAME", "tester"},        {"TEMP", "D:\\Tmp"},        {"COMSPEC", "D:\\cmd.exe"},
      {"TELMORA_TEST_VALUE", "x y"}, {"TELMORA_TEST_EMPTY", ""},
  };
  for (const Case &c : cases) {
    const CScopedVariable set(c.strName, c.strValue);
    EXPECT_STREQ(sysGetEnvironment(c.strName), c.strValue) << c.strName;
  }
}

TEST(EnvironmentTest, LanguageAbbreviationFollowsTheLocale) {
  struct Case {
    const char *strLocale;
    const char *strExpected;
  };
  // Whatever follows a dot or an at sign is ignored, and a hyphen separates as well as an
  // underscore: it_IT@euro gives ITA, en-IE gives ENI.
  const Case cases[] = {
      {"en_US.UTF-8", "ENU"},
      {"en_GB.UTF-8", "ENG"},
      {"de_DE.UTF-8", "DEU"},
      {"de_AT", "DEA"},
      {"de_CH.UTF-8", "DES"},
      {"fr_FR.UTF-8", "FRA"},
      {"fr_CA", "FRC"},
      {"it_IT@euro", "ITA"},
      {"es_ES.UTF-8", "ESN"},
      {"pt_BR.UTF-8", "PTB"},
      {"pt_PT", "PTG"},
      {"nl_NL", "NLD"},
      {"pl_PL.UTF-8", "PLK"},
      {"cs_CZ", "CSY"},
      {"ru_RU.KOI8-R", "RUS"},
      {"ja_JP.eucJP", "JPN"},
      {"zh_CN.GB2312", "CHS"},
      {"zh_TW.Big5", "CHT"},
      {"sv_SE", "SVE"},
      {"nb_NO", "NOR"},
      // A language alone, or with a territory the table does not list, gets the language's main locale.
      {"de", "DEU"},
      {"fr_SN.UTF-8", "FRA"},
      {"pt", "PTB"},
      {"en-IE", "ENI"},
      // Neutral and unknown locales get the emulated Windows' default.
      {"C", "ENU"},
      {"POSIX", "ENU"},
      {"C.UTF-8", "ENU"},
      {"xx_YY", "ENU"},
  };
  // Both take precedence over LANG, so a value from the host would hide every case.
  const CScopedVariable all("LC_ALL", nullptr);
  const CScopedVariable messages("LC_MESSAGES", nullptr);
  for (const Case &c : cases) {
    const CScopedVariable lang("LANG", c.strLocale);
    EXPECT_STREQ(sysGetLanguageAbbreviation(), c.strExpected) << c.strLocale;
  }
}

TEST(EnvironmentTest, LocaleVariablesAreReadInPosixOrder) {
  struct Case {
    const char *strAll;
    const char *strMessages;
    const char *strLang;
    const char *strExpected;
  };
  // An empty LC_ALL counts as unset: the third row falls through to LC_MESSAGES and gives DEU, not
  // the default ENU.
  const Case cases[] = {
      {"fr_FR.UTF-8", "de_DE.UTF-8", "it_IT.UTF-8", "FRA"},
      {nullptr, "de_DE.UTF-8", "it_IT.UTF-8", "DEU"},
      {"", "de_DE.UTF-8", "it_IT.UTF-8", "DEU"},
      {nullptr, nullptr, "it_IT.UTF-8", "ITA"},
      {nullptr, nullptr, nullptr, "ENU"},
  };
  for (const Case &c : cases) {
    const CScopedVariable all("LC_ALL", c.strAll);
    const CScopedVariable messages("LC_MESSAGES", c.strMessages);
    const CScopedVariable lang("LANG", c.strLang);
    EXPECT_STREQ(sysGetLanguageAbbreviation(), c.strExpected) << c.strExpected;
  }
}
