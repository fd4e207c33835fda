/*
 * Builds a comma-joined list from a small bit table and swaps the suffix of referenced file names,
 * keeping no state between calls.
 */
#include "core/meta/PlatformNames.h"

#include "core/base/TextPrimitives.h"
#include "core/meta/CoreTypes.h"

CString mdGetPlatformNames(ULONG ulPlatforms) {
  static const struct {
    ULONG pn_ulBit;
    const char *pn_strName;
  } apn[] = {{PLA_PC, "PLA_PC"}, {PLA_XBOX, "PLA_XBOX"}};
  CString strNames;
  for (const auto &pn : apn) {
    if ((ulPlatforms & pn.pn_ulBit) == 0) continue;
    if (!strNames.IsEmpty()) strNames += ",";
    strNames += pn.pn_strName;
  }
  return strNames.IsEmpty() ? CString("<unknown_platform>") : strNames;
}

CString mdGetPlatformFileName(INDEX ePlatform, const CString &strFileName) {
  if (ePlatform != PLA_XBOX || !strHasSuffix(strFileName, ".ogg")) return strFileName;
  // Both suffixes have four characters: "a.ogg" has length 5, keeps 1 and becomes "a.wma".
  return strLeft(strFileName, strFileName.Length() - 4) + ".wma";
}
