// The installer packer checks what it packs: the media list against the payload both ways, entries and links
// that leave their folder, an empty payload, and the UTF-8 flag of names outside ASCII.

#include "core/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct PackResult {
  int iExit = -1;
  std::string strOutput; // standard error
};

class InstallerPackerTest : public ::testing::Test {
protected:
  // Packs the work folder's Config/ and Payload/ into Setup.exe, with the packer's messages.
  PackResult Pack() const {
    const std::string strCommand = std::string("'") + TELMORA_INSTALLER_PACKER + "' '" + TELMORA_INSTALLER_PROGRAM +
                                   "' '" + ipt_td.File("Config") + "' '" + ipt_td.File("Payload") + "' '" +
                                   ipt_td.File("Setup.exe") + "' 2>&1";
    PackResult pr;
    std::FILE *pPipe = popen(strCommand.c_str(), "r");
    if (pPipe == nullptr) return pr;
    char ach[256];
    for (size_t ct; (ct = std::fread(ach, 1, sizeof(ach), pPipe)) > 0;) pr.strOutput.append(ach, ct);
    const int iStatus = pclose(pPipe);
    pr.iExit = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
    return pr;
  }

  CTempDir ipt_td;
};

} // namespace

TEST_F(InstallerPackerTest, TheMediaListAndThePayloadAreHeldAgainstEachOther) {
  struct Case {
    const char *strList; // nullptr: no media list
    std::vector<const char *> astrPayload;
    int iExit;
    std::vector<const char *> astrMessages; // each must be in the packer's output
    std::vector<const char *> astrAbsent;   // none of these may be
  };
  const Case aCases[] = {
      // Every entry in the payload, in any case of the letters, a disk's entries in its folder: packed quietly.
      {"# list\nMEDIA = CD ; x\n  Data/A.txt\n<2,1k>Data/B.txt\n; end\n", {"data/a.TXT", "Disk2/Data/B.txt"}, 0, {}, {"warning"}},
      // An entry whose file is missing fails the package and names the entry.
      {"Data/A.txt\nData/Gone.txt\n", {"Data/A.txt"}, 1, {"names 1 file(s) that the payload does not hold: 'Data/Gone.txt'"}, {}},
      // A payload file that no entry names is reported; the package is still made.
      {"Data/A.txt\n", {"Data/A.txt", "Data/Extra.txt"}, 0, {"the payload file 'Data/Extra.txt' is not in MediaList.lst"}, {"Data/A.txt'"}},
      // Entries that leave the installation folder.
      {"Data/A.txt\n../Evil.txt\n", {"Data/A.txt"}, 1, {"MediaList.lst(2): the entry '../Evil.txt' names no file inside the installation"}, {}},
      {"<1>/etc/passwd\n", {"Data/A.txt"}, 1, {"MediaList.lst(1): the entry '<1>/etc/passwd' names no file inside"}, {}},
      {"C:/Windows/x\n", {"Data/A.txt"}, 1, {"the entry 'C:/Windows/x' names no file inside"}, {}},
      // A size that does not fit 64 bits is what is wrong with the entry, not a missing file; one that is no
      // number is no size, as the installer reads it.
      {"<1,99999999999999999999>Data/A.txt\n", {"Disk1/Data/A.txt"}, 1,
       {"MediaList.lst(1): the entry '<1,99999999999999999999>Data/A.txt' gives a size that does not fit"},
       {"does not hold"}},
      {"Data/B.txt\n<1,9000000000000M>Data/A.txt\n", {"Data/B.txt", "Disk1/Data/A.txt"}, 1,
       {"MediaList.lst(2): the entry '<1,9000000000000M>Data/A.txt' gives a size that does not fit"},
       {"does not hold"}},
      {"<1,-90000000000000000k>Data/A.txt\n", {"Disk1/Data/A.txt"}, 1, {"gives a size that does not fit"}, {}},
      {"<1,8796093022207M>Data/A.txt\n<1,lots>Data/B.txt\n", {"Disk1/Data/A.txt", "Disk1/Data/B.txt"}, 0, {},
       {"does not fit"}},
      // No media list: the installation would copy nothing.
      {nullptr, {"Data/A.txt"}, 0, {"has no MediaList.lst"}, {}},
      // An empty payload is refused at once.
      {"Data/A.txt\n", {}, 1, {"holds no file to install"}, {}},
  };
  for (const Case &c : aCases) {
    fs::remove_all(ipt_td.File("Config"));
    fs::remove_all(ipt_td.File("Payload"));
    fs::remove(ipt_td.File("Setup.exe"));
    ipt_td.Write("Config/Setup.ini", "[[Setup]]\n");
    if (c.strList != nullptr) ipt_td.Write("Config/MediaList.lst", c.strList);
    fs::create_directories(ipt_td.File("Payload"));
    for (const char *strFile : c.astrPayload) ipt_td.Write(std::string("Payload/") + strFile, strFile);
    const PackResult pr = Pack();
    const std::string strCase = c.strList != nullptr ? c.strList : "(no list)";
    EXPECT_EQ(pr.iExit, c.iExit) << strCase << pr.strOutput;
    EXPECT_EQ(fs::exists(ipt_td.File("Setup.exe")), c.iExit == 0) << strCase;
    for (const char *str : c.astrMessages) EXPECT_NE(pr.strOutput.find(str), std::string::npos) << strCase << pr.strOutput;
    for (const char *str : c.astrAbsent) EXPECT_EQ(pr.strOutput.find(str), std::string::npos) << strCase << pr.strOutput;
  }
}

TEST_F(InstallerPackerTest, ALinkOutOfThePayloadIsRefused) {
  ipt_td.Write("Config/MediaList.lst", "Data/A.txt\nData/Secret.txt\n");
  ipt_td.Write("Payload/Data/A.txt", "a");
  const std::string strOutside = ipt_td.Write("Outside/Secret.txt", "not for the package");
  fs::create_symlink(strOutside, ipt_td.File("Payload/Data/Secret.txt"));
  const PackResult pr = Pack();
  EXPECT_EQ(pr.iExit, 1);
  EXPECT_NE(pr.strOutput.find("Secret.txt' is a link to a file outside"), std::string::npos) << pr.strOutput;
  EXPECT_FALSE(fs::exists(ipt_td.File("Setup.exe")));

  // A link that stays inside the payload is packed as the file it leads to.
  fs::remove(ipt_td.File("Payload/Data/Secret.txt"));
  ipt_td.Write("Payload/Data/Real.txt", "inside");
  fs::create_symlink(ipt_td.File("Payload/Data/Real.txt"), ipt_td.File("Payload/Data/Secret.txt"));
  ipt_td.Write("Config/MediaList.lst", "Data/A.txt\nData/Secret.txt\nData/Real.txt\n");
  EXPECT_EQ(Pack().iExit, 0);
}

TEST_F(InstallerPackerTest, NamesOutsideAsciiCarryTheUtf8Flag) {
  const std::string strAccented = "Jeux \xC3\xA9t\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC.txt"; // "Jeux été/日本.txt"
  ipt_td.Write("Config/MediaList.lst", "Plain.txt\n" + strAccented + "\n");
  ipt_td.Write("Payload/Plain.txt", "p");
  ipt_td.Write("Payload/" + strAccented, "u");
  ASSERT_EQ(Pack().iExit, 0);
  const std::string strPackage = ipt_td.Read("Setup.exe");
  // Every header that carries a name: a local header (signature PK 3 4, 30 bytes, the flags at 6, the name's
  // length at 26) or a central one (PK 1 2, 46 bytes, the flags at 8, the length at 28); the search starts
  // behind the program.
  const auto U16 = [&](size_t i) { return int(uint8_t(strPackage[i])) | int(uint8_t(strPackage[i + 1])) << 8; };
  struct Header {
    size_t iFlags, iNameLength, iSize;
  };
  const std::string strLocal("PK\x03\x04", 4), strCentral("PK\x01\x02", 4);
  std::map<std::string, std::vector<int>> mapFlags; // name: the flags of each of its headers
  for (size_t i = fs::file_size(TELMORA_INSTALLER_PROGRAM); i + 46 < strPackage.size(); i++) {
    const bool bLocal = strPackage.compare(i, 4, strLocal) == 0;
    const bool bCentral = strPackage.compare(i, 4, strCentral) == 0;
    if (!bLocal && !bCentral) continue;
    const Header h = bLocal ? Header{6, 26, 30} : Header{8, 28, 46};
    const size_t ctName = size_t(U16(i + h.iNameLength));
    if (i + h.iSize + ctName > strPackage.size()) continue;
    mapFlags[strPackage.substr(i + h.iSize, ctName)].push_back(U16(i + h.iFlags));
  }
  ASSERT_EQ(mapFlags["Plain.txt"].size(), 2u);
  ASSERT_EQ(mapFlags[strAccented].size(), 2u);
  for (int iFlags : mapFlags["Plain.txt"]) EXPECT_EQ(iFlags & 0x0800, 0);
  for (int iFlags : mapFlags[strAccented]) EXPECT_EQ(iFlags & 0x0800, 0x0800);
}

// A package made is reported: where it is and how large, and each part with its files' count and bytes. The
// parts' packed sizes add up to the package: the program, then the configuration archive up to the end of its
// directory (the end record, signature PK 5 6, 22 bytes without a comment), then the payload archive.
TEST_F(InstallerPackerTest, APackageMadeIsReportedWithItsPartsAndSizes) {
  ipt_td.Write("Config/MediaList.lst", "A.txt\nB.txt\n"); // 12 bytes
  ipt_td.Write("Config/Setup.ini", "[[Setup]]\n");        // 10 bytes
  ipt_td.Write("Payload/A.txt", "aaaa");
  ipt_td.Write("Payload/B.txt", "bb");
  const PackResult pr = Pack();
  ASSERT_EQ(pr.iExit, 0) << pr.strOutput;
  const std::string strPackage = ipt_td.Read("Setup.exe");
  const size_t ctProgram = size_t(fs::file_size(TELMORA_INSTALLER_PROGRAM));
  const size_t iConfigEnd = strPackage.find(std::string("PK\x05\x06", 4), ctProgram) + 22;
  ASSERT_GT(iConfigEnd, ctProgram + 22);
  const std::string strExpected =
      "InstallerPacker: made '" + ipt_td.File("Setup.exe") + "', " + std::to_string(strPackage.size()) +
      " bytes\n  installer program: " + std::to_string(ctProgram) + " bytes\n" +
      "  configuration: 2 file(s), 22 bytes, packed into " + std::to_string(iConfigEnd - ctProgram) + " bytes\n" +
      "  payload: 2 file(s), 6 bytes, packed into " + std::to_string(strPackage.size() - iConfigEnd) + " bytes\n";
  EXPECT_EQ(pr.strOutput, strExpected);

  // A package refused reports no package.
  fs::remove(ipt_td.File("Payload/B.txt"));
  const PackResult prRefused = Pack();
  EXPECT_EQ(prRefused.iExit, 1);
  EXPECT_EQ(prRefused.strOutput.find("made"), std::string::npos) << prRefused.strOutput;
}
