#pragma once
// The layout keys of the splash page's buttons, read apart from the page: how many buttons there are, the
// box of one, and where its caption sits.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/core/NodeAlign.h"

class CInstallerDialog;

// The name of button i: "Button00", "Button01", ... (two digits at least).
CString insSplashButtonName(INDEX iButton);
// The buttons are the consecutive ones from "Button00" whose page key ".Label" is not empty.
INDEX insCountSplashButtons(const CInstallerDialog &dlg);
// "left,top,right,bottom" in units from the page's top left corner; the parts that are missing or do not
// scan keep 0, 0, 100 and 20 (scanning stops at the first part that does not scan).
void insScanSplashBox(const CString &strBox, SLONG aslBox[4]);
// "Left" and "Right", "Top" and "Bottom" in any case; anything else centres.
GNodeAlignH insSplashAlignH(const CString &strValue);
GNodeAlignV insSplashAlignV(const CString &strValue);
