#include "installer/pages/Frame.h"

#include "core/base/CodeGuard.h"
#include "core/meta/Registration.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/CheckBoxControl.h"
#include "gui/controls/RadioControl.h"
#include "core/base/Formatter.h"
#include "gui/core/Decorators.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/RootNode.h"
#include "installer/InstallerInstance.h"

MD_MODULE("Installer");

MD_BEGIN_CLASS(CInsDlgCommon, CInsDlgWizard, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CInsDlgLogo, CInsDlgWizard, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CInsDlgCheckBoxes, CInsDlgCommon, 1, MDO_CREATABLE)
MD_END_CLASS();
MD_BEGIN_CLASS(CInsDlgRadioChoice, CInsDlgLogo, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

constexpr SLONG HEADER_HEIGHT = 60;
constexpr SLONG SMALL_LOGO_WIDTH = 100;
constexpr SLONG LARGE_LOGO_WIDTH = 163;
constexpr INDEX MAX_RADIO_CHOICES = 10;
constexpr SLONG RADIO_ROW_HEIGHT = 15;
constexpr SLONG RADIO_MARGIN = 10; // between the radio buttons and the button strip

CGNodeRect Rect(const CGNodeCoord &gncLeft, const CGNodeCoord &gncTop, const CGNodeCoord &gncRight,
                const CGNodeCoord &gncBottom) {
  return CGNodeRect{gncLeft, gncTop, gncRight, gncBottom};
}

CString Expanded(const CInstallerDialog &id, const char *strKey) {
  const CString strText = id.GetKey(strKey);
  return id.dlg_pinInstance != nullptr ? id.dlg_pinInstance->ExpandVariables(strText) : strText;
}

// An image control showing the icon.
IBaseControl *CreateImage(CGuiNode *pgnParent, const CGNodeRect &rc, IDENT idImage) {
  IBaseControl *pibc = insCreateControl(pgnParent, IDENT("Control.Image"), rc);
  CBaseControl *pbc = guiGetControl(pibc);
  if (pbc != nullptr && !idImage.IsEmpty()) pbc->SetImage(IDENT(), idImage);
  return pibc;
}

} // namespace

IBaseControl *insCreateControl(CGuiNode *pgnParent, IDENT idKind, const CGNodeRect &rc) {
  IGuiObject *pgoi = guiCreateObject(idKind);
  if (!guiIsOfClass(pgoi, IBaseControl::mdGetStaticType())) {
    DBG_CODEGUARD_ONCE();
    if (pgoi != nullptr) guiDestroyObject(pgoi);
    return nullptr;
  }
  IBaseControl *pibc = static_cast<IBaseControl *>(pgoi);
  guiInitializeObject(pibc);
  CBaseControl *pbc = guiGetControl(pibc);
  if (pbc == nullptr) {
    DBG_CODEGUARD_ONCE();
    guiDestroyObject(pibc);
    return nullptr;
  }
  guiPreInitializeNode(pbc);
  guiSetParent(pbc, pgnParent);
  guiSetNodeIdent(pbc, IDENT());
  guiSetRelativeRect(pbc, rc);
  pbc->ApplyStyle(idKind);
  guiInitializeNode(pbc);
  guiCompleteObject(pibc);
  return pibc;
}

IBaseControl *insCreateLabel(CGuiNode *pgnParent, const CGNodeRect &rc, const CString &strText, IDENT idFont,
                             BOOL bMultiLine) {
  IBaseControl *pibc = guiCreateLabelControl(pgnParent, rc, IDENT());
  if (pibc == nullptr) return nullptr;
  guiControlSetCaption(pibc, strText);
  if (!idFont.IsEmpty()) guiControlSetFont(pibc, idFont);
  ICaptionAugment *pica = ICaptionAugment::Find(pibc->GetNode());
  if (bMultiLine && pica != nullptr) {
    pica->SetTextFlag4(TRUE);
    pica->SetTextFlag16(TRUE);
    pica->SetAdjustLogical(TRUE);
    CGNodeAlign gna;
    gna.gna_gnah = GNAH_LEFT;
    gna.gna_gnav = GNAV_TOP;
    pica->SetAlignment(gna);
  }
  return pibc;
}

BOOL CInsDlgCommon::BuildControls() {
  if (!CInsDlgWizard::BuildControls()) return FALSE;
  IHolderDecorator *pihd = IHolderDecorator::Attach(guiGetNodeInterface(GetHost()), GNS_TOP, HEADER_HEIGHT, IDENT());
  if (pihd == nullptr) return TRUE;
  IHolderDecorator::SetBackColor(pihd, IDENT("Color.White"));
  CGuiNode *pgnHeader = pihd->GetNode();

  // A line along the header's bottom edge, and the small logo in its rightmost part.
  IPlainNode *pipn = guiCreatePlainNode(pgnHeader, Rect(CGNCFixed(0), CGNCGlued(2), CGNCGlued(0), CGNCGlued(0)), IDENT());
  if (pipn != nullptr) IBorderDecorator::Attach(pipn, IDENT("Border.Separator"), FALSE, IDENT());
  CreateImage(pgnHeader, Rect(CGNCGlued(SMALL_LOGO_WIDTH), CGNCFixed(0), CGNCGlued(0), CGNCGlued(0)),
              GetImage("SmallLogo"));

  dlg_pibcTitle = insCreateLabel(pgnHeader, Rect(CGNCFixed(10), CGNCFixed(5), CGNCGlued(10), CGNCFixed(30)),
                                 Expanded(*this, "Title"), IDENT("Font.Default_Bold"), FALSE);
  dlg_pibcExplanation = insCreateLabel(pgnHeader, Rect(CGNCFixed(20), CGNCFixed(15), CGNCGlued(10), CGNCFixed(55)),
                                       Expanded(*this, "Explanation"), IDENT(), FALSE);
  if (dlg_pibcExplanation != nullptr) guiMoveNodeInOrder(dlg_pibcExplanation->GetNode(), GUI_ORDER_FRONT);
  return TRUE;
}

BOOL CInsDlgLogo::BuildControls() {
  if (!CInsDlgWizard::BuildControls()) return FALSE;
  CGuiNode *pgnHost = GetHost();
  IHolderDecorator *pihd = IHolderDecorator::Attach(guiGetNodeInterface(pgnHost), GNS_LEFT, LARGE_LOGO_WIDTH, IDENT());
  if (pihd != nullptr) {
    CreateImage(pihd->GetNode(), Rect(CGNCFixed(0), CGNCFixed(0), CGNCGlued(0), CGNCGlued(0)), GetImage("LargeLogo"));
  }

  IHolderControl *pihc = guiCreateHolderControl(pgnHost, Rect(CGNCFixed(0), CGNCFixed(0), CGNCGlued(0), CGNCGlued(0)), IDENT());
  dlg_pibcHolder = pihc;
  if (pihc == nullptr) return TRUE;
  // The key names a colour identifier only; "0x" values are not decoded here.
  const CString strBack = GetKey("BackgroundColor");
  if (strBack.IsEmpty()) {
    guiControlSetBackColor(pihc, IDENT("Color.White"));
  } else if (!strBack.EqualsNoCase("NONE")) {
    guiControlSetBackColor(pihc, IDENT(strBack));
  }
  CGuiNode *pgnHolder = pihc->GetNode();
  dlg_pibcTitle = insCreateLabel(pgnHolder, Rect(CGNCFixed(12), CGNCFixed(16), CGNCGlued(12), CGNCFixed(60)),
                                 Expanded(*this, "Title"), IDENT("Font.Default_Big"), TRUE);
  dlg_pibcExplanation = insCreateLabel(pgnHolder, Rect(CGNCFixed(12), CGNCFixed(70), CGNCGlued(12), CGNCGlued(40)),
                                       Expanded(*this, "Explanation"), IDENT(), TRUE);
  insCreateCheckBoxes(*this, pgnHolder, 150, 12, dlg_apibcCheckBoxes, static_cast<FDialogMethod>(&CInsDlgLogo::OnStateChanged));
  return TRUE;
}

INDEX CInsDlgLogo::OnStateChanged(CGuiObject *pgoSender) {
  insStoreCheckBoxState(*this, dlg_apibcCheckBoxes, pgoSender);
  return TRUE;
}

void insCreateCheckBoxes(CInstallerDialog &id, CGuiNode *pgnParent, SLONG slTop, SLONG slMargin,
                         CStaticStackArray<IBaseControl *> &apibc, FDialogMethod pfOnStateChanged) {
  for (INDEX i = 0; i < 10; i++) {
    const CString strChoice = id.GetKey(strPrintF("Choice%1", i));
    const CString strValue = id.GetKey(strPrintF("Value%1", i));
    if (strChoice.IsEmpty() || strValue.IsEmpty()) break;
    const SLONG slY = slTop + 20 * i;
    IBaseControl *pibc = insCreateControl(
        pgnParent, IDENT("Control.CheckBox"),
        Rect(CGNCFixed(slMargin), CGNCFixed(slY), CGNCGlued(slMargin), CGNCTarget(nullptr, GNS_TOP, 15)));
    if (pibc == nullptr) break;
    // The choice's text as it stands: captions are not expanded.
    guiControlSetCaption(pibc, strChoice);
    guiMoveNodeInOrder(pibc->GetNode(), GUI_ORDER_FRONT);
    guiCheckBoxSetState(pibc, strValue.EqualsNoCase("1") ? CBS_CHECKED : CBS_UNCHECKED);
    id.CreateSimpleEvent(pibc, IDENT("State changed event"), pfOnStateChanged);
    apibc.Push(pibc);
  }
}

void insStoreCheckBoxState(CInstallerDialog &id, const CStaticStackArray<IBaseControl *> &apibc, CGuiObject *pgoSender) {
  for (INDEX i = 0; i < apibc.Count(); i++) {
    CBaseControl *pbc = guiGetControl(apibc[i]);
    if (pbc == nullptr || pbc != pgoSender) continue;
    id.SetKey(strPrintF("Value%1", i), guiCheckBoxGetState(apibc[i]) == CBS_CHECKED ? "1" : "0");
    return;
  }
}

BOOL CInsDlgCheckBoxes::BuildControls() {
  if (!CInsDlgCommon::BuildControls()) return FALSE;
  CGuiNode *pgnHost = GetHost();
  insCreateLabel(pgnHost, Rect(CGNCFixed(40), CGNCFixed(15), CGNCGlued(10), CGNCFixed(115)), Expanded(*this, "Label"),
                 IDENT(), TRUE);
  insCreateCheckBoxes(*this, pgnHost, 100, 40, dlg_apibcCheckBoxes,
                      static_cast<FDialogMethod>(&CInsDlgCheckBoxes::OnStateChanged));
  return TRUE;
}

INDEX CInsDlgCheckBoxes::OnStateChanged(CGuiObject *pgoSender) {
  insStoreCheckBoxState(*this, dlg_apibcCheckBoxes, pgoSender);
  return TRUE;
}

BOOL CInsDlgRadioChoice::BuildControls() {
  // The logo page's own check boxes come too; a radio page normally sets no "Value%1" for them.
  if (!CInsDlgLogo::BuildControls()) return FALSE;
  if (dlg_pibcHolder == nullptr) return TRUE;
  INDEX ctChoices = 0;
  while (ctChoices < MAX_RADIO_CHOICES && !GetKey(strPrintF("Choice%1", ctChoices)).IsEmpty()) ctChoices++;

  // As many rows as choices, standing on a margin above the bottom of the area.
  IRadioControl *pirc = IRadioControl::Create(
      guiGetNodeInterface(dlg_pibcHolder->GetNode()),
      Rect(CGNCFixed(40), CGNCGlued(RADIO_ROW_HEIGHT * ctChoices + RADIO_MARGIN), CGNCGlued(40), CGNCGlued(RADIO_MARGIN)),
      IDENT());
  dlg_pibcRadio = pirc;
  if (pirc == nullptr) return TRUE;
  guiMoveNodeInOrder(pirc->GetNode(), GUI_ORDER_FRONT);
  for (INDEX i = 0; i < ctChoices; i++) pirc->AddItem(GetKey(strPrintF("Choice%1", i)), i, IDENT());

  INDEX iSelected = 0;
  if (strScanF(GetKey("SelectedChoice"), "%1", &iSelected) < 0) iSelected = 0;
  // A number that names no button chooses none (the control reports the missing value). Next waits until the
  // user chooses one, so that the page never passes on a choice that no button stands for.
  pirc->Select(pirc->FindItemByValue(iSelected));
  CRadioControl *prc = guiGetRadioControl(pirc);
  if (prc != nullptr && prc->FindItem(prc->rc_idSelected) < 0) LockNext();
  CreateSimpleEvent(pirc, IDENT("Message.SelectionChanged"),
                    static_cast<FDialogMethod>(&CInsDlgRadioChoice::OnSelectionChanged));
  return TRUE;
}

INDEX CInsDlgRadioChoice::OnSelectionChanged(CGuiObject *) {
  CRadioControl *prc = guiGetRadioControl(dlg_pibcRadio);
  if (prc == nullptr) return TRUE;
  const INDEX iItem = prc->FindItem(prc->rc_idSelected);
  if (iItem >= 0) {
    SetKey("SelectedChoice", strPrintF("%1", prc->rc_ariItems[iItem].ri_iValue));
    // Only once: the buttons' update moves the focus, which would take it from the radio buttons at each step.
    if (dlg_bNextLocked) UnlockNext();
  }
  return TRUE;
}
