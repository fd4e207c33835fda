#pragma once
// The find dialog: the file mask and the text mask of a search over files. The search and the masks kept
// between searches belong to the caller.

#include "core/base/String.h"
#include "core/base/Types.h"
#include "gui/commondialogs/CommonDialog.h"

class IBaseControl;

class CFindDlg : public CCommonDialog {
  MD_DECLARE_CLASS(CFindDlg)
public:
  BOOL fd_bResult = FALSE;
  CString fd_strFileMask;
  CString fd_strTextMask;
  IBaseControl *fd_pibcFileMask = nullptr; // valid while the host exists
  IBaseControl *fd_pibcTextMask = nullptr;
  IBaseControl *fd_pibcFind = nullptr;
  IBaseControl *fd_pibcCancel = nullptr;

  BOOL CreateControls() override;
  BOOL OnAccept() override;
  BOOL OnReject() override;

private:
  INDEX OnFind(CGuiObject *pgoSender);
  INDEX OnCancel(CGuiObject *pgoSender);
};

// TRUE with both masks as entered; FALSE leaves both as they were.
BOOL guiAskForSearchMasks(CString &strFileMask, CString &strTextMask);
