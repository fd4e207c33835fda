// The group control: a push button for each value of the bound enum, the pushed one following the member, a
// press writing its value, and unknown identifiers and values leaving the choice as it was.

#include "gui/controls/GroupControl.h"

#include "core/meta/Registration.h"
#include "core/platform/WindowBackend.h"
#include "gui/controls/ButtonControl.h"
#include "gui/controls/tests/ControlTestSupport.h"
#include "gui/core/EngineGui.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"

#include <gtest/gtest.h>

#include <string>

// Drives a group control bound to an INDEX variable through a registered enum, and checks the
// buttons, the variable and the event count against each other. Each test gets its group from
// MakeGroup, which subscribes the counter, binds the data path and steps until idle. The test then
// clicks, writes the variable directly or calls the control. The source and the counter belong to
// the fixture, so a test unbinds the group before it ends.
enum TestChoice : INDEX {
  TC_DECLINE = 0,
  TC_ACCEPT = 1,
  // The gap before 5 keeps value and index apart: this member is button 2 but writes 5, and 3
  // stays free as an unknown value.
  TC_LATER = 5,
};
MD_DECLARE_ENUM(TestChoice);

MD_MODULE("GuiControlsTest");

MD_BEGIN_ENUM(TestChoice)
  MD_VALUE(TC_DECLINE, "Decline")
  MD_VALUE(TC_ACCEPT, "Accept")
  MD_VALUE(TC_LATER, "Later")
MD_END_ENUM();

namespace {

INDEX GroupCountEvent(void *pContext, CGuiObject *) {
  (*static_cast<INDEX *>(pContext))++;
  return 1;
}

class GroupTest : public CControlTest {
protected:
  void SetUp() override {
    CControlTest::SetUp();
    // The enum has to be registered before a group looks up its values; the name is the one given
    // to MD_MODULE above.
    mdRunRegistrations("GuiControlsTest");
    StartGui(128, 64);
  }
  // A group at (10, 10)-(100, 30) bound to the choice.
  CGroupControl *MakeGroup() {
    CGroupControl *pgc = static_cast<CGroupControl *>(MakeControl("Control.Group", nullptr, {10, 10, 100, 30}, "G"));
    EXPECT_NE(pgc, nullptr);
    // Subscribed before binding, so an event sent while binding would count too; tests that check
    // the count set it to 0 after MakeGroup.
    guiSubscribeEvent(pgc, IDENT("State changed event"), &gt_ctStateChanged, &GroupCountEvent, "Desc.Test");
    pgc->SetDataPath(CDataPath(&gt_vs), "");
    StepUntilIdle();
    return pgc;
  }
  static CButtonControl *Button(CGroupControl *pgc, INDEX i) {
    return guiGetButtonControl(guiGetNodeInterface(pgc->gc_agmMembers[i].gm_pbcControl));
  }
  static BOOL Pushed(CGroupControl *pgc, INDEX i) { return (Button(pgc, i)->btc_bcfFlags & BCF_PUSHED) != 0; }
  // Sends press and release without a step between them; callers step until idle before they look
  // at the result.
  void Click(PIX x, PIX y) {
    InjectMouseButton(x, y, HMB_LEFT, TRUE);
    InjectMouseButton(x, y, HMB_LEFT, FALSE);
  }

  INDEX gt_iChoice = TC_ACCEPT;
  INDEX gt_ctStateChanged = 0;
  CValueSource gt_vs{"TestChoice", &gt_iChoice};
};

// 90 pixels in thirds: 0 to 30, 29 to 60 and 59 to 90 of the group, each but the first one pixel to the left.
TEST_F(GroupTest, ABoundEnumGivesAButtonPerValueInThirdsWithTheValuesButtonPushed) {
  CGroupControl *pgc = MakeGroup();
  ASSERT_EQ(pgc->gc_agmMembers.Count(), 3);
  struct Case {
    const char *strMember;
    INDEX iValue;
    const char *strCaption;
    Box2l box;
    BOOL bPushed;
  };
  // The boxes are on screen, so the group's left edge of 10 is added: 29 to 60 becomes 39 to 70.
  // Neighbours share one column, such as 39.
  const Case acase[] = {
      {"TC_DECLINE", 0, "Decline", {10, 10, 40, 30}, FALSE},
      {"TC_ACCEPT", 1, "Accept", {39, 10, 70, 30}, TRUE},
      {"TC_LATER", 5, "Later", {69, 10, 100, 30}, FALSE},
  };
  for (INDEX i = 0; i < 3; i++) {
    const Case &c = acase[i];
    SCOPED_TRACE(c.strMember);
    const GroupMember &gm = pgc->gc_agmMembers[i];
    EXPECT_EQ(gm.gm_idMember, IDENT(c.strMember));
    EXPECT_EQ(gm.gm_iValue, c.iValue);
    EXPECT_EQ(guiGetNodeIdent(gm.gm_pbcControl), IDENT(c.strMember));
    EXPECT_STREQ(gm.gm_pbcControl->GetCaption().ConstData(), c.strCaption);
    EXPECT_EQ(guiGetNodeScreenBox(gm.gm_pbcControl), c.box);
    EXPECT_EQ(Pushed(pgc, i), c.bPushed);
  }
  EXPECT_EQ(pgc->gm_idPushedMember, IDENT("TC_ACCEPT"));
  EXPECT_EQ(gt_iChoice, TC_ACCEPT);
  EXPECT_TRUE(pgc->bc_ulControlFlags & BCF_SYNC_ALLWAYS);
  pgc->ClearDataPath();
}

TEST_F(GroupTest, PressingAnotherButtonWritesItsValueReleasesTheFirstAndSendsOneEvent) {
  CGroupControl *pgc = MakeGroup();
  gt_ctStateChanged = 0;
  // x 85 falls in the third button, 69 to 100; what is written is its value 5, not its index 2.
  Click(85, 20);
  StepUntilIdle();
  EXPECT_EQ(gt_iChoice, TC_LATER);
  EXPECT_FALSE(Pushed(pgc, 1));
  EXPECT_TRUE(Pushed(pgc, 2));
  EXPECT_EQ(gt_ctStateChanged, 1);
  // Pressing the pushed button again changes nothing.
  Click(85, 20);
  StepUntilIdle();
  EXPECT_EQ(gt_ctStateChanged, 1);
  EXPECT_TRUE(Pushed(pgc, 2));
  Click(20, 20);
  StepUntilIdle();
  EXPECT_EQ(gt_iChoice, TC_DECLINE);
  EXPECT_EQ(gt_ctStateChanged, 2);
  pgc->ClearDataPath();
}

TEST_F(GroupTest, TheMemberChangedElsewherePushesItsButtonAndAnUnknownValueKeepsTheChoice) {
  CGroupControl *pgc = MakeGroup();
  gt_iChoice = TC_LATER;
  StepUntilIdle();
  EXPECT_TRUE(Pushed(pgc, 2));
  EXPECT_FALSE(Pushed(pgc, 1));
  EXPECT_FALSE(pgc->UpdateFromData()) << "nothing new";

  // 3 is none of 0, 1 and 5. FALSE comes back just as for an unchanged value, so the result alone
  // does not tell the two apart.
  gt_iChoice = 3;
  EXPECT_FALSE(pgc->UpdateFromData());
  StepUntilIdle();
  EXPECT_EQ(pgc->gm_idPushedMember, IDENT("TC_LATER"));
  EXPECT_TRUE(Pushed(pgc, 2));
  EXPECT_EQ(gt_iChoice, 3) << "the group does not write what it did not choose";
  pgc->ClearDataPath();
}

TEST_F(GroupTest, AnUnknownIdentifierIsReportedAndKeepsThePushedMember) {
  CGroupControl *pgc = MakeGroup();
  gt_ctStateChanged = 0;
  CGuardCount gc;
  EXPECT_FALSE(pgc->SetPushedMember(IDENT("TC_MAYBE"), TRUE));
  EXPECT_EQ(gc.Count(), 1);
  EXPECT_EQ(pgc->gm_idPushedMember, IDENT("TC_ACCEPT"));
  EXPECT_TRUE(Pushed(pgc, 1));
  EXPECT_EQ(gt_iChoice, TC_ACCEPT);
  EXPECT_EQ(gt_ctStateChanged, 0);

  // The empty identifier is a wish for no choice: the pushed member is released, without an event.
  EXPECT_FALSE(pgc->SetPushedMember(IDENT(), TRUE));
  EXPECT_EQ(pgc->gm_idPushedMember, IDENT());
  EXPECT_FALSE(Pushed(pgc, 1));
  EXPECT_EQ(gt_ctStateChanged, 0);
  EXPECT_EQ(gt_iChoice, TC_ACCEPT);
  pgc->ClearDataPath();
}

TEST_F(GroupTest, BindingAgainRebuildsTheMembersAndAGroupDiesWithItsButtons) {
  CGroupControl *pgc = MakeGroup();
  pgc->SetDataPath(CDataPath(&gt_vs), "");
  StepUntilIdle();
  ASSERT_EQ(pgc->gc_agmMembers.Count(), 3);
  // The replaced buttons have to be gone before the children are counted, as only the 3 new ones
  // may be left.
  guiDeleteDestroyedObjects();
  CStaticStackArray<CGuiNode *> agn;
  guiGetChildren(pgc, agn);
  EXPECT_EQ(agn.Count(), 3) << "the first buttons went";
  // A member of another kind than an enum is ignored: the buttons stay.
  SLONG sl = 1;
  CValueSource vsOther("SLONG", &sl);
  pgc->SetDataPath(CDataPath(&vsOther), "");
  EXPECT_EQ(pgc->gc_agmMembers.Count(), 3);
  // Unbound before vsOther and sl leave scope, since the last path was made from the address of
  // vsOther.
  pgc->ClearDataPath();
  guiDestroyNode(pgc);
  StepUntilIdle();
}

} // namespace
