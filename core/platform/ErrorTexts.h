#pragma once
// Error texts: the system's message for a Win32 error code, and the code tables that several subsystems keep
// for codes of their own.

#include "core/base/String.h"
#include "core/base/Types.h"

// One entry of a code table; a table ends with an entry whose name is null.
struct CErrorCode {
  SLONG ec_slCode;
  const char *ec_strName;
  const char *ec_strText;
};

// The system's message text for a Win32 error code, in the neutral default language. The Windows codes that
// the layer itself reports (the disk and file operations) have their system text here; any other code gives
// "Unknown error %1" with the code.
CString errGetWin32ErrorText(ULONG ulCode);
// The name of the first entry with the code; "?" for a missing table; "VOSTREL_UNKNOWN" (translated) when no
// entry has the code.
const char *errGetCodeName(const CErrorCode *pecTable, SLONG slCode);
// The text of the first entry with the code, else "Unknown error" (translated).
const char *errGetErrorText(const CErrorCode *pecTable, SLONG slCode);
