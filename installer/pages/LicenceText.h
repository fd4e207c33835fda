#pragma once
// The text of the licence agreement page: the file of the configuration in the current language's variant,
// read whole as UTF-8. A file that cannot be read is no reason to end the installer: the page shows what went
// wrong in place of the agreement, and the agreement cannot be accepted.

#include "core/base/String.h"
#include "core/base/Types.h"

// TRUE with the agreement's text; FALSE with the message to show instead (it names the file and the error).
// An empty file name is a file that cannot be read.
BOOL insLoadLicenceText(const CString &strFileName, CString &strText);
