#include "core/base/Translate.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<FTranslationLookup> g_pfLookup{nullptr};

char ToLowerASCII(char ch) { return (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch; }

// Moves pchKey past strPrefix when the key [pchKey, pchEnd) starts with it, ignoring case.
void SkipPrefixNoCase(const char *&pchKey, const char *pchEnd, const char *strPrefix) {
  const size_t ctPrefix = std::strlen(strPrefix);
  if (size_t(pchEnd - pchKey) < ctPrefix) return;
  for (size_t i = 0; i < ctPrefix; i++) {
    if (ToLowerASCII(pchKey[i]) != ToLowerASCII(strPrefix[i])) return;
  }
  pchKey += ctPrefix;
}

} // namespace

FTranslationLookup strSetTranslationHook(FTranslationLookup pfLookup) { return g_pfLookup.exchange(pfLookup); }

const char *strTranslate(const char *strLiteral) {
  if (strLiteral == nullptr) return "";
  if (std::strcmp(strLiteral, "=") == 0) return strLiteral;
  const char *pchEquals = std::strchr(strLiteral, '=');
  if (pchEquals == nullptr) return strLiteral;

  const char *pchKey = strLiteral;
  SkipPrefixNoCase(pchKey, pchEquals, "DTRS");
  SkipPrefixNoCase(pchKey, pchEquals, "VODO");
  SkipPrefixNoCase(pchKey, pchEquals, "TTRS:");

  const FTranslationLookup pfLookup = g_pfLookup.load();
  if (pfLookup != nullptr) {
    const char *strTranslated = pfLookup(pchKey, INDEX(pchEquals - pchKey));
    if (strTranslated != nullptr) return strTranslated;
  }
  return pchEquals + 1;
}
