// The splitter on a running GUI: where its bar lies for a direction and ratio, the cursor it shows, a drag
// injected with the mouse that moves it and the pane tied to it and stores the ratio under its identifier,
// restoring a stored ratio (and refusing a damaged one), and the drags that must change nothing.

#include "core/base/Memory.h"
#include "core/platform/WindowBackend.h"
#include "gui/core/Captures.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/EngineGui.h"
#include "gui/core/IdentifierAugment.h"
#include "gui/core/NodeAugment.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/Preferences.h"
#include "gui/core/Profiles.h"
#include "gui/core/RootNode.h"
#include "gui/core/SplitterNode.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

class SplitterNodeTest : public CGuiTestFixture {
protected:
  void TearDown() override {
    StopEngineGui();
    CGuiTestFixture::TearDown();
  }
  // A GUI with the plain node P at the box of the root.
  CGuiNode *StartWithParent(PIX pixWidth, PIX pixHeight, const Box2l &box) {
    StartEngineGui(pixWidth, pixHeight);
    IPlainNode *pi = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(box), IDENT("P"));
    EXPECT_NE(pi, nullptr);
    return pi != nullptr ? pi->GetNode() : nullptr;
  }
  static CSplitterNode *Splitter(ISplitterNode *pisn) { return static_cast<CSplitterNode *>(pisn->GetNode()); }
  static CPersistentSplitterData *Record(IDENT id) {
    return static_cast<CPersistentSplitterData *>(
        guiFindCustomData(guiGetPreservedDataHolder(), CPersistentSplitterData::mdGetStaticType(), id));
  }
  static INDEX RecordCount() { return guiGetPreservedDataHolder()->cdh_ccdCustomDatas.Count(); }
  static void ClearRecords() {
    for (INDEX i = RecordCount() - 1; i >= 0; i--) {
      guiRemoveCustomData(guiGetPreservedDataHolder(), guiGetPreservedDataHolder()->cdh_ccdCustomDatas[i]);
    }
  }
  // A left-button drag along a row of the window, one event a pump pass.
  void Drag(PIX xFrom, PIX xTo, PIX y) {
    InjectMouseMove(xFrom, y);
    InjectMouseButton(xFrom, y, HMB_LEFT, TRUE);
    InjectMouseMove(xTo, y);
    InjectMouseButton(xTo, y, HMB_LEFT, FALSE);
    StepUntilIdle();
  }
  void DragFromTo(const Vector2l &vFrom, const Vector2l &vTo) {
    InjectMouseMove(PIX(vFrom.x), PIX(vFrom.y));
    InjectMouseButton(PIX(vFrom.x), PIX(vFrom.y), HMB_LEFT, TRUE);
    InjectMouseMove(PIX(vTo.x), PIX(vTo.y));
    InjectMouseButton(PIX(vTo.x), PIX(vTo.y), HMB_LEFT, FALSE);
    StepUntilIdle();
  }
};

// P is 200 x 100 at (20, 20) of the window.
TEST_F(SplitterNodeTest, TheBarLiesAtTheRatioAcrossTheParentWithTheCursorOfItsDirection) {
  struct Case {
    const char *strName;
    FLOAT fRatio;
    GNodeDirection gnd;
    Box2l boxBar;      // in P
    Vector2l vOnBar;   // a window point on the bar
    const char *strCursor;
  };
  const Case acase[] = {
      {"one above the other, at half the height", 0.5f, GND_VERTICAL, {0, 48, 200, 50}, {120, 69}, "Cursor.SizeNS"},
      {"side by side, at 30% of the width", 0.3f, GND_HORIZONTAL, {58, 0, 60, 100}, {79, 70}, "Cursor.SizeWE"},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    CGuiNode *pgnP = StartWithParent(256, 256, {20, 20, 220, 120});
    ASSERT_NE(pgnP, nullptr);
    ISplitterNode *pisn = guiCreateSplitter(pgnP, c.fRatio, c.gnd, IDENT("Split"));
    ASSERT_NE(pisn, nullptr);
    EXPECT_EQ(Splitter(pisn)->sn_gndDirection, c.gnd);
    EXPECT_FLOAT_EQ(Splitter(pisn)->sn_fRatio, c.fRatio);
    StepUntilIdle();
    EXPECT_EQ(guiGetAbsoluteBox(pisn->GetNode()), c.boxBar);
    InjectMouseMove(PIX(c.vOnBar.x), PIX(c.vOnBar.y));
    EXPECT_STREQ(guiChooseCursor().ConstData(), c.strCursor);
    // The direction's cursor replaces the one before instead of stacking on it.
    ICursorAugment *pica = guiFindCursorAugment(pisn->GetNode());
    ASSERT_NE(pica, nullptr);
    EXPECT_EQ(static_cast<CCursorAugment *>(IGuiObject::GetObject(pica))->ca_aidCursorStack.Count(), 1);
    StopEngineGui();
  }
}

TEST_F(SplitterNodeTest, ADragMovesTheBarAndThePaneTiedToItAndStoresTheRatio) {
  // P is 500 x 100 at the window's origin; from 0.3 the bar lies at 148 to 150.
  CGuiNode *pgnP = StartWithParent(512, 128, {0, 0, 500, 100});
  ASSERT_NE(pgnP, nullptr);
  ISplitterNode *pisn = guiCreateSplitter(pgnP, 0.3f, GND_HORIZONTAL, IDENT("Split"));
  ASSERT_NE(pisn, nullptr);
  IPlainNode *piLeft = guiCreatePlainNode(
      pgnP, CGNodeRect(CGNCFixed(0), CGNCFixed(0), CGNCTarget(pisn->GetNode(), GNS_LEFT, 0), CGNCGlued(0)),
      IDENT("Left"));
  ASSERT_NE(piLeft, nullptr);
  StepUntilIdle();
  EXPECT_EQ(guiGetAbsoluteBox(pisn->GetNode()), (Box2l{148, 0, 150, 100}));
  EXPECT_EQ(guiGetAbsoluteBox(piLeft->GetNode()), (Box2l{0, 0, 148, 100}));
  EXPECT_EQ(Record(IDENT("Split")), nullptr);

  InjectMouseMove(149, 50);
  InjectMouseButton(149, 50, HMB_LEFT, TRUE);
  EXPECT_EQ(guiGetMouseCapture(), pisn->GetNode());
  InjectMouseMove(174, 60);
  InjectMouseMove(199, 70); // 50 pixels right of the press; up and down count for nothing
  InjectMouseButton(199, 70, HMB_LEFT, FALSE);
  StepUntilIdle();
  EXPECT_FALSE(guiIsMouseCaptured());
  // (50 + 0.3 * 500) / 500
  EXPECT_FLOAT_EQ(Splitter(pisn)->sn_fRatio, 0.4f);
  ASSERT_NE(Record(IDENT("Split")), nullptr);
  EXPECT_FLOAT_EQ(Record(IDENT("Split"))->psd_fRatio, 0.4f);
  // A dragged bar's near side lies at the ratio itself.
  EXPECT_EQ(guiGetAbsoluteBox(pisn->GetNode()), (Box2l{200, 0, 202, 100}));
  EXPECT_EQ(guiGetAbsoluteBox(piLeft->GetNode()), (Box2l{0, 0, 200, 100}));
}

// P is 200 x 100 at (40, 40) of a 320 x 200 window, so the mouse can go well past each of its sides. From 0.3
// the bar is laid out at 98 to 100 across (side by side) or 68 to 70 down (one above the other). A drag past
// a side stops one bar's thickness short of it: the bar (2 pixels, beginning at the ratio while dragged,
// ending there when laid out) stays inside P in both places and can be grabbed and dragged back.
TEST_F(SplitterNodeTest, ADragPastTheParentsSideKeepsTheBarInsideAndWithinReach) {
  struct Case {
    const char *strName;
    GNodeDirection gnd;
    Vector2l vPress;  // on the bar laid out at 0.3
    Vector2l vPast;   // past P's side
    FLOAT fStopped;   // the ratio the drag stops at
    Box2l boxDragged; // in P: where the bar lies after that drag
    Box2l boxLaidOut; // in P: where a restart lays it out from the stored ratio
    Vector2l vBack;   // where the bar, grabbed in its dragged place, is dragged back to
    FLOAT fBack;
    Box2l boxBack;    // in P
  };
  const Case acase[] = {
      // (-99 + 60) / 200 = -0.195 unbounded; 2 / 200 at most; back by 48: (48 + 2) / 200.
      {"side by side, past the left side", GND_HORIZONTAL, {99, 90}, {0, 90}, 0.01f, {2, 0, 4, 100},
       {0, 0, 2, 100}, {91, 90}, 0.25f, {50, 0, 52, 100}},
      // (201 + 60) / 200 = 1.305 unbounded; 198 / 200 at most; back by -98: (-98 + 198) / 200.
      {"side by side, past the right side", GND_HORIZONTAL, {99, 90}, {300, 90}, 0.99f, {198, 0, 200, 100},
       {196, 0, 198, 100}, {141, 90}, 0.5f, {100, 0, 102, 100}},
      // (-69 + 30) / 100 = -0.39 unbounded; 2 / 100 at most; back by 23: (23 + 2) / 100.
      {"one above the other, past the top", GND_VERTICAL, {140, 69}, {140, 0}, 0.02f, {0, 2, 200, 4},
       {0, 0, 200, 2}, {140, 66}, 0.25f, {0, 25, 200, 27}},
      // (121 + 30) / 100 = 1.51 unbounded; 98 / 100 at most; back by -48: (-48 + 98) / 100.
      {"one above the other, past the bottom", GND_VERTICAL, {140, 69}, {140, 190}, 0.98f, {0, 98, 200, 100},
       {0, 96, 200, 98}, {140, 91}, 0.5f, {0, 50, 200, 52}},
  };
  // The window point in the middle of a box in P.
  const auto Middle = [](const Box2l &box) {
    return Vector2l{40 + (box.x0 + box.x1) / 2, 40 + (box.y0 + box.y1) / 2};
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    CGuiNode *pgnP = StartWithParent(320, 200, {40, 40, 240, 140});
    ASSERT_NE(pgnP, nullptr);
    ISplitterNode *pisn = guiCreateSplitter(pgnP, 0.3f, c.gnd, IDENT("Split"));
    ASSERT_NE(pisn, nullptr);
    StepUntilIdle();

    DragFromTo(c.vPress, c.vPast);
    EXPECT_FLOAT_EQ(Splitter(pisn)->sn_fRatio, c.fStopped);
    ASSERT_NE(Record(IDENT("Split")), nullptr);
    EXPECT_FLOAT_EQ(Record(IDENT("Split"))->psd_fRatio, c.fStopped)
        << "a drag stores no ratio it cannot give";
    EXPECT_EQ(guiGetAbsoluteBox(pisn->GetNode()), c.boxDragged);

    // Grabbed in the middle of its dragged place and brought back.
    const Vector2l vGrab = Middle(c.boxDragged);
    InjectMouseMove(PIX(vGrab.x), PIX(vGrab.y));
    InjectMouseButton(PIX(vGrab.x), PIX(vGrab.y), HMB_LEFT, TRUE);
    EXPECT_EQ(guiGetMouseCapture(), pisn->GetNode()) << "the bar can be grabbed where the drag left it";
    InjectMouseMove(PIX(c.vBack.x), PIX(c.vBack.y));
    InjectMouseButton(PIX(c.vBack.x), PIX(c.vBack.y), HMB_LEFT, FALSE);
    StepUntilIdle();
    EXPECT_FLOAT_EQ(Splitter(pisn)->sn_fRatio, c.fBack);
    EXPECT_EQ(guiGetAbsoluteBox(pisn->GetNode()), c.boxBack);

    // Past the side again, then laid out from the stored ratio as a restart does: still inside, still
    // grabbed.
    DragFromTo(Middle(c.boxBack), c.vPast);
    EXPECT_FLOAT_EQ(Record(IDENT("Split"))->psd_fRatio, c.fStopped);
    ISplitterNode::RestoreRatio(pisn);
    StepUntilIdle();
    EXPECT_EQ(guiGetAbsoluteBox(pisn->GetNode()), c.boxLaidOut);
    const Vector2l vGrabAgain = Middle(c.boxLaidOut);
    InjectMouseMove(PIX(vGrabAgain.x), PIX(vGrabAgain.y));
    InjectMouseButton(PIX(vGrabAgain.x), PIX(vGrabAgain.y), HMB_LEFT, TRUE);
    EXPECT_EQ(guiGetMouseCapture(), pisn->GetNode()) << "the bar can be grabbed where a restart lays it";
    InjectMouseButton(PIX(vGrabAgain.x), PIX(vGrabAgain.y), HMB_LEFT, FALSE);
    StepUntilIdle();
    ClearRecords();
    StopEngineGui();
  }
}

// The splitter is known by its identifier augment's identifier when it has one, even an empty one.
TEST_F(SplitterNodeTest, TheRatioIsKeptUnderTheSubstituteIdentifier) {
  struct Case {
    const char *strName;
    const char *strSubstitute;
    const char *strStoredUnder; // null: nothing is stored
  };
  const Case acase[] = {
      {"a substitute identifier", "Shared", "Shared"},
      {"an empty substitute identifier", "", nullptr},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    CGuiNode *pgnP = StartWithParent(512, 128, {0, 0, 500, 100});
    ASSERT_NE(pgnP, nullptr);
    ISplitterNode *pisn = guiCreateSplitter(pgnP, 0.3f, GND_HORIZONTAL, IDENT("Split"));
    ASSERT_NE(pisn, nullptr);
    IGuiObject *pgoi = guiCreateObjectOfClass(IDENT("Augment.Identifier"), IIdentifierAugment::mdGetStaticType());
    ASSERT_NE(pgoi, nullptr);
    guiInitializeObject(pgoi);
    static_cast<CIdentifierAugment *>(IGNAugment::GetAugment(pgoi))->ia_idIdentifier = IDENT(c.strSubstitute);
    guiAttachAugment(pisn->GetNode(), static_cast<CIdentifierAugment *>(IGNAugment::GetAugment(pgoi)));
    guiCompleteObject(pgoi);
    StepUntilIdle();
    const INDEX ctRecords = RecordCount();
    Drag(149, 199, 50);
    EXPECT_FLOAT_EQ(Splitter(pisn)->sn_fRatio, 0.4f) << "the drag itself works either way";
    EXPECT_EQ(Record(IDENT("Split")), nullptr) << "never under the node's own identifier";
    if (c.strStoredUnder != nullptr) {
      ASSERT_NE(Record(IDENT(c.strStoredUnder)), nullptr);
      EXPECT_FLOAT_EQ(Record(IDENT(c.strStoredUnder))->psd_fRatio, 0.4f);
      // A splitter of another name with the same substitute takes the ratio.
      ISplitterNode *pisnOther = guiCreateSplitter(pgnP, 0.3f, GND_HORIZONTAL, IDENT(c.strStoredUnder));
      ASSERT_NE(pisnOther, nullptr);
      ISplitterNode::RestoreRatio(pisnOther);
      EXPECT_FLOAT_EQ(Splitter(pisnOther)->sn_fRatio, 0.4f);
    } else {
      EXPECT_EQ(RecordCount(), ctRecords);
      Splitter(pisn)->sn_fRatio = 0.25f;
      ISplitterNode::RestoreRatio(pisn);
      EXPECT_FLOAT_EQ(Splitter(pisn)->sn_fRatio, 0.25f);
    }
    ClearRecords();
    StopEngineGui();
  }
}

TEST_F(SplitterNodeTest, RestoringTakesAFiniteStoredRatioAndCreatesNothing) {
  struct Case {
    const char *strName;
    const char *strIdent;  // the splitter's
    const char *strStored; // the record's identifier, or null for none
    FLOAT fStored;
    FLOAT fExpected;
  };
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  const Case acase[] = {
      {"a stored ratio", "Split", "Split", 0.7f, 0.7f},
      {"no identifier", "", "Split", 0.7f, 0.3f},
      {"no record of its identifier", "Split", "Other", 0.7f, 0.3f},
      {"no record at all", "Split", nullptr, 0.0f, 0.3f},
      {"a damaged record: not a number", "Split", "Split", fNaN, 0.3f},
      {"a damaged record: infinite", "Split", "Split", -fInf, 0.3f},
      // Outside the parent's 200 pixels: the bar comes back to the nearer edge.
      {"a damaged record: past the far side", "Split", "Split", 7.5f, 1.0f},
      {"a damaged record: before the near side", "Split", "Split", -3.0f, 0.0f},
      {"a damaged record: huge", "Split", "Split", 1e30f, 1.0f},
      {"a damaged record: hugely negative", "Split", "Split", -1e30f, 0.0f},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    CGuiNode *pgnP = StartWithParent(256, 256, {0, 0, 200, 100});
    ASSERT_NE(pgnP, nullptr);
    if (c.strStored != nullptr) {
      CPersistentSplitterData *ppsd = memNew<CPersistentSplitterData>();
      ppsd->psd_fRatio = c.fStored;
      ASSERT_TRUE(guiAddCustomData(guiGetPreservedDataHolder(), ppsd, IDENT(c.strStored)));
    }
    const INDEX ctRecords = RecordCount();
    ISplitterNode *pisn = guiCreateSplitter(pgnP, 0.3f, GND_HORIZONTAL, IDENT(c.strIdent));
    ASSERT_NE(pisn, nullptr);
    ISplitterNode::RestoreRatio(pisn);
    EXPECT_FLOAT_EQ(Splitter(pisn)->sn_fRatio, c.fExpected);
    EXPECT_EQ(RecordCount(), ctRecords) << "restoring creates no record";
    StepUntilIdle();
    const SLONG x = SLONG(std::lround(c.fExpected * 200.0f)) - 2;
    EXPECT_EQ(guiGetAbsoluteBox(pisn->GetNode()), (Box2l{x, 0, x + 2, 100}));
    // Each case starts from an empty holder.
    ClearRecords();
    StopEngineGui();
  }
}

// The ratio reaches the profile's preference file with the preserved data and comes back from it.
TEST_F(SplitterNodeTest, TheRatioComesBackFromThePreferenceFile) {
  CGuiNode *pgnP = StartWithParent(512, 128, {0, 0, 500, 100});
  ASSERT_NE(pgnP, nullptr);
  ISplitterNode *pisn = guiCreateSplitter(pgnP, 0.3f, GND_HORIZONTAL, IDENT("Split"));
  ASSERT_NE(pisn, nullptr);
  StepUntilIdle();
  Drag(149, 199, 50);
  ASSERT_NE(Record(IDENT("Split")), nullptr);

  ASSERT_TRUE(SavePreservedDataAndReadItBack("Profiles/Default/"));

  ISplitterNode *pisnAgain = guiCreateSplitter(pgnP, 0.3f, GND_HORIZONTAL, IDENT("Split"));
  ASSERT_NE(pisnAgain, nullptr);
  ISplitterNode::RestoreRatio(pisnAgain);
  EXPECT_FLOAT_EQ(Splitter(pisnAgain)->sn_fRatio, 0.4f);
  StepUntilIdle();
  EXPECT_EQ(guiGetAbsoluteBox(pisnAgain->GetNode()), (Box2l{198, 0, 200, 100}));
}

TEST_F(SplitterNodeTest, AMoveWhileAnotherNodeHoldsTheCaptureChangesNothing) {
  CGuiNode *pgnP = StartWithParent(256, 256, {0, 0, 200, 100});
  ASSERT_NE(pgnP, nullptr);
  ISplitterNode *pisn = guiCreateSplitter(pgnP, 0.3f, GND_HORIZONTAL, IDENT("Split"));
  ASSERT_NE(pisn, nullptr);
  IPlainNode *piOther = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(210, 0, 250, 40), IDENT("Other"));
  ASSERT_NE(piOther, nullptr);
  StepUntilIdle();
  ASSERT_TRUE(guiCaptureMouse(piOther->GetNode(), FALSE));
  Vector2l v{80, 50};
  EXPECT_TRUE(Splitter(pisn)->OnMouse(MET_MOUSE_MOVE, v)) << "answered as handled";
  EXPECT_FLOAT_EQ(Splitter(pisn)->sn_fRatio, 0.3f);
  EXPECT_EQ(Record(IDENT("Split")), nullptr);
  guiReleaseMouseCapture();
}

// A parent with no width gives the drag nothing to divide by: the bar keeps its ratio, nothing is stored, and
// no infinite or undefined number reaches the layout or the preferences.
TEST_F(SplitterNodeTest, ADragInAParentWithoutExtentKeepsTheRatioAndStoresNothing) {
  CGuiNode *pgnP = StartWithParent(256, 256, {20, 20, 20, 120});
  ASSERT_NE(pgnP, nullptr);
  ISplitterNode *pisn = guiCreateSplitter(pgnP, 0.3f, GND_HORIZONTAL, IDENT("Split"));
  ASSERT_NE(pisn, nullptr);
  StepUntilIdle();
  InjectMouseMove(20, 50);
  Vector2l v{0, 30};
  ASSERT_TRUE(Splitter(pisn)->OnMouse(MET_LMOUSE_DOWN, v));
  ASSERT_EQ(guiGetMouseCapture(), pisn->GetNode());
  InjectMouseMove(70, 50);
  InjectMouseButton(70, 50, HMB_LEFT, FALSE);
  StepUntilIdle();
  EXPECT_FLOAT_EQ(Splitter(pisn)->sn_fRatio, 0.3f);
  EXPECT_TRUE(std::isfinite(Splitter(pisn)->sn_fRatio));
  EXPECT_EQ(Record(IDENT("Split")), nullptr);
}

} // namespace
