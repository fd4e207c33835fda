#include "installer/InstallerDialog.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/meta/Registration.h"
#include "engine/gfx/Font.h"
#include "gui/augments/AcceleratorAugment.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/augments/ModalAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/core/SkinPreferences.h"
#include "gui/core/SkinRegistries.h"
#include "gui/dialogs/WorkPanel.h"
#include "installer/InstallerInstance.h"

#include <cstdlib>
#include <cstring>

MD_MODULE("Installer");

// Only the page classes derived from it are ever created.
MD_BEGIN_CLASS(CInstallerDialog, CDialog, 1, MDO_ABSTRACT)
MD_END_CLASS();

namespace {

// A font drawn from a key is set 10 units tighter than its file says.
constexpr FLOAT KEY_FONT_CHAR_SPACING = -10.0f;

// One line that says which key named which file and why it did not load: the stream only says that it could
// not open a file, and a file missing from the configuration is by far the likeliest cause.
void LogLoadFailure(const char *strWhat, const CString &strFile, const CString &strKey, const CException &ex) {
  const CString strReason = filFileExists(strFile) ? CString(ex.GetMessage()) : CString("there is no such file.");
  conError("The %1 \"%2\" that \"%3\" names cannot be loaded: %4\n", strWhat, strFile, strKey, strReason);
}

} // namespace

BOOL CInstallerDialog::BuildControls() {
  DisableAutoDestruct();
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) {
    DBG_CODEGUARD_ONCE();
    return FALSE;
  }
  IActivationAugment *piaa = IActivationAugment::Attach(pgnHost);
  if (piaa != nullptr) piaa->JoinGroup(IDENT("ActivationGroup.ActiveHolder"), TRUE);
  if (IAcceleratorAugment::Find(pgnHost) == nullptr) IAcceleratorAugment::Attach(pgnHost);
  return TRUE;
}

BOOL CInstallerDialog::OnAccept() {
  CGuiNode *pgnFocused = guiGetFocusedControl();
  CBaseControl *pbc = guiIsOfClass(pgnFocused, CBaseControl::mdGetStaticType()) ? static_cast<CBaseControl *>(pgnFocused)
                                                                                 : nullptr;
  // The exact type: a check box or a radio button is no button here.
  if (pbc != nullptr && strcmp(pbc->GetControlIdent().ConstData(), "Control.Button") == 0) guiExecuteControl(pbc);
  return TRUE;
}

BOOL CInstallerDialog::Cancel() {
  dlg_iResult = IDR_CANCELLED;
  if (GetHost() != nullptr && IsModal()) EndModal();
  return TRUE;
}

BOOL CInstallerDialog::OnAllowClose() {
  OnReject();
  return FALSE;
}

void CInstallerDialog::Run() {
  dlg_iResult = IDR_NONE;
  if (GetHost() == nullptr) {
    // Without a host nothing could ever leave a result, and the loop would run the page again for ever.
    DBG_CODEGUARD_ONCE();
    dlg_iResult = IDR_CANCELLED;
    return;
  }
  Activate();
  dlg_iRunDepth = guiGetModalDepth() + 1;
  DoModal();
  dlg_iRunDepth = -1;
  DestroyHost();
}

BOOL CInstallerDialog::OnIdle() {
  // A message box or another dialog over the page empties the page's activation group; when it is gone
  // nothing gives the group back to the page, and its key commands would stay disconnected.
  if (dlg_iRunDepth < 0 || guiGetModalDepth() != dlg_iRunDepth) return FALSE;
  CGuiNode *pgnHost = GetHost();
  IActivationAugment *piaa = pgnHost != nullptr ? IActivationAugment::Find(pgnHost) : nullptr;
  if (piaa != nullptr && !piaa->IsActive(IDENT())) Activate();
  return FALSE;
}

void CInstallerDialog::CreateHost() {
  const CGNodeRect rcFill{CGNCFixed(0), CGNCFixed(0), CGNCGlued(0), CGNCGlued(0)};
  IWorkPanel *piwp = guiGetWorkPanel();
  Create(rcFill, "", IDENT(), INS_PAGE_HOST_FLAGS, IDENT("Control.Holder"), piwp != nullptr ? piwp->GetNode() : nullptr);
  OnHostCreated();
}

void CInstallerDialog::Close() { DestroyHost(); }

void CInstallerDialog::DestroyHost() {
  if (GetHost() == nullptr) return;
  OnHostDestroying();
  // The page decided its result already; taking its host away is no rejection.
  dlg_pdi->di_ulFlags |= DIF_QUIETCLOSE;
  Destroy();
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

IDENT CInstallerDialog::GetImage(const CString &strKey) const {
  CString strValue, strName;
  if (!LookUpKey(strKey, strValue, strName)) return IDENT();
  const IDENT idImage(strName);
  if (guiFindIcon(idImage) != nullptr) return idImage;
  const INDEX iComma = strFindChar(strValue, ',');
  CString strFile = iComma < 0 ? strValue : strLeft(strValue, iComma);
  strFile.TrimSpaces();
  INDEX iWidth = 0, iHeight = 0;
  if (iComma >= 0) strScanF(strMid(strValue, iComma, strValue.Length()), ",%1x%2", &iWidth, &iHeight);
  try {
    guiRegisterIcon(idImage, strFile, 0, 0, iWidth, iHeight);
  } catch (const CException &ex) {
    LogLoadFailure("picture", strFile, strName, ex);
  }
  return idImage;
}

IDENT CInstallerDialog::GetFont(const CString &strKey) const {
  CString strValue, strName;
  if (!LookUpKey(strKey, strValue, strName)) return IDENT();
  const IDENT idFont(strName);
  if (guiGetFont(idFont) != nullptr) return idFont;
  try {
    CFontInstance *pfi = guiRegisterFont(idFont, strValue);
    if (pfi != nullptr) pfi->fi_fCharFixSpacing = KEY_FONT_CHAR_SPACING;
  } catch (const CException &ex) {
    LogLoadFailure("font", strValue, strName, ex);
  }
  return idFont;
}

BOOL insScanColor(const CString &strValue, COLOR &col) {
  if (!strHasPrefix(strToLower(strValue), "0x")) return FALSE;
  const char *strDigits = strValue.ConstData() + 2;
  const INDEX ctDigits = strlen(strDigits);
  if (ctDigits == 0 || ctDigits > 8 || strFindFirstNotOf(strDigits, "0123456789abcdefABCDEF") >= 0) return FALSE;
  col = COLOR(std::strtoul(strDigits, nullptr, 16));
  // Colours carry their opacity in the top byte; a value written as 0xRRGGBB means an opaque colour, not an
  // invisible one.
  if (ctDigits <= 6) col |= 0xFF000000;
  return TRUE;
}

IDENT CInstallerDialog::GetColor(const CString &strKey) const {
  CString strValue, strName;
  if (!LookUpKey(strKey, strValue, strName)) return IDENT();
  if (!strHasPrefix(strToLower(strValue), "0x")) return IDENT(strValue);
  COLOR col = 0xFF000000;
  if (!insScanColor(strValue, col)) conWarning("Colour '%1' of %2 is no hexadecimal colour; black is used\n", strValue, strName);
  const IDENT idColor(strName);
  guiRegisterColor(idColor, col);
  return idColor;
}
