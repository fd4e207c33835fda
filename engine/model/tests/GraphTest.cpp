// The graphs against values worked out by hand: the single-value graph, the polyline's evaluation and its
// refused edits, and the change protocol that the editors rely on.

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/testing/LogWatch.h"
#include "engine/model/Graph.h"
#include "engine/model/LinearGraph.h"
#include "engine/model/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

CStaticStackArray<INDEX> Indices(std::initializer_list<INDEX> ai) {
  CStaticStackArray<INDEX> aiOut;
  for (INDEX i : ai) aiOut.Push(i);
  return aiOut;
}

// Fills the points directly instead of through AddControlPoint: they are stored unstretched and in
// the order given, even an unsorted one, with ID -1, and neither the change count nor the next ID
// moves.
void SetPoints(CLinearGraph &lg, std::initializer_list<Vector2f> av) {
  lg.lg_acpControlPoints.Clear();
  for (const Vector2f &v : av) lg.lg_acpControlPoints.Push(CControlPoint{v, -1});
}

TEST(GraphTest, AValueGraphIsItsStretchedPointEverywhere) {
  CValueGraph vg(0.25f);
  // The stored 0.25 times the stretch 4 gives 1, and both the display name and gr_fSingleValue
  // show this stretched value.
  vg.SetStretchY(4.0f);
  for (FLOAT fX : {-100.0f, 0.0f, 3.5f}) EXPECT_EQ(vg.GetValue(fX), 1.0f);
  EXPECT_EQ(vg.GetDisplayName(), CString("1.00"));
  EXPECT_EQ(vg.gr_fSingleValue, 1.0f);
  EXPECT_TRUE(vg.HasSingleValue());
  EXPECT_EQ(vg.GetControlPointCount(), 1);
  EXPECT_EQ(vg.GetControlPoint(1), nullptr);
  EXPECT_EQ(CValueGraph(0.5f).GetDisplayName(), CString("0.50"));
}

TEST(GraphTest, EditingTheSingleValueThroughTheMetadataMovesThePoint) {
  mdltRegisterMetadata();
  CValueGraph vg;
  vg.SetStretchY(2.0f);
  const INDEX ctBefore = vg.gr_ctChanges;
  vg.gr_fSingleValue = 3.0f;
  CDataType *pdtFloat = CTypePtr("FLOAT").GetType();
  // An edit has two steps: the member is written first, then the object is told which member it
  // was by its address. The single value is stretched, so the point gets 3 / 2 = 1.5.
  mdtCallPostChange(vg.mdGetDataType(), &vg, pdtFloat, &vg.gr_fSingleValue);
  EXPECT_EQ(vg.vg_cpControlPoint.cp_vPos.y, 1.5f);
  EXPECT_EQ(vg.gr_ctChanges, ctBefore + 1);
  EXPECT_EQ(vg.gr_fSingleValue, 3.0f);
  // Another member leaves the point alone and refreshes the single value from it.
  vg.gr_fStretchX = 4.0f;
  mdtCallPostChange(vg.mdGetDataType(), &vg, pdtFloat, &vg.gr_fStretchX);
  EXPECT_EQ(vg.gr_fInvStretchX, 0.25f);
  EXPECT_EQ(vg.gr_ctChanges, ctBefore + 2);
  // A change without a member changes nothing.
  mdtCallPostChange(vg.mdGetDataType(), &vg, nullptr, nullptr);
  EXPECT_EQ(vg.gr_ctChanges, ctBefore + 2);
}

TEST(GraphTest, ExtremesOfAGraphWithoutPointsAreTheStartValues) {
  CLinearGraph lg;
  lg.lg_acpControlPoints.Clear();
  // With no point to compare, the minimum stays above the maximum, which a caller can use to
  // recognise an empty graph.
  EXPECT_EQ(lg.GetMinValue(), 3e38f);
  EXPECT_EQ(lg.GetMaxValue(), -3e38f);
  SetPoints(lg, {{0, 2}, {1, -1}, {2, 5}});
  lg.SetStretchY(2.0f);
  // The extremes are stretched values: -1 · 2 = -2 and 5 · 2 = 10.
  EXPECT_EQ(lg.GetMinValue(), -2.0f);
  EXPECT_EQ(lg.GetMaxValue(), 10.0f);
}

TEST(GraphTest, SnappingRoundsHalvesUpBeforeUnstretching) {
  struct Case {
    FLOAT fX, fExpected;
  };
  // x snaps to the largest whole number not above x + 0.5, then is divided by the stretch 2.
  const Case cases[] = {{2.5f, 1.5f}, {-0.5f, 0.0f}, {2.4f, 1.0f}, {-0.6f, -0.5f}};
  // For 2.5 the sum is 3, and 3 / 2 = 1.5. For -0.6 the sum is -0.1, whose floor is -1, giving
  // -0.5; truncation toward zero would wrongly give 0.
  for (const Case &c : cases) {
    CValueGraph vg;
    vg.gr_ulFlags = GRF_SNAP_X;
    vg.SetStretchX(2.0f);
    EXPECT_TRUE(vg.MoveControlPoint(0, c.fX, 1.0f, FALSE));
    EXPECT_EQ(vg.vg_cpControlPoint.cp_vPos.x, c.fExpected) << c.fX;
  }
  CValueGraph vg;
  EXPECT_FALSE(vg.MoveControlPoint(1, 0.0f, 0.0f, FALSE));
}

TEST(GraphTest, AStretchOfZeroOrNoFiniteNumberIsRefused) {
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  // Negative zero is in the list because it compares equal to zero and would give an infinite
  // inverse just the same.
  for (FLOAT fBad : {0.0f, -0.0f, fNaN, fInf, -fInf}) {
    CLogWatch lw;
    CValueGraph vg(1.0f);
    vg.SetStretchX(2.0f);
    vg.SetStretchY(3.0f);
    const INDEX ctBefore = vg.gr_ctChanges;
    vg.SetStretchX(fBad);
    vg.SetStretchY(fBad);
    EXPECT_EQ(vg.gr_fStretchX, 2.0f) << fBad;
    EXPECT_EQ(vg.gr_fInvStretchX, 0.5f) << fBad;
    EXPECT_EQ(vg.gr_fStretchY, 3.0f) << fBad;
    EXPECT_EQ(vg.gr_ctChanges, ctBefore) << fBad;
    EXPECT_EQ(vg.GetValue(0.0f), 3.0f) << fBad;
    // One message comes from each axis. The watch is created inside the loop, so the count starts
    // afresh for each bad value.
    EXPECT_EQ(lw.CountContaining("refused"), 2) << fBad;
  }
  // A negative stretch mirrors the axis: it is a usable number.
  CValueGraph vg(1.0f);
  vg.SetStretchY(-2.0f);
  EXPECT_EQ(vg.GetValue(5.0f), -2.0f);
}

TEST(GraphTest, AStretchEditedToZeroBecomesOne) {
  mdltRegisterMetadata();
  CLogWatch lw;
  CValueGraph vg(1.0f);
  vg.SetStretchY(4.0f);
  // Writing the member directly passes by the setter and its refusal. The earlier 4 is already
  // overwritten when the post-change call runs, so the stretch falls back to 1 instead of keeping
  // its old value.
  vg.gr_fStretchY = 0.0f;
  mdtCallPostChange(vg.mdGetDataType(), &vg, CTypePtr("FLOAT").GetType(), &vg.gr_fStretchY);
  EXPECT_EQ(vg.gr_fStretchY, 1.0f);
  EXPECT_EQ(vg.GetValue(0.0f), 1.0f);
  EXPECT_EQ(vg.gr_fSingleValue, 1.0f);
  EXPECT_EQ(lw.CountContaining("stretch Y"), 1);
}

TEST(GraphTest, OnlyThePolylineTakesNewPoints) {
  CLogWatch lw;
  CValueGraph vg;
  const INDEX ctBefore = vg.gr_ctChanges;
  EXPECT_EQ(vg.AddControlPoint(0.5f, 0.5f, -1), -1);
  EXPECT_EQ(vg.gr_ctChanges, ctBefore);
  EXPECT_EQ(lw.CountContaining("Control point can be added only to linear type of graph."), 1);
  // Index 0 does exist in this graph, so the refusal comes from the class and not from a bad
  // index.
  CStaticStackArray<INDEX> ai = Indices({0});
  EXPECT_FALSE(vg.DeleteControlPoints(ai));
  conInfo("\n"); // the message has no line end of its own: end its line so that the watch hears it
  EXPECT_EQ(lw.CountContaining("Can't delete control points."), 1);
}

TEST(GraphTest, ThePolylineEvaluatesRepeatsAndVerticalSteps) {
  struct Case {
    std::initializer_list<Vector2f> av;
    FLOAT fRepeat, fX, fExpected;
  };
  const Case cases[] = {
      // Twice over the span: 0.25 wraps to 0.5, 0.75 to 1.5 - 1 = 0.5.
      {{{0, 0}, {1, 1}}, 2.0f, 0.25f, 0.5f},
      {{{0, 0}, {1, 1}}, 2.0f, 0.75f, 0.5f},
      {{{0, 0}, {1, 1}}, 2.0f, 1.0f, 1.0f},
      // 0.5 · 2 = 1.0 wraps to 0, where the first two points share x 0: their average.
      {{{0, 0}, {0, 1}, {1, 1}}, 2.0f, 0.5f, 0.5f},
      {{{0, 2}, {2, 4}}, 1.0f, -3.0f, 2.0f},
      {{{0, 2}, {2, 4}}, 1.0f, 1.5f, 3.5f},
      {{{0, 2}, {2, 4}}, 1.0f, 9.0f, 4.0f},
  };
  for (const Case &c : cases) {
    CLinearGraph lg;
    SetPoints(lg, c.av);
    lg.lg_fRepeatFactor = c.fRepeat;
    // At x 1 with repeat 2 the result is the last point's value, not the 0 that a wrap to the
    // start would give. Before the first point and after the last, the end values hold. Between
    // them x 1.5 gives 2 + (1.5 / 2) · 2 = 3.5.
    EXPECT_FLOAT_EQ(lg.GetValue(c.fX), c.fExpected) << c.fX;
  }
}

TEST(GraphTest, ThePolylineStaysDefinedForPointsFromAnywhere) {
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  CLinearGraph lg;
  SetPoints(lg, {{2, 1}, {0, 5}, {fNaN, 3}, {1, fInf}});
  lg.lg_fRepeatFactor = fNaN;
  // The values are dropped on purpose: for such points no particular result is promised, only that
  // evaluation returns.
  for (FLOAT fX : {-1.0f, 0.5f, 1.5f, fNaN, fInf, -fInf}) (void)lg.GetValue(fX);
  EXPECT_FALSE(lg.IsValid());
  // This stretch is refused, so the evaluation after it still works with the earlier one.
  lg.SetStretchX(0.0f);
  (void)lg.GetValue(0.0f);
  lg.lg_acpControlPoints.Clear();
  EXPECT_EQ(lg.GetValue(1.0f), 0.0f);
  EXPECT_TRUE(lg.IsValid());
}

TEST(GraphTest, NewPointsGoAfterPointsOfEqualXAndTakeTheNextID) {
  CLinearGraph lg;
  SetPoints(lg, {{0, 0}, {0.5f, 1}, {1, 0}});
  lg.SetStretchY(2.0f);
  const INDEX ctBefore = lg.gr_ctChanges;
  // The point goes behind the one already at x 0.5, so its index is 2. Its y is stored
  // unstretched, 4 / 2 = 2, and -1 draws the ID 0 from the graph's counter.
  EXPECT_EQ(lg.AddControlPoint(0.5f, 4.0f, -1), 2);
  EXPECT_EQ(lg.lg_acpControlPoints[2].cp_vPos.y, 2.0f);
  EXPECT_EQ(lg.lg_acpControlPoints[2].cp_iID, 0);
  EXPECT_EQ(lg.AddControlPoint(-1.0f, 0.0f, -1), 0);
  EXPECT_EQ(lg.lg_acpControlPoints[0].cp_iID, 1);
  // An ID given by the caller is kept as it is and does not advance the counter, which stays at 2
  // after the two IDs drawn above.
  EXPECT_EQ(lg.AddControlPoint(7.0f, 0.0f, 40), 5);
  EXPECT_EQ(lg.lg_acpControlPoints[5].cp_iID, 40);
  EXPECT_EQ(lg.gr_ctControlPointsID, 2);
  EXPECT_EQ(lg.gr_ctChanges, ctBefore + 3);
}

TEST(GraphTest, ThePolylineKeepsItsLastPoint) {
  CLogWatch lw;
  CLinearGraph lg;
  SetPoints(lg, {{0, 0}, {1, 1}});
  CStaticStackArray<INDEX> ai = Indices({0, 1});
  // Naming every point is not a failure: the call deletes what it can, spares the last point, logs
  // a message and still returns TRUE.
  EXPECT_TRUE(lg.DeleteControlPoints(ai));
  EXPECT_EQ(lw.CountContaining("Can't delete all control points."), 1);
  ASSERT_EQ(lg.GetControlPointCount(), 1);
  EXPECT_EQ(lg.lg_acpControlPoints[0].cp_vPos.x, 1.0f);
  lg.DeleteControlPoint(0);
  EXPECT_EQ(lw.CountContaining("Can't delete last control point."), 1);
  EXPECT_EQ(lg.GetControlPointCount(), 1);
  // A list that names every point by repeating one still spares a point.
  SetPoints(lg, {{0, 0}, {1, 1}, {2, 2}});
  // Four indices for three points: comparing the length of the list with the number of points
  // would not notice that all of them are named.
  ai = Indices({0, 1, 1, 2});
  lg.DeleteControlPoints(ai);
  EXPECT_EQ(lg.GetControlPointCount(), 1);
  // An index outside the points is ignored.
  lg.DeleteControlPoint(5);
  EXPECT_EQ(lg.GetControlPointCount(), 1);
}

TEST(GraphTest, AMovePastANeighbourIsRefusedWithoutAChange) {
  CLinearGraph lg;
  SetPoints(lg, {{0, 0}, {1, 1}, {2, 0}});
  const INDEX ctBefore = lg.gr_ctChanges;
  EXPECT_FALSE(lg.MoveControlPoint(1, 2.5f, 1.0f, FALSE));
  // MoveControlPoints takes offsets, not positions: 1 + 1.5 = 2.5 would pass the neighbour at 2.
  // The refusal leaves both the point and the change count as they were.
  EXPECT_FALSE(lg.MoveControlPoints(1.5f, 0.0f, Indices({1})));
  EXPECT_EQ(lg.lg_acpControlPoints[1].cp_vPos.x, 1.0f);
  EXPECT_EQ(lg.gr_ctChanges, ctBefore);
  // Onto the neighbour's x is allowed, and without the check anything is.
  EXPECT_TRUE(lg.MoveControlPoints(1.0f, 0.5f, Indices({1})));
  EXPECT_EQ(lg.lg_acpControlPoints[1].cp_vPos.x, 2.0f);
  EXPECT_EQ(lg.lg_acpControlPoints[1].cp_vPos.y, 1.5f);
  // TRUE switches the neighbour check off, so the point may land left of the first one and leave
  // the points out of order. It counts as a change like any other move.
  EXPECT_TRUE(lg.MoveControlPoint(1, -4.0f, 0.0f, TRUE));
  EXPECT_EQ(lg.gr_ctChanges, ctBefore + 2);
}

TEST(GraphTest, ACloneIsADeepCopyOfTheSameClass) {
  mdltRegisterMetadata();
  CLinearGraph lg;
  SetPoints(lg, {{0, 0}, {1, 3}});
  lg.lg_fRepeatFactor = 3.0f;
  lg.SetStretchX(4.0f);
  CGraph *pgr = lg.Clone();
  ASSERT_EQ(pgr->mdGetDataType(), CLinearGraph::mdGetStaticType());
  CLinearGraph *plg = static_cast<CLinearGraph *>(pgr);
  EXPECT_EQ(plg->lg_fRepeatFactor, 3.0f);
  EXPECT_EQ(plg->gr_fInvStretchX, 0.25f);
  // The clone takes over the change count too, instead of starting its own.
  EXPECT_EQ(plg->gr_ctChanges, lg.gr_ctChanges);
  // Changing the copy's point must not show in the original, which proves that the point array is
  // not shared.
  plg->lg_acpControlPoints[1].cp_vPos.y = 7.0f;
  EXPECT_EQ(lg.lg_acpControlPoints[1].cp_vPos.y, 3.0f);
  memDeleteObject(pgr);
}

TEST(GraphTest, AHolderOwnsItsGraph) {
  mdltRegisterMetadata();
  CDataType *pdt = CGraphHolder::mdGetStaticType();
  CMetaPointer mp = mdtNewObject(CTypePtr(pdt));
  ASSERT_NE(mp.mp_pObject, nullptr);
  CGraphHolder *pgh = static_cast<CGraphHolder *>(mp.mp_pObject);
  EXPECT_EQ(pgh->gh_pgrGraph, nullptr);
  EXPECT_EQ(pgh->gh_fValue, 0.0f);
  // The holder takes over the graph by plain assignment, so the graph must come from memNew and
  // must not be deleted here as well.
  pgh->gh_pgrGraph = memNew<CLinearGraph>();
  // Leak checking catches a graph the holder left behind.
  mdtDeleteValue(pdt, pgh);
}

} // namespace
