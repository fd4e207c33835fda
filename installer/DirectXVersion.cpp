/*
 * Turns the version string that DirectX leaves in the registry into a release number and a short
 * text. The string is parsed into two packed words, which are compared with a table of releases to
 * find the major number, minor number and letter; insGetDirectXVersion then packs these into one
 * number and prints them. Nothing is cached, so each call reads the registry again.
 */
#include "installer/DirectXVersion.h"

#include "core/base/String.h"
#include "core/platform/Registry.h"

#include <cstdio>

namespace {

const char *const g_strDirectXVersionValue = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\DirectX\\Version";

// Each part must fit in 16 bits or it would spill into its neighbour; ParseVersion refuses larger
// ones. 4.09.00.0904 becomes high 0x00040009 and low 0x00000388.
constexpr CFileVersion MakeVersion(ULONG ulMajor, ULONG ulMinor, ULONG ulBuild, ULONG ulRevision) {
  return CFileVersion{(ulMajor << 16) | ulMinor, (ulBuild << 16) | ulRevision};
}

// The releases by the version that their set-up leaves in the registry, oldest first; the last row that
// the installed version reaches names the release. The numbers are those of the system files that each
// release brought, so a machine patched past a release's build still counts as that release.
struct ReleaseRow {
  CFileVersion rr_fvAtLeast;
  INDEX rr_iMajor;
  INDEX rr_iMinor;
  char rr_chLetter;
};
const ReleaseRow g_aReleases[] = {
    {MakeVersion(4, 2, 0, 95), 1, 0, ' '},    {MakeVersion(4, 3, 0, 1096), 2, 0, ' '},
    {MakeVersion(4, 4, 0, 68), 3, 0, ' '},    {MakeVersion(4, 4, 0, 70), 3, 0, 'a'},
    {MakeVersion(4, 5, 0, 155), 5, 0, ' '},   {MakeVersion(4, 6, 0, 318), 6, 0, ' '},
    {MakeVersion(4, 6, 0, 436), 6, 1, ' '},   {MakeVersion(4, 6, 3, 518), 6, 1, 'a'},
    {MakeVersion(4, 7, 0, 700), 7, 0, ' '},   {MakeVersion(4, 7, 0, 716), 7, 0, 'a'},
    {MakeVersion(4, 8, 0, 400), 8, 0, ' '},   {MakeVersion(4, 8, 1, 881), 8, 1, ' '},
    {MakeVersion(4, 8, 1, 901), 8, 1, 'a'},   {MakeVersion(4, 8, 2, 134), 8, 2, ' '},
    {MakeVersion(4, 9, 0, 900), 9, 0, ' '},   {MakeVersion(4, 9, 0, 901), 9, 0, 'a'},
    {MakeVersion(4, 9, 0, 902), 9, 0, 'b'},   {MakeVersion(4, 9, 0, 904), 9, 0, 'c'},
};

// "4.09.00.0904": four decimal parts of at most 65535 separated by dots, nothing else.
bool ParseVersion(const char *strText, CFileVersion &fv) {
  ULONG aulParts[4] = {0, 0, 0, 0};
  const char *pch = strText;
  for (INDEX iPart = 0; iPart < 4; iPart++) {
    // The first part has no dot before it, and the short circuit keeps pch from moving there.
    if (iPart > 0 && *pch++ != '.') return false;
    if (*pch < '0' || *pch > '9') return false;
    ULONG ulPart = 0;
    while (*pch >= '0' && *pch <= '9') {
      ulPart = ulPart * 10 + ULONG(*pch++ - '0');
      // Checked after every digit, so a long run of digits is refused before ulPart can overflow.
      // Leading zeros are accepted: "0904" reads as 904.
      if (ulPart > 0xFFFF) return false;
    }
    aulParts[iPart] = ulPart;
  }
  if (*pch != 0) return false;
  fv = MakeVersion(aulParts[0], aulParts[1], aulParts[2], aulParts[3]);
  return true;
}

ULONG LetterValue(char chLetter) {
  return chLetter >= 'a' && chLetter <= 'z' ? ULONG(chLetter - 'a' + 1) : 0;
}

} // namespace

INDEX insCompareFileVersions(const CFileVersion &fvA, const CFileVersion &fvB) {
  if (fvA.fv_ulHigh != fvB.fv_ulHigh) return fvA.fv_ulHigh < fvB.fv_ulHigh ? -1 : 1;
  if (fvA.fv_ulLow != fvB.fv_ulLow) return fvA.fv_ulLow < fvB.fv_ulLow ? -1 : 1;
  return 0;
}

ULONG insGetDXVersionFromRegistry(INDEX &iMajor, INDEX &iMinor, char &chLetter) {
  CFileVersion fvInstalled;
  {
    const CString strValue = sysReadRegistryString(g_strDirectXVersionValue);
    // On this return the caller's three outputs have not been written.
    if (!ParseVersion(strValue, fvInstalled)) return INS_E_FAIL;
  }
  iMajor = 0;
  iMinor = 0;
  chLetter = ' ';
  for (const ReleaseRow &row : g_aReleases) {
    if (insCompareFileVersions(fvInstalled, row.rr_fvAtLeast) < 0) continue;
    iMajor = row.rr_iMajor;
    iMinor = row.rr_iMinor;
    chLetter = row.rr_chLetter;
  }
  return INS_S_OK;
}

ULONG insGetDirectXVersion(ULONG &ulVersion, char *strVersion, INDEX ctCapacity) {
  ulVersion = 0;
  // Cleared before the lookup, so a failure leaves an empty text and the number 0.
  if (ctCapacity > 0) strVersion[0] = 0;
  INDEX iMajor = 0;
  INDEX iMinor = 0;
  char chLetter = ' ';
  if (insGetDXVersionFromRegistry(iMajor, iMinor, chLetter) != INS_S_OK) return INS_E_FAIL;
  if (chLetter >= 'A' && chLetter <= 'Z') chLetter = char(chLetter - 'A' + 'a');

  // For 8.1a this is (8 * 256 + 1) * 256 + 1 = 524545, or 0x00080101.
  ulVersion = ((ULONG(iMajor) * 256 + ULONG(iMinor)) * 256) + LetterValue(chLetter);
  if (ctCapacity > 0) {
    if (chLetter == ' ') {
      std::snprintf(strVersion, size_t(ctCapacity), "%d.%d", iMajor, iMinor);
    } else {
      // A short buffer cuts the text without an error: with a capacity of 4, "9.0c" becomes "9.0"
      // and the result is still INS_S_OK.
      std::snprintf(strVersion, size_t(ctCapacity), "%d.%d%c", iMajor, iMinor, chLetter);
    }
  }
  return INS_S_OK;
}
