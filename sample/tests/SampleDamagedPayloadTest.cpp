// A damaged Setup.exe of the sample game, run as a child process over an earlier installation that the user
// has changed: an entry of the payload archive whose bytes do not match its CRC, and a program whose payload
// archive was cut off in its middle (an interrupted download). Either ends with a clear error and a non-zero
// exit status, and the prefix is byte for byte as before: files that the failed run overwrote are back.
// The package is the sample's configuration with a payload of the tool's smallest size.

#include "core/platform/tests/ScopedVariable.h"
#include "core/testing/HostFiles.h"
#include "core/testing/TempDir.h"
#include "sample/tests/SampleEnvironment.h"
#include "sample/tests/SampleTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

const char *const g_strDamaged = "Levels/Level01/Level.wld";

// The package with the stored CRC-32 of one entry of the payload archive turned into another value: the
// entry's central record is the last place its name stands in the program (46 bytes of record before the
// name, the CRC 16 bytes into it).
std::string WithBadCrc(std::string strSetup, const std::string &strEntry) {
  const size_t iName = strSetup.rfind(strEntry);
  if (iName == std::string::npos || iName < 46 || strSetup.compare(iName - 46, 4, "PK\x01\x02") != 0) {
    return "";
  }
  for (size_t i = iName - 46 + 16; i < iName - 46 + 20; i++) strSetup[i] = char(~strSetup[i]);
  return strSetup;
}

// The package cut in the middle of the payload archive: right after the local header and name of one entry
// (30 bytes of header before the name), with a part of its data.
std::string CutAfter(const std::string &strSetup, const std::string &strEntry) {
  for (size_t iName = strSetup.find(strEntry); iName != std::string::npos;
       iName = strSetup.find(strEntry, iName + 1)) {
    if (iName >= 30 && strSetup.compare(iName - 30, 4, "PK\x03\x04") == 0) {
      return strSetup.substr(0, iName + strEntry.size() + 1000);
    }
  }
  return "";
}

class SampleDamagedPayloadTest : public testing::Test {
protected:
  void SetUp() override {
    fs::copy(TELMORA_SAMPLE_CONFIG, sdp_td.File("Config"), fs::copy_options::recursive);
    // The tool's smallest payload, with its own media list and space figure.
    ASSERT_EQ(tstRunProgram(TELMORA_SAMPLE_PAYLOAD_TOOL, {sdp_td.File("Payload"), sdp_td.File("Config/MediaList.lst"),
                                                          "8", sdp_td.File("Config/60_Payload.ini")}),
              0);
    ASSERT_TRUE(fs::exists(sdp_td.File(std::string("Payload/") + g_strDamaged)));
    fs::create_directories(sdp_td.File("Intact"));
    sdp_td.Write("Unattended.ini", tstReadHostFile(fs::path(TELMORA_SAMPLE_SOURCE) / "unattended/Unattended.ini"));
    ASSERT_EQ(tstRunProgram(TELMORA_INSTALLER_PACKER, {TELMORA_INSTALLER_PROGRAM, sdp_td.File("Config"),
                                                       sdp_td.File("Payload"), sdp_td.File("Intact/Setup.exe")}),
              0);
  }

  // Runs a Setup.exe with the unattended file, its output (and that of a copy it restarts as) into a file,
  // answering an error box with Abort and a box that only tells (a copy that found no configuration, and so
  // not the unattended file either, cannot know that nobody is there) with its one button; the exit status of the program that did the work: the restarted
  // copy's when there was one.
  INDEX RunSetup(const std::string &strSetup, std::string &strOutput) const {
    const std::string strOut = sdp_td.File("setup.out");
    CScopedVariable script("TELMORA_INPUT_SCRIPT", sdp_td.Write("abort.script", "key A\nkey Enter\n").c_str());
    const AdoptedRun ar = tstRunAdoptingCopy([&] {
      return tstRunProgram("/bin/sh", {"-c", "exec \"$0\" \"$1\" >\"$2\" 2>&1", strSetup, sdp_td.File("Unattended.ini"),
                                       strOut});
    });
    strOutput = tstReadHostFile(strOut);
    if (ar.pidCopy <= 0) return ar.iExit;
    return WIFEXITED(ar.iStatus) ? WEXITSTATUS(ar.iStatus) : -1;
  }

  CSampleRunEnvironment sdp_env;
  CScopedVariable sdp_faults{"TELMORA_FAULTS", nullptr};
  CTempDir sdp_td;
  CTempDir sdp_tdPrefix{true};
};

} // namespace

TEST_F(SampleDamagedPayloadTest, ADamagedArchiveEndsWithAClearErrorAndPutsEverythingBack) {
  // An earlier installation of the intact package, then the user's own changes to it: a saved game, and
  // settings in a file that an installation replaces (and a rollback must bring back).
  std::string strOutput;
  ASSERT_EQ(RunSetup(sdp_td.File("Intact/Setup.exe"), strOutput), 0) << strOutput;
  const std::string strGame = sdp_tdPrefix.File(g_strGame);
  ASSERT_TRUE(fs::exists(strGame + "/Installation.dat"));
  sdp_tdPrefix.Write(std::string(g_strGame) + "/Saves/Slot1.sav", "the user's game");
  sdp_tdPrefix.Write(std::string(g_strGame) + "/Bin/Game.ini", "the user's settings");
  const std::map<std::string, std::string> mapBefore = sampleTree(sdp_tdPrefix.Path());

  const std::string strIntact = tstReadHostFile(sdp_td.File("Intact/Setup.exe"));
  const struct {
    const char *strDamage;
    std::string strSetup;
    const char *strError;
  } cases[] = {
      {"a bad CRC in one entry", WithBadCrc(strIntact, g_strDamaged),
       "Levels\\Level01\\Level.wld: CRC-32 mismatch, the file in the archive is corrupt"},
      // The program finds no archive at its end: it restarts as a copy from the temporary folder, which finds
      // no configuration.
      {"a truncated archive", CutAfter(strIntact, g_strDamaged), "No installer configuration was found"},
  };
  for (const auto &c : cases) {
    ASSERT_GT(c.strSetup.size(), 0u) << c.strDamage;
    fs::remove_all(sdp_td.File("Damaged"));
    const std::string strSetup = sdp_td.Write("Damaged/Setup.exe", c.strSetup);
    fs::permissions(strSetup, fs::perms::owner_exec, fs::perm_options::add);
    EXPECT_NE(RunSetup(strSetup, strOutput), 0) << c.strDamage;
    EXPECT_NE(strOutput.find(c.strError), std::string::npos) << c.strDamage << "\n" << strOutput;
    // The paths that differ, not the trees themselves: a tree holds the files' bytes, too large for a report.
    // The system's temporary folder is left out: the restarted copy runs there, and what it leaves beside
    // itself (its code-guard report) is no file of the user's.
    std::map<std::string, std::string> mapAfter = sampleTree(sdp_tdPrefix.Path());
    const auto IsTemporary = [](const std::string &strPath) { return strPath.rfind("Temp/", 0) == 0; };
    std::erase_if(mapAfter, [&](const auto &pr) { return IsTemporary(pr.first); });
    std::string strDiffering;
    for (const auto &[strPath, strBytes] : mapBefore) {
      if (IsTemporary(strPath)) continue;
      const auto it = mapAfter.find(strPath);
      if (it == mapAfter.end()) strDiffering += "gone: " + strPath + "\n";
      else if (it->second != strBytes) strDiffering += "changed: " + strPath + "\n";
    }
    for (const auto &[strPath, strBytes] : mapAfter) {
      if (mapBefore.count(strPath) == 0) strDiffering += "new: " + strPath + "\n";
    }
    EXPECT_EQ(strDiffering, "") << c.strDamage;
  }
}
