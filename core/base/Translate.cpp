#include "core/base/Translate.h"

#include "core/base/TextPrimitives.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<FTranslationLookup> g_pfLookup{nullptr};

// Moves pchKey past strPrefix when the key starts with it, ignoring case. The key ends at the "=", which no
// prefix holds, so a match never reaches past the key.
void SkipPrefixNoCase(const char *&pchKey, const char *strPrefix) {
  if (strHasPrefix(pchKey, strPrefix)) pchKey += std::strlen(strPrefix);
}

} // namespace

FTranslationLookup strSetTranslationHook(FTranslationLookup pfLookup) { return g_pfLookup.exchange(pfLookup); }

const char *strTranslate(const char *strLiteral) {
  if (strLiteral == nullptr) return "";
  if (std::strcmp(strLiteral, "=") == 0) return strLiteral;
  const char *pchEquals = std::strchr(strLiteral, '=');
  if (pchEquals == nullptr) return strLiteral;

  const char *pchKey = strLiteral;
  SkipPrefixNoCase(pchKey, "DTRS");
  SkipPrefixNoCase(pchKey, "VODO");
  SkipPrefixNoCase(pchKey, "TTRS:");

  const FTranslationLookup pfLookup = g_pfLookup.load();
  if (pfLookup != nullptr) {
    const char *strTranslated = pfLookup(pchKey, INDEX(pchEquals - pchKey));
    if (strTranslated != nullptr) return strTranslated;
  }
  return pchEquals + 1;
}
