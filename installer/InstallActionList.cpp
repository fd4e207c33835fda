// The instance's side of an installation: the record it owns, the list of actions it builds from the
// configuration, the record of an earlier installation it loads for uninstall mode, and the disk check.

#include "installer/InstallActions.h"
#include "installer/InstallerInstance.h"

#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Formatter.h"
#include "core/base/Memory.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/io/LocaleTables.h"
#include "core/io/Stream.h"
#include "core/io/ZipArchive.h"
#include "core/base/Translate.h"
#include "core/meta/TypeTable.h"
#include "core/platform/HostFiles.h"
#include "core/platform/ShellLink.h"
#include "core/resources/ObjectFiles.h"
#include "installer/pages/FolderPaths.h"

#include <algorithm>

namespace {

constexpr INDEX LIST_NUMBERS = 100;

BOOL IsOne(const CString &strValue) {
  return strValue.EqualsNoCase("1");
}

// Whether a shortcut section makes an action: it names a link file and its condition does not fail.
BOOL IsShortcutMade(const CInstallerInstance &inst, const CString &strSection) {
  return !inst.GetVariable(strSection + ".LinkFile").IsEmpty() && inst.EvaluateCondition(strSection) != 0;
}

// The places that a shortcut section names, as its action takes them.
struct ShortcutPaths {
  CString sp_strLink;
  CString sp_strTarget;
  CString sp_strIcon;
};

// Whether a link file's value, as written, ends in a folder rather than a file name: "...\Menu\", "...\Menu\."
// or "...\Menu\..".
BOOL NamesNoFile(const CString &strWritten) {
  CString strName = strWritten;
  const INDEX iSlash = std::max(strFindCharReverse(strName, '/'), strFindCharReverse(strName, '\\'));
  if (iSlash >= 0) strName = strMid(strName, iSlash + 1, strName.Length());
  strName.TrimSpaces();
  return strName.IsEmpty() || strName == "." || strName == "..";
}

// Reads the places of a shortcut section. A path that names no place, and a link without a file name, throw
// the message that names the key: a link to nowhere helps nobody.
ShortcutPaths ReadShortcutPaths(const CInstallerInstance &inst, const CString &strSection) {
  ShortcutPaths sp;
  sp.sp_strLink = inst.ExpandPathVariable(strSection + ".LinkFile");
  // "C:\...\Menu\" names the folder the link would go to, and saving a link in a folder's place fails.
  const CString strWritten = inst.ExpandVariables(inst.GetVariable(strSection + ".LinkFile"));
  if (NamesNoFile(strWritten)) {
    errThrowF("%1", insPathKeyMessage(strSection + ".LinkFile", strWritten,
                                      strTranslate("VODOInstaller.LinkNeedsFileName=a link needs a file name")));
  }
  // A folder of the user's where the link would go is not the installation's to replace.
  if (filIsDirectory(sp.sp_strLink)) {
    errThrowF("%1", insPathKeyMessage(strSection + ".LinkFile", strWritten,
                                      strTranslate("VODOInstaller.FolderInPlaceOfLink=a folder is there, where the "
                                                   "link would go; move it away and install again")));
  }
  // An internet shortcut's target is an address, written as it is.
  sp.sp_strTarget = strFileExt(sp.sp_strLink).EqualsNoCase(".url")
                        ? inst.ExpandVariables(inst.GetVariable(strSection + ".TargetFile"))
                        : inst.ExpandPathVariable(strSection + ".TargetFile");
  sp.sp_strIcon = inst.ExpandPathVariable(strSection + ".IconFile");
  return sp;
}

void AddShortcuts(CInstallerInstance &inst, CInstallationData &id) {
  for (INDEX i = 0; i < LIST_NUMBERS; i++) {
    const CString strSection = strPrintF("Shortcut%1", fmtSpec(i, "02"));
    if (!IsShortcutMade(inst, strSection)) continue;
    INDEX iIcon = 0;
    if (strScanF(inst.GetVariable(strSection + ".IconIndex"), "%1", &iIcon) < 0) iIcon = 0;
    const ShortcutPaths sp = ReadShortcutPaths(inst, strSection);
    // A link to nothing would start nothing: no link, as for an empty link file.
    if (sp.sp_strTarget.IsEmpty()) {
      conWarning("%1 makes no link: its TargetFile is empty.\n", strSection);
      continue;
    }
    CInstallActionCreateShortcut *pias = memNew<CInstallActionCreateShortcut>();
    pias->SetLinkFile(sp.sp_strLink);
    pias->SetTargetFile(sp.sp_strTarget);
    pias->SetCmdOptions(inst.ExpandVariables(inst.GetVariable(strSection + ".CmdOptions")));
    pias->SetDescription(inst.ExpandVariables(inst.GetVariable(strSection + ".Description")));
    pias->SetIcon(sp.sp_strIcon, iIcon);
    pias->SetLocalizedTarget(IsOne(inst.GetVariable(strSection + ".LocalizedTarget")));
    id.AddPendingAction(pias);
  }
}

// Whether a registry section makes an action: it names a value and its condition does not fail.
BOOL IsRegistryStringSet(const CInstallerInstance &inst, const CString &strSection) {
  return !inst.GetVariable(strSection + ".Name").IsEmpty() && inst.EvaluateCondition(strSection) != 0;
}

// The string that a registry section stores: its "Value", else the folder or file that "PathValue" names, in
// the path shape that registry readers of the emulated Windows expect ("C:\Program Files\..."). Throws for a
// "PathValue" that names no place.
CString ReadRegistryValue(const CInstallerInstance &inst, const CString &strSection) {
  const CString strValue = inst.ExpandVariables(inst.GetVariable(strSection + ".Value"));
  if (!strValue.IsEmpty()) return strValue;
  const CString strPath = inst.ExpandPathVariable(strSection + ".PathValue");
  return strPath.IsEmpty() ? CString() : sysGetWindowsPath(filGetSystemPath(strPath));
}

void AddRegistryStrings(CInstallerInstance &inst, CInstallationData &id) {
  for (INDEX i = 0; i < LIST_NUMBERS; i++) {
    const CString strSection = strPrintF("RegKey%1", fmtSpec(i, "02"));
    if (!IsRegistryStringSet(inst, strSection)) continue;
    const CString strName = inst.GetVariable(strSection + ".Name");
    const CString strValue = ReadRegistryValue(inst, strSection);
    CInstallActionSetRegKey *piar = memNew<CInstallActionSetRegKey>();
    piar->SetKey(inst.ExpandVariables(strName), strValue);
    id.AddPendingAction(piar);
  }
}

} // namespace

void CInstallerInstance::SetInstallationData(CInstallationData *pid) {
  if (ii_pidData == pid) return;
  if (ii_pidData != nullptr) memDeleteObject(ii_pidData);
  ii_pidData = pid;
}

void CInstallerInstance::CheckInstallActionPaths() const {
  for (INDEX i = 0; i < LIST_NUMBERS; i++) {
    const CString strShortcut = strPrintF("Shortcut%1", fmtSpec(i, "02"));
    if (IsShortcutMade(*this, strShortcut)) ReadShortcutPaths(*this, strShortcut);
    const CString strRegistry = strPrintF("RegKey%1", fmtSpec(i, "02"));
    if (IsRegistryStringSet(*this, strRegistry)) ReadRegistryValue(*this, strRegistry);
  }
}

void CInstallerInstance::BuildActionList() {
  // Every value is known now (the pages that set them have run): one that names no place stops the
  // installation here, before the list holds anything, rather than after the copy.
  CheckActionPaths();
  if (ii_pidData == nullptr) SetInstallationData(memNew<CInstallationData>());
  CInstallationData &id = *ii_pidData;
  // The uninstaller speaks the language that the installation ran in (the system's, or the one the user
  // chose), whatever the language of the session that runs it, and names the product as the installation did.
  id.id_strLocale = str_strCurrentLocale;
  CString strSource = GetVariable("SourceFolder");
  const CString strDestination = GetVariable("DestinationFolder");
  const BOOL bSelfContained = IsOne(GetVariable("SFXInstaller"));
  const BOOL bUninstaller = !IsOne(GetVariable("DontCreateUninstaller"));

  CInstallActionStoreLogFile *pial = memNew<CInstallActionStoreLogFile>();
  pial->SetFile(strDestination + "Installation.log");
  id.AddPendingAction(pial);

  if (bUninstaller) {
    CInstallActionCopyFile *piac = memNew<CInstallActionCopyFile>();
    piac->SetFiles(filGetApplicationPath(), strDestination + "Bin/Uninstall.exe", -1);
    // The uninstaller is the program with its configuration archive, without the payload behind it.
    const SQUAD sqPayload = zipGetGroupFileStart(1);
    if (bSelfContained && sqPayload >= 0) piac->SetMaxSize(sqPayload);
    id.AddPendingAction(piac);
    // The custom ini file may have changed any key: the uninstaller keeps it with its configuration and reads
    // it last, as this run did.
    const CString strCustom = GetVariable("CustomIniFile");
    const CString strKept = insGetKeptIniFile(strDestination);
    if (!strCustom.IsEmpty() && !insIsSamePlace(strCustom, strKept)) {
      CInstallActionCopyFile *piacIni = memNew<CInstallActionCopyFile>();
      piacIni->SetFiles(strCustom, strKept, -1);
      id.AddPendingAction(piacIni);
    }
  }
  if (bSelfContained) strSource = CString();
  insCreateCopyActionsFromFileList(&id, "MediaList.lst", strSource, strDestination);
  AddShortcuts(*this, id);
  AddRegistryStrings(*this, id);

  if (bUninstaller) {
    CInstallActionStoreDatFile *piad = memNew<CInstallActionStoreDatFile>();
    piad->SetFile(strDestination + "Installation.dat");
    id.AddPendingAction(piad);
  }
}

void CInstallerInstance::LoadInstallationData(const CString &strPath) {
  CMetaPointer mp;
  try {
    mp = mdLoadObject(strPath);
  } catch (CException &ex) {
    // The host's reason when the file cannot be reached (the load may run on another thread, which keeps its
    // own), else what was wrong with what it holds.
    ULONG ulAttributes = 0;
    const CString strHost = filGetSystemPath(strPath);
    CString strReason;
    if (filIsHostPath(strHost) && !sysGetFileAttributes(strHost, ulAttributes)) strReason = sysGetLastFileError();
    if (strReason.IsEmpty()) strReason = ex.GetMessage();
    while (strHasSuffix(strReason, "\n")) strReason.RemoveSuffix("\n");
    sysFatalError("%1 %2: %3.\n", strTranslate("VODOInstaller.CannotReadRecord=Cannot read the installation data file"),
                  insUserPath(strPath), strReason);
  }
  if (mp.IsValid() && mdtIsDerivedFrom(mp.mp_pdtDataType, CInstallationData::md_pdtClassType)) {
    CInstallationData *pid = static_cast<CInstallationData *>(static_cast<CObject *>(mp.mp_pObject));
    pid->id_strLoadedFrom = strPath;
    SetInstallationData(pid);
  } else if (mp.IsValid()) {
    conError("%1 holds no installation record.\n", insUserPath(strPath));
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
  // A record that names no language (made before the record kept the installation's, or by an installation
  // that ran in none) leaves the one that start-up chose from the system.
  if (ii_pidData == nullptr || ii_pidData->id_strLocale.IsEmpty()) return;
  str_strCurrentLocale = ii_pidData->id_strLocale;
  try {
    strReloadTransTables(str_strCurrentLocale);
    LoadIniFiles(TRUE);
  } catch (CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
}

INDEX CInstallerInstance::WaitForDisk(INDEX iDiskNo) {
  const CString strMarker = GetVariable("SourceFolder") + strPrintF("Disk%1/Disk%1.txt", iDiskNo);
  const CString strExpected = GetVariable("ProductNameShort") + strPrintF("-Disk%1", iDiskNo);
  for (;;) {
    try {
      CStream strm;
      strm.Open(strMarker, "r");
      CString strLine = strm.GetLine();
      strLine.TrimSpaces();
      if (strLine.EqualsNoCase(strExpected)) return 1;
    } catch (CException &) {
      // A marker that cannot be read is a wrong disk.
    }
    CInstallRunHost *prh = insGetRunHost();
    if (prh == nullptr || !prh->AskForDisk(iDiskNo)) return 0;
  }
}
