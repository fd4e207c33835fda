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
#include "installer/pages/SplashButtons.h"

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

// The keys of an action section that say what it does and when.
const char *const g_astrActionKeys[] = {
    "ConditionVar", "ConditionValue", "ConditionTerm", "Run",           "Wait",        "SetVar",      "SetValue",
    "ShellExec",    "ShellExecLoc",   "LocaleToVar",   "LocaleFromVar", "LocalesList", "Quit",
};

// The keys of an action section whose values name a file or a folder to run or open.
const char *const g_astrActionPathKeys[] = {"Run", "ShellExec", "ShellExecLoc"};

// The keys of a page that name another page of the wizard.
const char *const g_astrPageLinks[] = {"Next", "NextAsInstall", "Back", "OnErrorDialog"};
// More pages than any wizard has: the walk over the pages ends there, whatever the keys say.
constexpr INDEX MAX_WIZARD_PAGES = 100;

BOOL HasName(const CStaticStackArray<CString> &astrNames, const CString &strName) {
  for (const CString &str : astrNames) {
    if (str.EqualsNoCase(strName)) return TRUE;
  }
  return FALSE;
}

// The pages of the install wizard: the mode's first page, the global error page and every page that one of them
// names, each once.
CStaticStackArray<CString> WizardPages(const CInstallerInstance &inst) {
  CStaticStackArray<CString> astrPages;
  CStaticStackArray<CString> astrToVisit;
  astrToVisit.Push(inst.GetVariable("InstallMode.FirstDialog"));
  astrToVisit.Push(inst.GetVariable("OnErrorDialog"));
  for (INDEX iNext = 0; iNext < astrToVisit.Count() && astrPages.Count() < MAX_WIZARD_PAGES; iNext++) {
    const CString strPage = astrToVisit[iNext];
    // "FINISH", "None" and the empty text are no pages: a page has a class.
    if (inst.GetVariable(strPage + ".Class").IsEmpty() || HasName(astrPages, strPage)) continue;
    astrPages.Push(strPage);
    for (const char *strLink : g_astrPageLinks) astrToVisit.Push(inst.GetVariable(strPage + "." + strLink));
  }
  return astrPages;
}

// The actions behind the buttons of the splash pages among the pages.
void PushSplashButtonActions(const CInstallerInstance &inst, const CStaticStackArray<CString> &astrPages,
                             CStaticStackArray<CString> &astrSections) {
  for (const CString &strPage : astrPages) {
    for (INDEX iButton = 0; iButton < LIST_NUMBERS; iButton++) {
      const CString strButton = strPage + "." + insSplashButtonName(iButton);
      if (inst.GetVariable(strButton + ".Label").IsEmpty()) break;
      const CString strAction = inst.GetVariable(strButton + ".Action");
      if (!strAction.IsEmpty()) astrSections.Push(strAction);
    }
  }
}

// Whether a variable may still be set while the wizard runs: an action of the run sets it ("SetVar",
// "LocaleToVar"), or it is a key of a page ("DlgFinish.Value0", which the page's check box sets).
BOOL IsSetLater(const CInstallerInstance &inst, const CStaticStackArray<CString> &astrSections,
                const CStaticStackArray<CString> &astrPages, const CString &strName) {
  for (const CString &strSection : astrSections) {
    if (inst.ExpandVariables(inst.GetVariable(strSection + ".SetVar")).EqualsNoCase(strName) ||
        inst.GetVariable(strSection + ".LocaleToVar").EqualsNoCase(strName)) {
      return TRUE;
    }
  }
  const INDEX iDot = strFindCharReverse(strName, '.');
  return iDot > 0 && HasName(astrPages, strLeft(strName, iDot));
}

} // namespace

CString CInstallerInstance::GetCustomIniKeyOfAction(const CString &strSection, const CString &strNamingKey) const {
  if (!strNamingKey.IsEmpty() && HoldsCustomIniValue(strNamingKey)) return strNamingKey;
  for (const char *strKey : g_astrActionKeys) {
    const CString strName = strSection + "." + strKey;
    if (HoldsCustomIniValue(strName)) return strName;
  }
  return CString();
}

INDEX CInstallerInstance::EvaluateActionCondition(const CString &strSection) const {
  if (!IsUninstallMode()) return EvaluateCondition(strSection);
  const CString strVariable = GetVariable(strSection + ".ConditionVar");
  if (strVariable.IsEmpty() || !HoldsCustomIniValue(strVariable)) return EvaluateCondition(strSection);
  // A choice that the custom ini file made for the installation ("DlgFinish.Value0=1", the read-me after the
  // copy) is no choice of the uninstallation.
  conLog("Judging the condition of action %1 by the configuration's own value of %2.\n", strSection, strVariable);
  return EvaluateCondition(strSection, GetConfigurationVariable(strVariable));
}

BOOL CInstallerInstance::MayOpen(const CString &strTarget) const {
  if (!IsUninstallMode() || sysIsAddress(strTarget) || filFileExistsOnDisk(strTarget) || filIsDirectory(strTarget)) {
    return TRUE;
  }
  conLog("Not opening %1: it is not on the disk (an uninstallation opens nothing of what it removed).\n",
         strTarget);
  return FALSE;
}

void CInstallerInstance::CheckActionPaths() const {
  CStaticStackArray<CString> astrSections;
  for (INDEX iAction = 0; iAction < LIST_NUMBERS; iAction++) {
    const CString strAction = GetVariable(strPrintF("PreAction%1", fmtSpec(iAction, "02")));
    if (strAction.IsEmpty()) break;
    astrSections.Push(strAction);
  }
  // A page's custom actions run at its Next, the finish page's after the copy.
  const CStaticStackArray<CString> astrPages = WizardPages(*this);
  for (const CString &strPage : astrPages) {
    for (INDEX iAction = 0; iAction < LIST_NUMBERS; iAction++) {
      const CString strAction = GetVariable(strPage + strPrintF(".CustomAction%1", fmtSpec(iAction, "02")));
      if (strAction.IsEmpty()) break;
      astrSections.Push(strAction);
    }
  }
  for (INDEX iAction = 0; iAction < LIST_NUMBERS; iAction++) {
    astrSections.Push(strPrintF("ExitAction%1", fmtSpec(iAction, "02")));
  }
  PushSplashButtonActions(*this, astrPages, astrSections);
  for (const CString &strSection : astrSections) {
    for (const char *strKey : g_astrActionPathKeys) {
      const CString strName = strSection + "." + strKey;
      const CString strExpanded = ExpandVariables(GetVariable(strName));
      if (strExpanded.IsEmpty()) continue;
      // A document may be an address as well; a program to run may not.
      if (sysIsAddress(strExpanded) && std::strcmp(strKey, "Run") != 0) continue;
      // A value that waits for a variable of the run is judged when the action runs; a reference to a
      // variable that nothing sets is refused now, with the rest.
      const CStaticStackArray<CString> astrUnset = GetUnsetReferences(strExpanded);
      BOOL bWaits = astrUnset.Count() > 0;
      for (const CString &strUnset : astrUnset) bWaits = bWaits && IsSetLater(*this, astrSections, astrPages, strUnset);
      if (bWaits) continue;
      ExpandPathVariable(strName);
    }
  }
  CheckInstallActionPaths();
}

void CInstallerInstance::ReportUnconditionedAction(const CString &strSection) const {
  BOOL bExists = FALSE;
  for (const char *strKey : g_astrActionKeys) bExists = bExists || IsVariablePresent(strSection + "." + strKey);
  if (!bExists) {
    conError("Action %1 does not exist!\n", strSection);
    return;
  }
  // A list that reports missing actions runs only those with a condition: say which part of it is missing.
  const CString strVariable = GetVariable(strSection + ".ConditionVar");
  if (strVariable.IsEmpty()) {
    conError("Action %1 is not run: it has no ConditionVar, which every action of this list needs (a condition "
             "that always holds will do).\n",
             strSection);
    return;
  }
  conError("Action %1 is not run: its ConditionTerm \"%2\" is none of ==, !=, <, <=, > and >=.\n", strSection,
           GetVariable(strSection + ".ConditionTerm"));
}

void CInstallerInstance::ExecuteAction(const CString &strSection, BOOL bReportMissing, const CString &strNamingKey) {
  // The custom ini file that an uninstallation reads was written for the installation: what it made the
  // installation run (a program, the read-me of the folder it filled) is no part of removing it.
  if (IsUninstallMode()) {
    const CString strCustomKey = GetCustomIniKeyOfAction(strSection, strNamingKey);
    if (!strCustomKey.IsEmpty()) {
      conLog("Skipping action %1: the custom ini file sets %2, and an uninstallation runs only its configuration's "
             "own actions.\n",
             strSection, strCustomKey);
      return;
    }
  }
  const INDEX iCondition = EvaluateActionCondition(strSection);
  if (iCondition < 0 && bReportMissing) {
    ReportUnconditionedAction(strSection);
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
    const CString strTarget = sysIsAddress(strExpanded) ? strExpanded : ExpandPathVariable(strKey + "ShellExec");
    conLog("Shell-executing %1.\n", strTarget);
    if (MayOpen(strTarget)) ShellOpen(strTarget);
  }

  const CString strShellExecLoc = GetVariable(strKey + "ShellExecLoc");
  if (!strShellExecLoc.IsEmpty()) {
    // An address has no localized variants: it is opened as written.
    const CString strExpanded = ExpandVariables(strShellExecLoc);
    const CString strTarget = sysIsAddress(strExpanded) ? strExpanded
                                                        : strLocalizeFileName(ExpandPathVariable(strKey + "ShellExecLoc"));
    conLog("Shell-executing %1.\n", strTarget);
    if (MayOpen(strTarget)) ShellOpen(strTarget);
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

BOOL CInstallerInstance::TryExecuteAction(const CString &strSection, BOOL bReportMissing,
                                          const CString &strNamingKey) {
  try {
    ExecuteAction(strSection, bReportMissing, strNamingKey);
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
    const CString strNamingKey = strPrintF("PreAction%1", fmtSpec(iAction, "02"));
    const CString strAction = GetVariable(strNamingKey);
    if (strAction.IsEmpty()) return;
    ExecuteAction(strAction, TRUE, strNamingKey);
  }
}

void CInstallerInstance::RunExitActions() {
  for (INDEX iAction = 0; iAction < LIST_NUMBERS; iAction++) {
    if (!TryExecuteAction(strPrintF("ExitAction%1", fmtSpec(iAction, "02")), FALSE)) return;
  }
}
