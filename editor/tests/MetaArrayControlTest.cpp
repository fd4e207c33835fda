// The meta array control bound to array and container members of test owners: which buttons it shows and
// where, adding to each kind of array, and the menu of classes a container offers.

#include "editor/MetaArrayControl.h"

#include "core/base/Console.h"
#include "core/base/Memory.h"
#include "gui/controls/FlatControlFamilies.h"
#include "gui/core/EngineGui.h"
#include "editor/tests/MetaControlsTestSupport.h"
#include "gui/core/GuiNode.h"
#include "gui/core/GuiPreferences.h"
#include "gui/core/NodeInterface.h"
#include "gui/panels/MenuAugment.h"
#include "gui/panels/MenuPanel.h"

#include <gtest/gtest.h>

namespace {

const char *const DELETE_BUTTON = "@@ Meta array control delete button @@";
const char *const UP_BUTTON = "@@ Meta array control move up button @@";
const char *const DOWN_BUTTON = "@@ Meta array control move down button @@";
const char *const ADD_BUTTON = "@@ Meta array control add button @@";

class MetaArrayControlTest : public CMetaControlTest {
protected:
  void TearDown() override {
    guiSetGuiPreferences(static_cast<CGuiPreferences *>(guiCreateGuiPreferences()));
    CMetaControlTest::TearDown();
  }
  CMetaArrayControl *Make(const char *strMember) {
    return static_cast<CMetaArrayControl *>(MakeBound("Control.MetaArray", strMember));
  }
  // The buttons present, right to left, with their left and right edges in the control.
  static std::string Buttons(CMetaArrayControl *pmac) {
    EXPECT_TRUE(guiGetRootNode() != nullptr);
    std::string str;
    for (const char *strIdent : {DELETE_BUTTON, UP_BUTTON, DOWN_BUTTON, ADD_BUTTON}) {
      CBaseControl *pbc = guiFindControl(pmac, IDENT(strIdent), TRUE, TRUE);
      if (pbc == nullptr) continue;
      const Box2l box = guiGetAbsoluteBox(pbc);
      const std::string strName = strIdent == DELETE_BUTTON ? "delete" : strIdent == UP_BUTTON ? "up"
                                : strIdent == DOWN_BUTTON   ? "down"
                                                            : "add";
      str += (str.empty() ? "" : " ") + strName + "@" + std::to_string(box.x0) + "-" + std::to_string(box.x1);
    }
    return str;
  }
};

TEST_F(MetaArrayControlTest, TheMemberFlagsChooseTheButtonsPlacedFromTheRightEnd) {
  struct Case {
    const char *strMember;
    bool bShowAll;
    const char *strButtons; // the control is 160 pixels wide: button k spans 148 - 11k to 160 - 11k
  };
  const Case acs[] = {
      {"eo_aiStack", false, "delete@148-160 add@137-149"},
      {"eo_aiStack", true, "delete@148-160 up@137-149 down@126-138 add@115-127"},
      {"eo_aiStatic", false, "delete@148-160 up@137-149 down@126-138 add@115-127"},
  };
  for (const Case &c : acs) {
    CGuiPreferences *pgp = static_cast<CGuiPreferences *>(guiCreateGuiPreferences());
    pgp->gp_bForceMDCodeNames = c.bShowAll;
    guiSetGuiPreferences(pgp);
    CMetaArrayControl *pmac = Make(c.strMember);
    ASSERT_NE(pmac, nullptr);
    EXPECT_TRUE(StepUntilIdle());
    EXPECT_EQ(Buttons(pmac), c.strButtons) << c.strMember;
    guiDestroyNode(pmac);
  }
}

TEST_F(MetaArrayControlTest, AddAppendsADefaultElementToEachKindOfArray) {
  mct_aeo[0].eo_aiStack.Push(4);
  mct_aeo[0].eo_aiStack.Push(5);
  // A removed element leaves its old value in the storage that the next push reuses.
  mct_aeo[0].eo_aiStack.Delete(1);
  mct_aeo[0].eo_aiStatic.New(2);
  mct_aeo[0].eo_aiStatic[0] = 8;
  mct_aeo[0].eo_aiStatic[1] = 9;
  CMetaArrayControl *pmacStack = Make("eo_aiStack");
  CMetaArrayControl *pmacStatic = Make("eo_aiStatic");
  ASSERT_NE(pmacStatic, nullptr);
  pmacStack->AddElement();
  pmacStatic->AddElement();
  ASSERT_EQ(mct_aeo[0].eo_aiStack.Count(), 2);
  EXPECT_EQ(mct_aeo[0].eo_aiStack[0], 4);
  EXPECT_EQ(mct_aeo[0].eo_aiStack[1], 0);
  ASSERT_EQ(mct_aeo[0].eo_aiStatic.Count(), 3);
  EXPECT_EQ(mct_aeo[0].eo_aiStatic[0], 8);
  EXPECT_EQ(mct_aeo[0].eo_aiStatic[1], 9);
  EXPECT_EQ(mct_aeo[0].eo_aiStatic[2], 0);
  EXPECT_EQ(mct_aeo[0].eo_ctAnnounced, 2);
}

TEST_F(MetaArrayControlTest, OneConcreteClassIsAppendedAtOnceAndTwoOpenTheMenu) {
  // The circles' container names the circle as the class to create: one concrete class.
  CMetaArrayControl *pmacCircles = Make("eo_cshCircles");
  ASSERT_NE(pmacCircles, nullptr);
  pmacCircles->AddElement();
  ASSERT_EQ(mct_aeo[0].eo_cshCircles.Count(), 1);
  EXPECT_EQ(mct_aeo[0].eo_cshCircles[0]->mdGetDataType(), CEmCircle::mdGetStaticType());
  EXPECT_EQ(guiGetTopMenu(), nullptr);
  // Shapes come in two concrete classes: the menu lists them and an item appends one.
  CMetaArrayControl *pmacShapes = Make("eo_cshShapes");
  ASSERT_NE(pmacShapes, nullptr);
  pmacShapes->AddElement();
  EXPECT_EQ(mct_aeo[0].eo_cshShapes.Count(), 0);
  EXPECT_EQ(TopMenuCaptions(), "Round shape|CEmSquare");
  EXPECT_EQ(SendWithText(pmacShapes, "Message.CreateResource", "CEmSquare"), 1);
  ASSERT_EQ(mct_aeo[0].eo_cshShapes.Count(), 1);
  EXPECT_EQ(mct_aeo[0].eo_cshShapes[0]->mdGetDataType(), CEmSquare::mdGetStaticType());
  // Misuse appends nothing: no name, an unrelated class, a value that is no container.
  EXPECT_EQ(SendWithText(pmacShapes, "Message.CreateResource", ""), 1);
  EXPECT_EQ(SendWithText(pmacShapes, "Message.CreateResource", "CEmLamp"), 1);
  CMetaArrayControl *pmacStack = Make("eo_aiStack");
  EXPECT_EQ(SendWithText(pmacStack, "Message.CreateResource", "CEmSquare"), 1);
  EXPECT_EQ(mct_aeo[0].eo_cshShapes.Count(), 1);
  EXPECT_EQ(mct_aeo[0].eo_aiStack.Count(), 0);
}

TEST_F(MetaArrayControlTest, DeletingAndMovingOutsideAMetaTreeWarnAndChangeNothing) {
  mct_aeo[0].eo_aiStatic.New(2);
  mct_aeo[0].eo_aiStatic[0] = 1;
  mct_aeo[0].eo_aiStatic[1] = 2;
  CMetaArrayControl *pmac = Make("eo_aiStatic");
  ASSERT_NE(pmac, nullptr);
  for (const char *strButton : {DELETE_BUTTON, UP_BUTTON, DOWN_BUTTON}) {
    MarkLog();
    CBaseControl *pbc = guiFindControl(pmac, IDENT(strButton), TRUE, TRUE);
    ASSERT_NE(pbc, nullptr);
    pbc->Execute();
    EXPECT_TRUE(Logged(CMT_WARNING, "Meta array control must be parented to meta tree control")) << strButton;
  }
  ASSERT_EQ(mct_aeo[0].eo_aiStatic.Count(), 2);
  EXPECT_EQ(mct_aeo[0].eo_aiStatic[0], 1);
  EXPECT_EQ(mct_aeo[0].eo_ctAnnounced, 0);
}

} // namespace
