/*
 * Looks up the names and translated labels of the basic menu controls in two parallel tables
 * indexed by control code; a code outside them gives an empty string.
 */
#include "core/platform/InputDevice.h"

#include "core/base/Translate.h"

namespace {

const char *const astrBasicNames[INP_BASIC_CONTROLS] = {
    "None",       "Enter", "Back", "Arrow Left", "Arrow Right", "Arrow Up",
    "Arrow Down", "Menu",  "F1",   "F2",         "F3",          "F4",
};

// Code 0 has no label; its null entry keeps the later ones lined up with astrBasicNames.
const char *const astrBasicLabels[INP_BASIC_CONTROLS] = {
    nullptr,
    "VODOInput.BasicControlOk=Ok",
    "VODOInput.BasicControlBack=Back",
    "VODOInput.BasicControlLeft=Left",
    "VODOInput.BasicControlRight=Right",
    "VODOInput.BasicControlUp=Up",
    "VODOInput.BasicControlDown=Down",
    "VODOInput.BasicControlMenu=Menu",
    "VODOInput.BasicControlF1=Function 1",
    "VODOInput.BasicControlF2=Function 2",
    "VODOInput.BasicControlF3=Function 3",
    "VODOInput.BasicControlF4=Function 4",
};

} // namespace

CString inpGetBasicControlName(INDEX iControl) {
  if (iControl < 0 || iControl >= INP_BASIC_CONTROLS) return "";
  return astrBasicNames[iControl];
}

CString inpGetBasicControlLabel(INDEX iControl) {
  // The range starts at 1, so the null entry never reaches strTranslate.
  if (iControl < 1 || iControl >= INP_BASIC_CONTROLS) return "";
  return strTranslate(astrBasicLabels[iControl]);
}
