// The installer program under a low limit of open files: a payload of far more folders than the process may
// hold descriptors, and one of many files in sixty folders, installs and uninstalls whole. The program
// runs as a child process, packed with its configuration and payload, with the limit lowered for it alone.

#include "core/platform/Process.h"
#include "core/testing/TempDir.h"
#include "installer/tests/ChildRunFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

// A limit under which payloads of a few dozen folders used to fail.
constexpr rlim_t CHILD_OPEN_FILES = 64;

const char *const g_strSetupIni = "[[Setup]]\n"
                                  "ProductNameShort=Game\n"
                                  "[InstallMode]\n"
                                  "FirstDialog=DlgInstalling\n"
                                  "[DlgInstalling]\n"
                                  "Class=CInsDlgInstalling\n"
                                  "NextAsFinish=FINISH\n"
                                  "[UninstallMode]\n"
                                  "FirstDialog=DlgUninstalling\n"
                                  "[DlgUninstalling]\n"
                                  "Class=CInsDlgInstalling\n"
                                  "Uninstalling=1\n"
                                  "NextAsFinish=FINISH\n";

const char *const g_strUnattendedIni = "[[Unattended]]\n"
                                       "DestinationFolder=$C:/Program Files/Maker/Game/\n";

// Starts a program with the limit of open files lowered (a child keeps the limits it was started with) and
// waits for it; its exit status.
INDEX RunUnderLowLimit(const std::string &strProgram, const char *const *astrArgs) {
  rlimit rlOld;
  getrlimit(RLIMIT_NOFILE, &rlOld);
  rlimit rl = rlOld;
  rl.rlim_cur = CHILD_OPEN_FILES;
  EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &rl), 0);
  const INDEX hProcess = sysStartProcess(strProgram.c_str(), astrArgs);
  setrlimit(RLIMIT_NOFILE, &rlOld);
  return sysWaitForProcess(hProcess);
}

class OpenFilesLimitTest : public testing::Test {
protected:
  // Packs the installer with the payload (relative path to bytes).
  void Pack(const CIatPayload &aPayload) {
    ofl_tdWork.Write("Config/Setup.ini", g_strSetupIni);
    std::string strList;
    for (const auto &[strName, strBytes] : aPayload) {
      ofl_tdWork.Write("Payload/" + strName, strBytes);
      strList += strName + "\n";
    }
    ofl_tdWork.Write("Config/MediaList.lst", strList);
    ofl_strSetup = ofl_tdPrefix.File("Media/Setup.exe");
    iatPackSetup(ofl_tdWork.File("Config"), ofl_tdWork.File("Payload"), ofl_strSetup);
  }

  INDEX Install(const std::string &strMoreKeys = std::string()) {
    const std::string strIni = ofl_tdPrefix.Write("Media/Unattended.ini", g_strUnattendedIni + strMoreKeys);
    const char *const astrArgs[] = {strIni.c_str(), nullptr};
    return RunUnderLowLimit(ofl_strSetup, astrArgs);
  }

  INDEX Uninstall() {
    const char *const astrNone[] = {nullptr};
    return RunUnderLowLimit(ofl_tdPrefix.File("Program Files/Maker/Game/Bin/Uninstall.exe"), astrNone);
  }

  CTreeSnapshot Snapshot() const { return iatSnapshotOfPrefix(ofl_tdPrefix.Path()); }

  // Installs the payload under the low limit, finds every file of it in place, and uninstalls it under the
  // limit too, leaving the prefix as it was.
  void InstallAndUninstall(const CIatPayload &aPayload) {
    Pack(aPayload);
    // A pretended run settles what any run makes in the prefix (the seeded shell folders).
    ASSERT_EQ(Install("PretendMode=1\n"), 0);
    const CTreeSnapshot tsBefore = Snapshot();
    ASSERT_EQ(Install(), 0);
    const std::string strDest = "Program Files/Maker/Game/";
    for (const auto &[strName, strBytes] : aPayload) {
      ASSERT_EQ(ofl_tdPrefix.Read(strDest + strName), strBytes) << strName;
    }
    ASSERT_EQ(Uninstall(), 0);
    const CTreeSnapshot tsAfter = Snapshot();
    EXPECT_TRUE(tsAfter == tsBefore) << iatDiff(tsBefore, tsAfter);
  }

  CTempDir ofl_tdPrefix{true};
  CTempDir ofl_tdWork;
  CChildRunEnvironment ofl_environment;
  std::string ofl_strSetup;
};

std::string Numbered(const char *strFormat, int i, int j = 0) {
  char ach[64];
  std::snprintf(ach, sizeof(ach), strFormat, i, j);
  return ach;
}

} // namespace

TEST_F(OpenFilesLimitTest, APayloadOfTenTimesMoreFoldersThanTheLimitInstallsAndUninstalls) {
  // Ten times the limit: more than the guarded folders ever kept open, whatever the limit.
  CIatPayload aPayload;
  for (int i = 0; i < 640; i++) {
    aPayload.emplace_back(Numbered("Dirs/D%04d/F%04d.txt", i, i), Numbered("file %d\n", i));
  }
  InstallAndUninstall(aPayload);
}

TEST_F(OpenFilesLimitTest, AManyFilesPayloadInSixtyFoldersInstallsAndUninstalls) {
  // Fewer folders than the limit, but their handles and the run's other open files together past it unless
  // the handles keep to their share. The files are dealt out to the folders in turn, so that the copies go
  // from folder to folder.
  CIatPayload aPayload;
  for (int i = 0; i < 1200; i++) {
    aPayload.emplace_back(Numbered("Data/S%02d/F%04d.txt", i % 60, i), Numbered("file %d\n", i));
  }
  InstallAndUninstall(aPayload);
}
