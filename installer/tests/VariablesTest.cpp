// The installer's variables: expansion of "<name>" references, section conditions, the built-in values
// about the machine and the registry reads of the start of a run.

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/platform/Prefix.h"
#include "core/platform/Registry.h"
#include "core/testing/LogWatch.h"
#include "installer/tests/InstallerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const char *const g_strShellFoldersCU =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";
const char *const g_strShellFoldersLM =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\";
const char *const g_strVariablesDirectXKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\DirectX\\Version";

class VariablesTest : public CInstallerTest {
protected:
  // The environment of the emulated Windows, not the host's.
  CScopedVariable vt_programFiles{"ProgramFiles", nullptr};
  CScopedVariable vt_systemDrive{"SystemDrive", nullptr};
  CScopedVariable vt_systemRoot{"SystemRoot", nullptr};
};

} // namespace

TEST_F(VariablesTest, ReferencesExpand) {
  const struct {
    const char *strName;
    const char *strValue;
  } aVariables[] = {
      {"ProgramFiles", "$C:/Program Files"},
      {"ProductNameLong", "Das Spiel"},
      {"Empty", ""},
      {"Dir", "<ProgramFiles>/<ProductNameLong>"},
      {"Apps", "a.exe|b.exe"},
      {"Self", "x<Self>"},
      {"Upper", "<UPPER>"},
      {"V0", "<V1>"}, {"V1", "<V2>"}, {"V2", "<V3>"}, {"V3", "<V4>"}, {"V4", "<V5>"},
      {"V5", "<V6>"}, {"V6", "<V7>"}, {"V7", "<V8>"}, {"V8", "<V9>"}, {"V9", "<V10>"}, {"V10", "end"},
  };
  for (const auto &v : aVariables) it_inst.SetVariable(v.strName, v.strValue);

  struct Case {
    const char *strText;
    const char *strExpected;
  };
  const Case cases[] = {
      {"<ProgramFiles>/<ProductNameLong>/", "$C:/Program Files/Das Spiel/"},
      {"<programfiles>", "$C:/Program Files"},
      {"< ProductNameLong  >", "Das Spiel"},
      {"<Never>/<ProgramFiles>", "<Never>/$C:/Program Files"},
      {"<>", "<>"},
      {"< >", "< >"},
      {"a < b", "a < b"},
      {"a > b", "a > b"},
      {"[<Empty>]", "[]"},
      // The value is inserted whole, its references expand in the next pass.
      {"<Dir>/Bin", "$C:/Program Files/Das Spiel/Bin"},
      {"<<ProductNameLong>>", "<Das Spiel>"},
      {"Run <Apps> now", "Run a.exe|b.exe now"},
      // Ten passes: a chain of ten steps resolves, one of eleven does not.
      {"<V1>", "end"},
      {"<V0>", "<V10>"},
      {"<Self>", "xxxxxxxxxx<Self>"},
      // A pass that changes only the case ends the expansion.
      {"<Upper>", "<UPPER>"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(std::string(it_inst.ExpandVariables(c.strText)), c.strExpected) << c.strText;
}

TEST_F(VariablesTest, AValueThatDoublesEveryPassStopsAtSixtyFourKibibytesPastItsTable) {
  // After pass k the text holds 2^k "<Twice>", 2^(k-1) "<Big>" and 2^(k-1) - 1 KiB of "b": pass 7 gives
  // 128 * 7 + 64 * 5 + 63 KiB = 65,728 bytes, within 64 KiB plus the table (which holds the 1 KiB of "Big");
  // pass 8 would give some 130 KB, so the expansion stops there with the error and the text of pass 7.
  it_inst.SetVariable("Big", std::string(1024, 'b').c_str());
  it_inst.SetVariable("Twice", "<Twice><Twice><Big>");
  const CLogWatch lw;
  const std::string strExpanded = it_inst.ExpandVariables("<Twice>").ConstData();
  EXPECT_EQ(std::count(strExpanded.begin(), strExpanded.end(), 'b'), 63 * 1024);
  EXPECT_EQ(strExpanded.size(), size_t(63 * 1024 + 128 * 7 + 64 * 5));
  EXPECT_EQ(strExpanded.substr(0, 7), "<Twice>");
  EXPECT_EQ(lw.Count(CMT_ERROR, "stopped after 7 passes"), 1);
}

TEST_F(VariablesTest, ASmallValueThatMultipliesEveryPassStopsBeforeItsTextIsLarge) {
  // Ten references to itself in 50 bytes: pass k gives 10^k "<Ten>", 5 * 10^k bytes. Pass 4 gives 50,000
  // bytes; pass 5 would give 500,000, far past 64 KiB plus the table, and is where the expansion stops.
  it_inst.SetVariable("Ten", "<Ten><Ten><Ten><Ten><Ten><Ten><Ten><Ten><Ten><Ten>");
  const CLogWatch lw;
  const std::string strExpanded = it_inst.ExpandVariables("<Ten>").ConstData();
  EXPECT_EQ(strExpanded.size(), size_t(50000));
  EXPECT_EQ(lw.Count(CMT_ERROR, "stopped after 4 passes"), 1);
}

TEST_F(VariablesTest, ValuesPastSixtyFourKibibytesExpand) {
  // A licence or a list of applications may be long; its references are replaced like those of any value.
  const std::string strLong(100000, 'x');
  it_inst.SetVariable("Long", (strLong + "<Name>").c_str());
  it_inst.SetVariable("Name", "Telmora");
  const CLogWatch lw;
  EXPECT_EQ(std::string(it_inst.ExpandVariables("[<Long>]").ConstData()), "[" + strLong + "Telmora]");
  for (const std::string &str : lw.Texts()) EXPECT_EQ(str.find("Expanding"), std::string::npos) << str;
}

TEST_F(VariablesTest, ARunawaySelfReferenceIsReportedAsAnError) {
  // Eight references to itself and 64 KiB more each pass.
  it_inst.SetVariable("Big", std::string(65536, 'b').c_str());
  it_inst.SetVariable("Eight", "<Eight><Eight><Eight><Eight><Eight><Eight><Eight><Eight><Big>");
  const CLogWatch lw;
  const std::string strExpanded = it_inst.ExpandVariables("<Eight>").ConstData();
  // The bound is 64 KiB past the text and the table (which holds the 64 KiB of "Big"). Pass 1 gives eight
  // "<Eight>" and a "<Big>", 61 bytes; pass 2 gives eight times those and the 64 KiB, 66,024 bytes; pass 3
  // would give some 590 KB, so the text of pass 2 is the result.
  EXPECT_EQ(strExpanded.size(), size_t(8 * 61 + 65536));
  EXPECT_EQ(std::count(strExpanded.begin(), strExpanded.end(), 'b'), 65536);
  EXPECT_EQ(lw.Count(CMT_ERROR, "stopped after 2 passes"), 1);
  EXPECT_EQ(lw.Count(CMT_ERROR, "refers to itself"), 1);
}

TEST_F(VariablesTest, PresenceAndReplacement) {
  EXPECT_FALSE(it_inst.IsVariablePresent("Name"));
  it_inst.SetVariable("Name", "");
  EXPECT_TRUE(it_inst.IsVariablePresent("name"));
  EXPECT_EQ(Get("Name"), "");
  it_inst.SetVariable("NAME", "second");
  it_inst.SetVariable("Other", "o");
  it_inst.SetVariable("name", "third|=x|");
  EXPECT_EQ(Get("Name"), "third|=x|");
  EXPECT_EQ(Get("Other"), "o");
  EXPECT_EQ(Get("Missing"), "");
}

TEST_F(VariablesTest, ConditionsCompareTextsOrNumbers) {
  struct Case {
    const char *strTested; // null: the tested variable is not set
    const char *strTerm;   // null: no "ConditionTerm"
    const char *strValue;
    INDEX iExpected;
  };
  const Case cases[] = {
      {"589827", ">=", "589827", 1},
      {"589828", ">=", "589827", 1},
      {"589824", ">=", "589827", 0},
      {"0", "!=", "-1", 1},
      {nullptr, "<", "0", 1},
      {nullptr, "==", "", 1},
      {"Yes", nullptr, "yes", 1},
      {"Yes", "", "yes", 1},
      {"Yes", "==", "no", 0},
      {"Yes", "!=", "YES", 0},
      {"10", ">", "9", 1},
      {"10", "==", "010", 0},
      {"10", "<=", "010", 1},
      {"abc", "<", "0", 1},
      {"-5", "<", "-1", 1},
      {"7", "=>", "7", -1},
      {"7", " ==", "7", -1},
      {"7", "=", "7", -1},
  };
  for (const Case &c : cases) {
    CInstallerInstance inst;
    if (c.strTested != nullptr) inst.SetVariable("Tested", c.strTested);
    inst.SetVariable("Sec.ConditionVar", "Tested");
    inst.SetVariable("Sec.ConditionValue", c.strValue);
    if (c.strTerm != nullptr) inst.SetVariable("Sec.ConditionTerm", c.strTerm);
    EXPECT_EQ(inst.EvaluateCondition("Sec"), c.iExpected)
        << (c.strTested ? c.strTested : "(absent)") << " " << (c.strTerm ? c.strTerm : "(none)") << " " << c.strValue;
  }
}

TEST_F(VariablesTest, ASectionWithoutConditionVariableHasNoCondition) {
  it_inst.SetVariable("Sec.ConditionValue", "1");
  it_inst.SetVariable("Sec.ConditionTerm", "==");
  EXPECT_EQ(it_inst.EvaluateCondition("Sec"), -1);
  it_inst.SetVariable("Sec.ConditionVar", "");
  EXPECT_EQ(it_inst.EvaluateCondition("Sec"), -1);
  EXPECT_EQ(it_inst.EvaluateCondition("Nowhere"), -1);
}

TEST_F(VariablesTest, BuiltInValuesComeFromThePrefixAndTheRegistry) {
  ASSERT_TRUE(regWriteString(g_strVariablesDirectXKey, "4.09.00.0904"));
  ASSERT_EQ(memCRTHeapFlag(), 0u);
  it_inst.SetBuiltInVariables();
  // The probe borrows the C runtime heap and gives it back.
  EXPECT_EQ(memCRTHeapFlag(), 0u);
  const struct {
    const char *strName;
    const char *strExpected;
  } cases[] = {
      {"ProgramFiles", "$C:/Program Files"},
      {"SystemDrive", "$C:"},
      {"SystemRoot", "$C:/Windows"},
      {"User", "tester"},
      {"StartPrograms", "$C:/Users/tester/Start Menu/Programs"},
      {"Desktop", "$C:/Users/tester/Desktop"},
      {"CommonStartPrograms", "$C:/Users/tester/Start Menu/Programs"},
      {"CommonDesktop", "$C:/Users/tester/Desktop"},
      {"DXVersionName", "9.0c"},
      {"DXVersionNum", "589827"},
  };
  for (const auto &c : cases) EXPECT_EQ(Get(c.strName), c.strExpected) << c.strName;
}

TEST_F(VariablesTest, BuiltInValuesFollowTheHostEnvironmentAndTheRegistry) {
  CScopedVariable programFiles{"ProgramFiles", "D:\\Programs"};
  CScopedVariable systemRoot{"SystemRoot", "C:\\WINNT"};
  ASSERT_TRUE(regWriteString(std::string(g_strShellFoldersCU).append("Desktop").c_str(), "C:\\Docs\\Desk"));
  ASSERT_TRUE(regWriteString(std::string(g_strShellFoldersLM).append("Common Programs").c_str(), "E:\\All\\Programs"));
  it_inst.SetBuiltInVariables();
  EXPECT_EQ(Get("ProgramFiles"), "$D:/Programs");
  EXPECT_EQ(Get("SystemRoot"), "$C:/WINNT");
  EXPECT_EQ(Get("Desktop"), "$C:/Docs/Desk");
  EXPECT_EQ(Get("CommonStartPrograms"), "$E:/All/Programs");
}

// A missing entry gives the empty text, never "$" (the engine path of the empty text, the list of drives,
// which a path built on it would turn into a drive root). Without the DirectX value the version is unknown. A
// shell folder missing from the registry file reads as the prefix's default folder, never as nothing: a link
// made below nothing would land at the root of the drive.
TEST_F(VariablesTest, MissingEntriesGiveEmptyValues) {
  ASSERT_TRUE(regDeleteValue(std::string(g_strShellFoldersCU).append("Programs").c_str()));
  ASSERT_TRUE(regDeleteValue(std::string(g_strShellFoldersLM).append("Common Desktop").c_str()));
  CScopedVariable systemDrive{"SystemDrive", ""};
  CScopedVariable user{"USERNAME", ""};
  it_inst.SetBuiltInVariables();
  // Without USERNAME the prefix's user is the login name.
  const std::string strUser = sysGetPrefixUserName().ConstData();
  const struct {
    const char *strName;
    std::string strExpected;
  } cases[] = {
      {"SystemDrive", ""},
      {"User", ""},
      {"StartPrograms", "$C:/Users/" + strUser + "/Start Menu/Programs"},
      {"CommonDesktop", "$C:/Users/" + strUser + "/Desktop"},
      {"Desktop", "$C:/Users/tester/Desktop"},
      {"DXVersionName", "<unknown>"},
      {"DXVersionNum", "0"},
  };
  for (const auto &c : cases) {
    EXPECT_TRUE(it_inst.IsVariablePresent(c.strName)) << c.strName;
    EXPECT_EQ(Get(c.strName), c.strExpected) << c.strName;
  }
  EXPECT_EQ(std::string(it_inst.ExpandVariables("<StartPrograms>/Game/")),
            "$C:/Users/" + strUser + "/Start Menu/Programs/Game/");
}

// The start of a run: built-in values, tag files, then the registry reads the tag files ask for. Registry
// values are read whole: value names with dots, texts far longer than 2,048 bytes, and "|" inside them.
TEST_F(VariablesTest, RegistryReadsFillVariablesAfterTheTagFiles) {
  const std::string strLong = std::string(3000, 'L') + "|tail";
  ASSERT_TRUE(regWriteString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\InstallDir", "C:\\Games\\Old"));
  ASSERT_TRUE(regWriteString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\Version.Build", "1.2.3"));
  ASSERT_TRUE(regWriteString("HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\Version", "1"));
  ASSERT_TRUE(regWriteString("HKEY_CURRENT_USER\\Software\\Maker\\Remarks", strLong.c_str()));
  ASSERT_TRUE(regWriteString("HKEY_CURRENT_USER\\Software\\Maker\\Skipped", "never read"));
  WriteRoot("00_Setup.ini", "[[Setup]]\n"
                            "OldDir=from the ini\n"
                            "[RegRead00]\n"
                            "Name=HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\InstallDir\n"
                            "Var=OldDir\n"
                            "[RegRead07]\n"
                            "Name=HKEY_LOCAL_MACHINE\\SOFTWARE\\Maker\\Game\\Version.Build\n"
                            "Var=Build\n"
                            "[RegRead42]\n"
                            "Name=Software\\Maker\\Remarks\n"
                            "Var=Notes\n"
                            "[RegRead98]\n"
                            "Name=HKEY_CURRENT_USER\\Software\\Maker\\Skipped\n"
                            "Var=\n"
                            "[RegRead99]\n"
                            "Name=HKEY_CURRENT_USER\\Software\\Maker\\Missing\n"
                            "Var=Missing\n"
                            "[RegRead100]\n"
                            "Name=HKEY_CURRENT_USER\\Software\\Maker\\Skipped\n"
                            "Var=Beyond\n"
                            "[RegRead5]\n"
                            "Name=HKEY_CURRENT_USER\\Software\\Maker\\Skipped\n"
                            "Var=OneDigit\n");
  it_inst.InitVariables();
  EXPECT_EQ(Get("OldDir"), "C:\\Games\\Old");
  EXPECT_EQ(Get("Build"), "1.2.3");
  EXPECT_EQ(Get("Notes"), strLong);
  EXPECT_TRUE(it_inst.IsVariablePresent("Missing"));
  EXPECT_EQ(Get("Missing"), "");
  EXPECT_FALSE(it_inst.IsVariablePresent("Beyond"));
  EXPECT_FALSE(it_inst.IsVariablePresent("OneDigit"));
  EXPECT_EQ(Get("User"), "tester");
}

// The error goes to the run, which shows it and ends with a failure.
TEST_F(VariablesTest, ATagFileErrorAtStartEndsTheStartWithTheError) {
  WriteRoot("00_Setup.ini", "[[Setup]]\n[Bad Section]\n");
  std::string strError;
  try {
    it_inst.InitVariables();
  } catch (const CException &ex) {
    strError = ex.GetMessage();
  }
  EXPECT_NE(strError.find("00_Setup.ini(2): invalid tag file section identifier 'Bad Section'"), std::string::npos)
      << strError;
}
