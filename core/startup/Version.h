#pragma once
// The version of a component, and its text "$Version: Name; 2.064.00:57831; Description$". The core's own
// version is built before the entry point; the crash and code-guard reports and the metadata writer print it.

#include "core/base/String.h"
#include "core/base/Types.h"

class CVersion {
public:
  CString ver_strName;
  INDEX ver_iMajor = -1;
  INDEX ver_iMinor = -1;
  INDEX ver_iRelease = -1;
  INDEX ver_iRevision = -1;
  CString ver_strDescription;
};

// "$Version: <name>; <major>.<minor, 3 digits>.<release, 2 digits>:<revision>; <description>$".
CString verToString(const CVersion &ver);
// The record of a version text. Throws a CSimpleException with "Version format error." (translated) unless the
// text is exactly what verToString prints for the record read from it, with a major number of 1 or more, a
// minor from 1 to 999, a release from 0 to 99 and a revision of 0 or more.
CVersion verFromString(const char *strText);

// The core's version: "$Version: Telmora Kel 2; 2.064.00:57831; 2005-PATCH-2-064-inc$".
const CVersion &corGetCoreVersion();
