// The graph control: its graph list, the fits and the grid arithmetic, painting, the selection commands and
// the mouse, driven through the window with injected keys and buttons. The control stands at window
// (10, 10) and is 304 x 154 with its 2-pixel border, so its client box is 300 x 150 from window (12, 12);
// most tests set the view to (0, 0, 3, 1.5), which makes one display unit 100 pixels on both axes.

#include "gui/valuecontrols/GraphControl.h"

#include "core/platform/WindowBackend.h"
#include "engine/model/LinearGraph.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/core/GuiObject.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/MenuEntries.h"
#include "gui/panels/MenuAugment.h"
#include "gui/panels/MenuPanel.h"
#include "gui/core/GuiNode.h"
#include "gui/valuecontrols/GraphView.h"
#include "gui/valuecontrols/tests/ValueControlsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr INDEX SCAN_ALT = 0x38;
constexpr PIX GRAPH_ORIGIN = 12; // the client box's corner in the window

CLinearGraph *Linear(std::initializer_list<Vector2f> av) {
  CLinearGraph *plg = memNew<CLinearGraph>();
  plg->lg_acpControlPoints.Clear();
  for (const Vector2f &v : av) plg->lg_acpControlPoints.Push(CControlPoint{v, -1});
  return plg;
}

class GraphControlTest : public CValueControlTest {
protected:
  void SetUp() override {
    CValueControlTest::SetUp();
    StartGui(320, 200);
    CBaseControl *pbc = MakeControl("Control.Graph", Box2l{10, 10, 314, 164}, "Graph");
    ASSERT_NE(pbc, nullptr);
    pgc = static_cast<CGraphControl *>(pbc);
    ASSERT_TRUE(StepUntilIdle());
  }
  // A graph in the owner's first member, shown, and the view set to 100 pixels a unit.
  void ShowFirst(CGraph *pgr) {
    vct_go.go_pgrFirst = pgr;
    ASSERT_TRUE(pgc->AddGraph(PathTo("go_pgrFirst")));
    pgc->gc_gvView = CGraphView{0.0f, 0.0f, 3.0f, 1.5f};
  }
  Vector2f PointOf(CGraph *pgr, INDEX i) { return pgr->GetControlPoint(i)->cp_vPos; }
  void Press(PIX x, PIX y, INDEX iButton = HMB_LEFT) {
    InjectMouseButton(GRAPH_ORIGIN + x, GRAPH_ORIGIN + y, iButton, TRUE);
  }
  void Release(PIX x, PIX y, INDEX iButton = HMB_LEFT) {
    InjectMouseButton(GRAPH_ORIGIN + x, GRAPH_ORIGIN + y, iButton, FALSE);
  }
  void Move(PIX x, PIX y) { InjectMouseMove(GRAPH_ORIGIN + x, GRAPH_ORIGIN + y); }

  CGraphControl *pgc = nullptr;
};

TEST_F(GraphControlTest, WithoutGraphsTheFitIsTheUnitSquareAndTheMargin) {
  const Box2l box = guiGetClientBox(pgc);
  ASSERT_EQ(box.GetWidth(), 300);
  ASSERT_EQ(box.GetHeight(), 150);
  EXPECT_TRUE(pgc->FitAllControlPoints());
  // 30 pixels are 1 · 30 / 300 = 0.1 across and 1 · 30 / 150 = 0.2 up and down.
  EXPECT_FLOAT_EQ(pgc->gc_gvView.gv_fMinX, -0.1f);
  EXPECT_FLOAT_EQ(pgc->gc_gvView.gv_fMaxX, 1.1f);
  EXPECT_FLOAT_EQ(pgc->gc_gvView.gv_fMinY, -0.2f);
  EXPECT_FLOAT_EQ(pgc->gc_gvView.gv_fMaxY, 1.2f);
}

TEST_F(GraphControlTest, PointsOnOneXGetHalfAUnitEitherSide) {
  CLinearGraph *plg = Linear({{2, 0}, {2, 3}});
  plg->SetStretchY(0.5f); // the points' stretched y: 0 and 1.5
  vct_go.go_pgrFirst = plg;
  ASSERT_TRUE(pgc->AddGraph(PathTo("go_pgrFirst")));
  // x 1.5 .. 2.5 and y 0 .. 1.5 before the margin: 0.1 across, 1.5 · 30 / 150 = 0.3 up and down.
  EXPECT_FLOAT_EQ(pgc->gc_gvView.gv_fMinX, 1.4f);
  EXPECT_FLOAT_EQ(pgc->gc_gvView.gv_fMaxX, 2.6f);
  EXPECT_FLOAT_EQ(pgc->gc_gvView.gv_fMinY, -0.3f);
  EXPECT_FLOAT_EQ(pgc->gc_gvView.gv_fMaxY, 1.8f);
  // Fitted to Y the unstretched y counts: 0 .. 3 and the range starts from 0 .. 1.
  pgc->ToggleFitY();
  pgc->FitAllControlPoints();
  EXPECT_FLOAT_EQ(pgc->gc_gvView.gv_fMinY, -0.6f);
  EXPECT_FLOAT_EQ(pgc->gc_gvView.gv_fMaxY, 3.6f);
}

TEST_F(GraphControlTest, AGraphIsShownOnceAndTheNewestIsCurrent) {
  vct_go.go_pgrFirst = Linear({{0, 0}});
  vct_go.go_pgrSecond = Linear({{0, 0}, {1, 1}});
  EXPECT_TRUE(pgc->AddGraph(PathTo("go_pgrFirst")));
  EXPECT_TRUE(pgc->AddGraph(PathTo("go_pgrSecond")));
  EXPECT_FALSE(pgc->AddGraph(PathTo("go_pgrFirst")));
  EXPECT_EQ(pgc->gc_adpGraphs.Count(), 2);
  EXPECT_EQ(pgc->gc_iCurrentGraph, 1);
  EXPECT_EQ(pgc->GetGraph(0), vct_go.go_pgrFirst);
  EXPECT_EQ(pgc->GetGraph(2), nullptr);
  // A member that holds no graph is no graph, and a path to something else neither.
  EXPECT_EQ(guiGetGraphAtPath(PathTo("go_gradColors")), nullptr);
  pgc->RemoveAllGraphs();
  EXPECT_EQ(pgc->gc_iCurrentGraph, -1);
  EXPECT_FALSE(pgc->SelectAll());
  EXPECT_FALSE(pgc->DeleteSelected());
}

TEST_F(GraphControlTest, SelectAllAfterDeselectAllCountsDown) {
  ShowFirst(Linear({{0, 0}, {1, 1}, {2, 0}}));
  pgc->SelectControlPoint(1);
  pgc->SelectControlPoint(1);
  EXPECT_EQ(pgc->gc_aiSelection.Count(), 1);
  EXPECT_TRUE(pgc->DeselectAll());
  EXPECT_TRUE(pgc->SelectAll());
  ASSERT_EQ(pgc->gc_aiSelection.Count(), 3);
  EXPECT_EQ(pgc->gc_aiSelection[0], 2);
  EXPECT_EQ(pgc->gc_aiSelection[2], 0);
  // Inverting twice over {2, 1, 0}: all go, then all come back in ascending order.
  pgc->InvertSelection();
  EXPECT_EQ(pgc->gc_aiSelection.Count(), 0);
  pgc->InvertSelection();
  EXPECT_EQ(pgc->gc_aiSelection[0], 0);
  // Deleting every point leaves the polyline its last one and the selection empty.
  pgc->SelectAll();
  EXPECT_TRUE(pgc->DeleteSelected());
  EXPECT_EQ(vct_go.go_pgrFirst->GetControlPointCount(), 1);
  EXPECT_EQ(pgc->gc_aiSelection.Count(), 0);
}

TEST_F(GraphControlTest, AnEditBehindTheControlTrimsTheSelection) {
  ShowFirst(Linear({{0, 0}, {1, 1}, {2, 0}}));
  pgc->SelectControlPoint(2);
  pgc->SelectControlPoint(0);
  vct_go.go_pgrFirst->DeleteControlPoint(1);
  EXPECT_TRUE(pgc->OnIdle());
  ASSERT_EQ(pgc->gc_aiSelection.Count(), 1);
  EXPECT_EQ(pgc->gc_aiSelection[0], 0);
}

TEST_F(GraphControlTest, GridStepsGrowByFivesUntilTheyFitTheBudget) {
  struct Case {
    FLOAT fMin, fMax;
    SLONG slBudget;
    DOUBLE dFirst, dStep;
    INDEX ctLines, iDecimals;
  };
  const Case cases[] = {
      // A 20-pixel control: budget 1. Range 1.4: e = -1, step 0.1 -> 0.5 -> 2.5 (0.56 steps); one line at 0.
      {-0.2f, 1.2f, 20 / 15, 0.0, 2.5, 1, 1},
      // Range 10 with room for 10: e = -1, 0.1 -> 0.5 -> 2.5 (4 steps): 0, 2.5, 5, 7.5, 10.
      {0.0f, 10.0f, 10, 0.0, 2.5, 5, 1},
      // Range 1000, budget 100: e = 1, and 100 steps of 10 fit.
      {-500.0f, 500.0f, 100, -500.0, 10.0, 101, 0},
      // Budget 50: 10 -> 50 (20 steps); from trunc(-500 / 50) · 50.
      {-500.0f, 500.0f, 50, -500.0, 50.0, 21, 0},
      // No budget: the step stays 10^e and every line is drawn.
      {0.0f, 1.0f, 0, 0.0, 0.01, 101, 2},
  };
  for (const Case &c : cases) {
    const CGridLines gl = gvGridLines(c.fMin, c.fMax, c.slBudget);
    EXPECT_NEAR(gl.gl_dFirst, c.dFirst, 1e-9) << c.fMin << " " << c.fMax;
    EXPECT_NEAR(gl.gl_dStep, c.dStep, 1e-9) << c.fMin << " " << c.fMax;
    EXPECT_EQ(gl.gl_ctLines, c.ctLines) << c.fMin << " " << c.fMax;
    EXPECT_EQ(gl.gl_iDecimals, c.iDecimals) << c.fMin << " " << c.fMax;
  }
}

TEST_F(GraphControlTest, RangesWithoutNumbersDrawNoGrid) {
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  const FLOAT afBounds[][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, fNaN}, {-fInf, 0.0f}, {fNaN, fNaN}};
  for (const auto &af : afBounds) {
    EXPECT_EQ(gvGridLines(af[0], af[1], 10).gl_ctLines, 0) << af[0] << " " << af[1];
  }
  // The widest range of floats, and a narrow one far from 0, are numbered within the budget.
  const FLOAT afHuge[][2] = {{-3e38f, 3e38f}, {1e30f, 1e30f * 1.0000001f}};
  for (const auto &af : afHuge) {
    const CGridLines gl = gvGridLines(af[0], af[1], 10);
    EXPECT_GT(gl.gl_ctLines, 0) << af[0] << " " << af[1];
    EXPECT_LE(gl.gl_ctLines, 11) << af[0] << " " << af[1];
  }
  // A view made of such numbers paints without a grid and without ending the test.
  ShowFirst(Linear({{0, 0}, {1, 1}}));
  pgc->gc_gvView = CGraphView{fNaN, 0.0f, fInf, 0.0f};
  PaintAll();
}

TEST_F(GraphControlTest, UnfocusedTheBackgroundIsHalfTransparent) {
  ShowFirst(Linear({{0, 1.4f}}));
  guiSetFocusedControl(nullptr);
  PaintAll();
  // A corner away from grid lines, the curve and the axes (the curve runs at y 1.4, 10 pixels down).
  EXPECT_EQ(Pixel(GRAPH_ORIGIN + 295, GRAPH_ORIGIN + 60), 0x80FFFFFFu);
  guiSetFocusedControl(pgc);
  PaintAll();
  EXPECT_EQ(Pixel(GRAPH_ORIGIN + 295, GRAPH_ORIGIN + 60), 0xFFFFFFFFu);
  // The curve of the current graph is blue across the control.
  EXPECT_EQ(Pixel(GRAPH_ORIGIN + 150, GRAPH_ORIGIN + 10), 0xFF0000FFu);
  SaveImage();
}

TEST_F(GraphControlTest, APressPicksAPointWithinNinePixels) {
  CLinearGraph *plg = Linear({{1, 0.5f}, {2, 0.5f}});
  ShowFirst(plg);
  struct Case {
    PIX x, y;
    INDEX iExpected; // -1: nothing picked
  };
  // The points lie at pixels (100, 100) and (200, 100).
  const Case cases[] = {{109, 100, 0}, {110, 100, -1}, {106, 107, 0}, {150, 100, -1}, {191, 100, 1}, {100, 91, 0}};
  for (const Case &c : cases) {
    pgc->DeselectAll();
    Press(c.x, c.y);
    Release(c.x, c.y);
    if (c.iExpected < 0) {
      EXPECT_EQ(pgc->gc_aiSelection.Count(), 0) << c.x << "," << c.y;
    } else {
      ASSERT_EQ(pgc->gc_aiSelection.Count(), 1) << c.x << "," << c.y;
      EXPECT_EQ(pgc->gc_aiSelection[0], c.iExpected) << c.x << "," << c.y;
    }
  }
  // Two points 4 pixels off the press: the lower index is hit.
  plg->lg_acpControlPoints[1].cp_vPos.x = 1.08f;
  pgc->DeselectAll();
  Press(104, 100);
  Release(104, 100);
  ASSERT_EQ(pgc->gc_aiSelection.Count(), 1);
  EXPECT_EQ(pgc->gc_aiSelection[0], 0);
}

TEST_F(GraphControlTest, ARefusedDragFollowsThePointerOnlyVertically) {
  CLinearGraph *plg = Linear({{0, 0}, {1, 0.5f}, {2, 1}});
  ShowFirst(plg);
  Press(100, 100);
  ASSERT_TRUE(pgc->gc_bPointDrag);
  // Past the right neighbour: refused; the point climbs by the 20 pixels the pointer climbed (0.2).
  Move(250, 80);
  EXPECT_FLOAT_EQ(PointOf(plg, 1).x, 1.0f);
  EXPECT_NEAR(PointOf(plg, 1).y, 0.7f, 1e-5);
  EXPECT_EQ(pgc->gc_vLastPoint.y, 80);
  // Back within the neighbours the whole offset from the press counts again: (0.5, 0.4).
  Move(150, 60);
  EXPECT_NEAR(PointOf(plg, 1).x, 1.5f, 1e-5);
  EXPECT_NEAR(PointOf(plg, 1).y, 0.9f, 1e-5);
  const INDEX ctAnnounced = vct_go.go_ctAnnounced;
  Release(150, 60);
  EXPECT_FALSE(pgc->gc_bPointDrag);
  // The finished drag is announced to the graph's owner once.
  EXPECT_EQ(vct_go.go_ctAnnounced, ctAnnounced + 1);
}

TEST_F(GraphControlTest, CtrlShiftDragScalesDistancesFromThePress) {
  CLinearGraph *plg = Linear({{0, 0}, {1, 0.5f}, {2, 1}});
  ShowFirst(plg);
  pgc->SelectControlPoint(0);
  pgc->SelectControlPoint(2);
  InjectKey(SCAN_CTRL, TRUE);
  InjectKey(SCAN_SHIFT, TRUE);
  Press(100, 140);
  ASSERT_TRUE(pgc->gc_bScaleDrag);
  // 50 pixels right: x distances from the press (x 1) grow by 1 + 50 · 0.01.
  Move(150, 140);
  EXPECT_NEAR(PointOf(plg, 0).x, -0.5f, 1e-5);
  EXPECT_NEAR(PointOf(plg, 2).x, 2.5f, 1e-5);
  EXPECT_FLOAT_EQ(PointOf(plg, 1).x, 1.0f);
  // Each step starts from the press: 50 left halves the distances instead.
  Move(50, 140);
  EXPECT_NEAR(PointOf(plg, 0).x, 0.5f, 1e-5);
  EXPECT_NEAR(PointOf(plg, 2).x, 1.5f, 1e-5);
  Release(50, 140);
  InjectKey(SCAN_SHIFT, FALSE);
  InjectKey(SCAN_CTRL, FALSE);
  EXPECT_FALSE(pgc->gc_bScaleDrag);
}

TEST_F(GraphControlTest, AZoomDragStepStaysWithinHalfAndDouble) {
  ShowFirst(Linear({{0, 0}}));
  InjectKey(SCAN_SPACE, TRUE);
  Press(150, 75, HMB_RIGHT);
  ASSERT_TRUE(pgc->gc_bZoomDrag);
  // 10 pixels down: factor 1.1 about the centre.
  Move(150, 85);
  EXPECT_NEAR(pgc->gc_gvView.gv_fMaxX - pgc->gc_gvView.gv_fMinX, 3.0f / 1.1f, 1e-5);
  // 150 pixels up would be a factor of -0.5: the step only halves the zoom.
  const FLOAT fWidth = pgc->gc_gvView.gv_fMaxX - pgc->gc_gvView.gv_fMinX;
  Move(150, -65);
  EXPECT_NEAR(pgc->gc_gvView.gv_fMaxX - pgc->gc_gvView.gv_fMinX, fWidth * 2.0f, 1e-4);
  EXPECT_TRUE(pgc->gc_gvView.IsFinite());
  Release(150, -65, HMB_RIGHT);
  InjectKey(SCAN_SPACE, FALSE);
  EXPECT_FALSE(pgc->gc_bZoomDrag);
}

TEST_F(GraphControlTest, ShiftRightClickAddsAPointOnlyToAPolyline) {
  CLinearGraph *plg = Linear({{0, 0}, {2, 1}});
  ShowFirst(plg);
  InjectKey(SCAN_SHIFT, TRUE);
  Press(100, 50, HMB_RIGHT);
  Release(100, 50, HMB_RIGHT);
  ASSERT_EQ(plg->GetControlPointCount(), 3);
  EXPECT_FLOAT_EQ(PointOf(plg, 1).x, 1.0f);
  EXPECT_FLOAT_EQ(PointOf(plg, 1).y, 1.0f);
  ASSERT_EQ(pgc->gc_aiSelection.Count(), 1);
  EXPECT_EQ(pgc->gc_aiSelection[0], 1);
  // On the point again: it goes, and the owner hears of it.
  const INDEX ctAnnounced = vct_go.go_ctAnnounced;
  Press(100, 50, HMB_RIGHT);
  Release(100, 50, HMB_RIGHT);
  EXPECT_EQ(plg->GetControlPointCount(), 2);
  EXPECT_EQ(vct_go.go_ctAnnounced, ctAnnounced + 1);
  InjectKey(SCAN_SHIFT, FALSE);
  // A single-value graph takes no point, and nothing is left selected.
  pgc->RemoveAllGraphs();
  vct_go.go_pgrSecond = memNew<CValueGraph>(0.5f);
  ASSERT_TRUE(pgc->AddGraph(PathTo("go_pgrSecond")));
  pgc->gc_gvView = CGraphView{0.0f, 0.0f, 3.0f, 1.5f};
  InjectKey(SCAN_SHIFT, TRUE);
  Press(250, 20, HMB_RIGHT);
  Release(250, 20, HMB_RIGHT);
  InjectKey(SCAN_SHIFT, FALSE);
  EXPECT_EQ(pgc->gc_aiSelection.Count(), 0);
  EXPECT_EQ(vct_go.go_pgrSecond->GetControlPointCount(), 1);
}

TEST_F(GraphControlTest, AnArmedBandReleasedInPlaceTogglesThePointUnderIt) {
  CLinearGraph *plg = Linear({{1, 0.5f}, {2, 0.5f}});
  ShowFirst(plg);
  pgc->SelectControlPoint(1);
  InjectKey(SCAN_SHIFT, TRUE);
  Press(100, 100);
  Release(100, 100);
  ASSERT_EQ(pgc->gc_aiSelection.Count(), 2);
  EXPECT_EQ(pgc->gc_aiSelection[1], 0);
  // A band over both from empty space keeps what was selected and adds what it covers.
  pgc->DeselectAll();
  Press(50, 50);
  Move(250, 120);
  EXPECT_TRUE(pgc->gc_bBandActive);
  EXPECT_EQ(pgc->gc_aiSelection.Count(), 2);
  Release(250, 120);
  InjectKey(SCAN_SHIFT, FALSE);
  EXPECT_FALSE(pgc->gc_bBandActive);
}

TEST_F(GraphControlTest, APlainRightClickOffersTheFits) {
  ShowFirst(Linear({{0, 0}}));
  pgc->ToggleFitY();
  Press(200, 20, HMB_RIGHT);
  Release(200, 20, HMB_RIGHT);
  IMenuPanel *pimp = guiGetTopMenu();
  ASSERT_NE(pimp, nullptr);
  CStaticStackArray<CGuiNode *> apgn;
  pimp->GetEntries(apgn);
  // Outside a director there are no advanced options.
  ASSERT_EQ(apgn.Count(), 2);
  EXPECT_EQ(guiGetNodeCaption(apgn[0]), CString("Fit to &X"));
  EXPECT_EQ(guiGetNodeCaption(apgn[1]), CString("Fit to &Y"));
  // Fit to Y is on, fit to X off.
  for (INDEX i = 0; i < 2; i++) {
    IGuiNode *pin = guiGetNodeInterface(apgn[i]);
    ASSERT_TRUE(guiIsOfClass(pin, IMenuCheck::mdGetStaticType()));
    EXPECT_EQ(static_cast<IMenuCheck *>(pin)->IsChecked(), i == 1) << i;
  }
  // It is the control's own "Menu.Default".
  IMenuAugment *pima = guiFindMenuAugment(pgc);
  ASSERT_NE(pima, nullptr);
  EXPECT_EQ(pima->GetMenuIdent(), IDENT("Menu.Default"));
  PressKeys({0x01});
}

TEST_F(GraphControlTest, CtrlAltClickMakesTheNearestCurveCurrent) {
  vct_go.go_pgrFirst = Linear({{0, 0.2f}});
  vct_go.go_pgrSecond = Linear({{0, 1.2f}});
  ASSERT_TRUE(pgc->AddGraph(PathTo("go_pgrFirst")));
  ASSERT_TRUE(pgc->AddGraph(PathTo("go_pgrSecond")));
  pgc->gc_gvView = CGraphView{0.0f, 0.0f, 3.0f, 1.5f};
  pgc->SelectControlPoint(0);
  // Row 120 is y 0.3: the first curve (0.2) lies nearer than the second (1.2).
  InjectKey(SCAN_CTRL, TRUE);
  InjectKey(SCAN_ALT, TRUE);
  Press(150, 120);
  Release(150, 120);
  InjectKey(SCAN_ALT, FALSE);
  InjectKey(SCAN_CTRL, FALSE);
  EXPECT_EQ(pgc->gc_iCurrentGraph, 0);
  EXPECT_EQ(pgc->gc_aiSelection.Count(), 0);
  EXPECT_EQ(pgc->FindNearestGraph(Vector2l{150, 20}), 1);
}

TEST_F(GraphControlTest, ASpaceDragPansTheView) {
  ShowFirst(Linear({{0, 0}}));
  InjectKey(SCAN_SPACE, TRUE);
  Press(100, 100);
  ASSERT_TRUE(pgc->gc_bPan);
  // 50 pixels left and 20 down move the view half a unit right and 0.2 up.
  Move(50, 120);
  Release(50, 120);
  InjectKey(SCAN_SPACE, FALSE);
  EXPECT_NEAR(pgc->gc_gvView.gv_fMinX, 0.5f, 1e-5);
  EXPECT_NEAR(pgc->gc_gvView.gv_fMaxX, 3.5f, 1e-5);
  EXPECT_NEAR(pgc->gc_gvView.gv_fMinY, 0.2f, 1e-5);
  EXPECT_NEAR(pgc->gc_gvView.gv_fMaxY, 1.7f, 1e-5);
  EXPECT_FALSE(pgc->gc_bPan);
}

TEST_F(GraphControlTest, WheelZoomKeepsThePointUnderThePointer) {
  ShowFirst(Linear({{0, 0}}));
  const Vector2l v{100, 50};
  Vector2l vPoint = v;
  for (INDEX i = 0; i < 10; i++) pgc->OnMouse(MET_MOUSEWHEELDOWN, vPoint);
  // Display (1, 1) stays under the pointer; the width shrinks by 1.1^10.
  EXPECT_NEAR(pgc->gc_gvView.gv_fMaxX - pgc->gc_gvView.gv_fMinX, 3.0 / std::pow(1.1, 10), 1e-4);
  const Vector2f p = pgc->PixelToDisplay(v);
  EXPECT_NEAR(p.x, 1.0f, 1e-4);
  EXPECT_NEAR(p.y, 1.0f, 1e-4);
}

} // namespace
