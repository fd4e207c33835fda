/*
 * Reads the splash page's button keys into names, a count, boxes and alignments; the name built
 * here is the prefix under which a button's other keys are found.
 */
#include "installer/pages/SplashButtons.h"

#include "core/base/Formatter.h"
#include "installer/InstallerDialog.h"

CString insSplashButtonName(INDEX iButton) { return strPrintF("Button%1", fmtSpec(iButton, "02")); }

INDEX insCountSplashButtons(const CInstallerDialog &dlg) {
  // The first missing label ends the count: with labels for Button00, Button01 and Button03 it is
  // 2.
  INDEX ctButtons = 0;
  while (!dlg.GetKey(insSplashButtonName(ctButtons) + ".Label").IsEmpty()) ctButtons++;
  return ctButtons;
}

void insScanSplashBox(const CString &strBox, SLONG aslBox[4]) {
  // Defaults go in before the scan: "10,20" gives 10, 20, 100, 20.
  aslBox[0] = 0;
  aslBox[1] = 0;
  aslBox[2] = 100;
  aslBox[3] = 20;
  strScanF(strBox, "%1,%2,%3,%4", &aslBox[0], &aslBox[1], &aslBox[2], &aslBox[3]);
}

GNodeAlignH insSplashAlignH(const CString &strValue) {
  if (strValue.EqualsNoCase("Left")) return GNAH_LEFT;
  if (strValue.EqualsNoCase("Right")) return GNAH_RIGHT;
  return GNAH_CENTER;
}

GNodeAlignV insSplashAlignV(const CString &strValue) {
  if (strValue.EqualsNoCase("Top")) return GNAV_TOP;
  if (strValue.EqualsNoCase("Bottom")) return GNAV_BOTTOM;
  return GNAV_CENTER;
}
