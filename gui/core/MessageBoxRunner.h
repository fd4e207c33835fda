#pragma once
// Message boxes are dialogs, a layer above the controls and the augments. Code below that layer tells or asks
// the user through the runner that the dialogs layer installs when its services start; until then (or in a
// program without dialogs) the text goes to the log and nothing is confirmed: the answer is MBF_CANCEL.

#include "core/base/String.h"
#include "core/base/Types.h"

// A box's buttons, its default and its answer (one button flag), and its icon.
enum MessageBoxFlags : ULONG {
  MBF_OK = 1,
  MBF_CANCEL = 2,
  MBF_OKCANCEL = 3,
  MBF_YES = 4,
  MBF_NO = 8,
  MBF_YESNO = 12,
  MBF_YESNOCANCEL = 14,
  MBF_INFO_IMG = 32,
  MBF_STOP_IMG = 64,
  MBF_WARNING_IMG = 128,
  MBF_QUESTION_IMG = 256,
};

// Runs a modal box of the flags' buttons and icon and gives the flag of the button that ended it.
using FMessageBoxRunner = ULONG (*)(const char *strCaption, const CString &strText, ULONG ulFlags, ULONG ulDefault);
// Installs the runner (null removes it); returns the one it replaces.
FMessageBoxRunner guiSetMessageBoxRunner(FMessageBoxRunner pfRunner);
ULONG guiRunMessageBox(const char *strCaption, const CString &strText, ULONG ulFlags, ULONG ulDefault);
