// Module definition files: the sources a definition lists, the paths of the compiled file and the dependency
// list, and the loader's choice between the compiled file and a compilation under its console switches.

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/io/ZipArchive.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/LoadStatistics.h"
#include "core/meta/Object.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/platform/ProgramInfo.h"
#include "core/testing/LogWatch.h"
#include "core/testing/TempDir.h"
#include "engine/script/ScriptCodeGen.h"
#include "engine/script/ScriptModule.h"
#include "engine/script/ScriptModuleBinary.h"
#include "engine/script/ScriptModuleFile.h"
#include "engine/script/VirtualMachine.h"
#include "engine/script/tests/ScriptCompileFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char *const g_strSource = "function SLONG Answer() { return 42; }\n";

class ScriptModuleFileTest : public testing::Test {
protected:
  void SetUp() override {
    static const bool s_bDone = [] {
      mdtRegisterCoreTypes();
      mdRunRegistrations("Core");
      // The module file and the module are deleted through their registered classes.
      mdRunRegistrations("Engine");
      return true;
    }();
    (void)s_bDone;
    zipUnmountAll();
    mf_td.Write("Game/Bin/telmora", "program");
    const std::string strProgram = mf_td.File("Game/Bin/telmora");
    sysSetProgramPath(strProgram.c_str());
    filStartup(strProgram.c_str(), "nozips");
    vmGetVM();
    scrStartCompiler();
    mf_pscmSaved = vm_pscmCurrent;
    mf_abSaved[0] = scc_bAllowCompile;
    mf_abSaved[1] = scc_bForceCompile;
    mf_abSaved[2] = scc_bSaveBinary;
    mf_psmft = memNew<CScriptModuleFileType>();
  }
  void TearDown() override {
    memDelete(mf_psmft);
    scc_bAllowCompile = mf_abSaved[0];
    scc_bForceCompile = mf_abSaved[1];
    scc_bSaveBinary = mf_abSaved[2];
    vm_pscmCurrent = mf_pscmSaved;
    scrStopCompiler();
    sysSetProgramPath("");
    filSetRootDirectory("");
  }

  std::string Game(const std::string &strPath) const { return "Game/" + strPath; }
  void Write(const std::string &strPath, const std::string &strText) { mf_td.Write(Game(strPath), strText); }
  bool Exists(const std::string &strPath) const { return std::filesystem::exists(mf_td.File(Game(strPath))); }
  // Moves a file's time by whole seconds from now.
  void Age(const std::string &strPath, int iSeconds) {
    std::filesystem::last_write_time(mf_td.File(Game(strPath)),
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(iSeconds));
  }

  // Loads the definition through the handler; the file, or null when the load failed.
  CScriptModuleFile *Load(const char *strDefinition, CLogWatch &lw) {
    (void)lw;
    CStream strm;
    strm.Open(CString(strDefinition), "r");
    try {
      return static_cast<CScriptModuleFile *>(mf_psmft->LoadFile(strm));
    } catch (const CException &) {
      return nullptr;
    }
  }

  // A first load with every switch on: compiles the module and saves its compiled file. Whether it compiled.
  bool CompileAndSave(const char *strDefinition) {
    SetSwitches(TRUE, TRUE, TRUE);
    CLogWatch lw;
    CScriptModuleFile *psmf = Load(strDefinition, lw);
    const bool bCompiled = psmf != nullptr && psmf->smf_pscmModule->scm_bCompiled;
    memDeleteObject(psmf);
    return bCompiled;
  }

  void SetSwitches(BOOL bAllow, BOOL bForce, BOOL bSave) {
    scc_bAllowCompile = bAllow;
    scc_bForceCompile = bForce;
    scc_bSaveBinary = bSave;
  }

  CTempDir mf_td{true};
  CScriptModuleFileType *mf_psmft = nullptr;
  CScriptModule *mf_pscmSaved = nullptr;
  BOOL mf_abSaved[3] = {};
};

TEST_F(ScriptModuleFileTest, TheDefinitionListsSourcesByItsRules) {
  Write("Scripts/Dir/b.ssc", "");
  Write("Scripts/Dir/a.SSC", "");
  Write("Scripts/Dir/notes.txt", "");
  Write("Scripts/Def.scm", "// Scripts/Skipped.ssc\n"
                           "ab\n"
                           "  Scripts/Upper.SSC  \n"
                           "Scripts/Dir\n"
                           "Scripts/readme.txt\n"
                           "scripts/upper.ssc\n"
                           "Scripts/Last.ssc");
  CStream strm;
  strm.Open(CString("Scripts/Def.scm"), "r");
  CStaticStackArray<CString> astr;
  scrReadModuleDefinition(strm, astr);
  std::vector<std::string> astrGot;
  for (const CString &str : astr)
    astrGot.emplace_back(str.ConstData());
  const std::vector<std::string> astrExpected = {"Scripts/Upper.SSC", "Scripts/Dir/a.SSC", "Scripts/Dir/b.ssc",
                                                 "Scripts/Last.ssc"};
  EXPECT_EQ(astrGot, astrExpected);
}

TEST_F(ScriptModuleFileTest, EachDefinitionPathHasItsOwnCompiledFile) {
  struct Case {
    const char *strDefinition;
    const char *strCompiled;
    const char *strDependencies;
  };
  const Case aCases[] = {
      {"Levels/Intro.scm", "Bin/Levels/Intro.scb", "Levels/Intro_dep.lst"},
      {"Other/Intro.scm", "Bin/Other/Intro.scb", "Other/Intro_dep.lst"},
      {"Main.scm", "Bin/Main.scb", "Main_dep.lst"},
  };
  for (const Case &c : aCases) {
    EXPECT_STREQ(scrGetCompiledModulePath(c.strDefinition).ConstData(), c.strCompiled);
    EXPECT_STREQ(scrGetDependencyListPath(c.strDefinition).ConstData(), c.strDependencies);
  }
}

TEST_F(ScriptModuleFileTest, TheSwitchesDecideBetweenReadingAndCompiling) {
  Write("Scripts/A.ssc", g_strSource);
  Write("Mods/Answer.scm", "Scripts/A.ssc\n");
  // A first compilation makes the compiled file that the cases read; it is the sources' age then.
  ASSERT_TRUE(CompileAndSave("Mods/Answer.scm"));
  ASSERT_TRUE(Exists("Bin/Mods/Answer.scb"));
  ASSERT_TRUE(Exists("Mods/Answer_dep.lst"));
  Age("Scripts/A.ssc", -100);
  Age("Mods/Answer.scm", -100);
  Age("Bin/Mods/Answer.scb", -50);

  enum { READ, COMPILED, FAILED };
  struct Case {
    const char *strTitle;
    BOOL bAllow, bForce;
    int iSourceAge; // seconds from now; newer than the compiled file when above -50
    int iResult;
    const char *strReason; // a line the load logs, or ""
  };
  const Case aCases[] = {
      {"default switches read", FALSE, FALSE, -100, READ, "Script module successfully loaded.\n"},
      {"a stale file is read when compiling is not allowed", FALSE, FALSE, -10, READ, ""},
      {"forcing without allowing still reads", FALSE, TRUE, -100, READ, ""},
      {"a current file is read", TRUE, FALSE, -100, READ, ""},
      {"a newer source compiles", TRUE, FALSE, -10, COMPILED,
       "Compiling script module because a source file has been modified (\"Scripts/A.ssc\").\n"},
      {"forcing compiles without the reason", TRUE, TRUE, -10, COMPILED, ""},
  };
  for (const Case &c : aCases) {
    Age("Scripts/A.ssc", c.iSourceAge);
    Age("Bin/Mods/Answer.scb", -50);
    SetSwitches(c.bAllow, c.bForce, FALSE);
    CLogWatch lw;
    CScriptModuleFile *psmf = Load("Mods/Answer.scm", lw);
    ASSERT_NE(psmf, nullptr) << c.strTitle;
    const bool bRead = lw.Has(CMT_LOG, "Script module successfully loaded.\n");
    EXPECT_EQ(bRead, c.iResult == READ) << c.strTitle;
    EXPECT_TRUE(psmf->smf_pscmModule->scm_bCompiled || bRead) << c.strTitle;
    EXPECT_EQ(psmf->smf_pscmModule->scm_astrSources.Count(), 1) << c.strTitle;
    if (*c.strReason != 0) {
      EXPECT_TRUE(lw.Has(CMT_LOG, c.strReason)) << c.strTitle;
    }
    if (c.bForce && c.bAllow) {
      EXPECT_EQ(lw.CountContaining("Compiling script module because"), 0) << c.strTitle;
    }
    memDeleteObject(psmf);
  }
}

TEST_F(ScriptModuleFileTest, MissingAndDamagedCompiledFilesFailOrRecompile) {
  Write("Scripts/A.ssc", g_strSource);
  Write("Mods/Answer.scm", "Scripts/A.ssc\n");
  {
    // Default switches and no compiled file: a failure, reported in three lines.
    SetSwitches(FALSE, FALSE, TRUE);
    CLogWatch lw;
    EXPECT_EQ(Load("Mods/Answer.scm", lw), nullptr);
    EXPECT_TRUE(lw.Has(CMT_LOG, "Script module binary does not exist.\n"));
    EXPECT_EQ(lw.Count(CMT_ERROR, ""), 2) << "the failed read and the failure";
    EXPECT_TRUE(lw.Has(CMT_ERROR, "Script module failed to load.\n"));
  }
  {
    // Saving switched off: the compilation writes nothing.
    SetSwitches(TRUE, FALSE, FALSE);
    CLogWatch lw;
    CScriptModuleFile *psmf = Load("Mods/Answer.scm", lw);
    ASSERT_NE(psmf, nullptr);
    EXPECT_TRUE(psmf->smf_pscmModule->scm_bCompiled);
    memDeleteObject(psmf);
    EXPECT_FALSE(Exists("Bin/Mods/Answer.scb"));
    EXPECT_FALSE(Exists("Mods/Answer_dep.lst"));
  }
  // A damaged compiled file: refused with its error, then compiled again from the sources when allowed.
  Write("Bin/Mods/Answer.scb", "not a compiled module");
  Age("Scripts/A.ssc", -100);
  Age("Mods/Answer.scm", -100);
  {
    SetSwitches(FALSE, FALSE, TRUE);
    CLogWatch lw;
    EXPECT_EQ(Load("Mods/Answer.scm", lw), nullptr);
    EXPECT_TRUE(lw.Has(CMT_ERROR, "Script module failed to load.\n"));
  }
  {
    SetSwitches(TRUE, FALSE, TRUE);
    CLogWatch lw;
    CScriptModuleFile *psmf = Load("Mods/Answer.scm", lw);
    ASSERT_NE(psmf, nullptr);
    EXPECT_EQ(lw.CountContaining("Chunk ID validation failed."), 1) << "the refused file";
    EXPECT_FALSE(lw.Has(CMT_ERROR, "Script module failed to load.\n"));
    EXPECT_TRUE(psmf->smf_pscmModule->scm_bCompiled);
    EXPECT_FALSE(lw.Has(CMT_LOG, "Script module successfully loaded.\n"));
    memDeleteObject(psmf);
  }
  // The file written by that compilation reads back.
  SetSwitches(FALSE, FALSE, TRUE);
  CLogWatch lw;
  CScriptModuleFile *psmf = Load("Mods/Answer.scm", lw);
  ASSERT_NE(psmf, nullptr);
  EXPECT_TRUE(lw.Has(CMT_LOG, "Script module successfully loaded.\n"));
  memDeleteObject(psmf);
}

// A compiled file whose code fails the check is refused like a damaged one: the check's message names the
// function and offset, and the module is compiled again from its sources when allowed.
TEST_F(ScriptModuleFileTest, ACompiledFileWithInvalidCodeIsRefusedAndCompiledAgain) {
  Write("Scripts/A.ssc", g_strSource);
  Write("Mods/Answer.scm", "Scripts/A.ssc\n");
  SetSwitches(TRUE, TRUE, TRUE);
  {
    CLogWatch lw;
    CScriptModuleFile *psmf = Load("Mods/Answer.scm", lw);
    ASSERT_NE(psmf, nullptr);
    memDeleteObject(psmf);
  }
  // Answer's code starts behind the OP_END at 0: its first opcode becomes one the machine does not have.
  const std::string strPath = mf_td.File(Game("Bin/Mods/Answer.scb"));
  std::string strFile;
  {
    std::ifstream in(strPath, std::ios::binary);
    strFile.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const size_t iCode = strFile.find("CODE");
  ASSERT_NE(iCode, std::string::npos);
  strFile[iCode + 8 + 4] = char(0xE7);
  strFile[iCode + 8 + 5] = char(0x03);
  {
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    out << strFile;
  }
  Age("Scripts/A.ssc", -100);
  Age("Mods/Answer.scm", -100);
  const char *strRefusal = "Script module code is invalid in Answer at offset 4: opcode 999 is not an instruction of the machine.";
  {
    SetSwitches(FALSE, FALSE, TRUE);
    CLogWatch lw;
    EXPECT_EQ(Load("Mods/Answer.scm", lw), nullptr);
    EXPECT_EQ(lw.CountContaining(strRefusal), 1);
    EXPECT_TRUE(lw.Has(CMT_ERROR, "Script module failed to load.\n"));
    EXPECT_EQ(mdFindGlobal("Answer"), nullptr) << "nothing of the refused module stays registered";
  }
  {
    SetSwitches(TRUE, FALSE, TRUE);
    CLogWatch lw;
    CScriptModuleFile *psmf = Load("Mods/Answer.scm", lw);
    ASSERT_NE(psmf, nullptr);
    EXPECT_EQ(lw.CountContaining(strRefusal), 1);
    EXPECT_TRUE(psmf->smf_pscmModule->scm_bCompiled);
    memDeleteObject(psmf);
  }
}

TEST_F(ScriptModuleFileTest, UnreadableTimesCompileInsteadOfTrustingTheCompiledFile) {
  // The definition names a source that is gone: its time can't be read, so the compiled file is not
  // trusted and the compilation reports the missing source.
  Write("Scripts/A.ssc", g_strSource);
  Write("Mods/Answer.scm", "Scripts/A.ssc\nScripts/Gone.ssc\n");
  Write("Scripts/Gone.ssc", "");
  ASSERT_TRUE(CompileAndSave("Mods/Answer.scm"));
  ASSERT_TRUE(Exists("Bin/Mods/Answer.scb"));
  std::filesystem::remove(mf_td.File(Game("Scripts/Gone.ssc")));
  SetSwitches(TRUE, FALSE, FALSE);
  CLogWatch lw;
  CScriptModuleFile *psmf = Load("Mods/Answer.scm", lw);
  ASSERT_NE(psmf, nullptr);
  EXPECT_EQ(lw.CountContaining("Compiling script module because the file times can't be read"), 1);
  EXPECT_FALSE(lw.Has(CMT_LOG, "Script module successfully loaded.\n"));
  EXPECT_FALSE(psmf->smf_pscmModule->scm_bCompiled);
  memDeleteObject(psmf);
}

TEST_F(ScriptModuleFileTest, AModuleOfTwoClassSourcesCompilesAndReadsBack) {
  // A base and a derived class in two sources: members with metadata, an override, constructors and a
  // destructor, components and a state with labels.
  Write("Scripts/Base.ssc", "ver(1) struct CFxBase {\n"
                            "  var _(4) SLONG b_slValue; _(\"Value\" Min=\"1\")\n"
                            "  components { CModule Sound = \"Sounds/Base.mod\"; }\n"
                            "  function SLONG Kind() { return 1; }\n"
                            "  function SLONG Twice() { return Kind() * 2 + b_slValue; }\n"
                            "  constructor { b_slValue = 3; }\n"
                            "  state Idle { { Wait: Again: } };\n"
                            "};\n");
  Write("Scripts/Derived.ssc", "ver(1) struct CFxDerived : CFxBase {\n"
                               "  var FLOAT d_fSpeed; flags(SMF_BROWSE)\n"
                               "  components { CModule Sound = \"Sounds/Derived.mod\"; CModule Step = \"Sounds/Step.mod\"; }\n"
                               "  function SLONG Kind() { return 5; }\n"
                               "  constructor { d_fSpeed = 2.5; }\n"
                               "  destructor { b_slValue = 0; }\n"
                               "};\n");
  Write("Mods/Fx.scm", "Scripts/Base.ssc\nScripts/Derived.ssc\n");
  SetSwitches(TRUE, FALSE, TRUE);
  for (int iPass = 0; iPass < 2; iPass++) {
    // The first pass compiles and saves, the second reads the compiled file.
    CLogWatch lw;
    CScriptModuleFile *psmf = Load("Mods/Fx.scm", lw);
    ASSERT_NE(psmf, nullptr) << iPass;
    EXPECT_EQ(lw.Has(CMT_LOG, "Script module successfully loaded.\n"), iPass == 1);
    CDataType_Struct *pdtsDerived = nullptr;
    for (CDataType *pdt : psmf->smf_pscmModule->scm_adtTypes) {
      if (std::strcmp(pdt->GetNameText(), "CFxDerived") == 0) pdtsDerived = pdt->AsStruct();
    }
    ASSERT_NE(pdtsDerived, nullptr) << iPass;
    // Compiled or read, the classes are known to the metadata by their names.
    EXPECT_EQ(mdtFindTypeByName("CFxDerived"), pdtsDerived) << iPass;
    EXPECT_EQ(mdtFindTypeByName("CFxBase"), pdtsDerived->GetBase()) << iPass;
    ASSERT_EQ(pdtsDerived->dst_ctComponents, 2);
    EXPECT_STREQ(pdtsDerived->dst_pComponents[0].dc_strFirst.ConstData(), "Sound") << "the base's slot";
    EXPECT_STREQ(pdtsDerived->dst_pComponents[0].dc_strSecond.ConstData(), "Sounds/Derived.mod");
    EXPECT_STREQ(pdtsDerived->dst_pComponents[1].dc_strFirst.ConstData(), "Step");
    EXPECT_EQ(pdtsDerived->dst_ctVirtualStates, 1);
    void *pObject = pdtsDerived->dt_pdtfFunctions->Get<FTypeNew>(DTFN_NEW)(pdtsDerived, -1).mp_pObject;
    ASSERT_NE(pObject, nullptr);
    SLONG slValue;
    std::memcpy(&slValue, static_cast<UBYTE *>(pObject) + pdtsDerived->GetBase()->FindMember("b_slValue")->sm_slOffset, 4);
    EXPECT_EQ(slValue, 3) << "the base constructor ran";
    FLOAT fSpeed;
    std::memcpy(&fSpeed, static_cast<UBYTE *>(pObject) + pdtsDerived->FindMember("d_fSpeed")->sm_slOffset, 4);
    EXPECT_EQ(fSpeed, 2.5f);
    pdtsDerived->dt_pdtfFunctions->Get<FTypeDelete>(DTFN_DELETE)(pdtsDerived, pObject, -1);
    memDeleteObject(psmf);
    EXPECT_EQ(mdtFindTypeByName("CFxDerived"), nullptr) << "the names go with the module";
  }
  EXPECT_TRUE(Exists("Mods/Fx_dep.lst"));
  {
    // A class of that name declared meanwhile by another module makes the compiled file unusable.
    CDataType_Struct *pdtsOther = memNew<CDataType_Struct>();
    pdtsOther->dt_idName = IDENT("CFxBase");
    mdtRegisterType(pdtsOther);
    SetSwitches(FALSE, FALSE, FALSE);
    CLogWatch lw;
    CScriptModuleFile *psmf = Load("Mods/Fx.scm", lw);
    EXPECT_EQ(psmf, nullptr) << "neither read nor compiled";
    EXPECT_TRUE(lw.Has(CMT_LOG, "Compiling scripts because type CFxBase is declared elsewhere.\n"));
    EXPECT_EQ(mdtFindTypeByName("CFxBase"), pdtsOther);
    EXPECT_EQ(mdtFindTypeByName("CFxDerived"), nullptr);
    mdtUnregisterType(pdtsOther);
    memDelete(pdtsOther);
  }
}


TEST_F(ScriptModuleFileTest, AModuleUsingAnotherModulesClassDoesNotCarryItInItsCompiledFile) {
  Write("Scripts/Base.ssc", "ver(1) struct CFxBase {\n"
                            "  var SLONG b_slValue;\n"
                            "  function SLONG Kind() { return 1; }\n"
                            "};\n");
  Write("Scripts/User.ssc", "ver(1) struct CFxUser : CFxBase {\n"
                            "  var SLONG u_slOwn;\n"
                            "};\n");
  Write("Mods/Base.scm", "Scripts/Base.ssc\n");
  Write("Mods/User.scm", "Scripts/User.ssc\n");
  SetSwitches(TRUE, FALSE, TRUE);
  for (int iPass = 0; iPass < 2; iPass++) {
    // The first pass compiles and saves both, the second reads both compiled files.
    CLogWatch lwBase;
    CScriptModuleFile *psmfBase = Load("Mods/Base.scm", lwBase);
    ASSERT_NE(psmfBase, nullptr) << iPass;
    CDataType *pdtBase = mdtFindTypeByName("CFxBase");
    ASSERT_NE(pdtBase, nullptr) << iPass;
    CLogWatch lwUser;
    CScriptModuleFile *psmfUser = Load("Mods/User.scm", lwUser);
    ASSERT_NE(psmfUser, nullptr) << iPass;
    EXPECT_EQ(lwUser.Has(CMT_LOG, "Script module successfully loaded.\n"), iPass == 1) << iPass;
    // The user module holds its own class, never a second CFxBase.
    for (CDataType *pdt : psmfUser->smf_pscmModule->scm_adtTypes)
      EXPECT_STRNE(pdt->GetNameText(), "CFxBase") << iPass;
    CDataType_Struct *pdtsUser = mdtFindTypeByName("CFxUser") != nullptr ? mdtFindTypeByName("CFxUser")->AsStruct()
                                                                          : nullptr;
    ASSERT_NE(pdtsUser, nullptr) << iPass;
    EXPECT_EQ(pdtsUser->GetBase(), pdtBase) << iPass << ": the base is the other module's class itself";
    EXPECT_TRUE(mdtIsDerivedFrom(pdtsUser, pdtBase)) << iPass;
    memDeleteObject(psmfUser);
    memDeleteObject(psmfBase);
    EXPECT_EQ(mdtFindTypeByName("CFxBase"), nullptr) << iPass;
  }
}

TEST_F(ScriptModuleFileTest, CallsIntoAnotherModulesCodeRunAfterCompilingAndAfterReading) {
  Write("Scripts/Base.ssc", "ver(1) struct CFxBase {\n"
                            "  var SLONG b_slValue;\n"
                            "  function SLONG Kind() { return 1; }\n"
                            "  constructor { b_slValue = 4; }\n"
                            "};\n"
                            "function SLONG Triple(SLONG a) { return a * 3; }\n");
  Write("Scripts/User.ssc", "ver(1) struct CFxUser : CFxBase {\n"
                            "  function SLONG Kind() { return 2; }\n"
                            "  function SLONG Sum() { return Triple(b_slValue) * 100 + super.Kind() * 10 + Kind(); }\n"
                            "};\n");
  Write("Mods/Base.scm", "Scripts/Base.ssc\n");
  Write("Mods/User.scm", "Scripts/User.ssc\n");
  SetSwitches(TRUE, FALSE, TRUE);
  for (int iPass = 0; iPass < 2; iPass++) {
    // The first pass compiles and saves both, the second reads both compiled files.
    CLogWatch lw;
    CScriptModuleFile *psmfBase = Load("Mods/Base.scm", lw);
    ASSERT_NE(psmfBase, nullptr) << iPass;
    CScriptModuleFile *psmfUser = Load("Mods/User.scm", lw);
    ASSERT_NE(psmfUser, nullptr) << iPass;
    EXPECT_EQ(lw.Count(CMT_LOG, "Script module successfully loaded.\n"), iPass == 1 ? 2 : 0) << iPass;
    CDataType *pdtUser = mdtFindTypeByName("CFxUser");
    CMetaGlobal *pmgSum = mdFindGlobal("CFxUser::Sum");
    ASSERT_NE(pdtUser, nullptr) << iPass;
    ASSERT_NE(pmgSum, nullptr) << iPass;
    // The constructor of the base module sets 4; Triple(4) * 100 + the base's Kind 1 * 10 + the user's Kind 2.
    CMetaPointer mp = pdtUser->dt_pdtfFunctions->Get<FTypeNew>(DTFN_NEW)(pdtUser, -1);
    ASSERT_NE(mp.mp_pObject, nullptr) << iPass;
    EXPECT_EQ(sctRunRecord("CFxUser::Sum", {}, mp.mp_pObject, psmfUser->smf_pscmModule), 1212) << iPass;
    EXPECT_EQ(vm_pscmCurrent, psmfUser->smf_pscmModule) << iPass << ": the run ends in the module it began in";
    pdtUser->dt_pdtfFunctions->Get<FTypeDelete>(DTFN_DELETE)(pdtUser, mp.mp_pObject, -1);
    memDeleteObject(psmfUser);
    memDeleteObject(psmfBase);
  }
}

// The base module's file goes first, compiled or read: the user module, whose class derives from the base's,
// is released before it (its object destroyed while the base's code is there) and counts as not compiled.
TEST_F(ScriptModuleFileTest, ReleasingTheBaseModulesFileReleasesTheUserModuleFirst) {
  Write("Scripts/Base.ssc", "ver(1) struct CFxBase {\n"
                            "  var SLONG b_slValue;\n"
                            "  function SLONG Kind() { return 1; }\n"
                            "};\n");
  Write("Scripts/User.ssc", "ver(1) struct CFxUser : CFxBase {\n"
                            "  function SLONG Kind() { return 2; }\n"
                            "};\n");
  Write("Mods/Base.scm", "Scripts/Base.ssc\n");
  Write("Mods/User.scm", "Scripts/User.ssc\n");
  SetSwitches(TRUE, FALSE, TRUE);
  for (int iPass = 0; iPass < 2; iPass++) {
    // The first pass compiles and saves both, the second reads both compiled files.
    CScriptModuleFile *psmfBase = nullptr;
    CScriptModuleFile *psmfUser = nullptr;
    {
      CLogWatch lw;
      psmfBase = Load("Mods/Base.scm", lw);
      psmfUser = Load("Mods/User.scm", lw);
    }
    ASSERT_NE(psmfBase, nullptr) << iPass;
    ASSERT_NE(psmfUser, nullptr) << iPass;
    CScriptModule *pscmUser = psmfUser->smf_pscmModule;
    ASSERT_TRUE(pscmUser->scm_bCompiled) << iPass;
    CDataType *pdtUser = mdtFindTypeByName("CFxUser");
    ASSERT_NE(pdtUser, nullptr) << iPass;
    const INDEX ctLive = scrGetLiveObjectCount();
    pdtUser->dt_pdtfFunctions->Get<FTypeNew>(DTFN_NEW)(pdtUser, -1);
    EXPECT_EQ(scrGetLiveObjectCount(), ctLive + 1) << iPass;
    {
      CLogWatch lw;
      memDeleteObject(psmfBase);
      EXPECT_TRUE(lw.Has(CMT_WARNING, "Script module Mods/User.scm was released with script module Mods/Base.scm, "
                                      "which it uses: it must be compiled again.\n"))
          << iPass;
    }
    EXPECT_EQ(scrGetLiveObjectCount(), ctLive) << iPass;
    EXPECT_EQ(mdtFindTypeByName("CFxUser"), nullptr) << iPass;
    EXPECT_EQ(mdtFindTypeByName("CFxBase"), nullptr) << iPass;
    EXPECT_FALSE(pscmUser->scm_bCompiled) << iPass;
    memDeleteObject(psmfUser);
  }
}

TEST_F(ScriptModuleFileTest, AReadReportsItsStatisticsWhenAsked) {
  Write("Scripts/A.ssc", g_strSource);
  Write("Mods/Answer.scm", "Scripts/A.ssc\n");
  ASSERT_TRUE(CompileAndSave("Mods/Answer.scm"));
  const std::string strCompiled = std::string(scrGetCompiledModulePath("Mods/Answer.scm").ConstData());
  SetSwitches(FALSE, FALSE, FALSE);
  for (const BOOL bReport : {FALSE, TRUE}) {
    const BOOL bSaved = md_bReportReadStats;
    md_bReportReadStats = bReport;
    CLogWatch lw;
    CScriptModuleFile *psmf = Load("Mods/Answer.scm", lw);
    md_bReportReadStats = bSaved;
    ASSERT_NE(psmf, nullptr);
    memDeleteObject(psmf);
    // "path: N seconds, NMB, NMB/s (NMB/s disk speed)" at the information level, only when asked for.
    const std::vector<std::pair<ULONG, std::string>> aFound = lw.Find(strCompiled + ": ");
    ASSERT_EQ(aFound.size(), bReport ? 1u : 0u);
    if (bReport) {
      EXPECT_EQ(aFound[0].first, ULONG(CMT_INFO));
      EXPECT_NE(aFound[0].second.find(" seconds, "), std::string::npos) << aFound[0].second;
      EXPECT_NE(aFound[0].second.find("MB/s disk speed)\n"), std::string::npos) << aFound[0].second;
    }
  }
}

// A program that starts the compiler with only the core's registrations (a tool, a benchmark) loads module
// files as cleanly as the engine does: compiling, saving, reading back and releasing a module report no
// broken internal expectation. The loader's objects then have their types only by the loader's own
// registration, so the check runs in a process of its own.
int g_ctCodeGuards = 0;
void CountCodeGuard(const char *, int) { g_ctCodeGuards++; }

int LoadWithTheCoreRegistrationsOnly() {
  mdtRegisterCoreTypes();
  mdRunRegistrations("Core");
  dbgSetCodeGuardHook(&CountCodeGuard);
  CTempDir td{true};
  zipUnmountAll();
  td.Write("Game/Bin/telmora", "program");
  const std::string strProgram = td.File("Game/Bin/telmora");
  sysSetProgramPath(strProgram.c_str());
  filStartup(strProgram.c_str(), "nozips");
  vmGetVM();
  scrStartCompiler();
  td.Write("Game/Scripts/A.ssc", "ver(1) struct CFxGuard {\n"
                                 "  var SLONG g_slValue;\n"
                                 "  function SLONG Value() { return g_slValue + 1; }\n"
                                 "};\n"
                                 "function SLONG Answer() { var CFxGuard g; return g.Value() + 41; }\n");
  td.Write("Game/Mods/Guard.scm", "Scripts/A.ssc\n");
  int iFaults = 0;
  CScriptModuleFileType *psmft = memNew<CScriptModuleFileType>();
  for (const BOOL bCompile : {TRUE, FALSE}) {
    scc_bAllowCompile = bCompile;
    scc_bForceCompile = bCompile;
    scc_bSaveBinary = TRUE;
    CStream strm;
    strm.Open(CString("Mods/Guard.scm"), "r");
    auto *psmf = static_cast<CScriptModuleFile *>(psmft->LoadFile(strm));
    if (psmf == nullptr || sctRunRecord("Answer", {}, nullptr, psmf->smf_pscmModule) != 42) iFaults++;
    memDeleteObject(psmf);
  }
  memDelete(psmft);
  return iFaults * 100 + g_ctCodeGuards;
}

TEST(ScriptModuleFileCoreOnlyDeathTest, LoadingAModuleFileReportsNoCodeGuard) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // _Exit: the process ends with the count, before the leak check at exit could change its status.
  EXPECT_EXIT(std::_Exit(LoadWithTheCoreRegistrationsOnly()), testing::ExitedWithCode(0), "");
}

// The file type of module files is the loader's own: it is no type that scripts or metadata files name.
TEST_F(ScriptModuleFileTest, TheModuleFileTypeStaysOutOfTheTypeTable) {
  ASSERT_NE(CScriptModuleFile::md_pdtClassType, nullptr);
  EXPECT_EQ(mdtFindTypeByName("CScriptModuleFile"), nullptr);
  EXPECT_STREQ(CScriptModuleFile::md_pdtClassType->GetNameText(), "CScriptModuleFile");
  EXPECT_TRUE(mdtIsDerivedFrom(CScriptModuleFile::md_pdtClassType, mdtFindTypeByName("CResourceFile")));
  Write("Scripts/A.ssc", g_strSource);
  Write("Mods/Answer.scm", "Scripts/A.ssc\n");
  SetSwitches(TRUE, TRUE, FALSE);
  CLogWatch lw;
  CScriptModuleFile *psmf = Load("Mods/Answer.scm", lw);
  ASSERT_NE(psmf, nullptr);
  EXPECT_EQ(psmf->mdGetDataType(), CScriptModuleFile::md_pdtClassType);
  EXPECT_TRUE(mf_psmft->CanSave(psmf));
  memDeleteObject(psmf);
}

// The compiled file names only the engine types and globals that the module's code reaches: an engine type
// it does not use may go, change its layout or be joined by another, and the file is still read.
TEST_F(ScriptModuleFileTest, AnEngineChangeTheModuleDoesNotReachLeavesItsCompiledFileCurrent) {
  auto NewType = [](const char *strName, INDEX iFormat) {
    CDataType_Struct *pdts = memNew<CDataType_Struct>();
    pdts->dt_idName = IDENT(strName);
    pdts->dt_iFormat = iFormat;
    mdtRegisterType(pdts);
    return pdts;
  };
  auto DeleteType = [](CDataType_Struct *pdts) {
    mdtUnregisterType(pdts);
    memDelete(pdts);
  };
  CDataType_Struct *pdtsUnrelated = NewType("CFxUnrelated", 1);
  Write("Scripts/A.ssc", "function SLONG Answer() { conLog(1); return 42; }\n");
  Write("Mods/Answer.scm", "Scripts/A.ssc\n");
  ASSERT_TRUE(CompileAndSave("Mods/Answer.scm"));
  enum EChange { GONE, CHANGED, JOINED };
  for (const EChange eChange : {GONE, CHANGED, JOINED}) {
    CDataType_Struct *pdtsNow = nullptr;
    if (eChange == GONE) DeleteType(pdtsUnrelated);
    if (eChange == CHANGED) pdtsNow = NewType("CFxUnrelated", 2);
    if (eChange == JOINED) pdtsNow = NewType("CFxJoined", 1);
    SetSwitches(FALSE, FALSE, FALSE);
    CLogWatch lw;
    CScriptModuleFile *psmf = Load("Mods/Answer.scm", lw);
    ASSERT_NE(psmf, nullptr) << eChange;
    EXPECT_TRUE(lw.Has(CMT_LOG, "Script module successfully loaded.\n")) << eChange;
    EXPECT_EQ(lw.CountContaining("Compiling"), 0) << eChange;
    EXPECT_EQ(sctRunRecord("Answer", {}, nullptr, psmf->smf_pscmModule), 42) << eChange;
    memDeleteObject(psmf);
    if (pdtsNow != nullptr) DeleteType(pdtsNow);
  }
}

// A latent's parts are stored as the numbers of their functions' records, and come back as the code of
// those functions; a part the latent leaves out is stored as -1 and stays empty.
TEST_F(ScriptModuleFileTest, ALatentsPartsAreStoredAsTheirFunctions) {
  Write("Scripts/A.ssc", "ver(1) struct CFxStroller {\n"
                         "  var SLONG s_slSteps;\n"
                         "  latent Stroll() {\n"
                         "    Begin { s_slSteps = 3; }\n"
                         "    Run { s_slSteps = s_slSteps + 1; }\n"
                         "  }\n"
                         "  state Walk { { Stroll(); } };\n"
                         "};\n");
  Write("Mods/Stroll.scm", "Scripts/A.ssc\n");
  ULONG aulCompiled[3] = {};
  for (const BOOL bCompile : {TRUE, FALSE}) {
    SetSwitches(bCompile, bCompile, TRUE);
    CLogWatch lw;
    CScriptModuleFile *psmf = Load("Mods/Stroll.scm", lw);
    ASSERT_NE(psmf, nullptr) << bCompile;
    ASSERT_TRUE(psmf->smf_pscmModule->scm_bCompiled) << bCompile;
    const CDataType_ScriptLatent *pdsl = nullptr;
    for (CDataType *pdt : psmf->smf_pscmModule->scm_adtTypes) {
      if (pdt->dt_eKind == DTT_SCRIPTLATENT) pdsl = static_cast<const CDataType_ScriptLatent *>(pdt);
    }
    ASSERT_NE(pdsl, nullptr) << bCompile;
    // Each part is where its function's record starts.
    for (INDEX i = 0; i < 2; i++) {
      const CMetaGlobal *pmgPart = nullptr;
      for (const CMetaGlobal *pmg : psmf->smf_pscmModule->scm_afnFunctions) {
        const CDataType *pdt = pmg->mg_tpType.GetType();
        if (pdt != nullptr && pdt->dt_eKind == DTT_FUNCTION &&
            static_cast<const CDataType_Function *>(pdt)->df_tpOwner.GetType() == pdsl &&
            std::strcmp(pdt->GetNameText(), scr_astrLatentParts[i]) == 0) {
          pmgPart = pmg;
        }
      }
      ASSERT_NE(pmgPart, nullptr) << bCompile << " " << i;
      EXPECT_EQ(pdsl->dsl_aulScript[i], ULONG(pmgPart->mg_iCodePosition)) << bCompile << " " << i;
    }
    EXPECT_EQ(pdsl->dsl_aulScript[2], SCR_LATENT_PART_EMPTY) << bCompile;
    if (bCompile) std::memcpy(aulCompiled, pdsl->dsl_aulScript, sizeof(aulCompiled));
    if (!bCompile) {
      EXPECT_EQ(std::memcmp(aulCompiled, pdsl->dsl_aulScript, sizeof(aulCompiled)), 0);
    }
    memDeleteObject(psmf);
  }
  // In the file: behind "LTNT" and the owner's type number, the three records' numbers, each below the
  // number of records the file holds; the left-out part is -1.
  CStream strm;
  strm.Open(scrGetCompiledModulePath("Mods/Stroll.scm"), "r");
  std::vector<UBYTE> aub(size_t(strm.GetSize()));
  strm.Read(aub.data(), SLONG(aub.size()));
  auto Word = [&](size_t i) {
    SLONG sl;
    std::memcpy(&sl, &aub[i], 4);
    return sl;
  };
  auto FindID = [&](const char *strID) {
    for (size_t i = 0; i + 4 <= aub.size(); i++)
      if (std::memcmp(&aub[i], strID, 4) == 0) return i;
    return aub.size();
  };
  const size_t iLatent = FindID("LTNT");
  const size_t iGlobals = FindID("DINT");
  ASSERT_LT(iLatent, aub.size());
  ASSERT_LT(iGlobals, aub.size());
  const SLONG ctGlobals = Word(iGlobals + 4);
  for (INDEX i = 0; i < 2; i++) {
    EXPECT_GE(Word(iLatent + 8 + 4 * i), 0) << i;
    EXPECT_LT(Word(iLatent + 8 + 4 * i), ctGlobals) << i;
  }
  EXPECT_EQ(Word(iLatent + 16), -1);
}

} // namespace
