#include "installer/InstallerInstance.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/TextPrimitives.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/io/LocaleTables.h"
#include "core/platform/Process.h"
#include "gui/core/ScheduledActions.h"
#include "installer/InstallActions.h"
#include "installer/InstallerMessageBox.h"

#include <cstring>

namespace {

constexpr INDEX LIST_NUMBERS = 100;

// Every line of a multi-line variable, empty ones included, so that positions count as the list is written.
CStaticStackArray<CString> ListLines(const CString &strText) {
  CStaticStackArray<CString> astrLines;
  CString strRest = strText;
  while (!strRest.IsEmpty()) astrLines.Push(strExtractLine(strRest));
  return astrLines;
}

BOOL SameFirstTwo(const CString &str1, const CString &str2) {
  return str1.Length() >= 2 && str2.Length() >= 2 && strLeft(str1, 2).EqualsNoCase(strLeft(str2, 2));
}

// The place of the current locale in the list: the same name, else the same first two letters, else 0.
INDEX LocalePosition(const CStaticStackArray<CString> &astrLocales, const CString &strLocale) {
  for (INDEX i = 0; i < astrLocales.Count(); i++) {
    if (astrLocales[i].EqualsNoCase(strLocale)) return i;
  }
  for (INDEX i = 0; i < astrLocales.Count(); i++) {
    if (SameFirstTwo(astrLocales[i], strLocale)) return i;
  }
  return 0;
}

// Opens one document or address through the desktop. The opener takes double-quoted items, so a target that
// holds a double quote or a control character would reach it as several items, or as other items than the
// configuration wrote: such a target is refused.
void ShellOpen(const CString &strTarget) {
  for (const char *pch = strTarget.ConstData(); *pch != 0; pch++) {
    if (*pch == '"' || static_cast<unsigned char>(*pch) < 0x20) {
      conError("Cannot open '%1': the name holds a double quote or a control character.\n", strTarget);
      return;
    }
  }
  sysShellOpen(CString("\"") + strTarget + "\"");
}

// An address for the desktop to open ("http://...", "mailto:..."): a scheme of two characters or more and a
// colon, which no drive path ("C:\...") has.
BOOL IsAddress(const CString &strText) {
  INDEX iChar = 0;
  for (const char *pch = strText.ConstData(); *pch != 0; pch++, iChar++) {
    if (*pch == ':') return iChar >= 2;
    const BOOL bLetter = strIsAlpha(*pch);
    if (!bLetter && (iChar == 0 || !(strIsDigit(*pch) || std::strchr("+-.", *pch) != nullptr))) return FALSE;
  }
  return FALSE;
}

} // namespace

void CInstallerInstance::ExecuteAction(const CString &strSection, BOOL bReportMissing) {
  const INDEX iCondition = EvaluateCondition(strSection);
  if (iCondition < 0 && bReportMissing) {
    conError("Action %1 does not exist!\n", strSection);
    return;
  }
  if (iCondition == 0) {
    conLog("Skipping action %1, condition not satisfied.\n", strSection);
    return;
  }
  conLog("Executing action %1.\n", strSection);
  const CString strKey = strSection + ".";

  const CString strRun = GetVariable(strKey + "Run");
  if (!strRun.IsEmpty()) {
    const CString strProgram = ExpandPathVariable(strKey + "Run");
    conLog("Running program %1.\n", strProgram);
    const INDEX hProcess = sysStartProcess(filGetSystemPath(strProgram));
    if (GetVariable(strKey + "Wait") == "1") sysWaitForProcess(hProcess);
  }

  const CString strSetVar = GetVariable(strKey + "SetVar");
  if (!strSetVar.IsEmpty()) {
    // The tag file kept the value as written: it becomes a text unless the variable it sets holds a path.
    const CString strName = ExpandVariables(strSetVar);
    const CString strValue = GetVariable(strKey + "SetValue");
    SetVariable(strName, ExpandVariables(insIsPathVariable(strName) ? strValue : insTagFileText(strValue)));
  }

  const CString strShellExec = GetVariable(strKey + "ShellExec");
  if (!strShellExec.IsEmpty()) {
    const CString strExpanded = ExpandVariables(strShellExec);
    const CString strTarget = IsAddress(strExpanded) ? strExpanded : ExpandPathVariable(strKey + "ShellExec");
    conLog("Shell-executing %1.\n", strTarget);
    ShellOpen(strTarget);
  }

  const CString strShellExecLoc = GetVariable(strKey + "ShellExecLoc");
  if (!strShellExecLoc.IsEmpty()) {
    const CString strTarget = strLocalizeFileName(ExpandPathVariable(strKey + "ShellExecLoc"));
    conLog("Shell-executing %1.\n", strTarget);
    ShellOpen(strTarget);
  }

  const CString strLocaleToVar = GetVariable(strKey + "LocaleToVar");
  if (!strLocaleToVar.IsEmpty()) {
    const INDEX iPosition = LocalePosition(ListLines(GetVariable(strKey + "LocalesList")), str_strCurrentLocale);
    SetVariable(strLocaleToVar, strPrintF("%1", iPosition));
  }

  const CString strLocaleFromVar = GetVariable(strKey + "LocaleFromVar");
  if (!strLocaleFromVar.IsEmpty()) {
    INDEX iPosition = 0;
    strScanF(GetVariable(strLocaleFromVar), "%1", &iPosition);
    const CStaticStackArray<CString> astrLocales = ListLines(GetVariable(strKey + "LocalesList"));
    const CString strLocale = iPosition >= 0 && iPosition < astrLocales.Count() ? astrLocales[iPosition] : CString();
    str_strCurrentLocale = strLocale;
    // Before the mode is chosen there is no record yet: the choice then lasts for this run only.
    if (GetInstallationData() != nullptr) GetInstallationData()->id_strLocale = strLocale;
    try {
      strReloadTransTables(strLocale);
      LoadIniFiles(TRUE);
    } catch (const CException &ex) {
      conError("%1\n", ex.GetMessage());
    }
  }

  if (GetVariable(strKey + "Quit") == "1") guiScheduleCommand("Command.ExitApplication", nullptr, SAO_AFTER);
}

BOOL CInstallerInstance::TryExecuteAction(const CString &strSection, BOOL bReportMissing) {
  try {
    ExecuteAction(strSection, bReportMissing);
    return TRUE;
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
    SetRunFailed();
    if (!IsUnattendedStart() && GetMainWindow() != nullptr) {
      CStaticStackArray<CString> astrButtons;
      astrButtons.Push(strTranslate("VODOInstaller.ButtonOk=&Ok"));
      insShowMessageBox("", ex.GetMessage(), IDENT("Icon.Stop"), astrButtons, 0, 0);
    }
    return FALSE;
  }
}

void CInstallerInstance::RunPreActions() {
  for (INDEX iAction = 0; iAction < LIST_NUMBERS; iAction++) {
    const CString strAction = GetVariable(strPrintF("PreAction%1", fmtSpec(iAction, "02")));
    if (strAction.IsEmpty()) return;
    ExecuteAction(strAction, TRUE);
  }
}

void CInstallerInstance::RunExitActions() {
  for (INDEX iAction = 0; iAction < LIST_NUMBERS; iAction++) {
    if (!TryExecuteAction(strPrintF("ExitAction%1", fmtSpec(iAction, "02")), FALSE)) return;
  }
}
