#include "installer/pages/SplashPage.h"

#include "core/meta/Registration.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/ImageControl.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/FlatControlApi.h"
#include "installer/InstallerInstance.h"
#include "installer/pages/SimpleButton.h"
#include "installer/pages/SplashButtons.h"

MD_MODULE("Installer");

MD_BEGIN_CLASS(CInsDlgSplash, CInstallerDialog, 1, MDO_CREATABLE)
MD_END_CLASS();

BOOL CInsDlgSplash::BuildControls() {
  if (!CInstallerDialog::BuildControls()) return FALSE;
  CGuiNode *pgnHost = GetHost();
  CreateCommandHandler(IDENT("CommandHandler.InsDlgSplash"));
  RegisterCommand("Command.SplashButton", "", &CInsDlgSplash::ExecuteButton, &CInsDlgSplash::IsButtonEnabled);

  IHolderControl *pihc = guiCreateHolderControl(pgnHost, CGNodeRect(CGNCFixed(0), CGNCFixed(0), CGNCGlued(0), CGNCGlued(0)), IDENT());
  if (pihc == nullptr) return FALSE;
  // The picture lies behind the buttons at its own size from the page's top left corner: an image control at
  // the back of the holder, since a holder paints no picture of its own.
  const IDENT idBackground = GetImage("BackgroundImage");
  if (idBackground != IDENT()) {
    IImageControl *piic = CImageControl::Create(pihc->GetNode(), CGNodeRect(CGNCFixed(0), CGNCFixed(0), CGNCGlued(0), CGNCGlued(0)), IDENT());
    if (piic != nullptr) IImageControl::SetImage(piic, idBackground);
  }

  const IDENT idNormal = GetColor("Buttons.Color.Normal");
  const IDENT idGrayed = GetColor("Buttons.Color.Grayed");
  const IDENT idHovered = GetColor("Buttons.Color.Hovered");
  const IDENT idFont = GetFont("Buttons.Font");

  const INDEX ctButtons = insCountSplashButtons(*this);
  for (INDEX i = 0; i < ctButtons; i++) {
    const CString strButton = insSplashButtonName(i);
    SLONG aslBox[4];
    insScanSplashBox(GetKey(strButton + ".Box"), aslBox);
    ISimpleButton *pisb = insCreateSimpleButton(pihc->GetNode(), CGNodeRect(aslBox[0], aslBox[1], aslBox[2], aslBox[3]), IDENT());
    if (pisb == nullptr) continue;
    guiControlSetCaption(pisb, GetKey(strButton + ".Label"));
    // A colour or font that is set nowhere leaves the button's own.
    if (idNormal != IDENT()) pisb->SetNormalColor(idNormal);
    if (idGrayed != IDENT()) pisb->SetGrayedColor(idGrayed);
    if (idHovered != IDENT()) pisb->SetHoveredColor(idHovered);
    if (idFont != IDENT()) guiControlSetFont(pisb, idFont);
    if (ICaptionAugment *pica = ICaptionAugment::Find(pisb->GetNode())) {
      CGNodeAlign gna;
      gna.gna_gnah = insSplashAlignH(GetKey(strButton + ".HAlign"));
      gna.gna_gnav = insSplashAlignV(GetKey(strButton + ".VAlign"));
      pica->SetAlignment(gna);
    }
    CCmdArgList cal;
    cal.cal_avarVariants.Push(CVariant::FromString(dlg_strName + "." + strButton));
    pisb->SetCommand(IDENT("Command.SplashButton"), cal);
  }
  return TRUE;
}

CString CInsDlgSplash::GetButtonAction() {
  const CString strButton = guiGetCmdArgString(0);
  guiCmdArgsOK();
  CInstallerInstance *pin = insGetInstallerInstance();
  if (pin == nullptr || strButton.IsEmpty()) return CString();
  return pin->GetVariable(strButton + ".Action");
}

INDEX CInsDlgSplash::ExecuteButton(void *) {
  CInstallerInstance *pin = insGetInstallerInstance();
  if (pin != nullptr) pin->TryExecuteAction(GetButtonAction(), FALSE);
  return TRUE;
}

INDEX CInsDlgSplash::IsButtonEnabled(void *) {
  CInstallerInstance *pin = insGetInstallerInstance();
  if (pin == nullptr) return 0;
  // A section without a condition (-1) is as accessible as one whose condition holds; the command layer
  // takes only 1 for an accessible command.
  return pin->EvaluateCondition(GetButtonAction()) != 0 ? 1 : 0;
}
