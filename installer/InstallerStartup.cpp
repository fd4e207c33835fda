#include "installer/InstallerStartup.h"

#include "core/base/Console.h"
#include "core/base/ConsoleUserText.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/io/LocaleTables.h"
#include "core/io/ZipArchive.h"
#include "core/meta/DataType.h"
#include "core/meta/Registration.h"
#include "core/platform/Environment.h"
#include "core/platform/HostFiles.h"
#include "core/platform/Prefix.h"
#include "core/platform/Process.h"
#include "core/resources/Module.h"
#include "core/resources/ModuleLoader.h"
#include "core/startup/CommandLine.h"
#include "core/startup/StartupCommands.h"
#include "installer/InstallActions.h"
#include "installer/InstallerInstance.h"

namespace {

// The last copy number tried; the names 0000 to 1001 are tried in turn.
constexpr INDEX LAST_COPY_NUMBER = 1001;
constexpr INDEX LOG_CHANNEL_UNINSTALL = 3;

// The modules that start-up loaded, in load order.
CModuleLoader &InstallerModules() {
  static CModuleLoader s_ml;
  return s_ml;
}

// A restarted copy has done its work once it runs: its file goes at once, so that copies never pile up in
// the temporary folder (the running program keeps its image).
void DeleteOwnCopy(const CString &strProgram) {
  const CString strFile = filGetSystemPath(strProgram);
  ULONG ulAttributes = 0;
  // Gone already: the run that started this copy was killed, and another removed the copy it left.
  if (!sysDeleteFile(strFile) && sysGetFileAttributes(strFile, ulAttributes)) {
    conError("Cannot delete the temporary copy '%1': %2\n", strProgram, sysGetLastFileError());
  }
}

// Whether a file name is that of a copy of the program "Tmp<4 digits>.<base>.exe", in any case.
BOOL IsCopyName(const CString &strName, const CString &strBaseName) {
  if (!strLeft(strName, 3).EqualsNoCase("Tmp") || strName.GetChar(7) != '.') return FALSE;
  for (INDEX i = 3; i < 7; i++) {
    const char ch = strName.GetChar(i);
    if (ch < '0' || ch > '9') return FALSE;
  }
  return strMid(strName, 8, strName.Length()).EqualsNoCase(strBaseName + ".exe");
}

void OpenUninstallLog(const CString &strHomeFolder) {
  const CString strLog = strHomeFolder + "Installation.log";
  try {
    const BOOL bMade = !filFileExistsOnDisk(strLog);
    conOpenChannelFile(LOG_CHANNEL_UNINSTALL, strLog, 'a');
    if (bMade && filFileExistsOnDisk(strLog)) insSetUninstallLogMade(strLog);
    conSetChannelMask(LOG_CHANNEL_UNINSTALL, ~ULONG(0));
    conWriteLogHeader(LOG_CHANNEL_UNINSTALL);
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}

void SelectLocale() {
  str_strLocaleDir = "Content/TelmoraKel2/Locales/";
  strSelectLocale();
  if (str_strCurrentLocale.IsEmpty()) return;
  try {
    strLoadTransTablesFrom(strGetLocaleDir());
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}

} // namespace

void insRegisterMetadata() {
  modBeginModule("Installer");
  mdRunRegistrations("Installer");
  modEndModule();
  modRunStartupCommands();
}

CString insGetTempFolder() {
  CString strTemp = sysGetEnvironment("TEMP");
  // An empty value would make the engine path "$", the list of drives, and the copy would land in a drive
  // root.
  if (strTemp.IsEmpty()) strTemp = sysGetPrefixEnvironment("TEMP");
  CString strFolder = filGetEnginePath(strTemp);
  if (!strHasSuffix(strFolder, "/")) strFolder += "/";
  return strFolder;
}

CString insGetRestartFolder(const CString &strHomeFolder) {
  CString strFolder = strHomeFolder;
  // Only a whole folder named Bin goes: "Cabin/" is not the program folder of "Ca".
  const INDEX ctFolder = strFolder.Length();
  const char chBefore = strFolder.GetChar(ctFolder - 5);
  if (strRight(strFolder, 4).EqualsNoCase("Bin/") && (chBefore == '/' || chBefore == ':')) strFolder.TrimRight(4);
  return strFolder;
}

void insRemoveStaleCopies(const CString &strTempFolder, const CString &strBaseName) {
  const CString strHost = filGetSystemPath(strTempFolder);
  CStaticStackArray<CHostDirEntry> ahde;
  if (!filIsHostPath(strHost) || !sysListDirectory(strHost, ahde)) return;
  for (const CHostDirEntry &hde : ahde) {
    if ((hde.hde_ulAttributes & (SFA_DIRECTORY | SFA_LINK)) || !IsCopyName(hde.hde_strName, strBaseName)) continue;
    const CString strFile = strTempFolder + hde.hde_strName;
    BOOL bHeld = FALSE;
    sysSetLastFileError(0);
    // A copy that a live run made is locked by it until its run ends, however long that takes.
    if (sysDeleteFileUnlessLocked(filGetSystemPath(strFile), bHeld)) {
      conLog("Deleted the temporary copy %1 that an interrupted run left.\n", fmtSpec(strFile.ConstData(), "q"));
    } else if (!bHeld) {
      conLog("Cannot delete the temporary copy %1 that an interrupted run left: %2\n",
             fmtSpec(strFile.ConstData(), "q"), sysGetLastFileError());
    }
  }
}

INDEX insRestartFromTemp(const CString &strBaseName, const CString &strHomeFolder, CTempCopy &tc) {
  const CString strTemp = insGetTempFolder();
  filCreateDirectory(strTemp);
  insRemoveStaleCopies(strTemp, strBaseName);
  const CString strProgram = filGetSystemPath(filGetApplicationPath());
  CString strCopy;
  for (INDEX iCopy = 0;; iCopy++) {
    if (iCopy > LAST_COPY_NUMBER) errThrowF("Cannot find free filename in temp directory.");
    strCopy = strTemp + strPrintF("Tmp%1.%2.exe", fmtSpec(iCopy, "04"), strBaseName);
    ULONG ulAttributes = 0;
    if (sysGetFileAttributes(filGetSystemPath(strCopy), ulAttributes)) continue;
    // Another run that starts at the same moment may take the same name first: the next one is tried then.
    BOOL bTaken = FALSE;
    tc.tc_slLock = sysCopyFileLocked(strProgram, filGetSystemPath(strCopy), bTaken);
    if (tc.tc_slLock >= 0) break;
    if (!bTaken) {
      const CString strReason = insHostReason();
      errThrowF("Cannot copy the program to the temporary folder as %1: %2.", insUserPath(strCopy), strReason);
    }
  }
  tc.tc_strFile = filGetSystemPath(strCopy);
  // The copy removes itself when it runs; nothing waits for the next restart of the machine.
  const CString strFolder = filGetSystemPath(insGetRestartFolder(strHomeFolder));
  conLog("Re-starting self from temporary directory. Command line is:\n'%1 %2'\n", tc.tc_strFile,
         CString("\"") + strFolder + "\"");
  // The folder travels as one argument of the vector; the quotes above are what the command line shows.
  const char *const astrArgs[] = {strFolder.ConstData(), nullptr};
  return sysStartProcess(tc.tc_strFile, astrArgs);
}

void insLetGoOfTempCopy(CTempCopy &tc) {
  if (tc.tc_slLock < 0) return;
  sysUnlockFile(tc.tc_slLock, tc.tc_strFile, FALSE);
  tc.tc_slLock = -1;
  ULONG ulAttributes = 0;
  if (!sysGetFileAttributes(tc.tc_strFile, ulAttributes)) return;
  // Still there: the copy never ran, or was killed before it removed itself. Not when another run has made a
  // copy of the same name since and holds it.
  BOOL bHeld = FALSE;
  if (!sysDeleteFileUnlessLocked(tc.tc_strFile, bHeld) && !bHeld) {
    conLog("Cannot delete the temporary copy %1: %2\n", fmtSpec(tc.tc_strFile.ConstData(), "q"), sysGetLastFileError());
  }
}

void insStartInstaller() {
  // The user reads paths as the emulated system spells them; the log keeps the engine's.
  conSetUserTextHook(&insUserText);
  insRegisterMetadata();

  const CString strProgram = filGetApplicationPath();
  const CString strBaseName = strFileName(strProgram);
  CString strHomeFolder = strFileDir(strProgram);
  const BOOL bSelfContained = zipGetGroupFileStart(2) > 0;

  const BOOL bRestarts = strBaseName.EqualsNoCase("Uninstall") || strBaseName.EqualsNoCase("Setup");
  if (bRestarts && zipGetGroupFileStart(2) < 0) {
    try {
      CTempCopy tc;
      const INDEX hCopy = insRestartFromTemp(strBaseName, strHomeFolder, tc);
      // The caller of this program (a script, a package manager) learns how the run of the copy ended:
      // this process waits for it and ends with its status.
      const INDEX iStatus = hCopy < 0 ? 1 : sysWaitForProcess(hCopy);
      insLetGoOfTempCopy(tc);
      sysExit(iStatus < 0 ? 1 : iStatus);
    } catch (const CException &ex) {
      conError("%1\n", ex.GetMessage());
      // The uninstaller's record lies beside the folder it runs from, not in it: run there, it would only
      // report a record missing. What stopped it is said above.
      if (strBaseName.EqualsNoCase("Uninstall")) {
        insSetExitStatus(1);
        return;
      }
    }
  } else if (strMatchesWildcard(strBaseName, "Tmp*.*")) {
    DeleteOwnCopy(strProgram);
    strHomeFolder = filGetEnginePath(corGetArgument(1));
    if (!strHasSuffix(strHomeFolder, "/")) strHomeFolder += "/";
    if (strMatchesWildcard(strBaseName, "*Uninstall")) {
      // The folder is locked before its log is touched: a folder that another run changes now is left alone
      // (the mode's start says so), its log too.
      CString strError;
      if (insLockFolder(strHomeFolder, FALSE, strError) != FLR_IN_USE) OpenUninstallLog(strHomeFolder);
    }
  }

  CString strCustomIni = insGetCustomIniFileName(corGetArgument(1));
  // The uninstaller reads the custom ini file that the installation was made with last, as the installation
  // did: its pages follow the same keys.
  if (strCustomIni.IsEmpty() && insIsUninstallProgram(strProgram)) {
    const CString strKept = insGetKeptIniFile(strHomeFolder);
    if (filFileExistsOnDisk(strKept)) strCustomIni = strKept;
  }
  SelectLocale();
  InstallerModules().LoadModule("Bin/EngineGui.module");
  mdtUpdateTypes();

  // The instance goes before the engine's shutdown, so that its record and its page are deleted while the
  // metadata that describes them still stands.
  CInstallerInstance *pin = memNew<CInstallerInstance>();
  pin->SetVariable("SourceFolder", strHomeFolder);
  pin->SetVariable("CustomIniFile", strCustomIni);
  if (bSelfContained) pin->SetVariable("SFXInstaller", "1");
  try {
    pin->Run();
  } catch (...) {
    insUnlockAllFolders();
    memDeleteObject(pin);
    throw;
  }
  insUnlockAllFolders();
  memDeleteObject(pin);
}

namespace {
INDEX g_iExitStatus = 0;
} // namespace

INDEX insGetExitStatus() { return g_iExitStatus; }
void insSetExitStatus(INDEX iStatus) { g_iExitStatus = iStatus; }

void insMain() {
  insStartInstaller();
  InstallerModules().UnloadAll();
}
