#include "installer/InstallerMessageBox.h"

#include "core/base/Console.h"

namespace {

FInstallerMessageBox g_pfMessageBox = nullptr;

} // namespace

INDEX insShowMessageBox(const CString &strCaption, const CString &strText, IDENT idIcon,
                        const CStaticStackArray<CString> &astrButtons, INDEX iEnter, INDEX iEscape) {
  if (g_pfMessageBox == nullptr) {
    conWarning("No message box to ask with; the question goes unanswered:\n%1\n", strText);
    return -1;
  }
  return g_pfMessageBox(strCaption, strText, idIcon, astrButtons, iEnter, iEscape);
}

FInstallerMessageBox insSetMessageBox(FInstallerMessageBox pfMessageBox) {
  const FInstallerMessageBox pfOld = g_pfMessageBox;
  g_pfMessageBox = pfMessageBox;
  return pfOld;
}
