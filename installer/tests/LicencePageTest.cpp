// The licence agreement page in the installer's main window: Next locked until the agreement is accepted,
// when the page is built and at every change of the answer, which the page key "Accepted" keeps across
// visits; the text in its white box; and a licence file that cannot be read shown as an error on the page
// instead of ending the installer.

#include "gui/augments/ActivationAugment.h"
#include "gui/augments/LockerAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/RadioControl.h"
#include "installer/pages/LicencePage.h"
#include "installer/tests/PagesGuiSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr COLOR COL_LICENCE_WHITE = 0xFFFFFFFF;
constexpr COLOR COL_LICENCE_BLACK = 0xFF000000;

class LicencePageTest : public CPagesTest {
protected:
  void SetUp() override {
    CPagesTest::SetUp();
    StartInstallerGui();
    gtf_tdPrefix.Write("License_ENU.txt", "TERMS\nYou may play.");
    Set("Licence.Class", "CInsDlgLicense");
    Set("Licence.LicenseFile", "License_ENU.txt");
    Set("Licence.Next", "Folder");
    Set("Licence.Back", "Welcome");
    Set("Licence.Title", "License agreement");
  }
  CInsDlgLicense *Page() {
    CInsDlgLicense *pdl = dynamic_cast<CInsDlgLicense *>(MakePage("Licence"));
    EXPECT_NE(pdl, nullptr);
    return pdl;
  }
  static BOOL Enabled(IBaseControl *pibc) { return guiIsNodeEnabled(pibc->GetNode()); }
  static CRadioButton *Button(CInsDlgLicense *pdl, BOOL bAccept) {
    CRadioControl *prc = guiGetRadioControl(pdl->dlg_pibcRadio);
    if (prc == nullptr || prc->rc_ariItems.Count() != 2) return nullptr;
    return static_cast<CRadioButton *>(IGuiObject::GetObject(prc->rc_ariItems[bAccept ? 0 : 1].ri_hrbButton.Get()));
  }
  // The button that is on: 1 accept, 0 decline, -1 none.
  static INDEX Shown(CInsDlgLicense *pdl) {
    CRadioButton *prbAccept = Button(pdl, TRUE);
    CRadioButton *prbDecline = Button(pdl, FALSE);
    if (prbAccept == nullptr || prbDecline == nullptr) return -2;
    if (prbAccept->IsOn() && prbDecline->IsOn()) return -3;
    return prbAccept->IsOn() ? 1 : prbDecline->IsOn() ? 0 : -1;
  }
  // The colour at the middle of a button's bullet: the bullet is 11 by 11, 3 pixels in from the button's
  // left and centred in its 14 rows, so its middle is 8 across and 6 down.
  COLOR BulletMiddle(CInsDlgLicense *pdl, BOOL bAccept) {
    const Box2l box = WindowBox(Button(pdl, bAccept));
    return WindowPixel(box.x0 + 8, box.y0 + 6);
  }
  // A click or the accelerator of a button: it asks its radio control for the selection.
  void Choose(CInsDlgLicense *pdl, BOOL bAccept) {
    Button(pdl, bAccept)->OnAccelerate();
    Settle();
  }
};

} // namespace

TEST_F(LicencePageTest, NextIsLockedUntilTheAgreementIsAcceptedAtEveryChange) {
  CInsDlgLicense *pdl = Page();
  ASSERT_NE(pdl, nullptr);
  EXPECT_EQ(std::string(guiControlGetCaption(pdl->dlg_pibcLicenseText).ConstData()), "TERMS\nYou may play.");
  // No answer yet is a decline.
  EXPECT_EQ(Get("Licence.Accepted"), "0");
  EXPECT_FALSE(Enabled(pdl->dlg_pibcNext));
  EXPECT_EQ(Shown(pdl), 0);
  EXPECT_TRUE(BoxHasColor(WindowBox(pdl->dlg_pibcLicenseText), COL_LICENCE_WHITE));
  SaveScreen("LicencePage");

  struct Step {
    BOOL bAccept;
    const char *strAccepted;
    BOOL bNext;
  };
  const Step aSteps[] = {{TRUE, "1", TRUE}, {TRUE, "1", TRUE}, {FALSE, "0", FALSE}, {TRUE, "1", TRUE}};
  for (const Step &s : aSteps) {
    Choose(pdl, s.bAccept);
    EXPECT_EQ(Get("Licence.Accepted"), s.strAccepted);
    EXPECT_EQ(Enabled(pdl->dlg_pibcNext), s.bNext);
    EXPECT_EQ(Shown(pdl), s.bAccept ? 1 : 0);
    EXPECT_EQ(BulletMiddle(pdl, TRUE), s.bAccept ? COL_LICENCE_BLACK : COL_LICENCE_WHITE);
    EXPECT_EQ(BulletMiddle(pdl, FALSE), s.bAccept ? COL_LICENCE_WHITE : COL_LICENCE_BLACK);
  }
  SaveScreen("LicencePage_Accepted");
}

TEST_F(LicencePageTest, TheAnswerSurvivesBackAndNextAndEnterGoesOnOnceAccepted) {
  struct Case {
    const char *strAccepted;
    BOOL bNext;
  };
  const Case aCases[] = {{"1", TRUE}, {"0", FALSE}, {"yes", FALSE}};
  for (const Case &c : aCases) {
    Set("Licence.Accepted", c.strAccepted);
    CInsDlgLicense *pdl = Page();
    ASSERT_NE(pdl, nullptr);
    EXPECT_EQ(Enabled(pdl->dlg_pibcNext), c.bNext) << c.strAccepted;
    EXPECT_EQ(Shown(pdl), c.bNext ? 1 : 0) << c.strAccepted;
  }
  // Accepted, Enter presses the focused Next.
  Set("Licence.Accepted", "1");
  ASSERT_NE(Page(), nullptr);
  CInstallerDialog *pid = RunCurrentPage("key Enter\n");
  ASSERT_NE(pid, nullptr);
  EXPECT_EQ(pid->dlg_iResult, IDR_NEXT);
  EXPECT_EQ(std::string(pid->dlg_strNextDialog.ConstData()), "Folder");
}

TEST_F(LicencePageTest, AnUnreadableLicenceIsShownOnThePageAndCannotBeAccepted) {
  Set("Licence.LicenseFile", "Missing_ENU.txt");
  Set("Licence.Accepted", "1");
  Set("Licence.DontConfirmCancel", "1");
  CInsDlgLicense *pdl = Page();
  ASSERT_NE(pdl, nullptr);
  const std::string strShown = guiControlGetCaption(pdl->dlg_pibcLicenseText).ConstData();
  EXPECT_EQ(strShown.rfind("The license agreement could not be read.\n\n", 0), 0u) << strShown;
  EXPECT_NE(strShown.find("Missing_ENU.txt"), std::string::npos) << strShown;
  // An earlier acceptance does not hold for a text that cannot be read.
  EXPECT_EQ(Get("Licence.Accepted"), "0");
  EXPECT_FALSE(Enabled(pdl->dlg_pibcNext));
  ASSERT_NE(Button(pdl, TRUE), nullptr);
  EXPECT_FALSE(guiIsNodeEnabled(Button(pdl, TRUE)));
  EXPECT_EQ(Shown(pdl), 0);
  Choose(pdl, TRUE);
  EXPECT_EQ(Get("Licence.Accepted"), "0");
  EXPECT_EQ(Shown(pdl), 0);
  EXPECT_FALSE(Enabled(pdl->dlg_pibcNext));
  SaveScreen("LicencePage_Unreadable");
  // The page still runs: the user can go back or cancel. Home in the focused radio control, which the
  // control does not stop at a disabled button, does not accept it either.
  guiSetFocusedControl(guiGetControl(pdl->dlg_pibcRadio));
  CInstallerDialog *pid = RunCurrentPage("key Home\nidle\nkey Escape\n");
  EXPECT_EQ(Get("Licence.Accepted"), "0");
  ASSERT_NE(pid, nullptr);
  EXPECT_EQ(pid->dlg_iResult, IDR_CANCELLED);
}
