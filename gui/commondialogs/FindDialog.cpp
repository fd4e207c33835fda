/*
 * Asks for a file mask and a text mask in a modal box. guiAskForSearchMasks creates the dialog,
 * hands it the caller's texts and blocks in RunModal. CreateControls shows those texts in two edit
 * boxes, and the two buttons end the run through Accept or Reject. OnAccept copies the edited
 * texts into the dialog's fields, and the caller's strings are written from there only when
 * fd_bResult is TRUE.
 */
#include "gui/commondialogs/FindDialog.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "core/resources/SmartObject.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/GuiUtilities.h"

MD_MODULE("EngineGui");

MD_BEGIN_CLASS(CFindDlg, CDialog, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

// A legacy coordinate glued the distance above the parent's bottom edge.
constexpr SLONG FromBottom(SLONG slDistance) { return 300000 - slDistance; }

} // namespace

BOOL CFindDlg::CreateControls() {
  if (GetHost() == nullptr) return FALSE;
  // Both rows are measured from this one caption, so the second label gets the width of the first.
  // With w = 100 and h = 12 the edit boxes span x 130 to 280, and the second row starts at y = 57.
  const SLONG w = guiGetTextWidth("Search for files", IDENT("Font.Default_Normal"));
  const SLONG h = guiGetTextHeight("Search for files", IDENT("Font.Default_Normal"));
  Box2l boxAbsolute;
  GetAbsoluteBox(boxAbsolute);
  const SLONG c = boxAbsolute.GetWidth() / 2;

  const SLONG aslLabel1[4] = {15, 15, 15 + w, 15 + h};
  CreateControlEx("Control.Label", "", aslLabel1, CString("Search for files"), nullptr, nullptr);
  const SLONG aslFileMask[4] = {w + 30, 15, w + 180, 35};
  fd_pibcFileMask = CreateControl(IDENT("Control.TextBox_Labeled_SL"), aslFileMask,
                                  IDENT("FileMaskControlForFindDialog"));
  if (fd_pibcFileMask != nullptr) {
    guiEditSetValueText(fd_pibcFileMask, fd_strFileMask);
    guiSetFocusedControl(guiGetControl(fd_pibcFileMask));
  }
  const SLONG aslLabel2[4] = {15, h + 45, 15 + w, 2 * h + 45};
  CreateControlEx("Control.Label", "", aslLabel2, CString("Search Text"), nullptr, nullptr);
  const SLONG aslTextMask[4] = {w + 30, h + 45, w + 180, h + 65};
  fd_pibcTextMask = CreateControl(IDENT("Control.TextBox_Labeled_SL"), aslTextMask,
                                  IDENT("TextMaskControlForFindDialog"));
  if (fd_pibcTextMask != nullptr) guiEditSetValueText(fd_pibcTextMask, fd_strTextMask);

  // The pair sits about the middle with 20 pixels on either side: a width of 300 gives c = 150,
  // Find from 40 to 130 and Cancel from 170 to 260.
  const SLONG aslFind[4] = {c - 110, FromBottom(45), c - 20, FromBottom(20)};
  fd_pibcFind = CreateControlEx("Control.Button", "", aslFind, CString("Find"), "Execute event",
                                static_cast<FDialogMethod>(&CFindDlg::OnFind));
  const SLONG aslCancel[4] = {c + 20, FromBottom(45), c + 110, FromBottom(20)};
  fd_pibcCancel = CreateControlEx("Control.Button", "", aslCancel, CString("Cancel"), "Execute event",
                                  static_cast<FDialogMethod>(&CFindDlg::OnCancel));
  return TRUE;
}

INDEX CFindDlg::OnFind(CGuiObject *) {
  Accept();
  return 1;
}

INDEX CFindDlg::OnCancel(CGuiObject *) {
  Reject();
  return 1;
}

BOOL CFindDlg::OnAccept() {
  // The texts as the user sees them, applied to the boxes or not.
  if (fd_pibcFileMask != nullptr) fd_strFileMask = guiEditGetEnteredText(fd_pibcFileMask);
  if (fd_pibcTextMask != nullptr) fd_strTextMask = guiEditGetEnteredText(fd_pibcTextMask);
  fd_bResult = TRUE;
  return TRUE;
}

BOOL CFindDlg::OnReject() {
  fd_bResult = FALSE;
  return TRUE;
}

BOOL guiAskForSearchMasks(CString &strFileMask, CString &strTextMask) {
  CFindDlg *pfd = memNew<CFindDlg>();
  // This reference keeps the dialog alive past the end of the modal run, because its fields are
  // still read afterwards; the Release below must come after those reads.
  CSmartObject::AddRef(pfd);
  pfd->fd_strFileMask = strFileMask;
  pfd->fd_strTextMask = strTextMask;
  pfd->fd_bResult = FALSE;
  pfd->RunModal(CGNodeRect(Box2l{300, 300, 600, 500}), CString("Find"));
  const BOOL bResult = pfd->fd_bResult;
  if (bResult) {
    strFileMask = pfd->fd_strFileMask;
    strTextMask = pfd->fd_strTextMask;
  }
  CSmartObject::Release(pfd);
  return bResult;
}
