#include "installer/pages/LicencePage.h"

#include "core/base/Translate.h"
#include "core/meta/Registration.h"
#include "gui/augments/BackgroundAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/ButtonControl.h"
#include "gui/core/Decorators.h"
#include "gui/core/NodeInterface.h"
#include "installer/pages/LicenceText.h"

MD_MODULE("Installer");

MD_BEGIN_CLASS(CInsDlgLicense, CInsDlgCommon, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

constexpr SLONG GLUED = 300000; // a legacy value above 200000 is glued at 300000 minus it from the far edge

} // namespace

BOOL CInsDlgLicense::BuildControls() {
  if (!CInsDlgCommon::BuildControls()) return FALSE;

  const SLONG aslText[4] = {35, 10, GLUED - 35, GLUED - 50};
  dlg_pibcLicenseText = CreateControl(IDENT("Control.Label"), aslText, IDENT());
  CBaseControl *pbcText = guiGetControl(dlg_pibcLicenseText);
  if (pbcText != nullptr) {
    pbcText->SetCaption("\n\n<no license text>\n\n");
    if (ICaptionAugment *pica = ICaptionAugment::Find(pbcText)) {
      pica->SetTextFlag4(TRUE);
      pica->SetTextFlag16(TRUE);
      pica->SetAdjustLogical(TRUE);
      pica->SetMargin(Box2l{2, 2, 2, 2});
      pica->SetAlignment(CGNodeAlign{GNAH_LEFT, GNAV_TOP});
    }
    IGuiNode *pin = guiGetNodeInterface(pbcText);
    IBorderDecorator::Attach(pin, IDENT("3DInBorder"), FALSE, IDENT());
    IScrollDecorator::Attach(pin, SB_ONDEMAND, SB_ONDEMAND, IDENT());
    IBorderDecorator::Attach(pin, IDENT("Border.TextBox"), FALSE, IDENT());
    IBackgroundAugment *piba = guiFindBackgroundAugment(pbcText);
    if (piba == nullptr) piba = guiAttachBackgroundAugment(pbcText);
    if (piba != nullptr) IBackgroundAugment::SetColor(piba, IDENT("Color.White"));
  }

  // The two answers, accept above decline, where the page's choice of two stands; the page decides which
  // one stands pushed.
  const FDialogMethod pfChoice = static_cast<FDialogMethod>(&CInsDlgLicense::OnChoice);
  const SLONG aslAccept[4] = {40, GLUED - 40, GLUED - 40, GLUED - 26};
  dlg_pibcAccept = CreateControlEx("Control.Button_Push", "", aslAccept,
                                   strTranslate("VODOInstaller.AcceptLicense=I &accept the terms in the license agreement"),
                                   "Execute event", pfChoice);
  const SLONG aslDecline[4] = {40, GLUED - 24, GLUED - 40, GLUED - 10};
  dlg_pibcDecline = CreateControlEx(
      "Control.Button_Push", "", aslDecline,
      strTranslate("VODOInstaller.DeclineLicense=I &do not accept the terms in the license agreement"), "Execute event",
      pfChoice);
  guiButtonSetManualPush(dlg_pibcAccept, TRUE);
  guiButtonSetManualPush(dlg_pibcDecline, TRUE);

  dlg_bTextLoaded = LoadLicenseText(GetKey("LicenseFile"));
  // An agreement that could not be read cannot be accepted; no answer yet is no acceptance.
  if (!dlg_bTextLoaded && dlg_pibcAccept != nullptr) guiDisableNode(dlg_pibcAccept->GetNode());
  SetKey("Accepted", GetKey("Accepted").EqualsNoCase("1") && dlg_bTextLoaded ? "1" : "0");
  UpdateChoice();
  return TRUE;
}

INDEX CInsDlgLicense::OnChoice(CGuiObject *pgoSender) {
  const BOOL bAccept = pgoSender != nullptr && pgoSender == guiGetControl(dlg_pibcAccept);
  const BOOL bDecline = pgoSender != nullptr && pgoSender == guiGetControl(dlg_pibcDecline);
  if (!bAccept && !bDecline) return TRUE;
  SetKey("Accepted", bAccept && dlg_bTextLoaded ? "1" : "0");
  UpdateChoice();
  return TRUE;
}

BOOL CInsDlgLicense::LoadLicenseText(const CString &strFile) {
  CString strText;
  const BOOL bLoaded = insLoadLicenceText(strFile, strText);
  guiControlSetCaption(dlg_pibcLicenseText, strText);
  return bLoaded;
}

void CInsDlgLicense::UpdateChoice() {
  const BOOL bAccepted = dlg_bTextLoaded && GetKey("Accepted").EqualsNoCase("1");
  if (dlg_pibcAccept != nullptr && dlg_pibcDecline != nullptr) {
    if (bAccepted) {
      guiButtonPush(dlg_pibcAccept);
      guiButtonRelease(dlg_pibcDecline);
    } else {
      guiButtonRelease(dlg_pibcAccept);
      guiButtonPush(dlg_pibcDecline);
    }
  }
  if (bAccepted) {
    UnlockNext();
  } else {
    LockNext();
  }
}
