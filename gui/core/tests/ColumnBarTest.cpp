#include "core/base/CodeGuard.h"
#include "core/platform/WindowBackend.h"
#include "gui/core/Captures.h"
#include "gui/core/CursorAugment.h"
#include "gui/core/ColumnBar.h"
#include "gui/core/CloneOffsetAugment.h"
#include "gui/core/CommandArguments.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/ExtenderNode.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"
#include "gui/core/Profiles.h"
#include "gui/core/RootNode.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

INDEX CountEvent(void *pContext, CGuiObject *) {
  ++*static_cast<INDEX *>(pContext);
  return 1;
}

// The scrolled node's content: 800 x 300.
INDEX ColumnBarLogicalSize(void *, CGuiObject *) {
  CMetaPointer mp = guiGetCmdArgMetaPointer(1);
  if (mp.mp_pObject != nullptr) *static_cast<Vector2l *>(mp.mp_pObject) = Vector2l{800, 300};
  return 0;
}

class ColumnBarTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    StartEngineGui(512, 256);
    // The preference page normally provides the preserved data; the object stays the page's while it runs.
    if (guiGetPreservedDataPrefs() == nullptr) guiSetPreservedDataPrefs(guiCreatePreservedDataPrefs());
  }
  void TearDown() override {
    StopEngineGui();
    guiSetPreservedDataPrefs(nullptr);
    CGuiTestFixture::TearDown();
  }
  // A 400 x 100 node with a 20-pixel column bar on top and three columns of a quarter each.
  IColumnBar *NodeWithBar(const char *strNode, SLONG slTop, IDENT idBar) {
    IPlainNode *pi = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, slTop, 400, slTop + 100}),
                                        IDENT(strNode));
    EXPECT_NE(pi, nullptr);
    IColumnBar *picb = IColumnBar::Attach(pi, GNS_TOP, 20, idBar);
    EXPECT_NE(picb, nullptr);
    if (picb == nullptr) return nullptr;
    IColumnBar::AddItem(picb, "Name", IDENT(), 0.25f, IDENT("Col.Name"));
    IColumnBar::AddItem(picb, "Size", IDENT(), 0.25f, IDENT("Col.Size"));
    IColumnBar::AddItem(picb, "Date", IDENT(), 0.25f, IDENT("Col.Date"));
    return picb;
  }
  static CColumnBar *Bar(IColumnBar *pi) { return static_cast<CColumnBar *>(pi->GetNode()); }
  static CGuiNode *Handle(IColumnBar *pi, INDEX i) { return Bar(pi)->cb_acbiItems[i].cbi_hgnExtender.Get(); }
};

TEST_F(ColumnBarTest, ColumnsAreFractionsOfTheBar) {
  IColumnBar *pi = NodeWithBar("Node", 0, IDENT("Bar"));
  ASSERT_NE(pi, nullptr);
  EXPECT_EQ(IColumnBar::Find(pi->GetNode() != nullptr ? guiGetNodeInterface(guiGetParent(pi->GetNode())) : nullptr,
                             IDENT("Bar")),
            pi);
  EXPECT_EQ(guiGetClientBox(guiGetParent(pi->GetNode())), (Box2l{0, 20, 400, 100}));
  EXPECT_EQ(Bar(pi)->GetClientWidth(), 400);
  EXPECT_EQ(IColumnBar::GetItemCount(pi), 3);
  EXPECT_EQ(IColumnBar::FindItem(pi, IDENT("Col.Date")), 2);
  EXPECT_EQ(IColumnBar::FindItem(pi, IDENT("Col.None")), -1);
  EXPECT_EQ(IColumnBar::GetColumnWidth(pi, IDENT("Col.Size"), 400), 100);
  EXPECT_FLOAT_EQ(IColumnBar::GetTotalRatio(pi), 0.75f);
  // Three quarters of the bar: the logical width stays the bar's own.
  EXPECT_EQ(Bar(pi)->CalculateLogicalSize(Box2l{0, 0, 400, 20}).x, 400);
  IColumnBar::AddItem(pi, "More", IDENT(), 0.75f, IDENT("Col.More"));
  // 1.5 of the bar: the content is 600 wide, so the node can scroll over the columns.
  EXPECT_EQ(Bar(pi)->CalculateLogicalSize(Box2l{0, 0, 400, 20}).x, 600);
  CStaticStackArray<IDENT> aid;
  IColumnBar::GetColumnIdents(pi, aid);
  ASSERT_EQ(aid.Count(), 4);
  EXPECT_EQ(aid[0], IDENT("Col.Name"));
  EXPECT_EQ(aid[3], IDENT("Col.More"));
}

TEST_F(ColumnBarTest, DraggingAHandleChangesTheRatioAndNeverBelowZero) {
  IColumnBar *pi = NodeWithBar("Node", 0, IDENT("Bar"));
  ASSERT_NE(pi, nullptr);
  struct Case {
    INDEX iColumn;
    SLONG slDelta;
    FLOAT fExpected;
  };
  const Case acase[] = {
      {1, 40, 0.35f},   // 40 of 400 pixels adds a tenth
      {1, -20, 0.30f},
      {0, -100, 0.0f},  // exactly the column's width
      {2, -300, 0.0f},  // past its left edge: held at no width instead of -0.5
      {2, 0, 0.0f},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(testing::Message() << c.iColumn << " by " << c.slDelta);
    EXPECT_TRUE(Bar(pi)->ResizeColumn(c.iColumn, c.slDelta));
    EXPECT_NEAR(Bar(pi)->cb_acbiItems[c.iColumn].cbi_fSizeRatio, c.fExpected, 1e-6f);
  }
  CCodeGuardWatch cgw;
  EXPECT_FALSE(Bar(pi)->ResizeColumn(3, 10));
  EXPECT_EQ(cgw.Count(), 1);
}

TEST_F(ColumnBarTest, ABarWithoutWidthDoesNotDivideByZero) {
  IPlainNode *pn = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 0, 0, 50}), IDENT("Thin"));
  ASSERT_NE(pn, nullptr);
  IColumnBar *pi = IColumnBar::Attach(pn, GNS_TOP, 20, IDENT("Bar"));
  ASSERT_NE(pi, nullptr);
  IColumnBar::AddItem(pi, "Name", IDENT(), 0.5f, IDENT("Col.Name"));
  EXPECT_EQ(Bar(pi)->GetClientWidth(), 0);
  EXPECT_TRUE(Bar(pi)->ResizeColumn(0, 40));
  EXPECT_FLOAT_EQ(Bar(pi)->cb_acbiItems[0].cbi_fSizeRatio, 0.5f);
}

TEST_F(ColumnBarTest, TwoBarsOfOneIdentifierStayInStep) {
  IColumnBar *pi1 = NodeWithBar("Left", 0, IDENT("Files"));
  IColumnBar *pi2 = NodeWithBar("Right", 120, IDENT("Files"));
  IColumnBar *piOther = NodeWithBar("Other", 240, IDENT("Else"));
  ASSERT_NE(pi1, nullptr);
  ASSERT_NE(pi2, nullptr);
  ASSERT_NE(piOther, nullptr);
  ASSERT_TRUE(Bar(pi1)->ResizeColumn(1, 40));
  EXPECT_NEAR(Bar(pi2)->cb_acbiItems[1].cbi_fSizeRatio, 0.35f, 1e-6f);
  EXPECT_NEAR(Bar(piOther)->cb_acbiItems[1].cbi_fSizeRatio, 0.25f, 1e-6f);
  // The record holds every column of the bar in order.
  auto *ppd = static_cast<CColumnBarPData *>(
      guiFindCustomData(guiGetPreservedDataHolder(), CColumnBarPData::mdGetStaticType(), IDENT("Files")));
  ASSERT_NE(ppd, nullptr);
  ASSERT_EQ(ppd->cbpd_acpdColumns.Count(), 3);
  EXPECT_EQ(ppd->cbpd_acpdColumns[1].cpd_idIdentifier, IDENT("Col.Size"));
  EXPECT_NEAR(ppd->cbpd_acpdColumns[1].cpd_fSizeRatio, 0.35f, 1e-6f);

  // A stored negative ratio (a damaged preference file) loads as no width.
  ppd->cbpd_acpdColumns[0].cpd_fSizeRatio = -0.5f;
  EXPECT_TRUE(Bar(pi2)->LoadColumns());
  EXPECT_EQ(Bar(pi2)->cb_acbiItems[0].cbi_fSizeRatio, 0.0f);
  EXPECT_FALSE(Bar(pi2)->LoadColumns());
}

TEST_F(ColumnBarTest, ABarWithoutIdentifierKeepsItsRatiosInMemory) {
  IColumnBar *pi = NodeWithBar("Node", 0, IDENT());
  ASSERT_NE(pi, nullptr);
  ASSERT_TRUE(Bar(pi)->ResizeColumn(0, 40));
  EXPECT_NEAR(Bar(pi)->cb_acbiItems[0].cbi_fSizeRatio, 0.35f, 1e-6f);
  EXPECT_EQ(guiGetPreservedDataHolder()->cdh_ccdCustomDatas.Count(), 0);
}

// With preserving forbidden every request for the holder replaces it: storing and the announcement that makes
// every bar load again must not reach a holder or record that a later request deleted (the sanitizer would
// see it), and nothing is kept for the other bar.
TEST_F(ColumnBarTest, ForbiddenPreservingKeepsNothingAndTouchesNoDeletedHolder) {
  guiGetPreservedDataPrefs()->pcdp_bForbiden = TRUE;
  IColumnBar *pi1 = NodeWithBar("Left", 0, IDENT("Files"));
  IColumnBar *pi2 = NodeWithBar("Right", 120, IDENT("Files"));
  ASSERT_NE(pi1, nullptr);
  ASSERT_NE(pi2, nullptr);
  ASSERT_TRUE(Bar(pi1)->ResizeColumn(1, 40));
  ASSERT_TRUE(Bar(pi1)->ResizeColumn(1, 40));
  EXPECT_NEAR(Bar(pi1)->cb_acbiItems[1].cbi_fSizeRatio, 0.45f, 1e-6f);
  EXPECT_NEAR(Bar(pi2)->cb_acbiItems[1].cbi_fSizeRatio, 0.25f, 1e-6f);
  EXPECT_FALSE(Bar(pi2)->LoadColumns());
  EXPECT_EQ(guiGetPreservedDataHolder()->cdh_ccdCustomDatas.Count(), 0);
}

// Two 400-pixel bars of one identifier on nodes at x = 100 of the root, the first at the top, the second
// below it. Quarter columns put the handles at 99-101, 199-201 and 299-301 of the bar (199, 299 and 399 of
// the root are the pixels left of their frame lines). The steps are exact in binary fractions of 400 pixels.
TEST_F(ColumnBarTest, DraggingAHandleWithTheMouseResizesItsColumnAndTheOtherBarFollows) {
  struct Case {
    const char *strName;
    INDEX iHandle;
    std::vector<SLONG> aslSteps;
    FLOAT afRatio[3];
    SLONG aslHandleLeft[3]; // in the bar's client frame
  };
  const Case acase[] = {
      {"right by 50", 0, {25, 25}, {0.375f, 0.25f, 0.25f}, {149, 249, 349}},
      {"left by 50", 1, {-25, -25}, {0.25f, 0.125f, 0.25f}, {99, 149, 249}},
      // 100 - 75 = 25 pixels, then 25 - 75 would be -50: held at no width.
      {"past the bar's left end", 0, {-75, -75}, {0.0f, 0.25f, 0.25f}, {-1, 99, 199}},
      {"past the column's left edge and back a little", 1, {-75, -75, 25}, {0.25f, 0.0625f, 0.25f}, {99, 124, 224}},
      {"out to the bar's right end", 2, {50, 50}, {0.25f, 0.25f, 0.5f}, {99, 199, 399}},
  };
  INDEX iCase = 0;
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    const IDENT idBar(("Files" + std::to_string(iCase++)).c_str());
    IColumnBar *api[2] = {};
    CGuiNode *apgn[2] = {};
    for (INDEX iBar = 0; iBar < 2; iBar++) {
      IPlainNode *pn = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(100, 120 * iBar, 500, 120 * iBar + 100), IDENT());
      ASSERT_NE(pn, nullptr);
      apgn[iBar] = pn->GetNode();
      api[iBar] = IColumnBar::Attach(pn, GNS_TOP, 20, idBar);
      ASSERT_NE(api[iBar], nullptr);
      IColumnBar::AddItem(api[iBar], "Name", IDENT(), 0.25f, IDENT("Col.Name"));
      IColumnBar::AddItem(api[iBar], "Size", IDENT(), 0.25f, IDENT("Col.Size"));
      IColumnBar::AddItem(api[iBar], "Date", IDENT(), 0.25f, IDENT("Col.Date"));
    }
    INDEX ctModified = 0;
    guiSubscribeEvent(Bar(api[0]), IDENT("Event.ColumnsModified"), &ctModified, &CountEvent);
    StepUntilIdle();
    for (INDEX i = 0; i < 3; i++) {
      ASSERT_NE(Handle(api[0], i), nullptr);
      EXPECT_EQ(guiGetAbsoluteBox(Handle(api[0], i)), (Box2l{99 + 100 * i, 0, 101 + 100 * i, 19}));
    }

    // The handle's own pixel left of its frame line.
    SLONG x = 199 + 100 * c.iHandle;
    InjectMouseMove(PIX(x), 10);
    EXPECT_STREQ(guiChooseCursor().ConstData(), "Cursor.SizeWE");
    InjectMouseButton(PIX(x), 10, HMB_LEFT, TRUE);
    EXPECT_EQ(guiGetMouseCapture(), Handle(api[0], c.iHandle));
    for (SLONG slStep : c.aslSteps) {
      x += slStep;
      InjectMouseMove(PIX(x), 10);
    }
    InjectMouseButton(PIX(x), 10, HMB_LEFT, FALSE);
    StepUntilIdle();
    EXPECT_FALSE(guiIsMouseCaptured());
    EXPECT_EQ(ctModified, INDEX(c.aslSteps.size()));
    for (INDEX iBar = 0; iBar < 2; iBar++) {
      for (INDEX i = 0; i < 3; i++) {
        SCOPED_TRACE(testing::Message() << "bar " << iBar << ", column " << i);
        EXPECT_EQ(Bar(api[iBar])->cb_acbiItems[i].cbi_fSizeRatio, c.afRatio[i]);
        EXPECT_EQ(guiGetAbsoluteBox(Handle(api[iBar], i)).x0, c.aslHandleLeft[i]);
      }
    }
    guiDestroyNode(apgn[0]);
    guiDestroyNode(apgn[1]);
    StepUntilIdle();
  }
}

// The handle's step comes on the argument stack; without it nothing is guessed.
TEST_F(ColumnBarTest, AStepWithoutArgumentsIsReportedAndNotTaken) {
  IColumnBar *pi = NodeWithBar("Node", 0, IDENT("Bar"));
  ASSERT_NE(pi, nullptr);
  CCodeGuardWatch cgw;
  EXPECT_EQ(guiSendMessage(Handle(pi, 1), IDENT("Message.ValueExtended")), 0);
  EXPECT_EQ(cgw.Count(), 1);
  EXPECT_EQ(Bar(pi)->cb_acbiItems[1].cbi_fSizeRatio, 0.25f);

  // On a bar of no width a step changes nothing either.
  IPlainNode *pn = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(Box2l{0, 200, 0, 250}), IDENT("Thin"));
  ASSERT_NE(pn, nullptr);
  IColumnBar *piThin = IColumnBar::Attach(pn, GNS_TOP, 20, IDENT("Thin"));
  ASSERT_NE(piThin, nullptr);
  IColumnBar::AddItem(piThin, "Name", IDENT(), 0.5f, IDENT("Col.Name"));
  StepUntilIdle();
  guiPushCmdArgs();
  guiAddCmdArgINDEX(40);
  guiAddCmdArgINDEX(40);
  guiSendMessage(Handle(piThin, 0), IDENT("Message.ValueExtended"));
  guiPopCmdArgs();
  EXPECT_EQ(Bar(piThin)->cb_acbiItems[0].cbi_fSizeRatio, 0.5f);
}

// A node with 800 x 300 of content scrolled to (100, 30): a bar along the top or bottom follows it across
// (x), not along (y).
TEST_F(ColumnBarTest, TheBarScrollsAcrossWithItsNode) {
  struct Case {
    GNodeSide gns;
    Vector2l vBarOffset;
  };
  const Case acase[] = {{GNS_TOP, {100, 0}}, {GNS_BOTTOM, {100, 0}}};
  for (const Case &c : acase) {
    SCOPED_TRACE(int(c.gns));
    IPlainNode *pn = guiCreatePlainNode(guiGetRootNode(), CGNodeRect(0, 0, 400, 100), IDENT());
    ASSERT_NE(pn, nullptr);
    guiSubscribeEvent(pn->GetNode(), IDENT("Message.CalculateLogicalSize"), nullptr, &ColumnBarLogicalSize);
    IColumnBar *pi = IColumnBar::Attach(pn, c.gns, 20, IDENT());
    ASSERT_NE(pi, nullptr);
    // Columns for 600 pixels, so that the bar has room to scroll by 100.
    IColumnBar::AddItem(pi, "Name", IDENT(), 0.75f, IDENT("Col.Name"));
    IColumnBar::AddItem(pi, "Size", IDENT(), 0.75f, IDENT("Col.Size"));
    ICloneOffsetAugment *pica = guiFindCloneOffsetAugment(Bar(pi));
    ASSERT_NE(pica, nullptr);
    auto *pcoa = static_cast<CCloneOffsetAugment *>(IGuiObject::GetObject(pica));
    EXPECT_TRUE(pcoa->coa_bCloneX);
    EXPECT_FALSE(pcoa->coa_bCloneY);
    StepUntilIdle();
    guiSetPhysicalOffset(pn->GetNode(), {100, 30});
    StepUntilIdle();
    EXPECT_EQ(guiGetPhysicalOffset(pn->GetNode()), (Vector2l{100, 30}));
    EXPECT_EQ(guiGetPhysicalOffset(Bar(pi)), c.vBarOffset);
    // The first handle (299-301 of the bar's content) now shows 100 pixels further left.
    EXPECT_EQ(guiClientToRoot(Bar(pi), {300, 0}).x, 200);
    guiDestroyNode(pn->GetNode());
    StepUntilIdle();
  }
}

} // namespace
