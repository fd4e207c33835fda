// The compiled-module file: its bytes for an empty module, a module with a script class written and read back
// into a fresh module, the checks that make a file stale (each with its one log line), and damaged files
// refused with an exception rather than a crash or a half-made module.

#include "engine/script/tests/VmTestSupport.h"

#include <gtest/gtest.h>

#include "core/base/ElementBlock.h"
#include "core/base/Exception.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/testing/LogWatch.h"
#include "engine/script/ScriptModuleBinary.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

SLONG scbt_slLevel = 3;
MD_MODULE("ScriptBinaryTest");
MD_VARIABLE_AS(scbt_slLevel, "SLONG", 2);

namespace {

Bytes WriteToBytes(CScriptModule *pscm) {
  CStream strm;
  strm.OpenMemory();
  scrWriteModuleBinary(pscm, strm);
  Bytes aub(size_t(strm.GetSize()));
  strm.SetPos(0);
  if (!aub.empty()) strm.Read(aub.data(), SLONG(aub.size()));
  return aub;
}

// Restores the loader switches whatever a test sets.
struct CSwitches {
  BOOL s_bAllow = scc_bAllowCompile;
  ~CSwitches() { scc_bAllowCompile = s_bAllow; }
};

void RegisterTestGlobals() {
  static const bool s_bDone = [] {
    mdRunRegistrations("ScriptBinaryTest");
    return true;
  }();
  (void)s_bDone;
}

// A module as the compiler leaves it: a script class "CDoor" derived from the engine's "CResource" with one
// hinted member, a member function, a pointer to the class and a state with two labels whose virtual table
// has an empty slot; a script global for the function; an engine global and an empty entry in the code's
// global table; code, constants, strings, identifiers, line records and an entity class.
struct CDoorModule {
  CScriptModule *dm_pscm = memNew<CScriptModule>();
  CDataType_Struct *dm_pdst = nullptr;
  CMetaGlobal *dm_pmgOpen = nullptr;

  CDoorModule() {
    RegisterTestGlobals();
    CScriptModule &scm = *dm_pscm;
    scm.AddSourceFile("Scripts/Door.ssc");
    scm.AddSourceFile("Scripts/DoorState.ssc");
    // Code that a loaded module must have to be accepted: the entry code (OP_END, OP_BREAK, OP_END) and the
    // function at 12, which enters a frame of no locals (the constant at data offset 1) and returns.
    const UBYTE aubCode[] = {253, 0, 0, 0, 4, 1, 0, 0, 253, 0, 0,    0, 219, 0, 0x44, 0,
                             1,   0, 0, 0, 1, 0, 0, 0, 222, 0, 0, 0};
    for (UBYTE ub : aubCode)
      scm.scm_aubCode.Push(ub);
    for (UBYTE ub : {0x7F, 0, 0, 0, 0})
      scm.scm_aubData.Push(UBYTE(ub));
    scm.scm_astrStrings.Push("Locked");
    scm.scm_aidIdents.Push(IDENT("Open"));
    scm.scm_alrLines.Push({1, 14, 4});
    scm.scm_aubExportedHash[0] = 0xAB;
    scm.scm_aecEntityClasses.Push({77, "CDoorEntity", "CDoorProperties"});

    CDataType *pdtSlong = mdtFindTypeByName("SLONG");
    dm_pdst = memNew<CDataType_Struct>();
    dm_pdst->dt_idName = "CDoor";
    dm_pdst->dt_ulFlags = DTF_SCRIPTCLASS;
    // The member right behind the engine base, as the compiler lays it out.
    const SLONG slBase = mdtFindTypeByName("CResource")->dt_slSize;
    dm_pdst->dt_slSize = slBase + 4;
    dm_pdst->dst_tpBase = CTypePtr(mdtFindTypeByName("CResource"));
    dm_pdst->dst_ulOperationMask = 0x30000b;
    dm_pdst->dst_ctMembers = 1;
    dm_pdst->dst_pMembers = ctrAllocateBlock<CDataType_StructMember>(1);
    CDataType_StructMember &sm = dm_pdst->dst_pMembers[0];
    sm = CDataType_StructMember(CTypePtr(pdtSlong), "Width", "door_slWidth", "1", "Width in cm", slBase, SMF_BROWSE);
    sm.sm_ctHints = 1;
    sm.sm_pHints = ctrAllocateBlock<CDataType_Hint>(1);
    sm.sm_pHints[0].h_strName = "Min";
    sm.sm_pHints[0].h_strValue = "10";

    auto *pdfOpen = memNew<CDataType_Function>();
    pdfOpen->dt_idName = "CDoor::Open";
    pdfOpen->dt_ulFlags = DTF_SCRIPTCLASS;
    pdfOpen->df_tpOwner = CTypePtr(dm_pdst);
    pdfOpen->df_tpReturn = CTypePtr(pdtSlong);
    pdfOpen->df_ctArguments = 1;
    pdfOpen->df_pArguments = ctrAllocateBlock<CDataType_FunctionArgument>(1);
    pdfOpen->df_pArguments[0] = CDataType_FunctionArgument(CTypePtr(pdtSlong), "slHow", 0);
    dm_pdst->dst_ctFunctions = 1;
    dm_pdst->dst_ptpFunctions = ctrAllocateBlock<CTypePtr>(1);
    dm_pdst->dst_ptpFunctions[0] = CTypePtr(pdfOpen);

    auto *pdp = memNew<CDataType_Pointer>();
    pdp->dt_idName = "CDoor *";
    pdp->dt_ulFlags = DTF_SCRIPTCLASS;
    pdp->dt_slSize = 8;
    pdp->dp_tpPointed = CTypePtr(dm_pdst);

    dm_pmgOpen = memNew<CMetaGlobal>("CDoor::Open", nullptr, 12, CTypePtr(pdfOpen), dm_pscm, MGF_SCRIPT, "");
    mdRegisterGlobal(dm_pmgOpen);
    // The class's virtual function table as the compiler fills it: its engine base lends it no slots, and
    // Open takes the first.
    dm_pdst->dst_ctVirtualFunctions = 1;
    dm_pdst->dst_ppmgVirtualFunctions = ctrAllocateBlock<CMetaGlobal *>(1);
    dm_pdst->dst_ppmgVirtualFunctions[0] = dm_pmgOpen;

    auto *pdss = memNew<CDataType_ScriptState>();
    pdss->dt_idName = "CDoor::Closed";
    pdss->dt_ulFlags = DTF_SCRIPTCLASS;
    pdss->dss_tpOwner = CTypePtr(dm_pdst);
    pdss->dss_ctLabels = 2;
    pdss->dss_pLabels = ctrAllocateBlock<CDataType_StateLabel>(2);
    pdss->dss_pLabels[0].sl_strName = "Wait";
    pdss->dss_pLabels[0].sl_ulFirst = 20;
    pdss->dss_pLabels[1].sl_strName = "Knock";
    pdss->dss_pLabels[1].sl_ulSecond = 5;
    pdss->dss_ctVirtualFunctions = 2;
    pdss->dss_ppmgVirtualFunctions = ctrAllocateBlock<CMetaGlobal *>(2);
    pdss->dss_ppmgVirtualFunctions[1] = dm_pmgOpen;
    dm_pdst->dst_ctStates = 1;
    dm_pdst->dst_ptpStates = ctrAllocateBlock<CTypePtr>(1);
    dm_pdst->dst_ptpStates[0] = CTypePtr(pdss);

    scm.AddType(dm_pdst);
    scm.AddType(pdfOpen);
    scm.AddType(pdp);
    scm.AddType(pdss);
    scm.AddFunction(dm_pmgOpen);
    scm.scm_atnTypeNames.Push({"CDoor *", pdp});
    scm.scm_atnTypeNames.Push({"", nullptr});
    scm.scm_agnGlobals.Push({"scbt_slLevel", mdFindGlobal("scbt_slLevel")});
    scm.scm_agnGlobals.Push({"", nullptr});
    scm.scm_agnGlobals.Push({"CDoor::Open", dm_pmgOpen});
  }
  ~CDoorModule() { memDelete(dm_pscm); }
};

CDataType *FindModuleType(CScriptModule *pscm, const char *strName) {
  for (CDataType *pdt : pscm->scm_adtTypes)
    if (strcmp(pdt->GetNameText(), strName) == 0) return pdt;
  return nullptr;
}

TEST(ScriptModuleBinaryTest, AnEmptyModuleIsItsChunkIDsWithZeroCountsAndTheSlotWidth) {
  CVmTestModule tm; // the engine's types
  CScriptModule *pscm = memNew<CScriptModule>();
  const Bytes aub = WriteToBytes(pscm);
  memDelete(pscm);
  Bytes aubExpected;
  AppendID(aubExpected, "SCB_");
  AppendID(aubExpected, "HASH");
  aubExpected.insert(aubExpected.end(), 16, 0);
  AppendID(aubExpected, "SLOT");
  AppendU32(aubExpected, 8);
  for (const char *strID : {"FNMS", "DBGI", "USDT", "EXDT", "DINT", "CODE", "CNST", "CSTR", "CIDS", "DTTY", "DTLT",
                            "DILT", "ENCL"}) {
    AppendID(aubExpected, strID);
    AppendU32(aubExpected, 0);
  }
  AppendID(aubExpected, "END_");
  ASSERT_EQ(aubExpected.size(), 140u); // 4 + 20 + 8 + 13 * 8 + 4
  EXPECT_EQ(aub, aubExpected);
}

TEST(ScriptModuleBinaryTest, AScriptClassIsWrittenAndReadBackIntoAFreshModule) {
  CVmTestModule tm;
  CSwitches sw;
  scc_bAllowCompile = FALSE;
  Bytes aub;
  {
    CDoorModule dm;
    aub = WriteToBytes(dm.dm_pscm);
    // The engine base is written by name in the engine type list, not as a record of its own.
    const size_t iExdt = Find(aub, "EXDT");
    EXPECT_NE(Find(aub, "CResource", iExdt), std::string::npos);
    EXPECT_LT(Find(aub, "CResource", iExdt), Find(aub, "DTTY", iExdt));
    EXPECT_EQ(dm.dm_pscm->scm_adtNumberedTypes.Count(), 0); // numbering reset after the write
  }
  // The writing module is gone with its types and globals: the read module stands on its own.
  CScriptModule *pscm = memNew<CScriptModule>();
  ASSERT_TRUE(ReadFromBytes(pscm, aub));
  const CScriptModule &scm = *pscm;
  EXPECT_TRUE(scm.scm_bCompiled);
  ASSERT_EQ(scm.scm_astrSources.Count(), 2);
  EXPECT_STREQ(scm.scm_astrSources[1].ConstData(), "Scripts/DoorState.ssc");
  ASSERT_EQ(scm.scm_aubCode.Count(), 28);
  EXPECT_EQ(scm.scm_aubCode[12], OP_CALL_ENTER);
  ASSERT_EQ(scm.scm_aubData.Count(), 5);
  EXPECT_EQ(scm.scm_aubData[0], 0x7F);
  ASSERT_EQ(scm.scm_astrStrings.Count(), 1);
  EXPECT_STREQ(scm.scm_astrStrings[0].ConstData(), "Locked");
  ASSERT_EQ(scm.scm_aidIdents.Count(), 1);
  EXPECT_STREQ(scm.scm_aidIdents[0].ConstData(), "Open");
  ASSERT_EQ(scm.scm_alrLines.Count(), 1);
  EXPECT_EQ(scm.scm_alrLines[0].lr_iLine, 14);
  EXPECT_EQ(scm.scm_alrLines[0].lr_ulCodeOffset, 4u);
  EXPECT_EQ(scm.scm_aubExportedHash[0], 0xAB);
  ASSERT_EQ(scm.scm_aecEntityClasses.Count(), 1);
  EXPECT_EQ(scm.scm_aecEntityClasses[0].ec_ulClassID, 77u);
  EXPECT_STREQ(scm.scm_aecEntityClasses[0].ec_strEntityClass.ConstData(), "CDoorEntity");
  EXPECT_STREQ(scm.scm_aecEntityClasses[0].ec_strPropertiesClass.ConstData(), "CDoorProperties");

  ASSERT_EQ(scm.scm_adtTypes.Count(), 4);
  auto *pdst = static_cast<CDataType_Struct *>(FindModuleType(pscm, "CDoor"));
  auto *pdf = static_cast<CDataType_Function *>(FindModuleType(pscm, "CDoor::Open"));
  auto *pdp = static_cast<CDataType_Pointer *>(FindModuleType(pscm, "CDoor *"));
  auto *pdss = static_cast<CDataType_ScriptState *>(FindModuleType(pscm, "CDoor::Closed"));
  ASSERT_TRUE(pdst && pdf && pdp && pdss);
  ASSERT_EQ(pdst->dt_eKind, DTT_STRUCT);
  const SLONG slBase = mdtFindTypeByName("CResource")->dt_slSize;
  EXPECT_EQ(pdst->dt_slSize, slBase + 4);
  EXPECT_EQ(pdst->dst_ulOperationMask, 0x30000bu);
  EXPECT_EQ(pdst->dst_tpBase.GetType(), mdtFindTypeByName("CResource"));
  ASSERT_EQ(pdst->dst_ctMembers, 1);
  const CDataType_StructMember &sm = pdst->dst_pMembers[0];
  EXPECT_STREQ(sm.GetName(), "door_slWidth");
  EXPECT_STREQ(sm.GetLabel(), "Width");
  EXPECT_EQ(sm.sm_slOffset, slBase);
  EXPECT_EQ(sm.sm_ulFlags, SMF_BROWSE);
  EXPECT_EQ(sm.sm_tpType.GetType(), mdtFindTypeByName("SLONG"));
  EXPECT_STREQ(sm.GetHint("min").ConstData(), "10");
  EXPECT_EQ(pdst->dt_pdtfFunctions, scrGetScriptClassFunctions(TRUE));

  ASSERT_EQ(pdst->dst_ctFunctions, 1);
  EXPECT_EQ(pdst->dst_ptpFunctions[0].GetType(), pdf);
  EXPECT_EQ(pdf->df_tpOwner.GetType(), pdst);
  ASSERT_EQ(pdf->df_ctArguments, 1);
  EXPECT_STREQ(pdf->df_pArguments[0].fa_strName.ConstData(), "slHow");
  EXPECT_EQ(pdp->dp_tpPointed.GetType(), pdst);

  ASSERT_EQ(pdst->dst_ctStates, 1);
  EXPECT_EQ(pdst->dst_ptpStates[0].GetType(), pdss);
  EXPECT_EQ(pdss->dss_tpOwner.GetType(), pdst);
  EXPECT_TRUE(pdss->dss_tpBaseState.IsEmpty());
  ASSERT_EQ(pdss->dss_ctLabels, 2);
  EXPECT_STREQ(pdss->dss_pLabels[1].sl_strName.ConstData(), "Knock");
  EXPECT_EQ(pdss->dss_pLabels[0].sl_ulFirst, 20u);
  EXPECT_EQ(pdss->dss_pLabels[1].sl_ulSecond, 5u);
  ASSERT_EQ(pdss->dss_ctVirtualFunctions, 2);
  EXPECT_EQ(pdss->dss_ppmgVirtualFunctions[0], nullptr);

  // The script global is made anew, registered and the module's; the engine global is the engine's own.
  CMetaGlobal *pmgOpen = mdFindGlobal("CDoor::Open");
  ASSERT_NE(pmgOpen, nullptr);
  EXPECT_EQ(pdss->dss_ppmgVirtualFunctions[1], pmgOpen);
  EXPECT_EQ(pmgOpen->mg_iCodePosition, 12);
  EXPECT_EQ(pmgOpen->mg_tpType.GetType(), pdf);
  EXPECT_EQ(pmgOpen->mg_pmodModule, pscm);
  ASSERT_EQ(scm.scm_afnFunctions.Count(), 1);
  EXPECT_EQ(scm.scm_afnFunctions[0], pmgOpen);
  ASSERT_EQ(scm.scm_agnGlobals.Count(), 3);
  EXPECT_EQ(scm.scm_agnGlobals[0].gn_pmgGlobal, mdFindGlobal("scbt_slLevel"));
  EXPECT_EQ(scm.scm_agnGlobals[1].gn_pmgGlobal, nullptr);
  EXPECT_STREQ(scm.scm_agnGlobals[2].gn_strName.ConstData(), "CDoor::Open");
  ASSERT_EQ(scm.scm_atnTypeNames.Count(), 2);
  EXPECT_EQ(scm.scm_atnTypeNames[0].tn_pdtType, pdp);
  EXPECT_STREQ(scm.scm_atnTypeNames[0].tn_strName.ConstData(), "CDoor *");
  EXPECT_EQ(scm.scm_atnTypeNames[1].tn_pdtType, nullptr);

  memDelete(pscm);
  EXPECT_EQ(mdFindGlobal("CDoor::Open"), nullptr);
}

// Each case changes the file or the loader's view, and the read must stop with exactly its log line.
TEST(ScriptModuleBinaryTest, AStaleFileIsRefusedWithItsReason) {
  CVmTestModule tm;
  Bytes aubGood;
  {
    CDoorModule dm;
    aubGood = WriteToBytes(dm.dm_pscm);
  }
  auto replace = [](Bytes &aub, const std::string &strOld, const std::string &strNew) {
    const size_t i = Find(aub, strOld);
    ASSERT_NE(i, std::string::npos) << strOld;
    aub.erase(aub.begin() + ptrdiff_t(i), aub.begin() + ptrdiff_t(i + strOld.size()));
    aub.insert(aub.begin() + ptrdiff_t(i), strNew.begin(), strNew.end());
  };
  struct Case {
    const char *strName;
    BOOL bAllowCompile;
    std::vector<const char *> astrSources; // the definition's list
    std::function<void(Bytes &)> fnChange;
    const char *strLog;
  };
  const Case aCases[] = {
      {"slot width", FALSE, {}, [](Bytes &aub) { aub[Find(aub, "SLOT") + 4] = 4; },
       "Compiling scripts because the binary was made for another slot width (4).\n"},
      {"source count", TRUE, {"Scripts/Door.ssc"}, [](Bytes &) {},
       "Compiling scripts because source file lists are of different size.\n"},
      {"source name", TRUE, {"Scripts/Door.ssc", "Scripts/Hinge.ssc"}, [](Bytes &) {},
       "Compiling scripts because source file lists don't match.\n"},
      {"engine type renamed", FALSE, {}, [&](Bytes &aub) { replace(aub, "CResource", "CResourcX"); },
       "Compiling scripts because type CResourcX is now unknown.\n"},
      {"engine type changed", FALSE, {},
       [](Bytes &aub) { aub[Find(aub, "CResource") + 9 + 4] ^= 0x01; }, // the low byte of its CRC
       "Compiling scripts because the type CResource has changed (CRC different).\n"},
      {"engine global gone", FALSE, {}, [&](Bytes &aub) { replace(aub, "scbt_slLevel", "scbt_slLevez"); },
       "Compiling because scbt_slLevez data instance no longer exists.\n"},
      {"engine global retyped", FALSE, {},
       [&](Bytes &aub) {
         // The stored spelling of the global's type becomes another type's.
         const size_t i = Find(aub, "DTIX", Find(aub, "scbt_slLevel"));
         std::string strNew = std::string("DTNM") + char(5) + char(0) + "FLOAT";
         aub.erase(aub.begin() + ptrdiff_t(i), aub.begin() + ptrdiff_t(i + 8));
         aub.insert(aub.begin() + ptrdiff_t(i), strNew.begin(), strNew.end());
       },
       "Compiling because type of scbt_slLevel data instance has changed.\n"},
  };
  for (const Case &c : aCases) {
    CSwitches sw;
    scc_bAllowCompile = c.bAllowCompile;
    Bytes aub = aubGood;
    c.fnChange(aub);
    CScriptModule *pscm = memNew<CScriptModule>();
    for (const char *strSource : c.astrSources)
      pscm->AddSourceFile(strSource);
    BOOL bRead = TRUE;
    CLogWatch lw;
    EXPECT_NO_THROW(bRead = ReadFromBytes(pscm, aub)) << c.strName;
    EXPECT_FALSE(bRead) << c.strName;
    EXPECT_EQ(lw.Texts(), std::vector<std::string>{c.strLog}) << c.strName;
    EXPECT_FALSE(pscm->scm_bCompiled) << c.strName;
    memDelete(pscm);
    EXPECT_EQ(mdFindGlobal("CDoor::Open"), nullptr) << c.strName;
  }
}

TEST(ScriptModuleBinaryTest, TheSourceListIsCheckedOnlyWhileCompilingIsAllowed) {
  CVmTestModule tm;
  CSwitches sw;
  Bytes aub;
  {
    CDoorModule dm;
    aub = WriteToBytes(dm.dm_pscm);
  }
  scc_bAllowCompile = TRUE;
  CScriptModule *pscm = memNew<CScriptModule>();
  pscm->AddSourceFile("Scripts/Door.ssc");
  pscm->AddSourceFile("Scripts/DoorState.ssc");
  EXPECT_TRUE(ReadFromBytes(pscm, aub)); // the same list passes the check
  memDelete(pscm);

  scc_bAllowCompile = FALSE;
  pscm = memNew<CScriptModule>();
  pscm->AddSourceFile("Scripts/Other.ssc");
  EXPECT_TRUE(ReadFromBytes(pscm, aub));
  ASSERT_EQ(pscm->scm_astrSources.Count(), 2);
  EXPECT_STREQ(pscm->scm_astrSources[0].ConstData(), "Scripts/Door.ssc");
  EXPECT_STREQ(pscm->scm_astrSources[1].ConstData(), "Scripts/DoorState.ssc");
  memDelete(pscm);
}

// A file cut short anywhere, a wrong chunk ID or an absurd count throws; nothing of the half-read module is
// left registered and nothing leaks.
TEST(ScriptModuleBinaryTest, ADamagedFileThrowsAndLeavesNothingBehind) {
  CVmTestModule tm;
  CSwitches sw;
  scc_bAllowCompile = FALSE;
  Bytes aubGood;
  {
    CDoorModule dm;
    aubGood = WriteToBytes(dm.dm_pscm);
  }
  std::vector<Bytes> aaubDamaged;
  for (size_t ct : {size_t(0), size_t(3), size_t(40), aubGood.size() / 2, aubGood.size() - 1})
    aaubDamaged.emplace_back(aubGood.begin(), aubGood.begin() + ptrdiff_t(ct));
  Bytes aubID = aubGood;
  aubID[Find(aubID, "CODE")] = 'X';
  aaubDamaged.push_back(aubID);
  Bytes aubCount = aubGood;
  aubCount[Find(aubCount, "CSTR") + 7] = 0x7F; // a string count near 2^31
  aaubDamaged.push_back(aubCount);
  Bytes aubNumber = aubGood;
  aubNumber[Find(aubNumber, "DTLT") + 8] = 0x55; // a type number outside the file's list
  aaubDamaged.push_back(aubNumber);
  for (size_t i = 0; i < aaubDamaged.size(); i++) {
    CScriptModule *pscm = memNew<CScriptModule>();
    EXPECT_THROW(ReadFromBytes(pscm, aaubDamaged[i]), CException) << i;
    EXPECT_EQ(mdFindGlobal("CDoor::Open"), nullptr) << i;
    EXPECT_EQ(pscm->scm_adtTypes.Count(), 0) << i;
    memDelete(pscm);
  }
}

} // namespace
