// Info tips: a tip shows after the mouse has rested half a second (at once while F1 is held), is placed
// beside the mouse by the most visible of four boxes, stays while the mouse is in its area, ends when another
// node asks, and the next tip appears after the first has ended.

#include "gui/augments/InfoTips.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "core/base/Memory.h"
#include "core/meta/TypeTable.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const INDEX g_iScanF1 = 0x3B;

TEST(InfoTipPlacement, TheMostVisibleOfBelowRightLeftAndAbove) {
  struct Case {
    const char *strWhere;
    Vector2l vMouse;
    Vector2l vSize;
    Box2l boxExpected;
  };
  const Box2l boxBounds = {0, 0, 64, 64};
  const Case acases[] = {
      {"room below", {10, 10}, {30, 10}, {10, 30, 40, 40}},
      {"near the right edge: below, shifted left", {50, 10}, {30, 10}, {34, 30, 64, 40}},
      {"near the bottom: right of the mouse, lifted", {10, 58}, {30, 10}, {22, 54, 52, 64}},
      {"in the bottom-right corner: left of the mouse", {60, 60}, {30, 10}, {26, 54, 56, 64}},
      // below 0, right 22x20 = 440, left 26x20 = 520, above 30x20 = 600
      {"above shows the most", {30, 50}, {30, 20}, {30, 26, 60, 46}},
      // below and above both show 60x10 (shifted left by 28); right 20x10, left 28x10
      {"a tie goes to the earlier box", {32, 30}, {60, 10}, {4, 50, 64, 60}},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strWhere);
    const Box2l box = guiPlaceInfoTip(c.vMouse, c.vSize, boxBounds);
    EXPECT_EQ(box.x0, c.boxExpected.x0);
    EXPECT_EQ(box.y0, c.boxExpected.y0);
    EXPECT_EQ(box.x1, c.boxExpected.x1);
    EXPECT_EQ(box.y1, c.boxExpected.y1);
  }
}

// A tip of a kind of its own, not a node's, that counts the live ones and the calls to show it.
class COwnTip : public CBaseInfoTip {
public:
  COwnTip() { ct_iLive++; }
  ~COwnTip() override { ct_iLive--; }
  INDEX CreateInfoTip() override {
    ct_iCreated++;
    return 1;
  }
  BOOL IsSameInfoTip(CBaseInfoTip *pbitOther) override { return dynamic_cast<COwnTip *>(pbitOther) != nullptr; }
  void ReleaseInfoTip() override { memDelete(this); }
  static inline INDEX ct_iLive = 0;
  static inline INDEX ct_iCreated = 0;
};

class InfoTips : public CAugmentTest {
protected:
  // T (0,0)-(30,30) and U (34,0)-(64,30) want tips; their content is an INDEX whose value is the line count.
  void SetUp() override {
    CAugmentTest::SetUp();
    guiRegisterInfoTipFiller(mdtFindTypeByName("INDEX"), &FillLines);
    pgnT = Asking("T", Box2l{0, 0, 30, 30});
    pgnU = Asking("U", Box2l{34, 0, 64, 30});
    ASSERT_TRUE(StepUntilIdle());
  }

  CGuiNode *Asking(const char *strName, Box2l box) {
    CGuiNode *pgn = Node(strName, nullptr, box);
    guiSubscribeMouse(pgn, IDENT("Event.Mouse"), this, &OnMouse, "Desc.Test");
    guiSubscribeEvent(pgn, IDENT("Message.CreateInfoTip"), this, &OnCreate, "Desc.Test");
    return pgn;
  }

  static INDEX OnMouse(void *pContext, CGuiObject *pgo, MouseEventType met, Vector2l &) {
    if (met != MET_REQUEST_INFOTIP) return 0;
    InfoTips *pt = static_cast<InfoTips *>(pContext);
    if (pt->m_bOfferOwnTip) {
      guiSetCurrentInfoTip(memNew<COwnTip>());
      return 1;
    }
    guiRequestNodeInfoTip(static_cast<CGuiNode *>(pgo));
    // A second node asking in the same pass comes too late.
    if (pt->m_pgnAlsoAsking != nullptr) guiRequestNodeInfoTip(pt->m_pgnAlsoAsking);
    return 1;
  }

  static INDEX OnCreate(void *pContext, CGuiObject *pgo) {
    InfoTips *pt = static_cast<InfoTips *>(pContext);
    pt->m_astrCreated.push_back(NameOf(static_cast<CGuiNode *>(pgo)));
    guiShowNodeInfoTip(static_cast<CGuiNode *>(pgo), CMetaPointer(mdtFindTypeByName("INDEX"), &pt->m_iLines),
                       nullptr);
    return 1;
  }

  // One line 30 by 10, and a second one without a size of its own.
  static void FillLines(const CMetaPointer &mp, CInfoTipData *pitd) {
    const INDEX ctLines = *static_cast<INDEX *>(mp.mp_pObject);
    CInfoTipData::AddControl(pitd, IDENT("AuxNode.PlainNode"), 30, 10);
    if (ctLines > 1) CInfoTipData::AddControl(pitd, IDENT("AuxNode.PlainNode"), -1, -1);
  }

  // The panel of the tip shown, null when none is.
  CGuiNode *ShownPanel() {
    CBaseInfoTip *pbit = guiGetShownInfoTip();
    return pbit != nullptr ? pbit->bit_pitiPrivate->iti_hgnPanel.Get() : nullptr;
  }

  void Wait(SQUAD sqMilliseconds) {
    AdvanceClock(sqMilliseconds);
    ASSERT_TRUE(StepUntilIdle());
  }

  CGuiNode *pgnT = nullptr, *pgnU = nullptr, *m_pgnAlsoAsking = nullptr;
  BOOL m_bOfferOwnTip = FALSE;
  INDEX m_iLines = 1;
  std::vector<std::string> m_astrCreated;
};

TEST_F(InfoTips, ATipShowsAfterHalfASecondBelowTheMouse) {
  MoveTo(10, 10);
  Wait(0);
  EXPECT_NE(guiGetPendingInfoTip(), nullptr);
  Wait(400);
  EXPECT_EQ(guiGetShownInfoTip(), nullptr);
  Wait(200);
  ASSERT_NE(ShownPanel(), nullptr);
  EXPECT_EQ(m_astrCreated, std::vector<std::string>{"T"});
  const Box2l box = guiGetAbsoluteBox(ShownPanel());
  EXPECT_EQ(box.x0, 10);
  EXPECT_EQ(box.y0, 30);
  EXPECT_EQ(box.x1, 40);
  EXPECT_EQ(box.y1, 40);
  // The area is T's box; moving inside it keeps the tip.
  MoveTo(25, 25);
  Wait(1000);
  EXPECT_NE(ShownPanel(), nullptr);
  EXPECT_EQ(m_astrCreated.size(), 1u);
}

TEST_F(InfoTips, AControlWithoutAPreferredHeightGetsEighteenPixels) {
  m_iLines = 2;
  MoveTo(10, 10);
  Wait(0);
  Wait(500);
  ASSERT_NE(ShownPanel(), nullptr);
  const Box2l box = guiGetAbsoluteBox(ShownPanel());
  EXPECT_EQ(box.x1 - box.x0, 30);
  EXPECT_EQ(box.y1 - box.y0, 28);
}

TEST_F(InfoTips, MovingToAnotherNodeEndsTheTipAndTheNextOneStillAppears) {
  MoveTo(10, 10);
  Wait(0);
  Wait(500);
  ASSERT_NE(ShownPanel(), nullptr);
  const Handle<CGuiNode> hgnPanel(ShownPanel());

  MoveTo(40, 10); // U, outside T's area
  Wait(0);
  EXPECT_EQ(guiGetShownInfoTip(), nullptr);
  EXPECT_TRUE(hgnPanel.Get() == nullptr || guiIsTerminated(hgnPanel.Get()));
  // The area went with T's tip.
  const Box2l boxArea = guiGetInfoTipArea();
  EXPECT_EQ(boxArea.x1 - boxArea.x0, 0);
  Wait(300);
  EXPECT_EQ(guiGetShownInfoTip(), nullptr); // the delay started again
  Wait(300);
  ASSERT_NE(ShownPanel(), nullptr);
  EXPECT_EQ(m_astrCreated, (std::vector<std::string>{"T", "U"}));
}

TEST_F(InfoTips, HoldingF1ShowsTheTipOnTheFirstPass) {
  InjectKey(g_iScanF1, TRUE);
  EXPECT_TRUE(guiIsInfoTipForced());
  MoveTo(10, 10);
  Wait(0);
  EXPECT_NE(ShownPanel(), nullptr);
  InjectKey(g_iScanF1, FALSE);
  EXPECT_FALSE(guiIsInfoTipForced());
}

TEST_F(InfoTips, TheSwitchIsOnUntilSwitchedOffAndAGuiStopLeavesItWhereTheForceFlagIsCleared) {
  EXPECT_TRUE(guiGetInfoTipsEnabled());
  InjectKey(g_iScanF1, TRUE);
  guiSetInfoTipsEnabled(FALSE);
  StopEngineGui();
  EXPECT_FALSE(guiGetInfoTipsEnabled());
  EXPECT_FALSE(guiIsInfoTipForced());
  guiSetInfoTipsEnabled(TRUE);
  EXPECT_TRUE(guiGetInfoTipsEnabled());
}

TEST_F(InfoTips, OnlyTheFirstRequestOfAPassCounts) {
  m_pgnAlsoAsking = pgnU;
  MoveTo(10, 10);
  Wait(0);
  Wait(500);
  EXPECT_EQ(m_astrCreated, std::vector<std::string>{"T"});
}

TEST_F(InfoTips, ATipOfferedOutsideAPassIsReleasedByTheNextPass) {
  const INDEX ctLive = COwnTip::ct_iLive;
  EXPECT_TRUE(guiSetCurrentInfoTip(memNew<COwnTip>()));
  EXPECT_EQ(COwnTip::ct_iLive, ctLive + 1);
  MoveTo(10, 10);
  Wait(0);
  EXPECT_EQ(COwnTip::ct_iLive, ctLive);
}

// A request offered and not yet taken up by a pass when the GUI stops is released by the stop, so that the
// first pass of the next start does not reach it.
TEST_F(InfoTips, AStopReleasesARequestNoPassTookUpAndTheNextStartRunsClean) {
  for (const BOOL bNodeTip : {FALSE, TRUE}) {
    SCOPED_TRACE(bNodeTip ? "a node's tip" : "a tip of its own kind");
    const INDEX ctLive = COwnTip::ct_iLive;
    if (bNodeTip) guiRequestNodeInfoTip(pgnT);
    else EXPECT_TRUE(guiSetCurrentInfoTip(memNew<COwnTip>()));
    StopEngineGui();
    EXPECT_EQ(COwnTip::ct_iLive, ctLive);
    StartEngineGui(64, 64);
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(guiGetShownInfoTip(), nullptr);
    EXPECT_EQ(guiGetPendingInfoTip(), nullptr);
    pgnT = Asking("T", Box2l{0, 0, 30, 30});
    ASSERT_TRUE(StepUntilIdle());
  }
}

TEST_F(InfoTips, ATipThatIsNoNodesIsReleasedOnceItsOwnerWasAskedToShowIt) {
  m_bOfferOwnTip = TRUE;
  const INDEX ctLive = COwnTip::ct_iLive;
  const INDEX ctCreated = COwnTip::ct_iCreated;
  MoveTo(10, 10);
  Wait(0);
  ASSERT_NE(dynamic_cast<COwnTip *>(guiGetPendingInfoTip()), nullptr);
  EXPECT_EQ(COwnTip::ct_iLive, ctLive + 1);
  Wait(500);
  EXPECT_EQ(COwnTip::ct_iCreated, ctCreated + 1);
  EXPECT_EQ(guiGetPendingInfoTip(), nullptr);
  EXPECT_EQ(COwnTip::ct_iLive, ctLive);
}

TEST_F(InfoTips, HidingEndsAShownOrAPendingTip) {
  MoveTo(10, 10);
  Wait(0);
  CBaseInfoTip *pbitPending = guiGetPendingInfoTip();
  ASSERT_NE(pbitPending, nullptr);
  guiHideInfoTip(pbitPending);
  EXPECT_EQ(guiGetPendingInfoTip(), nullptr);
  Wait(0);
  Wait(500);
  ASSERT_NE(guiGetShownInfoTip(), nullptr);
  guiHideInfoTip(guiGetShownInfoTip());
  EXPECT_EQ(guiGetShownInfoTip(), nullptr);
  CGuardWatch gw;
  guiHideInfoTip(nullptr);
  EXPECT_EQ(gw.Count(), 1);
}

} // namespace
