// The check of code read from a compiled module file: a module the compiler made, written and read back,
// loads and runs; the same file with one field changed (an opcode, a branch distance, a frame offset, a
// called function, the argument bytes of a call, a state label, a class's base, a slot of a class's virtual
// function table) is refused with a message that names the function and the offset (or the class and the
// slot), and nothing of it is left registered.

#include "engine/script/tests/ScriptCompileFixture.h"
#include "engine/script/tests/VmTestSupport.h"

#include "core/base/Exception.h"
#include "core/io/Stream.h"
#include "engine/script/ScriptModuleBinary.h"
#include "engine/script/ScriptVerifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// The engine class that the tests' script classes extend: an engine object with the data-type and state members
// of script objects, which a handle can name and a deletion deletes through the script class.
class CVfActor : public CObject {
  MD_DECLARE_CLASS(CVfActor)
public:
  CDataType *ena_ulDataType = nullptr;
  INDEX ena_iCurrentState = 0;
};

MD_MODULE("ScriptVerifierTestTypes");
MD_BEGIN_CLASS(CVfActor, CObject, 1, MDO_CREATABLE)
MD_MEMBER(ena_ulDataType, "1")
MD_MEMBER(ena_iCurrentState, "2")
MD_FLAGS(DTF_ADAPTER)
MD_END_CLASS();

namespace {

const char *const g_strProgram = "function SLONG Twice(SLONG x) { return x + x; }\n"
                                 "function SLONG Main() {\n"
                                 "  var SLONG s = 0;\n"
                                 "  for (var SLONG i = 0; i < 4; i = i + 1) { s = s + Twice(i + 1); }\n"
                                 "  return s;\n"
                                 "}\n"
                                 "ver(1) struct CVfBase { var SLONG b_sl; };\n"
                                 "ver(1) struct CVfDoor : CVfBase {\n"
                                 "  var SLONG d_sl;\n"
                                 "  state Closed {\n"
                                 "    {\n"
                                 "      Start:\n"
                                 "      d_sl = 1;\n"
                                 "      yield;\n"
                                 "    }\n"
                                 "  };\n"
                                 "};\n";

// One instruction of a module's code, as the opcode table cuts it.
struct CInsn {
  ULONG i_ulAt;
  UWORD i_uwOpcode;
  std::vector<std::pair<UBYTE, ULONG>> i_aModeAndAt; // each operand's mode and code offset
};

std::vector<CInsn> CutCode(const CScriptModule &scm, ULONG ulFrom, ULONG ulTo) {
  std::vector<CInsn> ain;
  const UBYTE *pub = scm.scm_aubCode.ssa_pElements;
  for (ULONG ulAt = ulFrom; ulAt < ulTo;) {
    CInsn in = {ulAt, 0, {}};
    UWORD uwModes;
    std::memcpy(&in.i_uwOpcode, pub + ulAt, 2);
    std::memcpy(&uwModes, pub + ulAt + 2, 2);
    ULONG ulIP = ulAt + 4;
    for (INDEX i = 0; i < vmGetOperandCount(in.i_uwOpcode); i++) {
      const UBYTE ubMode = UBYTE((uwModes >> (4 * i)) & 15);
      in.i_aModeAndAt.push_back({ubMode, ulIP});
      ulIP += ULONG(vmGetOperandWidth(ubMode));
    }
    ain.push_back(in);
    ulAt = ulIP;
  }
  return ain;
}

ULONG U32At(const Bytes &aub, size_t i) {
  ULONG ul;
  std::memcpy(&ul, &aub[i], 4);
  return ul;
}
void SetU32(Bytes &aub, size_t i, ULONG ul) { std::memcpy(&aub[i], &ul, 4); }

// The compiled program as a file, and where its parts lie in it.
struct CProgramFile {
  Bytes pf_aub;
  size_t pf_iCode = 0; // the first code byte
  size_t pf_iData = 0; // the first constant byte
  ULONG pf_ulDataSize = 0;
  std::vector<CInsn> pf_ainMain; // Main's instructions

  // Appends a constant to the file's data: its data offset.
  ULONG AddConstant(SLONG sl) {
    const ULONG ulOffset = pf_ulDataSize;
    const UBYTE *pub = reinterpret_cast<const UBYTE *>(&sl);
    pf_aub.insert(pf_aub.begin() + std::ptrdiff_t(pf_iData + pf_ulDataSize), pub, pub + 4);
    pf_ulDataSize += 4;
    SetU32(pf_aub, pf_iData - 4, pf_ulDataSize);
    return ulOffset;
  }
  const CInsn &FirstOf(UWORD uwOpcode) const {
    for (const CInsn &in : pf_ainMain)
      if (in.i_uwOpcode == uwOpcode) return in;
    ADD_FAILURE() << "no " << vmGetOpcodeName(uwOpcode) << " in Main";
    return pf_ainMain.front();
  }
  // Points an operand of Main at a new constant.
  void SetConstantOperand(const CInsn &in, size_t iOperand, SLONG sl) {
    const ULONG ulOffset = AddConstant(sl);
    SetU32(pf_aub, pf_iCode + in.i_aModeAndAt[iOperand].second, ulOffset);
  }
  // The value of the constant that an operand names.
  SLONG ConstantOf(const CInsn &in, size_t iOperand) const {
    return SLONG(U32At(pf_aub, pf_iData + U32At(pf_aub, pf_iCode + in.i_aModeAndAt[iOperand].second)));
  }
  // The 8-bit frame or 16-bit object offset of an operand.
  SQUAD OffsetOf(const CInsn &in, size_t iOperand) const {
    const UBYTE *pub = &pf_aub[pf_iCode + in.i_aModeAndAt[iOperand].second];
    if (in.i_aModeAndAt[iOperand].first == OPM_FRAME_S8) return SQUAD(SBYTE(*pub));
    SWORD sw;
    std::memcpy(&sw, pub, 2);
    return SQUAD(sw);
  }
  void SetOffset(const CInsn &in, size_t iOperand, SQUAD sq) {
    UBYTE *pub = &pf_aub[pf_iCode + in.i_aModeAndAt[iOperand].second];
    if (in.i_aModeAndAt[iOperand].first == OPM_FRAME_S8) {
      *pub = UBYTE(SBYTE(sq));
    } else {
      const SWORD sw = SWORD(sq);
      std::memcpy(pub, &sw, 2);
    }
  }
  // The instruction ct places before one of Main's.
  const CInsn &Before(const CInsn &in, size_t ct) const {
    const size_t i = size_t(&in - pf_ainMain.data());
    EXPECT_GE(i, ct);
    return pf_ainMain[i >= ct ? i - ct : 0];
  }
  // Main's instructions of an opcode, in their order.
  std::vector<const CInsn *> AllOf(UWORD uwOpcode) const {
    std::vector<const CInsn *> ain;
    for (const CInsn &in : pf_ainMain)
      if (in.i_uwOpcode == uwOpcode) ain.push_back(&in);
    return ain;
  }
};

// A damage done to a compiled module's bytes, and the refusal it must meet.
struct CCodeDamage {
  const char *strWhat;
  std::function<void(CProgramFile &)> fnDamage;
  std::string strExpected;
};

class ScriptVerifierTest : public CScriptCompileTest {
protected:
  void RegisterOnce() override {
    static const bool s_bDone = [] {
      mdRunRegistrations("ScriptVerifierTestTypes");
      return true;
    }();
    (void)s_bDone;
  }

  // pf_ainMain holds the instructions of the function named.
  CProgramFile CompileAndWrite(const char *strProgram = g_strProgram, const char *strFunction = "Main") {
    CProgramFile pf;
    const std::vector<std::string> astrErrors = CompileFiles({{"Scripts/Verified.ssc", strProgram}});
    EXPECT_TRUE(astrErrors.empty()) << astrErrors.front();
    const CScriptModule &scm = *sct_pscm;
    CStream strm;
    strm.OpenMemory();
    scrWriteModuleBinary(sct_pscm, strm);
    pf.pf_aub.resize(size_t(strm.GetSize()));
    strm.SetPos(0);
    strm.Read(pf.pf_aub.data(), SLONG(pf.pf_aub.size()));
    // The code chunk is the one whose count is the code's size and whose data chunk follows it.
    const ULONG ulCodeSize = ULONG(scm.scm_aubCode.ssa_ctUsed);
    for (size_t i = Find(pf.pf_aub, "CODE"); i != std::string::npos; i = Find(pf.pf_aub, "CODE", i + 1)) {
      if (U32At(pf.pf_aub, i + 4) != ulCodeSize || Find(pf.pf_aub, "CNST", i + 8 + ulCodeSize) != i + 8 + ulCodeSize) continue;
      pf.pf_iCode = i + 8;
    }
    EXPECT_NE(pf.pf_iCode, 0u);
    pf.pf_iData = pf.pf_iCode + ulCodeSize + 8;
    pf.pf_ulDataSize = U32At(pf.pf_aub, pf.pf_iData - 4);
    const CMetaGlobal *pmgMain = mdFindGlobal(strFunction);
    ULONG ulMainEnd = ulCodeSize;
    for (const CMetaGlobal *pmg : scm.scm_afnFunctions) {
      if (pmg->mg_iCodePosition > pmgMain->mg_iCodePosition) ulMainEnd = std::min(ulMainEnd, ULONG(pmg->mg_iCodePosition));
    }
    pf.pf_ainMain = CutCode(scm, ULONG(pmgMain->mg_iCodePosition), ulMainEnd);
    // The compiled module goes, so that the read one registers its names afresh.
    memDelete(sct_pscm);
    sct_pscm = memNew<CScriptModule>();
    return pf;
  }

  // Main's first write of the instruction, its data destination moved onto a constant that strOwner's
  // instruction at ulOwnerAt relies on, is refused.
  void ExpectWriteOverConstantRefused(const CProgramFile &pfOriginal, UWORD uwWrite, ULONG ulBytes, ULONG ulConstant,
                                      const std::string &strOwner, ULONG ulOwnerAt) {
    CProgramFile pf = pfOriginal;
    const CInsn &inWrite = pf.FirstOf(uwWrite);
    ASSERT_EQ(inWrite.i_aModeAndAt[0].first, OPM_DATA);
    SetU32(pf.pf_aub, pf.pf_iCode + inWrite.i_aModeAndAt[0].second, ulConstant);
    CScriptModule *pscmRead = nullptr;
    const std::string strMessage = ReadFile(pf.pf_aub, pscmRead);
    const std::string strExpected = "Script module code is invalid in Main at offset " + std::to_string(inWrite.i_ulAt) +
                                    ": it writes data bytes " + std::to_string(ulConstant) + " to " +
                                    std::to_string(ulConstant + ulBytes) + ", which " + strOwner + " at offset " +
                                    std::to_string(ulOwnerAt) + " relies on as a constant.";
    EXPECT_NE(strMessage.find(strExpected), std::string::npos) << strMessage;
    EXPECT_EQ(pscmRead, nullptr);
    if (pscmRead != nullptr) memDelete(pscmRead);
  }

  // The file as the compiler made it loads.
  void ExpectAccepted(const Bytes &aub) {
    CScriptModule *pscmRead = nullptr;
    EXPECT_EQ(ReadFile(aub, pscmRead), "");
    if (pscmRead != nullptr) memDelete(pscmRead);
  }

  // Each damage done to the file is refused with a message that holds its text.
  template <size_t N> void ExpectEachRefused(const CProgramFile &pfOriginal, const CCodeDamage (&aCases)[N]) {
    for (const CCodeDamage &c : aCases) {
      SCOPED_TRACE(c.strWhat);
      CProgramFile pf = pfOriginal;
      c.fnDamage(pf);
      ExpectRefused(pf.pf_aub, c.strExpected);
    }
  }

  // The file is refused with a message that holds the text.
  void ExpectRefused(const Bytes &aub, const std::string &strExpected) {
    CScriptModule *pscmRead = nullptr;
    const std::string strMessage = ReadFile(aub, pscmRead);
    EXPECT_NE(strMessage.find(strExpected), std::string::npos) << strMessage;
    if (pscmRead != nullptr) memDelete(pscmRead);
  }

  // Reads a file into a fresh module: the message of the refusal, "" when it was accepted.
  std::string ReadFile(const Bytes &aub, CScriptModule *&pscmRead) {
    pscmRead = memNew<CScriptModule>();
    CStream strm;
    strm.OpenMemory();
    strm.Write(aub.data(), SLONG(aub.size()));
    strm.SetPos(0);
    try {
      EXPECT_TRUE(scrReadModuleBinary(pscmRead, strm));
    } catch (const CException &ex) {
      EXPECT_FALSE(pscmRead->scm_bCompiled) << "a refused module is not runnable";
      memDelete(pscmRead);
      pscmRead = nullptr;
      return ex.GetMessage();
    }
    return "";
  }
};

TEST_F(ScriptVerifierTest, DamagedCodeIsRefusedWithItsReasonAndTheOriginalStillRuns) {
  CProgramFile pfOriginal = CompileAndWrite();
  ASSERT_GT(pfOriginal.pf_ainMain.size(), 2u);
  using Case = CCodeDamage;
  const Case aCases[] = {
      {"an opcode past the table",
       [](CProgramFile &pf) {
         const UWORD uw = 999;
         std::memcpy(&pf.pf_aub[pf.pf_iCode + pf.pf_ainMain[1].i_ulAt], &uw, 2);
       },
       "in Main at offset " + std::to_string(pfOriginal.pf_ainMain[1].i_ulAt) +
           ": opcode 999 is not an instruction of the machine."},
      {"a loop's step and branch into the middle of an instruction",
       [](CProgramFile &pf) {
         const CInsn &in = pf.FirstOf(OP_ADD_BRA_LT_LS);
         // Back to the second byte of Main's first instruction.
         const ULONG ulNext = pf.pf_ainMain[&in - pf.pf_ainMain.data() + 1].i_ulAt;
         pf.SetConstantOperand(in, 3, SLONG(pf.pf_ainMain.front().i_ulAt + 1) - SLONG(ulNext));
       },
       "inside an instruction."},
      {"a loop's step and branch past the end of the code",
       [](CProgramFile &pf) { pf.SetConstantOperand(pf.FirstOf(OP_ADD_BRA_LT_LS), 3, 100000); }, "outside the function."},
      {"a branch past the end of the code",
       [](CProgramFile &pf) { pf.SetConstantOperand(pf.FirstOf(OP_BRA_NOT_LT_LS), 2, 100000); }, "outside the function."},
      {"a frame offset past the frame",
       [](CProgramFile &pf) {
         for (const CInsn &in : pf.pf_ainMain) {
           if (in.i_aModeAndAt.empty() || in.i_aModeAndAt[0].first != OPM_FRAME_S8 || in.i_uwOpcode == OP_CALL) continue;
           pf.pf_aub[pf.pf_iCode + in.i_aModeAndAt[0].second] = 120;
           return;
         }
         ADD_FAILURE() << "no frame operand in Main";
       },
       "outside the frame"},
      {"a pushed sum whose operand lies past the frame",
       [](CProgramFile &pf) {
         const CInsn &in = pf.FirstOf(OP_PUSH_ADD_L);
         ASSERT_EQ(in.i_aModeAndAt[0].first, OPM_FRAME_S8);
         pf.pf_aub[pf.pf_iCode + in.i_aModeAndAt[0].second] = 120;
       },
       "outside the frame"},
      {"a call of a missing function",
       [](CProgramFile &pf) { pf.SetConstantOperand(pf.FirstOf(OP_CALL), 1, 99); }, "the call names function 99 of"},
      {"a call that drops the wrong argument size with its result",
       [](CProgramFile &pf) { pf.SetConstantOperand(pf.FirstOf(OP_CALL_EXIT_L), 1, 16); },
       "the call of Twice drops 16 argument bytes, but the function takes 8."},

      {"a state label past the code",
       [](CProgramFile &pf) {
         const size_t iLabels = Find(pf.pf_aub, "LABS");
         ASSERT_NE(iLabels, std::string::npos);
         // The count, then the first label's name (a 16-bit length and its bytes), then its code offset.
         UWORD uwName;
         std::memcpy(&uwName, &pf.pf_aub[iLabels + 8], 2);
         SetU32(pf.pf_aub, iLabels + 10 + uwName, 100000);
       },
       "label 0 points at 100000, not at an instruction of the state."},
      {"a class that is its own base",
       [](CProgramFile &pf) {
         // The record of CVfDoor: its number, then its class part, whose first word is the base's number.
         const size_t iLength = Find(pf.pf_aub, std::string("\x07\0CVfDoor", 9));
         ASSERT_NE(iLength, std::string::npos);
         const size_t iName = iLength + 2;
         const ULONG ulNumber = U32At(pf.pf_aub, iName - 6);
         SetU32(pf.pf_aub, Find(pf.pf_aub, "CLAS", iName) + 4, ulNumber);
       },
       "Script module binary is damaged: type CVfDoor is its own base."},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CProgramFile pf = pfOriginal;
    c.fnDamage(pf);
    CScriptModule *pscm = nullptr;
    const std::string strMessage = ReadFile(pf.pf_aub, pscm);
    EXPECT_NE(strMessage.find(c.strExpected), std::string::npos) << strMessage;
    EXPECT_EQ(mdFindGlobal("Main"), nullptr) << "the refused module's records are gone";
    if (pscm != nullptr) memDelete(pscm);
  }

  CScriptModule *pscm = nullptr;
  ASSERT_EQ(ReadFile(pfOriginal.pf_aub, pscm), "");
  ASSERT_NE(pscm, nullptr);
  EXPECT_EQ(sctRunRecord("Main", {}), 2 + 4 + 6 + 8);
  for (INDEX i = 0; i + 4 <= pscm->scm_aubData.ssa_ctUsed; i += 4) { SLONG sl; std::memcpy(&sl, pscm->scm_aubData.ssa_pElements + i, 4); std::cout << "data[" << i << "]=" << sl << " "; }
  std::cout << "\n";
  for (const CMetaGlobal *pmg : pscm->scm_afnFunctions) if (pmg && pmg->mg_tpType.GetType() && pmg->mg_tpType.GetType()->dt_eKind == DTT_FUNCTION) { auto *f = static_cast<CDataType_Function*>(pmg->mg_tpType.GetType()); std::cout << pmg->mg_idName.ConstData() << "("; for (INDEX i=0;i<f->df_ctArguments;i++) { CDataType *a = f->df_pArguments[i].fa_tpType.GetType(); std::cout << (a? a->GetNameText():"?") << " kind " << (a ? int(a->dt_eKind) : -1); if (a && a->dt_eKind == DTT_POINTER) { CDataType *q = static_cast<CDataType_Pointer*>(a)->dp_tpPointed.GetType(); std::cout << " -> " << (q ? q->GetNameText() : "null") << " kind " << (q ? int(q->dt_eKind) : -1) << " size " << (q ? q->dt_slSize : -9); } std::cout << ","; } std::cout << ")\n"; }
  memDelete(pscm);
}

// Arrays of each element width in the frame, one in a module variable, and one of 12-byte records, which
// takes the check of the index and the element address in two instructions.
const char *const g_strArrays = "var SLONG g_al[4];\n"
                                "ver(1) struct CVfCell { var SLONG c_a; var SLONG c_b; var SLONG c_c; };\n"
                                "function SLONG Main() {\n"
                                "  var SLONG al[4];\n"
                                "  var UBYTE aub[3];\n"
                                "  var DOUBLE ad[2];\n"
                                "  var CVfCell ac[2];\n"
                                "  var SLONG i = 1;\n"
                                "  al[i] = 5;\n"
                                "  aub[i] = 7;\n"
                                "  ad[i] = 2.5;\n"
                                "  ac[i].c_b = 11;\n"
                                "  g_al[3] = 13;\n"
                                "  return al[i] + aub[i] + ac[i].c_b + g_al[3];\n"
                                "}\n";

// The count of an element instruction is what bounds its index, so a count that the array does not hold
// would let an index inside the count reach past the array: refused, as is a count the code could change
// and an element address whose index nothing checked.
TEST_F(ScriptVerifierTest, ArrayCountsBeyondTheirArrayAreRefused) {
  CProgramFile pfOriginal = CompileAndWrite(g_strArrays);
  using Case = CCodeDamage;
  const auto fnNth = [](const CProgramFile &pf, UWORD uwOpcode, size_t iNth) -> const CInsn & {
    for (const CInsn &in : pf.pf_ainMain)
      if (in.i_uwOpcode == uwOpcode && iNth-- == 0) return in;
    ADD_FAILURE() << "too few " << vmGetOpcodeName(uwOpcode) << " in Main";
    return pf.pf_ainMain.front();
  };
  const Case aCases[] = {
      {"a 4-byte store counting 1000 elements of a 4-element frame array",
       [](CProgramFile &pf) { pf.SetConstantOperand(pf.FirstOf(OP_STORE_AT_4), 2, 1000); }, "outside the frame"},
      {"a byte store counting 1000 elements",
       [](CProgramFile &pf) { pf.SetConstantOperand(pf.FirstOf(OP_STORE_AT_1), 2, 1000); }, "outside the frame"},
      {"an 8-byte element address counting 1000 elements",
       [](CProgramFile &pf) { pf.SetConstantOperand(pf.FirstOf(OP_ARRAY_AT_8), 3, 1000); }, "outside the frame"},
      {"a count whose bytes overflow 32 bits",
       [](CProgramFile &pf) { pf.SetConstantOperand(pf.FirstOf(OP_ARRAY_AT_8), 3, 0x20000001); },
       "the count of OP_ARRAY_AT_8 is 536870913 elements of 8 bytes, more than any array holds."},
      {"the module variable's array counting 100000 elements",
       [&](CProgramFile &pf) {
         const CInsn &in = fnNth(pf, OP_STORE_AT_4, 1);
         ASSERT_EQ(in.i_aModeAndAt[0].first, OPM_DATA);
         pf.SetConstantOperand(in, 2, 100000);
       },
       "past the module's "},
      {"a count read from a frame slot instead of a constant",
       [](CProgramFile &pf) {
         const CInsn &in = pf.FirstOf(OP_ARRAY_AT_4);
         ASSERT_EQ(in.i_aModeAndAt[3].first, OPM_DATA);
         // The same operand width: the pointer at frame offset 0.
         UWORD uwModes;
         std::memcpy(&uwModes, &pf.pf_aub[pf.pf_iCode + in.i_ulAt + 2], 2);
         uwModes = UWORD((uwModes & 0x0FFF) | (OPM_FRAME_POINTER_S32 << 12));
         std::memcpy(&pf.pf_aub[pf.pf_iCode + in.i_ulAt + 2], &uwModes, 2);
         SetU32(pf.pf_aub, pf.pf_iCode + in.i_aModeAndAt[3].second, 0);
       },
       "the count of OP_ARRAY_AT_4 is not a constant of the module."},
      {"the check of a record array's index counting 1000 records",
       [](CProgramFile &pf) { pf.SetConstantOperand(pf.FirstOf(OP_ARRAY_CHECK), 0, 1000); }, "outside the frame"},
      {"a byte store into an array laid over the caller's object slot",
       [](CProgramFile &pf) {
         const CInsn &in = pf.FirstOf(OP_STORE_AT_1);
         ASSERT_EQ(in.i_aModeAndAt[0].first, OPM_FRAME_S8);
         pf.pf_aub[pf.pf_iCode + in.i_aModeAndAt[0].second] = UBYTE(SBYTE(VM_FRAME_THIS));
         pf.SetConstantOperand(in, 2, 8);
       },
       "operand 0 writes the frame's link words"},
      {"a record array whose count and record size multiply past 64 signed bits",
       [](CProgramFile &pf) {
         pf.SetConstantOperand(pf.FirstOf(OP_ARRAY_CHECK), 0, -1);
         pf.SetConstantOperand(pf.FirstOf(OP_ARRAY), 2, -1);
       },
       "is 4294967295 elements of 4294967295 bytes, more than any array holds."},
      {"a record's address whose index is not checked",
       [](CProgramFile &pf) {
         // The check becomes an addition of the same operands, which leaves the index as it is.
         const UWORD uwAdd = OP_ADD_L;
         std::memcpy(&pf.pf_aub[pf.pf_iCode + pf.FirstOf(OP_ARRAY_CHECK).i_ulAt], &uwAdd, 2);
       },
       "the index of OP_ARRAY is not checked by an OP_ARRAY_CHECK right before it."},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CProgramFile pf = pfOriginal;
    c.fnDamage(pf);
    CScriptModule *pscm = nullptr;
    const std::string strMessage = ReadFile(pf.pf_aub, pscm);
    EXPECT_NE(strMessage.find(c.strExpected), std::string::npos) << strMessage;
    EXPECT_NE(strMessage.find("Script module code is invalid in Main at offset "), std::string::npos) << strMessage;
    if (pscm != nullptr) memDelete(pscm);
  }

  // The counts the compiler wrote are those of the arrays.
  CScriptModule *pscm = nullptr;
  ASSERT_EQ(ReadFile(pfOriginal.pf_aub, pscm), "");
  ASSERT_NE(pscm, nullptr);
  EXPECT_EQ(sctRunRecord("Main", {}), 5 + 7 + 11 + 13);
  for (INDEX i = 0; i + 4 <= pscm->scm_aubData.ssa_ctUsed; i += 4) { SLONG sl; std::memcpy(&sl, pscm->scm_aubData.ssa_pElements + i, 4); std::cout << "data[" << i << "]=" << sl << " "; }
  std::cout << "\n";
  for (const CMetaGlobal *pmg : pscm->scm_afnFunctions) if (pmg && pmg->mg_tpType.GetType() && pmg->mg_tpType.GetType()->dt_eKind == DTT_FUNCTION) { auto *f = static_cast<CDataType_Function*>(pmg->mg_tpType.GetType()); std::cout << pmg->mg_idName.ConstData() << "("; for (INDEX i=0;i<f->df_ctArguments;i++) { CDataType *a = f->df_pArguments[i].fa_tpType.GetType(); std::cout << (a? a->GetNameText():"?") << " kind " << (a ? int(a->dt_eKind) : -1); if (a && a->dt_eKind == DTT_POINTER) { CDataType *q = static_cast<CDataType_Pointer*>(a)->dp_tpPointed.GetType(); std::cout << " -> " << (q ? q->GetNameText() : "null") << " kind " << (q ? int(q->dt_eKind) : -1) << " size " << (q ? q->dt_slSize : -9); } std::cout << ","; } std::cout << ")\n"; }
  memDelete(pscm);
}

// An address that the code reads from its frame must be one the machine wrote there: a value of another type
// written over its slot, or an address written one byte off, would turn the code's own numbers into one.
TEST_F(ScriptVerifierTest, NumbersWrittenOverAnAddressInTheFrameAreRefused) {
  CProgramFile pfOriginal = CompileAndWrite(g_strArrays);
  const auto fnFrameByte = [](CProgramFile &pf, const CInsn &in, size_t iOperand) -> UBYTE & {
    EXPECT_EQ(in.i_aModeAndAt[iOperand].first, OPM_FRAME_S8);
    return pf.pf_aub[pf.pf_iCode + in.i_aModeAndAt[iOperand].second];
  };
  struct Case {
    const char *strWhat;
    std::function<void(CProgramFile &)> fnDamage;
  };
  const Case aCases[] = {
      {"an element address written one byte past its slot",
       [&](CProgramFile &pf) { fnFrameByte(pf, pf.FirstOf(OP_ARRAY_AT_8), 0)++; }},
      {"a number moved into the slot of an element address",
       [&](CProgramFile &pf) {
         fnFrameByte(pf, pf.FirstOf(OP_MOV_L2L), 0) = fnFrameByte(pf, pf.FirstOf(OP_ARRAY_AT_8), 0);
       }},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CProgramFile pf = pfOriginal;
    c.fnDamage(pf);
    ExpectRefused(pf.pf_aub, "over a pointer at frame offset ");
  }
}

// A call that passes a pointer, a string and a number, a pointer copied from one local to another and moved
// to a member, a string local, and a virtual call on a local object.
const char *const g_strObjectWords = "ver(1) struct CVfPoint {\n"
                                     "  var SLONG p_x;\n"
                                     "  var SLONG p_y;\n"
                                     "  function SLONG Y() { return p_y; }\n"
                                     "};\n"
                                     "function SLONG Get(CVfPoint *p, CString s, SLONG k) { return p->p_y + k; }\n"
                                     "function SLONG Main() {\n"
                                     "  var CVfPoint pt;\n"
                                     "  pt.p_y = 5;\n"
                                     "  var CVfPoint *pp = &pt;\n"
                                     "  var CVfPoint *pq = pp;\n"
                                     "  var SLONG n = 7;\n"
                                     "  var CString s = \"ab\";\n"
                                     "  var SLONG r = pq->p_x;\n"
                                     "  return Get(pq, s, n) + r + pt.Y();\n"
                                     "}\n";

// What the code reads as a pointer, a string or an identifier is a value of that kind that the machine made:
// a number pushed for a pointer or string parameter, written over a string local, or copied into a pointer
// local, or taken as the object of a virtual call, would let a damaged file name any address; so would an
// offset added to a pointer that leaves its object, a call's drop of more than it pushed (the pushes after it
// would write over the frame's words), and the this slot of a function that runs on no object (the address of
// its caller's this slot) taken as a pointer.
TEST_F(ScriptVerifierTest, AddressesMadeOfNumbersAreRefused) {
  CProgramFile pfOriginal = CompileAndWrite(g_strObjectWords);
  const auto fnFrameByte = [](CProgramFile &pf, const CInsn &in, size_t iOperand) -> UBYTE & {
    EXPECT_EQ(in.i_aModeAndAt[iOperand].first, OPM_FRAME_S8);
    return pf.pf_aub[pf.pf_iCode + in.i_aModeAndAt[iOperand].second];
  };
  // The frame byte of n: the operand that pushes it.
  const auto fnNumber = [&](CProgramFile &pf) -> UBYTE {
    for (const CInsn &in : pf.pf_ainMain)
      if (in.i_uwOpcode == OP_PUSH_L || in.i_uwOpcode == OP_PUSH2_L) return fnFrameByte(pf, in, 0);
    ADD_FAILURE() << "no push of n in Main";
    return 0;
  };
  using Case = CCodeDamage;
  const Case aCases[] = {
      {"the pointer argument pushed from a number",
       [&](CProgramFile &pf) { fnFrameByte(pf, pf.FirstOf(OP_PUSH_N), 0) = fnNumber(pf); },
       "a number at frame bytes"},
      {"the string argument pushed as a number",
       [](CProgramFile &pf) {
         const UWORD uwPush = OP_PUSH_L;
         std::memcpy(&pf.pf_aub[pf.pf_iCode + pf.FirstOf(OP_PUSH_S).i_ulAt], &uwPush, 2);
       },
       "the call of Get takes a string at frame offset -48, but OP_PUSH_L at offset "},
      {"a number written over the string local",
       [&](CProgramFile &pf) {
         // The last 4-byte move of Main is n = 7.
         const CInsn *pin = nullptr;
         for (const CInsn &in : pf.pf_ainMain)
           if (in.i_uwOpcode == OP_MOV_L2L) pin = &in;
         ASSERT_NE(pin, nullptr);
         fnFrameByte(pf, *pin, 0) = fnFrameByte(pf, pf.FirstOf(OP_MOV_S), 0);
       },
       "a number at frame bytes"},
      {"a number copied into the pointer local",
       [&](CProgramFile &pf) { fnFrameByte(pf, pf.FirstOf(OP_MOVN), 1) = fnNumber(pf); }, "a number at frame bytes"},
      {"a virtual call (the destruction of pt) on a number in the frame",
       [&](CProgramFile &pf) {
         for (const CInsn &in : pf.pf_ainMain) {
           if (in.i_uwOpcode != OP_CALL_VIRTUAL || in.i_aModeAndAt[0].first != OPM_FRAME_S8) continue;
           fnFrameByte(pf, in, 0) = fnNumber(pf);
           return;
         }
         ADD_FAILURE() << "no virtual call on a frame object in Main";
       },
       // The destructor writes the object as its class lays it out over n and the string local behind it: its
       // class pointer over n, its numbers over the string.
       "over a string at frame offset "},
      {"the drop after a virtual call taking more than was pushed, into the frame's words",
       [&](CProgramFile &pf) {
         for (size_t i = 0; i + 1 < pf.pf_ainMain.size(); i++) {
           const CInsn &in = pf.pf_ainMain[i];
           if (in.i_uwOpcode != OP_CALL_VIRTUAL || in.i_aModeAndAt[0].first != OPM_FRAME_S8) continue;
           ASSERT_EQ(pf.pf_ainMain[i + 1].i_uwOpcode, OP_CALL_EXIT);
           pf.SetConstantOperand(pf.pf_ainMain[i + 1], 0, 64);
           return;
         }
         ADD_FAILURE() << "no virtual call on a frame object in Main";
       },
       "takes 64 bytes off the stack after it, more than the 0 pushed for it."},
      {"the this slot of a function that runs on no object copied as a pointer",
       [&](CProgramFile &pf) { fnFrameByte(pf, pf.FirstOf(OP_MOVN), 1) = UBYTE(SBYTE(VM_FRAME_THIS)); },
       "it takes a pointer from the this slot, but the function runs on no object."},
      {"a pointer moved far past its object",
       [](CProgramFile &pf) { pf.SetConstantOperand(pf.FirstOf(OP_ADD_L2PTR), 2, 100000); },
       "OP_ADD_L2PTR moves a pointer by 100000 bytes, outside the "},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CProgramFile pf = pfOriginal;
    c.fnDamage(pf);
    CScriptModule *pscm = nullptr;
    const std::string strMessage = ReadFile(pf.pf_aub, pscm);
    EXPECT_NE(strMessage.find("Script module code is invalid in Main at offset "), std::string::npos) << strMessage;
    EXPECT_NE(strMessage.find(c.strExpected), std::string::npos) << strMessage;
    if (pscm != nullptr) memDelete(pscm);
  }

  CScriptModule *pscm = nullptr;
  ASSERT_EQ(ReadFile(pfOriginal.pf_aub, pscm), "");
  ASSERT_NE(pscm, nullptr);
  EXPECT_EQ(sctRunRecord("Main", {}), 5 + 7 + 0 + 5);
  for (INDEX i = 0; i + 4 <= pscm->scm_aubData.ssa_ctUsed; i += 4) { SLONG sl; std::memcpy(&sl, pscm->scm_aubData.ssa_pElements + i, 4); std::cout << "data[" << i << "]=" << sl << " "; }
  std::cout << "\n";
  for (const CMetaGlobal *pmg : pscm->scm_afnFunctions) if (pmg && pmg->mg_tpType.GetType() && pmg->mg_tpType.GetType()->dt_eKind == DTT_FUNCTION) { auto *f = static_cast<CDataType_Function*>(pmg->mg_tpType.GetType()); std::cout << pmg->mg_idName.ConstData() << "("; for (INDEX i=0;i<f->df_ctArguments;i++) { CDataType *a = f->df_pArguments[i].fa_tpType.GetType(); std::cout << (a? a->GetNameText():"?") << " kind " << (a ? int(a->dt_eKind) : -1); if (a && a->dt_eKind == DTT_POINTER) { CDataType *q = static_cast<CDataType_Pointer*>(a)->dp_tpPointed.GetType(); std::cout << " -> " << (q ? q->GetNameText() : "null") << " kind " << (q ? int(q->dt_eKind) : -1) << " size " << (q ? q->dt_slSize : -9); } std::cout << ","; } std::cout << ")\n"; }
  memDelete(pscm);
}

// A class with a string member and a member function that writes its members.
const char *const g_strMembers = "ver(1) struct CVfHolder {\n"
                                 "  var SLONG h_sl;\n"
                                 "  var CString h_str;\n"
                                 "  function SLONG Set() { h_sl = 3; h_str = \"x\"; return h_sl; }\n"
                                 "};\n"
                                 "function SLONG Main() { var CVfHolder h; return h.Set(); }\n";

// The object a function runs on holds what its class says: a number written over the object's class pointer
// or over a string member, or a string written across a number member, would make a pointer or a string out
// of the code's own numbers.
TEST_F(ScriptVerifierTest, NumbersInTheObjectsPointersAndStringsAreRefused) {
  CProgramFile pfOriginal = CompileAndWrite(g_strMembers, "CVfHolder::Set");
  // The object offset of an operand, and its change.
  const auto fnObjectOffset = [](const CProgramFile &pf, const CInsn &in, size_t iOperand) {
    EXPECT_EQ(in.i_aModeAndAt[iOperand].first, OPM_THIS);
    SWORD sw;
    std::memcpy(&sw, &pf.pf_aub[pf.pf_iCode + in.i_aModeAndAt[iOperand].second], 2);
    return sw;
  };
  const auto fnSetObjectOffset = [](CProgramFile &pf, const CInsn &in, size_t iOperand, SWORD sw) {
    std::memcpy(&pf.pf_aub[pf.pf_iCode + in.i_aModeAndAt[iOperand].second], &sw, 2);
  };
  using Case = CCodeDamage;
  const Case aCases[] = {
      {"a number written over the object's class",
       [&](CProgramFile &pf) { fnSetObjectOffset(pf, pf.FirstOf(OP_MOV_L2L), 0, 0); },
       "it writes a number at object bytes 0 to 4 over a class pointer that the class CVfHolder holds at object offset 0."},
      {"a number written over the string member",
       [&](CProgramFile &pf) {
         fnSetObjectOffset(pf, pf.FirstOf(OP_MOV_L2L), 0, fnObjectOffset(pf, pf.FirstOf(OP_MOV_S), 0));
       },
       "over a string that the class CVfHolder holds at object offset "},
      {"the number member assigned as a string",
       [&](CProgramFile &pf) {
         // At the string's alignment, which the number member's offset need not be.
         fnSetObjectOffset(pf, pf.FirstOf(OP_MOV_S), 0, SWORD(fnObjectOffset(pf, pf.FirstOf(OP_MOV_L2L), 0) & ~7));
       },
       // The assignment reads the old string there first.
       "it takes a string from object offset "},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CProgramFile pf = pfOriginal;
    c.fnDamage(pf);
    CScriptModule *pscm = nullptr;
    const std::string strMessage = ReadFile(pf.pf_aub, pscm);
    EXPECT_NE(strMessage.find("Script module code is invalid in CVfHolder::Set at offset "), std::string::npos)
        << strMessage;
    EXPECT_NE(strMessage.find(c.strExpected), std::string::npos) << strMessage;
    if (pscm != nullptr) memDelete(pscm);
  }

  CScriptModule *pscm = nullptr;
  ASSERT_EQ(ReadFile(pfOriginal.pf_aub, pscm), "");
  ASSERT_NE(pscm, nullptr);
  EXPECT_EQ(sctRunRecord("Main", {}), 3);
  for (INDEX i = 0; i + 4 <= pscm->scm_aubData.ssa_ctUsed; i += 4) { SLONG sl; std::memcpy(&sl, pscm->scm_aubData.ssa_pElements + i, 4); std::cout << "data[" << i << "]=" << sl << " "; }
  std::cout << "\n";
  for (const CMetaGlobal *pmg : pscm->scm_afnFunctions) if (pmg && pmg->mg_tpType.GetType() && pmg->mg_tpType.GetType()->dt_eKind == DTT_FUNCTION) { auto *f = static_cast<CDataType_Function*>(pmg->mg_tpType.GetType()); std::cout << pmg->mg_idName.ConstData() << "("; for (INDEX i=0;i<f->df_ctArguments;i++) { CDataType *a = f->df_pArguments[i].fa_tpType.GetType(); std::cout << (a? a->GetNameText():"?") << " kind " << (a ? int(a->dt_eKind) : -1); if (a && a->dt_eKind == DTT_POINTER) { CDataType *q = static_cast<CDataType_Pointer*>(a)->dp_tpPointed.GetType(); std::cout << " -> " << (q ? q->GetNameText() : "null") << " kind " << (q ? int(q->dt_eKind) : -1) << " size " << (q ? q->dt_slSize : -9); } std::cout << ","; } std::cout << ")\n"; }
  memDelete(pscm);
}

// An engine global holds what its type says: a number written over an engine string would be freed as one.
TEST_F(ScriptVerifierTest, ANumberWrittenOverAnEngineStringIsRefused) {
  CProgramFile pf = CompileAndWrite("function SLONG Main() { mmt_strTrackString = mmt_strTrackString; return 1; }\n");
  // The string's copy becomes an 8-byte number's.
  const UWORD uwMove = OP_MOV_D2D;
  std::memcpy(&pf.pf_aub[pf.pf_iCode + pf.FirstOf(OP_MOV_S).i_ulAt], &uwMove, 2);
  CScriptModule *pscm = nullptr;
  const std::string strMessage = ReadFile(pf.pf_aub, pscm);
  EXPECT_NE(strMessage.find("it writes a number at global bytes 0 to 8 over a string that the global "
                            "mmt_strTrackString holds at global offset 0."),
            std::string::npos)
      << strMessage;
  if (pscm != nullptr) memDelete(pscm);
}

// An array behind a pointer parameter lies in the object the parameter's type gives: a count that reaches
// past it is refused, though the module has a type as large (which bounds arrays behind other pointers).
TEST_F(ScriptVerifierTest, AnArrayBehindAPointerParameterStaysInsideItsObject) {
  CProgramFile pf = CompileAndWrite("ver(1) struct CVfBig { var SLONG b_al[1000]; };\n"
                                    "ver(1) struct CVfRow { var SLONG r_x; var SLONG r_al[5]; };\n"
                                    "function SLONG Fill(CVfRow *p, SLONG i) { p->r_al[i] = 3; return p->r_al[i]; }\n"
                                    "function SLONG Main() { var CVfRow r; return Fill(&r, 2); }\n",
                                    "Fill");
  const CInsn &inStore = pf.FirstOf(OP_STORE_AT_4);
  ASSERT_TRUE(inStore.i_aModeAndAt[0].first == OPM_FRAME_POINTER || inStore.i_aModeAndAt[0].first == OPM_FRAME_POINTER_S32);
  pf.SetConstantOperand(inStore, 2, 900);
  CScriptModule *pscm = nullptr;
  const std::string strMessage = ReadFile(pf.pf_aub, pscm);
  EXPECT_NE(strMessage.find("Script module code is invalid in Fill at offset " + std::to_string(inStore.i_ulAt) +
                            ": operand 0 reaches 3600 bytes through the pointer at frame offset "),
            std::string::npos)
      << strMessage;
  if (pscm != nullptr) memDelete(pscm);
}

// What a pointer parameter points at holds what its type says, also through the pointer moved to a member:
// a number written over the type's pointer member would be followed by the next use of the member.
TEST_F(ScriptVerifierTest, ANumberWrittenThroughAPointerParameterOverAPointerMemberIsRefused) {
  CProgramFile pf = CompileAndWrite("ver(1) struct CVfLink { var SLONG l_sl; var CVfLink *l_pNext; };\n"
                                    "function SLONG Set(CVfLink *p) { p->l_sl = 4; return p->l_sl; }\n"
                                    "function SLONG Main() { var CVfLink l; return Set(&l); }\n",
                                    "Set");
  // The member the pointer is moved to: the next one, the pointer.
  const CInsn &inMove = pf.FirstOf(OP_ADD_L2PTR);
  const SLONG slMember = SLONG(U32At(pf.pf_aub, pf.pf_iData + U32At(pf.pf_aub, pf.pf_iCode + inMove.i_aModeAndAt[2].second)));
  pf.SetConstantOperand(inMove, 2, slMember + 4);
  CScriptModule *pscm = nullptr;
  const std::string strMessage = ReadFile(pf.pf_aub, pscm);
  EXPECT_NE(strMessage.find("Script module code is invalid in Set at offset "), std::string::npos) << strMessage;
  EXPECT_NE(strMessage.find("it writes a number at object bytes " + std::to_string(slMember + 4) + " to " +
                            std::to_string(slMember + 8) + " over a pointer that the type CVfLink holds at object offset " +
                            std::to_string(slMember + 4) + "."),
            std::string::npos)
      << strMessage;
  if (pscm != nullptr) memDelete(pscm);
}

// An element address of an array of the frame reaches any element: what is written through it is held to
// what every element holds, so a double written through the address of a string element is refused.
TEST_F(ScriptVerifierTest, ANumberWrittenThroughAnElementAddressOverAStringIsRefused) {
  CProgramFile pf = CompileAndWrite("function SLONG Main() {\n"
                                    "  var CString as[2];\n"
                                    "  var DOUBLE ad[2];\n"
                                    "  var SLONG i = 1;\n"
                                    "  as[i] = \"q\";\n"
                                    "  ad[i] = 2.5;\n"
                                    "  return i;\n"
                                    "}\n");
  std::vector<const CInsn *> apin;
  for (const CInsn &in : pf.pf_ainMain)
    if (in.i_uwOpcode == OP_ARRAY_AT_8) apin.push_back(&in);
  ASSERT_EQ(apin.size(), 2u);
  ASSERT_EQ(apin[0]->i_aModeAndAt[1].first, OPM_FRAME_S8);
  ASSERT_EQ(apin[1]->i_aModeAndAt[1].first, OPM_FRAME_S8);
  // The double's element address taken in the string array.
  pf.pf_aub[pf.pf_iCode + apin[1]->i_aModeAndAt[1].second] = pf.pf_aub[pf.pf_iCode + apin[0]->i_aModeAndAt[1].second];
  CScriptModule *pscm = nullptr;
  const std::string strMessage = ReadFile(pf.pf_aub, pscm);
  EXPECT_NE(strMessage.find("Script module code is invalid in Main at offset "), std::string::npos) << strMessage;
  EXPECT_NE(strMessage.find(": it writes a number at frame bytes "), std::string::npos) << strMessage;
  EXPECT_NE(strMessage.find(" over a string at frame offset "), std::string::npos) << strMessage;
  if (pscm != nullptr) memDelete(pscm);
}

// An operand whose address the code computes from its frame: the index that OP_ARRAY_CHECK checked read
// through the pointer that the OP_LADDR before OP_ARRAY writes (OP_ARRAY would use another index than the
// one checked), and an operand whose frame offset is a number in the frame. The pad puts the frame words past
// the byte offsets, so that a frame operand and one through a pointer have the same two bytes.
TEST_F(ScriptVerifierTest, OperandsWhoseAddressTheCodeChangesAreRefused) {
  CProgramFile pfOriginal = CompileAndWrite("ver(1) struct CVfCell { var SLONG c_a; var SLONG c_b; var SLONG c_c; };\n"
                                            "function SLONG Main() {\n"
                                            "  var SLONG pad[40];\n"
                                            "  var CVfCell ac[2];\n"
                                            "  var SLONG i = 1;\n"
                                            "  ac[i].c_b = 11;\n"
                                            "  return ac[i].c_b;\n"
                                            "}\n");
  const auto fnSetMode = [](CProgramFile &pf, const CInsn &in, size_t iOperand, UBYTE ubMode) {
    ASSERT_EQ(in.i_aModeAndAt[iOperand].first, OPM_FRAME_S16);
    UWORD uwModes;
    std::memcpy(&uwModes, &pf.pf_aub[pf.pf_iCode + in.i_ulAt + 2], 2);
    uwModes = UWORD((uwModes & ~(15 << (4 * iOperand))) | (ubMode << (4 * iOperand)));
    std::memcpy(&pf.pf_aub[pf.pf_iCode + in.i_ulAt + 2], &uwModes, 2);
  };
  using Case = CCodeDamage;
  const Case aCases[] = {
      {"the checked index read through the pointer that the array's address overwrites",
       [&](CProgramFile &pf) {
         const CInsn &inCheck = pf.FirstOf(OP_ARRAY_CHECK);
         const CInsn &inAddress = pf.FirstOf(OP_LADDR);
         const CInsn &inArray = pf.FirstOf(OP_ARRAY);
         ASSERT_EQ(inAddress.i_aModeAndAt[0].first, OPM_FRAME_S16);
         SWORD swPointer;
         std::memcpy(&swPointer, &pf.pf_aub[pf.pf_iCode + inAddress.i_aModeAndAt[0].second], 2);
         for (const auto &[pin, iOperand] : {std::pair{&inCheck, 1}, {&inCheck, 2}, {&inArray, 1}}) {
           fnSetMode(pf, *pin, size_t(iOperand), OPM_FRAME_POINTER);
           std::memcpy(&pf.pf_aub[pf.pf_iCode + pin->i_aModeAndAt[size_t(iOperand)].second], &swPointer, 2);
         }
       },
       "the address of the array is written over the checked index."},
      {"the index read through a frame-relative operand",
       [&](CProgramFile &pf) {
         // The same operand everywhere the index is read, as the check of the index wants it.
         fnSetMode(pf, pf.FirstOf(OP_ARRAY_CHECK), 1, OPM_FRAME_RELATIVE);
         fnSetMode(pf, pf.FirstOf(OP_ARRAY_CHECK), 2, OPM_FRAME_RELATIVE);
         fnSetMode(pf, pf.FirstOf(OP_ARRAY), 1, OPM_FRAME_RELATIVE);
       },
       "operand 1 is frame-relative, which may reach any byte of the stack."},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CProgramFile pf = pfOriginal;
    c.fnDamage(pf);
    CScriptModule *pscm = nullptr;
    const std::string strMessage = ReadFile(pf.pf_aub, pscm);
    EXPECT_NE(strMessage.find("Script module code is invalid in Main at offset "), std::string::npos) << strMessage;
    EXPECT_NE(strMessage.find(c.strExpected), std::string::npos) << strMessage;
    if (pscm != nullptr) memDelete(pscm);
  }
}

// Every function and state that the compiler makes passes the check (the compile fixture checks each module
// it compiles too); one made by hand that runs on into the next function does not.
TEST_F(ScriptVerifierTest, ATypeDeclaredTwiceIsRefusedBeforeTheModuleCouldFreeItTwice) {
  CProgramFile pf = CompileAndWrite();
  // The declared types' chunk: its count, then each type's slot among the used types. The first slot is
  // listed once more at the end. The chunk follows the constants, the strings and the identifiers.
  const size_t iChunk = Find(pf.pf_aub, "DTTY", Find(pf.pf_aub, "CIDS", pf.pf_iData + pf.pf_ulDataSize));
  ASSERT_NE(iChunk, std::string::npos);
  const ULONG ctDeclared = U32At(pf.pf_aub, iChunk + 4);
  ASSERT_GE(ctDeclared, 2u) << "the program declares CVfBase and CVfDoor";
  const Bytes aubFirst(pf.pf_aub.begin() + std::ptrdiff_t(iChunk + 8), pf.pf_aub.begin() + std::ptrdiff_t(iChunk + 12));
  pf.pf_aub.insert(pf.pf_aub.begin() + std::ptrdiff_t(iChunk + 8 + 4 * ctDeclared), aubFirst.begin(), aubFirst.end());
  SetU32(pf.pf_aub, iChunk + 4, ctDeclared + 1);
  CScriptModule *pscmRead = nullptr;
  const std::string strError = ReadFile(pf.pf_aub, pscmRead);
  EXPECT_NE(strError.find("Script module binary is damaged: type "), std::string::npos) << strError;
  EXPECT_NE(strError.find(" is declared twice."), std::string::npos) << strError;
  EXPECT_EQ(pscmRead, nullptr);
  if (pscmRead != nullptr) memDelete(pscmRead);
}

// Code may end in either return, not in a move.
TEST(ScriptVerifierEndTest, CodeEndsInAReturnOrAReturnWithItsValue) {
  struct Case {
    UWORD uwLast;
    bool bAccepted;
  };
  const Case aCases[] = {{OP_RET, true}, {OP_RET_L, true}, {OP_MOV_L2L, false}};
  for (const Case &c : aCases) {
    SCOPED_TRACE(vmGetOpcodeName(c.uwLast));
    CVmTestModule tm;
    // The module's entry code only: a data word and the last instruction.
    tm.Emit(OP_MOV_L2L, {KL(0), KL(1)});
    if (c.uwLast == OP_RET) tm.Emit(OP_RET, {});
    else tm.Emit(c.uwLast, {KL(0), KL(2)});
    bool bAccepted = true;
    try {
      scrVerifyModuleCode(*tm.tm_pscm);
    } catch (const CException &ex) {
      bAccepted = false;
      EXPECT_NE(std::string(ex.GetMessage()).find("runs on past the end"), std::string::npos) << ex.GetMessage();
    }
    EXPECT_EQ(bAccepted, c.bAccepted);
  }
}

// An engine call runs the address of the global it names: a variable's address would run its bytes as code.
TEST(ScriptVerifierEndTest, AnEngineCallOfAVariableIsRefused) {
  CVmTestModule tm;
  static SLONG s_slVariable = 0;
  CMetaGlobal *pmgVariable = memNew<CMetaGlobal>("vf_slVariable", &s_slVariable, -1,
                                                 CTypePtr(mdtFindTypeByName("SLONG")), nullptr, 0, "");
  tm.tm_pscm->scm_agnGlobals.Push({"vf_slVariable", pmgVariable});
  const ULONG ulCall = tm.Emit(OP_CALL_EXTERN, {F(0), KL(0)});
  tm.Emit(OP_RET, {});
  try {
    scrVerifyModuleCode(*tm.tm_pscm);
    ADD_FAILURE() << "accepted";
  } catch (const CException &ex) {
    EXPECT_NE(std::string(ex.GetMessage())
                  .find("at offset " + std::to_string(ulCall) +
                        ": the call names the global vf_slVariable, which is no function."),
              std::string::npos)
        << ex.GetMessage();
  }
  tm.tm_pscm->scm_agnGlobals.Clear();
  memDelete(pmgVariable);
}

TEST_F(ScriptVerifierTest, CodeThatRunsOnPastItsFunctionIsRefused) {
  ASSERT_TRUE(CompileFiles({{"Scripts/Verified.ssc", g_strProgram}}).empty());
  EXPECT_NO_THROW(scrVerifyModuleCode(*sct_pscm));
  // Main's closing return becomes a no-operation: Main would run into the next function's entry.
  const CMetaGlobal *pmgMain = mdFindGlobal("Main");
  ULONG ulEnd = ULONG(sct_pscm->scm_aubCode.ssa_ctUsed);
  for (const CMetaGlobal *pmg : sct_pscm->scm_afnFunctions)
    if (pmg->mg_iCodePosition > pmgMain->mg_iCodePosition) ulEnd = std::min(ulEnd, ULONG(pmg->mg_iCodePosition));
  const std::vector<CInsn> ain = CutCode(*sct_pscm, ULONG(pmgMain->mg_iCodePosition), ulEnd);
  ASSERT_EQ(ain.back().i_uwOpcode, OP_RET);
  const UWORD uwBreak = OP_BREAK;
  std::memcpy(sct_pscm->scm_aubCode.ssa_pElements + ain.back().i_ulAt, &uwBreak, 2);
  try {
    scrVerifyModuleCode(*sct_pscm);
    ADD_FAILURE() << "accepted";
  } catch (const CException &ex) {
    EXPECT_STREQ(ex.GetMessage(),
                 ("Script module code is invalid in Main at offset " + std::to_string(ain.back().i_ulAt) +
                  ": the last instruction (OP_BREAK) runs on past the end of the function.")
                     .c_str());
  }
}

} // namespace

// A module's pointers live in its data, where no instruction may write other bytes over them: the copy of p2
// into p1 (a counted copy of bytes) is refused once a later instruction reads p1 as a pointer word; the
// module as the compiler made it (which reads no data word as a pointer) is not.
TEST_F(ScriptVerifierTest, BytesWrittenOverAPointerWordOfTheModulesDataAreRefused) {
  const char *strProgram = "ver(1) struct CVfThing { var SLONG t; };\n"
                           "var CVfThing *p1;\n"
                           "var CVfThing *p2;\n"
                           "var SLONG n;\n"
                           "function SLONG Main() { p1 = p2; n = 7; return n; }\n";
  const CProgramFile pfOriginal = CompileAndWrite(strProgram);
  ExpectAccepted(pfOriginal.pf_aub);
  // n = 7 becomes the counted-pointer move n = p1 (the same operands: d and a in the data).
  CProgramFile pf = pfOriginal;
  const CInsn &inCopy = pf.FirstOf(OP_MOVN);
  const CInsn &inMove = pf.FirstOf(OP_MOV_L2L);
  ASSERT_EQ(inCopy.i_aModeAndAt[0].first, OPM_DATA);
  ASSERT_EQ(inMove.i_aModeAndAt[1].first, OPM_DATA);
  const ULONG ulP1 = U32At(pf.pf_aub, pf.pf_iCode + inCopy.i_aModeAndAt[0].second);
  const UWORD uwMove = OP_MOV_L2SP;
  std::memcpy(&pf.pf_aub[pf.pf_iCode + inMove.i_ulAt], &uwMove, 2);
  SetU32(pf.pf_aub, pf.pf_iCode + inMove.i_aModeAndAt[1].second, ulP1);
  CScriptModule *pscmRead = nullptr;
  const std::string strMessage = ReadFile(pf.pf_aub, pscmRead);
  const std::string strExpected = "in Main at offset " + std::to_string(inCopy.i_ulAt) + ": it writes data bytes " +
                                  std::to_string(ulP1) + " to " + std::to_string(ulP1 + 8) + ", which Main at offset " +
                                  std::to_string(inMove.i_ulAt) + " reads as an object word.";
  EXPECT_NE(strMessage.find(strExpected), std::string::npos) << strMessage;
  if (pscmRead != nullptr) memDelete(pscmRead);
}

// The machine reads a function's frame size from the module's data at every entry, as the check read it: a
// write of the data word by any code would leave the function's locals unzeroed, the pointers among them
// whatever the stack held. Main's writes of the module's variables, pointed at the frame size of Twice, are
// refused; the module as the compiler made it (whose writes touch no constant) is not.
TEST_F(ScriptVerifierTest, AWriteOverAnotherFunctionsFrameSizeIsRefused) {
  const char *strProgram = "ver(1) struct CVfThing { var SLONG t; };\n"
                           "var CVfThing *p1;\n"
                           "var CVfThing *p2;\n"
                           "var SLONG n;\n"
                           "function SLONG Twice(SLONG x) { var CVfThing *p = p2; var SLONG y = x + x; return y; }\n"
                           "function SLONG Main() { p1 = p2; n = 7; return Twice(n); }\n";
  const CProgramFile pfOriginal = CompileAndWrite(strProgram);
  const CProgramFile pfTwice = CompileAndWrite(strProgram, "Twice");
  ASSERT_EQ(pfTwice.pf_aub, pfOriginal.pf_aub);
  ExpectAccepted(pfOriginal.pf_aub);
  const CInsn &inEnter = pfTwice.pf_ainMain.front();
  ASSERT_EQ(inEnter.i_uwOpcode, OP_CALL_ENTER);
  ASSERT_EQ(inEnter.i_aModeAndAt[0].first, OPM_DATA);
  const ULONG ulFrameSize = U32At(pfOriginal.pf_aub, pfOriginal.pf_iCode + inEnter.i_aModeAndAt[0].second);
  struct Case {
    const char *strWhat;
    UWORD uwOpcode;    // Main's instruction whose data destination is moved
    ULONG ulBytes;     // the bytes it writes
  };
  const Case aCases[] = {
      {"a number (n = 7)", OP_MOV_L2L, 4},
      {"a counted copy of a pointer's bytes (p1 = p2)", OP_MOVN, 8},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    ExpectWriteOverConstantRefused(pfOriginal, c.uwOpcode, c.ulBytes, ulFrameSize, "Twice", inEnter.i_ulAt);
  }
}

// A file's type may lay its members over each other: twelve types of (at least) eight members each, every
// member at offset 0 and of the next type, are more than 8^11 parts in 32 bytes. The look for their object words stops with a
// refusal instead of visiting every part.
TEST_F(ScriptVerifierTest, ATypeOfOverlappingMembersManyLevelsDeepIsRefused) {
  constexpr INDEX CT_TYPES = 12;
  std::string strProgram;
  for (INDEX i = 0; i < CT_TYPES; i++) {
    strProgram += "ver(1) struct CVfWide" + std::to_string(i) +
                  " { var SLONG w_a; var SLONG w_b; var SLONG w_c; var SLONG w_d; var SLONG w_e; var SLONG w_f;"
                  " var SLONG w_g; var SLONG w_h; };\n";
  }
  strProgram += "function SLONG First(CVfWide0 *p) { return p->w_a; }\n"
                "function SLONG Main() { var CVfWide0 w; return First(&w); }\n";
  ASSERT_TRUE(CompileFiles({{"Scripts/Verified.ssc", strProgram}}).empty());
  EXPECT_NO_THROW(scrVerifyModuleCode(*sct_pscm));
  std::vector<CDataType_Struct *> apdts;
  for (INDEX i = 0; i < CT_TYPES; i++) {
    CDataType *pdt = scrFindTypeByString(CString(("CVfWide" + std::to_string(i)).c_str()));
    ASSERT_NE(pdt, nullptr);
    ASSERT_EQ(pdt->dt_eKind, DTT_STRUCT);
    apdts.push_back(static_cast<CDataType_Struct *>(pdt));
    ASSERT_GE(apdts.back()->dst_ctMembers, 8);
  }
  std::vector<std::pair<SLONG, CTypePtr>> aKept;
  for (INDEX i = 0; i + 1 < CT_TYPES; i++) {
    for (INDEX iMember = 0; iMember < apdts[size_t(i)]->dst_ctMembers; iMember++) {
      CDataType_StructMember &sm = apdts[size_t(i)]->dst_pMembers[iMember];
      aKept.push_back({sm.sm_slOffset, sm.sm_tpType});
      sm.sm_slOffset = 0;
      sm.sm_tpType = CTypePtr(apdts[size_t(i) + 1]);
    }
  }
  try {
    scrVerifyModuleCode(*sct_pscm);
    ADD_FAILURE() << "accepted";
  } catch (const CException &ex) {
    EXPECT_NE(std::string(ex.GetMessage()).find("lies inside a type of more than 4194304 parts."), std::string::npos)
        << ex.GetMessage();
  }
  size_t iKept = 0;
  for (INDEX i = 0; i + 1 < CT_TYPES; i++) {
    for (INDEX iMember = 0; iMember < apdts[size_t(i)]->dst_ctMembers; iMember++) {
      CDataType_StructMember &sm = apdts[size_t(i)]->dst_pMembers[iMember];
      sm.sm_slOffset = aKept[iKept].first;
      sm.sm_tpType = aKept[iKept].second;
      iKept++;
    }
  }
}

namespace {

// Where the size word of a type's record lies in the file: the record's "DTTY", its number, its name, then
// its format, kind and flags.
size_t TypeSizeAt(const Bytes &aub, const std::string &strName) {
  const std::string strLength(1, char(strName.size()));
  for (size_t i = Find(aub, "DTTY"); i != std::string::npos; i = Find(aub, "DTTY", i + 1)) {
    if (i + 10 + strName.size() <= aub.size() && Find(aub, strLength + '\0' + strName, i + 8) == i + 8) {
      return i + 10 + strName.size() + 12;
    }
  }
  ADD_FAILURE() << "no record of type " << strName;
  return 0;
}

// Where the offset of a class member lies in the file: its name, then its persistent ID and its description
// (two more strings).
size_t MemberOffsetAt(const Bytes &aub, const std::string &strName) {
  const std::string strLength(1, char(strName.size()));
  size_t i = Find(aub, strLength + '\0' + strName);
  if (i == std::string::npos) {
    ADD_FAILURE() << "no member " << strName;
    return 0;
  }
  i += 2 + strName.size();
  for (INDEX iString = 0; iString < 2; iString++) i += 2 + size_t(aub[i]) + 256 * size_t(aub[i + 1]);
  return i;
}

} // namespace

// The code check bounds what code reaches through a pointer by the sizes of the module's types, so each size
// in the file is the one a value of its type has: a function holds none, a pointer is an address, a class
// reaches as far as its base and members (12 bytes of the root class's class pointer and state, then p_x and
// p_y), padded to the next slot at most, none of its members before its start.
TEST_F(ScriptVerifierTest, ForgedTypeSizesAreRefused) {
  const CProgramFile pfOriginal = CompileAndWrite(g_strObjectWords);
  struct Case {
    const char *strWhat;
    std::function<void(Bytes &)> fnDamage;
    std::string strExpected;
  };
  const Case aCases[] = {
      {"a function type of 100004 bytes", [](Bytes &aub) { SetU32(aub, TypeSizeAt(aub, "Get"), 100004); },
       "type Get has size 100004, but it holds no value."},
      {"a pointer of 16 bytes", [](Bytes &aub) { SetU32(aub, TypeSizeAt(aub, "CVfPoint*"), 16); },
       "type CVfPoint* has size 16, but a value of it has 8 bytes."},
      {"a class of 1000 bytes", [](Bytes &aub) { SetU32(aub, TypeSizeAt(aub, "CVfPoint"), 1000); },
       "type CVfPoint has size 1000, but its base and members reach 20 bytes."},
      {"a class padded past the next slot", [](Bytes &aub) { SetU32(aub, TypeSizeAt(aub, "CVfPoint"), 25); },
       "type CVfPoint has size 25, but its base and members reach 20 bytes."},
      {"a class smaller than its members", [](Bytes &aub) { SetU32(aub, TypeSizeAt(aub, "CVfPoint"), 16); },
       "type CVfPoint has size 16, but its base and members reach 20 bytes."},
      {"a member past the class's end", [](Bytes &aub) { SetU32(aub, MemberOffsetAt(aub, "p_y"), 100); },
       "type CVfPoint has size 24, but its base and members reach 104 bytes."},
      {"a member before the class's start", [](Bytes &aub) { SetU32(aub, MemberOffsetAt(aub, "p_y"), ULONG(-8)); },
       "member p_y of type CVfPoint lies at offset -8."},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CProgramFile pf = pfOriginal;
    c.fnDamage(pf.pf_aub);
    CScriptModule *pscm = nullptr;
    const std::string strMessage = ReadFile(pf.pf_aub, pscm);
    EXPECT_NE(strMessage.find("Script module binary is damaged: " + c.strExpected), std::string::npos) << strMessage;
    EXPECT_EQ(mdFindGlobal("Main"), nullptr) << "the refused module's records are gone";
    if (pscm != nullptr) memDelete(pscm);
  }
}

// What a pointer of a local reaches is bounded by the largest value of the module's types; a function's type
// is none, whatever size it is given: the member access moved 100000 bytes is refused though Get's type claims
// 100004.
TEST_F(ScriptVerifierTest, AFunctionTypeIsNoBoundOfWhatAPointerReaches) {
  ASSERT_TRUE(CompileFiles({{"Scripts/Verified.ssc", "ver(1) struct CVfPair { var SLONG a; var CVfPair *p; };\n"
                                                     "function SLONG Get(SLONG k) { return k; }\n"
                                                     "function void Main() { var CVfPair x; var CVfPair *q = x.p; "
                                                     "q.a = Get(7); }\n"}})
                  .empty());
  EXPECT_NO_THROW(scrVerifyModuleCode(*sct_pscm));
  CDataType *pdtGet = mdFindGlobal("Get")->mg_tpType.GetType();
  ASSERT_EQ(pdtGet->dt_eKind, DTT_FUNCTION);
  const CMetaGlobal *pmgMain = mdFindGlobal("Main");
  const std::vector<CInsn> ain = CutCode(*sct_pscm, ULONG(pmgMain->mg_iCodePosition), ULONG(sct_pscm->scm_aubCode.Count()));
  const auto itAdd = std::find_if(ain.begin(), ain.end(), [](const CInsn &in) { return in.i_uwOpcode == OP_ADD_L2PTR; });
  ASSERT_NE(itAdd, ain.end());
  ASSERT_EQ(itAdd->i_aModeAndAt[2].first, OPM_DATA);
  ULONG ulOffset;
  std::memcpy(&ulOffset, sct_pscm->scm_aubCode.ssa_pElements + itAdd->i_aModeAndAt[2].second, 4);
  const SLONG slMoved = 100000;
  std::memcpy(sct_pscm->scm_aubData.ssa_pElements + ulOffset, &slMoved, 4);
  const SLONG slSizeWas = pdtGet->dt_slSize;
  pdtGet->dt_slSize = 100004;
  try {
    scrVerifyModuleCode(*sct_pscm);
    ADD_FAILURE() << "accepted";
  } catch (const CException &ex) {
    EXPECT_NE(std::string(ex.GetMessage()).find("OP_ADD_L2PTR moves a pointer by 100000 bytes, outside the "),
              std::string::npos)
        << ex.GetMessage();
  }
  pdtGet->dt_slSize = slSizeWas;
}

// A constructor fills its object with the byte of a zero constant, which the check takes for the null value of
// the pointer member; a write of that byte by other code (g = 65 moved onto it) would fill the pointer with
// 0x41 bytes, and is refused as every write over a constant the check relies on is.
TEST_F(ScriptVerifierTest, AWriteOverAFillByteIsRefused) {
  const char *strProgram = "var SLONG g = 0;\n"
                           "ver(1) struct CA { var SLONG a; var CA *p; };\n"
                           "function void Main() { g = 65; var CA x; var CA *q = x.p; q.a = 7; }\n";
  const CProgramFile pfOriginal = CompileAndWrite(strProgram);
  const CProgramFile pfConstructor = CompileAndWrite(strProgram, "CA::Constructor");
  ASSERT_EQ(pfConstructor.pf_aub, pfOriginal.pf_aub);
  ExpectAccepted(pfOriginal.pf_aub);
  const CInsn &inFill = pfConstructor.FirstOf(OP_STOSB);
  ASSERT_EQ(inFill.i_aModeAndAt[3].first, OPM_DATA);
  const ULONG ulByte = U32At(pfOriginal.pf_aub, pfOriginal.pf_iCode + inFill.i_aModeAndAt[3].second);
  ASSERT_EQ(pfOriginal.pf_aub[pfOriginal.pf_iData + ulByte], 0);
  ExpectWriteOverConstantRefused(pfOriginal, OP_MOV_L2L, 4, ulByte, "CA::Constructor", inFill.i_ulAt);
}

// A function called on an object writes the object's members, as its class lays them out (its class pointer,
// its state and its count t): a call on the local x moved onto the pointer locals q and p would have Set write
// numbers into p. It is refused, as the module as compiled is not.
TEST_F(ScriptVerifierTest, AFunctionCalledOnALocalWritesNoNumberOverAPointerBesideIt) {
  const char *strProgram = "ver(1) struct CVfThing { var SLONG t; function void Set() { t = 5; } };\n"
                           "function SLONG Main() {\n"
                           "  var CVfThing y;\n"
                           "  var CVfThing *q = &y;\n"
                           "  var CVfThing *p = q;\n"
                           "  var CVfThing x;\n"
                           "  x.Set();\n"
                           "  return p->t + q->t;\n"
                           "}\n";
  const CProgramFile pfOriginal = CompileAndWrite(strProgram);
  ExpectAccepted(pfOriginal.pf_aub);
  const CInsn &inAddress = pfOriginal.FirstOf(OP_LADDR);
  ASSERT_EQ(inAddress.i_aModeAndAt[0].first, OPM_FRAME_S8);
  const UBYTE ubQ = pfOriginal.pf_aub[pfOriginal.pf_iCode + inAddress.i_aModeAndAt[0].second];
  const CInsn *pinCall = nullptr;
  for (const CInsn &in : pfOriginal.pf_ainMain)
    if ((in.i_uwOpcode == OP_CALL_VIRTUAL || in.i_uwOpcode == OP_CALL) && pinCall == nullptr) pinCall = &in;
  ASSERT_NE(pinCall, nullptr);
  ASSERT_EQ(pinCall->i_aModeAndAt[0].first, OPM_FRAME_S8);
  CProgramFile pf = pfOriginal;
  pf.pf_aub[pf.pf_iCode + pinCall->i_aModeAndAt[0].second] = ubQ;
  CScriptModule *pscm = nullptr;
  const std::string strMessage = ReadFile(pf.pf_aub, pscm);
  EXPECT_NE(strMessage.find("Script module code is invalid in Main at offset " + std::to_string(pinCall->i_ulAt) +
                            ": it writes a number at frame bytes "),
            std::string::npos)
      << strMessage;
  EXPECT_NE(strMessage.find(" over a pointer at frame offset "), std::string::npos) << strMessage;
  if (pscm != nullptr) memDelete(pscm);
}

// A virtual call reads its object's class from the word at the type offset, which only the setting of the
// object's class (OP_LPDT, in its constructor) makes: another pointer written there (the address of x's member
// p moved into x's first word), or the class read as a pointer (the address of x taken for the address of
// x.p, so that q would be x's class and q.a = 7 a write into it), would let the code make or change a class.
// Both are refused, as the module as compiled is not.
TEST_F(ScriptVerifierTest, AClassPointerIsNeitherMadeNorReadAsAnotherPointer) {
  const CProgramFile pfOriginal = CompileAndWrite("ver(1) struct CVfLink { var SLONG a; var CVfLink *p; };\n"
                                                  "function void Main() { var CVfLink x; var CVfLink *q = x.p; "
                                                  "q.a = 7; }\n");
  ExpectAccepted(pfOriginal.pf_aub);
  // OP_LADDR takes x's address, OP_ADD_L2PTR moves it to x.p; the virtual call at the end destroys x.
  const CInsn &inAddress = pfOriginal.FirstOf(OP_LADDR);
  const CInsn &inMove = pfOriginal.FirstOf(OP_ADD_L2PTR);
  ASSERT_EQ(inAddress.i_aModeAndAt[1].first, OPM_FRAME_S8);
  ASSERT_EQ(inMove.i_aModeAndAt[0].first, OPM_FRAME_S8);
  const UBYTE ubX = pfOriginal.pf_aub[pfOriginal.pf_iCode + inAddress.i_aModeAndAt[1].second];
  const std::string strX = std::to_string(SBYTE(ubX));
  using Case = CCodeDamage;
  const Case aCases[] = {
      {"the address of x.p written over x's class",
       [&](CProgramFile &pf) { pf.pf_aub[pf.pf_iCode + inMove.i_aModeAndAt[0].second] = ubX; },
       "Script module code is invalid in Main at offset " + std::to_string(inMove.i_ulAt) +
           ": it writes a pointer at frame bytes " + strX + " to " + std::to_string(SBYTE(ubX) + 8) +
           " over a class pointer at frame offset " + strX},
      {"x's class read as x.p", [&](CProgramFile &pf) { pf.SetConstantOperand(inMove, 2, 0); },
       "it writes a class pointer at frame bytes " + strX + " to " + std::to_string(SBYTE(ubX) + 8) +
           " over a pointer at frame offset " + strX},
  };
  ExpectEachRefused(pfOriginal, aCases);
}

// A counted pointer written into a slot releases what the slot held, so the old value is read as a pointer:
// m = 5 turned into the counted pointer of a handle written over n, which holds 7, would release the object
// at address 7. Refused, as the module as compiled is not.
TEST_F(ScriptVerifierTest, ACountedPointerIsNotWrittenOverANumber) {
  const CProgramFile pfOriginal =
      CompileAndWrite("function SLONG Main() { var SLONG n = 7; var SLONG m = 5; return n + m; }\n");
  ExpectAccepted(pfOriginal.pf_aub);
  std::vector<const CInsn *> apinMoves;
  for (const CInsn &in : pfOriginal.pf_ainMain)
    if (in.i_uwOpcode == OP_MOV_L2L) apinMoves.push_back(&in);
  ASSERT_GE(apinMoves.size(), 2u);
  ASSERT_EQ(apinMoves[0]->i_aModeAndAt[0].first, OPM_FRAME_S8);
  ASSERT_EQ(apinMoves[1]->i_aModeAndAt[0].first, OPM_FRAME_S8);
  CProgramFile pf = pfOriginal;
  const UBYTE ubN = pf.pf_aub[pf.pf_iCode + apinMoves[0]->i_aModeAndAt[0].second];
  const UWORD uwCounted = OP_LEA2SP;
  std::memcpy(&pf.pf_aub[pf.pf_iCode + apinMoves[1]->i_ulAt], &uwCounted, 2);
  pf.pf_aub[pf.pf_iCode + apinMoves[1]->i_aModeAndAt[0].second] = ubN;
  CScriptModule *pscm = nullptr;
  const std::string strMessage = ReadFile(pf.pf_aub, pscm);
  const std::string strN = std::to_string(SBYTE(ubN));
  EXPECT_NE(strMessage.find("Script module code is invalid in Main at offset " + std::to_string(apinMoves[0]->i_ulAt) +
                            ": it writes a number at frame bytes " + strN + " to " + std::to_string(SBYTE(ubN) + 4) +
                            " over a counted pointer at frame offset " + strN + " that offset " +
                            std::to_string(apinMoves[1]->i_ulAt) + " relies on."),
            std::string::npos)
      << strMessage;
  if (pscm != nullptr) memDelete(pscm);
}

// The caller fills a function's arguments as their types say, so the function reads an object word there only
// where a parameter holds one: Twice's sum of its number x turned into a comparison of x as a string would
// take the caller's number for the address of a text. Refused, as the module as compiled is not.
TEST_F(ScriptVerifierTest, ANumberParameterIsNotReadAsAString) {
  const CProgramFile pfOriginal = CompileAndWrite(g_strProgram, "Twice");
  ExpectAccepted(pfOriginal.pf_aub);
  const CInsn &inSum = pfOriginal.FirstOf(OP_ADD_L);
  ASSERT_EQ(inSum.i_aModeAndAt[1].first, OPM_FRAME_S8);
  const SBYTE sbX = SBYTE(pfOriginal.pf_aub[pfOriginal.pf_iCode + inSum.i_aModeAndAt[1].second]);
  ASSERT_LT(sbX, VM_FRAME_THIS) << "x lies below this";
  CProgramFile pf = pfOriginal;
  const UWORD uwCompare = OP_CMP_GE_S;
  std::memcpy(&pf.pf_aub[pf.pf_iCode + inSum.i_ulAt], &uwCompare, 2);
  CScriptModule *pscm = nullptr;
  const std::string strMessage = ReadFile(pf.pf_aub, pscm);
  EXPECT_NE(strMessage.find("Script module code is invalid in Twice at offset " + std::to_string(inSum.i_ulAt) +
                            ": it takes a string from frame offset " + std::to_string(sbX) +
                            ", where the function's parameters and result hold none."),
            std::string::npos)
      << strMessage;
  if (pscm != nullptr) memDelete(pscm);
}

// A string, an identifier or an engine object is worked on in place as the C++ object it is, which needs its
// type's alignment: a string local, the construction of a string local or a string member moved
// two bytes into an array of numbers (so that it overlaps no other object word) is refused.
TEST_F(ScriptVerifierTest, StringsAndEngineObjectsOffTheirAlignmentAreRefused) {
  const CProgramFile pfFrame = CompileAndWrite("function SLONG Main() {\n"
                                               "  var SLONG an[4];\n"
                                               "  an[0] = 1;\n"
                                               "  var CString s = \"ab\";\n"
                                               "  return an[0];\n"
                                               "}\n");
  const CProgramFile pfObject = CompileAndWrite("ver(1) struct CVfAligned {\n"
                                                "  var SLONG al_an[4];\n"
                                                "  var CString al_str;\n"
                                                "  function SLONG Set() { al_an[0] = 3; al_str = \"x\"; return al_an[0]; }\n"
                                                "};\n"
                                                "function SLONG Main() { var CVfAligned a; return a.Set(); }\n",
                                                "CVfAligned::Set");
  struct Case {
    const char *strWhat;
    const CProgramFile *ppf;
    UWORD uwOpcode;
    UBYTE ubMode;
    const char *strValue;
    const char *strPlace;
  };
  const Case aCases[] = {
      {"a string local assigned inside the numbers", &pfFrame, OP_MOV_S, OPM_FRAME_S8, "a string", "frame"},
      {"a string local constructed inside the numbers", &pfFrame, OP_CONSTRUCT_EXTERN, OPM_FRAME_S8,
       "an engine object", "frame"},
      {"a string member assigned inside the numbers", &pfObject, OP_MOV_S, OPM_THIS, "a string", "object"},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CProgramFile pf = *c.ppf;
    const CInsn &in = pf.FirstOf(c.uwOpcode);
    ASSERT_EQ(in.i_aModeAndAt[0].first, c.ubMode);
    // The store into element 0 addresses the array where it lies.
    const CInsn &inNumber = pf.FirstOf(OP_STORE_AT_4);
    SQUAD sqAt = -1;
    for (size_t i = 0; i < inNumber.i_aModeAndAt.size(); i++)
      if (inNumber.i_aModeAndAt[i].first == c.ubMode) sqAt = pf.OffsetOf(inNumber, i) + 2;
    ASSERT_GE(sqAt, 0);
    pf.SetOffset(in, 0, sqAt);
    CScriptModule *pscm = nullptr;
    const std::string strMessage = ReadFile(pf.pf_aub, pscm);
    const std::string strExpected = "at offset " + std::to_string(in.i_ulAt) + ": operand 0 places " + c.strValue +
                                    " at " + c.strPlace + " offset " + std::to_string(sqAt) +
                                    ", which is no multiple of its alignment 8.";
    EXPECT_NE(strMessage.find(strExpected), std::string::npos) << strMessage;
    if (pscm != nullptr) memDelete(pscm);
  }
  ExpectAccepted(pfFrame.pf_aub);
  ExpectAccepted(pfObject.pf_aub);
}


// A pointer handed to a function that takes a CVfRow lets the function reach a CVfRow's bytes and hold them to
// its layout. The address of a frame variable that leaves fewer bytes before the frame's end (Fill would write
// into its own arguments) or that lies on a string (whose word Fill would take for the object's class pointer)
// is refused, as the address of the row itself is not; so is a string pushed where Fill takes a number.
TEST_F(ScriptVerifierTest, APointerHandedToAFunctionHoldsWhatItsParameterPointsAt) {
  const CProgramFile pfOriginal = CompileAndWrite("ver(1) struct CVfRow { var SLONG r_n; var SLONG r_a[3]; };\n"
                                                  "function SLONG Fill(CVfRow *p, SLONG i) { p->r_a[i] = 3; return p->r_a[i]; }\n"
                                                  "function SLONG Main() {\n"
                                                  "  var CString s = \"x\";\n"
                                                  "  var CVfRow row;\n"
                                                  "  var SLONG i = 1;\n"
                                                  "  return Fill(&row, i);\n"
                                                  "}\n");
  ExpectAccepted(pfOriginal.pf_aub);
  // The frame: s at 0, row at 8 (its class pointer, state, r_n and r_a: 8 + 4 + 4 + 12, rounded to 32 bytes),
  // i and a temporary, the pointer to row at 48; 56 bytes. Fill's p lies at frame offset -40.
  const CInsn &inAddress = pfOriginal.FirstOf(OP_LADDR);
  ASSERT_EQ(pfOriginal.OffsetOf(inAddress, 1), 8);
  ASSERT_EQ(pfOriginal.OffsetOf(inAddress, 0), 48);
  ASSERT_EQ(pfOriginal.ConstantOf(pfOriginal.pf_ainMain.front(), 0), 56);
  const ULONG ulCall = pfOriginal.FirstOf(OP_CALL_EXIT_L).i_ulAt - 9;
  const ULONG ulPush = pfOriginal.FirstOf(OP_PUSH_N).i_ulAt;
  struct Case {
    const char *strWhat;
    SQUAD sqAddressOf;
    std::string strExpected;
  };
  const Case aCases[] = {
      {"the address of i, 16 bytes before the frame's end", 40,
       "at offset " + std::to_string(ulCall) + ": the call of Fill takes a pointer to 32 bytes of CVfRow at frame offset "
       "-40, but the pointer pushed at offset " + std::to_string(ulPush) + " points into 16."},
      {"the address of s", 0, "it writes a class pointer at frame bytes 0 to 8 over a string at frame offset 0 that offset"},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CProgramFile pf = pfOriginal;
    pf.SetOffset(pf.FirstOf(OP_LADDR), 1, c.sqAddressOf);
    ExpectRefused(pf.pf_aub, c.strExpected);
  }
  // A new string pushed for the number i (its push made a string push of the same operand) would be left to
  // no one: Fill destructs only what it takes.
  CProgramFile pf = pfOriginal;
  const CInsn &inNumber = *pf.AllOf(OP_PUSH_L).front();
  ASSERT_EQ(pf.OffsetOf(inNumber, 0), 40);
  const UWORD uwString = OP_PUSH_S;
  std::memcpy(&pf.pf_aub[pf.pf_iCode + inNumber.i_ulAt], &uwString, 2);
  ExpectRefused(pf.pf_aub, "at offset " + std::to_string(ulCall) + ": OP_PUSH_S at offset " +
                               std::to_string(inNumber.i_ulAt) +
                               " pushes a string at frame offset -48, where the call of Fill takes none (nothing "
                               "would free it).");
}

// The strings a function constructs in its frame are followed along each way through its code: s for the
// whole function, t inside the if. A destruction of another count or at another place, a construction over an
// object that is there, a branch that skips t's construction but not its destruction, or one that skips s's
// destruction on the way to a return: each would have the engine free what it never made (or never free it).
TEST_F(ScriptVerifierTest, TheObjectsOfTheFrameAreConstructedAndDestructedOnceOnEveryWay) {
  const CProgramFile pfOriginal = CompileAndWrite("function SLONG Main() {\n"
                                                  "  var SLONG k = 0;\n"
                                                  "  var CString s = \"ab\";\n"
                                                  "  if (k == 0) { var CString t = \"cd\"; s = t; }\n"
                                                  "  return 3;\n"
                                                  "}\n");
  ExpectAccepted(pfOriginal.pf_aub);
  // s at frame offset 8, t at 24; t's destruction, then s's before the return (and once more in the code
  // after it, which no way reaches).
  const std::vector<const CInsn *> ainConstruct = pfOriginal.AllOf(OP_CONSTRUCT_EXTERN);
  const std::vector<const CInsn *> ainDestruct = pfOriginal.AllOf(OP_DESTRUCT_EXTERN);
  ASSERT_EQ(ainConstruct.size(), 2u);
  ASSERT_EQ(ainDestruct.size(), 3u);
  ASSERT_EQ(pfOriginal.OffsetOf(*ainConstruct[0], 0), 8);
  ASSERT_EQ(pfOriginal.OffsetOf(*ainConstruct[1], 0), 24);
  ASSERT_EQ(pfOriginal.OffsetOf(*ainDestruct[0], 0), 24);
  ASSERT_EQ(pfOriginal.OffsetOf(*ainDestruct[1], 0), 8);
  const size_t iBranch = size_t(&pfOriginal.FirstOf(OP_BRA_NOT_EQ_L) - pfOriginal.pf_ainMain.data());
  const ULONG ulAfterBranch = pfOriginal.pf_ainMain[iBranch + 1].i_ulAt;
  const ULONG ulReturn = pfOriginal.FirstOf(OP_RET).i_ulAt;
  const std::string strAtDestructT = "in Main at offset " + std::to_string(ainDestruct[0]->i_ulAt) + ": ";
  const std::string strAtDestructS = "in Main at offset " + std::to_string(ainDestruct[1]->i_ulAt) + ": ";
  const CCodeDamage aCases[] = {
      {"s destructed where t was",
       [&](CProgramFile &pf) { pf.SetOffset(*pf.AllOf(OP_DESTRUCT_EXTERN)[1], 0, 24); },
       strAtDestructS + "it destructs 1 x CString at frame offset 24, which is not constructed there (the frame "
                        "holds 1 x CString at frame offset 8)."},
      {"s destructed as two strings",
       [&](CProgramFile &pf) { pf.SetConstantOperand(*pf.AllOf(OP_DESTRUCT_EXTERN)[1], 2, 2); },
       strAtDestructS + "it destructs 2 x CString at frame offset 8, which is not constructed there (the frame "
                        "holds 1 x CString at frame offset 8)."},
      {"s constructed as three strings, under t",
       [&](CProgramFile &pf) { pf.SetConstantOperand(*pf.AllOf(OP_CONSTRUCT_EXTERN)[0], 2, 3); },
       "in Main at offset " + std::to_string(ainConstruct[1]->i_ulAt) +
           ": it constructs 1 x CString at frame offset 24 over 3 x CString at frame offset 8, which is constructed "
           "there."},
      {"t destructed as no string",
       [&](CProgramFile &pf) { pf.SetConstantOperand(*pf.AllOf(OP_DESTRUCT_EXTERN)[0], 2, 0); },
       strAtDestructT + "it destructs 0 x CString at frame offset 24, which is not constructed there (the frame "
                        "holds 1 x CString at frame offset 8, 1 x CString at frame offset 24)."},
      {"the return made the end of the code, which ends the whole run",
       [&](CProgramFile &pf) {
         const UWORD uwEnd = OP_END;
         std::memcpy(&pf.pf_aub[pf.pf_iCode + ulReturn], &uwEnd, 2);
       },
       "in Main at offset " + std::to_string(ulReturn) + ": OP_END would end the run inside the function."},
      {"t constructed over s",
       [&](CProgramFile &pf) { pf.SetOffset(*pf.AllOf(OP_CONSTRUCT_EXTERN)[1], 0, 8); },
       "in Main at offset " + std::to_string(ainConstruct[1]->i_ulAt) +
           ": it constructs 1 x CString at frame offset 8 over 1 x CString at frame offset 8, which is constructed "
           "there."},
      {"the branch past the if lands on t's destruction",
       [&](CProgramFile &pf) {
         pf.SetConstantOperand(pf.FirstOf(OP_BRA_NOT_EQ_L), 2, SLONG(ainDestruct[0]->i_ulAt) - SLONG(ulAfterBranch));
       },
       strAtDestructT},
      {"the branch past the if goes to the return, past s's destruction",
       [&](CProgramFile &pf) {
         pf.SetConstantOperand(pf.FirstOf(OP_BRA_NOT_EQ_L), 2, SLONG(ulReturn) - SLONG(ulAfterBranch));
       },
       "in Main at offset " + std::to_string(ulReturn) + ": "},
  };
  ExpectEachRefused(pfOriginal, aCases);
}

// A class's constructor sets the class pointer of the object it runs on to its class (a destructor, to its
// base's): a class apart from those would have the object's virtual calls run another class's functions on it.
TEST_F(ScriptVerifierTest, AFunctionSetsTheClassOfItsObjectOnlyToItsClassOrABase) {
  const char *strProgram = "ver(1) struct CVfA { var SLONG a; };\n"
                           "ver(1) struct CVfB : CVfA { var SLONG b; };\n"
                           "ver(1) struct CVfC { var SLONG c; };\n"
                           "function SLONG Main() { var CVfB x; var CVfC y; return x.b + y.c; }\n";
  const auto fnClassOf = [&](const char *strConstructor) {
    const CProgramFile pf = CompileAndWrite(strProgram, strConstructor);
    return pf.ConstantOf(pf.FirstOf(OP_LPDT), 1);
  };
  const SLONG slA = fnClassOf("CVfA::Constructor");
  const SLONG slC = fnClassOf("CVfC::Constructor");
  const CProgramFile pfOriginal = CompileAndWrite(strProgram, "CVfB::Constructor");
  ExpectAccepted(pfOriginal.pf_aub);
  const ULONG ulSet = pfOriginal.FirstOf(OP_LPDT).i_ulAt;
  CProgramFile pf = pfOriginal;
  pf.SetConstantOperand(pf.FirstOf(OP_LPDT), 1, slA);
  ExpectAccepted(pf.pf_aub);
  pf = pfOriginal;
  pf.SetConstantOperand(pf.FirstOf(OP_LPDT), 1, slC);
  ExpectRefused(pf.pf_aub, "in CVfB::Constructor at offset " + std::to_string(ulSet) +
                               ": OP_LPDT sets the class of the object to CVfC, which is neither CVfB nor a base of it.");
  pf = pfOriginal;
  pf.SetConstantOperand(pf.FirstOf(OP_LPDT), 1, -5);
  ExpectRefused(pf.pf_aub, "in CVfB::Constructor at offset " + std::to_string(ulSet) + ": OP_LPDT names type -5 of ");
}

// A member of a nested object, an element of an array inside one and a member of an element of an array of
// objects are reached through the addresses the code takes of them (OP_LADDR of what a pointer points at,
// OP_ARRAY, an element address through a pointer): what is written there is held to the frame's words as a
// write one level up is, and behind a pointer parameter to its type's layout. The frame: t at 0 (its class
// pointer, state, t_mid at 16 with m_n at 28, m_leaf at 32 whose l_s lies at 48, m_as at 56; t_aleaf at 72,
// two of 24 bytes whose l_s lie at 88 and 112; 120 bytes). Each change is one field of the compiled module.
// So is what a function of the class reaches through the address of a member of its object.
const char *const g_strNested = "ver(1) struct CVfLeaf { var CString l_s; };\n"
                                "ver(1) struct CVfMid { var SLONG m_n; var CVfLeaf m_leaf; var CString m_as[2]; };\n"
                                "ver(1) struct CVfTop {\n"
                                "  var CVfMid t_mid;\n"
                                "  var CVfLeaf t_aleaf[2];\n"
                                "  function void Mark() { t_mid.m_leaf.l_s = \"m\"; }\n"
                                "};\n"
                                "function SLONG Count(CVfTop *p, SLONG i) {\n"
                                "  p->t_mid.m_leaf.l_s = \"d\";\n"
                                "  p->t_aleaf[i].l_s = \"e\";\n"
                                "  return i;\n"
                                "}\n"
                                "function SLONG Main() {\n"
                                "  var CVfTop t;\n"
                                "  var SLONG i = 1;\n"
                                "  t.t_mid.m_n = 3;\n"
                                "  t.t_mid.m_leaf.l_s = \"a\";\n"
                                "  t.t_mid.m_as[i] = \"b\";\n"
                                "  t.t_aleaf[i].l_s = \"c\";\n"
                                "  return Count(&t, i);\n"
                                "}\n";

TEST_F(ScriptVerifierTest, WritesIntoNestedObjectsAndElementsOfObjectArraysAreHeldToTheirPlaces) {
  const CProgramFile pfMain = CompileAndWrite(g_strNested);
  ExpectAccepted(pfMain.pf_aub);
  // Main's member offsets in the order of its statements: t_mid, m_n; t_mid, m_leaf, l_s; t_mid, m_as; t_aleaf,
  // l_s. Count's: t_mid, m_leaf, l_s; t_aleaf, l_s.
  const std::vector<const CInsn *> apinMember = pfMain.AllOf(OP_ADD_L2PTR);
  ASSERT_EQ(apinMember.size(), 9u);
  const SLONG aslMember[] = {16, 12, 16, 16, 16, 16, 40, 72, 16};
  for (size_t i = 0; i < apinMember.size(); i++) ASSERT_EQ(pfMain.ConstantOf(*apinMember[i], 2), aslMember[i]) << i;
  ASSERT_EQ(pfMain.AllOf(OP_ARRAY).size(), 1u);
  ASSERT_EQ(pfMain.ConstantOf(pfMain.FirstOf(OP_ARRAY), 2), 24);
  ASSERT_EQ(pfMain.OffsetOf(pfMain.FirstOf(OP_LADDR), 1), 0);
  const auto fnMember = [](size_t i, SLONG sl) {
    return [i, sl](CProgramFile &pf) { pf.SetConstantOperand(*pf.AllOf(OP_ADD_L2PTR)[i], 2, sl); };
  };
  const CCodeDamage aMainCases[] = {
      {"m_n, two levels deep, moved onto t_mid's class pointer", fnMember(1, 0),
       "it writes a number at frame bytes 16 to 20 over a class pointer at frame offset 16 that offset "},
      {"l_s, three levels deep, moved onto m_leaf's state", fnMember(4, 8),
       "it writes a number at frame bytes 40 to 48 over a string at frame offset 40 that offset "},
      {"l_s, three levels deep, moved off its alignment", fnMember(4, 2),
       "operand 0 places a string at frame offset 34, which is no multiple of its alignment 8."},
      {"a third element of m_as, on t_aleaf[0]'s class pointer",
       [](CProgramFile &pf) { pf.SetConstantOperand(pf.FirstOf(OP_ARRAY_AT_8), 3, 3); },
       "it writes a class pointer at frame bytes 72 to 80 over a string at frame offset 72 that offset "},
      {"l_s of an element of t_aleaf moved onto the element's state", fnMember(8, 8),
       "it writes a number at frame bytes 80 to 88 over a string at frame offset 80 that offset "},
      {"the elements of t_aleaf 16 bytes long, l_s past them", [](CProgramFile &pf) { pf.SetConstantOperand(pf.FirstOf(OP_ARRAY), 2, 16); },
       "OP_ADD_L2PTR moves a pointer by 16 bytes, outside the 16 bytes it may point into."},
      {"t_aleaf counted as 100 elements",
       [](CProgramFile &pf) { pf.SetConstantOperand(pf.FirstOf(OP_ARRAY_CHECK), 0, 100); },
       ": the 100 elements of 24 bytes of OP_ARRAY reach past the "},
  };
  ExpectEachRefused(pfMain, aMainCases);

  // Behind Count's parameter, which the caller shows is t, the same places are held to CVfTop's layout, also
  // where Count moves its parameter in its own slot.
  // Count's p lies at frame offset -40, right below the result, i below it.
  const CProgramFile pfCount = CompileAndWrite(g_strNested, "Count");
  ASSERT_EQ(pfCount.AllOf(OP_ADD_L2PTR).size(), 5u);
  ASSERT_EQ(pfCount.OffsetOf(*pfCount.AllOf(OP_ADD_L2PTR)[0], 1), -40);
  ASSERT_EQ(pfCount.OffsetOf(*pfCount.AllOf(OP_ADD_L2PTR)[3], 1), -40);
  const CCodeDamage aCountCases[] = {
      {"l_s, three levels deep, moved onto m_leaf's class pointer", fnMember(2, 0),
       "it writes a string at object bytes 32 to 40 over a class pointer that the type CVfTop holds at object offset 32."},
      {"the elements of t_aleaf 20 bytes long", [](CProgramFile &pf) { pf.SetConstantOperand(pf.FirstOf(OP_ARRAY), 2, 20); },
       "operand 0 places a string at pointee offset 108, which is no multiple of its alignment 8."},
      {"the elements of t_aleaf 28 bytes long, past t", [](CProgramFile &pf) { pf.SetConstantOperand(pf.FirstOf(OP_ARRAY), 2, 28); },
       ": the 2 elements of 28 bytes of OP_ARRAY reach past the 48 bytes its base points into."},
      {"p moved to t_mid in its own slot, t_aleaf 72 bytes on past t",
       [](CProgramFile &pf) { pf.SetOffset(*pf.AllOf(OP_ADD_L2PTR)[0], 0, -40); },
       ": the 2 elements of 24 bytes of OP_ARRAY reach past the 32 bytes its base points into."},
  };
  ExpectEachRefused(pfCount, aCountCases);

  const CProgramFile pfMark = CompileAndWrite(g_strNested, "CVfTop::Mark");
  ASSERT_EQ(pfMark.AllOf(OP_ADD_L2PTR).size(), 2u);
  const CCodeDamage aMarkCases[] = {
      {"l_s of the object's own member moved onto m_leaf's class pointer", fnMember(1, 0),
       "it writes a string at object bytes 32 to 40 over a class pointer that the type CVfTop holds at object offset 32."},
  };
  ExpectEachRefused(pfMark, aMarkCases);
}

// An element address of an array of the object the code runs on reaches any element, as the class lays them
// out: n_as at 16, two strings, then the number n_k at 32. A third element would be n_k, read as a string.
TEST_F(ScriptVerifierTest, AnElementOfAnArrayOfTheObjectIsHeldToItsClass) {
  const CProgramFile pfOriginal = CompileAndWrite("ver(1) struct CVfNames {\n"
                                                  "  var CString n_as[2];\n"
                                                  "  var SLONG n_k;\n"
                                                  "  function void Name(SLONG i) { n_as[i] = \"n\"; }\n"
                                                  "};\n",
                                                  "CVfNames::Name");
  ExpectAccepted(pfOriginal.pf_aub);
  const CInsn &inElement = pfOriginal.FirstOf(OP_ARRAY_AT_8);
  ASSERT_EQ(inElement.i_aModeAndAt[1].first, OPM_THIS);
  ASSERT_EQ(pfOriginal.OffsetOf(inElement, 1), 16);
  const CCodeDamage aCases[] = {
      {"three elements", [](CProgramFile &pf) { pf.SetConstantOperand(pf.FirstOf(OP_ARRAY_AT_8), 3, 3); },
       "it takes a string from object offset 32, where the type CVfNames holds none."},
  };
  ExpectEachRefused(pfOriginal, aCases);
}

// A pointer parameter whose type points at a type of no value (a function) lets nothing be reached through
// it: the caller's pointer to t was otherwise written through up to the largest type of the module.
TEST_F(ScriptVerifierTest, NothingIsReachedThroughAPointerToATypeOfNoValue) {
  ASSERT_TRUE(CompileFiles({{"Scripts/Verified.ssc", g_strNested}}).empty());
  EXPECT_NO_THROW(scrVerifyModuleCode(*sct_pscm));
  CDataType *pdtCount = mdFindGlobal("Count")->mg_tpType.GetType();
  ASSERT_EQ(pdtCount->dt_eKind, DTT_FUNCTION);
  // The function type keeps its arguments last first.
  const auto *pdtf = static_cast<CDataType_Function *>(pdtCount);
  ASSERT_EQ(pdtf->df_ctArguments, 2);
  CDataType *pdtParameter = pdtf->df_pArguments[1].fa_tpType.GetType();
  ASSERT_EQ(pdtParameter->dt_eKind, DTT_POINTER);
  CTypePtr &tpPointed = static_cast<CDataType_Pointer *>(pdtParameter)->dp_tpPointed;
  const CTypePtr tpWas = tpPointed;
  tpPointed = CTypePtr(pdtCount);
  try {
    scrVerifyModuleCode(*sct_pscm);
    ADD_FAILURE() << "accepted";
  } catch (const CException &ex) {
    EXPECT_NE(std::string(ex.GetMessage()).find("Script module code is invalid in Count at offset "), std::string::npos)
        << ex.GetMessage();
    EXPECT_NE(std::string(ex.GetMessage()).find(": OP_ADD_L2PTR moves a pointer by 16 bytes, outside the 0 bytes it may "
                                                "point into."),
              std::string::npos)
        << ex.GetMessage();
  }
  tpPointed = tpWas;
}
// What the slots of the frame point at is followed along every way through the code: where a branch lands, a
// pointer that every way brings is still known, so the address of m_n (frame offset 28) taken before the if and
// moved on after it (the address of t taken after it written elsewhere) by t_mid, m_leaf and l_s (16 each) has
// the string at 76, off a string's alignment.
// A store of no elements writes no slot, so the address of t_mid (16) stays where the element address was to go;
// and a virtual call reads the class where the classes whose destructor it runs keep theirs, not t_mid's.
TEST_F(ScriptVerifierTest, PointersAreFollowedPastBranchTargetsAndStoresOfNoElements) {
  std::string strProgram = g_strNested;
  strProgram = strProgram.substr(0, strProgram.find("function SLONG Count"));
  strProgram += "function SLONG Main() {\n"
                "  var CVfTop t;\n"
                "  var SLONG i = 1;\n"
                "  t.t_mid.m_n = 3;\n"
                "  if (i == 1) { i = 2; }\n"
                "  t.t_mid.m_leaf.l_s = \"a\";\n"
                "  t.t_mid.m_as[0] = \"b\";\n"
                "  return i;\n"
                "}\n";
  const CProgramFile pfOriginal = CompileAndWrite(strProgram.c_str());
  ExpectAccepted(pfOriginal.pf_aub);
  // The addresses of t: one before the if, whose m_n address lands in [fp+148]; one at the branch's target,
  // into [fp+148] again; one for m_as. l_s is written through [[fp+168]], m_as[0] through [[fp+140]], which
  // held t_mid's address before.
  const std::vector<const CInsn *> apinAddress = pfOriginal.AllOf(OP_LADDR);
  ASSERT_GE(apinAddress.size(), 4u);
  ASSERT_EQ(pfOriginal.OffsetOf(*apinAddress[2], 0), 148);
  ASSERT_EQ(pfOriginal.OffsetOf(*apinAddress[2], 1), 0);
  ASSERT_EQ(pfOriginal.AllOf(OP_ADD_L2PTR).size(), 7u);
  ASSERT_EQ(pfOriginal.OffsetOf(*pfOriginal.AllOf(OP_ADD_L2PTR)[1], 0), 148);
  ASSERT_EQ(pfOriginal.OffsetOf(*pfOriginal.AllOf(OP_ADD_L2PTR)[2], 1), 148);
  ASSERT_EQ(pfOriginal.OffsetOf(*pfOriginal.AllOf(OP_ADD_L2PTR)[2], 0), 140);
  ASSERT_EQ(pfOriginal.OffsetOf(pfOriginal.FirstOf(OP_ARRAY_AT_8), 0), 140);
  ASSERT_EQ(pfOriginal.ConstantOf(pfOriginal.FirstOf(OP_ARRAY_AT_8), 2), 0);
  const CCodeDamage aCases[] = {
      {"the address of t after the branch target written into l_s's pointer slot",
       [](CProgramFile &pf) { pf.SetOffset(*pf.AllOf(OP_LADDR)[2], 0, 168); },
       "operand 0 places a string at frame offset 76, which is no multiple of its alignment 8."},
      {"m_as's element address made a store of no elements",
       [](CProgramFile &pf) {
         const UWORD uwStore = OP_STORE_AT_4;
         std::memcpy(&pf.pf_aub[pf.pf_iCode + pf.FirstOf(OP_ARRAY_AT_8).i_ulAt], &uwStore, 2);
       },
       "it writes a class pointer at frame bytes 16 to 24 over a string at frame offset 16 that offset "},
      {"t's destructor called with t_mid's class",
       [](CProgramFile &pf) { pf.SetConstantOperand(pf.FirstOf(OP_CALL_VIRTUAL), 1, 16); },
       "the virtual call reads the class at object offset 16, where no class whose function it may run keeps its "
       "class pointer."},
  };
  ExpectEachRefused(pfOriginal, aCases);
}

// A deletion of a script object reads the object's class at its type offset, in an object that a handle names
// and the code does not show: the offset is where a script class of the module keeps its class pointer. One
// moved a slot on, one past any object, and a deletion of an engine object turned into a deletion of a script
// object in a module without script classes are refused; the module as compiled runs.
TEST_F(ScriptVerifierTest, ADeletionReadsAClassOnlyWhereAScriptClassKeepsIt) {
  const char *const strClass = "ver(1) struct CVfMade : CVfActor { var SLONG m_sl; };\n"
                               "function SLONG Main() {\n"
                               "  var Handle<CVfMade> h = memNew(CVfMade);\n"
                               "  memDelete(h);\n"
                               "  return 3;\n"
                               "}\n";
  const CProgramFile pfClass = CompileAndWrite(strClass);
  const CInsn &inDelete = pfClass.FirstOf(OP_DELETE);
  const SLONG slTypeOffset = pfClass.ConstantOf(inDelete, 1);
  const std::string strAt = "in Main at offset " + std::to_string(inDelete.i_ulAt) + ": OP_DELETE reads a class pointer at offset ";
  const std::string strNone = ", where no script class of the module has one.";
  using Case = CCodeDamage;
  const Case aCases[] = {
      {"the type offset a slot past the class pointer",
       [&](CProgramFile &pf) { pf.SetConstantOperand(pf.FirstOf(OP_DELETE), 1, slTypeOffset + VM_SLOT); },
       strAt + std::to_string(slTypeOffset + VM_SLOT) + strNone},
      {"the type offset past any object",
       [&](CProgramFile &pf) { pf.SetConstantOperand(pf.FirstOf(OP_DELETE), 1, 0x7FFF0000); },
       strAt + std::to_string(0x7FFF0000) + strNone},
      {"the type offset before the object",
       [&](CProgramFile &pf) { pf.SetConstantOperand(pf.FirstOf(OP_DELETE), 1, -VM_SLOT); },
       strAt + std::to_string(-VM_SLOT) + strNone},
  };
  ExpectEachRefused(pfClass, aCases);
  CScriptModule *pscm = nullptr;
  ASSERT_EQ(ReadFile(pfClass.pf_aub, pscm), "");
  EXPECT_EQ(sctRunRecord("Main", {}), 3);
  memDelete(pscm);

  const CProgramFile pfEngine = CompileAndWrite("function void Main() {\n"
                                                "  var Handle<CVariantImpINDEX> h = memNew(CVariantImpINDEX);\n"
                                                "  memDelete(h);\n"
                                                "}\n");
  ExpectAccepted(pfEngine.pf_aub);
  CProgramFile pf = pfEngine;
  const CInsn &inExtern = pf.FirstOf(OP_DELETE_EXTERN);
  const UWORD uwDelete = OP_DELETE;
  std::memcpy(&pf.pf_aub[pf.pf_iCode + inExtern.i_ulAt], &uwDelete, 2);
  ExpectRefused(pf.pf_aub, "in Main at offset " + std::to_string(inExtern.i_ulAt) +
                               ": OP_DELETE reads a class pointer at offset " +
                               std::to_string(pf.ConstantOf(inExtern, 1)) + strNone);
}

namespace {

// A square overrides its shape's Area and adds Side; a circle has an Area of the same signature but is no
// shape. Main measures the square through a shape's pointer: 4 * 4 * 2 from the square's Area, plus its side.
const char *const g_strVirtualTables = "ver(1) struct CVfShape {\n"
                                       "  var SLONG s_sl;\n"
                                       "  function SLONG Area(SLONG k) { return s_sl * k; }\n"
                                       "  function void Grow(SLONG n) { s_sl = s_sl + n; }\n"
                                       "};\n"
                                       "ver(1) struct CVfSquare : CVfShape {\n"
                                       "  var CString q_str;\n"
                                       "  function SLONG Area(SLONG k) { return s_sl * s_sl * k; }\n"
                                       "  function SLONG Side() { return s_sl; }\n"
                                       "};\n"
                                       "ver(1) struct CVfCircle {\n"
                                       "  var SLONG c_sl;\n"
                                       "  function SLONG Area(SLONG k) { return c_sl + k; }\n"
                                       "};\n"
                                       "var SLONG g_slMeasured;\n"
                                       "function SLONG Measure(CVfShape *p) { return p->Area(2); }\n"
                                       "function SLONG Main() {\n"
                                       "  var CVfSquare q;\n"
                                       "  var CVfCircle c;\n"
                                       "  q.s_sl = 3;\n"
                                       "  c.c_sl = 0;\n"
                                       "  q.Grow(1);\n"
                                       "  g_slMeasured = Measure(&q);\n"
                                       "  return g_slMeasured + q.Side() + c.Area(0);\n"
                                       "}\n";

// The names of the file's numbered globals, by their numbers: each record is "DIN_" and its name.
std::vector<std::string> GlobalNamesIn(const Bytes &aub) {
  std::vector<std::string> astr;
  const size_t iTable = Find(aub, "DINT");
  if (iTable == std::string::npos) return astr;
  size_t i = iTable + 8;
  for (ULONG ct = U32At(aub, iTable + 4); ct > 0; ct--) {
    i = Find(aub, "DIN_", i);
    if (i == std::string::npos) break;
    const size_t ctChars = size_t(aub[i + 4]) + 256 * size_t(aub[i + 5]);
    astr.emplace_back(reinterpret_cast<const char *>(&aub[i + 6]), ctChars);
    i += 6 + ctChars;
  }
  return astr;
}

// Where a class's virtual function table lies in the file: the count after the first "VFT_" of its record.
size_t VirtualTableAt(const Bytes &aub, const std::string &strClass) {
  return Find(aub, "VFT_", TypeSizeAt(aub, strClass)) + 4;
}

} // namespace

// The machine takes a virtual call's function from the class's table by its index alone, so each slot holds
// what the compiler puts there: the base's slots first, each the base's function or the class's override of it,
// then the functions the class adds. Each change is one slot of the square's table (or its count).
TEST_F(ScriptVerifierTest, EachSlotOfAVirtualTableHoldsTheFunctionTheCompilerPutsThere) {
  const CProgramFile pfOriginal = CompileAndWrite(g_strVirtualTables);
  const std::vector<std::string> astrGlobals = GlobalNamesIn(pfOriginal.pf_aub);
  const auto fnNumber = [&](const std::string &strName) {
    const auto it = std::find(astrGlobals.begin(), astrGlobals.end(), strName);
    EXPECT_NE(it, astrGlobals.end()) << "no global " << strName;
    return ULONG(it - astrGlobals.begin());
  };
  const size_t iTable = VirtualTableAt(pfOriginal.pf_aub, "CVfSquare");
  const ULONG ctSlots = U32At(pfOriginal.pf_aub, iTable);
  // The shape's Area, Grow, constructor and destructor, the square's three overrides among them, then Side.
  ASSERT_EQ(ctSlots, 5u);
  // The slot whose entry is the global named.
  const auto fnSlot = [&](const std::string &strName) {
    for (ULONG i = 0; i < ctSlots; i++)
      if (U32At(pfOriginal.pf_aub, iTable + 4 + 4 * i) == fnNumber(strName)) return i;
    ADD_FAILURE() << "no slot of " << strName;
    return ULONG(0);
  };
  const ULONG ulArea = fnSlot("CVfSquare::Area");
  const ULONG ulSide = fnSlot("CVfSquare::Side");
  const auto fnSet = [&](ULONG ulSlot, const std::string &strName) {
    return [=](CProgramFile &pf) { SetU32(pf.pf_aub, iTable + 4 + 4 * ulSlot, fnNumber(strName)); };
  };
  const auto fnSlotText = [](ULONG ulSlot) {
    return "Script module code is invalid: slot " + std::to_string(ulSlot) +
           " of the virtual function table of class CVfSquare holds ";
  };
  const ULONG ulNext = U32At(pfOriginal.pf_aub, iTable + 4 + 4 * ulArea) + 1;
  // The file numbers a class's functions in the order it declares them.
  ASSERT_LT(ulNext, astrGlobals.size());
  ASSERT_EQ(astrGlobals[ulNext], "CVfSquare::Side");
  // The table's last slots taken out of the file, and its count with them.
  const auto fnShorten = [&](ULONG ctTaken) {
    return [=](CProgramFile &pf) {
      SetU32(pf.pf_aub, iTable, ctSlots - ctTaken);
      const auto itEnd = pf.pf_aub.begin() + std::ptrdiff_t(iTable + 4 + 4 * ctSlots);
      pf.pf_aub.erase(itEnd - std::ptrdiff_t(4 * ctTaken), itEnd);
    };
  };
  using Case = CCodeDamage;
  const Case aCases[] = {
      {"the slot set to the next global",
       [&](CProgramFile &pf) { SetU32(pf.pf_aub, iTable + 4 + 4 * ulArea, ulNext); },
       fnSlotText(ulArea) + "CVfSquare::Side, whose signature is not that of CVfShape::Area."},
      {"a function of an unrelated class of the same signature", fnSet(ulArea, "CVfCircle::Area"),
       fnSlotText(ulArea) + "CVfCircle::Area, a function of CVfCircle, which is neither CVfSquare nor a base of it."},
      {"a function of the base of another signature", fnSet(ulArea, "CVfShape::Grow"),
       fnSlotText(ulArea) + "CVfShape::Grow, whose signature is not that of CVfShape::Area."},
      {"the base's function that the class overrides", fnSet(ulArea, "CVfShape::Area"),
       fnSlotText(ulArea) + "CVfShape::Area, where CVfSquare::Area belongs."},
      {"an engine variable", fnSet(ulArea, "md_bReportReadStats"),
       fnSlotText(ulArea) + "md_bReportReadStats, which is not a function."},
      {"a function the class adds in the slot of another signature", fnSet(ulSide, "CVfSquare::Area"),
       fnSlotText(ulSide) + "CVfSquare::Area, whose signature is not that of CVfSquare::Side."},
      {"the table a slot short", fnShorten(1),
       "Script module code is invalid: the virtual function table of class CVfSquare has 4 slots, where its base's 4 "
       "and the 1 it adds make 5."},
      {"the table without slots", fnShorten(5),
       "Script module code is invalid: the virtual function table of class CVfSquare has 0 slots, fewer than its "
       "base's 4."},
  };
  ExpectEachRefused(pfOriginal, aCases);

  CScriptModule *pscm = nullptr;
  ASSERT_EQ(ReadFile(pfOriginal.pf_aub, pscm), "");
  EXPECT_EQ(sctRunRecord("Main", {}), 4 * 4 * 2 + 4 + 0);
  memDelete(pscm);
}

// Measure(&q) casts the square's address to a shape's pointer, which the cast gives unchanged (or null): the
// pointer handed to Measure is q's address, so Measure's shape must lie where q does. Moved off q, it would put
// the shape's class pointer over q's members or off its alignment, where the virtual call would read it.
TEST_F(ScriptVerifierTest, AnUpcastGivesWhatItsPointerPointsAt) {
  const CProgramFile pfOriginal = CompileAndWrite(g_strVirtualTables);
  // The frame: q at 0 (its class pointer, state, s_sl and q_str: 8 + 4 + 4 + 8), c at 24.
  const CInsn &inCast = pfOriginal.FirstOf(OP_RTTC_PTR2PTR);
  const auto itCast = std::find_if(pfOriginal.pf_ainMain.begin(), pfOriginal.pf_ainMain.end(),
                                   [&](const CInsn &in) { return &in == &inCast; });
  ASSERT_NE(itCast, pfOriginal.pf_ainMain.begin());
  const CInsn &inAddress = *std::prev(itCast);
  ASSERT_EQ(inAddress.i_uwOpcode, OP_LADDR);
  ASSERT_EQ(pfOriginal.OffsetOf(inAddress, 1), 0);
  ASSERT_EQ(pfOriginal.OffsetOf(inAddress, 0), pfOriginal.OffsetOf(inCast, 3));
  struct Case {
    SQUAD sqAddressOf;
    std::string strExpected;
  };
  // The pointer is pushed right after the cast, where the check lays Measure's shape over the frame.
  const CInsn &inPush = *std::next(itCast);
  ASSERT_EQ(inPush.i_uwOpcode, OP_PUSH_N);
  const std::string strAt = "Script module code is invalid in Main at offset " + std::to_string(inPush.i_ulAt) + ": ";
  const std::string strOverClass = " over a class pointer at frame offset 0 that offset ";
  const Case aCases[] = {
      {1, strAt + "it writes a class pointer at frame bytes 1 to 9" + strOverClass},
      {4, strAt + "it writes a class pointer at frame bytes 4 to 12" + strOverClass},
      {8, strAt + "it writes a number at frame bytes 16 to 24 over a string at frame offset 16"},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.sqAddressOf);
    CProgramFile pf = pfOriginal;
    pf.SetOffset(inAddress, 1, c.sqAddressOf);
    ExpectRefused(pf.pf_aub, c.strExpected);
  }
  // The circle at 24 has its class pointer where a shape has one: the cast asks it for its class, and a circle
  // is no shape, so Measure is handed null, its call is not made and it measures 0.
  CProgramFile pf = pfOriginal;
  pf.SetOffset(inAddress, 1, 24);
  CScriptModule *pscm = nullptr;
  ASSERT_EQ(ReadFile(pf.pf_aub, pscm), "");
  EXPECT_EQ(sctRunRecord("Main", {}), 0 + 4 + 0);
  memDelete(pscm);
}

// The counted pointer that OP_LEA2SP writes releases what its slot held, so the slot must hold a counted pointer
// and not an address: the second OP_LADDR of x, into the slot where the address of x.n_s was made, turned into
// OP_LEA2SP would release the string's text as a counted object. Refused, as the module as compiled is not.
TEST_F(ScriptVerifierTest, ACountedPointerIsNotReleasedWhereTheSlotHoldsAnAddress) {
  const CProgramFile pfOriginal = CompileAndWrite("ver(1) struct CVfNamed { var CString n_s; };\n"
                                                  "function SLONG Main() {\n"
                                                  "  var CVfNamed x;\n"
                                                  "  x.n_s = \"y\";\n"
                                                  "  if (x.n_s == \"y\") { return 1; }\n"
                                                  "  return 0;\n"
                                                  "}\n");
  ExpectAccepted(pfOriginal.pf_aub);
  // x.n_s = "y": the address of x, moved to n_s into another slot; then the same for the comparison, the
  // address of x going into the slot that held the address of x.n_s.
  const CInsn &inMember = pfOriginal.FirstOf(OP_ADD_L2PTR);
  const SQUAD sqSlot = pfOriginal.OffsetOf(inMember, 0);
  const CInsn *pinAgain = nullptr;
  for (const CInsn *pin : pfOriginal.AllOf(OP_LADDR))
    if (pin->i_ulAt > inMember.i_ulAt && pfOriginal.OffsetOf(*pin, 0) == sqSlot && pinAgain == nullptr) pinAgain = pin;
  ASSERT_NE(pinAgain, nullptr);
  CProgramFile pf = pfOriginal;
  const UWORD uwCounted = OP_LEA2SP;
  std::memcpy(&pf.pf_aub[pf.pf_iCode + pinAgain->i_ulAt], &uwCounted, 2);
  ExpectRefused(pf.pf_aub, "Script module code is invalid in Main at offset " + std::to_string(inMember.i_ulAt) +
                               ": it writes a pointer at frame bytes " + std::to_string(sqSlot) + " to " +
                               std::to_string(sqSlot + 8) + " over a counted pointer at frame offset " +
                               std::to_string(sqSlot) + " that offset " + std::to_string(pinAgain->i_ulAt) +
                               " relies on.");
}

const char *const g_strCopies = "ver(1) struct CVfCopied { var SLONG c_slA; var FLOAT c_fB; };\n"
                                "function SLONG Main() {\n"
                                "  var CVfCopied a;\n"
                                "  var CVfCopied b;\n"
                                "  a.c_slA = 7;\n"
                                "  copy(b, a);\n"
                                "  a.c_slA = 9;\n"
                                "  return b.c_slA;\n"
                                "}\n";

// copy(b, a) of that program: the address of b, at frame offset 24, taken into a slot before the address of a.
const CInsn &AddressOfTheCopysDestination(const CProgramFile &pf) {
  const CInsn &in = pf.Before(pf.FirstOf(OP_COPY), 2);
  EXPECT_EQ(in.i_uwOpcode, OP_LADDR);
  EXPECT_EQ(pf.OffsetOf(in, 1), 24);
  return in;
}

// The machine copies an object in place, reading both class words and the pointer members, so both objects of
// OP_COPY lie at their type's alignment: the state change of a plain class turned into a copy from the module's
// data at its type offset's constant (4 bytes into a slot), and b's address moved by 4 bytes, are refused.
TEST_F(ScriptVerifierTest, TheObjectsOfACopyLieAtTheirTypesAlignment) {
  const CProgramFile pfState = CompileAndWrite("ver(1) struct CVfPlain {\n"
                                               "  var SLONG p_sl;\n"
                                               "  function void Go() { gotostate Later; }\n"
                                               "  state Later { { p_sl = 1; } };\n"
                                               "};\n",
                                               "CVfPlain::Go");
  ExpectAccepted(pfState.pf_aub);
  const CInsn &inState = pfState.FirstOf(OP_GOTOSTATE);
  ASSERT_EQ(inState.i_aModeAndAt[1].first, OPM_DATA);
  // Where the compiler puts the type offset's constant depends on what else the module's data holds (the
  // enums that the shell declared before, among others): the operand is moved onto a copy of it that lies
  // 4 bytes into a slot, the second of two copies when the first lies at a slot's start.
  CProgramFile pf = pfState;
  const SLONG slTypeOffset = pfState.ConstantOf(inState, 1);
  const ULONG ulFirstCopy = pf.AddConstant(slTypeOffset);
  const ULONG ulSecondCopy = pf.AddConstant(slTypeOffset);
  const ULONG ulTypeOffsetAt = ulFirstCopy % 8 == 4 ? ulFirstCopy : ulSecondCopy;
  ASSERT_EQ(ulTypeOffsetAt % 8, 4u);
  SetU32(pf.pf_aub, pf.pf_iCode + inState.i_aModeAndAt[1].second, ulTypeOffsetAt);
  ExpectAccepted(pf.pf_aub);
  const UWORD uwCopy = OP_COPY;
  std::memcpy(&pf.pf_aub[pf.pf_iCode + inState.i_ulAt], &uwCopy, 2);
  // The state's number names the class itself among the module's types.
  SetU32(pf.pf_aub, pf.pf_iData + U32At(pf.pf_aub, pf.pf_iCode + inState.i_aModeAndAt[2].second), 0);
  ExpectRefused(pf.pf_aub, "Script module code is invalid in CVfPlain::Go at offset " + std::to_string(inState.i_ulAt) +
                               ": operand 1 places a copied object at data offset " + std::to_string(ulTypeOffsetAt) +
                               ", which is no multiple of its alignment 8.");

  // a at frame offset 0 (class pointer, state, c_slA, c_fB: 8 + 4 + 4 + 4, to 24), b at 24.
  const CProgramFile pfFrame = CompileAndWrite(g_strCopies);
  pf = pfFrame;
  pf.SetOffset(AddressOfTheCopysDestination(pfFrame), 1, 28);
  ExpectRefused(pf.pf_aub, "Script module code is invalid in Main at offset " +
                               std::to_string(pfFrame.FirstOf(OP_COPY).i_ulAt) +
                               ": operand 0 places a copied object at frame offset 28, which is no multiple of its "
                               "alignment 8.");
}

// A copy through a pointer into the frame writes its type's bytes and no more, so the addresses kept in slots
// above the object stay known: a.c_slA = 9 after copy(b, a), written through the slot that holds &b instead of
// &a + 12, would put a number over b's class pointer, as it would before the copy. The module as compiled runs
// and gives the 7 that b was copied with.
TEST_F(ScriptVerifierTest, ACopyIntoTheFrameForgetsOnlyWhatItWrites) {
  const CProgramFile pfOriginal = CompileAndWrite(g_strCopies);
  const CInsn &inCopy = pfOriginal.FirstOf(OP_COPY);
  const CInsn &inAddressOfB = AddressOfTheCopysDestination(pfOriginal);
  const CInsn *pinWrite = nullptr;
  for (const CInsn *pin : pfOriginal.AllOf(OP_MOV_L2L))
    if (pin->i_ulAt > inCopy.i_ulAt && pin->i_aModeAndAt[0].first == OPM_FRAME_POINTER_S32 && pinWrite == nullptr) {
      pinWrite = pin;
    }
  ASSERT_NE(pinWrite, nullptr);
  CProgramFile pf = pfOriginal;
  SetU32(pf.pf_aub, pf.pf_iCode + pinWrite->i_aModeAndAt[0].second, ULONG(pfOriginal.OffsetOf(inAddressOfB, 0)));
  ExpectRefused(pf.pf_aub, "Script module code is invalid in Main at offset " + std::to_string(pinWrite->i_ulAt) +
                               ": it writes a number at frame bytes 24 to 28 over a class pointer at frame offset 24");
  CScriptModule *pscm = nullptr;
  ASSERT_EQ(ReadFile(pfOriginal.pf_aub, pscm), "");
  EXPECT_EQ(sctRunRecord("Main", {}), 7);
  memDelete(pscm);
}

// The compiler takes the address of a global with OP_LADDR of the global's operand, whose variable the check
// lays out by its type; OP_LADDR_EX takes the global's number from its operand, which the code may keep in its
// frame, and would hand a string write the address of a number. The address of b turned into one is refused.
TEST_F(ScriptVerifierTest, AGlobalsAddressIsTakenOnlyAsTheCompilerTakesIt) {
  const CProgramFile pfOriginal = CompileAndWrite(g_strCopies);
  CProgramFile pf = pfOriginal;
  const CInsn &inAddress = AddressOfTheCopysDestination(pfOriginal);
  const UWORD uwGlobal = OP_LADDR_EX;
  std::memcpy(&pf.pf_aub[pf.pf_iCode + inAddress.i_ulAt], &uwGlobal, 2);
  ExpectRefused(pf.pf_aub, "Script module code is invalid in Main at offset " + std::to_string(inAddress.i_ulAt) +
                               ": OP_LADDR_EX is not an instruction of compiled code.");
}
