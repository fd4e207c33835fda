/*
 * Holds the script language's operator table and the three lookups that turn a token into its
 * descriptor. The caller picks the lookup by where the token stands, before an operand, between
 * two or after one, since one token can mean different operations there. Each lookup scans the
 * table it is given from the start, keeps no state between calls and returns a pointer into that
 * table, not a copy.
 */
#include "engine/script/ExpressionOperator.h"

#include "core/base/CodeGuard.h"
#include "engine/script/ScriptTokens.h"

namespace {

// Short names for the fourth and sixth columns below. A row is positional (token, operation,
// precedence, fixity, operand count, associativity) and all six are INDEX, so swapped columns
// would still compile.
constexpr INDEX PRE = OF_PREFIX;
constexpr INDEX IN = OF_INFIX;
constexpr INDEX POST = OF_POSTFIX;
constexpr INDEX L = OA_LEFT;
constexpr INDEX R = OA_RIGHT;

} // namespace

// The language's own rules live here and nowhere else: '++' and '--' bind as loosely as the assignments (so
// a + b++ increments the sum), every assignment is left-associative, and the bitwise operators rank '&' over
// '^' over '|'. Compiled scripts depend on them; don't bring them into line with other languages.
const CExpressionOperator scr_aeoOperators[44] = {
    {TID_OP_ADD, 0, 6000, IN, 2, L},
    {TID_OP_SUB, 1, 6000, IN, 2, L},
    {TID_OP_MUL, 2, 7000, IN, 2, L},
    {TID_OP_DIV, 3, 7000, IN, 2, L},
    {TID_OP_MOD, 4, 7000, IN, 2, L},
    {TID_OP_SUB, 5, 9000, PRE, 1, R},
    {TID_OP_ADD, 6, 9000, PRE, 1, R},
    {TID_OP_INC, 7, 1000, PRE, 1, R},
    {TID_OP_DEC, 8, 1000, PRE, 1, R},
    {TID_OP_INC, 9, 1000, POST, 1, R},
    {TID_OP_DEC, 10, 1000, POST, 1, R},
    {TID_OP_ASSIGN, 11, 1000, IN, 2, L},
    {TID_OP_ADD_ASSIGN, 12, 1000, IN, 2, L},
    {TID_OP_SUB_ASSIGN, 13, 1000, IN, 2, L},
    {TID_OP_MUL_ASSIGN, 14, 1000, IN, 2, L},
    {TID_OP_DIV_ASSIGN, 15, 1000, IN, 2, L},
    {TID_OP_MOD_ASSIGN, 16, 1000, IN, 2, L},
    {TID_OP_CMP_EQ, 17, 3000, IN, 2, L},
    {TID_OP_CMP_NE, 18, 3000, IN, 2, L},
    {TID_OP_CMP_GT, 19, 3500, IN, 2, L},
    {TID_OP_CMP_GE, 20, 3500, IN, 2, L},
    {TID_OP_CMP_LT, 21, 3500, IN, 2, L},
    {TID_OP_CMP_LE, 22, 3500, IN, 2, L},
    {TID_OP_LOG_AND, 23, 2500, IN, 2, L},
    {TID_OP_LOG_OR, 24, 2000, IN, 2, L},
    {TID_OP_LOG_NOT, 25, 9000, PRE, 1, R},
    {TID_OP_BIT_AND, 26, 4600, IN, 2, L},
    {TID_OP_BIT_OR, 27, 4000, IN, 2, L},
    {TID_OP_BIT_XOR, 28, 4300, IN, 2, L},
    {TID_OP_BIT_NOT, 29, 9000, PRE, 1, R},
    {TID_OP_BIT_SHL, 30, 5000, IN, 2, L},
    {TID_OP_BIT_SHR, 31, 5000, IN, 2, L},
    {TID_OP_BIT_AND_ASSIGN, 32, 1000, IN, 2, L},
    {TID_OP_BIT_OR_ASSIGN, 33, 1000, IN, 2, L},
    {TID_OP_BIT_XOR_ASSIGN, 34, 1000, IN, 2, L},
    {TID_OP_BIT_SHL_ASSIGN, 35, 1000, IN, 2, L},
    {TID_OP_BIT_SHR_ASSIGN, 36, 1000, IN, 2, L},
    {TID_OP_DOT, SOP_MEMBER_ACCESS, 10000, IN, 2, L},
    {TID_OP_ARROW, SOP_MEMBER_ACCESS, 10000, IN, 2, L},
    {TID_OP_MUL, SOP_DEREFERENCE, 9000, PRE, 1, R},
    {TID_OP_BIT_AND, SOP_ADDRESS_OF, 9000, PRE, 1, R},
    {TID_KWD_CROSS, SOP_CROSS, 7000, IN, 2, L},
    {TID_KWD_DOT, SOP_DOT, 7000, IN, 2, L},
    {-1, -1, -1, -1, -1, -1},
};

// With TID_OP_SUB the scan passes the infix row (operation 1) and stops at operation 5, precedence
// 9000.
const CExpressionOperator *scrFindPrefixOperator(INDEX iToken, const CExpressionOperator *peoTable) {
  if (peoTable == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  // Only the terminator bounds the scan; without it the loop would run past the array. A token of
  // -1 therefore finds nothing.
  for (const CExpressionOperator *peo = peoTable; peo->eo_iToken != -1; peo++) {
    if (peo->eo_iToken == iToken && peo->IsPrefix()) return peo;
  }
  // An ordinary answer, unlike a null table: TID_OP_DIV, for one, has no prefix row.
  return nullptr;
}

// TID_OP_BIT_AND gives operation 26 at precedence 4600 here, but SOP_ADDRESS_OF at 9000 as a
// prefix.
const CExpressionOperator *scrFindInfixOperator(INDEX iToken, const CExpressionOperator *peoTable) {
  if (peoTable == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  for (const CExpressionOperator *peo = peoTable; peo->eo_iToken != -1; peo++) {
    // The token is compared first, so the virtual call is made only on rows of that token.
    if (peo->eo_iToken == iToken && peo->IsInfix()) return peo;
  }
  return nullptr;
}

// In the script table only '++' and '--' have such rows: TID_OP_INC passes prefix operation 7 and
// yields 9.
const CExpressionOperator *scrFindPostfixOperator(INDEX iToken, const CExpressionOperator *peoTable) {
  if (peoTable == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  for (const CExpressionOperator *peo = peoTable; peo->eo_iToken != -1; peo++) {
    if (peo->eo_iToken == iToken && peo->IsPostfix()) return peo;
  }
  return nullptr;
}
