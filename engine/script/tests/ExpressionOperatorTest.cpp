// Operator descriptors and the script language's operator table: the lookups by token and fixity, and the
// language's own precedence rules that compiled scripts depend on.

#include "core/base/CodeGuard.h"
#include "core/testing/LogWatch.h"
#include "engine/script/ExpressionOperator.h"
#include "engine/script/ScriptTokens.h"

#include <gtest/gtest.h>

namespace {

// Looks tokens up by fixity and compares what comes back with expected rows. FindOperator turns an
// ELookup value into one of the three find functions, and s_aLookups pairs each token and fixity
// with the table position, operation and precedence it must yield. The remaining tests cover the
// table's end marker, a table holding nothing but that marker, and a null table.
enum ELookup { PREFIX, INFIX, POSTFIX };

// The table is a parameter so that the empty and null tables take the same path as the real one.
// POSTFIX is handled by the default branch.
const CExpressionOperator *FindOperator(ELookup eLookup, INDEX iToken, const CExpressionOperator *peoTable) {
  switch (eLookup) {
  case PREFIX:
    return scrFindPrefixOperator(iToken, peoTable);
  case INFIX:
    return scrFindInfixOperator(iToken, peoTable);
  default:
    return scrFindPostfixOperator(iToken, peoTable);
  }
}

struct LookupCase {
  const char *strWhat;
  ELookup eLookup;
  INDEX iToken;
  INDEX iEntry; // position in the table, -1 when the lookup finds nothing
  // Differs from iEntry after position 36: dot and arrow, at 37 and 38, share operation 39, while
  // dereference at 39 has operation 37.
  INDEX iOperation;
  INDEX iPrecedence;
  BOOL bLeftAssoc;
};

// A higher precedence binds tighter. Bitwise operators stand above comparisons here, unlike in C:
// a & b != c groups as (a & b) != c, because 4600 is over 3000. A token may occur twice, as minus
// does at 5 for prefix and at 1 for infix.
const LookupCase s_aLookups[] = {
    {"prefix minus", PREFIX, '-', 5, 5, 9000, FALSE},
    {"infix minus", INFIX, '-', 1, 1, 6000, TRUE},
    {"postfix minus", POSTFIX, '-', -1, 0, 0, FALSE},
    {"postfix ++ binds like an assignment", POSTFIX, TID_OP_INC, 9, 9, 1000, FALSE},
    {"prefix ++ binds like an assignment", PREFIX, TID_OP_INC, 7, 7, 1000, FALSE},
    {"postfix --", POSTFIX, TID_OP_DEC, 10, 10, 1000, FALSE},
    {"assignment is left-associative", INFIX, '=', 11, 11, 1000, TRUE},
    {"shift-assignment", INFIX, TID_OP_BIT_SHR_ASSIGN, 36, 36, 1000, TRUE},
    {"member access by dot", INFIX, '.', 37, 39, 10000, TRUE},
    {"member access by arrow", INFIX, TID_OP_ARROW, 38, 39, 10000, TRUE},
    {"dereference", PREFIX, '*', 39, 37, 9000, FALSE},
    {"multiplication", INFIX, '*', 2, 2, 7000, TRUE},
    {"address-of", PREFIX, '&', 40, 38, 9000, FALSE},
    {"bitwise and over xor", INFIX, '&', 26, 26, 4600, TRUE},
    {"xor over or", INFIX, '^', 28, 28, 4300, TRUE},
    {"bitwise or", INFIX, '|', 27, 27, 4000, TRUE},
    {"shift between additive and bitwise", INFIX, TID_OP_BIT_SHL, 30, 30, 5000, TRUE},
    {"ordering over equality", INFIX, '<', 21, 21, 3500, TRUE},
    {"equality", INFIX, TID_OP_CMP_NE, 18, 18, 3000, TRUE},
    {"logical and over or", INFIX, TID_OP_LOG_AND, 23, 23, 2500, TRUE},
    {"logical or", INFIX, TID_OP_LOG_OR, 24, 24, 2000, TRUE},
    {"cross product as a word", INFIX, TID_KWD_CROSS, 41, 40, 7000, TRUE},
    {"dot product as a word", INFIX, TID_KWD_DOT, 42, 41, 7000, TRUE},
    {"not", PREFIX, '!', 25, 25, 9000, FALSE},
    {"no infix not", INFIX, '!', -1, 0, 0, FALSE},
    {"the scope operator is no expression operator", INFIX, TID_OP_SCOPE, -1, 0, 0, FALSE},
    {"the end marker is never found", INFIX, -1, -1, 0, 0, FALSE},
};

TEST(ExpressionOperatorTest, LookupsFindTheEntryOfTheirFixity) {
  for (const LookupCase &c : s_aLookups) {
    SCOPED_TRACE(c.strWhat);
    const CExpressionOperator *peo = FindOperator(c.eLookup, c.iToken, scr_aeoOperators);
    // Rows without an entry stop here, since there is no descriptor to read and their remaining
    // fields are only fillers.
    if (c.iEntry == -1) {
      EXPECT_EQ(peo, nullptr);
      continue;
    }
    // Comparing addresses tells apart entries that share a token, and the assertion ends the test
    // before a null result could be read.
    ASSERT_EQ(peo, &scr_aeoOperators[c.iEntry]);
    EXPECT_EQ(peo->eo_iToken, c.iToken);
    EXPECT_EQ(peo->eo_iOperation, c.iOperation);
    EXPECT_EQ(peo->eo_iPrecedence, c.iPrecedence);
    EXPECT_EQ(peo->IsLeftAssoc(), c.bLeftAssoc);
    EXPECT_EQ(peo->IsRightAssoc(), !c.bLeftAssoc);
    EXPECT_EQ(peo->IsPrefix(), c.eLookup == PREFIX);
    EXPECT_EQ(peo->IsInfix(), c.eLookup == INFIX);
    EXPECT_EQ(peo->IsPostfix(), c.eLookup == POSTFIX);
    EXPECT_EQ(peo->IsUnary(), c.eLookup != INFIX);
    EXPECT_EQ(peo->IsBinary(), c.eLookup == INFIX);
  }
}

TEST(ExpressionOperatorTest, TheTableEndsAfterFortyThreeOperators) {
  // The operators occupy positions 0 to 42, so 43 is the marker. It answers no to every fixity and
  // associativity query, so "not left-associative" does not imply right-associative there.
  const CExpressionOperator &eoEnd = scr_aeoOperators[43];
  EXPECT_EQ(eoEnd.eo_iToken, -1);
  EXPECT_EQ(eoEnd.eo_iOperation, -1);
  EXPECT_FALSE(eoEnd.IsPrefix() || eoEnd.IsInfix() || eoEnd.IsPostfix() || eoEnd.IsUnary() ||
               eoEnd.IsBinary() || eoEnd.IsLeftAssoc() || eoEnd.IsRightAssoc());
  for (INDEX i = 0; i < 43; i++) {
    SCOPED_TRACE(i);
    // A -1 any earlier would end the table for the lookups and hide the entries behind it.
    EXPECT_NE(scr_aeoOperators[i].eo_iToken, -1);
    // Operation numbers up to the member access equal the entry's position.
    if (i <= 36) {
      EXPECT_EQ(scr_aeoOperators[i].eo_iOperation, i);
    }
  }
}

// A descriptor that counts the queries asked of it.
class CCountingOperator : public CExpressionOperator {
public:
  using CExpressionOperator::CExpressionOperator;
  // Mutable because the overridden queries are const.
  mutable INDEX co_ctQueries = 0;
  // The comma operator counts the call first, then returns the base class's answer unchanged.
  BOOL IsPrefix() const override { return co_ctQueries++, CExpressionOperator::IsPrefix(); }
  BOOL IsInfix() const override { return co_ctQueries++, CExpressionOperator::IsInfix(); }
  BOOL IsPostfix() const override { return co_ctQueries++, CExpressionOperator::IsPostfix(); }
};

TEST(ExpressionOperatorTest, AnEmptyTableFindsNothingWithoutAskingAQuery) {
  const CCountingOperator aeoEmpty[1] = {{-1, -1, -1, -1, -1, -1}};
  for (ELookup eLookup : {PREFIX, INFIX, POSTFIX}) {
    // Searching for -1 itself must not match the marker.
    EXPECT_EQ(FindOperator(eLookup, -1, aeoEmpty), nullptr);
    EXPECT_EQ(FindOperator(eLookup, '+', aeoEmpty), nullptr);
  }
  // A count of zero shows that the lookups stop on the marker's token before asking about its
  // fixity.
  EXPECT_EQ(aeoEmpty[0].co_ctQueries, 0);
}

TEST(ExpressionOperatorTest, ANullTableReportsOncePerLookup) {
  // A guard that has already fired stays silent until rearmed, so reports used up by earlier tests
  // would make the count fall short.
  dbgRearmCodeGuards();
  CLogWatch lw;
  for (INDEX i = 0; i < 3; i++) {
    for (ELookup eLookup : {PREFIX, INFIX, POSTFIX})
      EXPECT_EQ(FindOperator(eLookup, '+', nullptr), nullptr);
  }
  // Nine lookups are made, three through each find function, yet each function reports only its
  // first: 3 messages.
  EXPECT_EQ(lw.Count(CMT_ERROR, "Code guard was activated"), 3);
}

} // namespace
