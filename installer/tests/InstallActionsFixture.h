#pragma once
// What the tests of the install actions share: the metadata registrations, a self-contained installer (a
// program file with its configuration archive and its payload archive appended, mounted as the installer
// mounts them), a run host whose answers the test sets, and snapshots of the prefix's whole tree (the
// destination, the shell folders and the registry files) to compare byte for byte.

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/io/LocaleTables.h"
#include "core/io/zipwriter/ZipWriter.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/platform/FaultHook.h"
#include "installer/CopyPool.h"
#include "installer/InstallActions.h"
#include "installer/tests/InstallerFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A payload: file names (relative to the destination) with their bytes.
using CIatPayload = std::vector<std::pair<std::string, std::string>>;

// Bytes that do not deflate to nothing: a simple generator's output, several copy blocks of it when asked.
inline std::string iatNoiseBytes(size_t ct, unsigned uSeed) {
  std::string str(ct, '\0');
  for (char &ch : str) {
    uSeed = uSeed * 1103515245u + 12345u;
    ch = char(uSeed >> 16);
  }
  return str;
}

// The bytes of the payload's file of that name; empty when it has none.
inline const std::string &iatPayloadOf(const CIatPayload &aPayload, const std::string &strName) {
  for (const auto &pr : aPayload) {
    if (pr.first == strName) return pr.second;
  }
  static const std::string s_strNone;
  return s_strNone;
}

inline void iatRegisterClasses() {
  static const bool s_bDone = [] {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
    mdRunRegistrations("Installer");
    mdRunRegistrations("InstallActionsTest");
    return true;
  }();
  (void)s_bDone;
}

// The answers of the installing page, set by the test, and what the run showed.
class CTestRunHost : public CInstallRunHost {
public:
  void ShowCaption(const CString &strCaption) override {
    trh_astrCaptions.push_back(strCaption.ConstData());
    if (trh_pfOnCaption) trh_pfOnCaption(strCaption.ConstData());
  }
  void ShowProgress(FLOAT fProgress, const CString &strCaption) override {
    trh_afProgress.push_back(fProgress);
    trh_astrPercent.push_back(strCaption.ConstData());
    if (trh_ctCancelAtProgress > 0 && INDEX(trh_afProgress.size()) == trh_ctCancelAtProgress) trh_bCancelled = TRUE;
  }
  InstallFailureAnswer AskAboutFailure(const CString &strError) override {
    trh_astrErrors.push_back(strError.ConstData());
    if (trh_aifaAnswers.empty()) return IFA_ABORT;
    const InstallFailureAnswer ifa = trh_aifaAnswers.front();
    trh_aifaAnswers.erase(trh_aifaAnswers.begin());
    return ifa;
  }
  BOOL IsCancelled() override { return trh_bCancelled; }
  void OnUndoFailed(const CString &strError) override { trh_astrUndoFailures.push_back(strError.ConstData()); }
  void OnKept(const CString &strText) override { trh_astrKept.push_back(strText.ConstData()); }
  void OnStopped(const CString &strReason) override { trh_astrStops.push_back(strReason.ConstData()); }
  BOOL AskForDisk(INDEX iDiskNo) override {
    trh_aiDisks.push_back(iDiskNo);
    if (trh_pfInsertDisk) return trh_pfInsertDisk(iDiskNo);
    trh_bCancelled = TRUE;
    return FALSE;
  }

  std::vector<InstallFailureAnswer> trh_aifaAnswers; // answered in order; Abort when none is left
  INDEX trh_ctCancelAtProgress = 0;                  // the progress refresh at which a cancel is confirmed
  std::function<BOOL(INDEX)> trh_pfInsertDisk;       // the disk question; none: the user gives up
  std::function<void(const std::string &)> trh_pfOnCaption; // called as an action begins, with its caption
  BOOL trh_bCancelled = FALSE;
  std::vector<std::string> trh_astrCaptions;
  std::vector<FLOAT> trh_afProgress;
  std::vector<std::string> trh_astrPercent;
  std::vector<std::string> trh_astrErrors;
  std::vector<std::string> trh_astrUndoFailures;
  std::vector<std::string> trh_astrKept; // what the uninstallation left for the user, with why
  std::vector<std::string> trh_astrStops; // why runs stopped without a question
  std::vector<INDEX> trh_aiDisks;
};

// Every file and folder below a host folder by relative path: a file's bytes, "<dir>" for a folder.
using CTreeSnapshot = std::map<std::string, std::string>;

inline CTreeSnapshot iatSnapshot(const std::string &strFolder) {
  CTreeSnapshot ts;
  namespace fs = std::filesystem;
  for (auto it = fs::recursive_directory_iterator(strFolder); it != fs::recursive_directory_iterator(); ++it) {
    const std::string strRelative = fs::relative(it->path(), strFolder).generic_string();
    if (it->is_directory()) {
      ts[strRelative] = "<dir>";
    } else {
      std::FILE *pFile = std::fopen(it->path().c_str(), "rb");
      std::string str;
      char ach[4096];
      for (size_t ct; pFile != nullptr && (ct = std::fread(ach, 1, sizeof(ach), pFile)) > 0;) str.append(ach, ct);
      if (pFile != nullptr) std::fclose(pFile);
      ts[strRelative] = str;
    }
  }
  return ts;
}

// The differences of two snapshots, one line each, for a readable failure.
inline std::string iatDiff(const CTreeSnapshot &tsBefore, const CTreeSnapshot &tsAfter) {
  std::string str;
  for (const auto &[strPath, strBytes] : tsBefore) {
    auto it = tsAfter.find(strPath);
    if (it == tsAfter.end()) str += "missing: " + strPath + "\n";
    else if (it->second != strBytes) str += "changed: " + strPath + "\n";
  }
  for (const auto &[strPath, strBytes] : tsAfter) {
    if (tsBefore.find(strPath) == tsBefore.end()) str += "added: " + strPath + "\n";
  }
  return str;
}

class CInstallActionsTest : public CInstallerTest {
protected:
  CInstallActionsTest() { iatRegisterClasses(); }
  ~CInstallActionsTest() override {
    insSetCopyThreads(0);
    insSetCopyJobEndHook(nullptr);
    sysSetFaultRules(nullptr);
    conCloseChannelFile(INS_LOG_CHANNEL);
    insSetUndoConfinement(CString());
    str_strCurrentLocale = CString();
  }

  // Makes the program "Game/Bin/Setup" with the configuration archive and the payload archive appended and
  // starts the file system on it as the installer does. The payload's names are also the media list's; the
  // configuration gets the files of aMoreConfig besides (locale tables).
  void MakeSetup(const std::vector<std::pair<std::string, std::string>> &aPayload, const std::string &strMediaList,
                 const std::string &strExtraIni = std::string(),
                 const std::vector<std::pair<std::string, std::string>> &aMoreConfig = {}) {
    CZipWriter zwConfig;
    zwConfig.AddFile("MediaList.lst", strMediaList);
    if (!strExtraIni.empty()) zwConfig.AddFile("10_Test.ini", strExtraIni);
    for (const auto &[strName, strBytes] : aMoreConfig) zwConfig.AddFile(strName, strBytes);
    CZipWriter zwPayload;
    for (const auto &[strName, strBytes] : aPayload) zwPayload.AddFile(strName, strBytes);
    iat_strProgram = "program image";
    iat_strConfig = zwConfig.Build();
    const std::string strSetup = it_fs.Folder().Write("Game/Bin/Setup", iat_strProgram + iat_strConfig + zwPayload.Build());
    std::filesystem::permissions(strSetup, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    it_fs.Start("Game/Bin/Setup", "nozips attachedzip norootdir");
    it_inst.SetVariable("SFXInstaller", "1");
    it_inst.SetVariable("DestinationFolder", "$C:/Program Files/Game/");
  }
  // The host path of a file in the prefix (drive C:).
  std::string Host(const std::string &strRelative) const { return it_fs.Folder().File(strRelative); }
  std::string Read(const std::string &strRelative) const { return it_fs.Folder().Read(strRelative); }
  CTreeSnapshot Snapshot() const { return iatSnapshot(it_fs.Folder().Path()); }
  CInstallationData &Record() {
    if (it_inst.GetInstallationData() == nullptr) it_inst.SetInstallationData(memNew<CInstallationData>());
    return *it_inst.GetInstallationData();
  }
  InstallRunResult Install(BOOL bPretend = FALSE) {
    it_inst.BuildActionList();
    return insRunInstallation(Record(), iat_host, FALSE, bPretend);
  }

  CTestRunHost iat_host;
  std::string iat_strProgram;
  std::string iat_strConfig;
};
