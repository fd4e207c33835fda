#pragma once
// The editor's stock message box: a caption, an optional icon, a read-only text and a row of one to three
// buttons from a fixed set or with the caller's captions; the caller learns which button ended it. Enter gives
// the default answer; Escape and a close of the window give MDR_CANCEL, also where no Cancel button shows.
// The toolkit's own box (gui/dialogs/MessageBox.h) lives beside it for the layers below.

#include "core/base/Ident.h"
#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/commondialogs/CommonDialog.h"

enum MessageDlgButtons : ULONG {
  MDB_OK = 1,
  MDB_OKCANCEL = 2,
  MDB_YESNO = 3,
  MDB_YESNOCANCEL = 4,
  MDB_CUSTOM1 = 5,
  MDB_CUSTOM2 = 6,
  MDB_CUSTOM3 = 7,
};

enum MessageDlgResult : ULONG {
  MDR_OK = 101,
  MDR_NO = 102,
  MDR_CANCEL = 103,
  MDR_BUTTON1 = 104,
  MDR_BUTTON2 = 105,
  MDR_BUTTON3 = 106,
};

// The rectangles of a box, in pixels of its client box (left, top, right, bottom).
struct CMessageDlgLayout {
  Vector2l mdl_vClientSize = {0, 0};
  SLONG mdl_aslIcon[4] = {0, 0, 0, 0};
  SLONG mdl_aslText[4] = {0, 0, 0, 0};
  INDEX mdl_ctButtons = 0;
  SLONG mdl_aslButtons[3][4] = {};
};

class CMessageDlg : public CCommonDialog {
public:
  ULONG mgd_ulResult = MDR_CANCEL;
  ULONG mgd_ulSet = 0;
  ULONG mgd_ulDefault = 0;
  IDENT mgd_idIcon;
  CString mgd_strCaption;
  CString mgd_strText;
  const char *mgd_strCustom1 = nullptr; // not owned
  const char *mgd_strCustom2 = nullptr;
  const char *mgd_strCustom3 = nullptr;

  CMessageDlg(const CString &strCaption, const CString &strText, ULONG ulSet, ULONG ulDefault, IDENT idIcon,
              const char *strCustom1, const char *strCustom2, const char *strCustom3);

  BOOL CreateControls() override;
  BOOL OnAccept() override;

  // The captions of the set's buttons (none for a set outside 1 to 7).
  INDEX GetButtonCaptions(const char *astrCaptions[3]) const;
  CMessageDlgLayout GetLayout() const;

private:
  INDEX OnButton1(CGuiObject *pgoSender);
  INDEX OnButton2(CGuiObject *pgoSender);
  INDEX OnButton3(CGuiObject *pgoSender);
  INDEX EndWithButton(ULONG ulButton);
};

// The default a set accepts (a custom set's positional codes, or the fixed codes its buttons show).
ULONG guiNormalizeMessageDlgDefault(ULONG ulSet, ULONG ulDefault);
// A positional code mapped to the code of the set's fixed button in that position; other codes pass.
ULONG guiMapMessageDlgResult(ULONG ulSet, ULONG ulResult);

// Runs the box modally and returns the code of the answer (MessageDlgResult).
ULONG guiMessageBox(const CString &strCaption, const CString &strText, ULONG ulSet, ULONG ulDefault, IDENT idIcon,
                    const char *strCustom1 = nullptr, const char *strCustom2 = nullptr,
                    const char *strCustom3 = nullptr);
