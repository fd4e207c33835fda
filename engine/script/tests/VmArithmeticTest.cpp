// Arithmetic, conversions, comparisons, logic and bits: each case is one instruction run inside Main with
// its destination at the first local, pre-filled with 0xAA bytes so that the bytes a narrow result leaves
// alone are seen. The expected values are worked out from the rules of each opcode.

#include "engine/script/tests/VmTestSupport.h"

#include <gtest/gtest.h>

#include "core/testing/LogWatch.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

namespace {

// One row of the table: an opcode, the constants it reads and the whole 8 bytes expected at F(0).
// Because the expectation covers all 8 bytes, a result stored too wide fails just as a wrong value
// does.
struct ArithmeticCase {
  const char *strName;
  UWORD uwOpcode;
  std::vector<CVmOperand> aSources; // after the destination F(0)
  UQUAD uqExpected;                 // the first 8 bytes of the local after the run
};

// Neither zero nor a likely result, so a stored 0 can be told from bytes that were not written.
constexpr UQUAD FILL = 0xAAAAAAAAAAAAAAAAull;
// The expected 8 bytes for a result of n bytes over the fill.
constexpr UQUAD Over(UQUAD uqValue, int ctBytes) {
  // A shift by 64 is undefined for a 64-bit value, so 8 bytes take the full mask directly. For 4
  // bytes the mask is 0xFFFFFFFF, and Over(12, 4) gives 0xAAAAAAAA0000000C.
  const UQUAD uqMask = ctBytes == 8 ? ~0ull : ((1ull << (8 * ctBytes)) - 1);
  // The result replaces the low bytes, which are the first ones in memory on a little-endian
  // machine; the fill stays above them.
  return (FILL & ~uqMask) | (uqValue & uqMask);
}
// Gives the 4 bytes of the number zero-extended to 64 bits, so a single result still has to go
// through Over(..., 4) to get the fill back in its upper half.
UQUAD BitsOf(FLOAT f) {
  ULONG ul;
  std::memcpy(&ul, &f, 4);
  return ul;
}
// A double fills all 8 bytes of the local, so its bits are the whole expectation and need no Over.
UQUAD BitsOf(DOUBLE d) {
  UQUAD uq;
  std::memcpy(&uq, &d, 8);
  return uq;
}

// Used as a source only: the rows that read it expect an integer, so no expectation depends on the
// bit pattern of a NaN.
const DOUBLE NaN = std::numeric_limits<DOUBLE>::quiet_NaN();

// A case prints as its description (gtest would print its bytes, pointers included).
[[maybe_unused]] void PrintTo(const ArithmeticCase &c, std::ostream *pos) { *pos << c.strName; }

// Sources of the byte and word opcodes are written as longs, and just their low bytes count: 0x101
// equals 0x201 on bytes since both end in 0x01. Results are cut the same way: 200 + 100 = 300
// leaves 300 - 256 = 44. Shift counts differ by width: on longs 33 acts as 1, giving 2, while on
// words a shift by 16 moves the bit out and gives 0.
const ArithmeticCase g_aArithmeticCases[] = {
    {"7 + 5", OP_ADD_L, {KL(7), KL(5)}, Over(12, 4)},
    {"5 - 7 wraps", OP_SUB_L, {KL(5), KL(7)}, Over(0xFFFFFFFEu, 4)},
    {"65536 * 65536 wraps to 0", OP_MUL_L, {KL(65536), KL(65536)}, Over(0, 4)},
    {"-3 * 5 signed shares the bits", OP_MUL_LS, {KL(-3), KL(5)}, Over(ULONG(-15), 4)},
    {"7 / 2 unsigned", OP_DIV_L, {KL(7), KL(2)}, Over(3, 4)},
    {"-7 / 2 signed truncates", OP_DIV_LS, {KL(-7), KL(2)}, Over(ULONG(-3), 4)},
    {"-7 % 2 signed takes a's sign", OP_MOD_LS, {KL(-7), KL(2)}, Over(ULONG(-1), 4)},
    {"4294967289 % 2 unsigned", OP_MOD_L, {KL(-7), KL(2)}, Over(1, 4)},
    {"-5 negated", OP_NEG_L, {KL(-5)}, Over(5, 4)},
    {"-32768 / -1 on words wraps", OP_DIV_WS, {KL(-32768), KL(-1)}, Over(0x8000, 2)},
    {"-7 % 2 on bytes", OP_MOD_BS, {KL(-7), KL(2)}, Over(0xFF, 1)},
    {"200 + 100 on bytes wraps", OP_ADD_B, {KL(200), KL(100)}, Over(44, 1)},
    {"0x80 negated on bytes", OP_NEG_B, {KL(0x80)}, Over(0x80, 1)},
    {"1.5 + 2.25 single", OP_ADD_F, {K(1.5f), K(2.25f)}, Over(BitsOf(3.75f), 4)},
    {"1.0 / 0.0 single", OP_DIV_F, {K(1.0f), K(0.0f)}, Over(BitsOf(std::numeric_limits<FLOAT>::infinity()), 4)},
    {"1.5 * 4 double", OP_MUL_D, {K(1.5), K(4.0)}, BitsOf(6.0)},
    {"-(2.5) double", OP_NEG_D, {K(2.5)}, BitsOf(-2.5)},
    // Conversions.
    {"4294967295 unsigned to single", OP_MOV_L2F, {KL(-1)}, Over(BitsOf(4294967296.0f), 4)},
    {"the same bits signed to single", OP_MOV_LS2F, {KL(-1)}, Over(BitsOf(-1.0f), 4)},
    {"4294967295 unsigned to double", OP_MOV_L2D, {KL(-1)}, BitsOf(4294967295.0)},
    {"-1.5 to long truncates", OP_MOV_D2L, {K(-1.5)}, Over(0xFFFFFFFFu, 4)},
    {"3.99 to long truncates", OP_MOV_D2L, {K(3.99)}, Over(3, 4)},
    {"70000.7 to word keeps the low bits", OP_MOV_F2W, {K(70000.7f)}, Over(70000 & 0xFFFF, 2)},
    {"NaN to long gives 0", OP_MOV_D2L, {K(NaN)}, Over(0, 4)},
    {"0x80 signed byte to word", OP_MOV_BS2W, {KL(0x80)}, Over(0xFF80, 2)},
    {"0x80 unsigned byte to word", OP_MOV_B2W, {KL(0x80)}, Over(0x0080, 2)},
    {"0x8001 signed word to long", OP_MOV_WS2L, {KL(0x8001)}, Over(0xFFFF8001u, 4)},
    {"0x12345678 long to byte", OP_MOV_L2B, {KL(0x12345678)}, Over(0x78, 1)},
    {"0.1 double to single rounds to nearest", OP_MOV_D2F, {K(0.1)}, Over(BitsOf(0.1f), 4)},
    // Comparisons: always 32 bits.
    {"4294967295 > 1 unsigned", OP_CMP_GT_L, {KL(-1), KL(1)}, Over(1, 4)},
    {"4294967295 > 1 signed", OP_CMP_GT_LS, {KL(-1), KL(1)}, Over(0, 4)},
    {"byte equality stores 32 bits", OP_CMP_EQ_B, {KL(0x101), KL(0x201)}, Over(1, 4)},
    {"0xFF < 1 signed bytes", OP_CMP_LT_BS, {KL(0xFF), KL(1)}, Over(1, 4)},
    {"0xFFFF >= 2 unsigned words", OP_CMP_GE_W, {KL(0xFFFF), KL(2)}, Over(1, 4)},
    {"NaN != NaN", OP_CMP_NE_D, {K(NaN), K(NaN)}, Over(1, 4)},
    {"NaN == NaN", OP_CMP_EQ_D, {K(NaN), K(NaN)}, Over(0, 4)},
    {"NaN <= 1", OP_CMP_LE_F, {K(std::numeric_limits<FLOAT>::quiet_NaN()), K(1.0f)}, Over(0, 4)},
    // Logic and bits at their widths.
    {"3 && 5 on words", OP_LOG_AND_W, {KL(3), KL(5)}, Over(1, 2)},
    {"0 || 0 on longs", OP_LOG_OR_L, {KL(0), KL(0)}, Over(0, 4)},
    {"!0 on bytes", OP_LOG_NOT_B, {KL(0)}, Over(1, 1)},
    {"0xF0F0 ^ 0xFF00", OP_BIT_XOR_L, {KL(0xF0F0), KL(0xFF00)}, Over(0x0FF0, 4)},
    {"~0x0F on bytes", OP_BIT_NOT_B, {KL(0x0F)}, Over(0xF0, 1)},
    {"1 << 33 counts modulo 32", OP_BIT_SHL_L, {KL(1), KL(33)}, Over(2, 4)},
    {"1 << 16 on words", OP_BIT_SHL_W, {KL(1), KL(16)}, Over(0, 2)},
    {"0x80 >> 7 on bytes", OP_BIT_SHR_B, {KL(0x80), KL(7)}, Over(1, 1)},
    {"0x80000000 >> 31 is logical", OP_BIT_SHR_L, {KL(SLONG(0x80000000u)), KL(31)}, Over(1, 4)},
};

class VmArithmeticTest : public testing::TestWithParam<ArithmeticCase> {};

// Builds a Main of four instructions: enter, fill the local, the opcode under test, return. The
// tested instruction is emitted by hand through the scrEmit functions, which work on the global
// module and instruction pointer, so the position is passed from tm to the globals and back.
TEST_P(VmArithmeticTest, StoresTheResultAtItsWidth) {
  const ArithmeticCase &c = GetParam();
  CVmTestModule tm;
  const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
  // Has to run before the tested opcode, and writes all 8 bytes so that none of those compared
  // later is left undefined.
  tm.Emit(OP_MOV_D2D, {F(0), K(FILL)});
  // The scrEmit calls below write to the current module at vm_ulIP, so both must point to where tm
  // stopped.
  vm_pscmCurrent = tm.tm_pscm;
  vm_ulIP = tm.tm_ulCursor;
  const ULONG ulAt = tm.Here();
  scrEmitOpcode(c.uwOpcode, 0);
  // The destination comes first, as offset 0, followed by the sources in the order of the row.
  scrEmitOperand(0, FALSE, FALSE);
  for (const CVmOperand &vo : c.aSources) {
    // A source's bytes are stored as a constant of the module, and the instruction carries their
    // 4-byte offset instead of the value.
    const ULONG ulOffset = tm.Constant(vo.vo_aubConstant, vo.vo_ctConstant);
    // Set again after the constant is added, so that the immediate is sure to go to this module.
    vm_pscmCurrent = tm.tm_pscm;
    scrEmitImmediate(&ulOffset, 4);
  }
  // Takes over the end of the hand-made instruction; otherwise the return would be emitted at its
  // start.
  tm.tm_ulCursor = vm_ulIP;
  (void)ulAt;
  tm.Emit(OP_RET, {});
  ASSERT_TRUE(tm.Run(ulMain));
  EXPECT_EQ(tm.StackAt<UQUAD>(VM_MAIN_FRAME), c.uqExpected) << c.strName;
  // The return must have released everything the entry took from the stack.
  EXPECT_EQ(vm_slSP, 0);
}

// Each row becomes a test of its own, so one failing opcode doesn't hide the others.
INSTANTIATE_TEST_SUITE_P(Cases, VmArithmeticTest, testing::ValuesIn(g_aArithmeticCases), CVmCaseName());

// Division errors are reported, give 0 and the run goes on.
TEST(VmDivisionTest, ZeroDivisorsAndTheOverflowingQuotientAreReportedAndGiveZero) {
  // One division with its two operands and the complete log text, line end included.
  struct DivCase {
    UWORD uwOpcode;
    SLONG slA, slB;
    const char *strLog;
  };
  // Zero divisors are tried at all three widths. The last two rows divide -2147483648 by -1: the
  // quotient 2147483648 is one more than a SLONG holds, and the remainder is refused with it
  // although it would be 0.
  const DivCase aCases[] = {
      {OP_DIV_L, 7, 0, "OP_DIV_L: division by zero.\n"},
      {OP_MOD_L, 7, 0, "OP_MOD_L: division by zero.\n"},
      {OP_DIV_LS, -7, 0, "OP_DIV_LS: division by zero.\n"},
      {OP_MOD_LS, -7, 0, "OP_MOD_LS: division by zero.\n"},
      {OP_DIV_W, 7, 0, "OP_DIV_W: division by zero.\n"},
      {OP_MOD_WS, 7, 0, "OP_MOD_WS: division by zero.\n"},
      {OP_DIV_B, 7, 0, "OP_DIV_B: division by zero.\n"},
      {OP_MOD_BS, 7, 0, "OP_MOD_BS: division by zero.\n"},
      {OP_DIV_LS, std::numeric_limits<SLONG>::min(), -1, "OP_DIV_LS: division overflow: the smallest value divided by -1.\n"},
      {OP_MOD_LS, std::numeric_limits<SLONG>::min(), -1, "OP_MOD_LS: division overflow: the smallest value divided by -1.\n"},
  };
  for (const DivCase &c : aCases) {
    // A new watch for each case, so a message logged by an earlier one can't satisfy the check.
    CLogWatch lw;
    CVmTestModule tm;
    const ULONG ulMain = tm.Emit(OP_CALL_ENTER, {KL(16), KL(0)});
    // A non-zero start value proves that the 0 found later was stored by the division.
    tm.Emit(OP_MOV_L2L, {F(0), KL(0x55555555)});
    tm.Emit(c.uwOpcode, {F(0), KL(c.slA), KL(c.slB)});
    tm.Emit(OP_MOV_L2L, {F(8), KL(77)}); // the run goes on
    tm.Emit(OP_RET, {});
    ASSERT_TRUE(tm.Run(ulMain)) << c.strLog;
    // Relies on the order of the opcode numbers: longs, then words from OP_ADD_W, then bytes from
    // OP_ADD_B. The byte test comes first because byte opcodes also pass the word test. A word
    // result leaves 0x5555 in the upper half, which the mask 0xFFFF drops.
    const ULONG ulMask = c.uwOpcode >= OP_ADD_B ? 0xFF : c.uwOpcode >= OP_ADD_W ? 0xFFFF : 0xFFFFFFFF;
    EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME) & ulMask, 0u) << c.strLog;
    EXPECT_EQ(tm.StackAt<ULONG>(VM_MAIN_FRAME + 8), 77u) << c.strLog;
    EXPECT_TRUE(lw.Has(CMT_ERROR, c.strLog)) << c.strLog;
  }
}

} // namespace
