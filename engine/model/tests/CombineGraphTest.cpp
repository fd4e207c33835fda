// The combine graph: each operation on operands of known values, the composed names, the stretches it leaves
// to its operands, and copies and deletions of deep combinations.

#include "core/base/Memory.h"
#include "engine/model/CombineGraph.h"
#include "engine/model/GraphShapes.h"

#include <gtest/gtest.h>

namespace {

CCombineGraph *Combine(GraphCombineOperation gco, CGraph *pgrFirst, CGraph *pgrSecond) {
  CCombineGraph *pcg = memNew<CCombineGraph>();
  pcg->cg_gcoOperation = gco;
  pcg->SetOperand(0, pgrFirst);
  pcg->SetOperand(1, pgrSecond);
  return pcg;
}

TEST(CombineGraphTest, EachOperationOnTwoAndFive) {
  struct Case {
    ULONG ulOperation;
    FLOAT fExpected;
    const char *strName;
  };
  const Case cases[] = {
      {GCO_SUB, -3.0f, "2.00-5.00"},       {GCO_MIN, 2.0f, "Min(2.00, 5.00)"}, {GCO_MAX, 5.0f, "Max(2.00, 5.00)"},
      {GCO_MULTIPLY, 10.0f, "2.00*5.00"},  {GCO_ADD, 7.0f, "2.00+5.00"},
      // An operation value that no enumerator has (from a file) gives 0 and no name.
      {7, 0.0f, ""},
  };
  for (const Case &c : cases) {
    CCombineGraph *pcg = Combine(GraphCombineOperation(c.ulOperation), memNew<CValueGraph>(2.0f),
                                 memNew<CValueGraph>(5.0f));
    for (FLOAT fX : {-1.0f, 0.0f, 30.0f}) EXPECT_EQ(pcg->GetValue(fX), c.fExpected) << c.ulOperation;
    EXPECT_EQ(pcg->GetDisplayName(), CString(c.strName));
    memDeleteObject(pcg);
  }
}

TEST(CombineGraphTest, TheDefaultAddsTwoZeros) {
  CCombineGraph cg;
  EXPECT_EQ(cg.cg_gcoOperation, GCO_ADD);
  EXPECT_EQ(cg.GetValue(0.5f), 0.0f);
  EXPECT_EQ(cg.GetDisplayName(), CString("0.00+0.00"));
  EXPECT_EQ(cg.GetControlPointCount(), 0);
  EXPECT_FALSE(cg.HasSingleValue());
  // Both operands stay present: none can be cleared.
  cg.SetOperand(0, nullptr);
  ASSERT_NE(cg.cg_pgrFirst, nullptr);
}

TEST(CombineGraphTest, OnlyTheOperandsStretchesApply) {
  CStepUpGraph *psug = memNew<CStepUpGraph>();
  psug->SetStretchX(2.0f);
  CCombineGraph *pcg = Combine(GCO_MULTIPLY, psug, memNew<CValueGraph>(3.0f));
  // Half of the ramp stretched to 2 is at 1: 0.5 · 3.
  EXPECT_FLOAT_EQ(pcg->GetValue(1.0f), 1.5f);
  pcg->SetStretchY(10.0f);
  pcg->SetStretchX(4.0f);
  EXPECT_FLOAT_EQ(pcg->GetValue(1.0f), 1.5f);
  memDeleteObject(pcg);
}

TEST(CombineGraphTest, CopiesCloneTheOperands) {
  CCombineGraph *pcg = Combine(GCO_SUB, memNew<CValueGraph>(1.0f), Combine(GCO_MAX, memNew<CValueGraph>(4.0f),
                                                                          memNew<CStepUpGraph>()));
  pcg->SetStretchX(2.0f);
  CGraph *pgrCopy = pcg->Clone();
  ASSERT_EQ(pgrCopy->mdGetDataType(), CCombineGraph::mdGetStaticType());
  CCombineGraph *pcgCopy = static_cast<CCombineGraph *>(pgrCopy);
  EXPECT_EQ(pcgCopy->cg_gcoOperation, GCO_SUB);
  EXPECT_EQ(pcgCopy->gr_fInvStretchX, 0.5f);
  EXPECT_NE(pcgCopy->cg_pgrFirst, pcg->cg_pgrFirst);
  EXPECT_NE(pcgCopy->cg_pgrSecond, pcg->cg_pgrSecond);
  EXPECT_EQ(pcgCopy->GetDisplayName(), CString("1.00-Max(4.00, StepUp)"));
  EXPECT_EQ(pcgCopy->GetValue(0.0f), -3.0f);
  // Changing the copy's inner operand leaves the original alone.
  static_cast<CCombineGraph *>(pcgCopy->cg_pgrSecond)->cg_gcoOperation = GCO_MIN;
  EXPECT_EQ(pcgCopy->GetValue(0.0f), 1.0f);
  EXPECT_EQ(pcg->GetValue(0.0f), -3.0f);
  // Copying from one of its own operands replaces the operands safely.
  pcg->CopyFrom(*pcg->cg_pgrSecond);
  EXPECT_EQ(pcg->GetDisplayName(), CString("Max(4.00, StepUp)"));
  memDeleteObject(pgrCopy);
  memDeleteObject(pcg);
}

TEST(CombineGraphTest, AVeryLongChainIsDeletedWithoutDeepRecursion) {
  CCombineGraph *pcg = memNew<CCombineGraph>();
  for (INDEX i = 0; i < 200000; i++) pcg = Combine(GCO_ADD, pcg, memNew<CValueGraph>(1.0f));
  // The sanitised build runs out of stack long before this depth if destructors nest.
  memDeleteObject(pcg);
}

} // namespace
