#include "installer/pages/LicencePage.h"

#include "core/base/Translate.h"
#include "core/meta/Registration.h"
#include "gui/augments/BackgroundAugment.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/RadioControl.h"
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

  // The two answers, accept above decline, each standing for its value of "Accepted".
  const SLONG aslRadio[4] = {40, GLUED - 40, GLUED - 40, GLUED - 10};
  IRadioControl *pirc = IRadioControl::Create(guiGetNodeInterface(GetHost()), guiRectFromLegacyValues(aslRadio), IDENT());
  dlg_pibcRadio = pirc;
  if (pirc != nullptr) {
    pirc->AddItem(strTranslate("VODOInstaller.AcceptLicense=I &accept the terms in the license agreement"), 1, IDENT());
    pirc->AddItem(strTranslate("VODOInstaller.DeclineLicense=I &do not accept the terms in the license agreement"), 0,
                  IDENT());
    CreateSimpleEvent(pirc, IDENT("Message.SelectionChanged"),
                      static_cast<FDialogMethod>(&CInsDlgLicense::OnSelectionChanged));
  }

  dlg_bTextLoaded = LoadLicenseText(GetKey("LicenseFile"));
  // An agreement that could not be read cannot be accepted; no answer yet is no acceptance.
  CRadioControl *prc = guiGetRadioControl(pirc);
  if (!dlg_bTextLoaded && prc != nullptr && prc->rc_ariItems.Count() > 0) {
    if (IRadioButton *pirb = prc->rc_ariItems[0].ri_hrbButton.Get()) guiDisableNode(pirb->GetNode());
  }
  const BOOL bAccepted = GetKey("Accepted").EqualsNoCase("1") && dlg_bTextLoaded;
  SetKey("Accepted", bAccepted ? "1" : "0");
  // Selecting may already run the handler, which writes the same answer back.
  if (pirc != nullptr) pirc->Select(pirc->FindItemByValue(bAccepted ? 1 : 0));
  UpdateNext();
  return TRUE;
}

INDEX CInsDlgLicense::OnSelectionChanged(CGuiObject *) {
  IRadioControl *pirc = static_cast<IRadioControl *>(dlg_pibcRadio);
  CRadioControl *prc = guiGetRadioControl(pirc);
  if (prc == nullptr) return TRUE;
  const INDEX iItem = prc->FindItem(prc->rc_idSelected);
  const BOOL bAccept = iItem >= 0 && prc->rc_ariItems[iItem].ri_iValue == 1;
  if (bAccept && !dlg_bTextLoaded) {
    // The arrow keys reach a disabled button too: an agreement nobody could read is never accepted.
    pirc->Select(pirc->FindItemByValue(0));
    return TRUE;
  }
  // No selection at all is no acceptance either.
  SetKey("Accepted", bAccept ? "1" : "0");
  UpdateNext();
  return TRUE;
}

BOOL CInsDlgLicense::LoadLicenseText(const CString &strFile) {
  CString strText;
  const BOOL bLoaded = insLoadLicenceText(strFile, strText);
  guiControlSetCaption(dlg_pibcLicenseText, strText);
  return bLoaded;
}

void CInsDlgLicense::UpdateNext() {
  if (dlg_bTextLoaded && GetKey("Accepted").EqualsNoCase("1")) {
    UnlockNext();
  } else {
    LockNext();
  }
}
