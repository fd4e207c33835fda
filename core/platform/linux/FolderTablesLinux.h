#pragma once
// The case-blind name lookup of the Linux backend: the engine's names ignore the case of A-Z, the host's do
// not. The folders looked in are kept as tables of their names (FolderTablesLinux.cpp says how they stay
// current). Only core/platform/linux/ includes this header.

#include <string>
#include <sys/stat.h>

// Whether a name is "." or "..".
bool hostIsDotName(const char *strName);
// The entry of a folder (as stat found it) whose name equals strName ignoring the case of A-Z; the first in
// byte order.
bool hostFindNameNoCaseIn(const std::string &strFolder, const struct stat &st, const std::string &strName,
                          std::string &strFound);
// The same for a folder by its path ("" is the working folder); false when it is no folder.
bool hostFindNameNoCase(const std::string &strFolder, const std::string &strName, std::string &strFound);
