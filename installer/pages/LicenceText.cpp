/*
 * Fetches the licence text for the current language, or builds a translated failure message to
 * show in its place, with the bare error going to the console.
 */
#include "installer/pages/LicenceText.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/Translate.h"
#include "core/io/LocaleTables.h"

BOOL insLoadLicenceText(const CString &strFileName, CString &strText) {
  CString strError;
  if (strFileName.IsEmpty()) {
    strError = strTranslate("VODOInstaller.LicenseNoFile=No license file is given.");
  } else {
    const CString strLocalized = strLocalizeFileName(strFileName);
    try {
      // Loaded into a local first, so a LoadText that throws leaves strText alone until the
      // failure message below fills it.
      CString strLoaded;
      strLoaded.LoadText(strLocalized);
      strText = strLoaded;
      return TRUE;
    } catch (const CException &ex) {
      strError = ex.GetMessage();
    }
  }
  conError("%1\n", strError);
  strText = strPrintF(strTranslate("VODOInstaller.LicenseUnreadable=The license agreement could not be read.\n\n%1"),
                      strError);
  return FALSE;
}
