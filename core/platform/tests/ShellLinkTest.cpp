// Shell links written in the shell's binary format and read back, and the desktop entries beside the links in
// the prefix's Start Menu and Desktop.

#include "core/platform/ShellLink.h"

#include "core/platform/Prefix.h"
#include "core/platform/tests/ScopedVariable.h"
#include "core/testing/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

class ShellLinkTest : public ::testing::Test {
protected:
  std::string Host(const std::string &strRelative) const { return slt_prefix.File(strRelative); }
  // The folder of a link, as the installer makes it before it writes the link.
  void MakeFolder(const std::string &strRelative) const { std::filesystem::create_directories(Host(strRelative)); }
  static uint32_t At32(const std::string &str, size_t i) {
    return uint8_t(str[i]) | uint32_t(uint8_t(str[i + 1])) << 8 | uint32_t(uint8_t(str[i + 2])) << 16 |
           uint32_t(uint8_t(str[i + 3])) << 24;
  }

  CScopedVariable slt_user{"USERNAME", "tester"};
  CTempDir slt_prefix{true};
};

} // namespace

TEST_F(ShellLinkTest, TheHeaderAndTheStringsAreThoseOfTheShellsFormat) {
  CShellLinkData sld;
  sld.sld_strTarget = Host("Program Files/Game/Bin/Game.exe").c_str();
  sld.sld_strArguments = "+map One";
  sld.sld_strIconFile = Host("Program Files/Game/Game.ico").c_str();
  sld.sld_iIcon = 2;
  sld.sld_strDescription = "Play";
  MakeFolder("Program Files/Game");
  const std::string strLink = Host("Program Files/Game/Play.lnk");
  ASSERT_EQ(std::string(sysWriteShellLink(strLink.c_str(), sld).ConstData()), "");

  const std::string str = slt_prefix.Read("Program Files/Game/Play.lnk");
  ASSERT_GT(str.size(), 76u);
  EXPECT_EQ(At32(str, 0), 0x4Cu);
  const std::string strCLSID("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
  EXPECT_EQ(str.substr(4, 16), strCLSID);
  // Link information, description, relative path, arguments, icon location, Unicode.
  EXPECT_EQ(At32(str, 20), 0x02u | 0x04u | 0x08u | 0x20u | 0x40u | 0x80u);
  EXPECT_EQ(At32(str, 56), 2u);  // the icon number
  EXPECT_EQ(At32(str, 60), 1u);  // shown normally
  // The link information: its header of 0x24 bytes, the volume and local base path flag, the ANSI path.
  EXPECT_EQ(At32(str, 80), 0x24u);
  EXPECT_EQ(At32(str, 84), 1u);
  const uint32_t ulBase = At32(str, 76 + 16);
  EXPECT_EQ(std::string(str.c_str() + 76 + ulBase), "C:\\Program Files\\Game\\Bin\\Game.exe");
  // The description right after the link information: a count of 4, then "Play" in UTF-16.
  const size_t iStrings = 76 + At32(str, 76);
  EXPECT_EQ(str.substr(iStrings, 10), std::string("\x04\x00P\x00l\x00" "a\x00y\x00", 10));
  // The extra data ends with the terminal block.
  EXPECT_EQ(str.substr(str.size() - 4), std::string(4, '\0'));

  CShellLinkData sldRead;
  ASSERT_TRUE(sysReadShellLink(strLink.c_str(), sldRead));
  EXPECT_EQ(std::string(sldRead.sld_strTarget.ConstData()), "C:\\Program Files\\Game\\Bin\\Game.exe");
  EXPECT_EQ(std::string(sldRead.sld_strRelativePath.ConstData()), ".\\Bin\\Game.exe");
  EXPECT_EQ(std::string(sldRead.sld_strArguments.ConstData()), "+map One");
  EXPECT_EQ(std::string(sldRead.sld_strIconFile.ConstData()), "C:\\Program Files\\Game\\Game.ico");
  EXPECT_EQ(sldRead.sld_iIcon, 2);
  EXPECT_EQ(std::string(sldRead.sld_strDescription.ConstData()), "Play");
  EXPECT_EQ(std::string(sldRead.sld_strWorkingDir.ConstData()), "");
  // Not in the Start Menu or on the Desktop: no desktop entry.
  EXPECT_EQ(slt_prefix.Read("Program Files/Game/Play.desktop"), "");
}

TEST_F(ShellLinkTest, OptionalFieldsAreLeftOutAndTextOutsideASCIIRoundTrips) {
  struct Case {
    const char *strTarget; // relative to the prefix, or an absolute host path
    const char *strDescription;
    const char *strExpectedTarget;
    const char *strExpectedRelative;
    uint32_t ulExpectedFlags;
  };
  const Case aCases[] = {
      {"Program Files/Spiel/Größe.exe", "Über", "C:\\Program Files\\Spiel\\Größe.exe", "..\\Program Files\\Spiel\\Größe.exe",
       0x02 | 0x04 | 0x08 | 0x80},
      // On another drive there is no relative path.
      {"/usr/bin/true", "", "Z:\\usr\\bin\\true", "", 0x02 | 0x04 | 0x80},
  };
  for (const Case &c : aCases) {
    CShellLinkData sld;
    sld.sld_strTarget = c.strTarget[0] == '/' ? c.strTarget : Host(c.strTarget).c_str();
    sld.sld_strDescription = c.strDescription;
    MakeFolder("Links");
    const std::string strLink = Host("Links/Link.lnk");
    ASSERT_EQ(std::string(sysWriteShellLink(strLink.c_str(), sld).ConstData()), "");
    EXPECT_EQ(At32(slt_prefix.Read("Links/Link.lnk"), 20), c.ulExpectedFlags) << c.strTarget;
    CShellLinkData sldRead;
    ASSERT_TRUE(sysReadShellLink(strLink.c_str(), sldRead));
    EXPECT_EQ(std::string(sldRead.sld_strTarget.ConstData()), c.strExpectedTarget);
    EXPECT_EQ(std::string(sldRead.sld_strRelativePath.ConstData()), c.strExpectedRelative);
    EXPECT_EQ(std::string(sldRead.sld_strDescription.ConstData()), c.strDescription);
  }
}

TEST_F(ShellLinkTest, FilesThatAreNoShellLinksAreRefused) {
  const std::string strHeaderOnly = std::string("\x4C\x00\x00\x00", 4) + std::string(72, '\0');
  for (const std::string &strBytes : {std::string(""), std::string("[InternetShortcut]\r\n"), strHeaderOnly}) {
    slt_prefix.Write("Bad.lnk", strBytes);
    CShellLinkData sld;
    EXPECT_FALSE(sysReadShellLink(Host("Bad.lnk").c_str(), sld)) << strBytes.size();
  }
  CShellLinkData sld;
  EXPECT_FALSE(sysReadShellLink(Host("Missing.lnk").c_str(), sld));
}

TEST_F(ShellLinkTest, LinkInformationIsReadOnlyFromInsideItsBlock) {
  const auto U32 = [](uint32_t u) {
    return std::string{char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char(u >> 24)};
  };
  // The header: its size, the class id, the flags (link information only), then zeros to 76 bytes.
  const std::string strCLSID("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
  const std::string strHeader = U32(0x4C) + strCLSID + U32(0x02) + std::string(76 - 24, '\0');
  // A block of 0x1C bytes whose header claims 0x24: the Unicode offsets would be the 8 bytes after it, here
  // 0x10 (the base path field, "A" in UTF-16 with its end) and 0.
  const std::string strShortBlock =
      U32(0x1C) + U32(0x24) + U32(1) + U32(0) + U32(0x41) + U32(0) + U32(0) + U32(0x10) + U32(0);
  // A block of 0x24 bytes whose Unicode offsets point past it, into the bytes that follow.
  const std::string strFarOffset = U32(0x24) + U32(0x24) + U32(1) + U32(0) + U32(0x1B) + U32(0) + U32(0) +
                                   U32(0x24) + U32(0) + std::string("B\0\0\0", 4);
  // A block of 0x24 bytes whose Unicode base offset is inside it: the path read from there.
  const std::string strGood = U32(0x28) + U32(0x24) + U32(1) + U32(0) + U32(0x27) + U32(0) + U32(0) +
                              U32(0x24) + U32(0) + std::string("C\0\0\0", 4);
  const struct {
    std::string strBlock;
    bool bRead;
    const char *strTarget;
  } aCases[] = {
      {strShortBlock, false, ""},
      {strFarOffset, false, ""},
      {strGood, true, "C"},
  };
  for (const auto &c : aCases) {
    slt_prefix.Write("Odd.lnk", strHeader + c.strBlock);
    CShellLinkData sld;
    EXPECT_EQ(bool(sysReadShellLink(Host("Odd.lnk").c_str(), sld)), c.bRead) << c.strBlock.size();
    if (c.bRead) {
      EXPECT_EQ(std::string(sld.sld_strTarget.ConstData()), c.strTarget);
    }
  }
}

TEST_F(ShellLinkTest, LinksInTheStartMenuAndOnTheDesktopGetADesktopEntry) {
  (void)sysGetPrefixPath(); // the prefix's tree
  struct Case {
    const char *strLink;
    const char *strEntry; // empty: none
  };
  const Case aCases[] = {
      {"Users/tester/Start Menu/Programs/Game/Play.lnk", "Users/tester/Start Menu/Programs/Game/Play.desktop"},
      {"Users/tester/Desktop/Play.lnk", "Users/tester/Desktop/Play.desktop"},
      {"users/TESTER/desktop/Play.lnk", "users/TESTER/desktop/Play.desktop"},
      {"Program Files/Game/Play.lnk", ""},
      {"Users/other/Desktop/Play.lnk", ""},
  };
  for (const Case &c : aCases) {
    const std::string strExpected = *c.strEntry != 0 ? Host(c.strEntry) : std::string();
    EXPECT_EQ(std::string(sysGetShellLinkDesktopEntry(Host(c.strLink).c_str()).ConstData()), strExpected) << c.strLink;
  }

  CShellLinkData sld;
  sld.sld_strTarget = Host("Program Files/Game/Game $1.exe").c_str();
  sld.sld_strArguments = "-skill 100%";
  sld.sld_strDescription = "Play\nExec=rm -rf ~";
  sld.sld_strIconFile = Host("Program Files/Game/Game.ico").c_str();
  ASSERT_EQ(std::string(sysWriteShellLink(Host("Users/tester/Desktop/Play.lnk").c_str(), sld).ConstData()), "");
  const std::string strExpected = "[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Name=Play\n"
                                  "Comment=Play\\nExec=rm -rf ~\n"
                                  "Exec=\"" + Host("Program Files/Game/Game \\\\$1.exe") + "\" -skill 100%%\n"
                                  "Icon=" + Host("Program Files/Game/Game.ico") + "\n";
  EXPECT_EQ(slt_prefix.Read("Users/tester/Desktop/Play.desktop"), strExpected);
}
