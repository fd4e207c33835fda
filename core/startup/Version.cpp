/*
 * Turns a version record into its one-line text and back. Parsing cuts off the prefix and the
 * final "$", then takes the fields from the left; each cut leaves its ";" at the front for the
 * next step to check and remove. At the end the record is printed again and must equal the input,
 * so the parser and the printer have to change together.
 */
#include "core/startup/Version.h"

#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"

#include <cstring>

namespace {

constexpr const char *VER_CORE = "$Version: Telmora Kel 2; 2.064.00:57831; 2005-PATCH-2-064-inc$";
constexpr const char *VER_PREFIX = "$Version:";

[[noreturn]] void ThrowFormatError() { errThrowF(strTranslate("VODOVersion.FormatError=Version format error.")); }

// Removes the text before the first ";" of the rest (which must stand at index 1 or later) and returns it
// trimmed; the ";" stays.
CString ExtractField(CString &strRest) {
  const INDEX iSemicolon = strFindChar(strRest, ';');
  // Index 0 is refused too: a ";" right after the prefix fails, while a single space before it
  // gives an empty name.
  if (iSemicolon < 1) ThrowFormatError();
  CString strField = strExtractLeft(strRest, iSemicolon);
  strField.TrimSpaces();
  return strField;
}

void RemoveSemicolon(CString &strRest) {
  if (strRest.GetChar(0) != ';') ThrowFormatError();
  strRest.DeleteChar(0);
}

} // namespace

CString verToString(const CVersion &ver) {
  return strPrintF("$%1: %2; %3.%4.%5:%6; %7$", "Version", ver.ver_strName, ver.ver_iMajor,
                   fmtSpec(ver.ver_iMinor, "03"), fmtSpec(ver.ver_iRelease, "02"), ver.ver_iRevision,
                   ver.ver_strDescription);
}

CVersion verFromString(const char *strText) {
  CString strRest = strText;
  const INDEX ctPrefix = strLen(VER_PREFIX);
  if (strRest.Length() < ctPrefix + 1) ThrowFormatError();
  if (!strHasPrefix(strRest, VER_PREFIX)) ThrowFormatError();
  if (strRest.GetChar(strRest.Length() - 1) != '$') ThrowFormatError();
  strRest.TrimLeft(ctPrefix);
  strRest.TrimRight(1);

  CVersion ver;
  ver.ver_strName = ExtractField(strRest);
  RemoveSemicolon(strRest);
  const CString strNumbers = ExtractField(strRest);
  // The numbers start at -1, so one that the scan leaves unset fails its range check below.
  strScanF(strNumbers, "%1.%2.%3:%4", &ver.ver_iMajor, &ver.ver_iMinor, &ver.ver_iRelease, &ver.ver_iRevision);
  if (ver.ver_iMajor < 1) ThrowFormatError();
  if (ver.ver_iMinor < 1 || ver.ver_iMinor > 999) ThrowFormatError();
  if (ver.ver_iRelease < 0 || ver.ver_iRelease > 99) ThrowFormatError();
  if (ver.ver_iRevision < 0) ThrowFormatError();
  RemoveSemicolon(strRest);
  ver.ver_strDescription = strRest;
  ver.ver_strDescription.TrimSpaces();

  // Leading zeros and spacing must be those of the printed form.
  if (std::strcmp(verToString(ver), strText) != 0) ThrowFormatError();
  return ver;
}

const CVersion &corGetCoreVersion() {
  // Parsed on the first call only; later calls return the same record.
  static const CVersion s_ver = verFromString(VER_CORE);
  return s_ver;
}
