/*
 * Declares a few globals through the registration macros, registers them under a module, and
 * checks how the registry finds them by name, identifier and alias. The fixture runs the
 * registrations once and installs a current-module hook only for that time, so the declared
 * records carry the module and records built later do not. Tests that add their own records keep
 * them on the stack and must unregister them before returning, because the registry hands back the
 * very same pointers.
 */
#include "core/meta/Globals.h"

#include "core/meta/Registration.h"
#include "core/meta/tests/MetaTestSupport.h"

#include <gtest/gtest.h>

// Globals declared the way modules declare them, under the "Engine" metadata module. The record global has a
// type of its own: the service manager reads every "CService" global as a full descriptor.
INDEX mt_iDetail = 3;
BOOL mt_bSkipIntro = FALSE;
CString mt_strLastMap;
struct CMtServiceRecord {
  INDEX sr_iLevel = 0;
} g_srMtWorkPanel;

// The declarations below become visible to lookups when mdRunRegistrations is called for this
// module. The flags follow the variable, and a last argument, if given, is the alias. MD_GLOBAL
// takes name and address separately, so a global can be found under a name other than its
// variable's.
MD_MODULE("Engine");
MD_VARIABLE(mt_iDetail, 6);
MD_VARIABLE_AS(mt_bSkipIntro, "BOOL", 2, "skipintro");
MD_VARIABLE(mt_strLastMap, 0, "Last map");
MD_GLOBAL("_svc_MtWorkPanel", &g_srMtWorkPanel, "CMtServiceRecord", 0);

namespace {

// The module layer's current module while "Engine" is registered: a record the registry only keeps.
unsigned char g_aubEngineModule[8];
// The bytes are not a real module: the pointer may be compared but must not be dereferenced.
CModule *EngineModule() { return reinterpret_cast<CModule *>(g_aubEngineModule); }

class GlobalsTest : public testing::Test {
protected:
  void SetUp() override {
    // SetUp runs before every test, but the static's initialiser runs once per process, so the
    // declarations are not registered again. The hook must be in place before the registrations
    // run, and the old one is put back afterwards, or records made later would get the Engine
    // module too.
    static const bool s_bRegistered = [] {
      const FCurrentModuleHook pfOld = mdSetCurrentModuleHook(&EngineModule);
      mdRunRegistrations("Engine");
      mdSetCurrentModuleHook(pfOld);
      return true;
    }();
    (void)s_bRegistered;
  }
};

} // namespace

TEST_F(GlobalsTest, DeclaredGlobalsAreFoundByName) {
  struct Case {
    const char *strName;
    void *pAddress;
    const char *strType;
    ULONG ulFlags;
    const char *strAlias;
  };
  // A declaration without an alias is expected to have an empty one, not null.
  const Case cases[] = {
      {"mt_iDetail", &mt_iDetail, "INDEX", 6, ""},
      {"mt_bSkipIntro", &mt_bSkipIntro, "BOOL", 2, "skipintro"},
      {"mt_strLastMap", &mt_strLastMap, "CString", 0, "Last map"},
      {"_svc_MtWorkPanel", &g_srMtWorkPanel, "CMtServiceRecord", 0, ""},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strName);
    const CMetaGlobal *pmg = mdFindGlobal(cs.strName);
    ASSERT_NE(pmg, nullptr);
    EXPECT_EQ(pmg->mg_pAddress, cs.pAddress);
    EXPECT_STREQ(pmg->mg_tpType.GetName().ConstData(), cs.strType);
    EXPECT_EQ(pmg->mg_ulFlags, cs.ulFlags);
    EXPECT_STREQ(pmg->mg_idAlias.ConstData(), cs.strAlias);
    EXPECT_EQ(pmg->mg_iCodePosition, -1);
    EXPECT_EQ(pmg->mg_iReserved, -1);
    EXPECT_EQ(pmg->mg_pmodModule, EngineModule()) << "declared while the module was being registered";
    EXPECT_EQ(mdFindGlobalByIdent(IDENT(cs.strName)), pmg);
  }
  EXPECT_EQ(mdFindGlobalByAliasName("skipintro"), mdFindGlobal("mt_bSkipIntro"));
  EXPECT_EQ(mdFindGlobalByAlias(IDENT("Last map")), mdFindGlobal("mt_strLastMap"));
}

TEST_F(GlobalsTest, LookupsOfNothingFindNothing) {
  EXPECT_EQ(mdFindGlobal(nullptr), nullptr);
  EXPECT_EQ(mdFindGlobal(""), nullptr);
  EXPECT_EQ(mdFindGlobal("mt_iNeverDeclared"), nullptr);
  EXPECT_EQ(mdFindGlobalByAliasName(nullptr), nullptr);
  // mt_iDetail has an empty alias, so an empty search text must be refused and not matched against
  // it.
  EXPECT_EQ(mdFindGlobalByAliasName(""), nullptr);
  EXPECT_EQ(mdFindGlobalByAliasName("noalias"), nullptr);
}

// By name the newest record hides the older one, and removing it uncovers the older one again.
// Counts are compared with the starting count, as other globals are already registered: they go
// +2, +1, stay at +1 for the two idle removals, then return to the start.
TEST_F(GlobalsTest, TheLaterOfTwoNamesakesIsFoundUntilItIsUnregistered) {
  INDEX iFirst = 1, iSecond = 2;
  CMetaGlobal mgFirst("mt_iTwice", &iFirst, -1, CTypePtr("INDEX"), nullptr, 2, nullptr);
  CMetaGlobal mgSecond("mt_iTwice", &iSecond, -1, CTypePtr("INDEX"), nullptr, 2, "twice");
  const INDEX ctBefore = mdGetGlobals().Count();
  mdRegisterGlobal(&mgFirst);
  mdRegisterGlobal(&mgSecond);
  EXPECT_EQ(mdGetGlobals().Count(), ctBefore + 2);
  EXPECT_EQ(mdFindGlobal("mt_iTwice"), &mgSecond);
  mdUnregisterGlobal(&mgSecond);
  EXPECT_EQ(mdFindGlobal("mt_iTwice"), &mgFirst);
  EXPECT_EQ(mdFindGlobalByAliasName("twice"), nullptr);
  // Unregistering what is not registered changes nothing.
  CMetaGlobal mgStranger("mt_iTwice", &iSecond, -1, CTypePtr("INDEX"), nullptr, 2, nullptr);
  mdUnregisterGlobal(&mgSecond);
  // The stranger has the same name as the registered mgFirst, which must survive: removal goes by
  // the record's address, not by its name.
  mdUnregisterGlobal(&mgStranger);
  EXPECT_EQ(mdGetGlobals().Count(), ctBefore + 1);
  EXPECT_EQ(mdFindGlobal("mt_iTwice"), &mgFirst);
  mdUnregisterGlobal(&mgFirst);
  EXPECT_EQ(mdFindGlobal("mt_iTwice"), nullptr);
  EXPECT_EQ(mdGetGlobals().Count(), ctBefore);
}

// Aliases follow the opposite rule to names: the earlier record keeps the alias.
TEST_F(GlobalsTest, TheFirstDeclarationOfAnAliasIsFound) {
  CMetaGlobal mgFirst("mt_iAliasA", nullptr, -1, CTypePtr("INDEX"), nullptr, 2, "shared");
  CMetaGlobal mgSecond("mt_iAliasB", nullptr, -1, CTypePtr("INDEX"), nullptr, 2, "shared");
  mdRegisterGlobal(&mgFirst);
  mdRegisterGlobal(&mgSecond);
  EXPECT_EQ(mdFindGlobalByAliasName("shared"), &mgFirst);
  mdUnregisterGlobal(&mgSecond);
  mdUnregisterGlobal(&mgFirst);
}

// These records are only constructed and never registered, so they need no removal.
TEST_F(GlobalsTest, RecordsOfEachForm) {
  const CMetaGlobal mgEmpty;
  EXPECT_TRUE(mgEmpty.mg_idName.IsEmpty());
  EXPECT_TRUE(mgEmpty.mg_tpType.IsEmpty());
  EXPECT_EQ(mgEmpty.mg_pAddress, nullptr);
  EXPECT_EQ(mgEmpty.mg_pmodModule, nullptr);
  EXPECT_EQ(mgEmpty.mg_iCodePosition, -1);
  EXPECT_EQ(mgEmpty.mg_iReserved, -1);
  // A script's function: no address, a code position, its own module.
  const CMetaGlobal mgScript("CMonster::OnTouch", nullptr, 120, CTypePtr(), EngineModule(), MGF_SCRIPT, nullptr);
  EXPECT_EQ(mgScript.mg_iCodePosition, 120);
  EXPECT_EQ(mgScript.mg_pmodModule, EngineModule());
  EXPECT_TRUE(mgScript.mg_idAlias.IsEmpty());
  // Outside a module's registration a record gets none.
  const CMetaGlobal mgLate("mt_iLate", nullptr, -1, CTypePtr("INDEX"), nullptr, 0, nullptr);
  EXPECT_EQ(mgLate.mg_pmodModule, nullptr);

  // The new list is empty and belongs to the caller, who frees it with memDelete.
  CStaticStackArray<CMetaGlobal *> *papmg = mdNewGlobalList();
  EXPECT_EQ(papmg->Count(), 0);
  EXPECT_EQ(papmg->ssa_ctGrowStep, 16);
  memDelete(papmg);
}
