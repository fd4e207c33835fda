// A message-box style row of buttons laid out by size hints: three 78-pixel buttons between two spacers of
// weight 1.0 in 400 pixels.

#include "gui/augments/SizeHintAugment.h"
#include "gui/controls/ButtonControl.h"
#include "gui/controls/tests/ControlTestSupport.h"
#include "gui/core/EngineGui.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/NodeRect.h"

#include <gtest/gtest.h>

namespace {

class ButtonRowTest : public CControlTest {};

// The buttons take 3 x 78 = 234; each spacer (400 - 234) / 2 = 83, so the buttons start at 83, 161 and 239.
TEST_F(ButtonRowTest, ThreeButtonsAreCentredBetweenTwoWeightedSpacers) {
  StartGui(64, 64);
  CBaseControl *pbcRow = MakeControl("Control.Holder", nullptr, Box2l{0, 0, 400, 24}, "Row");
  ASSERT_NE(pbcRow, nullptr);
  struct Case {
    const char *strKind;
    const char *strName;
    SLONG slFixed; // -1 for a spacer of weight 1.0
    Box2l boxExpected;
  };
  const Case acase[] = {
      {"Control.Holder", "LeftSpace", -1, {0, 0, 83, 24}},
      {"Control.Button", "Yes", 78, {83, 0, 161, 24}},
      {"Control.Button", "No", 78, {161, 0, 239, 24}},
      {"Control.Button", "Cancel", 78, {239, 0, 317, 24}},
      {"Control.Holder", "RightSpace", -1, {317, 0, 400, 24}},
  };
  CBaseControl *apbc[5];
  for (INDEX i = 0; i < 5; i++) {
    const Case &c = acase[i];
    apbc[i] = MakeControl(c.strKind, pbcRow, Box2l{0, 0, 1, 1}, c.strName);
    ASSERT_NE(apbc[i], nullptr);
    guiSetRelativeRect(apbc[i], gnrComposed());
    ISizeHintAugment *pisha = ISizeHintAugment::Attach(apbc[i], c.slFixed < 0 ? 0 : c.slFixed);
    ASSERT_NE(pisha, nullptr);
    if (c.slFixed < 0) pisha->SetWeight(1.0f);
  }
  StepUntilIdle();
  for (INDEX i = 0; i < 5; i++) {
    SCOPED_TRACE(acase[i].strName);
    EXPECT_EQ(guiGetNodeScreenBox(apbc[i]), acase[i].boxExpected);
  }
}

} // namespace
