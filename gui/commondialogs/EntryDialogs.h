#pragma once
// Two small prompts for one value: a text (find terms, new folder and rename prompts) and a number ("Go to
// line"). Each shows a label left of a box, "Ok" and "Cancel", sizes itself from sample texts and runs
// modally; the caller's value changes only when the user accepts.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/commondialogs/CommonDialog.h"

class IBaseControl;

// The rectangles of a prompt, in pixels of its client box (left, top, right, bottom).
struct CEntryDlgLayout {
  Vector2l edl_vClientSize = {0, 0};
  SLONG edl_aslLabel[4] = {0, 0, 0, 0};
  SLONG edl_aslBox[4] = {0, 0, 0, 0};
  SLONG edl_aslOk[4] = {0, 0, 0, 0};
  SLONG edl_aslCancel[4] = {0, 0, 0, 0};
};

// What both prompts share: the label, the box, the two buttons and their handlers.
class CEntryDlgBase : public CCommonDialog {
public:
  BOOL ed_bResult = FALSE;
  CString ed_strCaption;
  CString ed_strLabel;
  IBaseControl *ed_pibcEdit = nullptr; // valid while the host exists

  BOOL CreateControls() override;

  virtual CEntryDlgLayout GetLayout() const = 0;
  // The box's style and its initial value.
  virtual IDENT GetBoxStyle() const = 0;
  virtual void FillBox() = 0;

protected:
  INDEX OnOk(CGuiObject *pgoSender);
  INDEX OnCancel(CGuiObject *pgoSender);
};

class CTextEntryDlg : public CEntryDlgBase {
public:
  CString ted_strText;
  BOOL ted_bMultiLine = FALSE;
  INDEX ted_ctLines = 1;

  CEntryDlgLayout GetLayout() const override;
  IDENT GetBoxStyle() const override;
  void FillBox() override;
  BOOL OnAccept() override;
};

class CValueEntryDlg : public CEntryDlgBase {
public:
  FLOAT ved_fValue = 0.0f;

  CEntryDlgLayout GetLayout() const override;
  IDENT GetBoxStyle() const override;
  void FillBox() override;
  // A text that is no number keeps the prompt open.
  BOOL OnAccept() override;
};

// TRUE when the whole text (spaces around it aside) is one finite number; its value then goes to fValue.
BOOL guiParseEntryNumber(const CString &strText, FLOAT &fValue);

BOOL guiAskForText(const CString &strCaption, const CString &strLabel, CString &strText, BOOL bMultiLine = FALSE,
                   INDEX ctLines = 1);
BOOL guiAskForValue(const CString &strCaption, const CString &strLabel, FLOAT &fValue);
