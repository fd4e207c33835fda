// The instruction encoding: header, operand widths and the shortest frame operand, the reserve-and-fill of
// forward branches, and the disassembly of a small function (a golden dump worked out from the layout).

#include "engine/script/tests/VmTestSupport.h"

#include <gtest/gtest.h>

#include "engine/script/Disassembler.h"
#include "engine/script/bench/VmBenchPrograms.h"

#include <string>
#include <vector>

namespace {

std::vector<UBYTE> CodeOf(const CVmTestModule &tm, ULONG ulFrom) {
  const CStaticStackArray<UBYTE> &aub = tm.tm_pscm->scm_aubCode;
  return std::vector<UBYTE>(aub.ssa_pElements + ulFrom, aub.ssa_pElements + aub.ssa_ctUsed);
}

TEST(EmitterTest, FrameOperandsTakeOneByteWhereTheyFitAndTwoOtherwise) {
  struct Case {
    SWORD swOffset;
    BOOL bForceWord, bRelative;
    std::vector<UBYTE> aubExpected; // header (opcode 251 = OP_JUMP, the mode word), then the operand
  };
  const Case aCases[] = {
      {127, FALSE, FALSE, {0xFB, 0x00, 0x01, 0x00, 0x7F}},
      {-128, FALSE, FALSE, {0xFB, 0x00, 0x01, 0x00, 0x80}},
      {128, FALSE, FALSE, {0xFB, 0x00, 0x02, 0x00, 0x80, 0x00}},
      {-129, FALSE, FALSE, {0xFB, 0x00, 0x02, 0x00, 0x7F, 0xFF}},
      {5, TRUE, FALSE, {0xFB, 0x00, 0x02, 0x00, 0x05, 0x00}},
      {5, FALSE, TRUE, {0xFB, 0x00, 0x03, 0x00, 0x05, 0x00}},
      {5, TRUE, TRUE, {0xFB, 0x00, 0x03, 0x00, 0x05, 0x00}},
  };
  for (const Case &c : aCases) {
    CVmTestModule tm;
    const ULONG ulAt = tm.Here();
    vm_pscmCurrent = tm.tm_pscm;
    vm_ulIP = ulAt;
    scrEmitOpcode(OP_JUMP, 0);
    scrEmitOperand(c.swOffset, c.bForceWord, c.bRelative);
    EXPECT_EQ(CodeOf(tm, ulAt), c.aubExpected) << c.swOffset;
  }
}

TEST(EmitterTest, ModeNibblesFillTheModeWordOperandByOperand) {
  CVmTestModule tm;
  const ULONG ulAt = tm.Here();
  // OP_ARRAY: a frame byte, a constant, a string index and a global index: modes 1, 4, 9, 6.
  tm.Emit(OP_ARRAY, {F(-24), M(OPM_DATA, 0x01020304), M(OPM_STRING, 2), M(OPM_GLOBAL, 7)});
  const std::vector<UBYTE> aubExpected = {0x6F, 0x00, 0x41, 0x69, 0xE8, 0x04, 0x03, 0x02, 0x01,
                                          0x02, 0x00, 0x07, 0x00, 0x00, 0x00};
  EXPECT_EQ(CodeOf(tm, ulAt), aubExpected);
  const ULONG ulEmpty = tm.Emit(OP_RET, {});
  EXPECT_EQ(CodeOf(tm, ulEmpty), (std::vector<UBYTE>{0xDE, 0x00, 0x00, 0x00})) << "no operands: 4 bytes, mode word 0";
}

TEST(EmitterTest, AReservedBranchIsFilledInPlaceWithoutGrowingTheUsedCount) {
  CVmTestModule tm;
  vm_pscmCurrent = tm.tm_pscm;
  const ULONG ulBranch = tm.Here();
  vm_ulIP = ulBranch;
  // OP_BRA_NE with a byte condition and a constant: 1 + 4 operand bytes reserved.
  scrEmitOpcode(OP_BRA_NE, 5);
  const ULONG ulBody = vm_ulIP;
  scrEmitOpcode(OP_BREAK, 0);
  const ULONG ulEnd = vm_ulIP;
  const INDEX ctUsedBeforeFill = tm.tm_pscm->scm_aubCode.Count();
  vm_ulIP = ulBranch;
  scrEmitOpcode(OP_BRA_NE, 0);
  scrEmitOperand(0, FALSE, FALSE);
  const SLONG slDistance = SLONG(ulEnd - ulBody);
  const ULONG ulConstant = scrAddDataConstant(&slDistance, 4);
  scrEmitImmediate(&ulConstant, 4);
  EXPECT_EQ(vm_ulIP, ulBody) << "the operands exactly fill the hole";
  EXPECT_EQ(ctUsedBeforeFill, INDEX(ulEnd));
  // The fill writes over bytes the code has already: no bytes that no instruction covers are added at its end.
  EXPECT_EQ(tm.tm_pscm->scm_aubCode.Count(), INDEX(ulEnd)) << "the fill leaves the used count as it was";
  tm.tm_ulCursor = ulEnd;
  const std::string strDump = vmDisassemble(*tm.tm_pscm, ulBranch, INDEX(ulEnd)).ConstData();
  EXPECT_EQ(strDump, "00000004  OP_BRA_NE  [fp+0], data[0]\n"
                     "0000000D  OP_BREAK\n");
}

TEST(EmitterTest, AFunctionDisassemblesToItsGoldenDump) {
  CVmTestModule tm;
  const INDEX iGreeting = tm.AddString("Hello");
  (void)iGreeting;
  const ULONG ulFact = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  tm.Emit(OP_CMP_LE_LS, {F(0), F(-40), KL(1)});
  tm.Emit(OP_MUL_L, {F(-32), F(-40), M(OPM_FRAME_POINTER, 8)});
  tm.Emit(OP_PRINT_S, {M(OPM_STRING, 0), KL(0)});
  tm.Emit(OP_MOV_L2L, {M(OPM_THIS, 12), M(OPM_FRAME_RELATIVE, 200)});
  vm_pscmCurrent = tm.tm_pscm;
  vm_ulIP = tm.Here();
  scrEmitOpcode(OP_RET, 0);
  const ULONG ulFrameSize = 16;
  const ULONG ulData = scrAddDataConstant(&ulFrameSize, 4);
  scrEmitImmediate(&ulData, 4);
  tm.tm_ulCursor = vm_ulIP;
  tm.Emit(OP_RET, {});
  // Constants are numbered in order: 16, 0, 1, 0 (the level), then the frame size at 16.
  const std::string strExpected = "00000004  OP_CALL_ENTER  data[0], data[4]\n"
                                  "00000010  OP_CMP_LE_LS  [fp+0], [fp-40], data[8]\n"
                                  "0000001A  OP_MUL_L  [fp-32], [fp-40], [[fp+8]]\n"
                                  "00000022  OP_PRINT_S  string[0], data[12]\n"
                                  "0000002C  OP_MOV_L2L  [this+12], [fp+[fp+200]]\n"
                                  "00000034  OP_RET  locals data[16]\n"
                                  "0000003C  OP_RET\n";
  EXPECT_EQ(std::string(vmDisassemble(*tm.tm_pscm, ulFact).ConstData()), strExpected);
}

TEST(EmitterTest, EveryOpcodeHasItsNameAndTheTableOneEntryPerNumber) {
  vmGetVM();
  const COpcode *pop = vmGetOpcodeTable();
  INDEX ctDefined = 0;
  for (INDEX i = 0; i < VM_OPCODE_COUNT; i++) {
    EXPECT_EQ(pop[i].op_ulID, ULONG(i));
    EXPECT_STREQ(pop[i].op_strName.ConstData(), vmGetOpcodeName(UWORD(i)));
    ctDefined += pop[i].op_pHandler != nullptr ? 1 : 0;
  }
  EXPECT_EQ(ctDefined, VM_OPCODE_COUNT - 1) << "all but the placeholder 252";
  EXPECT_EQ(pop[252].op_pHandler, nullptr);
  EXPECT_STREQ(vmGetOpcodeName(OP_CALL_EXTERN), "OP_CALL_EXTERN");
  EXPECT_STREQ(vmGetOpcodeName(OP_CHECKPOINT), "OP_CHECKPOINT");
  EXPECT_EQ(UWORD(OP_CHECKPOINT), 261);
  EXPECT_EQ(UWORD(OP_CALL_IMPORTED), 262);
  EXPECT_EQ(UWORD(OP_END), 253);
}

// The benchmark programs compute what their Lua twins do, on small sizes worked out by hand.
TEST(EmitterTest, TheBenchmarkProgramsComputeTheirResults) {
  struct Case {
    const char *strName;
    void (CVmBenchProgram::*pfEmit)(SLONG);
    SLONG slArgument;
    ULONG ulResult;
  };
  const Case aCases[] = {
      {"fib(10)", &CVmBenchProgram::EmitFibonacci, 10, 55},
      {"fib(1)", &CVmBenchProgram::EmitFibonacci, 1, 1},
      {"loop of 10: 0+3+6+2+5+1+4+0+3+6", &CVmBenchProgram::EmitLoop, 10, 30},
      {"array sum, 3 rounds of 0..999", &CVmBenchProgram::EmitArraySum, 3, 3 * 499500},
  };
  for (const Case &c : aCases) {
    CVmBenchProgram bp;
    (bp.*c.pfEmit)(c.slArgument);
    ASSERT_TRUE(bp.Run()) << c.strName;
    EXPECT_EQ(bp.Result(), c.ulResult) << c.strName;
  }
  CVmBenchProgram bp;
  bp.EmitStringBuilding(12);
  ASSERT_TRUE(bp.Run());
  ASSERT_TRUE(bp.Run()) << "a second run starts again from the empty text";
  EXPECT_STREQ(bp.bp_pscm->scm_astrStrings[0].ConstData(), "01234567891011");
}

} // namespace

// Code that grows by a fixed step moves once per step: a function of a few hundred kilobytes was copied hundreds
// of times while it was emitted. Emitting 256 KB of instructions moves the code a few dozen times at most
// (growing by half each time from 1 KB takes about 15), and every instruction is still where it was written.
TEST(EmitterTest, LongCodeMovesAFewTimesAsItGrows) {
  CVmTestModule tm;
  constexpr ULONG CODE_BYTES = 256 * 1024;
  INDEX ctMoves = 0;
  const UBYTE *pubLast = tm.tm_pscm->scm_aubCode.ssa_pElements;
  std::vector<ULONG> aulJumps;
  while (tm.tm_ulCursor < CODE_BYTES) {
    aulJumps.push_back(tm.Emit(OP_JUMP, {F(SWORD(aulJumps.size() % 100))}));
    const UBYTE *pub = tm.tm_pscm->scm_aubCode.ssa_pElements;
    if (pub != pubLast) ctMoves++;
    pubLast = pub;
  }
  EXPECT_LE(ctMoves, 30);
  const CStaticStackArray<UBYTE> &aub = tm.tm_pscm->scm_aubCode;
  for (size_t i = 0; i < aulJumps.size(); i += 997) {
    EXPECT_EQ(aub.ssa_pElements[aulJumps[i]], 0xFB) << i; // OP_JUMP's low byte
    EXPECT_EQ(aub.ssa_pElements[aulJumps[i] + 4], UBYTE(i % 100)) << i;
  }
}
