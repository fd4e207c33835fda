#pragma once
// CInsDlgLicense: the licence agreement page. The agreement's text fills a bordered, scrolling box; below it
// a radio control answers it, "I accept" (value 1) above "I do not accept" (value 0). The page key
// "Accepted" holds the answer ("1" accepted, "0" declined) and is the page's only state: the radio shows it,
// and Next stays locked unless it is "1", when the page is built and after every change, so a visit after
// Back shows the answer given before.
//
// Keys: "LicenseFile" (the text file, relative to the root; the current language's variant is read when
// there is one) and "Accepted".
//
// A licence file that cannot be read does not end the installer: the box shows what went wrong, the accept
// choice is disabled (and refused if the keys reach it) and Next stays locked, so the user can only go back
// or cancel.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "installer/pages/Frame.h"

class IBaseControl;

class CInsDlgLicense : public CInsDlgCommon {
  MD_DECLARE_CLASS(CInsDlgLicense)
public:
  BOOL BuildControls() override;
  // The radio control's "Message.SelectionChanged": the answer into "Accepted", and Next's lock after it.
  INDEX OnSelectionChanged(CGuiObject *pgoSender);
  // The agreement's text into the box; FALSE when it could not be read (the box then shows why).
  BOOL LoadLicenseText(const CString &strFile);
  // Locks Next unless an agreement that could be read is accepted.
  void UpdateNext();

  IBaseControl *dlg_pibcLicenseText = nullptr; // the controls belong to the host
  IBaseControl *dlg_pibcRadio = nullptr;
  BOOL dlg_bTextLoaded = FALSE;
};
