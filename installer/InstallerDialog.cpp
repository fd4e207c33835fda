#include "installer/InstallerDialog.h"

#include "core/base/CodeGuard.h"
#include "core/meta/Registration.h"
#include "installer/InstallerInstance.h"

MD_MODULE("Installer");

// Only the page classes derived from it are ever created.
MD_BEGIN_CLASS(CInstallerDialog, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();

void CInstallerDialog::Run() {
  dlg_iResult = IDR_NONE;
  // A page runs modally in the dialog it is; without one nothing could ever leave a result, and the loop
  // would run the page again for ever. It ends as cancelled instead.
  DBG_CODEGUARD_ONCE();
  dlg_iResult = IDR_CANCELLED;
  Close();
}

void CInstallerDialog::CreateHost() {
  dlg_bHostCreated = TRUE;
  OnHostCreated();
}

void CInstallerDialog::Close() {
  if (!dlg_bHostCreated) return;
  OnHostDestroying();
  dlg_bHostCreated = FALSE;
}

CString CInstallerDialog::GetKey(const CString &strKey) const {
  if (dlg_pinInstance == nullptr) return CString();
  return dlg_pinInstance->GetVariable(dlg_strName + "." + strKey);
}

void CInstallerDialog::SetKey(const CString &strKey, const CString &strValue) {
  if (dlg_pinInstance == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  dlg_pinInstance->SetVariable(dlg_strName + "." + strKey, strValue);
}

BOOL CInstallerDialog::LookUpKey(const CString &strKey, CString &strValue, CString &strName) const {
  if (dlg_pinInstance == nullptr) return FALSE;
  const CString strPageName = dlg_strName + "." + strKey;
  const CString strPageValue = dlg_pinInstance->GetVariable(strPageName);
  if (!strPageValue.IsEmpty()) {
    strValue = strPageValue;
    strName = strPageName;
    return TRUE;
  }
  const CString strGlobalValue = dlg_pinInstance->GetVariable(strKey);
  if (strGlobalValue.IsEmpty()) return FALSE;
  strValue = strGlobalValue;
  strName = strKey;
  return TRUE;
}
