// The fixed graph shapes against values worked out by hand from their formulas, their refused edits, their
// names, and their behaviour on points that leave nothing to divide by.

#include "core/base/Console.h"
#include "core/base/Random.h"
#include "core/meta/DataType.h"
#include "core/testing/LogWatch.h"
#include "engine/model/CombineGraph.h"
#include "engine/model/GraphShapes.h"
#include "engine/model/LinearGraph.h"
#include "engine/model/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

struct CGraphDeleter {
  void operator()(CGraph *pgr) const { memDeleteObject(pgr); }
};
using CGraphPtr = std::unique_ptr<CGraph, CGraphDeleter>;

template <class T> CGraphPtr Make() { return CGraphPtr(memNew<T>()); }

// The first two points of a shape, set directly (unstretched).
void SetShapePoints(CGraph &gr, Vector2f v0, Vector2f v1) {
  gr.GetControlPoint(0)->cp_vPos = v0;
  gr.GetControlPoint(1)->cp_vPos = v1;
}

TEST(GraphShapesTest, DefaultShapesGiveTheirFormulaValues) {
  struct Case {
    const char *strShape;
    std::function<CGraphPtr()> fnMake;
    FLOAT fX, fExpected;
  };
  const Case cases[] = {
      {"ramp up", Make<CStepUpGraph>, -1.0f, 0.0f},
      {"ramp up", Make<CStepUpGraph>, 0.25f, 0.25f},
      {"ramp up", Make<CStepUpGraph>, 7.0f, 1.0f},
      {"ramp down", Make<CStepDownGraph>, -1.0f, 1.0f},
      {"ramp down", Make<CStepDownGraph>, 0.25f, 0.75f},
      {"ramp down", Make<CStepDownGraph>, 7.0f, 0.0f},
      // Five steps of 0.2: 0.2 / 0.2 = step 1; 0.99 / 0.2 = 4.95 -> 4; 1.2 -> 6, no clamping; -0.1 / 0.2 =
      // -0.5 truncates to 0; -0.3 -> -1.
      {"stairs", Make<CStepGraph>, 0.2f, 0.2f},
      {"stairs", Make<CStepGraph>, 0.99f, 0.8f},
      {"stairs", Make<CStepGraph>, 1.2f, 1.2f},
      {"stairs", Make<CStepGraph>, -0.1f, 0.0f},
      {"stairs", Make<CStepGraph>, -0.3f, -0.2f},
      {"sine", Make<CSineGraph>, 0.0f, 0.0f},
      {"sine", Make<CSineGraph>, 0.25f, 1.0f},
      {"sine", Make<CSineGraph>, 0.75f, -1.0f},
  };
  for (const Case &c : cases) {
    CGraphPtr pgr = c.fnMake();
    EXPECT_NEAR(pgr->GetValue(c.fX), c.fExpected, 1e-6f) << c.strShape << " at " << c.fX;
  }
}

TEST(GraphShapesTest, StretchesScaleTheArgumentAndTheValue) {
  CStepUpGraph gr;
  gr.SetStretchX(4.0f);
  gr.SetStretchY(10.0f);
  // 1 / 4 of the way up the unstretched ramp, then ten times.
  EXPECT_FLOAT_EQ(gr.GetValue(1.0f), 2.5f);
  EXPECT_FLOAT_EQ(gr.GetValue(9.0f), 10.0f);
  CStepGraph sg;
  sg.sg_ctSteps = 2;
  sg.SetStretchX(2.0f);
  // 1.5 / 2 = 0.75: the second of two steps of 0.5.
  EXPECT_FLOAT_EQ(sg.GetValue(1.5f), 0.5f);
}

TEST(GraphShapesTest, RandomStepsHoldOneTableLevelPerInterval) {
  mthRandomSeed(12345);
  mthFillRandomTable();
  // The entries used below differ, so a level taken from the wrong entry shows.
  ASSERT_NE(mthRandomTableValue(0), mthRandomTableValue(1));
  ASSERT_NE(mthRandomTableValue(0), mthRandomTableValue(1023));
  CRandomGraph rg;
  SetShapePoints(rg, {0.0f, 2.0f}, {0.2f, 4.0f});
  struct Case {
    INDEX iBase;
    FLOAT fX;
    INDEX iEntry;
  };
  const Case cases[] = {
      {0, 0.0f, 0},   {0, 0.1f, 0},   {0, 0.19f, 0},
      {0, 0.25f, 1},  {0, -0.1f, 0},  // -0.5 truncates toward zero
      {0, -0.3f, 1023}, // level -1: its low ten bits
      {1, -0.1f, 0},  {1, -0.19f, 0}, {1, 0.1f, 1},
      {1024, 0.1f, 0}, {-2, -0.1f, 1022},
  };
  for (const Case &c : cases) {
    rg.rg_iRndBase = c.iBase;
    const FLOAT fExpected = 2.0f * mthRandomTableValue(c.iEntry) + 2.0f;
    EXPECT_FLOAT_EQ(rg.GetValue(c.fX), fExpected) << "base " << c.iBase << " at " << c.fX;
  }
}

// Points that coincide, a count of steps under one, arguments that are no finite number: each shape gives
// y0 before x0 and y1 from it, never a NaN or an infinity.
TEST(GraphShapesTest, ShapesWithNothingToDivideByStep) {
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  struct Case {
    const char *strShape;
    std::function<CGraphPtr()> fnMake;
    INDEX ctSteps;
    FLOAT fAtX0; // a ramp is y0 up to and including x0
  };
  const Case cases[] = {
      {"ramp up", Make<CStepUpGraph>, 5, 3.0f},
      {"ramp down", Make<CStepDownGraph>, 5, 3.0f},
      {"stairs", Make<CStepGraph>, 5, 7.0f},
      {"stairs of no step", Make<CStepGraph>, 0, 7.0f},
      {"stairs of -3 steps", Make<CStepGraph>, -3, 7.0f},
      {"sine", Make<CSineGraph>, 5, 7.0f},
      {"random", Make<CRandomGraph>, 5, 7.0f},
  };
  for (const Case &c : cases) {
    CGraphPtr pgr = c.fnMake();
    if (CStepGraph *psg = dynamic_cast<CStepGraph *>(pgr.get())) psg->sg_ctSteps = c.ctSteps;
    SetShapePoints(*pgr, {1.0f, 3.0f}, {1.0f, 7.0f});
    EXPECT_EQ(pgr->GetValue(0.5f), 3.0f) << c.strShape;
    EXPECT_EQ(pgr->GetValue(1.0f), c.fAtX0) << c.strShape;
    EXPECT_EQ(pgr->GetValue(2.0f), 7.0f) << c.strShape;
    EXPECT_EQ(pgr->GetValue(fNaN), 3.0f) << c.strShape;
    // Points apart: arguments far out or infinite still give finite values.
    SetShapePoints(*pgr, {0.0f, 3.0f}, {1e-30f, 7.0f});
    for (FLOAT fX : {fInf, -fInf, 3e38f, -3e38f}) {
      EXPECT_TRUE(std::isfinite(pgr->GetValue(fX))) << c.strShape << " at " << fX;
    }
  }
  // The stairs' step number is never converted to an integer, however far out the argument.
  CStepGraph sg;
  EXPECT_NEAR(sg.GetValue(1e12f), 1e12f, 1e6f);
}

TEST(GraphShapesTest, ShapesWithTooFewPointsFromAFile) {
  CSineGraph sg;
  sg.SetStretchY(2.0f);
  sg.sg_acpControlPoints.Delete(1);
  sg.sg_acpControlPoints[0].cp_vPos = {5.0f, 1.5f};
  EXPECT_EQ(sg.GetValue(0.0f), 3.0f);
  sg.sg_acpControlPoints.Clear();
  EXPECT_EQ(sg.GetValue(0.0f), 0.0f);
  EXPECT_EQ(sg.GetControlPoint(0), nullptr);
}

// Every graph class: the class's display name, the text GetDisplayName gives, the flags its constructor
// stores, and its points.
TEST(GraphShapesTest, ClassesNameThemselvesAndStartWithTheirFlags) {
  mdltRegisterMetadata();
  struct Case {
    std::function<CGraphPtr()> fnMake;
    const char *strClassName, *strDisplayName;
    ULONG ulFlags;
    INDEX ctPoints;
  };
  const Case cases[] = {
      {Make<CValueGraph>, "Single value", "0.00", 0, 1}, {Make<CStepUpGraph>, "Step up", "StepUp", 0, 2},
      {Make<CStepDownGraph>, "Step down", "StepDown", 0, 2}, {Make<CStepGraph>, "Steps", "Step", 4, 2},
      {Make<CSineGraph>, "Sine", "Sine", 4, 2},          {Make<CRandomGraph>, "Random", "Random", 4, 2},
      {Make<CLinearGraph>, "Linear", "Linear", 3, 1},    {Make<CCombineGraph>, "Combine graphs", "0.00+0.00", 0, 0},
  };
  for (const Case &c : cases) {
    CGraphPtr pgr = c.fnMake();
    const CDataType_Struct *pdts = pgr->mdGetDataType()->AsStruct();
    ASSERT_NE(pdts, nullptr) << c.strClassName;
    EXPECT_STREQ(pdts->dst_idDisplayName.ConstData(), c.strClassName);
    EXPECT_EQ(pgr->GetDisplayName(), CString(c.strDisplayName)) << c.strClassName;
    EXPECT_EQ(pgr->gr_ulFlags, c.ulFlags) << c.strClassName;
    EXPECT_EQ(pgr->GetControlPointCount(), c.ctPoints) << c.strClassName;
    EXPECT_EQ(pgr->GetControlPoint(c.ctPoints), nullptr) << c.strClassName;
    EXPECT_EQ(pgr->GetControlPoint(-1), nullptr) << c.strClassName;
  }
}

TEST(GraphShapesTest, FixedShapesRefuseNewAndDeletedPointsButMoveFreely) {
  const std::function<CGraphPtr()> afnMake[] = {Make<CStepUpGraph>, Make<CStepDownGraph>, Make<CStepGraph>,
                                                 Make<CSineGraph>, Make<CRandomGraph>, Make<CValueGraph>,
                                                 Make<CCombineGraph>};
  for (const auto &fnMake : afnMake) {
    CGraphPtr pgr = fnMake();
    const CString strName = pgr->GetDisplayName();
    const INDEX ctPoints = pgr->GetControlPointCount();
    const INDEX ctChanges = pgr->gr_ctChanges;
    CLogWatch lw;
    EXPECT_EQ(pgr->AddControlPoint(0.5f, 0.5f, -1), -1) << strName;
    pgr->DeleteControlPoint(0);
    CStaticStackArray<INDEX> ai;
    ai.Push(0);
    EXPECT_FALSE(pgr->DeleteControlPoints(ai)) << strName;
    conInfo("\n"); // the last message has no line end of its own
    EXPECT_EQ(lw.CountContaining("Control point can be added only to linear type of graph."), 1) << strName;
    EXPECT_EQ(lw.CountContaining("Can't delete control point"), 2) << strName;
    EXPECT_EQ(lw.CountContaining("Can't delete control points."), 1) << strName;
    EXPECT_EQ(pgr->GetControlPointCount(), ctPoints) << strName;
    EXPECT_EQ(pgr->gr_ctChanges, ctChanges) << strName;
  }
  // No order is kept between the points of a fixed shape: the first point may pass the second.
  CStepUpGraph gr;
  gr.SetStretchY(2.0f);
  EXPECT_TRUE(gr.MoveControlPoint(0, 5.0f, 4.0f, FALSE));
  EXPECT_EQ(gr.sug_acpControlPoints[0].cp_vPos.x, 5.0f);
  EXPECT_EQ(gr.sug_acpControlPoints[0].cp_vPos.y, 2.0f);
  EXPECT_FALSE(gr.MoveControlPoint(2, 0.0f, 0.0f, FALSE));
  CStaticStackArray<INDEX> ai;
  ai.Push(1);
  ai.Push(7);
  EXPECT_TRUE(gr.MoveControlPoints(1.0f, 2.0f, ai));
  EXPECT_EQ(gr.sug_acpControlPoints[1].cp_vPos.x, 2.0f);
  EXPECT_EQ(gr.sug_acpControlPoints[1].cp_vPos.y, 2.0f);
}

TEST(GraphShapesTest, CopiesAreDeepAndKeepTheShapesMembers) {
  mdltRegisterMetadata();
  CRandomGraph rg;
  rg.rg_iRndBase = 9;
  rg.SetStretchX(3.0f);
  SetShapePoints(rg, {1.0f, 2.0f}, {3.0f, 4.0f});
  CGraphPtr pgr(rg.Clone());
  ASSERT_EQ(pgr->mdGetDataType(), CRandomGraph::mdGetStaticType());
  CRandomGraph &rgCopy = static_cast<CRandomGraph &>(*pgr);
  EXPECT_EQ(rgCopy.rg_iRndBase, 9);
  EXPECT_EQ(rgCopy.gr_fInvStretchX, 1.0f / 3.0f);
  rgCopy.rg_acpControlPoints[1].cp_vPos.y = 8.0f;
  EXPECT_EQ(rg.rg_acpControlPoints[1].cp_vPos.y, 4.0f);
  CStepGraph sg;
  sg.sg_ctSteps = 11;
  CGraphPtr pgrSteps(sg.Clone());
  EXPECT_EQ(static_cast<CStepGraph &>(*pgrSteps).sg_ctSteps, 11);
  // A graph of another class is not copied from.
  CStepGraph sgOther;
  sgOther.CopyFrom(rg);
  EXPECT_EQ(sgOther.sg_ctSteps, 5);
  EXPECT_EQ(sgOther.gr_fStretchX, 1.0f);
}

} // namespace
