// The info tip augment: a node that carries it gets a tip from the augment's text after the mouse rests on it;
// with no text and no registered kind the augment leaves the tip to the node's other handlers.

#include "gui/augments/InfoTipAugment.h"
#include "gui/augments/InfoTips.h"
#include "gui/augments/tests/AugmentTestSupport.h"
#include "gui/core/EventCallbacks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_astrCaptions;

void RecordCaption(CGuiNode *, const CString &strCaption) { g_astrCaptions.emplace_back(strCaption.ConstData()); }

class InfoTipAugment : public CAugmentTest {
protected:
  // B (0,0)-(30,30) carries the augment; its own handler of "Message.CreateInfoTip" only counts.
  void SetUp() override {
    CAugmentTest::SetUp();
    g_astrCaptions.clear();
    pfOldSetter = guiSetInfoTipCaptionSetter(&RecordCaption);
    pgnB = Node("B", nullptr, Box2l{0, 0, 30, 30});
    piita = guiAttachInfoTipAugment(pgnB);
    ASSERT_NE(piita, nullptr);
    guiSubscribeEvent(pgnB, IDENT("Message.CreateInfoTip"), &ctOtherHandler, &CountOther, "Desc.Test");
    ASSERT_TRUE(StepUntilIdle());
  }

  void TearDown() override {
    guiSetInfoTipCaptionSetter(pfOldSetter);
    CAugmentTest::TearDown();
  }

  static INDEX CountOther(void *pContext, CGuiObject *) {
    ++*static_cast<INDEX *>(pContext);
    return 0;
  }

  CInfoTipAugment *Augment() { return static_cast<CInfoTipAugment *>(IGNAugment::GetAugment(piita)); }

  // The mouse rests on B long enough for its tip to be due.
  void Rest() {
    MoveTo(10, 10);
    ASSERT_TRUE(StepUntilIdle());
    AdvanceClock(600);
    ASSERT_TRUE(StepUntilIdle());
  }

  FSetControlCaption pfOldSetter = nullptr;
  CGuiNode *pgnB = nullptr;
  IInfoTipAugment *piita = nullptr;
  INDEX ctOtherHandler = 0;
};

TEST_F(InfoTipAugment, TheTextIsShownAfterTheMouseRests) {
  IInfoTipAugment::SetSimpleText(piita, "Find files (Alt+F7)");
  Rest();
  // The label control that would carry the text comes with the controls; the tip is shown all the same.
  EXPECT_NE(guiGetShownInfoTip(), nullptr);
}

TEST_F(InfoTipAugment, WithoutTextOrKindTheRequestStillStartsATipButOthersSupplyIt) {
  Rest();
  EXPECT_TRUE(g_astrCaptions.empty());
  EXPECT_EQ(ctOtherHandler, 1) << "the message went on to the node's other handler";
  EXPECT_EQ(guiGetShownInfoTip(), nullptr);
}

TEST_F(InfoTipAugment, SettingTextClearsTheRegisteredKind) {
  struct Case {
    const char *strText;
    const char *strRegistered;
  };
  const Case acases[] = {{"", "InfoTip.Some"}, {"Create new directory (F7)", "InfoTip.Some"}, {"", ""}};
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strText);
    Augment()->ita_idRegistered = IDENT(c.strRegistered);
    IInfoTipAugment::SetSimpleText(piita, c.strText);
    EXPECT_EQ(std::string(Augment()->ita_strSimple.ConstData()), c.strText);
    EXPECT_TRUE(Augment()->ita_idRegistered.IsEmpty());
  }
}

TEST_F(InfoTipAugment, OtherMouseEventsPassAndForeignInterfacesAreReported) {
  Vector2l v(10, 10);
  EXPECT_EQ(guiSendMouseEvent(pgnB, IDENT("Event.Mouse"), MET_MOUSE_MOVE, v), 0);
  EXPECT_EQ(guiGetPendingInfoTip(), nullptr);
  CGuardWatch gw;
  for (int i = 0; i < 2; i++) IInfoTipAugment::SetSimpleText(nullptr, "x");
  EXPECT_EQ(gw.Count(), 1) << "one report for the call site";
  EXPECT_EQ(guiAttachInfoTipAugment(pgnB), nullptr);
  EXPECT_EQ(guiFindInfoTipAugment(Node("C", nullptr, Box2l{40, 0, 60, 20})), nullptr);
}

} // namespace
