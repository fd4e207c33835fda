/*
 * Checks the "Core" registrations of global variables and functions against the C++ code behind
 * them. The fixture registers the core types and the module before each test; variables are then
 * compared by address, type name and flags, and functions by signature. To run a function, a test
 * sets up a CCoreStack, pushes parameters from last to first, a result slot if there is a result,
 * and the object pointer, and then lets Call enter the stub. Results are read back from their
 * slots and printed messages through CLogWatch. The registry, the variables and the current call
 * stack are shared by the whole process, so tests put back what they change.
 */
#include "core/base/Ident.h"
#include "core/base/MathFunctions.h"
#include "core/base/MemoryTracker.h"
#include "core/base/Profiler.h"
#include "core/io/DiskFile.h"
#include "core/io/FileSystem.h"
#include "core/io/LocaleTables.h"
#include "core/meta/CallStub.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Service.h"
#include "core/platform/CrashReport.h"
#include "core/meta/tests/MetaTestSupport.h"
#include "core/testing/LogWatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// A data stack laid out as the generic function call lays it out before it calls a native entry: the
// parameters (the last one deepest), the result slot, the object pointer on top, each in a slot of its size
// padded to 8 bytes.
class CCoreStack {
public:
  // Makes this stack the current one and remembers the one it replaces. Stacks may nest as long as
  // they are destroyed in reverse order.
  CCoreStack() {
    cs_cs.cs_pubData = cs_aubData;
    cs_cs.cs_iTop = 0;
    cs_pcsOld = mdSetCallStack(&cs_cs);
  }
  // Puts the former stack back before the buffer goes away; otherwise the current call stack would
  // point into a dead local object.
  ~CCoreStack() { mdSetCallStack(cs_pcsOld); }
  // A copy would still have cs_pubData pointing into the first object's buffer, and its destructor
  // would switch the call stack a second time.
  CCoreStack(const CCoreStack &) = delete;
  CCoreStack &operator=(const CCoreStack &) = delete;

  // Copies the value's bytes to the top and moves the top by the padded size, so a 4-byte INDEX
  // advances it by 8. The returned slot address stays valid while the stack lives, which is how a
  // test reads a result after the call. All pushes together must fit into the 256 bytes.
  template <class T> UBYTE *Push(const T &value) {
    UBYTE *pub = cs_aubData + cs_cs.cs_iTop;
    std::memcpy(pub, &value, sizeof(T));
    cs_cs.cs_iTop += INDEX(mdStackSlotSize(sizeof(T)));
    return pub;
  }
  // The functions called here are global and have no object, but the layout still has a slot for
  // it, so a null pointer fills it. It must be the last push.
  void PushObject() { Push(static_cast<void *>(nullptr)); }
  // Takes the slot address from Push, not the current top, so it doesn't matter where the call
  // left cs_iTop.
  template <class T> T Read(const UBYTE *pub) const {
    T value;
    std::memcpy(&value, pub, sizeof(T));
    return value;
  }

private:
  // Zeroed at the start, so the padding behind a short value is 0 until something writes there.
  alignas(16) UBYTE cs_aubData[256] = {};
  CCallStack cs_cs;
  CCallStack *cs_pcsOld;
};

class CoreGlobalsTest : public testing::Test {
protected:
  // Runs before each test. The types come first because the module's globals are later expected to
  // resolve to registered types.
  void SetUp() override {
    mdtRegisterCoreTypes();
    mdRunRegistrations("Core");
  }
  // ASSERT_NE leaves only this helper, not the calling test: after an unknown name the test goes
  // on, with nothing called and its stack unchanged.
  static void Call(const char *strName) {
    const CMetaGlobal *pmg = mdFindGlobal(strName);
    ASSERT_NE(pmg, nullptr) << strName;
    // For a function mg_pAddress holds the stub. It has no C++ parameters and works on the current
    // call stack, so a filled CCoreStack must be alive here.
    reinterpret_cast<FMetaCallStub>(pmg->mg_pAddress)();
  }
  // Answers null both for a name that isn't registered and for a global of another kind, such as
  // the variable fil_bPreferZips, so callers check the result before they use it.
  static const CDataType_Function *FunctionType(const char *strName) {
    const CMetaGlobal *pmg = mdFindGlobal(strName);
    if (pmg == nullptr) return nullptr;
    CDataType *pdt = pmg->mg_tpType.GetType();
    return pdt != nullptr && pdt->dt_eKind == DTT_FUNCTION ? static_cast<const CDataType_Function *>(pdt) : nullptr;
  }
};

} // namespace

TEST_F(CoreGlobalsTest, EveryConsoleVariableIsDeclaredAtItsVariable) {
  struct Case {
    const char *strName;
    const void *pAddress;
    const char *strType;
    ULONG ulFlags;
  };
  const Case cases[] = {
      {"mmt_bTrackStrings", &mmt_bTrackStrings, "BOOL", 2},
      {"mmt_strTrackString", &mmt_strTrackString, "CString", 2},
      {"mmt_bSortOnlyBySize", &mmt_bSortOnlyBySize, "BOOL", 2},
      {"mmt_slMinBlockSize", &mmt_slMinBlockSize, "SLONG", 2},
      {"mmp_slMinBlockSize", &mmp_slMinBlockSize, "SLONG", 2},
      {"mmp_bIgnoreBlocksWithDesc", &mmp_bIgnoreBlocksWithDesc, "BOOL", 2},
      {"mmp_strAcceptedDescs", &mmp_strAcceptedDescs, "CString", 2},
      {"mmp_strIgnoredDescs", &mmp_strIgnoredDescs, "CString", 2},
      {"mmp_strAcceptedTypes", &mmp_strAcceptedTypes, "CString", 2},
      {"dbg_bStealthMode", &dbg_bStealthMode, "BOOL", 2},
      {"prf_bShowProfiler", &prf_bShowProfiler, "BOOL", 2},
      {"prf_tmRefreshInterval", &prf_tmRefreshInterval, "FLOAT", 2},
      {"prf_bFrozenProfiler", &prf_bFrozenProfiler, "BOOL", 2},
      {"prf_bAutoFreezeProfiler", &prf_bAutoFreezeProfiler, "BOOL", 2},
      {"prf_strOutputFilter", &prf_strOutputFilter, "CString", 2},
      {"prf_iMaxNodeDepth", &prf_iMaxNodeDepth, "INDEX", 2},
      {"fil_bPreferZips", &fil_bPreferZips, "BOOL", 6},
      {"fil_iReportStats", &fil_iReportStats, "INDEX", 2},
      {"fil_bReportFileOpen", &fil_bReportFileOpen, "BOOL", 2},
      {"fil_iWriteCacheSize", &fil_iWriteCacheSize, "SLONG", 6},
      {"fil_iReadFailRange", &fil_iReadFailRange, "INDEX", 2},
      {"md_bAllowRawLoading", &md_bAllowRawLoading, "BOOL", 2},
      {"str_strLocaleDir", &str_strLocaleDir, "CString", 2},
      {"str_strCurrentLocale", &str_strCurrentLocale, "CString", 6},
      {"str_strTransPrefix", &str_strTransPrefix, "CString", 2},
  };
  for (const Case &cs : cases) {
    // All rows fail at the same source lines; the trace tells which variable it was.
    SCOPED_TRACE(cs.strName);
    const CMetaGlobal *pmg = mdFindGlobal(cs.strName);
    ASSERT_NE(pmg, nullptr);
    // Compares addresses, not values: a registered copy holding the same value would fail.
    EXPECT_EQ(pmg->mg_pAddress, cs.pAddress);
    // The type is compared by its registered name, which keeps BOOL, INDEX and SLONG apart
    // although the first two are typedefs of the third.
    EXPECT_STREQ(pmg->mg_tpType.GetName().ConstData(), cs.strType);
    ASSERT_NE(pmg->mg_tpType.GetType(), nullptr) << "the type is registered";
    // The whole flag word must match, so a bit too many fails just like a missing one.
    EXPECT_EQ(pmg->mg_ulFlags, cs.ulFlags);
    EXPECT_EQ(pmg->mg_iCodePosition, -1);
    EXPECT_TRUE(pmg->mg_idAlias.IsEmpty());
  }
}

// Writes through the untyped registry address and reads the C++ variable. Each cast must match the
// registered type, since mg_pAddress itself carries none.
TEST_F(CoreGlobalsTest, ASettingWrittenThroughTheRegistryIsWhatTheCodeReads) {
  const BOOL bOldZips = fil_bPreferZips;
  const FLOAT fOldInterval = prf_tmRefreshInterval;
  const CString strOldLocale = str_strCurrentLocale;

  *static_cast<BOOL *>(mdFindGlobal("fil_bPreferZips")->mg_pAddress) = TRUE;
  *static_cast<FLOAT *>(mdFindGlobal("prf_tmRefreshInterval")->mg_pAddress) = 0.25f;
  *static_cast<CString *>(mdFindGlobal("str_strCurrentLocale")->mg_pAddress) = "Deu";
  EXPECT_EQ(fil_bPreferZips, TRUE);
  // 0.25 is exact in binary, so comparing for equality is fine here.
  EXPECT_EQ(prf_tmRefreshInterval, 0.25f);
  EXPECT_STREQ(str_strCurrentLocale.ConstData(), "Deu");

  // The EXPECT checks above don't end the test, so the old values come back even after a failed
  // comparison.
  fil_bPreferZips = bOldZips;
  prf_tmRefreshInterval = fOldInterval;
  str_strCurrentLocale = strOldLocale;
}

TEST_F(CoreGlobalsTest, ConsoleFunctionsHaveTheSignaturesTheirTextsGive) {
  struct Case {
    const char *strName;
    const char *strResult;
    // The parameter records run from the last parameter to the first.
    std::vector<const char *> astrParameters;
  };
  // mthSinCosF takes the angle first and the two references after it, so its row reads FLOAT&,
  // FLOAT&, FLOAT.
  const Case cases[] = {
      {"mmtDumpDescriptions", "void", {}},
      {"mmtSetSpecificTraceBeginAge", "void", {"INDEX"}},
      {"mmtGetAllocationAge", "INDEX", {}},
      {"mmpDumpTracedDataTypes", "void", {}},
      {"memCheckMemory", "BOOL", {}},
      {"dbgDumpIDENTs", "void", {}},
      {"dbgMakeAccessViolation", "void", {"INDEX"}},
      {"dbgMakeStackOverflow", "void", {"INDEX"}},
      {"dbgMakeFatalError", "void", {"INDEX"}},
      {"prfDumpProfile", "void", {}},
      {"prfFreezeProfiler", "void", {}},
      {"prfUnfreezeProfiler", "void", {}},
      {"strReloadTransTables", "void", {"CString"}},
      {"svcStartService", "void", {"IDENT"}},
      {"mthAbsF", "FLOAT", {"FLOAT"}},
      {"mthAbsL", "SLONG", {"SLONG"}},
      {"mthClampL", "SLONG", {"SLONG", "SLONG", "SLONG"}},
      {"mthStepUpF", "FLOAT", {"FLOAT", "FLOAT", "FLOAT"}},
      {"mthSinCosF", "void", {"FLOAT&", "FLOAT&", "FLOAT"}},
      {"mthRndL", "SLONG", {}},
      {"mthRndF", "FLOAT", {}},
      {"mthCalcRatio", "FLOAT", {"FLOAT", "FLOAT", "FLOAT", "FLOAT", "FLOAT"}},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strName);
    const CDataType_Function *pdtf = FunctionType(cs.strName);
    ASSERT_NE(pdtf, nullptr);
    EXPECT_EQ(mdFindGlobal(cs.strName)->mg_ulFlags, 2u);
    EXPECT_STREQ(pdtf->df_tpReturn.GetName().ConstData(), cs.strResult);
    // Has to stop the test on a mismatch, because the loop uses the function's own count to index
    // the expected names.
    ASSERT_EQ(pdtf->df_ctArguments, INDEX(cs.astrParameters.size()));
    for (INDEX i = 0; i < pdtf->df_ctArguments; i++) {
      EXPECT_STREQ(pdtf->df_pArguments[i].fa_tpType.GetName().ConstData(), cs.astrParameters[size_t(i)]);
    }
  }
  // An out parameter refers to the scalar it writes.
  const CDataType *pdtOut = FunctionType("mthSinCosF")->df_pArguments[0].fa_tpType.GetType();
  ASSERT_NE(pdtOut, nullptr);
  EXPECT_EQ(pdtOut->dt_eKind, DTT_REFERENCE);
  // Compares description pointers, so the reference must lead to the one registered FLOAT and not
  // just to a type of that name.
  EXPECT_EQ(mdtGetTargetRef(const_cast<CDataType *>(pdtOut))->GetType(), mdtFindTypeByName("FLOAT"));
}

TEST_F(CoreGlobalsTest, TheMemoryTrackerAndProfilerSayThatTheyAreOff) {
  struct Case {
    const char *strName;
    ULONG ulLevel;
    const char *strLine;
  };
  const Case cases[] = {
      {"mmtDumpDescriptions", CMT_INFO, "Memory tracking is not enabled.\n"},
      {"mmtDumpStackTrace", CMT_INFO, "Memory tracking is not enabled.\n"},
      {"mmtDumpDataType", CMT_INFO, "Memory tracking is not enabled.\n"},
      {"mmtSetTraceBeginAge", CMT_INFO, "Memory tracking is not enabled.\n"},
      {"mmtSetTraceEndAge", CMT_INFO, "Memory tracking is not enabled.\n"},
      {"mmpSetBeginTraceAge", CMT_ERROR, "Memory profiler isn't enabled.\n"},
      {"mmpSetEndTraceAge", CMT_ERROR, "Memory profiler isn't enabled.\n"},
      {"mmpDumpDescriptors", CMT_ERROR, "Memory profiler isn't enabled.\n"},
      {"mmpDumpStackTrace", CMT_ERROR, "Memory profiler isn't enabled.\n"},
      {"mmpDumpTracedDataTypes", CMT_ERROR, "Memory profiler isn't enabled.\n"},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.strName);
    CLogWatch cr;
    CCoreStack stk;
    // With the object pointer as the only slot, a row here suits a function without parameters and
    // without a result.
    stk.PushObject();
    Call(cs.strName);
    // One message and no more: a function that printed its notice and then carried on to print a
    // dump would fail.
    ASSERT_EQ(cr.Texts().size(), 1u) << testing::PrintToString(cr.Texts());
    EXPECT_TRUE(cr.Has(cs.ulLevel, cs.strLine)) << cr.Texts()[0];
  }
}

TEST_F(CoreGlobalsTest, TrackerFunctionsWithAnAgeOrAResultPrintTheSameMessage) {
  {
    CLogWatch cr;
    CCoreStack stk;
    // The parameter lies below the object pointer. The function returns void, so there is no
    // result slot between them.
    stk.Push(INDEX(12));
    stk.PushObject();
    Call("mmtSetSpecificTraceBeginAge");
    EXPECT_TRUE(cr.Has(CMT_INFO, "Memory tracking is not enabled.\n"));
  }
  {
    CLogWatch cr;
    CCoreStack stk;
    // The slot starts at -5 so that the 0 expected below can only come from the function writing
    // it.
    const UBYTE *pubResult = stk.Push(INDEX(-5));
    stk.PushObject();
    Call("mmtGetAllocationAge");
    EXPECT_TRUE(cr.Has(CMT_INFO, "Memory tracking is not enabled.\n"));
    EXPECT_EQ(stk.Read<INDEX>(pubResult), 0);
  }
  {
    CLogWatch cr;
    CCoreStack stk;
    // Starts as FALSE for the same reason: the TRUE read back must have been written by the call.
    const UBYTE *pubResult = stk.Push(BOOL(0));
    stk.PushObject();
    Call("memCheckMemory");
    EXPECT_EQ(stk.Read<BOOL>(pubResult), TRUE);
    EXPECT_TRUE(cr.Texts().empty());
  }
}

TEST_F(CoreGlobalsTest, MathFunctionsRunThroughTheirStubs) {
  // mthClampL(x, low, high): the last parameter deepest.
  {
    CCoreStack stk;
    // The slots are high 10, low -3 and x 25. As 25 lies above the range, the result is the upper
    // bound, 10.
    stk.Push(SLONG(10));
    stk.Push(SLONG(-3));
    stk.Push(SLONG(25));
    const UBYTE *pubResult = stk.Push(SLONG(0));
    stk.PushObject();
    Call("mthClampL");
    EXPECT_EQ(stk.Read<SLONG>(pubResult), 10);
  }
  // mthSinCosF(angle, out sine, out cosine): the out parameters are addresses on the stack.
  struct Case {
    FLOAT fAngle;
    FLOAT fSin;
    FLOAT fCos;
  };
  const Case cases[] = {{0.0f, 0.0f, 1.0f}, {MTH_PI / 2, 1.0f, 0.0f}, {MTH_PI, 0.0f, -1.0f}};
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.fAngle);
    // 99 is outside the range of sine and cosine, so an out parameter that was never written shows
    // up.
    FLOAT fSin = 99.0f;
    FLOAT fCos = 99.0f;
    CCoreStack stk;
    // Last parameter first: the cosine's address, the sine's address, then the angle. The function
    // is void and gets no result slot.
    stk.Push(&fCos);
    stk.Push(&fSin);
    stk.Push(cs.fAngle);
    stk.PushObject();
    Call("mthSinCosF");
    // A tolerance is needed because MTH_PI / 2 as a FLOAT isn't exactly a quarter turn, so its
    // cosine comes out near 0 and not as 0.
    EXPECT_NEAR(fSin, cs.fSin, 1e-6f);
    EXPECT_NEAR(fCos, cs.fCos, 1e-6f);
  }
}

namespace {
// Counts the runs of the start handler. It lives as long as the process, so the test resets it
// before use.
INDEX g_ctGlobalsServiceStarts = 0;
void StartGlobalsService() { g_ctGlobalsServiceStarts++; }
} // namespace

// The service sits in a module of its own, which the fixture's "Core" run doesn't name; the test
// runs these registrations itself.
MD_MODULE("MetaGlobalsServiceTest");
SVC_DECLARE_SERVICE(MtByConsole, MtByConsoleGroup, 1, 0, SST_MANUAL, StartGlobalsService, nullptr);

TEST_F(CoreGlobalsTest, AServiceIsStartedByNameThroughTheConsoleFunction) {
  mdRunRegistrations("MetaGlobalsServiceTest");
  CService *psvc = svcFindService(IDENT("Service.MtByConsole"));
  ASSERT_NE(psvc, nullptr);
  // A service still running from an earlier pass in this process is stopped first, so that the
  // call below has something to start.
  if (psvc->svc_ulFlags & SVCF_RUNNING) svcStop(psvc);
  g_ctGlobalsServiceStarts = 0;
  {
    // The inner scope takes this stack down before the second half sets up its own.
    CCoreStack stk;
    stk.Push(IDENT("Service.MtByConsole"));
    stk.PushObject();
    Call("svcStartService");
  }
  EXPECT_EQ(g_ctGlobalsServiceStarts, 1);
  svcStop(psvc);

  // An unknown name must lead to an error message that contains the identifier.
  CLogWatch cr;
  CCoreStack stk;
  stk.Push(IDENT("Service.MtNobody"));
  stk.PushObject();
  Call("svcStartService");
  EXPECT_TRUE(cr.Has(CMT_ERROR, "Can't start service 'Service.MtNobody' because it isn't registered properly.\n"));
}
