// The wizard's pages driven by the mouse in the installer's main window: an input script clicks where the
// window shows the licence's accept button, a check box, a radio button, the folder's text box and the
// wizard's Next and Back buttons, and the page keys follow what was clicked.

#include "gui/controls/BaseControl.h"
#include "gui/controls/RadioControl.h"
#include "installer/pages/FolderPage.h"
#include "installer/pages/Frame.h"
#include "installer/pages/LicencePage.h"
#include "installer/tests/PagesGuiSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The radio button of a radio control at the place.
IBaseControl *RadioButton(IBaseControl *pibcRadio, INDEX i) {
  CRadioControl *prc = guiGetRadioControl(pibcRadio);
  if (prc == nullptr || i >= prc->rc_ariItems.Count()) return nullptr;
  return prc->rc_ariItems[i].ri_hrbButton.Get();
}

class PageMouseTest : public CPagesTest {
protected:
  void SetUp() override {
    CPagesTest::SetUp();
    StartInstallerGui();
  }
};

using FControlOf = std::function<IBaseControl *(CInstallerDialog *)>;

IBaseControl *Next(CInstallerDialog *pid) { return static_cast<CInsDlgWizard *>(pid)->dlg_pibcNext; }
IBaseControl *Back(CInstallerDialog *pid) { return static_cast<CInsDlgWizard *>(pid)->dlg_pibcBack; }

} // namespace

TEST_F(PageMouseTest, ClicksOnTheControlsOfEachPageSetItsKeysAndLeaveIt) {
  gtf_tdPrefix.Write("License_ENU.txt", "TERMS");
  gtf_tdPrefix.Write("Games/x.txt", "x");
  struct Case {
    const char *strWhat;
    std::vector<std::pair<const char *, const char *>> aKeys;
    std::vector<FControlOf> apfClicks;
    INDEX iResult;
    const char *strKey;
    const char *strValue;
  };
  const Case aCases[] = {
      {"the licence accepted by its radio button, then Next",
       {{"P.Class", "CInsDlgLicense"}, {"P.LicenseFile", "License_ENU.txt"}, {"P.Next", "N"}},
       {[](CInstallerDialog *pid) { return RadioButton(static_cast<CInsDlgLicense *>(pid)->dlg_pibcRadio, 0); }, Next},
       IDR_NEXT, "P.Accepted", "1"},
      {"a click on Next while the licence is declined does nothing; Back leaves",
       {{"P.Class", "CInsDlgLicense"}, {"P.LicenseFile", "License_ENU.txt"}, {"P.Next", "N"}, {"P.Back", "B"}},
       {Next, Back},
       IDR_BACK, "P.Accepted", "0"},
      {"a check box checked by a click",
       {{"P.Class", "CInsDlgCheckBoxes"}, {"P.Choice0", "A"}, {"P.Value0", "0"}, {"P.Next", "N"}},
       {[](CInstallerDialog *pid) { return static_cast<CInsDlgCheckBoxes *>(pid)->dlg_apibcCheckBoxes[0]; }, Next},
       IDR_NEXT, "P.Value0", "1"},
      {"the second radio button chosen by a click, then Back",
       {{"P.Class", "CInsDlgRadioChoice"}, {"P.Choice0", "A"}, {"P.Choice1", "B"}, {"P.Back", "B"}},
       {[](CInstallerDialog *pid) { return RadioButton(static_cast<CInsDlgRadioChoice *>(pid)->dlg_pibcRadio, 1); },
        Back},
       IDR_BACK, "P.SelectedChoice", "1"},
  };
  for (const Case &c : aCases) {
    for (const auto &key : c.aKeys) Set(key.first, key.second);
    CInstallerDialog *pid = MakePage("P");
    ASSERT_NE(pid, nullptr) << c.strWhat;
    std::string strScript;
    for (const FControlOf &pf : c.apfClicks) {
      IBaseControl *pibc = pf(pid);
      ASSERT_NE(pibc, nullptr) << c.strWhat;
      strScript += ClickAt(WindowBox(pibc)) + "idle\n";
    }
    pid = RunCurrentPage(strScript);
    ASSERT_NE(pid, nullptr) << c.strWhat;
    EXPECT_EQ(pid->dlg_iResult, c.iResult) << c.strWhat;
    EXPECT_EQ(Get(c.strKey), c.strValue) << c.strWhat;
    for (const auto &key : c.aKeys) Set(key.first, "");
    Set(c.strKey, "");
  }
}

TEST_F(PageMouseTest, AFolderTypedAfterAClickInTheTextBoxIsTakenByAClickOnNext) {
  gtf_tdPrefix.Write("Games/x.txt", "x");
  Set("P.Class", "CInsDlgFolder");
  Set("P.Next", "N");
  Set("DestinationFolder", "$C:/Games/Game/");
  CInsDlgFolder *pdf = dynamic_cast<CInsDlgFolder *>(MakePage("P"));
  ASSERT_NE(pdf, nullptr);
  // The click puts the cursor into the text; End and a Backspace for each character of the folder shown
  // empty the box, and the new folder is typed.
  const std::string strShown = gtf_tdPrefix.Path() + "/Games/Game/";
  std::string strScript = ClickAt(WindowBox(pdf->dlg_pibcFolder)) + "key End\n";
  for (size_t i = 0; i < strShown.size(); i++) strScript += "key Backspace\n";
  const std::string strTyped = gtf_tdPrefix.Path() + "/Games/Typed";
  strScript += "text " + strTyped + "\nidle\nsave " + ScreenPath("FolderPage_Typed") + "\n" +
               ClickAt(WindowBox(pdf->dlg_pibcNext));
  CInstallerDialog *pid = RunCurrentPage(strScript);
  ASSERT_NE(pid, nullptr);
  EXPECT_EQ(pid->dlg_iResult, IDR_NEXT);
  EXPECT_EQ(Get("DestinationFolder"), "$C:/Games/Typed/");
}
