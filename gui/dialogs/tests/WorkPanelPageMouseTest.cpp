// A page of choices in a captioned main window, clicked through by an input script at the points where the
// window shows its controls, as the installer's pages are.
#include "core/meta/Registration.h"
#include "core/platform/MessagePump.h"
#include "gui/augments/WindowAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/RadioControl.h"
#include "gui/core/CommandHandler.h"
#include "gui/core/CommandRouter.h"
#include "gui/core/DataPath.h"
#include "gui/core/DataSource.h"
#include "gui/core/GuiObject.h"
#include "gui/core/ObjectKinds.h"
#include "gui/core/NodeInterface.h"
#include "gui/dialogs/WorkPanel.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <string>

// Defines a small struct of a flag and an enum through the metadata macros, serves it as the one
// object of a data source, and binds a radio control and a check box to its members. SetUp runs
// the registrations, then builds the panel and its controls. Each scripted click passes through
// the window to a control, and the test reads the struct and the command counter back directly.
MD_MODULE("GuiDialogsTest");

enum MousePageAnswer : INDEX {
  MPA_ACCEPT = 0,
  MPA_DECLINE = 1,
};
MD_DECLARE_ENUM(MousePageAnswer);

class CMousePageData {
  MD_DECLARE_STRUCT(CMousePageData)
public:
  BOOL mpd_bShortcut = FALSE;
  MousePageAnswer mpd_mpaAnswer = MPA_ACCEPT;
};

MD_BEGIN_ENUM(MousePageAnswer)
  MD_VALUE(MPA_ACCEPT, "I accept")
  MD_VALUE(MPA_DECLINE, "I do not accept")
MD_END_ENUM();

MD_BEGIN_CLASS(CMousePageData, void, 1, MDO_CREATABLE)
  MD_MEMBER(mpd_bShortcut, "1").Type("BOOL").Label("Shortcut")
  MD_MEMBER(mpd_mpaAnswer, "2").Label("Answer")
MD_END_CLASS();

namespace {

// GetObject hands out a pointer to the struct held inside the source, so what a bound control
// writes is what the test reads. The source must outlive the bindings.
class CMousePageSource : public CDataSource {
public:
  CMousePageData mps_mpd;
  INDEX GetObjectCount() override { return 1; }
  CMetaPointer GetObject(INDEX) override { return CMetaPointer(CMousePageData::mdGetStaticType(), &mps_mpd); }
  CDataPath PathTo(const char *strMember) {
    // A failed lookup marks the test as failed with the member's name, but the path is still
    // returned.
    CDataPath dp;
    EXPECT_TRUE(CDataPath(this).FindByCodeName(dp, strMember)) << strMember;
    return dp;
  }
};

// The command functions ignore their argument, so the count lives outside the fixture and outlasts
// a test; SetUp sets it back to zero.
INDEX g_ctOk = 0;
INDEX ExecuteOk(void *) { return ++g_ctOk, 1; }
INDEX IsOkAvailable(void *) { return 1; }

class WorkPanelPageMouseTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    // Must come before the PathTo calls below, which find the members by their registered names.
    mdRunRegistrations("GuiDialogsTest");
    StartEngineGui(64, 64);
    g_ctOk = 0;
    CCommandHandler::RegisterCommand(guiGetGlobalCommandHandler(), "Command.MousePageOk", "", &ExecuteOk,
                                     &IsOkAvailable);
    IWorkPanel *piwp = guiCreateWorkPanel({30, 20, 430, 320}, "Setup", 0xA);
    ASSERT_NE(piwp, nullptr);
    wpm_prc = guiGetRadioControl(Make("Control.Radio", piwp->GetNode(), {10, 10, 200, 60}));
    wpm_pbcCheck = guiGetControl(Make("Control.CheckBox", piwp->GetNode(), {10, 70, 200, 90}));
    wpm_pbcButton = guiGetControl(Make("Control.Button", piwp->GetNode(), {10, 100, 90, 124}));
    ASSERT_TRUE(wpm_prc != nullptr && wpm_pbcCheck != nullptr && wpm_pbcButton != nullptr);
    wpm_prc->SetDataPath(wpm_mps.PathTo("mpd_mpaAnswer"), "");
    wpm_pbcCheck->SetDataPath(wpm_mps.PathTo("mpd_bShortcut"), "");
    wpm_pbcCheck->SetCaption("Shortcut");
    wpm_pbcButton->SetCaption("OK");
    wpm_pbcButton->SetCommand(IDENT("Command.MousePageOk"), "");
    ASSERT_TRUE(StepUntilIdle());
  }
  void TearDown() override {
    // The paths lead into wpm_mps, so they are cleared before the base fixture's teardown. The
    // button has a command and no data path. A pointer is still null if SetUp stopped at an
    // assertion, since TearDown runs even then.
    for (CBaseControl *pbc : {static_cast<CBaseControl *>(wpm_prc), wpm_pbcCheck}) {
      if (pbc != nullptr) pbc->ClearDataPath();
    }
    CGuiTestFixture::TearDown();
  }
  // A control of the kind in the toolkit's creation order, styled by its kind.
  static IGuiObject *Make(const char *strKind, CGuiNode *pgnParent, const Box2l &box) {
    IGuiObject *pgoi = guiCreateObject(IDENT(strKind));
    CBaseControl *pbc = guiGetControl(pgoi);
    // An object that is no control skips the node steps; SetUp then gets null from its own lookup
    // and stops.
    if (pbc == nullptr) return pgoi;
    guiInitializeObject(pgoi);
    guiPreInitializeNode(pbc);
    guiSetParent(pbc, pgnParent);
    guiSetRelativeBox(pbc, box);
    pbc->ApplyStyle(IDENT(strKind));
    guiInitializeNode(pbc);
    guiCompleteObject(pgoi);
    return pgoi;
  }
  // A script line clicking the middle of the node where the main window shows it.
  static std::string ClickOn(CGuiNode *pgn) {
    // A window box of {10, 100, 90, 124} gives "click 50 112".
    const Box2l box = guiGetNodeWindowBox(pgn);
    return "click " + std::to_string((box.x0 + box.x1) / 2) + " " + std::to_string((box.y0 + box.y1) / 2) + "\n";
  }
  CGuiNode *RadioButton(INDEX iItem) {
    // The index is not checked here, so the caller must first make sure of the item count.
    IRadioButton *pirb = wpm_prc->rc_ariItems[iItem].ri_hrbButton.Get();
    return pirb == nullptr ? nullptr : pirb->GetNode();
  }
  void RunScript(const std::string &strScript) {
    RunInputScript(gtf_tdPrefix.Write("Temp/page.script", strScript));
  }

  CMousePageSource wpm_mps;
  CRadioControl *wpm_prc = nullptr;
  CBaseControl *wpm_pbcCheck = nullptr;
  CBaseControl *wpm_pbcButton = nullptr;
};

TEST_F(WorkPanelPageMouseTest, ClicksWhereTheWindowShowsTheControlsWriteTheMembersAndPressTheButton) {
  ASSERT_EQ(wpm_prc->rc_ariItems.Count(), 2);
  struct Case {
    const char *strName;
    CGuiNode *pgnClicked;
    MousePageAnswer mpaAnswer;
    BOOL bShortcut;
    INDEX ctOk;
  };
  // The rows build on each other, starting from MPA_ACCEPT, FALSE and 0. Decline comes first
  // because a click on accept would change nothing yet. Each row checks all three values, so a
  // click that reaches the wrong control shows up.
  const Case acase[] = {
      {"decline", RadioButton(1), MPA_DECLINE, FALSE, 0},
      {"the check box", wpm_pbcCheck, MPA_DECLINE, TRUE, 0},
      {"accept", RadioButton(0), MPA_ACCEPT, TRUE, 0},
      {"OK", wpm_pbcButton, MPA_ACCEPT, TRUE, 1},
      {"the check box again", wpm_pbcCheck, MPA_ACCEPT, FALSE, 1},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    ASSERT_NE(c.pgnClicked, nullptr);
    RunScript(ClickOn(c.pgnClicked));
    EXPECT_EQ(wpm_mps.mps_mpd.mpd_mpaAnswer, c.mpaAnswer);
    EXPECT_EQ(wpm_mps.mps_mpd.mpd_bShortcut, c.bShortcut);
    EXPECT_EQ(g_ctOk, c.ctOk);
  }
}

} // namespace
