#pragma once
// CInsDlgLicense: the licence agreement page. The agreement's text fills a bordered, scrolling box; below it
// two choices answer it, "I accept" and "I do not accept", of which one stands pushed. The page key
// "Accepted" holds the answer ("1" accepted, "0" declined) and is the page's only state: Next stays locked
// unless it is "1", when the page is built and after every change, so a visit after Back shows the answer
// given before.
//
// Keys: "LicenseFile" (the text file, relative to the root; the current language's variant is read when
// there is one) and "Accepted".
//
// A licence file that cannot be read does not end the installer: the box shows what went wrong, the accept
// choice is disabled and Next stays locked, so the user can only go back or cancel.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "installer/pages/Frame.h"

class IBaseControl;

class CInsDlgLicense : public CInsDlgCommon {
  MD_DECLARE_CLASS(CInsDlgLicense)
public:
  BOOL BuildControls() override;
  // The choices' handler ("Execute event"): the answer into "Accepted", and Next's lock after it.
  INDEX OnChoice(CGuiObject *pgoSender);
  // The agreement's text into the box; FALSE when it could not be read (the box then shows why).
  BOOL LoadLicenseText(const CString &strFile);
  // Shows the answer of "Accepted" on the choices and locks Next unless an agreement that could be read
  // is accepted.
  void UpdateChoice();

  IBaseControl *dlg_pibcLicenseText = nullptr; // the controls belong to the host
  IBaseControl *dlg_pibcAccept = nullptr;
  IBaseControl *dlg_pibcDecline = nullptr;
  BOOL dlg_bTextLoaded = FALSE;
};
