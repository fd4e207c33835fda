// Strings, identifiers and printing: the texts the machine logs and the strings it leaves behind.

#include "engine/script/tests/VmTestSupport.h"

#include <gtest/gtest.h>

#include "core/base/Console.h"
#include "core/testing/LogWatch.h"

#include <string>
#include <vector>

namespace {

// Emits short programs, runs them on the virtual machine and checks what they leave behind:
// console lines caught by a CLogWatch, values in the stack, and entries of the module's string and
// identifier tables. S and ID make operands from the indices that AddString and AddIdent return,
// so an entry is added before the instruction that uses it. Each program opens with OP_CALL_ENTER,
// whose offset Run starts from, and closes with OP_RET.
CVmOperand S(INDEX i) { return M(OPM_STRING, i); }
CVmOperand ID(INDEX i) { return M(OPM_IDENT, i); }

// Each case prints one value at a level and ends the line at the same level; the lines the console saw.
TEST(VmPrintTest, PrintsEachTypeBetweenBlanksAtTheChosenLevel) {
  struct Case {
    UWORD uwOpcode;
    CVmOperand voValue;
    SLONG slLevel;
    ULONG ulExpectedLevel; // CMT_NONE: nothing printed
    const char *strLine;
  };
  CVmTestModule tm;
  const INDEX iAbc = tm.AddString("Abc");
  const INDEX iName = tm.AddIdent("Telmora");
  // Paired opcodes get the same operand and differ in how they read it: -1 prints as 4294967295 or
  // -1, the word 0xFFFF as 65535 or -1, the byte 0x80 as 128 or -128.
  const Case aCases[] = {
      {OP_PRINT_L, KL(-1), 0, CMT_LOG, " 4294967295 \n"},
      {OP_PRINT_LS, KL(-1), 1, CMT_INFO, " -1 \n"},
      {OP_PRINT_W, KL(0xFFFF), 2, CMT_TRACE, " 65535 \n"},
      {OP_PRINT_WS, KL(0xFFFF), 3, CMT_DEBUG, " -1 \n"},
      {OP_PRINT_B, KL(0x80), 4, CMT_WARNING, " 128 \n"},
      {OP_PRINT_BS, KL(0x80), 5, CMT_ERROR, " -128 \n"},
      {OP_PRINT_F, K(2.5f), 0, CMT_LOG, " 2.5 \n"},
      {OP_PRINT_D, K(-0.25), 0, CMT_LOG, " -0.25 \n"},
      {OP_PRINT_S, S(iAbc), 0, CMT_LOG, " Abc \n"},
      {OP_PRINT_S, F(0), 0, CMT_LOG, " error: NULL string \n"}, // a zeroed local: no text buffer
      {OP_PRINT_ID, ID(iName), 0, CMT_LOG, "ID: Telmora \n"},
      {OP_PRINT_L, KL(7), 6, CMT_NONE, " 7 \n"},
  };
  // The cases append to one module, so each run starts at its own ulMain. A new watch for each
  // case keeps earlier lines out of the check.
  for (const Case &c : aCases) {
    CLogWatch lw;
    const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
    tm.Emit(c.uwOpcode, {c.voValue, KL(c.slLevel)});
    tm.Emit(OP_PRINT_LN, {KL(c.slLevel)});
    tm.Emit(OP_RET, {});
    ASSERT_TRUE(tm.Run(ulMain));
    // Level 6 must print nothing, so the whole watch has to be empty, not just free of this line.
    if (c.ulExpectedLevel == CMT_NONE) {
      EXPECT_TRUE(lw.Texts().empty()) << c.strLine;
    } else {
      EXPECT_TRUE(lw.Has(c.ulExpectedLevel, c.strLine)) << c.strLine;
    }
  }
}

// Three print pairs run with tracing untouched, on, and off again; each prints its own number, so
// the texts left show which pair was silenced.
TEST(VmPrintTest, ExecutionTracingSilencesThePrintsUntilItIsSwitchedOff) {
  CVmTestModule tm;
  CLogWatch lw;
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  tm.Emit(OP_TRACE_ON, {KL(2)}); // no such kind: changes nothing
  tm.Emit(OP_PRINT_L, {KL(1), KL(0)});
  tm.Emit(OP_PRINT_LN, {KL(0)});
  tm.Emit(OP_TRACE_ON, {KL(3)});
  tm.Emit(OP_PRINT_L, {KL(2), KL(0)});
  tm.Emit(OP_PRINT_LN, {KL(0)});
  tm.Emit(OP_TRACE_OFF, {KL(3)});
  tm.Emit(OP_PRINT_L, {KL(3), KL(0)});
  tm.Emit(OP_PRINT_LN, {KL(0)});
  tm.Emit(OP_RET, {});
  ASSERT_TRUE(tm.Run(ulMain));
  EXPECT_EQ(lw.Texts(), (std::vector<std::string>{" 1 \n", " 3 \n"}));
  // The flag is not part of the module, so left set it would outlast this test.
  EXPECT_FALSE(vm_bTraceExecute);
}

TEST(VmStringTest, StringAndIdentifierOperationsWorkOnTheModulesTables) {
  CVmTestModule tm;
  const INDEX iAbc = tm.AddString("Abc");
  const INDEX iABC = tm.AddString("aBC");
  const INDEX iApple = tm.AddString("apple");
  const INDEX iBanana = tm.AddString("Banana");
  // Starts with text to show that OP_ADD_S replaces its destination and does not append to it.
  const INDEX iSum = tm.AddString("old text");
  const INDEX iNumber = tm.AddString("");
  const INDEX iSigned = tm.AddString("");
  const INDEX iFromIdent = tm.AddString("");
  const INDEX iCopy = tm.AddString("");
  const INDEX iIdent = tm.AddIdent("Telmora");
  const INDEX iIdentTarget = tm.AddIdent("x");
  const INDEX iIdentFromString = tm.AddIdent("y");
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(64), KL(0)});
  // Each comparison writes to its own four-byte local, from 0 to 20, so one run serves all the
  // checks. No instruction writes F(32), which keeps it zero for the null case.
  tm.Emit(OP_CMP_EQ_S, {F(0), S(iAbc), S(iABC)});
  tm.Emit(OP_CMP_LT_S, {F(4), S(iApple), S(iBanana)});
  tm.Emit(OP_CMP_NE_S, {F(8), S(iAbc), F(32)}); // F(32): a zeroed local, a string without a buffer
  tm.Emit(OP_CMP_NE_S, {F(12), S(iAbc), S(iApple)});
  tm.Emit(OP_CMP_GT_ID, {F(16), ID(iIdent), ID(iIdentTarget)}); // "Telmora" > "x" is false
  tm.Emit(OP_CMP_EQ_ID, {F(20), ID(iIdent), ID(iIdent)});
  tm.Emit(OP_ADD_S, {S(iSum), S(iAbc), S(iBanana)});
  tm.Emit(OP_MOV_L2S, {S(iNumber), KL(-2)});
  tm.Emit(OP_MOV_LS2S, {S(iSigned), KL(-2)});
  tm.Emit(OP_MOV_ID2S, {S(iFromIdent), ID(iIdent)});
  tm.Emit(OP_MOV_S2ID, {ID(iIdentFromString), S(iApple)});
  // Comes after the comparison that needs iIdentTarget to still hold "x".
  tm.Emit(OP_MOV_ID2ID, {ID(iIdentTarget), ID(iIdent)});
  tm.Emit(OP_MOV_S, {S(iCopy), S(iBanana)});
  tm.Emit(OP_MOV_S, {F(40), S(iBanana)}); // no buffer in the destination: nothing happens
  tm.Emit(OP_RET, {});
  ASSERT_TRUE(tm.Run(ulMain));
  EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME + 0), 1u) << "Abc == aBC without case";
  EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME + 4), 1u) << "apple < Banana without case";
  EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME + 8), 0u) << "a null string makes every relation false, NE too";
  EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME + 12), 1u);
  EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME + 16), 0u);
  EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME + 20), 1u);
  // Read as eight bytes, so a write to any part of the local shows.
  EXPECT_EQ(tm.StackAt<UQUAD>(VM_MAIN_FRAME + 40), 0u);
  const CStaticStackArray<CString> &astr = tm.tm_pscm->scm_astrStrings;
  EXPECT_STREQ(astr[iSum].ConstData(), "AbcBanana");
  EXPECT_STREQ(astr[iNumber].ConstData(), "4294967294");
  EXPECT_STREQ(astr[iSigned].ConstData(), "-2");
  EXPECT_STREQ(astr[iFromIdent].ConstData(), "Telmora");
  EXPECT_STREQ(astr[iCopy].ConstData(), "Banana");
  EXPECT_EQ(tm.tm_pscm->scm_aidIdents[iIdentFromString], IDENT("apple"));
  EXPECT_EQ(tm.tm_pscm->scm_aidIdents[iIdentTarget], IDENT("Telmora"));
}

} // namespace
