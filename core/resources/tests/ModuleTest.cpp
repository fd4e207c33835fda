// Modules: registration, module files linked into the program or loaded as shared libraries, their services
// and their unloading.

#include "ResourceTestSupport.h"

#include "core/base/Exception.h"
#include "core/io/Stream.h"
#include "core/meta/Globals.h"
#include "core/meta/Service.h"
#include "core/meta/TypeTable.h"
#include "core/platform/SharedLibrary.h"
#include "core/platform/Threads.h"
#include "core/resources/DynamicLoader.h"
#include "core/resources/DynamicModuleFile.h"
#include "core/resources/Module.h"
#include "core/resources/ModuleLoader.h"
#include "core/resources/ResourceLoader.h"
#include "core/resources/ResourceStock.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Journal = std::vector<std::string>;

// The linked test module's services start and stop with this group's run level, so the tests steer
// them by raising or lowering it.
const IDENT g_idTestGroup("Group.ResourcesTestModules");

TEST(ModuleRegistrationTest, AModuleIsCurrentWhileItsMetadataIsRegistered) {
  // A name of its own for each run: modules are never removed.
  static INDEX s_ctRuns = 0;
  // The first run registers "RtRegistered1", a repeat in the same process "RtRegistered2", so the
  // search by name below cannot find the module of an earlier run.
  const std::string strName = "RtRegistered" + std::to_string(++s_ctRuns);
  EXPECT_EQ(modGetCurrentModule(), nullptr);
  CModule *pmod = modBeginModule(strName.c_str());
  EXPECT_EQ(modGetCurrentModule(), pmod);
  EXPECT_EQ(mdGetCurrentModule(), pmod) << "globals declared now belong to it";
  EXPECT_EQ(mdGetModuleName(pmod), IDENT(strName.c_str()));
  modEndModule();
  EXPECT_EQ(modGetCurrentModule(), nullptr);
  EXPECT_EQ(modFindModule(strName.c_str()), pmod);
  // Replacing the first two letters gives "rtRegistered1" for "RtRegistered1": the names differ
  // only in case, and the search must not match them.
  EXPECT_EQ(modFindModule(("rt" + strName.substr(2)).c_str()), nullptr) << "names are identifiers";
  EXPECT_EQ(modFindModule("RtNeverRegistered"), nullptr);
  // The first of a name is found.
  CModule *pmodAgain = modBeginModule(strName.c_str());
  // Each begin needs its end. A module left current here would make the first check fail when the
  // test is repeated.
  modEndModule();
  EXPECT_NE(pmodAgain, pmod);
  EXPECT_EQ(modFindModule(strName.c_str()), pmod);
}

// ---------------------------------------------------------------------------------------------------------
// Module files. Each test starts with the test group lowered and ends with every module it loaded gone.

class ModuleTest : public ::testing::Test {
protected:
  void SetUp() override {
    rtRegisterTestClasses();
    thrStartMultiThreading();
    modRegisterDynamicModuleFileType();
    // The level goes down before the journal is cleared, so whatever services write while stopping
    // does not show up in the test's own entries.
    svcSetGroupRunLevel(g_idTestGroup, -1);
    rtJournal().clear();
  }
  void TearDown() override {
    // The order matters: UnloadAll only gives up the loader's hold on its modules, and the stock
    // then frees the files that nobody holds. The other way round, the files would still be in use
    // when the stock looks for unused ones.
    m_ml.UnloadAll();
    resFreeUnusedStockTrivial();
    svcSetGroupRunLevel(g_idTestGroup, -1);
  }

  static CDynamicModuleFile *FindModuleFile(const char *strFileName) {
    CString strMapped;
    // The cast is unchecked, so the name must be that of a module file. A file that is not in the
    // stock gives null, which the tests use to see that a module is gone.
    return static_cast<CDynamicModuleFile *>(resFindFile(strFileName, strMapped));
  }
  // Releases the loader's modules and lets the stock free them.
  void Unload() {
    // The same two steps as in TearDown, but the group keeps its level, so the journal then shows
    // what the unloading alone did.
    m_ml.UnloadAll();
    resFreeUnusedStockTrivial();
  }
  // Puts a shared library built beside the test program into the program folder under a name.
  void InstallLibrary(const char *strBuilt, const char *strInstalled) const {
    std::filesystem::create_directories(m_fs.Host("Bin"));
    // The installed name may differ from the built one. A load of "Bin/X.module" looks for
    // "Bin/X.so", so a library copied under another name is found but lacks the start function
    // expected for that name.
    std::filesystem::copy_file(std::string(RT_SHARED_MODULE_DIR) + "/" + strBuilt, m_fs.Host(std::string("Bin/") + strInstalled),
                               std::filesystem::copy_options::overwrite_existing);
  }

  CRtFileSystem m_fs;
  // Declared after m_fs and therefore destroyed before it: the loader does not outlive the file
  // system it loaded from.
  CModuleLoader m_ml;
};

TEST_F(ModuleTest, ALinkedModuleStartsRegistersItsMetadataAndStartsItsServicesAtTheLevelsReached) {
  svcSetGroupRunLevel(g_idTestGroup, 1);
  // Once registered (by an earlier test of this run), the module's services are started by the group itself.
  const bool bFirstLoad = modFindModule("TestLinked") == nullptr;
  // If the module was registered before, raising the group to 1 has just written "+Early" and
  // "+Middle". They are dropped here, which is why the second branch below expects the start entry
  // alone.
  rtJournal().clear();
  CLogWatch lw;
  m_ml.LoadModule("Bin/TestLinked.module");
  if (bFirstLoad) {
    EXPECT_EQ(rtJournal(), (Journal{"TestLinked start", "+Early", "+Middle"}));
  } else {
    EXPECT_EQ(rtJournal(), (Journal{"TestLinked start"}));
  }
  const struct {
    const char *strService;
    ULONG ulFlags;
  } aExpected[] = {{"Service.RtLinkedEarly", SVCF_RUNNING}, {"Service.RtLinkedMiddle", SVCF_RUNNING}, {"Service.RtLinkedLate", 0}};
  for (const auto &e : aExpected) {
    const CService *psvc = svcFindService(IDENT(e.strService));
    ASSERT_NE(psvc, nullptr) << e.strService;
    // Only the running bit is compared. At level 1 the late service must exist but not run, hence
    // its 0 in the table.
    EXPECT_EQ(psvc->svc_ulFlags & SVCF_RUNNING, e.ulFlags) << e.strService;
  }
  EXPECT_EQ(lw.Count(CMT_LOG, "Module 'Bin/TestLinked.module' loaded in '"), 1);
  // A module linked into the program has no file whose time could be asked: no warning about one.
  EXPECT_EQ(lw.CountContaining("TestLinked.so"), 0);

  ASSERT_EQ(m_ml.ml_ameModules.Count(), 1);
  EXPECT_STREQ(m_ml.ml_ameModules[0].me_strFileName, "Bin/TestLinked.module");
  // The loader's entry refers to a resource of the module file, not to the file itself. GetFile()
  // leads from this beacon back to the file, as checked below.
  CModuleBeacon *pmb = m_ml.ml_ameModules[0].me_pmbBeacon.Get();
  ASSERT_NE(pmb, nullptr);
  EXPECT_EQ(pmb->rs_iID, MOD_BEACON_ID);
  EXPECT_STREQ(pmb->GetName(), "Beacon");

  CDynamicModuleFile *pdmf = FindModuleFile("Bin/TestLinked.module");
  ASSERT_NE(pdmf, nullptr);
  EXPECT_EQ(pmb->GetFile(), pdmf);
  EXPECT_FALSE(pdmf->dmf_pdlLoader->IsLoaded()) << "linked: no library";
  EXPECT_NE(pdmf->dmf_pfCleanup, nullptr);

  CModule *pmod = modFindModule("TestLinked");
  ASSERT_NE(pmod, nullptr);
  EXPECT_EQ(pdmf->dmf_pmodModule, pmod);
  EXPECT_NE(mdtFindTypeByName("CRtLinkedThing"), nullptr);
  const CMetaGlobal *pmg = mdFindGlobal("_svc_RtLinkedEarly");
  ASSERT_NE(pmg, nullptr);
  // The global was registered while the module was current, so it carries the module's pointer.
  EXPECT_EQ(pmg->mg_pmodModule, pmod);

  // The group goes on rising: the module's service there starts with it.
  svcSetGroupRunLevel(g_idTestGroup, 3);
  EXPECT_EQ(rtJournal().back(), "+Late");
}

TEST_F(ModuleTest, UnloadingStopsTheModulesServicesBeforeItsCleanUp) {
  // Level 3 is high enough for all three services, so the unloading has each of them to stop.
  svcSetGroupRunLevel(g_idTestGroup, 3);
  m_ml.LoadModule("Bin/TestLinked.module");
  rtJournal().clear();
  Unload();
  // Services stop in the reverse of their starting order, and the clean-up function runs only when
  // none of the module's services is left running.
  EXPECT_EQ(rtJournal(), (Journal{"-Late", "-Middle", "-Early", "TestLinked cleanup"}));
  EXPECT_EQ(FindModuleFile("Bin/TestLinked.module"), nullptr);
  EXPECT_EQ(m_ml.ml_ameModules.Count(), 0);

  // Nothing is left to stop when the group goes down, and a new load starts the module again.
  svcSetGroupRunLevel(g_idTestGroup, 0);
  // Still the four entries of the unloading: going from 3 to 0 would have added "-Late" and
  // "-Middle" had those services still been running.
  EXPECT_EQ(rtJournal().size(), 4u);
  rtJournal().clear();
  m_ml.LoadModule("Bin/TestLinked.module");
  // The group came down to 0 and so started nothing itself. The load has to start the early
  // service, which belongs to level 0; the middle one waits for level 1.
  EXPECT_EQ(rtJournal(), (Journal{"TestLinked start", "+Early"}));
}

TEST_F(ModuleTest, AModuleStaysWhileAnotherLoaderHoldsIt) {
  CModuleLoader mlOther;
  m_ml.LoadModule("Bin/TestLinked.module");
  mlOther.LoadModule("Bin/TestLinked.module");
  EXPECT_EQ(rtJournal(), (Journal{"TestLinked start"})) << "the second load finds the file in the stock";
  Unload();
  // Unload gave up one of two holds, so the stock had to pass the file over. It goes only after
  // mlOther lets go as well and the stock is asked again.
  EXPECT_NE(FindModuleFile("Bin/TestLinked.module"), nullptr);
  mlOther.UnloadAll();
  resFreeUnusedStockTrivial();
  EXPECT_EQ(rtJournal().back(), "TestLinked cleanup");
  EXPECT_EQ(FindModuleFile("Bin/TestLinked.module"), nullptr);
}

TEST_F(ModuleTest, ALinkedModuleWithoutACleanUpLoadsAndUnloads) {
  m_ml.LoadModule("Bin/TestBare.module");
  CDynamicModuleFile *pdmf = FindModuleFile("Bin/TestBare.module");
  ASSERT_NE(pdmf, nullptr);
  // A clean-up function is optional: without one the pointer is null and the unloading leaves that
  // step out.
  EXPECT_EQ(pdmf->dmf_pfCleanup, nullptr);
  EXPECT_NE(modFindModule("TestBare"), nullptr);
  Unload();
  EXPECT_EQ(rtJournal(), (Journal{"TestBare start"}));
  EXPECT_EQ(FindModuleFile("Bin/TestBare.module"), nullptr);
}

TEST_F(ModuleTest, AModuleFileNamedInAnotherCaseFindsItsLinkedStartFunction) {
  // At level 0 the early service would start if the load found the module's services, so the lone
  // start entry below also shows that none was started.
  svcSetGroupRunLevel(g_idTestGroup, 0);
  rtJournal().clear(); // an earlier test's load may have registered the module, whose service starts there
  CLogWatch lw;
  m_ml.LoadModule("Bin/testlinked.module");
  EXPECT_EQ(rtJournal(), (Journal{"TestLinked start"}));
  // The module is named by its identifier, which keeps its case: no module "testlinked", no services.
  EXPECT_EQ(lw.Count(CMT_WARNING, "Can't start services for 'Bin/testlinked.module' module."), 1);
}

TEST_F(ModuleTest, AMissingModuleIsAClearErrorAndLeavesNothingBehind) {
  // A value other than the 0 restored at the end, so that the check after the failed load can tell
  // whether the mode survived it.
  sysSetErrorMode(0x4);
  CLogWatch lw;
  try {
    m_ml.LoadModule("Bin/RtMissing.module");
    ADD_FAILURE() << "loaded";
  } catch (const CException &ex) {
    // The message names the library looked for, as a host path ending in ".so", and not the
    // ".module" name that was asked for.
    const std::string strExpected = "Dynamic module \"" + m_fs.Host("Bin/RtMissing.so") + "\" not found!";
    EXPECT_EQ(std::string(ex.GetMessage()), strExpected);
  }
  EXPECT_EQ(sysGetErrorMode(), 0x4UL);
  sysSetErrorMode(0);
  EXPECT_EQ(m_ml.ml_ameModules.Count(), 0);
  EXPECT_EQ(FindModuleFile("Bin/RtMissing.module"), nullptr);
  // A module that is not there may be optional: the message is the caller's to give, and no warning comes.
  EXPECT_EQ(lw.Count(CMT_WARNING, ""), 0);
}

TEST_F(ModuleTest, AModuleThatIsThereButDoesNotLoadIsWarnedOfWithTheHostsReason) {
  std::filesystem::create_directories(m_fs.Host("Bin"));
  // The temporary stream is closed at the end of this statement, so the bytes are on disk before
  // the load tries to open them.
  std::ofstream(m_fs.Host("Bin/RtBroken.so"), std::ios::binary) << "no library";
  CLogWatch lw;
  try {
    m_ml.LoadModule("Bin/RtBroken.module");
    ADD_FAILURE() << "loaded";
  } catch (const CException &ex) {
    // The exception reads the same as for a missing file; only the warning tells the two cases
    // apart.
    EXPECT_EQ(std::string(ex.GetMessage()), "Dynamic module \"" + m_fs.Host("Bin/RtBroken.so") + "\" not found!");
  }
  // The host's reason names the file.
  EXPECT_EQ(lw.Count(CMT_WARNING, m_fs.Host("Bin/RtBroken.so")), 1);
  EXPECT_EQ(m_ml.ml_ameModules.Count(), 0);
}

TEST_F(ModuleTest, ASharedLibraryIsLoadedWhenNoLinkedEntryExists) {
  InstallLibrary("TestShared.so", "TestShared.so");
  m_ml.LoadModule("Bin/TestShared.module");
  EXPECT_EQ(rtJournal(), (Journal{"TestShared start"}));
  CDynamicModuleFile *pdmf = FindModuleFile("Bin/TestShared.module");
  ASSERT_NE(pdmf, nullptr);
  EXPECT_TRUE(pdmf->dmf_pdlLoader->IsLoaded());
  EXPECT_NE(pdmf->dmf_pdlLoader->GetSymbol("TestShared_Cleanup"), nullptr);
  EXPECT_NE(modFindModule("TestShared"), nullptr);
  EXPECT_EQ(pdmf->dmf_pmodModule, modFindModule("TestShared"));
  try {
    // A missing symbol throws instead of giving null, so reaching the next line is the failure.
    pdmf->dmf_pdlLoader->GetSymbol("TestShared_NoSuchEntry");
    ADD_FAILURE() << "found";
  } catch (const CException &ex) {
    EXPECT_STREQ(ex.GetMessage(), "Symbol \"TestShared_NoSuchEntry\" not found!");
  }

  // Everything of the module goes before its code does.
  Unload();
  EXPECT_EQ(rtJournal(), (Journal{"TestShared start", "TestShared cleanup", "TestShared resource deleted",
                                  "TestShared unloaded"}));
  // pdmf must not be used after the unloading; the file is looked up by name again instead.
  EXPECT_EQ(FindModuleFile("Bin/TestShared.module"), nullptr);
}

TEST_F(ModuleTest, ASharedLibraryWithoutTheCleanUpExportLoads) {
  InstallLibrary("TestSharedBare.so", "TestSharedBare.so");
  m_ml.LoadModule("Bin/TestSharedBare.module");
  CDynamicModuleFile *pdmf = FindModuleFile("Bin/TestSharedBare.module");
  ASSERT_NE(pdmf, nullptr);
  EXPECT_TRUE(pdmf->dmf_pdlLoader->IsLoaded());
  EXPECT_EQ(pdmf->dmf_pfCleanup, nullptr);
  Unload();
  EXPECT_EQ(rtJournal(), (Journal{"TestSharedBare start", "TestSharedBare resource deleted", "TestSharedBare unloaded"}));
}

TEST_F(ModuleTest, ASharedLibraryWithoutTheStartFunctionIsRefusedAndUnloaded) {
  InstallLibrary("TestSharedBare.so", "RtRenamed.so");
  try {
    m_ml.LoadModule("Bin/RtRenamed.module");
    ADD_FAILURE() << "loaded";
  } catch (const CException &ex) {
    EXPECT_STREQ(ex.GetMessage(), "Symbol \"RtRenamed_Startup_t\" not found!");
  }
  // The library was loaded before the symbol was missed, so it has to be let go again; no start
  // entry means that none of its start code ran.
  EXPECT_EQ(rtJournal(), (Journal{"TestSharedBare unloaded"}));
  EXPECT_EQ(FindModuleFile("Bin/RtRenamed.module"), nullptr);
  EXPECT_EQ(m_ml.ml_ameModules.Count(), 0);
}

TEST_F(ModuleTest, AModuleFileIsNeverSaved) {
  m_ml.LoadModule("Bin/TestBare.module");
  CDynamicModuleFile *pdmf = FindModuleFile("Bin/TestBare.module");
  ASSERT_NE(pdmf, nullptr);
  try {
    pdmf->Save();
    ADD_FAILURE() << "saved";
  } catch (const CException &ex) {
    EXPECT_STREQ(ex.GetMessage(), "Bin/TestBare.module: Dynamic module files cannot be saved.");
  }
}

TEST_F(ModuleTest, ModuleFilesAreLoadedOnTheMainThreadOnly) {
  thrStartMultiThreadingSystem();
  CStream strm;
  strm.Open("Bin/TestLinked.module", "r");
  std::string strMessage;
  std::thread thr([&] {
    try {
      CResourceFileType *prft = resFindLoadHandler(strm);
      // Inside the thread this leaves only the lambda. The message then stays empty and the
      // comparison after the join fails too.
      ASSERT_NE(prft, nullptr);
      prft->LoadFile(strm);
    } catch (const CException &ex) {
      // An exception that left the thread function would end the program, so its text is carried
      // out in a string, which the main thread reads only after the join.
      strMessage = ex.GetMessage();
    }
  });
  thr.join();
  thrStopMultiThreadingSystem();
  EXPECT_EQ(strMessage, "Resources from module files must be obtained with resObtainFromModule_t() function.");
  EXPECT_TRUE(rtJournal().empty());
}

TEST_F(ModuleTest, AModuleLoadsOnTheMainThreadWhileTheLoaderWorkerRuns) {
  thrStartMultiThreadingSystem();
  resStartResourceLoader();
  std::string strError;
  try {
    m_ml.LoadModule("Bin/TestBare.module");
  } catch (const CException &ex) {
    // The error is kept for later so that the worker and then the threading system are stopped
    // even when the load fails; otherwise they would run on into the following tests.
    strError = ex.GetMessage();
  }
  resStopResourceLoader();
  thrStopMultiThreadingSystem();
  EXPECT_EQ(strError, "");
  EXPECT_EQ(m_ml.ml_ameModules.Count(), 1);
  EXPECT_NE(FindModuleFile("Bin/TestBare.module"), nullptr);
}

TEST_F(ModuleTest, UnloadingAnEmptyLoaderDoesNothing) {
  // TearDown relies on this: it calls UnloadAll again after tests that have already emptied the
  // loader.
  m_ml.UnloadAll();
  EXPECT_EQ(m_ml.ml_ameModules.Count(), 0);
  EXPECT_TRUE(rtJournal().empty());
}

} // namespace
