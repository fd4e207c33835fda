/*
 * Prompts for a text or a number in a small modal dialog. The two dialogs share the layout
 * arithmetic and the creation of controls, and differ in how they measure, fill and read their
 * box. The asking functions copy the caller's values in, run the dialog and copy the answer back
 * only when the result flag was set by an accepted entry. Texts must be in place before the run,
 * because the layout is measured from them while the controls are made.
 */
#include "gui/commondialogs/EntryDialogs.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/resources/SmartObject.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/EditControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/GuiUtilities.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// The rows and buttons common to both prompts, from the box's size and the measured texts.
CEntryDlgLayout LayOut(FLOAT fBoxW, FLOAT fBoxH, const Vector2f &vCancel, const Vector2f &vLabel, FLOAT fCaptionW) {
  // For a 200x20 box, "Cancel" at 40x14, a label 60 wide and a caption 100 wide, the client is
  // 356x82. The row starts at 42, the label ends and the box starts at 114, and the box ends at
  // 314, leaving 42 on the right. The buttons span 48 to 72, OK from 90 to 162 and Cancel from 194
  // to 266.
  CEntryDlgLayout edl;
  const FLOAT fButtonW = vCancel.x + 32.0f;
  const FLOAT fButtonH = vCancel.y + 10.0f;
  const FLOAT fCaption = fCaptionW + 80.0f;
  const FLOAT fRowW = fBoxW + vLabel.x + 12.0f;
  // A long caption can decide the width: one of 500 pixels asks for 580. The row and buttons are
  // placed from the middle, so they stay centred.
  const FLOAT fWidth = std::max(fCaption, fBoxW + vLabel.x + 96.0f);
  const FLOAT fHeight = fBoxH + fButtonH + 38.0f;
  edl.edl_vClientSize = {SLONG(fWidth), SLONG(fHeight)};
  const FLOAT fHalf = fWidth * 0.5f;
  const FLOAT fX0 = fHalf - fRowW * 0.5f;
  const SLONG aslLabel[4] = {SLONG(fX0), 10, SLONG(fX0 + vLabel.x + 12.0f), SLONG(vLabel.y + 18.0f)};
  const SLONG slLabelR = aslLabel[2];
  // Starts from the label's already truncated right edge, so rounding can't open a gap between the
  // two.
  const SLONG aslBox[4] = {slLabelR, 10, SLONG(FLOAT(slLabelR) + fBoxW), SLONG(fBoxH + 18.0f)};
  const SLONG slTop = SLONG(fBoxH + 28.0f);
  const SLONG slBottom = SLONG(fBoxH + 28.0f + fButtonH);
  const SLONG aslOk[4] = {SLONG(fHalf - 16.0f - fButtonW), slTop, SLONG(fHalf - 16.0f), slBottom};
  const SLONG aslCancel[4] = {SLONG(fHalf + 16.0f), slTop, SLONG(fHalf + 16.0f + fButtonW), slBottom};
  std::copy(aslLabel, aslLabel + 4, edl.edl_aslLabel);
  std::copy(aslBox, aslBox + 4, edl.edl_aslBox);
  std::copy(aslOk, aslOk + 4, edl.edl_aslOk);
  std::copy(aslCancel, aslCancel + 4, edl.edl_aslCancel);
  return edl;
}

// Whole pixels, as the number prompt measures.
Vector2f WholeExtent(const char *strText) {
  const Vector2l v = {INDEX(guiGetTextWidth(strText, IDENT("Font.Default_Normal"))),
                      INDEX(guiGetTextHeight(strText, IDENT("Font.Default_Normal")))};
  return {FLOAT(v.x), FLOAT(v.y)};
}

// The text the user sees in the box, applied or not.
CString BoxText(IBaseControl *pibc) { return guiEditGetEnteredText(pibc); }

} // namespace

// Accepts one number with blanks around it: " 12.5 " gives 12.5, while an empty text or "12abc"
// gives FALSE. The output is written only on success.
BOOL guiParseEntryNumber(const CString &strText, FLOAT &fValue) {
  std::string str = strText.ConstData();
  const size_t iFirst = str.find_first_not_of(" \t");
  if (iFirst == std::string::npos) return FALSE;
  str = str.substr(iFirst, str.find_last_not_of(" \t") - iFirst + 1);
  char *pchEnd = nullptr;
  // strtod reports a range error through errno but never resets it, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  const double d = std::strtod(str.c_str(), &pchEnd);
  // Parsing must have used up the whole text. The last test is for "inf" and "nan", which strtod
  // reads as valid.
  if (pchEnd != str.c_str() + str.size() || errno == ERANGE || !std::isfinite(d)) return FALSE;
  // 1e39 fits a double but not a FLOAT, so it is refused before the conversion.
  if (std::fabs(d) > 3.4e38) return FALSE;
  fValue = FLOAT(d);
  return TRUE;
}

BOOL CEntryDlgBase::CreateControls() {
  if (GetHost() == nullptr) return FALSE;
  const CEntryDlgLayout edl = GetLayout();
  // RunModal sizes and centres the host from this after creation. Left at zero, the host would
  // keep the empty box that the asking functions pass.
  cdl_vClientSize = edl.edl_vClientSize;
  IBaseControl *pibcLabel = CreateControl(IDENT("Control.Label"), edl.edl_aslLabel, IDENT());
  if (pibcLabel != nullptr) guiGetControl(pibcLabel)->SetCaption(ed_strLabel);
  ed_pibcEdit = CreateControl(GetBoxStyle(), edl.edl_aslBox, IDENT());
  if (ed_pibcEdit != nullptr) {
    // FillBox reaches the box through ed_pibcEdit, so it can run only once that is set.
    FillBox();
    guiSetFocusedControl(guiGetControl(ed_pibcEdit));
  }
  IBaseControl *pibcOk = CreateControl(IDENT("Control.Button"), edl.edl_aslOk, IDENT());
  if (pibcOk != nullptr) {
    guiGetControl(pibcOk)->SetCaption(CString("Ok"));
    CreateSimpleEvent(pibcOk, IDENT("Execute event"), static_cast<FDialogMethod>(&CEntryDlgBase::OnOk));
  }
  IBaseControl *pibcCancel = CreateControl(IDENT("Control.Button"), edl.edl_aslCancel, IDENT());
  if (pibcCancel != nullptr) {
    guiGetControl(pibcCancel)->SetCaption(CString("Cancel"));
    CreateSimpleEvent(pibcCancel, IDENT("Execute event"), static_cast<FDialogMethod>(&CEntryDlgBase::OnCancel));
  }
  return TRUE;
}

INDEX CEntryDlgBase::OnOk(CGuiObject *) {
  Accept();
  return 1;
}

// Leaves without reading the box, so the caller's value stays as it was. The result and the
// answered mark are set before the host is destroyed.
INDEX CEntryDlgBase::OnCancel(CGuiObject *) {
  ed_bResult = FALSE;
  dlg_pdi->di_bAnswered = TRUE;
  Destroy();
  return 1;
}

// The box takes the larger of a sample sentence and the starting text with a quarter added to its
// width. A 200x14 sample over 5 lines becomes 600x70; a text 800 wide then widens the box to 1000.
CEntryDlgLayout CTextEntryDlg::GetLayout() const {
  Vector2f vSample = guiGetDialogTextExtent("This message should be visible");
  Vector2f vText = guiGetDialogTextExtent(ted_strText.ConstData());
  if (ted_bMultiLine) {
    vSample.y *= FLOAT(ted_ctLines);
    vSample.x *= 3.0f;
    vText.y *= FLOAT(ted_ctLines);
  }
  vText.x *= 1.25f;
  const FLOAT fBoxH = std::max(vSample.y, vText.y);
  const FLOAT fBoxW = std::max(vSample.x, vText.x);
  return LayOut(fBoxW, fBoxH, guiGetDialogTextExtent("Cancel"),
                guiGetDialogTextExtent(ed_strLabel.ConstData()), guiGetDialogTextExtent(ed_strCaption.ConstData()).x);
}

IDENT CTextEntryDlg::GetBoxStyle() const {
  return IDENT(ted_bMultiLine ? "Control.TextBox_Labeled" : "Control.TextBox_Labeled_SL");
}

void CTextEntryDlg::FillBox() { guiEditSetValueText(ed_pibcEdit, ted_strText); }

BOOL CTextEntryDlg::OnAccept() {
  // Without a host the box isn't read and the text set earlier stands.
  if (ed_pibcEdit != nullptr && GetHost() != nullptr) ted_strText = BoxText(ed_pibcEdit);
  ed_bResult = TRUE;
  return TRUE;
}

// The width comes from a sample number, not from the starting value: a sample 100 wide gives a box
// of 125.
CEntryDlgLayout CValueEntryDlg::GetLayout() const {
  const Vector2f vSample = WholeExtent("123456789.12345");
  return LayOut(vSample.x * 1.25f, vSample.y, WholeExtent("Cancel"),
                WholeExtent(ed_strLabel.ConstData()), WholeExtent(ed_strCaption.ConstData()).x);
}

IDENT CValueEntryDlg::GetBoxStyle() const { return IDENT("Control.TextBox_SL"); }

void CValueEntryDlg::FillBox() {
  CEditControl *pec = guiGetEditControl(ed_pibcEdit);
  if (pec != nullptr) pec->SetValueFloat(ved_fValue);
}

BOOL CValueEntryDlg::OnAccept() {
  if (ed_pibcEdit != nullptr && GetHost() != nullptr) {
    // Accepting a text that is no number would hand the caller a value the user never entered.
    FLOAT fValue = 0.0f;
    // Returning here leaves both the result flag and the stored value untouched; the parsed number
    // is kept only after it passes.
    if (!guiParseEntryNumber(BoxText(ed_pibcEdit), fValue)) return FALSE;
    ved_fValue = fValue;
  }
  ed_bResult = TRUE;
  return TRUE;
}

BOOL guiAskForText(const CString &strCaption, const CString &strLabel, CString &strText, BOOL bMultiLine,
                   INDEX ctLines) {
  CTextEntryDlg *pted = memNew<CTextEntryDlg>();
  // The dialog's host is gone after the run, but the answer is still read from the dialog object,
  // so this reference must last until the Release below.
  CSmartObject::AddRef(pted);
  pted->ed_strCaption = strCaption;
  pted->ed_strLabel = strLabel;
  pted->ted_strText = strText;
  pted->ted_bMultiLine = bMultiLine;
  pted->ted_ctLines = ctLines;
  pted->RunModal(CGNodeRect(Box2l{0, 0, 0, 0}), strCaption);
  // RunModal's own return tells only whether a host could be made; whether the user accepted is in
  // the result flag.
  const BOOL bResult = pted->ed_bResult;
  if (bResult) strText = pted->ted_strText;
  CSmartObject::Release(pted);
  return bResult;
}

// Follows the same steps as guiAskForText: the starting value goes in before the run, and fValue
// changes only on an accepted number.
BOOL guiAskForValue(const CString &strCaption, const CString &strLabel, FLOAT &fValue) {
  CValueEntryDlg *pved = memNew<CValueEntryDlg>();
  CSmartObject::AddRef(pved);
  pved->ed_strCaption = strCaption;
  pved->ed_strLabel = strLabel;
  pved->ved_fValue = fValue;
  pved->RunModal(CGNodeRect(Box2l{0, 0, 0, 0}), strCaption);
  const BOOL bResult = pved->ed_bResult;
  if (bResult) fValue = pved->ved_fValue;
  CSmartObject::Release(pved);
  return bResult;
}
