// The licence agreement page in the installer's main window: Next locked until the agreement is accepted,
// when the page is built and at every change of the answer, which the page key "Accepted" keeps across
// visits; the text in its white box; and a licence file that cannot be read shown as an error on the page
// instead of ending the installer.

#include "gui/augments/LockerAugment.h"
#include "gui/controls/BaseControl.h"
#include "gui/controls/ButtonControl.h"
#include "installer/pages/LicencePage.h"
#include "installer/tests/PagesGuiSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr COLOR COL_WHITE = 0xFFFFFFFF;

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
  static BOOL Pushed(IBaseControl *pibc) {
    CButtonControl *pbc = guiGetButtonControl(pibc);
    return pbc != nullptr && (pbc->btc_bcfFlags & BCF_PUSHED) != 0;
  }
  void Choose(IBaseControl *pibc) {
    guiExecuteControl(pibc->GetNode());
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
  EXPECT_TRUE(Pushed(pdl->dlg_pibcDecline));
  EXPECT_FALSE(Pushed(pdl->dlg_pibcAccept));
  EXPECT_TRUE(BoxHasColor(WindowBox(pdl->dlg_pibcLicenseText), COL_WHITE));
  SaveScreen("LicencePage");

  struct Step {
    BOOL bAccept;
    const char *strAccepted;
    BOOL bNext;
  };
  const Step aSteps[] = {{TRUE, "1", TRUE}, {TRUE, "1", TRUE}, {FALSE, "0", FALSE}, {TRUE, "1", TRUE}};
  for (const Step &s : aSteps) {
    Choose(s.bAccept ? pdl->dlg_pibcAccept : pdl->dlg_pibcDecline);
    EXPECT_EQ(Get("Licence.Accepted"), s.strAccepted);
    EXPECT_EQ(Enabled(pdl->dlg_pibcNext), s.bNext);
    EXPECT_EQ(Pushed(pdl->dlg_pibcAccept), s.bAccept);
    EXPECT_EQ(Pushed(pdl->dlg_pibcDecline), !s.bAccept);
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
    EXPECT_EQ(Pushed(pdl->dlg_pibcAccept), c.bNext) << c.strAccepted;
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
  EXPECT_FALSE(Enabled(pdl->dlg_pibcAccept));
  Choose(pdl->dlg_pibcAccept);
  EXPECT_EQ(Get("Licence.Accepted"), "0");
  EXPECT_FALSE(Enabled(pdl->dlg_pibcNext));
  SaveScreen("LicencePage_Unreadable");
  // The page still runs: the user can go back or cancel.
  CInstallerDialog *pid = RunCurrentPage("key Escape\n");
  ASSERT_NE(pid, nullptr);
  EXPECT_EQ(pid->dlg_iResult, IDR_CANCELLED);
}
