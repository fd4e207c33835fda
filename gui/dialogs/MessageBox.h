#pragma once
// Message boxes: a text, an optional icon and a row of buttons in a modal panel; the caller learns which
// button ended it. Enter answers the default button, Escape the cancel button, and so does any close of the
// box's window: closing a question never confirms it.

#include "core/base/StaticStackArray.h"
#include "core/base/String.h"
#include "gui/core/MessageBoxRunner.h"
#include "gui/dialogs/Dialog.h"

MD_DECLARE_ENUM(MessageBoxFlags);

class CMessageBoxDlg : public CDialog {
  MD_DECLARE_CLASS(CMessageBoxDlg)
public:
  IDENT mbd_idIcon;
  CString mbd_strText;
  INDEX mbd_iResult = 0;
  INDEX mbd_iCancelButton = -1;
  INDEX mbd_iDefaultButton = -1;
  CStaticStackArray<CString> mbd_astrButtons;

  CMessageBoxDlg();
  BOOL CreateControls() override;
  BOOL OnAccept() override;
  BOOL OnReject() override;
};

// The button set of a flags word: the captions, the default and the cancel index, and the icon.
struct CMessageBoxButtons {
  CStaticStackArray<CString> mbb_astrCaptions;
  INDEX mbb_iDefault = -1;
  INDEX mbb_iCancel = -1;
  IDENT mbb_idIcon;
};
void guiGetMessageBoxButtons(ULONG ulFlags, ULONG ulDefault, CMessageBoxButtons &mbb);
// The flag (MBF_OK, MBF_YES, MBF_NO or MBF_CANCEL) of a pressed button index in the set of the flags.
ULONG guiMessageBoxResultFlag(ULONG ulFlags, INDEX iButton);

// Runs a box modally; the index of the pressed button, the default after Enter, the cancel index after
// Escape or a close of the box.
INDEX guiShowMessageBox(const char *strCaption, const CString &strText, IDENT idIcon,
                        const CStaticStackArray<CString> &astrButtons, INDEX iDefault, INDEX iCancel);
ULONG guiShowMessageBoxFlags(const char *strCaption, const CString &strText, ULONG ulFlags, ULONG ulDefault);
// The box that guiShowMessageBox runs now, or null; for those who must answer it from outside the loop.
CMessageBoxDlg *guiGetRunningMessageBox();
