// Tab controls, their bars and items: insertion and identifiers, activation and its events, the bar's
// layout, and the items' painting read back from the canvas.

#include "gui/advanced/TabBarControl.h"
#include "gui/advanced/TabControl.h"
#include "gui/advanced/TabItemControl.h"
#include "gui/advanced/tests/TabTreeTestSupport.h"

#include "gui/core/Decorators.h"
#include "gui/core/EventCallbacks.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/RootNode.h"
#include "core/platform/WindowBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// These are compared with whole pixels read back from the canvas, so the top byte counts too and
// must be 0xFF there.
constexpr COLOR INACTIVE_TEXT = 0xFF555555;
constexpr COLOR ACTIVE_BACK = 0xFFD4D0C8;
constexpr COLOR BAR_BACK = 0xFFF7F3E9;

// The fixture starts a 256 by 128 GUI for each test and offers short ways from a tab control's
// interface to the objects behind it. Tests act through the interfaces and then read members such
// as tc_ctmMembers and tbc_atbmMembers directly.
class TabControlTest : public CTabTreeTest {
protected:
  // The base is set up before StartGui, which starts the canvas and the GUI and makes the page
  // that MakeTabs puts its controls on.
  void SetUp() override {
    CTabTreeTest::SetUp();
    StartGui(256, 128);
  }
  // The control covers (0, 0) to (200, 100) of the page. A function with a result can't use the
  // ASSERT macros, so a failed creation is noted by EXPECT and null is still returned to the test.
  ITabControl *MakeTabs(BOOL bRotated = FALSE) {
    ITabControl *pitc = guiCreateTabControl(Page(), CGNodeRect(Box2l{0, 0, 200, 100}), IDENT("Tabs"), bRotated);
    EXPECT_NE(pitc, nullptr);
    return pitc;
  }
  // The cast is unchecked: it holds because the interfaces passed in come from
  // guiCreateTabControl, whose object is a CTabControl.
  static CTabControl *Control(ITabControl *pitc) { return static_cast<CTabControl *>(pitc->goi_pgo); }
  static ITabBarControl *Bar(ITabControl *pitc) { return Control(pitc)->GetTabBar(); }
  static CTabBarControl *BarControl(ITabControl *pitc) { return static_cast<CTabBarControl *>(Bar(pitc)->goi_pgo); }
  // The -1 leaves the item's size to its caption. With the defaults the tab is appended and
  // nothing is activated; iWhere has an effect only together with a neighbour from the same
  // control.
  static IGuiNode *Insert(ITabControl *pitc, const char *strCaption, const char *strIdent, BOOL bEnsure = FALSE,
                          IGuiNode *pgniNeighbour = nullptr, INDEX iWhere = 1) {
    return pitc->InsertTab(strCaption, IDENT("Control.Holder"), IDENT(strIdent), -1, bEnsure, pgniNeighbour, iWhere);
  }
  // The tab identifiers in the control's order and in the bar's, which must agree.
  static std::string Order(ITabControl *pitc) {
    // An identifier from the control is followed by a space and one from the bar is preceded by
    // one, so two agreeing lists of A and B read "A B | A B".
    std::string str;
    for (INDEX i = 0; i < Control(pitc)->tc_ctmMembers.Count(); i++) {
      str += Control(pitc)->tc_ctmMembers[i]->ti_idIdentifier.ConstData();
      str += " ";
    }
    str += "|";
    CTabBarControl *ptbc = BarControl(pitc);
    for (INDEX i = 0; i < ptbc->tbc_atbmMembers.Count(); i++) {
      str += " ";
      str += ptbc->tbc_atbmMembers[i].tbm_idMember.ConstData();
    }
    return str;
  }
  // An item's box in its bar's client frame.
  static Box2l ItemBox(ITabItemControl *piti) { return guiGetAbsoluteBox(piti->GetNode()); }
};

TEST_F(TabControlTest, TheControlCarriesItsBarInATwentyPixelHolderAtTheBottomOrOnTheRight) {
  struct Case {
    BOOL bRotated;
    Box2l boxHolder; // in the tab control's own frame
    GNodeSide gns;
  };
  // The holder takes 20 pixels off one edge of the 200 by 100 control: y 80 to 100 for the plain
  // one, x 180 to 200 for the rotated one.
  const Case acase[] = {{FALSE, {0, 80, 200, 100}, GNS_BOTTOM}, {TRUE, {180, 0, 200, 100}, GNS_RIGHT}};
  for (const Case &c : acase) {
    SCOPED_TRACE(c.bRotated);
    ITabControl *pitc = MakeTabs(c.bRotated);
    ASSERT_TRUE(StepUntilIdle());
    // GFC_HIDDEN lets the search see hidden nodes as well, so finding the holder doesn't depend on
    // whether it shows.
    IHolderDecorator *pihd = IHolderDecorator::Find(pitc, IDENT("Ident.TabControlTabBarHolder"), GFC_HIDDEN);
    ASSERT_NE(pihd, nullptr);
    EXPECT_EQ(IHolderDecorator::GetSide(pihd), c.gns);
    EXPECT_EQ(guiGetAbsoluteBox(pihd->GetNode()), c.boxHolder);
    ASSERT_NE(Bar(pitc), nullptr);
    EXPECT_EQ(BarControl(pitc)->tbc_bRotated, c.bRotated);
    // Set after initialisation, the rotation changes nothing that shows.
    pitc->SetRotated(!c.bRotated);
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_EQ(guiGetAbsoluteBox(pihd->GetNode()), c.boxHolder);
    // A hidden bar is still the control's bar; the pages then fill the whole control.
    IGuiNode *pgni = Insert(pitc, "a", "A", TRUE);
    pitc->HideTabBar();
    ASSERT_TRUE(StepUntilIdle());
    EXPECT_TRUE(pihd->IsHidden());
    EXPECT_NE(Bar(pitc), nullptr);
    EXPECT_EQ(guiGetAbsoluteBox(pgni->GetNode()), (Box2l{0, 0, 200, 100}));
    // The next case makes its control on the same page under the same identifier, so this one is
    // destroyed first and the GUI is stepped until idle.
    guiDestroyObject(pitc);
    ASSERT_TRUE(StepUntilIdle());
  }
}

TEST_F(TabControlTest, InsertionNeverActivatesTheNewTabAndEnsuringActivatesTheFirstVisibleOne) {
  ITabControl *pitc = MakeTabs();
  // With bEnsure left FALSE none of the three becomes active, even the first tab of an empty
  // control, and their pages stay hidden children of the tab control.
  IGuiNode *apgni[3] = {Insert(pitc, "One", "A"), Insert(pitc, "Two", "B"), Insert(pitc, "Three", "C")};
  for (IGuiNode *pgni : apgni) {
    ASSERT_NE(pgni, nullptr);
    EXPECT_TRUE(pgni->IsHidden());
    EXPECT_EQ(pgni->GetParent(), pitc->GetNode());
  }
  EXPECT_EQ(pitc->GetActivePage(), nullptr);
  EXPECT_EQ(pitc->GetActiveTab(), IDENT());

  // The fourth asks for an active tab: the first visible one (not the new one) becomes active.
  pitc->HideTab(apgni[0], FALSE);
  // The search for a tab to activate runs in tab order: A is hidden and skipped, B is the first
  // visible one. D, whose insertion asked for it, stays hidden.
  IGuiNode *pgniD = Insert(pitc, "Four", "D", TRUE);
  EXPECT_EQ(pitc->GetActivePage(), apgni[1]);
  EXPECT_EQ(pitc->GetActiveTabIdent(), IDENT("B"));
  EXPECT_FALSE(apgni[1]->IsHidden());
  EXPECT_TRUE(pgniD->IsHidden());
  // With a tab active, ensuring changes nothing.
  Insert(pitc, "Five", "E", TRUE);
  EXPECT_EQ(pitc->GetActiveTab(), IDENT("B"));
}

TEST_F(TabControlTest, ANeighbourPlacesTheTabBeforeOrAfterItAndAForeignOneAppends) {
  struct Case {
    const char *strNeighbour; // "" for none, "foreign" for a page of another control
    INDEX iWhere;
    const char *strOrder;
  };
  // An iWhere of 1 puts the new tab after the neighbour and 0 before it; 7 also gives the place
  // before, so values other than 1 must not be taken for "after". Without a neighbour of this
  // control iWhere is ignored and N goes last.
  const Case acase[] = {
      {"B", 1, "A B N C | A B N C"},  {"B", 0, "A N B C | A N B C"}, {"A", 7, "N A B C | N A B C"},
      {"C", 1, "A B C N | A B C N"},  {"", 0, "A B C N | A B C N"},  {"foreign", 0, "A B C N | A B C N"},
  };
  // This control lies below the one under test, at y 100 to 120, and lives through the whole loop,
  // so that its page stays a valid neighbour from another control.
  ITabControl *pitcOther = guiCreateTabControl(Page(), CGNodeRect(Box2l{0, 100, 100, 120}), IDENT("Other"), FALSE);
  IGuiNode *pgniForeign = Insert(pitcOther, "X", "X");
  for (const Case &c : acase) {
    SCOPED_TRACE(std::string(c.strNeighbour) + " " + std::to_string(c.iWhere));
    ITabControl *pitc = MakeTabs();
    IGuiNode *apgni[3] = {Insert(pitc, "a", "A"), Insert(pitc, "b", "B"), Insert(pitc, "c", "C")};
    // A neighbour's letter is turned into its index in apgni, as in 'B' - 'A' = 1; the foreign
    // page has to be picked out before that.
    IGuiNode *pgniNeighbour = nullptr;
    if (std::string(c.strNeighbour) == "foreign") pgniNeighbour = pgniForeign;
    else if (c.strNeighbour[0] != 0) pgniNeighbour = apgni[c.strNeighbour[0] - 'A'];
    Insert(pitc, "n", "N", FALSE, pgniNeighbour, c.iWhere);
    EXPECT_EQ(Order(pitc), c.strOrder);
    guiDestroyObject(pitc);
    ASSERT_TRUE(StepUntilIdle());
  }
}

TEST_F(TabControlTest, AMadeIdentifierSkipsTheTakenOnesWhateverTheirCase) {
  ITabControl *pitc = MakeTabs();
  Insert(pitc, "a", "GNR_TabID_0");
  Insert(pitc, "b", "gnr_tabid_1");
  // The number counts up from 0 until the identifier is free: GNR_TabID_0 is taken, 1 is taken by
  // the lower-case spelling, so 2 is used. The checks below compare the exact spelling of the
  // result.
  IGuiNode *pgni = Insert(pitc, "c", "");
  ASSERT_NE(pgni, nullptr);
  EXPECT_STREQ(pgni->GetIdent().ConstData(), "GNR_TabID_2");
  pitc->SetActiveTab(pgni);
  EXPECT_STREQ(pitc->GetActiveTab().ConstData(), "GNR_TabID_2");
}

// Takes a picture of two pages and the active tab at the moment an event arrives. A capital letter
// stands for a visible page and a small one for a hidden page, then a colon and the active
// identifier follow: "Ab:A" means that A shows, B is hidden and A is active.
struct CSwitchWatch {
  ITabControl *sw_pitc;
  IGuiNode *sw_apgni[2];
  static std::string Note(void *pContext) {
    CSwitchWatch *psw = static_cast<CSwitchWatch *>(pContext);
    std::string str = psw->sw_apgni[0]->IsHidden() ? "a" : "A";
    str += psw->sw_apgni[1]->IsHidden() ? "b" : "B";
    str += ":";
    str += psw->sw_pitc->GetActiveTab().ConstData();
    return str;
  }
};

TEST_F(TabControlTest, ASwitchHidesTheOldPageBeforeTheFirstEventAndShowsTheNewOneBeforeTheSecond) {
  ITabControl *pitc = MakeTabs();
  // The elements of a braced list are evaluated from left to right, so A is inserted before B. The
  // watch is declared before the log that points to it and therefore outlives it.
  CSwitchWatch sw{pitc, {Insert(pitc, "a", "A"), Insert(pitc, "b", "B")}};
  CEventLog el(pitc->goi_pgo, "Event.ActiveTabChanged");
  el.el_pfNote = &CSwitchWatch::Note;
  el.el_pContext = &sw;

  pitc->SetActiveTab(sw.sw_apgni[0]);
  // With no tab active before, there is nothing to deactivate and the switch sends a single event.
  EXPECT_EQ(el.el_astrNotes, (std::vector<std::string>{"Ab:A"}));
  pitc->SetActiveTab(sw.sw_apgni[1]);
  // The switch from A to B adds two events. At the first both pages are hidden and no tab is
  // active ("ab:"); at the second B is shown and active ("aB:B"). A listener must therefore cope
  // with having no active tab in between.
  EXPECT_EQ(el.el_astrNotes, (std::vector<std::string>{"Ab:A", "ab:", "aB:B"}));
  // The active page again: nothing is sent.
  pitc->SetActiveTab(sw.sw_apgni[1]);
  EXPECT_EQ(el.Count(), 3u);
}

TEST_F(TabControlTest, HidingTheActiveTabActivatesTheFirstVisibleOneOnlyWhenAsked) {
  struct Case {
    BOOL bEnsure;
    const char *strActiveAfter;
  };
  // B is active when it is hidden. When an active tab is asked for, A takes over and its page
  // shows; otherwise no tab is active and A's page stays hidden, as insertion left it.
  const Case acase[] = {{TRUE, "A"}, {FALSE, ""}};
  for (const Case &c : acase) {
    SCOPED_TRACE(c.bEnsure);
    ITabControl *pitc = MakeTabs();
    IGuiNode *pgniA = Insert(pitc, "a", "A");
    IGuiNode *pgniB = Insert(pitc, "b", "B");
    pitc->SetActiveTab(pgniB);
    pitc->HideTab(pgniB, c.bEnsure);
    EXPECT_STREQ(pitc->GetActiveTab().ConstData(), c.strActiveAfter);
    EXPECT_TRUE(pgniB->IsHidden());
    EXPECT_EQ(pgniA->IsHidden(), !c.bEnsure);
    // Index 1 is B, the second tab inserted. The bar keeps a hidden member in its list and only
    // marks it, so positions don't shift.
    EXPECT_TRUE(BarControl(pitc)->tbc_atbmMembers[1].tbm_bHidden);
    // A hidden tab comes back without becoming active.
    pitc->ShowTab(pgniB, FALSE);
    EXPECT_FALSE(BarControl(pitc)->tbc_atbmMembers[1].tbm_bHidden);
    EXPECT_STREQ(pitc->GetActiveTab().ConstData(), c.strActiveAfter);
    guiDestroyObject(pitc);
    ASSERT_TRUE(StepUntilIdle());
  }
}

TEST_F(TabControlTest, RemovingTheLastTabLeavesNoActiveTabAndAnEmptyBar) {
  ITabControl *pitc = MakeTabs();
  IGuiNode *pgni = Insert(pitc, "a", "A", TRUE);
  // GetTabItem and GetPageOfTabItem are inverse to each other: page to item, and back to the same
  // page.
  ITabItemControl *piti = pitc->GetTabItem(pgni);
  ASSERT_NE(piti, nullptr);
  EXPECT_EQ(pitc->GetPageOfTabItem(piti), pgni);
  // An active tab is asked for, but no tab is left to take over, so both the control and its bar
  // must end with none.
  pitc->RemoveTab(pgni, TRUE);
  EXPECT_EQ(Control(pitc)->tc_ptiActive, nullptr);
  EXPECT_EQ(Control(pitc)->tc_ctmMembers.Count(), 0);
  EXPECT_EQ(BarControl(pitc)->tbc_atbmMembers.Count(), 0);
  EXPECT_EQ(BarControl(pitc)->tbc_idActiveMember, IDENT());
  ASSERT_TRUE(StepUntilIdle());
  // GFC_HIDDEN makes this check strict: a page that had merely been hidden would still be found.
  EXPECT_EQ(guiFindChild(pitc->GetNode(), IDENT("A"), GFC_HIDDEN), nullptr);
}

TEST_F(TabControlTest, APageOfNoTabIsRefusedWithAReport) {
  ITabControl *pitc = MakeTabs();
  Insert(pitc, "a", "A", TRUE);
  IGuiNode *pgniStranger = guiCreatePlainNode(Page(), gnrZero(), IDENT("Stranger"));
  // Constructed just before the refused calls, so that its count leaves out what came before and
  // guards that have reported already can report again.
  CGuardReports gr;
  pitc->SetActiveTab(pgniStranger);
  pitc->RemoveTab(pgniStranger, TRUE);
  EXPECT_EQ(pitc->GetTabItem(pgniStranger), nullptr);
  // SetActiveTab, RemoveTab and GetTabItem are each given the stranger, which makes at least three
  // reports; a call may add more than one.
  EXPECT_GE(gr.Count(), 3);
  EXPECT_EQ(pitc->GetActiveTab(), IDENT("A"));
  EXPECT_EQ(pitc->GetPageOfTabItem(nullptr), nullptr);
  // A page kind that makes no node adds no tab.
  EXPECT_EQ(pitc->InsertTab("x", IDENT("Kind.Unknown"), IDENT("X"), -1, FALSE, nullptr, 1), nullptr);
  // The failed insertion must leave no member behind in either list, or the control and its bar
  // would no longer agree.
  EXPECT_EQ(Control(pitc)->tc_ctmMembers.Count(), 1);
  EXPECT_EQ(BarControl(pitc)->tbc_atbmMembers.Count(), 1);
}

// Tabs are known by their identifiers: a second tab of a taken one is refused, the first keeps its page.
TEST_F(TabControlTest, ATabOfAnIdentifierTakenAlreadyIsRefusedWithAReport) {
  ITabControl *pitc = MakeTabs();
  IGuiNode *pgniA = Insert(pitc, "a", "A", TRUE);
  Insert(pitc, "b", "B");
  // The watch starts after the two accepted insertions, so the single report belongs to the
  // refused one.
  CGuardReports gr;
  EXPECT_EQ(Insert(pitc, "again", "A"), nullptr);
  EXPECT_EQ(gr.Count(), 1);
  EXPECT_EQ(Order(pitc), "A B | A B");
  pitc->SetActiveTab(pgniA);
  EXPECT_EQ(pitc->GetActiveTab(), IDENT("A"));
  // The identifier alone can't show whether the refused tab replaced the first one, so the page
  // behind it is compared as well.
  EXPECT_EQ(Control(pitc)->tc_ptiActive->ti_pgniPage, pgniA);
}

// The test font: letters 7 wide, "." 2 wide. Captions of 30, 50 and 20 pixels, each item 10 wider.
TEST_F(TabControlTest, ItemsFollowEachOtherAsWideAsTheirCaptionsPlusTenAndHiddenOnesLeaveNoGap) {
  ITabControl *pitc = MakeTabs();
  IGuiNode *apgni[3] = {Insert(pitc, "abcd.", "A"), Insert(pitc, "abcdef....", "B"), Insert(pitc, "ab...", "C")};
  ASSERT_TRUE(StepUntilIdle());
  struct Span {
    SLONG x0, x1;
  };
  // "abcd." is 4 * 7 + 2 = 30 wide and its item 40. The next items are 60 and 30 wide and start
  // where the one before ends: 40 + 60 = 100, 100 + 30 = 130.
  const Span aspanAll[] = {{0, 40}, {40, 100}, {100, 130}};
  for (INDEX i = 0; i < 3; i++) {
    const Box2l box = ItemBox(pitc->GetTabItem(apgni[i]));
    EXPECT_EQ(box.x0, aspanAll[i].x0) << i;
    EXPECT_EQ(box.x1, aspanAll[i].x1) << i;
  }
  pitc->HideTab(apgni[1], FALSE);
  ASSERT_TRUE(StepUntilIdle());
  const Box2l boxThird = ItemBox(pitc->GetTabItem(apgni[2]));
  // With B hidden, C moves up to the end of A at 40 and keeps its width of 30.
  EXPECT_EQ(boxThird.x0, 40);
  EXPECT_EQ(boxThird.x1, 70);
  // A new caption lays the bar out again.
  pitc->SetTabCaption("a", apgni[0]);
  ASSERT_TRUE(StepUntilIdle());
  // "a" is 7 wide, so its item is 17 wide, and C follows at once because B is still hidden.
  EXPECT_EQ(ItemBox(pitc->GetTabItem(apgni[2])).x0, 17);
}

TEST_F(TabControlTest, AFixedSizeWinsOverTheCaptionAndARotatedBarStacksItems) {
  ITabBarControl *pitb = guiCreateTabBarControl(Page(), CGNodeRect(Box2l{0, 0, 20, 200}), IDENT("Bar"));
  ASSERT_NE(pitb, nullptr);
  // In a rotated bar the items' lengths run along y. The bar is made here without a tab control,
  // so its rotation is set by hand before members are added.
  pitb->SetRotated(TRUE);
  pitb->AddMember(IDENT("A"), "abcd.", -1, IDENT(), 1);
  pitb->AddMember(IDENT("B"), "a", 100, IDENT(), 1);
  ASSERT_TRUE(StepUntilIdle());
  const Box2l boxA = ItemBox(pitb->GetMemberItem(IDENT("A")));
  const Box2l boxB = ItemBox(pitb->GetMemberItem(IDENT("B")));
  EXPECT_EQ(boxA.y0, 0);
  EXPECT_EQ(boxA.y1, 40);
  EXPECT_EQ(boxB.y0, 40);
  // The fixed size of 100 is the item's whole length: B runs from 40 to 140 without the ten pixels
  // that a caption's width gets.
  EXPECT_EQ(boxB.y1, 140);
  EXPECT_EQ(boxA.x0, 0);
  EXPECT_EQ(boxA.x1, boxB.x1) << "both fill the bar's width";
  EXPECT_TRUE(static_cast<CTabItemControl *>(pitb->GetMemberItem(IDENT("A"))->goi_pgo)->tic_bBeRotated);
}

TEST_F(TabControlTest, EnsuringAnActiveMemberSkipsHiddenOnesAndKeepsAnActiveHiddenOne) {
  ITabBarControl *pitb = guiCreateTabBarControl(Page(), CGNodeRect(Box2l{0, 0, 200, 20}), IDENT("Bar"));
  pitb->AddMember(IDENT("A"), "a", -1, IDENT(), 1);
  pitb->AddMember(IDENT("B"), "b", -1, IDENT(), 1);
  CEventLog el(pitb->goi_pgo, "Event.ActiveTabItemChanged");
  // With both members hidden EnsureActiveMember finds no candidate and leaves the bar without an
  // active one.
  pitb->HideMember(IDENT("A"));
  pitb->HideMember(IDENT("B"));
  pitb->EnsureActiveMember();
  EXPECT_EQ(pitb->GetActiveMember(), IDENT());
  // Hidden members are activated on request, and ensuring keeps them.
  pitb->SetActiveMember(IDENT("B"));
  pitb->ShowMember(IDENT("A"));
  pitb->EnsureActiveMember();
  EXPECT_EQ(pitb->GetActiveMember(), IDENT("B"));
  // The one event comes from activating B. Neither hiding, showing nor the two calls of
  // EnsureActiveMember sent any.
  EXPECT_EQ(el.Count(), 1u);
  // Deactivating with nothing active sends nothing.
  pitb->SetActiveMember(IDENT());
  pitb->SetActiveMember(IDENT());
  // One event for activating B, one for the first deactivation and none for the second make two.
  EXPECT_EQ(el.Count(), 2u);
}

TEST_F(TabControlTest, RemovingTheActiveMemberClearsItAndTellsTheListeners) {
  ITabBarControl *pitb = guiCreateTabBarControl(Page(), CGNodeRect(Box2l{0, 0, 200, 20}), IDENT("Bar"));
  pitb->AddMember(IDENT("A"), "a", -1, IDENT(), 1);
  pitb->AddMember(IDENT("B"), "b", -1, IDENT(), 1);
  pitb->SetActiveMember(IDENT("B"));
  // The log is opened after B was activated, so its count starts with the removal.
  CEventLog el(pitb->goi_pgo, "Event.ActiveTabItemChanged");
  pitb->RemoveMember(IDENT("B"));
  // The bar does not pass the activity on: A is still there and visible, yet no member is active
  // after the removal.
  EXPECT_EQ(pitb->GetActiveMember(), IDENT());
  EXPECT_EQ(el.Count(), 1u);
  EXPECT_EQ(static_cast<CTabBarControl *>(pitb->goi_pgo)->tbc_atbmMembers.Count(), 1);
  // Removing another member sends nothing.
  pitb->RemoveMember(IDENT("A"));
  EXPECT_EQ(el.Count(), 1u);
}

TEST_F(TabControlTest, AClickOnATabActivatesItAndAClickOnTheActiveOneSendsTwoChanges) {
  ITabControl *pitc = MakeTabs();
  IGuiNode *pgniA = Insert(pitc, "abcd.", "A");
  IGuiNode *pgniB = Insert(pitc, "abcd.", "B");
  ASSERT_TRUE(StepUntilIdle());
  CEventLog el(Bar(pitc)->goi_pgo, "Event.ActiveTabItemChanged");
  const Box2l boxB = WindowBox(pitc->GetTabItem(pgniB)->GetNode());
  // A's item is 30 + 10 = 40 wide, so B starts at window x 40, and a point five pixels inside it
  // can't belong to A.
  EXPECT_EQ(boxB.x0, 40);
  // The right button asks for nothing.
  InjectMouseMove(boxB.x0 + 5, boxB.y0 + 5);
  InjectMouseButton(boxB.x0 + 5, boxB.y0 + 5, HMB_RIGHT, TRUE);
  InjectMouseButton(boxB.x0 + 5, boxB.y0 + 5, HMB_RIGHT, FALSE);
  StepUntilIdle();
  EXPECT_EQ(el.Count(), 0u);
  Click(boxB.x0 + 5, boxB.y0 + 5);
  EXPECT_EQ(pitc->GetActivePage(), pgniB);
  EXPECT_FALSE(pgniB->IsHidden());
  EXPECT_TRUE(pgniA->IsHidden());
  // No tab was active before this click, so there was no deactivation to report and one event is
  // all.
  EXPECT_EQ(el.Count(), 1u);
  EXPECT_TRUE(static_cast<CTabItemControl *>(pitc->GetTabItem(pgniB)->goi_pgo)->tic_bActive);
  Click(boxB.x0 + 5, boxB.y0 + 5);
  // A click on the active tab deactivates it and activates it again: 1 + 2 = 3 events, with the
  // same page active at the end.
  EXPECT_EQ(el.Count(), 3u);
  EXPECT_EQ(pitc->GetActivePage(), pgniB);
}

// Puts single items straight on the page, without a bar, so that a test sends the activation and
// selection messages itself and knows at which window pixels the item paints.
class TabItemPaintTest : public TabControlTest {
protected:
  // An item at (10, 10)-(70, 30) of the window.
  ITabItemControl *MakeItem(const char *strCaption) {
    ITabItemControl *piti = guiCreateTabItemControl(Page(), CGNodeRect(Box2l{10, 10, 70, 30}), IDENT("Item"));
    EXPECT_NE(piti, nullptr);
    piti->SetCaption(strCaption);
    return piti;
  }
  static CTabItemControl *Item(ITabItemControl *piti) { return static_cast<CTabItemControl *>(piti->goi_pgo); }
};

// The inactive border is one black line along the top, so the client is 19 high from window y 11; the
// 12-pixel cells start (19 - 12) / 2 = 3 below it and the ink one further: rows 15 to 21, columns from
// 10 + 4 + 1 = 15.
TEST_F(TabItemPaintTest, ANewItemPaintsItsCaptionInDarkGreyAtFourWithoutABackground) {
  ITabItemControl *piti = MakeItem("ab");
  // The caption set through the item's interface must also be readable through the general control
  // function.
  EXPECT_EQ(guiControlGetCaption(piti), CString("ab"));
  PaintAll();
  SaveImage();
  struct Case {
    const char *strWhere;
    PIX x, y;
    COLOR col;
  };
  // A glyph's ink is 5 wide and 7 high, so the first one covers columns 15 to 19 and rows 15 to
  // 21. The second starts a letter's width further, at 15 + 7 = 22.
  const Case acase[] = {
      {"the top border", 10, 10, 0xFF000000}, {"the first ink", 15, 15, INACTIVE_TEXT},
      {"the last ink of the first glyph", 19, 21, INACTIVE_TEXT}, {"left of the ink", 14, 15, PAPER},
      {"above the ink", 15, 14, PAPER},        {"the second glyph", 22, 15, INACTIVE_TEXT},
      {"the unfilled corner", 69, 29, PAPER},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strWhere);
    EXPECT_EQ(Pixel(c.x, c.y), c.col) << std::hex << Pixel(c.x, c.y);
  }
  // Two letters of 5 * 7 = 35 ink pixels each. An exact count also catches stray pixels that the
  // single points miss.
  EXPECT_EQ(CountPixels({10, 10, 70, 30}, INACTIVE_TEXT), 2 * 35);
}

TEST_F(TabItemPaintTest, AnActiveItemFillsItsBackgroundAndASelectedOneKeepsTheInactiveColours) {
  struct Case {
    const char *strMessage;
    BOOL bActiveAfter;
    PIX xInk, yInk;   // the first ink: the active border moves the client one right and one up
    COLOR colInk;
    COLOR colInside;  // a pixel inside, away from the ink
  };
  // The messages go to one item in this order, so each row starts from the state the row before
  // left. Selection borrows the active item's border, which moves the ink to (16, 14), but neither
  // its colours nor tic_bActive.
  const Case acase[] = {
      {"Event.ActivateTabItem", TRUE, 16, 14, 0xFF000000, ACTIVE_BACK},
      {"Event.DeactivateTabItem", FALSE, 15, 15, INACTIVE_TEXT, PAPER},
      {"Message.NodeSelected", FALSE, 16, 14, INACTIVE_TEXT, PAPER},
      {"Message.NodeDeselected", FALSE, 15, 15, INACTIVE_TEXT, PAPER},
  };
  ITabItemControl *piti = MakeItem("ab");
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strMessage);
    EXPECT_TRUE(IGuiObject::SendMessage(piti, IDENT(c.strMessage)));
    EXPECT_EQ(Item(piti)->tic_bActive, c.bActiveAfter);
    PaintAll();
    EXPECT_EQ(Pixel(c.xInk, c.yInk), c.colInk) << std::hex << Pixel(c.xInk, c.yInk);
    EXPECT_EQ(Pixel(c.xInk - 1, c.yInk), c.colInside) << std::hex << Pixel(c.xInk - 1, c.yInk);
    // This point lies well to the right of the two letters, which end before x 30, so it shows the
    // background alone.
    EXPECT_EQ(Pixel(50, 20), c.colInside);
  }
}

TEST_F(TabItemPaintTest, AnEmptyCaptionOrTextColourPaintsOnlyTheBackground) {
  struct Case {
    const char *strCaption;
    const char *strTextColor;
  };
  const Case acase[] = {{"", "TabItem.TextActiveColor"}, {"ab", ""}};
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strCaption);
    ITabItemControl *piti = MakeItem(c.strCaption);
    Item(piti)->tic_idActiveTextColor = IDENT(c.strTextColor);
    IGuiObject::SendMessage(piti, IDENT("Event.ActivateTabItem"));
    PaintAll();
    // The counted box leaves out the outermost column on each side and the bottom row: 69 - 11 =
    // 58 wide, 29 - 10 = 19 high. If its whole area has the background colour, no caption pixel
    // was painted.
    EXPECT_EQ(CountPixels({11, 10, 69, 29}, ACTIVE_BACK), 58 * 19);
    guiDestroyObject(piti);
    ASSERT_TRUE(StepUntilIdle());
  }
}

TEST_F(TabItemPaintTest, TheBarFillsItselfAndDrawsABlackLineUnderItsBorder) {
  ITabBarControl *pitb = guiCreateTabBarControl(Page(), CGNodeRect(Box2l{0, 40, 200, 60}), IDENT("Bar"));
  ASSERT_NE(pitb, nullptr);
  PaintAll();
  // The border's two light lines at y 40 and 41, the bar's own black line at the top of its client.
  EXPECT_EQ(Pixel(100, 40), 0xFFD4D0C8);
  EXPECT_EQ(Pixel(100, 41), 0xFFD4D0C8);
  EXPECT_EQ(Pixel(100, 42), 0xFF000000);
  EXPECT_EQ(Pixel(100, 50), BAR_BACK);
}

} // namespace
