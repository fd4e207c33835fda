/*
 * Sends each question through one shared function pointer: insShowMessageBox calls the box that
 * insSetMessageBox stored last, at first the GUI's.
 */
#include "installer/InstallerMessageBox.h"

#include "core/base/Console.h"
#include "gui/dialogs/MessageBox.h"
#include "installer/InstallActions.h"

namespace {

// The GUI's basic message box, modal under the work panel.
INDEX ShowGuiMessageBox(const CString &strCaption, const CString &strText, IDENT idIcon,
                        const CStaticStackArray<CString> &astrButtons, INDEX iEnter, INDEX iEscape) {
  return guiShowMessageBox(strCaption, strText, idIcon, astrButtons, iEnter, iEscape);
}

FInstallerMessageBox g_pfMessageBox = &ShowGuiMessageBox;

} // namespace

INDEX insShowMessageBox(const CString &strCaption, const CString &strText, IDENT idIcon,
                        const CStaticStackArray<CString> &astrButtons, INDEX iEnter, INDEX iEscape) {
  if (g_pfMessageBox == nullptr) {
    conWarning("No message box to ask with; the question goes unanswered:\n%1\n", strText);
    return -1;
  }
  // Only the text goes through insUserText; the caption and button labels reach the box as the
  // caller passed them.
  return g_pfMessageBox(strCaption, insUserText(strText), idIcon, astrButtons, iEnter, iEscape);
}

FInstallerMessageBox insSetMessageBox(FInstallerMessageBox pfMessageBox) {
  // Read before the overwrite, so that a caller can hand the result back later and restore the
  // earlier box, null included.
  const FInstallerMessageBox pfOld = g_pfMessageBox;
  g_pfMessageBox = pfMessageBox;
  return pfOld;
}
