/*
 * Looks up environment variables, the host's first and then the emulated prefix's, and derives a
 * three-letter language abbreviation from the host's locale. For the latter, the locale variable
 * in force is split into language and territory, and the pair is searched in a fixed table,
 * falling back to the language's first row and then to a default.
 */
#include "core/platform/Environment.h"

#include "core/base/TextPrimitives.h"
#include "core/platform/Prefix.h"

#include <cstdlib>
#include <string>

namespace {

// The abbreviations the emulated Windows gives its locales. The first row of a language is the one chosen
// when the territory is missing or not listed.
struct LanguageRow {
  const char *lr_strLanguage;
  const char *lr_strTerritory;
  const char *lr_strAbbreviation;
};
// Languages are written in lower case because they are compared as they stand with the lowered
// locale; territories are lowered during the search. A new row placed before a language's first
// one changes that language's fallback.
const LanguageRow g_aLanguages[] = {
    {"en", "US", "ENU"}, {"en", "GB", "ENG"}, {"en", "AU", "ENA"}, {"en", "CA", "ENC"}, {"en", "NZ", "ENZ"},
    {"en", "IE", "ENI"}, {"en", "ZA", "ENS"}, {"de", "DE", "DEU"}, {"de", "AT", "DEA"}, {"de", "CH", "DES"},
    {"de", "LU", "DEL"}, {"de", "LI", "DEC"}, {"fr", "FR", "FRA"}, {"fr", "BE", "FRB"}, {"fr", "CA", "FRC"},
    {"fr", "CH", "FRS"}, {"fr", "LU", "FRL"}, {"it", "IT", "ITA"}, {"it", "CH", "ITS"}, {"es", "ES", "ESN"},
    {"es", "MX", "ESM"}, {"es", "AR", "ESS"}, {"pt", "BR", "PTB"}, {"pt", "PT", "PTG"}, {"nl", "NL", "NLD"},
    {"nl", "BE", "NLB"}, {"sv", "SE", "SVE"}, {"sv", "FI", "SVF"}, {"da", "DK", "DAN"}, {"nb", "NO", "NOR"},
    {"no", "NO", "NOR"}, {"nn", "NO", "NON"}, {"fi", "FI", "FIN"}, {"is", "IS", "ISL"}, {"pl", "PL", "PLK"},
    {"cs", "CZ", "CSY"}, {"sk", "SK", "SKY"}, {"hu", "HU", "HUN"}, {"sl", "SI", "SLV"}, {"hr", "HR", "HRV"},
    {"ro", "RO", "ROM"}, {"bg", "BG", "BGR"}, {"ru", "RU", "RUS"}, {"uk", "UA", "UKR"}, {"el", "GR", "ELL"},
    {"tr", "TR", "TRK"}, {"et", "EE", "ETI"}, {"lv", "LV", "LVI"}, {"lt", "LT", "LTH"}, {"ja", "JP", "JPN"},
    {"ko", "KR", "KOR"}, {"zh", "CN", "CHS"}, {"zh", "TW", "CHT"}, {"zh", "HK", "ZHH"}, {"zh", "SG", "ZHI"},
    {"ar", "SA", "ARA"}, {"he", "IL", "HEB"}, {"th", "TH", "THA"}, {"ca", "ES", "CAT"}, {"id", "ID", "IND"},
    {"vi", "VN", "VIT"}, {"hi", "IN", "HIN"},
};
const char *const g_strDefaultAbbreviation = "ENU";

// The locale the messages follow, by the POSIX order of precedence.
std::string GetMessagesLocale() {
  for (const char *strName : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char *strValue = std::getenv(strName);
    // A variable that is set but empty counts as unset, so an empty LC_ALL lets LANG decide.
    if (strValue != nullptr && strValue[0] != 0) return strValue;
  }
  return std::string();
}

// "de_DE.UTF-8@euro" gives the language "de" and the territory "de"; "pt-BR" gives "pt" and "br" (lower
// case).
void SplitLocale(const std::string &strLocale, std::string &strLanguage, std::string &strTerritory) {
  const size_t iEnd = strLocale.find_first_of(".@");
  // The charset and modifier are cut off first, so a "-" as in "UTF-8" is not taken for the
  // separator. Without either, the npos end keeps the whole name.
  const std::string strName = strToLower(strLocale.substr(0, iEnd).c_str()).ConstData();
  const size_t iSeparator = strName.find_first_of("_-");
  strLanguage = strName.substr(0, iSeparator);
  strTerritory = iSeparator == std::string::npos ? std::string() : strName.substr(iSeparator + 1);
}

} // namespace

CString sysGetEnvironment(const char *strName) {
  const char *strValue = std::getenv(strName);
  // A host variable that is set but empty still wins over the prefix's value.
  if (strValue != nullptr) return CString(strValue);
  return sysGetPrefixEnvironment(strName);
}

CString sysGetLanguageAbbreviation() {
  std::string strLanguage, strTerritory;
  SplitLocale(GetMessagesLocale(), strLanguage, strTerritory);
  const LanguageRow *pFirstOfLanguage = nullptr;
  for (const LanguageRow &row : g_aLanguages) {
    if (strLanguage != row.lr_strLanguage) continue;
    // An exact pair ends the search: "fr_CH" gives FRS. "de_BE" matches no row and gets DEU from
    // the first German one.
    if (strTerritory == strToLower(row.lr_strTerritory).ConstData()) return CString(row.lr_strAbbreviation);
    if (pFirstOfLanguage == nullptr) pFirstOfLanguage = &row;
  }
  // The locale "C" or no locale at all matches no language and gives the default.
  return CString(pFirstOfLanguage != nullptr ? pFirstOfLanguage->lr_strAbbreviation
                                             : g_strDefaultAbbreviation);
}
