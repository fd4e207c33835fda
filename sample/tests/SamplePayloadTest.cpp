// The sample game's payload generator, run as a child process: the same size gives the same bytes, the files
// add up to exactly the size asked for, the media list names every file once, and bad sizes are refused.

#include "core/platform/Process.h"
#include "core/testing/HostFiles.h"
#include "core/testing/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr unsigned long long MIB = 1048576;

INDEX RunGenerator(const std::vector<std::string> &astrArgs) {
  std::vector<const char *> apch;
  for (const std::string &str : astrArgs) apch.push_back(str.c_str());
  apch.push_back(nullptr);
  return sysWaitForProcess(sysStartProcess(TELMORA_SAMPLE_PAYLOAD_TOOL, apch.data()));
}

// Every file below a folder by its relative name, with its bytes.
std::map<std::string, std::string> Tree(const fs::path &pathFolder) {
  std::map<std::string, std::string> mapFiles;
  for (const fs::directory_entry &de : fs::recursive_directory_iterator(pathFolder)) {
    if (de.is_regular_file()) mapFiles[fs::relative(de.path(), pathFolder).generic_string()] = tstReadHostFile(de.path());
  }
  return mapFiles;
}

// The file entries of a media list: the lines that are no comment, no medium line and not empty, trimmed.
std::vector<std::string> MediaEntries(const std::string &strList) {
  std::vector<std::string> astr;
  std::istringstream iss(strList);
  std::string strLine;
  while (std::getline(iss, strLine)) {
    const size_t iFirst = strLine.find_first_not_of(" \r");
    if (iFirst == std::string::npos) continue;
    strLine = strLine.substr(iFirst, strLine.find_last_not_of(" \r") + 1 - iFirst);
    if (strLine[0] == '#' || strLine[0] == ';' || strLine.rfind("MEDIA =", 0) == 0) continue;
    astr.push_back(strLine);
  }
  return astr;
}

unsigned long long TotalSize(const std::map<std::string, std::string> &mapFiles) {
  unsigned long long ct = 0;
  for (const auto &[strName, strBytes] : mapFiles) ct += strBytes.size();
  return ct;
}

class SamplePayloadTest : public testing::Test {
protected:
  // Generates a payload of a size into a folder of the test; returns the generator's exit code.
  INDEX Generate(const std::string &strName, const std::string &strSize) const {
    return RunGenerator({spt_td.File(strName + "/Payload"), spt_td.File(strName + "/MediaList.lst"), strSize,
                         spt_td.File(strName + "/60_Payload.ini")});
  }

  CTempDir spt_td;
};

} // namespace

TEST_F(SamplePayloadTest, TheSameSizeGivesTheSameFilesOfExactlyThatSize) {
  ASSERT_EQ(Generate("A", "8"), 0);
  ASSERT_EQ(Generate("B", "8"), 0);
  const std::map<std::string, std::string> mapA = Tree(spt_td.File("A/Payload"));
  EXPECT_TRUE(mapA == Tree(spt_td.File("B/Payload")));
  EXPECT_EQ(spt_td.Read("A/MediaList.lst"), spt_td.Read("B/MediaList.lst"));
  EXPECT_EQ(TotalSize(mapA), 8 * MIB);

  // The list names each file once, and nothing else.
  const std::vector<std::string> astrEntries = MediaEntries(spt_td.Read("A/MediaList.lst"));
  const std::set<std::string> setEntries(astrEntries.begin(), astrEntries.end());
  EXPECT_EQ(setEntries.size(), astrEntries.size());
  std::set<std::string> setFiles;
  for (const auto &[strName, strBytes] : mapA) setFiles.insert(strName);
  EXPECT_EQ(setEntries, setFiles);

  // 8 MiB of payload and 16 MiB for the uninstaller, the record and the log.
  EXPECT_EQ(spt_td.Read("A/60_Payload.ini"), "[[SamplePayload]]\n# Generated with the payload.\nRequiredSpace=24MB\n");
}

TEST_F(SamplePayloadTest, TheFilesAreThoseOfAGame) {
  ASSERT_EQ(Generate("A", "20"), 0);
  const std::map<std::string, std::string> mapFiles = Tree(spt_td.File("A/Payload"));
  // The notes lie around the installer's copy block of 64 KiB.
  const struct {
    const char *strName;
    size_t ctBytes;
  } notes[] = {{"Help/Note00.txt", 0},     {"Help/Note01.txt", 1},     {"Help/Note02.txt", 100},
               {"Help/Note03.txt", 4096},  {"Help/Note04.txt", 65535}, {"Help/Note05.txt", 65536},
               {"Help/Note06.txt", 65537}, {"Help/Note07.txt", 300000}};
  for (const auto &n : notes) {
    ASSERT_EQ(mapFiles.count(n.strName), 1u) << n.strName;
    EXPECT_EQ(mapFiles.at(n.strName).size(), n.ctBytes) << n.strName;
  }
  // 20 MiB: 20 / 5 = 4 levels, 20 / 2 = 10 textures, 20 / 4 = 5 sounds, 3 packs.
  const struct {
    const char *strPrefix;
    const char *strExtension;
    size_t ctFiles;
  } kinds[] = {{"Levels/", ".wld", 4},  {"Levels/", ".txt", 4}, {"Textures/", ".tex", 10},
               {"Sounds/", ".wav", 5}, {"Data/", ".gro", 3}};
  for (const auto &k : kinds) {
    size_t ct = 0;
    for (const auto &[strName, strBytes] : mapFiles) {
      if (strName.rfind(k.strPrefix, 0) == 0 && fs::path(strName).extension() == k.strExtension) ct++;
    }
    EXPECT_EQ(ct, k.ctFiles) << k.strPrefix << k.strExtension;
  }
  // A 128 x 128 texture: a 12-byte header and four bytes a pixel; a sound: a 44-byte wave header.
  EXPECT_EQ(mapFiles.at("Textures/Wall000.tex").size(), 12u + 128 * 128 * 4);
  EXPECT_EQ(mapFiles.at("Textures/Floor001.tex").size(), 12u + 256 * 256 * 4);
  EXPECT_EQ(mapFiles.at("Sounds/Step000.wav").size(), 44u + 20000 * 2);
  EXPECT_EQ(mapFiles.at("Sounds/Step000.wav").substr(0, 4), "RIFF");
  // Both read-mes, for the installer's language filter.
  EXPECT_EQ(mapFiles.count("ReadMe_ENU.txt"), 1u);
  EXPECT_EQ(mapFiles.count("ReadMe_DEU.txt"), 1u);
}

// A smaller payload generated over a larger one leaves none of the larger one's files behind.
TEST_F(SamplePayloadTest, ASmallerPayloadReplacesALargerOne) {
  ASSERT_EQ(Generate("A", "24"), 0);
  ASSERT_EQ(Generate("A", "8"), 0);
  const std::map<std::string, std::string> mapFiles = Tree(spt_td.File("A/Payload"));
  EXPECT_EQ(TotalSize(mapFiles), 8 * MIB);
  EXPECT_EQ(mapFiles.count("Levels/Level02/Level.wld"), 0u);
}

TEST_F(SamplePayloadTest, BadSizesAreRefusedWithoutOutput) {
  for (const char *strSize : {"7", "0", "-8", "4001", "abc", "12x", ""}) {
    EXPECT_EQ(Generate("Bad", strSize), 2) << strSize;
    EXPECT_FALSE(fs::exists(spt_td.File("Bad"))) << strSize;
  }
  EXPECT_EQ(RunGenerator({spt_td.File("Bad/Payload")}), 2);
  EXPECT_FALSE(fs::exists(spt_td.File("Bad")));
}

// With --files=N the small files are N short texts, 100 to a folder, each 0 to 2047 bytes long (the i-th is
// i * 7919 modulo 2048), and the three packs take the rest of the size; a count that is no number is refused.
TEST_F(SamplePayloadTest, ManyFilesAreShortTextsInFoldersOfAHundred) {
  ASSERT_EQ(RunGenerator({spt_td.File("A/Payload"), spt_td.File("A/MediaList.lst"), "8", "--files=250"}), 0);
  const std::map<std::string, std::string> mapFiles = Tree(spt_td.File("A/Payload"));
  EXPECT_EQ(mapFiles.size(), 253u);
  EXPECT_EQ(TotalSize(mapFiles), 8 * MIB);
  EXPECT_EQ(MediaEntries(spt_td.Read("A/MediaList.lst")).size(), 253u);
  const struct {
    const char *strName;
    size_t ctBytes;
  } files[] = {{"Scripts/Set0000/Script000000.txt", 0},
               {"Scripts/Set0000/Script000001.txt", 7919 - 3 * 2048},
               {"Scripts/Set0000/Script000099.txt", 99 * 7919 % 2048},
               {"Scripts/Set0001/Script000100.txt", 100 * 7919 % 2048},
               {"Scripts/Set0002/Script000249.txt", 249 * 7919 % 2048}};
  for (const auto &f : files) {
    ASSERT_EQ(mapFiles.count(f.strName), 1u) << f.strName;
    EXPECT_EQ(mapFiles.at(f.strName).size(), f.ctBytes) << f.strName;
  }
  EXPECT_EQ(mapFiles.count("Scripts/Set0002/Script000250.txt"), 0u);
  EXPECT_EQ(mapFiles.count("Help/Note00.txt"), 0u);
  EXPECT_NE(RunGenerator({spt_td.File("B/Payload"), spt_td.File("B/MediaList.lst"), "8", "--files=many"}), 0);
  EXPECT_NE(RunGenerator({spt_td.File("B/Payload"), spt_td.File("B/MediaList.lst"), "8", "--files=0"}), 0);
}
