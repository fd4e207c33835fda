// The force-feedback mouse through a stand-in for its wrapper module: start-up with and without the wrapper,
// a wrapper that lacks an entry point, the product name, the choice of project file from "Data/IFeel.txt",
// and loading a project through the engine's hooks.

#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/base/Translate.h"
#include "core/io/FileSystem.h"
#include "core/resources/DynamicLoader.h"
#include "core/testing/LogWatch.h"
#include "core/testing/TempDir.h"
#include "engine/entry/EngineHooks.h"
#include "engine/input/ForceFeedback.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

// What the stand-in wrapper answers and what it was asked.
struct FakeWrapper {
  bool fw_bModuleMissing = false;
  std::string fw_strMissingSymbol;
  bool fw_bMissingAsNull = false; // as a wrapper linked into the program answers
  // Nonzero means a mouse was found; 0 sends ffbStartup down its "not found" path, which shuts
  // down at once.
  INDEX fw_iCreateAnswer = 1;
  std::string fw_strProduct = "Mouse1";
  bool fw_bFillWholeBuffer = false;
  INDEX fw_iLoadAnswer = 1;

  std::vector<std::string> fw_astrLoaded; // module files
  std::vector<std::string> fw_astrProjects;
  // Stays empty on a first start, because ffbStartup sends the gain only when the entry point was
  // already resolved before the call.
  std::vector<FLOAT> fw_afGains;
  int fw_ctCreates = 0;
  int fw_ctDeletes = 0;
  int fw_ctUnloads = 0;
  int fw_ctLoaders = 0;
};

// The fake entry points are plain function pointers with no context argument, so their answers and
// records have to live in one shared object. SetUp replaces it with a fresh one for each test.
FakeWrapper &Fake() {
  static FakeWrapper s_fw;
  return s_fw;
}

// The checks are on the addresses of the caller's handles, not on the handles, which are null when
// the call is made.
INDEX FakeCreateDevice(void **phInstance, void **phWindow) {
  Fake().fw_ctCreates++;
  EXPECT_NE(phInstance, nullptr);
  EXPECT_NE(phWindow, nullptr);
  return Fake().fw_iCreateAnswer;
}
void FakeDeleteDevice() { Fake().fw_ctDeletes++; }
// The expected 260 is the size of the buffer in ffbGetProductName. An answer of 0 makes that
// function return an empty name without reading the buffer.
INDEX FakeGetProductName(char *strBuffer, INDEX ctBytes) {
  EXPECT_EQ(ctBytes, 260);
  if (Fake().fw_bFillWholeBuffer) {
    // Writes all 260 bytes and no terminator, so the string ends only where the caller puts its
    // own zero.
    for (INDEX i = 0; i < ctBytes; i++) strBuffer[i] = 'M';
    return 1;
  }
  if (Fake().fw_strProduct.empty()) return 0;
  std::snprintf(strBuffer, size_t(ctBytes), "%s", Fake().fw_strProduct.c_str());
  return 1;
}
INDEX FakeLoadFile(const char *strSystemPath) {
  Fake().fw_astrProjects.push_back(strSystemPath);
  return Fake().fw_iLoadAnswer;
}
// The effect entry points must resolve for a start to succeed, but nothing in these tests should
// call one; a call fails the running test.
void FakeEffect() { ADD_FAILURE() << "an effect entry point was called"; }
INDEX FakeChangeGain(FLOAT fGain) {
  Fake().fw_afGains.push_back(fGain);
  return 1;
}

// A loader that stands for the wrapper as a loaded library.
class CFakeWrapperLoader : public CDynamicLoader {
public:
  void Load(const CString &strFileName) override {
    // Recorded before the possible throw, so an empty fw_astrLoaded proves that Load was not even
    // tried.
    Fake().fw_astrLoaded.push_back(strFileName.ConstData());
    if (Fake().fw_bModuleMissing) throw CSimpleException("Dynamic module \"ImmWrapper.so\" not found!");
    fwl_bLoaded = TRUE;
  }
  void Unload() override {
    if (fwl_bLoaded) Fake().fw_ctUnloads++;
    fwl_bLoaded = FALSE;
  }
  BOOL IsLoaded() override { return fwl_bLoaded; }
  BOOL IsAvailable(const CString &) override { return !Fake().fw_bModuleMissing; }
  // Entry points of different signatures share one pointer type here. Resolve casts each back to
  // the signature it was defined with before the call, which is what makes the round trip valid.
  FStaticFunction GetSymbol(const CString &strName) override {
    static const std::map<std::string, FStaticFunction> s_mapSymbols = {
        {"Imm_CreateDevice", reinterpret_cast<FStaticFunction>(&FakeCreateDevice)},
        {"Imm_DeleteDevice", reinterpret_cast<FStaticFunction>(&FakeDeleteDevice)},
        {"Imm_GetProductName", reinterpret_cast<FStaticFunction>(&FakeGetProductName)},
        {"Imm_LoadFile", reinterpret_cast<FStaticFunction>(&FakeLoadFile)},
        {"immUnloadFile", &FakeEffect},
        {"Imm_PlayEffect", &FakeEffect},
        {"Imm_StopEffect", &FakeEffect},
        {"Imm_ChangeGain", reinterpret_cast<FStaticFunction>(&FakeChangeGain)},
    };
    const auto it = s_mapSymbols.find(strName.ConstData());
    if (it == s_mapSymbols.end() || Fake().fw_strMissingSymbol == strName.ConstData()) {
      // Resolve turns this null into an exception with the same text as the one thrown below, so a
      // test can expect one message for both ways of failing.
      if (Fake().fw_bMissingAsNull) return nullptr;
      throw CSimpleException(strPrintF("Symbol %1 not found!", fmtSpec(strName, "q")));
    }
    return it->second;
  }

private:
  BOOL fwl_bLoaded = FALSE;
};

// Memory comes from memAllocate with placement new, not from plain new, because ReleaseWrapper
// frees the loader with memDelete.
CDynamicLoader *CreateFakeLoader() {
  Fake().fw_ctLoaders++;
  // Freed as a CDynamicLoader, so charged as one.
  return new (memAllocate(sizeof(CFakeWrapperLoader), memStatsOf<CDynamicLoader>())) CFakeWrapperLoader;
}

class ForceFeedbackTest : public testing::Test {
protected:
  // The root moves to the temporary directory, so the "Data/IFeel.txt" that WriteList makes is the
  // one ffbFindProjectFile reads, and a test that writes none has none.
  void SetUp() override {
    Fake() = FakeWrapper();
    ffb_strOldRoot = filGetRootDirectory();
    filSetRootDirectory(CString((ffb_td.Path() + "/").c_str()));
    ffbSetLoaderFactory(&CreateFakeLoader);
  }
  // The feedback state is static and outlives the fixture. Shutting down releases a fake loader
  // still held and clears the "already told" flag, so the next test starts from nothing and gets
  // its log line.
  void TearDown() override {
    ffbShutdown();
    ffbSetLoaderFactory(nullptr);
    filSetRootDirectory(ffb_strOldRoot);
  }

  static BOOL Start() {
    void *hInstance = nullptr;
    void *hWindow = nullptr;
    return ffbStartup(&hInstance, &hWindow);
  }
  void WriteList(const std::string &strText) const { ffb_td.Write("Data/IFeel.txt", strText); }

  CTempDir ffb_td;
  CString ffb_strOldRoot;
};

} // namespace

TEST_F(ForceFeedbackTest, AFoundMouseStartsWithItsProductNameAndAStartedWrapperIsNotStartedTwice) {
  CLogWatch lw;
  EXPECT_TRUE(Start());
  ASSERT_EQ(Fake().fw_astrLoaded, std::vector<std::string>{"Bin/ImmWrapper.module"});
  EXPECT_EQ(Fake().fw_ctCreates, 1);
  EXPECT_EQ(lw.CountContaining("IFeel mouse 'Mouse1' initialized"), 1);
  EXPECT_STREQ(ffbGetProductName(), "Mouse1");
  // The gain goes to a wrapper that is already there; nothing else happens.
  EXPECT_TRUE(Fake().fw_afGains.empty());
  // FALSE here means that this call started nothing, not that the mouse is gone: the loader
  // pointer is already set, so ffbStartup returns after sending the gain, whose initial value is
  // 1.0.
  EXPECT_FALSE(Start());
  EXPECT_EQ(Fake().fw_afGains, std::vector<FLOAT>{1.0f});
  EXPECT_EQ(Fake().fw_ctCreates, 1);
  EXPECT_EQ(Fake().fw_astrLoaded.size(), 1u);

  ffbShutdown();
  EXPECT_EQ(Fake().fw_ctDeletes, 1);
  EXPECT_EQ(Fake().fw_ctUnloads, 1);
  EXPECT_STREQ(ffbGetProductName(), "");
  EXPECT_FALSE(ffbLoadProject("Data/Default.ifr"));
}

TEST_F(ForceFeedbackTest, WithoutAMouseTheWrapperIsLetGo) {
  Fake().fw_iCreateAnswer = 0;
  CLogWatch lw;
  EXPECT_FALSE(Start());
  EXPECT_EQ(lw.CountContaining("IFeel mouse not found."), 1);
  // The delete entry point is called although no device was created, because ffbShutdown checks
  // only whether that entry point is resolved.
  EXPECT_EQ(Fake().fw_ctDeletes, 1);
  EXPECT_EQ(Fake().fw_ctUnloads, 1);
  EXPECT_STREQ(ffbGetProductName(), "");
  // A later start-up tries the wrapper again.
  Fake().fw_iCreateAnswer = 1;
  EXPECT_TRUE(Start());
  // The failed start freed its loader and nulled the pointer, so the second start has to ask the
  // factory for a new one.
  EXPECT_EQ(Fake().fw_ctLoaders, 2);
}

// A wrapper that is not there is no failure to load one: the log says so plainly, once until the shutdown,
// however often the engine starts force feedback.
TEST_F(ForceFeedbackTest, AMissingWrapperDisablesForceFeedback) {
  Fake().fw_bModuleMissing = true;
  const std::string strSaid =
      "The force-feedback module Bin/ImmWrapper.module is not there on this system: force feedback is off.\n";
  CLogWatch lw;
  EXPECT_FALSE(Start());
  EXPECT_FALSE(Start());
  EXPECT_EQ(lw.Count(CMT_LOG, strSaid), 1);
  EXPECT_EQ(lw.CountContaining("Error loading"), 0);
  EXPECT_EQ(lw.CountContaining("Dynamic module"), 0);
  // IsAvailable answers first and ends the start-up, so the loader's Load and its exception are
  // not reached.
  EXPECT_TRUE(Fake().fw_astrLoaded.empty());
  EXPECT_EQ(Fake().fw_ctCreates, 0);
  EXPECT_FALSE(ffbLoadProject("Data/Default.ifr"));
  // Shutting down resets the flag that silenced the second start, so the next one logs again and
  // the total becomes 2.
  ffbShutdown();
  EXPECT_FALSE(Start());
  EXPECT_EQ(lw.Count(CMT_LOG, strSaid), 2);
}

TEST_F(ForceFeedbackTest, AFactoryWithoutALoaderDisablesForceFeedback) {
  // A null loader raises an exception inside ffbStartup's try block, so it ends in the same
  // "disabled" message as a failed load, with no loader to unload.
  ffbSetLoaderFactory([]() -> CDynamicLoader * { return nullptr; });
  CLogWatch lw;
  EXPECT_FALSE(Start());
  EXPECT_EQ(lw.CountContaining("IFeel disabled"), 1);
  EXPECT_STREQ(ffbGetProductName(), "");
}

TEST_F(ForceFeedbackTest, TheProgramWithoutTheWrapperModuleRunsOnWithoutIt) {
  // The real loader, and no "Bin/ImmWrapper.module" under the root.
  ffbSetLoaderFactory(nullptr);
  CLogWatch lw;
  EXPECT_FALSE(Start());
  // A wrapper that this platform does not have is no fault: the log says so, and nothing warns of it.
  EXPECT_EQ(lw.CountContaining("The force-feedback module Bin/ImmWrapper.module is not there on this system"), 1);
  EXPECT_EQ(lw.CountContaining("Dynamic module"), 0);
  EXPECT_EQ(lw.Count(CMT_WARNING, ""), 0);
  EXPECT_STREQ(ffbGetProductName(), "");
  CString strProject;
  // The hook gives up before it looks for a project file, so strProject is left as it was.
  EXPECT_FALSE(engGetHooks().eh_pfStartForceFeedback(strProject));
}

TEST_F(ForceFeedbackTest, AWrapperLackingOneEntryPointKeepsNoneOfThem) {
  struct MissingCase {
    const char *strMissing;
    bool bAsNull;
  };
  // The cases cover the first, the seventh and the last symbol in lookup order, plus one answered
  // with null. With "Imm_ChangeGain" missing, seven entry points are already filled in and all
  // have to be forgotten.
  const MissingCase cases[] = {
      {"Imm_CreateDevice", false}, {"Imm_StopEffect", false}, {"Imm_ChangeGain", false}, {"Imm_LoadFile", true}};
  for (const MissingCase &c : cases) {
    const char *strMissing = c.strMissing;
    // Resets the counters for each case, so the expected counts of 1 and 0 belong to this start
    // alone.
    Fake() = FakeWrapper();
    Fake().fw_strMissingSymbol = strMissing;
    Fake().fw_bMissingAsNull = c.bAsNull;
    CLogWatch lw;
    EXPECT_FALSE(Start()) << strMissing;
    EXPECT_EQ(lw.CountContaining("Symbol \"" + std::string(strMissing) + "\" not found!"), 1) << strMissing;
    EXPECT_EQ(Fake().fw_ctUnloads, 1) << strMissing;
    EXPECT_EQ(Fake().fw_ctCreates, 0) << strMissing;
    // The entry points resolved before the missing one are gone with the wrapper.
    EXPECT_STREQ(ffbGetProductName(), "") << strMissing;
    EXPECT_FALSE(ffbLoadProject("Data/Default.ifr")) << strMissing;
    // A stale load pointer would still reach FakeLoadFile and leave its path here, so this catches
    // an entry point kept after the unload.
    EXPECT_TRUE(Fake().fw_astrProjects.empty()) << strMissing;
    EXPECT_TRUE(Fake().fw_afGains.empty()) << strMissing;
  }
  // With the wrapper whole again, it starts.
  Fake() = FakeWrapper();
  EXPECT_TRUE(Start());
}

TEST_F(ForceFeedbackTest, AProductNameFillingTheWholeBufferIsCutToFit) {
  Fake().fw_bFillWholeBuffer = true;
  ASSERT_TRUE(Start());
  // Of the 260 characters written, the last is overwritten with the terminator, which leaves 259.
  EXPECT_EQ(ffbGetProductName(), CString(std::string(259, 'M').c_str()));
}

TEST_F(ForceFeedbackTest, TheListChoosesTheProjectFileForTheProduct) {
  std::string strLong;
  for (int i = 0; i < 1000; i++) strLong += "Filler Data/Filler.ifr\n";
  struct ListCase {
    const char *strName;
    std::string strList;
    const char *strProduct;
    const char *strExpected;
    bool bNoMatch;
  };
  // A product match returns at once, while a Default line only replaces the fallback and the walk
  // goes on, so order matters only among Default lines. Unquoted, "Logi Feel Data/X.ifr" reads as
  // device "Logi" with file "Feel" and matches nothing. Among the bad lines, the first has an
  // unclosed quote, the second has no file and the third is empty; the fourth supplies the result.
  const ListCase cases[] = {
      {"product before Default", "Mouse1 Data/M1.ifr\nDefault Data/D.ifr\n", "Mouse1", "Data/M1.ifr", false},
      {"Default before product", "Default Data/D.ifr\nMouse1 Data/M1.ifr\n", "Mouse1", "Data/M1.ifr", false},
      {"case", "DEFAULT Data/D.ifr\nmouse1 Data/M1.ifr\n", "MOUSE1", "Data/M1.ifr", false},
      {"quoted names", "Logi Data/Wrong.ifr\r\n\"Logi Feel\" \"Data/Logi Feel.ifr\"\r\n", "Logi feel",
       "Data/Logi Feel.ifr", false},
      {"unquoted name with spaces", "Logi Feel Data/X.ifr\n", "Logi Feel", "Data/Default.ifr", true},
      {"only Default", "Default Data/D.ifr\nOther Data/O.ifr", "Mouse1", "Data/D.ifr", true},
      {"last Default wins", "Default Data/D1.ifr\nDefault Data/D2.ifr\n", "Mouse1", "Data/D2.ifr", true},
      {"neither", "Other Data/O.ifr\n", "Mouse1", "Data/Default.ifr", true},
      {"empty", "", "Mouse1", "Data/Default.ifr", true},
      {"bad lines skipped", "\"Mouse1 Data/X.ifr\nMouse1\n\nMouse1 Data/M1.ifr\n", "Mouse1", "Data/M1.ifr", false},
      {"past line 1000", strLong + "Mouse1 Data/M1.ifr\n", "Mouse1", "Data/Default.ifr", true},
      {"at line 1000", strLong.substr(23) + "Mouse1 Data/M1.ifr\n", "Mouse1", "Data/M1.ifr", false},
  };
  for (const ListCase &c : cases) {
    Fake().fw_strProduct = c.strProduct;
    ASSERT_TRUE(Start()) << c.strName;
    WriteList(c.strList);
    CLogWatch lw;
    EXPECT_STREQ(ffbFindProjectFile(), c.strExpected) << c.strName;
    EXPECT_STREQ(ffbGetProjectName(), c.strExpected) << c.strName;
    const std::string strLog = std::string("No project file specified for device \"") + c.strProduct + "\".";
    // Two messages, because ffbGetProjectName forwards to ffbFindProjectFile and the list is
    // searched once for each call.
    EXPECT_EQ(lw.CountContaining(strLog), c.bNoMatch ? 2 : 0) << c.strName;
    // Without this the next case's Start would find the wrapper loaded and return FALSE, failing
    // its ASSERT_TRUE.
    ffbShutdown();
  }
}

TEST_F(ForceFeedbackTest, WithoutTheListThereIsNoProjectAndAnError) {
  ASSERT_TRUE(Start());
  CLogWatch lw;
  // An unreadable list gives no project at all; the built-in default is used only when the list
  // was read and named no match.
  EXPECT_STREQ(ffbFindProjectFile(), "");
  EXPECT_EQ(lw.Find("IFeel.txt").size(), 1u);
  // Ends the test here if nothing was logged, so the [0] below does not index an empty result.
  ASSERT_FALSE(lw.Find("IFeel.txt").empty());
  EXPECT_EQ(lw.Find("IFeel.txt")[0].first, 32u);
}

TEST_F(ForceFeedbackTest, TheEngineHooksStartTheMouseAndLoadItsProject) {
  const CEngineHooks &eh = engGetHooks();
  ASSERT_NE(eh.eh_pfStartForceFeedback, nullptr);
  ASSERT_NE(eh.eh_pfLoadForceFeedbackProject, nullptr);
  ASSERT_NE(eh.eh_pfStopForceFeedback, nullptr);
  // The list has to exist before the start hook runs, since that hook both starts the device and
  // picks the project file.
  WriteList("Mouse1 Data/M1.ifr\n");
  CString strProject;
  CLogWatch lw;
  ASSERT_TRUE(eh.eh_pfStartForceFeedback(strProject));
  EXPECT_STREQ(strProject, "Data/M1.ifr");
  EXPECT_TRUE(eh.eh_pfLoadForceFeedbackProject(strProject));
  ASSERT_EQ(Fake().fw_astrProjects.size(), 1u);
  // The wrapper receives the system path, while the hook and the log use the name as the list
  // gives it.
  EXPECT_EQ(Fake().fw_astrProjects[0], std::string(filGetSystemPath("Data/M1.ifr").ConstData()));
  EXPECT_EQ(lw.CountContaining("IFeel project file 'Data/M1.ifr' loaded"), 1);

  Fake().fw_iLoadAnswer = 0;
  EXPECT_FALSE(eh.eh_pfLoadForceFeedbackProject("Data/Broken.ifr"));
  EXPECT_EQ(lw.CountContaining("Error loading IFeel project file 'Data/Broken.ifr'"), 1);

  // A refused project does not stop the device, so it is this call that deletes it and unloads the
  // wrapper. The fixture's later shutdown finds nothing left to release.
  eh.eh_pfStopForceFeedback();
  EXPECT_EQ(Fake().fw_ctDeletes, 1);
  EXPECT_EQ(Fake().fw_ctUnloads, 1);
}
