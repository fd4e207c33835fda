/*
 * Shows a modal box with a text and a row of buttons and turns the way it ended into a result
 * code. guiMessageBox builds the dialog and runs it; CreateControls asks GetLayout for the
 * rectangles and places the controls by them. A button reports only its position, which
 * guiMapMessageDlgResult translates by the button set, while an accept without a press takes the
 * default that the constructor normalized. The answer travels in mgd_ulResult, which is read after
 * the run.
 */
#include "gui/commondialogs/MessageDialog.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/resources/SmartObject.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/controls/ImageControl.h"
#include "gui/core/FlatControlApi.h"
#include "gui/core/SkinRegistries.h"

#include <algorithm>

namespace {

BOOL IsCustomSet(ULONG ulSet) { return ulSet >= MDB_CUSTOM1 && ulSet <= MDB_CUSTOM3; }

// A missing caption counts as width 0, so that button falls back on the minimum width in
// GetLayout.
FLOAT CaptionWidth(const char *strCaption) {
  return strCaption == nullptr ? 0.0f : guiGetDialogTextExtent(strCaption).x;
}

} // namespace

// Replaces a default that the set cannot answer by its first button. For MDB_CUSTOM2 the last code
// is 104 + (6 - 5) = 105, so a default of 106 becomes 104. "Yes" shares the code MDR_OK, which is
// why MDB_YESNO accepts MDR_OK.
ULONG guiNormalizeMessageDlgDefault(ULONG ulSet, ULONG ulDefault) {
  if (IsCustomSet(ulSet)) {
    // Only a button the box shows can be the default: a third button's code on a two-button box would let
    // Enter give an answer that no button gives.
    const ULONG ulLast = MDR_BUTTON1 + (ulSet - MDB_CUSTOM1);
    return (ulDefault >= MDR_BUTTON1 && ulDefault <= ulLast) ? ulDefault : ULONG(MDR_BUTTON1);
  }
  switch (ulSet) {
  case MDB_OK:
    return MDR_OK;
  case MDB_OKCANCEL:
    return (ulDefault == MDR_OK || ulDefault == MDR_CANCEL) ? ulDefault : ULONG(MDR_OK);
  case MDB_YESNO:
    return (ulDefault == MDR_OK || ulDefault == MDR_NO) ? ulDefault : ULONG(MDR_OK);
  case MDB_YESNOCANCEL:
    return (ulDefault == MDR_OK || ulDefault == MDR_NO || ulDefault == MDR_CANCEL) ? ulDefault : ULONG(MDR_OK);
  default:
    // A box without buttons delivers what the caller gave.
    return ulDefault;
  }
}

// Translates by a table with one row a fixed set and one column a position. MDB_YESNOCANCEL with
// MDR_BUTTON2 reads row 3, column 1 and gives MDR_NO. Positions that a set does not have map to
// themselves.
ULONG guiMapMessageDlgResult(ULONG ulSet, ULONG ulResult) {
  if (ulResult < MDR_BUTTON1 || ulResult > MDR_BUTTON3) return ulResult;
  const INDEX iPosition = INDEX(ulResult - MDR_BUTTON1);
  static const ULONG aulFixed[4][3] = {
      {MDR_OK, MDR_BUTTON2, MDR_BUTTON3},
      {MDR_OK, MDR_CANCEL, MDR_BUTTON3},
      {MDR_OK, MDR_NO, MDR_BUTTON3},
      {MDR_OK, MDR_NO, MDR_CANCEL},
  };
  // Custom sets keep their positional codes. The test must stay ahead of the lookup, since a set
  // outside 1 to 4 would index past the table.
  if (ulSet < MDB_OK || ulSet > MDB_YESNOCANCEL) return ulResult;
  return aulFixed[ulSet - MDB_OK][iPosition];
}

// The custom captions are kept as bare pointers and read again when the controls are created, so
// the caller's strings must live until the modal run is over.
CMessageDlg::CMessageDlg(const CString &strCaption, const CString &strText, ULONG ulSet, ULONG ulDefault,
                         IDENT idIcon, const char *strCustom1, const char *strCustom2, const char *strCustom3)
    : mgd_ulSet(ulSet), mgd_ulDefault(guiNormalizeMessageDlgDefault(ulSet, ulDefault)), mgd_idIcon(idIcon),
      mgd_strCaption(strCaption), mgd_strText(strText), mgd_strCustom1(strCustom1), mgd_strCustom2(strCustom2),
      mgd_strCustom3(strCustom3) {
  // The class has no OnReject of its own, so this starting value is the answer whenever neither a
  // button nor an accept replaces it.
  mgd_ulResult = MDR_CANCEL;
}

// Fills the captions and returns how many of them count. For custom sets the three pointers are
// copied whatever the set, so entries at or past the returned count must not be used, and one
// below it may still be null.
INDEX CMessageDlg::GetButtonCaptions(const char *astrCaptions[3]) const {
  astrCaptions[0] = astrCaptions[1] = astrCaptions[2] = nullptr;
  switch (mgd_ulSet) {
  case MDB_OK:
    astrCaptions[0] = "OK";
    return 1;
  case MDB_OKCANCEL:
    astrCaptions[0] = "OK", astrCaptions[1] = "Cancel";
    return 2;
  case MDB_YESNO:
    astrCaptions[0] = "&Yes", astrCaptions[1] = "&No";
    return 2;
  case MDB_YESNOCANCEL:
    astrCaptions[0] = "&Yes", astrCaptions[1] = "&No", astrCaptions[2] = "Cancel";
    return 3;
  case MDB_CUSTOM1:
  case MDB_CUSTOM2:
  case MDB_CUSTOM3:
    astrCaptions[0] = mgd_strCustom1, astrCaptions[1] = mgd_strCustom2, astrCaptions[2] = mgd_strCustom3;
    return INDEX(mgd_ulSet - MDB_CUSTOM1 + 1);
  default:
    return 0;
  }
}

// Measures the texts and derives the rectangles from them without creating anything. Example: no
// icon, a text of 100 x 12, two short captions. The content is 12 + 8 = 20 high, the buttons are
// 80 wide, the row 176, and the width is 176 + 64 = 240. The client size is then 240 x 72, the
// text spans 32 to 148, and the buttons 32 to 112 and 128 to 208 at y 40 to 62.
CMessageDlgLayout CMessageDlg::GetLayout() const {
  CMessageDlgLayout mdl;
  const char *astrCaptions[3];
  const INDEX ctButtons = GetButtonCaptions(astrCaptions);
  const FLOAT fCaptionW = guiGetDialogTextExtent(mgd_strCaption.ConstData()).x;
  const Vector2f vText = guiGetDialogTextExtent(mgd_strText.ConstData());
  FLOAT fIconW = 0.0f, fIconH = 0.0f, fGap = 0.0f;
  if (mgd_idIcon != IDENT()) {
    const CRegisteredIcon *pri = guiGetIcon(mgd_idIcon);
    fIconW = FLOAT(pri->ri_slX1 - pri->ri_slX0);
    fIconH = FLOAT(pri->ri_slY1 - pri->ri_slY0);
    fGap = 32.0f;
  }
  const FLOAT fContentH = std::max(fIconH, vText.y + 8.0f);
  FLOAT fButtonW = 80.0f;
  // The buttons share one width, that of the widest caption plus 32, so one long caption widens
  // the whole row and perhaps the box.
  for (INDEX i = 0; i < ctButtons; i++) fButtonW = std::max(fButtonW, CaptionWidth(astrCaptions[i]) + 32.0f);
  const FLOAT fRowW = ctButtons <= 1 ? fButtonW : FLOAT(ctButtons) * fButtonW + FLOAT(ctButtons - 1) * 16.0f;
  const FLOAT fWidth = std::max({192.0f, fCaptionW, fRowW + 64.0f, 32.0f + fIconW + fGap + (vText.x + 16.0f) + 32.0f});
  mdl.mdl_vClientSize = {SLONG(fWidth), SLONG(fContentH + 52.0f)};

  const SLONG aslIcon[4] = {32, 10, SLONG(32.0f + fIconW), SLONG(10.0f + fIconH)};
  std::copy(aslIcon, aslIcon + 4, mdl.mdl_aslIcon);
  const FLOAT fTextL = 32.0f + fIconW + fGap;
  const SLONG aslText[4] = {SLONG(fTextL), 10, SLONG(fTextL + vText.x + 16.0f), SLONG(vText.y + 18.0f)};
  std::copy(aslText, aslText + 4, mdl.mdl_aslText);

  mdl.mdl_ctButtons = ctButtons;
  const SLONG slTop = SLONG(fContentH + 20.0f);
  const SLONG slBottom = SLONG(FLOAT(slTop) + 22.0f);
  // The halving is done on whole pixels, so an odd width such as 241 is centred on 120.
  const FLOAT fCentre = FLOAT(SLONG(fWidth) / 2);
  const FLOAT fHalf = fButtonW / 2.0f;
  const auto Place = [&](INDEX i, FLOAT fLeft, FLOAT fRight) {
    const SLONG asl[4] = {SLONG(fLeft), slTop, SLONG(fRight), slBottom};
    std::copy(asl, asl + 4, mdl.mdl_aslButtons[i]);
  };
  if (ctButtons == 1) {
    Place(0, fCentre - fHalf, fCentre + fHalf);
  } else if (ctButtons == 2) {
    Place(0, fCentre - 8.0f - fButtonW, fCentre - 8.0f);
    Place(1, fCentre + 8.0f, fCentre + 8.0f + fButtonW);
  } else if (ctButtons == 3) {
    const FLOAT afCentres[3] = {fCentre - fButtonW - 16.0f, fCentre, fCentre + fButtonW + 16.0f};
    for (INDEX i = 0; i < 3; i++) Place(i, afCentres[i] - fHalf, afCentres[i] + fHalf);
  }
  return mdl;
}

BOOL CMessageDlg::CreateControls() {
  CGuiNode *pgnHost = GetHost();
  if (pgnHost == nullptr) return FALSE;
  const CMessageDlgLayout mdl = GetLayout();
  // guiMessageBox starts the run with an empty rectangle; the size is known only here, after
  // measuring, and is handed to the base class through this field.
  cdl_vClientSize = mdl.mdl_vClientSize;

  if (mgd_idIcon != IDENT()) {
    IImageControl *piic = CImageControl::Create(pgnHost, guiRectFromLegacyValues(mdl.mdl_aslIcon), IDENT());
    if (piic != nullptr) IImageControl::SetImage(piic, mgd_idIcon);
  }
  IBaseControl *pibcText = CreateControl(IDENT("Control.TextBox_Naked"), mdl.mdl_aslText, IDENT());
  if (pibcText != nullptr) {
    guiEditSetValueText(pibcText, mgd_strText);
    guiEditSetMode(pibcText, 1);
  }

  const char *astrCaptions[3];
  GetButtonCaptions(astrCaptions);
  // The order must match the caption and rectangle arrays, since one index serves the three of
  // them below.
  static const FDialogMethod apfButtons[3] = {
      static_cast<FDialogMethod>(&CMessageDlg::OnButton1),
      static_cast<FDialogMethod>(&CMessageDlg::OnButton2),
      static_cast<FDialogMethod>(&CMessageDlg::OnButton3),
  };
  for (INDEX i = 0; i < mdl.mdl_ctButtons; i++) {
    IBaseControl *pibc = CreateControl(IDENT("Control.Button"), mdl.mdl_aslButtons[i], IDENT());
    if (pibc == nullptr) continue;
    CreateSimpleEvent(pibc, IDENT("Execute event"), apfButtons[i]);
    guiGetControl(pibc)->SetCaption(CString(astrCaptions[i] == nullptr ? "" : astrCaptions[i]));
  }
  return TRUE;
}

BOOL CMessageDlg::OnAccept() {
  // The mapping changes nothing here, because a normalized default is already a code that the
  // mapper passes through.
  mgd_ulResult = guiMapMessageDlgResult(mgd_ulSet, mgd_ulDefault);
  return TRUE;
}

// Stores the answer before Destroy, so that it is in place when the modal run returns. In an
// MDB_YESNOCANCEL box the third button arrives as 106 and is stored as MDR_CANCEL.
INDEX CMessageDlg::EndWithButton(ULONG ulButton) {
  mgd_ulResult = guiMapMessageDlgResult(mgd_ulSet, ulButton);
  // The press is the answer: the host goes at once, without an accept or a reject pass.
  dlg_pdi->di_bAnswered = TRUE;
  Destroy();
  return 1;
}

INDEX CMessageDlg::OnButton1(CGuiObject *) { return EndWithButton(MDR_BUTTON1); }
INDEX CMessageDlg::OnButton2(CGuiObject *) { return EndWithButton(MDR_BUTTON2); }
INDEX CMessageDlg::OnButton3(CGuiObject *) { return EndWithButton(MDR_BUTTON3); }

ULONG guiMessageBox(const CString &strCaption, const CString &strText, ULONG ulSet, ULONG ulDefault, IDENT idIcon,
                    const char *strCustom1, const char *strCustom2, const char *strCustom3) {
  CMessageDlg *pmd =
      memNew<CMessageDlg>(strCaption, strText, ulSet, ulDefault, idIcon, strCustom1, strCustom2, strCustom3);
  // Held until the result has been read, since the dialog must outlive its own window.
  CSmartObject::AddRef(pmd);
  pmd->RunModal(CGNodeRect(Box2l{0, 0, 0, 0}), strCaption);
  const ULONG ulResult = pmd->mgd_ulResult;
  CSmartObject::Release(pmd);
  return ulResult;
}
