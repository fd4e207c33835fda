// The splash page in the installer's main window: its buttons made from the page keys, each running its
// action when pressed and drawn disabled while the action's condition is false; its colours set globally
// or for the page; Escape ends it as cancelled without a question.

#include "gui/augments/CommandAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/SkinPreferences.h"
#include "installer/pages/SimpleButton.h"
#include "installer/pages/SplashPage.h"
#include "installer/tests/PagesGuiSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr COLOR COL_SPLASH_RED = 0xFFFF0000;
constexpr COLOR COL_DISABLED = 0xFF7F7F7F; // "Color.Text_Disabled"

class SplashPageTest : public CPagesTest {
protected:
  void SetUp() override {
    CPagesTest::SetUp();
    StartInstallerGui();
    Set("Splash.Class", "CInsDlgSplash");
    // The normal colour for every splash page, the hovered one for this page.
    Set("Buttons.Color.Normal", "0xFF0000");
    Set("Splash.Buttons.Color.Hovered", "Color.White");
    Button("00", "Enable", "20,20,140,44", "ActEnable");
    Button("01", "Run", "20,60,140,84", "ActRun");
    // Button 02 has no label: 03 is no button.
    Button("03", "Never", "20,100,140,124", "ActRun");
    // ActEnable has no condition; ActRun runs only once "Flag" is 1.
    Set("ActEnable.SetVar", "Flag");
    Set("ActEnable.SetValue", "1");
    Set("ActRun.ConditionVar", "Flag");
    Set("ActRun.ConditionValue", "1");
    Set("ActRun.SetVar", "Pressed");
    Set("ActRun.SetValue", "<Pressed>x");
    Set("Pressed", "");
  }
  void Button(const std::string &strNumber, const char *strLabel, const char *strBox, const char *strAction) {
    const std::string strKey = "Splash.Button" + strNumber;
    Set((strKey + ".Label").c_str(), strLabel);
    Set((strKey + ".Box").c_str(), strBox);
    Set((strKey + ".Action").c_str(), strAction);
  }
  // The page made current and active as its run makes it, so that its commands are reached.
  CInstallerDialog *MakeActivePage() {
    CInstallerDialog *pid = MakePage("Splash");
    if (pid != nullptr) pid->Activate();
    Settle();
    return pid;
  }
  // The simple buttons of the current page, in creation order.
  std::vector<CGuiNode *> Buttons() {
    std::vector<CGuiNode *> apgn;
    CInstallerDialog *pid = ipt_inst.GetCurrentDialog();
    if (pid == nullptr || pid->GetHost() == nullptr) return apgn;
    CStaticStackArray<CGuiNode *> apgnHolders;
    guiGetChildren(pid->GetHost(), apgnHolders);
    for (CGuiNode *pgnHolder : apgnHolders) {
      CStaticStackArray<CGuiNode *> apgnChildren;
      guiGetChildren(pgnHolder, apgnChildren);
      for (CGuiNode *pgn : apgnChildren) {
        if (guiIsOfClass(pgn, CSimpleButton::mdGetStaticType())) apgn.push_back(pgn);
      }
    }
    return apgn;
  }
};

} // namespace

TEST_F(SplashPageTest, ButtonsStandWhereTheirBoxesSayAndLockWhileTheirConditionIsFalse) {
  ASSERT_NE(MakeActivePage(), nullptr);
  const std::vector<CGuiNode *> apgn = Buttons();
  ASSERT_EQ(apgn.size(), 2u);
  // The boxes are the page's units from its top left corner: the page fills the window.
  const Box2l box0 = WindowBox(apgn[0]);
  const Box2l box1 = WindowBox(apgn[1]);
  EXPECT_EQ(box0, (Box2l{20, 20, 140, 44}));
  EXPECT_EQ(box1, (Box2l{20, 60, 140, 84}));

  // "Enable" in the page's normal colour, set globally; "Run" locked and drawn disabled.
  EXPECT_EQ(guiIsNodeLocked(apgn[0]), 0);
  EXPECT_GT(guiIsNodeLocked(apgn[1]), 0);
  EXPECT_TRUE(BoxHasColor(box0, COL_SPLASH_RED));
  EXPECT_FALSE(BoxHasColor(box1, COL_SPLASH_RED));
  EXPECT_TRUE(BoxHasColor(box1, COL_DISABLED));
  SaveScreen("SplashPage_Locked");

  // The condition comes true: at the next idle pass the button is unlocked and drawn in the normal colour.
  Set("Flag", "1");
  Settle();
  EXPECT_EQ(guiIsNodeLocked(apgn[1]), 0);
  EXPECT_TRUE(BoxHasColor(box1, COL_SPLASH_RED));
  EXPECT_FALSE(BoxHasColor(box1, COL_DISABLED));
  SaveScreen("SplashPage");
}

TEST_F(SplashPageTest, PressesRunTheActionsAndEscapeCancelsWithoutAQuestion) {
  ASSERT_NE(MakeActivePage(), nullptr);
  const std::vector<CGuiNode *> apgn = Buttons();
  ASSERT_EQ(apgn.size(), 2u);
  // A press runs the button's bound command, as the left mouse button's press on it does.
  const auto Press = [](CGuiNode *pgn) {
    ICommandAugment *pica = ICommandAugment::Find(pgn);
    ASSERT_NE(pica, nullptr);
    pica->Execute(TRUE);
  };
  // "Run" pressed while locked does nothing; "Enable" unlocks it; then two presses run it twice.
  Press(apgn[1]);
  EXPECT_EQ(Get("Pressed"), "");
  Press(apgn[0]);
  EXPECT_EQ(Get("Flag"), "1");
  Settle();
  Press(apgn[1]);
  Press(apgn[1]);
  EXPECT_EQ(Get("Pressed"), "xx");
  // Pressing never ended the page: it runs until Escape, which cancels it without a question.
  CAnsweredQuestions aq({0});
  CInstallerDialog *pid = RunCurrentPage("key Escape\n");
  ASSERT_NE(pid, nullptr);
  EXPECT_EQ(pid->dlg_iResult, IDR_CANCELLED);
  EXPECT_TRUE(CAnsweredQuestions::Texts().empty());
  EXPECT_EQ(Get("Pressed"), "xx");
}

TEST_F(SplashPageTest, AButtonWithoutAnActionSectionIsEnabledAndDoesNothing) {
  Set("Splash.Button00.Action", "NoSuchSection");
  ASSERT_NE(MakeActivePage(), nullptr);
  const std::vector<CGuiNode *> apgn = Buttons();
  ASSERT_EQ(apgn.size(), 2u);
  EXPECT_EQ(guiIsNodeLocked(apgn[0]), 0);
  ICommandAugment *pica = ICommandAugment::Find(apgn[0]);
  ASSERT_NE(pica, nullptr);
  pica->Execute(TRUE);
  EXPECT_EQ(Get("Flag"), "");
  EXPECT_EQ(Get("Pressed"), "");
}
