// The names of a module's sources: the list of compiled source files finds names without regard to case and
// lets them go with their module; a module file's names enter it only when the module is accepted, and a
// refused module, however many names its file holds, leaves the list as it found it; a definition lists
// each source once.

#include "engine/script/tests/VmTestSupport.h"

#include <gtest/gtest.h>

#include "core/base/Exception.h"
#include "core/base/TextPrimitives.h"
#include "engine/script/ScriptModuleBinary.h"
#include "engine/script/ScriptModuleFile.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Sets the loader's switch for one test and restores it.
struct CAllowCompile {
  BOOL ac_bSaved = scc_bAllowCompile;
  explicit CAllowCompile(BOOL bAllow) { scc_bAllowCompile = bAllow; }
  ~CAllowCompile() { scc_bAllowCompile = ac_bSaved; }
};

// The list's entries (name, module, index) in a fixed order.
using Entry = std::tuple<std::string, const CScriptModule *, INDEX>;
std::vector<Entry> ListEntries() {
  std::vector<Entry> ae;
  for (const CCompiledFileInfo *pcfi : scrGetCompiledFiles())
    ae.emplace_back(pcfi->cfi_strFileName.ConstData(), pcfi->cfi_pscmModule, pcfi->cfi_iSource);
  std::sort(ae.begin(), ae.end());
  return ae;
}

void AppendString(Bytes &aub, const std::string &str) {
  aub.push_back(UBYTE(str.size()));
  aub.push_back(UBYTE(str.size() >> 8));
  aub.insert(aub.end(), str.begin(), str.end());
}

// The file of a module that has nothing but its source names, as the writer lays it out; the count may claim
// more names than the file holds.
Bytes ModuleFile(const std::vector<std::string> &astrSources, ULONG ctClaimed) {
  Bytes aub;
  AppendID(aub, "SCB_");
  AppendID(aub, "HASH");
  aub.insert(aub.end(), 16, 0);
  AppendID(aub, "SLOT");
  AppendU32(aub, ULONG(VM_SLOT));
  AppendID(aub, "FNMS");
  AppendU32(aub, ctClaimed);
  for (const std::string &str : astrSources)
    AppendString(aub, str);
  for (const char *strID :
       {"DBGI", "USDT", "EXDT", "DINT", "CODE", "CNST", "CSTR", "CIDS", "DTTY", "DTLT", "DILT", "ENCL"}) {
    AppendID(aub, strID);
    AppendU32(aub, 0);
  }
  AppendID(aub, "END_");
  return aub;
}
Bytes ModuleFile(const std::vector<std::string> &astrSources) {
  return ModuleFile(astrSources, ULONG(astrSources.size()));
}

void Replace(Bytes &aub, const std::string &strOld, const Bytes &aubNew) {
  const size_t i = Find(aub, strOld);
  ASSERT_NE(i, std::string::npos) << strOld;
  aub.erase(aub.begin() + ptrdiff_t(i), aub.begin() + ptrdiff_t(i + strOld.size()));
  aub.insert(aub.begin() + ptrdiff_t(i), aubNew.begin(), aubNew.end());
}

std::vector<std::string> ManyNames(INDEX ct) {
  std::vector<std::string> astr;
  for (INDEX i = 0; i < ct; i++) {
    char ach[32];
    std::snprintf(ach, sizeof(ach), "Scripts/Part%05d.ssc", int(i));
    astr.emplace_back(ach);
  }
  return astr;
}

TEST(ScriptSourceListTest, NamesAreFoundWithoutRegardToCaseAndLeaveWithTheirModule) {
  CVmTestModule tm;
  const std::vector<Entry> aeBefore = ListEntries();
  CScriptModule *pscmA = memNew<CScriptModule>();
  CScriptModule *pscmB = memNew<CScriptModule>();
  scrAddCompiledFile("Scripts/Door.ssc", pscmA, 0);
  scrAddCompiledFile("Scripts/Hinge.ssc", pscmA, 1);
  scrAddCompiledFile("Scripts/Lock.ssc", pscmB, 0);
  scrAddCompiledFile("SCRIPTS/DOOR.SSC", pscmB, 1); // recorded already: left with the first module
  CCompiledFileInfo *pcfi = scrFindCompiledFile("scripts/door.ssc");
  ASSERT_NE(pcfi, nullptr);
  EXPECT_EQ(pcfi->cfi_pscmModule, pscmA);
  EXPECT_EQ(pcfi->cfi_iSource, 0);
  EXPECT_STREQ(pcfi->cfi_strFileName.ConstData(), "Scripts/Door.ssc");
  EXPECT_EQ(scrFindCompiledFile("Scripts/Door.sscx"), nullptr);

  scrRemoveCompiledFiles(pscmA);
  EXPECT_EQ(scrFindCompiledFile("Scripts/Door.ssc"), nullptr);
  EXPECT_EQ(scrFindCompiledFile("Scripts/Hinge.ssc"), nullptr);
  ASSERT_NE(scrFindCompiledFile("scripts/LOCK.ssc"), nullptr);
  EXPECT_EQ(scrFindCompiledFile("scripts/LOCK.ssc")->cfi_pscmModule, pscmB);
  // The name is free again for another module.
  scrAddCompiledFile("scripts/door.SSC", pscmB, 5);
  ASSERT_NE(scrFindCompiledFile("Scripts/Door.ssc"), nullptr);
  EXPECT_EQ(scrFindCompiledFile("Scripts/Door.ssc")->cfi_iSource, 5);

  memDelete(pscmA);
  memDelete(pscmB); // its names go with it
  EXPECT_EQ(scrFindCompiledFile("Scripts/Door.ssc"), nullptr);
  EXPECT_EQ(ListEntries(), aeBefore);
}

// Each case refuses the file at another point after its source list (thrown or stale); the list is as it was
// while the refused module still lives. The same file unchanged is accepted and records its names.
TEST(ScriptSourceListTest, ARefusedModuleLeavesTheListAsItWasAndAnAcceptedOneRecordsItsNames) {
  CVmTestModule tm;
  CScriptModule *pscmOther = memNew<CScriptModule>();
  scrAddCompiledFile("Scripts/Shared.ssc", pscmOther, 4);
  const std::vector<std::string> astrFile = {"Scripts/Door.ssc", "scripts/shared.SSC", "Scripts/Hinge.ssc",
                                             "SCRIPTS/DOOR.SSC"};
  const Bytes aubGood = ModuleFile(astrFile);
  struct Case {
    const char *strName;
    BOOL bAllowCompile;
    std::vector<std::string> astrDefinition; // the module's list when compiling is allowed
    std::function<void(Bytes &)> fnChange;
    bool bThrows;
  };
  const Case aCases[] = {
      {"cut in the line table", FALSE, {}, [](Bytes &aub) { aub.resize(Find(aub, "DBGI") + 6); }, true},
      {"broken end", FALSE, {}, [](Bytes &aub) { aub.back() = '?'; }, true},
      {"unknown engine type",
       FALSE,
       {},
       [](Bytes &aub) {
         Bytes aubTypes;
         AppendID(aubTypes, "USDT");
         AppendU32(aubTypes, 1);
         AppendID(aubTypes, "EXDT");
         AppendU32(aubTypes, 1);
         AppendString(aubTypes, "CNoSuchEngineType");
         AppendU32(aubTypes, 0);
         AppendU32(aubTypes, 0);
         Replace(aub, std::string("USDT\0\0\0\0EXDT\0\0\0\0", 16), aubTypes);
       },
       false},
      {"last name differs",
       TRUE,
       {"Scripts/Door.ssc", "scripts/shared.SSC", "Scripts/Hinge.ssc", "Scripts/Latch.ssc"},
       [](Bytes &) {},
       false},
  };
  for (const Case &c : aCases) {
    CAllowCompile ac(c.bAllowCompile);
    const std::vector<Entry> aeBefore = ListEntries();
    Bytes aub = aubGood;
    c.fnChange(aub);
    CScriptModule *pscm = memNew<CScriptModule>();
    for (const std::string &str : c.astrDefinition)
      pscm->scm_astrSources.Push(str.c_str());
    if (c.bThrows) {
      EXPECT_THROW(ReadFromBytes(pscm, aub), CException) << c.strName;
    } else {
      EXPECT_FALSE(ReadFromBytes(pscm, aub)) << c.strName;
    }
    EXPECT_EQ(ListEntries(), aeBefore) << c.strName;
    memDelete(pscm);
  }

  CAllowCompile ac(FALSE);
  const std::vector<Entry> aeBefore = ListEntries();
  CScriptModule *pscm = memNew<CScriptModule>();
  ASSERT_TRUE(ReadFromBytes(pscm, aubGood));
  ASSERT_EQ(pscm->scm_astrSources.Count(), 4);
  for (INDEX i = 0; i < 4; i++)
    EXPECT_STREQ(pscm->scm_astrSources[i].ConstData(), astrFile[size_t(i)].c_str());
  // A name recorded already keeps its module and index, also when the file names it twice.
  std::vector<Entry> aeExpected = aeBefore;
  aeExpected.emplace_back("Scripts/Door.ssc", pscm, 0);
  aeExpected.emplace_back("Scripts/Hinge.ssc", pscm, 2);
  std::sort(aeExpected.begin(), aeExpected.end());
  EXPECT_EQ(ListEntries(), aeExpected);
  memDelete(pscm);
  EXPECT_EQ(ListEntries(), aeBefore);
  memDelete(pscmOther);
}

TEST(ScriptSourceListTest, AModuleWithTwentyThousandSourcesIsReadOrRefusedWhole) {
  CVmTestModule tm;
  CAllowCompile ac(FALSE);
  const std::vector<Entry> aeBefore = ListEntries();
  const std::vector<std::string> astrNames = ManyNames(20000);

  CScriptModule *pscm = memNew<CScriptModule>();
  ASSERT_TRUE(ReadFromBytes(pscm, ModuleFile(astrNames)));
  ASSERT_EQ(pscm->scm_astrSources.Count(), 20000);
  EXPECT_STREQ(pscm->scm_astrSources[19999].ConstData(), "Scripts/Part19999.ssc");
  EXPECT_EQ(scrGetCompiledFiles().Count(), INDEX(aeBefore.size()) + 20000);
  for (INDEX i : {0, 12345, 19999}) {
    const CCompiledFileInfo *pcfi = scrFindCompiledFile(strToUpper(astrNames[size_t(i)].c_str()));
    ASSERT_NE(pcfi, nullptr) << i;
    EXPECT_EQ(pcfi->cfi_pscmModule, pscm) << i;
    EXPECT_EQ(pcfi->cfi_iSource, i) << i;
  }
  memDelete(pscm);
  EXPECT_EQ(ListEntries(), aeBefore);

  // The file ends inside its list: one name more is claimed than it holds.
  pscm = memNew<CScriptModule>();
  Bytes aubCut = ModuleFile(astrNames, 20001);
  aubCut.resize(Find(aubCut, "DBGI"));
  EXPECT_THROW(ReadFromBytes(pscm, aubCut), CException);
  EXPECT_EQ(ListEntries(), aeBefore);
  memDelete(pscm);
}

// Every name takes at least two bytes: a count beyond half the bytes left is refused before any name is read.
TEST(ScriptSourceListTest, ASourceCountTheFileCannotHoldIsRefusedAtOnce) {
  CVmTestModule tm;
  CAllowCompile ac(FALSE);
  const Bytes aub = ModuleFile({"A.ssc"}, 60); // 120 bytes of names at the least; 107 are left
  CScriptModule *pscm = memNew<CScriptModule>();
  try {
    ReadFromBytes(pscm, aub);
    ADD_FAILURE() << "the file was not refused";
  } catch (const CException &ex) {
    EXPECT_NE(std::string(ex.GetMessage()).find("source count 60 is too large"), std::string::npos)
        << ex.GetMessage();
  }
  memDelete(pscm);
}

// A long definition names each source twice, the second time in another case: each is listed once, in the
// spelling first met, and a module that holds one of them already keeps its own spelling.
TEST(ScriptSourceListTest, ALongDefinitionListsEachSourceOnceWithoutRegardToCase) {
  const std::vector<std::string> astrNames = ManyNames(2000);
  std::string strText;
  for (const std::string &str : astrNames)
    strText += str + "\n" + std::string(strToUpper(str.c_str()).ConstData()) + "\n";
  CStream strm;
  strm.OpenMemory();
  strm.Write(strText.data(), SLONG(strText.size()));
  strm.SetPos(0);
  CStaticStackArray<CString> astrListed;
  scrReadModuleDefinition(strm, astrListed);
  ASSERT_EQ(astrListed.Count(), 2000);
  for (INDEX i : {0, 1234, 1999})
    EXPECT_STREQ(astrListed[i].ConstData(), astrNames[size_t(i)].c_str()) << i;

  CScriptModule *pscm = memNew<CScriptModule>();
  pscm->AddSourceFile("scripts/part01234.SSC");
  pscm->AddSourceFiles(astrListed);
  ASSERT_EQ(pscm->scm_astrSources.Count(), 2000);
  EXPECT_STREQ(pscm->scm_astrSources[0].ConstData(), "scripts/part01234.SSC");
  EXPECT_STREQ(pscm->scm_astrSources[1].ConstData(), "Scripts/Part00000.ssc");
  EXPECT_STREQ(pscm->scm_astrSources[1999].ConstData(), "Scripts/Part01999.ssc");
  memDelete(pscm);
}

} // namespace
