#include "installer/InstallerInstance.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/meta/Registration.h"
#include "core/platform/Environment.h"
#include "core/platform/Registry.h"
#include "installer/DirectXVersion.h"
#include "installer/InstallerDialog.h"
#include "installer/pages/FolderPaths.h"

#include <cstring>

MD_MODULE("Installer");

MD_BEGIN_CLASS(CInstallerInstance, CObject, 1, MDO_CREATABLE)
MD_END_CLASS();

namespace {

const char *const g_strDelimiter = "|";
constexpr INDEX MAX_EXPANSION_PASSES = 10;
// What an expansion may add to the text beyond the values that the table holds: a value of any length (a
// licence text, a long list of applications) may be inserted, but a value that holds its own references more
// than once multiplies with every pass, and no configuration needs a text this much longer than its table.
constexpr INDEX MAX_EXPANSION_GROWTH = 64 * 1024;
constexpr INDEX LIST_NUMBERS = 100;

CInstallerInstance *g_pInstance = nullptr;

const char *const g_strShellFoldersCU =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";
const char *const g_strShellFoldersLM =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";

// The engine path of a folder that the environment or the registry gives. A missing entry stays empty: the
// engine path of the empty text would be "$", which names the list of drives and would turn a missing
// folder into a drive root wherever the value becomes part of a path.
CString EnginePathOrEmpty(const CString &strSystemPath) {
  if (strSystemPath.IsEmpty()) return CString();
  return filGetEnginePath(strSystemPath);
}

// A condition's value as a number: what the scanner reads from the text, -1 when it reads nothing.
INDEX ConditionNumber(const CString &strValue) {
  INDEX iNumber = -1;
  strScanF(strValue, "%1", &iNumber);
  return iNumber;
}

// While the probe runs, this thread's engine allocations come from the C runtime heap, as for a probe that
// hands blocks to and from foreign code; the old setting comes back however the probe ends.
class CCRTHeapScope {
public:
  CCRTHeapScope() : chs_ulOld(memCRTHeapFlag()) { memCRTHeapFlag() = 1; }
  ~CCRTHeapScope() { memCRTHeapFlag() = chs_ulOld; }
  CCRTHeapScope(const CCRTHeapScope &) = delete;
  CCRTHeapScope &operator=(const CCRTHeapScope &) = delete;

private:
  ULONG chs_ulOld;
};

} // namespace

CInstallerInstance::CInstallerInstance() : ii_bUninstallMode(insIsUninstallProgram(filGetApplicationPath())) {
  if (g_pInstance == nullptr) g_pInstance = this;
}

CInstallerInstance::~CInstallerInstance() {
  SetInstallationData(nullptr);
  if (g_pInstance == this) g_pInstance = nullptr;
  ReleaseCurrentPage();
}

CInstallerInstance *insGetInstallerInstance() {
  return g_pInstance;
}

void CInstallerInstance::SetVariable(const CString &strName, const CString &strValue, BOOL bLogValue) {
  if (bLogValue) {
    conLog("setting %1 = %2\n", strName, strValue);
  } else {
    conLog("setting %1\n", strName);
  }
  strSetListValue(ia_strVariables, strName, strValue, g_strDelimiter);
}

CString CInstallerInstance::GetVariable(const CString &strName) const {
  return strGetListValue(ia_strVariables, strName, g_strDelimiter);
}

BOOL CInstallerInstance::IsVariablePresent(const CString &strName) const {
  return strFindListKey(ia_strVariables, strName, g_strDelimiter) >= 0;
}

CString CInstallerInstance::ExpandVariables(const CString &strText) const {
  CString strResult = strText;
  // Each pass stops as soon as its text passes the bound, so a runaway costs no more than the bound.
  const INDEX ctMaxLength = MAX_EXPANSION_GROWTH + strText.Length() + ia_strVariables.Length();
  for (INDEX iPass = 0; iPass < MAX_EXPANSION_PASSES; iPass++) {
    CString strExpanded;
    if (!strExpandListValuesBounded(strResult, "<", ">", ia_strVariables, g_strDelimiter, ctMaxLength,
                                    strExpanded)) {
      CString strShown = strText;
      if (strShown.Length() > 64) strShown.TrimRight(strShown.Length() - 64);
      conError("Expanding '%1' stopped after %2 passes: the text grows past %3 bytes, as a variable refers to "
               "itself more than once.\n",
               strShown, iPass, ctMaxLength);
      break;
    }
    // CString equality ignores case, as the end of the expansion does.
    const bool bChanged = strExpanded != strResult;
    strResult = strExpanded;
    if (!bChanged) break;
  }
  return strResult;
}

CStaticStackArray<CString> CInstallerInstance::GetUnsetReferences(const CString &strText) const {
  CStaticStackArray<CString> astrNames;
  // Each ">" closes the name that the last "<" before it opened, as the expansion reads them.
  INDEX iOpen = -1;
  for (INDEX i = 0; i < strText.Length(); i++) {
    const char ch = strText.GetChar(i);
    if (ch == '<') {
      iOpen = i;
    } else if (ch == '>' && iOpen >= 0) {
      CString strName = strMid(strText, iOpen + 1, i - iOpen - 1);
      strName.TrimSpaces();
      if (!strName.IsEmpty() && !IsVariablePresent(strName)) astrNames.Push(strName);
      iOpen = -1;
    }
  }
  return astrNames;
}

BOOL CInstallerInstance::ExpandPathVariable(const CString &strName, CString &strPath, CString &strError) const {
  const CString strValue = ExpandVariables(GetVariable(strName));
  // Said for what it is, not for the "<" that no file name may hold.
  const CStaticStackArray<CString> astrUnset = GetUnsetReferences(strValue);
  if (astrUnset.Count() > 0) {
    strError = insPathKeyMessage(strName, strValue,
                                 strPrintF(strTranslate("VODOInstaller.PathNamesNoVariable=it names no variable %1"),
                                           "<" + astrUnset[0] + ">"));
    return FALSE;
  }
  return insPathKeyToEnginePath(strName, strValue, strPath, strError);
}

CString CInstallerInstance::ExpandPathVariable(const CString &strName) const {
  CString strPath, strError;
  if (!ExpandPathVariable(strName, strPath, strError)) errThrowF("%1", strError);
  return strPath;
}

INDEX CInstallerInstance::EvaluateCondition(const CString &strSection) const {
  const CString strVariable = GetVariable(strSection + ".ConditionVar");
  if (strVariable.IsEmpty()) return -1;
  return EvaluateCondition(strSection, GetVariable(strVariable));
}

INDEX CInstallerInstance::EvaluateCondition(const CString &strSection, const CString &strTested) const {
  const CString strCompared = GetVariable(strSection + ".ConditionValue");
  CString strTerm = GetVariable(strSection + ".ConditionTerm");
  if (strTerm.IsEmpty()) strTerm = "==";

  const INDEX iTested = ConditionNumber(strTested);
  const INDEX iCompared = ConditionNumber(strCompared);
  const char *strOp = strTerm.ConstData();
  if (std::strcmp(strOp, "==") == 0) return strTested.EqualsNoCase(strCompared) ? 1 : 0;
  if (std::strcmp(strOp, "!=") == 0) return strTested.EqualsNoCase(strCompared) ? 0 : 1;
  if (std::strcmp(strOp, "<") == 0) return iTested < iCompared ? 1 : 0;
  if (std::strcmp(strOp, "<=") == 0) return iTested <= iCompared ? 1 : 0;
  if (std::strcmp(strOp, ">") == 0) return iTested > iCompared ? 1 : 0;
  if (std::strcmp(strOp, ">=") == 0) return iTested >= iCompared ? 1 : 0;
  return -1;
}

void CInstallerInstance::SetBuiltInVariables() {
  SetVariable("ProgramFiles", EnginePathOrEmpty(sysGetEnvironment("ProgramFiles")));
  SetVariable("SystemDrive", EnginePathOrEmpty(sysGetEnvironment("SystemDrive")));
  SetVariable("SystemRoot", EnginePathOrEmpty(sysGetEnvironment("SystemRoot")));
  SetVariable("User", sysGetEnvironment("USERNAME"));
  SetVariable("StartPrograms", EnginePathOrEmpty(sysReadRegistryString(CString(g_strShellFoldersCU) + "Programs")));
  SetVariable("Desktop", EnginePathOrEmpty(sysReadRegistryString(CString(g_strShellFoldersCU) + "Desktop")));
  SetVariable("CommonStartPrograms",
              EnginePathOrEmpty(sysReadRegistryString(CString(g_strShellFoldersLM) + "Common Programs")));
  SetVariable("CommonDesktop",
              EnginePathOrEmpty(sysReadRegistryString(CString(g_strShellFoldersLM) + "Common Desktop")));

  char achVersion[256] = {};
  ULONG ulVersion = 0;
  ULONG ulResult = INS_E_FAIL;
  {
    CCRTHeapScope chs;
    ulResult = insGetDirectXVersion(ulVersion, achVersion, sizeof(achVersion) - 1);
  }
  if (ulResult == INS_S_OK) {
    SetVariable("DXVersionName", achVersion);
    SetVariable("DXVersionNum", strPrintF("%1", ulVersion));
  } else {
    SetVariable("DXVersionName", "<unknown>");
    SetVariable("DXVersionNum", "0");
  }
}

void CInstallerInstance::InitVariables() {
  SetBuiltInVariables();
  // An ini that cannot be read ends the run; the caller says why where the user can read it.
  LoadIniFiles(FALSE);
  ReadRegistryVariables();
}

void CInstallerInstance::ReadRegistryVariables() {
  for (INDEX iRead = 0; iRead < LIST_NUMBERS; iRead++) {
    const CString strSection = strPrintF("RegRead%1", fmtSpec(iRead, "02"));
    const CString strPath = GetVariable(strSection + ".Name");
    const CString strVariable = GetVariable(strSection + ".Var");
    if (strPath.IsEmpty() || strVariable.IsEmpty()) continue;
    SetVariable(strVariable, sysReadRegistryString(strPath));
  }
}
