#include "installer/pages/Frame.h"

#include "core/base/CodeGuard.h"
#include "core/meta/Registration.h"
#include "gui/augments/CaptionAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/CheckBoxControl.h"
#include "gui/controls/RadioControl.h"
#include "core/base/Formatter.h"
#include "gui/core/Decorators.h"
#include "gui/core/GuiNode.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/RootNode.h"
#include "gui/core/TextAdapter.h"
#include "installer/InstallerInstance.h"

#include <algorithm>
#include <vector>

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
constexpr INDEX MAX_CHECK_BOXES = 10;
constexpr SLONG CHECK_BOX_ROW = 20;        // from one check box's top to the next one's
constexpr SLONG CHECK_BOX_HEIGHT = 15;
constexpr SLONG LOGO_EXPLANATION_TOP = 70;
constexpr SLONG LOGO_CHECK_BOXES_TOP = 150;
constexpr SLONG TEXT_TO_CHECK_BOX = 10;    // between an explanation's last line and the check boxes below it
constexpr SLONG CHECK_BOXES_TO_STRIP = 10; // between the last check box and the button strip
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

// How many check boxes the page's keys make: "Choice%1" and "Value%1" up to the first empty one of either.
INDEX CountCheckBoxes(const CInstallerDialog &id) {
  INDEX ct = 0;
  while (ct < MAX_CHECK_BOXES && !id.GetKey(strPrintF("Choice%1", ct)).IsEmpty() &&
         !id.GetKey(strPrintF("Value%1", ct)).IsEmpty()) {
    ct++;
  }
  return ct;
}

// The bottom rows of a multi-line label's lines, laid out at the label's width, from the label's top.
std::vector<SLONG> LineBottoms(IBaseControl *pibc) {
  std::vector<SLONG> aslBottoms;
  ICaptionAugment *pica = pibc != nullptr ? ICaptionAugment::Find(pibc->GetNode()) : nullptr;
  CGuiObject *pgo = pica != nullptr ? pica->goi_pgo : nullptr;
  if (!guiIsOfClass(pgo, CCaptionAugment::mdGetStaticType())) return aslBottoms;
  // The paint lays the text out in the label's box again; only the width counts here.
  CTextAdapter &ta = static_cast<CCaptionAugment *>(pgo)->ca_taAdapter;
  ta.SetClientBox(Box2l{0, 0, guiGetClientBox(pibc->GetNode()).GetWidth(), 0x7FFFFFFF});
  ta.GetLinesSize();
  for (const CTextLine &tl : ta.ta_tai->tai_atlLines) aslBottoms.push_back(tl.tl_vOffset.y + tl.tl_vSize.y);
  return aslBottoms;
}

// The top of a logo page's check boxes. They stand at their usual row while the explanation's text ends above
// it; a longer text (the finish page naming what was skipped) pushes them down below its last line, as far as
// the column of boxes still fits above the button strip. The explanation then ends with its last line that
// fits above the first box, so that no line is drawn over a box, nor cut in half.
SLONG PlaceLogoCheckBoxes(IBaseControl *pibcExplanation, CGuiNode *pgnHolder, INDEX ctBoxes) {
  if (ctBoxes == 0 || pibcExplanation == nullptr) return LOGO_CHECK_BOXES_TOP;
  const std::vector<SLONG> aslBottoms = LineBottoms(pibcExplanation);
  const SLONG slBelowText = LOGO_EXPLANATION_TOP + (aslBottoms.empty() ? 0 : aslBottoms.back()) + TEXT_TO_CHECK_BOX;
  if (slBelowText <= LOGO_CHECK_BOXES_TOP) return LOGO_CHECK_BOXES_TOP;
  const SLONG slLowest = guiGetClientBox(pgnHolder).GetHeight() - CHECK_BOXES_TO_STRIP - CHECK_BOX_HEIGHT -
                         CHECK_BOX_ROW * SLONG(ctBoxes - 1);
  const SLONG slTop = std::max(LOGO_CHECK_BOXES_TOP, std::min(slBelowText, slLowest));
  SLONG slTextEnd = LOGO_EXPLANATION_TOP;
  for (SLONG slBottom : aslBottoms) {
    if (LOGO_EXPLANATION_TOP + slBottom + TEXT_TO_CHECK_BOX <= slTop) slTextEnd = LOGO_EXPLANATION_TOP + slBottom;
  }
  guiSetRelativeRect(pibcExplanation->GetNode(), Rect(CGNCFixed(12), CGNCFixed(LOGO_EXPLANATION_TOP), CGNCGlued(12),
                                                      CGNCFixed(slTextEnd)));
  return slTop;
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
  // A text longer than the page (the end page listing every item that an uninstallation left) scrolls.
  if (dlg_pibcExplanation != nullptr && CountCheckBoxes(*this) == 0) {
    IScrollDecorator::Attach(guiGetNodeInterface(dlg_pibcExplanation->GetNode()), SB_NEVER, SB_ONDEMAND, IDENT());
  }
  const SLONG slBoxesTop = PlaceLogoCheckBoxes(dlg_pibcExplanation, pgnHolder, CountCheckBoxes(*this));
  insCreateCheckBoxes(*this, pgnHolder, slBoxesTop, 12, dlg_apibcCheckBoxes,
                      static_cast<FDialogMethod>(&CInsDlgLogo::OnStateChanged));
  return TRUE;
}

INDEX CInsDlgLogo::OnStateChanged(CGuiObject *pgoSender) {
  insStoreCheckBoxState(*this, dlg_apibcCheckBoxes, pgoSender);
  return TRUE;
}

void insCreateCheckBoxes(CInstallerDialog &id, CGuiNode *pgnParent, SLONG slTop, SLONG slMargin,
                         CStaticStackArray<IBaseControl *> &apibc, FDialogMethod pfOnStateChanged) {
  const INDEX ctBoxes = CountCheckBoxes(id);
  for (INDEX i = 0; i < ctBoxes; i++) {
    const CString strChoice = id.GetKey(strPrintF("Choice%1", i));
    const CString strValue = id.GetKey(strPrintF("Value%1", i));
    const SLONG slY = slTop + CHECK_BOX_ROW * i;
    IBaseControl *pibc = insCreateControl(pgnParent, IDENT("Control.CheckBox"),
                                          Rect(CGNCFixed(slMargin), CGNCFixed(slY), CGNCGlued(slMargin),
                                               CGNCTarget(nullptr, GNS_TOP, CHECK_BOX_HEIGHT)));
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
