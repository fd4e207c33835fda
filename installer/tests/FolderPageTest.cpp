// The destination folder page in the installer's main window: the required and free space it shows, the
// free one in red when too little; the typed folder that Next refuses with a message (empty, a drive's
// root, a "|", a volume without room) and the one it takes; Back taking only a folder that can be the
// destination; Browse keeping the product's folder name below the folder chosen.

#include "core/platform/FaultHook.h"
#include "core/platform/SystemWindow.h"
#include "core/platform/WindowBackend.h"
#include "gui/controls/BaseControl.h"
#include "gui/augments/ActivationAugment.h"
#include "gui/controls/EditControl.h"
#include "gui/core/SkinPreferences.h"
#include "installer/pages/FolderPage.h"
#include "installer/tests/PagesGuiSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Scan codes of the keys the user presses.
constexpr INDEX SC_LEFT_CONTROL = 0x1D;
constexpr INDEX SC_A = 0x1E;

constexpr COLOR COL_FOLDER_RED = 0xFFFF0000;
const SQUAD MB = 1048576;

const char *const NOT_ENOUGH_SPACE =
    "There is not enough space to install there. Please free up some disk space or choose another location.";

class FolderPageTest : public CPagesTest {
protected:
  void SetUp() override {
    CPagesTest::SetUp();
    StartInstallerGui();
    Set("Folder.Class", "CInsDlgFolder");
    Set("Folder.Next", "Done");
    Set("Folder.Back", "Prev");
    Set("Folder.Label1", "Install <ProductName> to:");
    Set("ProductName", "Game");
    Set("RequiredSpace", "1500MB");
    // "Small" lies on a volume with one byte too little, "Exact" on one with just enough.
    gtf_tdPrefix.Write("Small/x.txt", "x");
    gtf_tdPrefix.Write("Exact/x.txt", "x");
    gtf_tdPrefix.Write("Big/x.txt", "x");
    sysSetFaultRules(("space:" + std::to_string(1500 * MB - 1) + ":" + gtf_tdPrefix.Path() + "/Small*;space:" +
                      std::to_string(1500 * MB) + ":" + gtf_tdPrefix.Path() + "/Exact*")
                         .c_str());
  }
  void TearDown() override {
    sysSetFaultRules(nullptr);
    CPagesTest::TearDown();
  }
  CInsDlgFolder *Page() {
    CInsDlgFolder *pdf = dynamic_cast<CInsDlgFolder *>(MakePage("Folder"));
    EXPECT_NE(pdf, nullptr);
    return pdf;
  }
  static std::string Caption(IBaseControl *pibc) { return guiControlGetCaption(pibc).ConstData(); }
  static std::string Typed(CInsDlgFolder *pdf) {
    CEditControl *pec = guiGetEditControl(pdf->dlg_pibcFolder);
    return pec != nullptr ? pec->GetText().ConstData() : "<no text box>";
  }
  static void Type(CInsDlgFolder *pdf, const std::string &strText) {
    CEditControl *pec = guiGetEditControl(pdf->dlg_pibcFolder);
    ASSERT_NE(pec, nullptr);
    pec->SetText(strText.c_str());
  }
  // The user focuses the box, selects its text (Ctrl+A) and types over it, one key press a character.
  void TypeOver(CInsDlgFolder *pdf, const std::string &strText) {
    guiSetFocusedControl(guiGetControl(pdf->dlg_pibcFolder));
    CWindowBackend &wb = sysGetWindowBackend();
    const HostWindow hw = ipt_inst.GetMainWindow()->sw_hwHandle;
    const auto Key = [&](INDEX iScan, BOOL bDown, const char *strText) {
      wb.InjectKey(hw, iScan, bDown, strText);
      PumpMessages();
    };
    Key(SC_LEFT_CONTROL, TRUE, "");
    Key(SC_A, TRUE, "");
    Key(SC_A, FALSE, "");
    Key(SC_LEFT_CONTROL, FALSE, "");
    for (const char ch : strText) {
      Key(SC_A, TRUE, std::string(1, ch).c_str());
      Key(SC_A, FALSE, "");
    }
    Settle();
  }
  std::string Host(const std::string &strRelative) const { return gtf_tdPrefix.Path() + "/" + strRelative; }
  // A folder of the prefix as the box shows it: as the user would type it on drive C:.
  static std::string Shown(std::string strRelative) {
    for (char &ch : strRelative) {
      if (ch == '/') ch = '\\';
    }
    return "C:\\" + strRelative;
  }
};

} // namespace

TEST_F(FolderPageTest, TheFreeSpaceOfTheFoldersVolumeIsRedWhenBelowTheRequirement) {
  ASSERT_EQ(guiGetColor(IDENT("Color.Red")), COL_FOLDER_RED);
  struct Case {
    const char *strDestination;
    const char *strShown;
    const char *strAvailable;
    BOOL bRed;
  };
  const Case aCases[] = {
      // A folder that does not exist yet is measured on its nearest existing ancestor.
      {"$C:/Small/Game/", "Small/Game/", "Space available: 1500.00MB", TRUE},
      // Exactly the requirement is enough.
      {"$C:/Exact/Game", "Exact/Game/", "Space available: 1500.00MB", FALSE},
      // References are expanded.
      {"$C:/Exact/<ProductName>/", "Exact/Game/", "Space available: 1500.00MB", FALSE},
      // A drive that is not there has no free space.
      {"$D:/Game/", nullptr, "Space available: 0.00MB", TRUE},
  };
  for (const Case &c : aCases) {
    Set("DestinationFolder", c.strDestination);
    CInsDlgFolder *pdf = Page();
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(pdf->dlg_sqSpaceRequired, 1500 * MB);
    EXPECT_EQ(Caption(pdf->dlg_pibcSpaceRequired), "Space required: 1500.00MB");
    EXPECT_EQ(Caption(pdf->dlg_pibcSpaceAvailable), c.strAvailable) << c.strDestination;
    EXPECT_EQ(Caption(pdf->dlg_pibcLabel1), "Install Game to:");
    if (c.strShown != nullptr) {
      EXPECT_EQ(Typed(pdf), Shown(c.strShown)) << c.strDestination;
      EXPECT_EQ(Get("DestinationFolder"), "$C:/" + std::string(c.strShown)) << c.strDestination;
    }
    EXPECT_EQ(BoxHasColor(WindowBox(pdf->dlg_pibcSpaceAvailable), COL_FOLDER_RED), c.bRed) << c.strDestination;
  }
  Set("DestinationFolder", "$C:/Small/Game/");
  Page();
  SaveScreen("FolderPage");
}

TEST_F(FolderPageTest, NextRefusesAFolderThatCannotBeTheDestinationWithAMessage) {
  Set("DestinationFolder", "$C:/Big/Game/");
  struct Case {
    std::string strTyped;
    const char *strMessage;   // null: taken
    const char *strDestination;
    const char *strAvailable; // the space line after Next; null: the free space of the folder taken
  };
  // A refused folder names no volume: the space line shows no figure, not the one of the folder before.
  const Case aCases[] = {
      {"", "Please enter the folder to install to.", "$C:/Big/Game/", ""},
      {"C:\\", "Please choose a folder on the drive, not the drive itself.", "$C:/Big/Game/", ""},
      {"/", "Please choose a folder on the drive, not the drive itself.", "$C:/Big/Game/", ""},
      {Host("Big/Ga|me"), "A folder name cannot contain the character \"|\".", "$C:/Big/Game/", ""},
      {"Game", "Please enter the full path of the folder, from its drive on.", "$C:/Big/Game/", ""},
      // A network share would be a folder at the host's root; characters no folder name holds; a name that
      // the emulated system would drop to nothing; the dots and spaces that end a name are dropped.
      {"\\\\server\\share\\Game\\", "The folder lies on no drive of this computer.", "$C:/Big/Game/", ""},
      {"C:\\Big\\a<b", "A folder name cannot contain the character \"<\".", "$C:/Big/Game/", ""},
      {"C:\\Big\\...\\", "A folder name cannot consist of dots and spaces only.", "$C:/Big/Game/", ""},
      {"C:\\Big\\Dotted. .\\", nullptr, "$C:/Big/Dotted/", nullptr},
      // A folder on a volume without room is taken, so the page shows its space, but Next is refused.
      {Host("Small/Game"), NOT_ENOUGH_SPACE, "$C:/Small/Game/", "Space available: 1500.00MB"},
      {Host("Exact/Game"), nullptr, "$C:/Exact/Game/", "Space available: 1500.00MB"},
      // A drive root chosen by its Windows name never yields a double slash.
      {"C:\\Big\\\\Other\\", nullptr, "$C:/Big/Other/", nullptr},
  };
  for (const Case &c : aCases) {
    CInsDlgFolder *pdf = Page();
    ASSERT_NE(pdf, nullptr);
    ASSERT_EQ(Caption(pdf->dlg_pibcSpaceAvailable).rfind("Space available: ", 0), 0u);
    Type(pdf, c.strTyped);
    CAnsweredQuestions aq({0});
    EXPECT_EQ(pdf->CanGoNext(), c.strMessage == nullptr) << c.strTyped;
    const std::vector<std::string> astrExpected =
        c.strMessage == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.strMessage};
    EXPECT_EQ(CAnsweredQuestions::Texts(), astrExpected) << c.strTyped;
    EXPECT_EQ(Get("DestinationFolder"), c.strDestination) << c.strTyped;
    const std::string strAvailable = Caption(pdf->dlg_pibcSpaceAvailable);
    if (c.strAvailable != nullptr) {
      EXPECT_EQ(strAvailable, c.strAvailable) << c.strTyped;
    } else {
      EXPECT_EQ(strAvailable.rfind("Space available: ", 0), 0u) << c.strTyped;
    }
    if (c.strTyped.rfind("\\\\server", 0) == 0) {
      Settle();
      SaveScreen("FolderPageRefusedOnNoDrive");
    }
    Set("DestinationFolder", "$C:/Big/Game/");
  }
}

// A destination that a custom ini gave and that is no folder on a drive is shown as written, without a space
// available, since it names no volume, and Next says what is wrong with it.
TEST_F(FolderPageTest, ADestinationOfATagFileThatIsNoFolderIsShownAsWrittenAndRefused) {
  struct Case {
    const char *strDestination;
    const char *strMessage;
  };
  const Case aCases[] = {
      {"\\\\server\\share\\Game\\", "The folder lies on no drive of this computer."},
      {"C:\\Games\\a<b\\", "A folder name cannot contain the character \"<\"."},
  };
  for (const Case &c : aCases) {
    Set("DestinationFolder", c.strDestination);
    CInsDlgFolder *pdf = Page();
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(Typed(pdf), c.strDestination);
    EXPECT_EQ(Caption(pdf->dlg_pibcSpaceAvailable), "") << c.strDestination;
    if (&c == &aCases[0]) SaveScreen("FolderPageOnNoDrive");
    CAnsweredQuestions aq({0});
    EXPECT_FALSE(pdf->CanGoNext()) << c.strDestination;
    EXPECT_EQ(CAnsweredQuestions::Texts(), std::vector<std::string>{c.strMessage}) << c.strDestination;
  }
}

TEST_F(FolderPageTest, BackTakesOnlyAFolderThatCanBeTheDestination) {
  struct Case {
    std::string strTyped;
    const char *strDestination;
  };
  const Case aCases[] = {
      {Host("Big/New"), "$C:/Big/New/"},
      // Room plays no part in going back.
      {Host("Small/New"), "$C:/Small/New/"},
      {"", "$C:/Big/Game/"},
      {"C:", "$C:/Big/Game/"},
  };
  for (const Case &c : aCases) {
    Set("DestinationFolder", "$C:/Big/Game/");
    CInsDlgFolder *pdf = Page();
    ASSERT_NE(pdf, nullptr);
    Type(pdf, c.strTyped);
    CAnsweredQuestions aq({});
    EXPECT_TRUE(pdf->OnGoBack());
    EXPECT_TRUE(CAnsweredQuestions::Texts().empty());
    EXPECT_EQ(Get("DestinationFolder"), c.strDestination) << c.strTyped;
  }
}

TEST_F(FolderPageTest, EnterOnNextAsksAboutTheSpaceAndTheChoiceSurvivesBackAndNext) {
  // The page runs: Enter presses the focused Next, the volume has too little room and the real message box
  // asks; Enter answers it, and the page stays. Escape then asks the cancel question, which Escape answers
  // with No; Back (Alt+B) goes back with the folder.
  Set("DestinationFolder", "$C:/Small/Game/");
  CInsDlgFolder *pdf = Page();
  ASSERT_NE(pdf, nullptr);
  CInstallerDialog *pid = RunCurrentPage("key Enter\nidle\nkey Enter\nidle\nsave " + ScreenPath("FolderPage_Refused") +
                                         "\nkey Escape\nidle\nkey Escape\nidle\nkey Left Alt + B\n");
  ASSERT_NE(pid, nullptr);
  EXPECT_EQ(pid->dlg_iResult, IDR_BACK);
  EXPECT_EQ(std::string(pid->dlg_strNextDialog.ConstData()), "Prev");
  EXPECT_EQ(Get("DestinationFolder"), "$C:/Small/Game/");
  // Shown again, the page starts from the folder it left.
  pdf = Page();
  ASSERT_NE(pdf, nullptr);
  EXPECT_EQ(Typed(pdf), Shown("Small/Game/"));
}

TEST_F(FolderPageTest, AFolderTypedInTheBoxIsTakenByNextAndBack) {
  // The user selects the box's text, types a folder over it and leaves with the underlined letters; a folder
  // that cannot be the destination is refused with its message and the page stays.
  struct Case {
    std::string strTyped;
    const char *strKeys;
    INDEX iResult;
    const char *strMessage; // null: none asked
    const char *strDestination;
  };
  const Case aCases[] = {
      {Host("Big/Typed"), "key Left Alt + N\n", IDR_NEXT, nullptr, "$C:/Big/Typed/"},
      {Host("Small/Typed"), "key Left Alt + B\n", IDR_BACK, nullptr, "$C:/Small/Typed/"},
      // Refused: the page stays, and Back then leaves without taking the text.
      {"C:\\", "key Left Alt + N\nidle\nkey Left Alt + B\n", IDR_BACK,
       "Please choose a folder on the drive, not the drive itself.", "$C:/Big/Game/"},
  };
  for (const Case &c : aCases) {
    Set("DestinationFolder", "$C:/Big/Game/");
    CInsDlgFolder *pdf = Page();
    ASSERT_NE(pdf, nullptr);
    TypeOver(pdf, c.strTyped);
    CAnsweredQuestions aq({0});
    CInstallerDialog *pid = RunCurrentPage(c.strKeys);
    ASSERT_NE(pid, nullptr);
    EXPECT_EQ(pid->dlg_iResult, c.iResult) << c.strTyped;
    const std::vector<std::string> astrExpected =
        c.strMessage == nullptr ? std::vector<std::string>{} : std::vector<std::string>{c.strMessage};
    EXPECT_EQ(CAnsweredQuestions::Texts(), astrExpected) << c.strTyped;
    EXPECT_EQ(Get("DestinationFolder"), c.strDestination) << c.strTyped;
  }
}

TEST_F(FolderPageTest, TabMovesTheFocusWhileEnterEscapeAndTypingKeepTheirWork) {
  // The page's tab stops in order: the folder box and Browse, then the button strip's Cancel, Next and Back
  // (the host's own stops first, then those in its children); Shift+Tab walks them backwards. The focus starts
  // on Next; Enter presses the focused button (in the box, Next), Escape asks the cancel question (answered Yes
  // here) and what is typed goes into the focused box.
  const std::string strTab = "key Tab\nidle\n";
  const std::string strShiftTab = "key Left Shift + Tab\nidle\n";
  struct Case {
    const char *strWhat;
    std::string strKeys;
    INDEX iResult;
    const char *strDestination;
    size_t ctQuestions;
  };
  const Case aCases[] = {
      {"Tab from Next to Back", strTab + "key Enter\n", IDR_BACK, "$C:/Big/Game/", 0},
      {"Shift+Tab from Next to Cancel", strShiftTab + "key Enter\n", IDR_CANCELLED, "$C:/Big/Game/", 1},
      {"Tab to Back and Shift+Tab back to Next", strTab + strShiftTab + "key Enter\n", IDR_NEXT, "$C:/Big/Game/",
       0},
      {"Shift+Tab three times to the box, typed over",
       strShiftTab + strShiftTab + strShiftTab + "text " + Host("Big/Other") + "\nidle\nkey Left Alt + N\n", IDR_NEXT,
       "$C:/Big/Other/", 0},
      {"on to Cancel", strTab + strTab + strTab + strTab + "key Enter\n", IDR_CANCELLED, "$C:/Big/Game/", 1},
      {"round the page back to Next", strTab + strTab + strTab + strTab + strTab + "key Enter\n", IDR_NEXT,
       "$C:/Big/Game/", 0},
      // The box takes the focus with all its text selected, and what is typed replaces it.
      {"twice to the box, typed over", strTab + strTab + "text " + Host("Big/Typed") + "\nidle\nkey Left Alt + N\n",
       IDR_NEXT, "$C:/Big/Typed/", 0},
      {"Escape on the focused Back", strTab + "key Escape\n", IDR_CANCELLED, "$C:/Big/Game/", 1},
      // Enter in the box does what Next does: the typed folder is taken, or refused with its message (and
      // the page stays until Back).
      {"Enter in the box", strTab + strTab + "text " + Host("Big/Entered") + "\nidle\nkey Enter\n", IDR_NEXT,
       "$C:/Big/Entered/", 0},
      {"Enter on the box's own folder", strTab + strTab + "key Enter\n", IDR_NEXT, "$C:/Big/Game/", 0},
      {"Enter in the box, refused", strTab + strTab + "text C:\\\nidle\nkey Enter\nidle\nkey Left Alt + B\n",
       IDR_BACK, "$C:/Big/Game/", 1},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    Set("DestinationFolder", "$C:/Big/Game/");
    CInsDlgFolder *pdf = Page();
    ASSERT_NE(pdf, nullptr);
    CAnsweredQuestions aq({0});
    CInstallerDialog *pid = RunCurrentPage(c.strKeys);
    ASSERT_NE(pid, nullptr);
    EXPECT_EQ(pid->dlg_iResult, c.iResult);
    EXPECT_EQ(CAnsweredQuestions::Texts().size(), c.ctQuestions);
    EXPECT_EQ(Get("DestinationFolder"), c.strDestination);
    EXPECT_EQ(ipt_ctWatchdogEnds, 0);
  }
}

TEST_F(FolderPageTest, BrowseKeepsTheProductsFolderNameBelowTheFolderChosen) {
  gtf_tdPrefix.Write("Games/Other/x.txt", "x");
  Set("DestinationFolder", "$C:/Big/Game/");
  CInsDlgFolder *pdf = Page();
  ASSERT_NE(pdf, nullptr);
  // The chooser opens at "$C:/Big/"; Enter takes it at once.
  RunScripted("key Enter\n", [&] { pdf->Browse(nullptr); });
  EXPECT_EQ(Get("DestinationFolder"), "$C:/Big/Game/");
  EXPECT_EQ(Typed(pdf), Shown("Big/Game/"));
  // Escape leaves everything as it was.
  Type(pdf, Host("Games/Other"));
  RunScripted("key Escape\n", [&] { pdf->Browse(nullptr); });
  // The typed folder was taken by Browse before the chooser opened; its leaf is "Other".
  EXPECT_EQ(Get("DestinationFolder"), "$C:/Games/Other/");
  RunScripted("key Enter\n", [&] { pdf->Browse(nullptr); });
  EXPECT_EQ(Get("DestinationFolder"), "$C:/Games/Other/");
}

TEST_F(FolderPageTest, AWizardFromTheWelcomeToTheFinishByKeys) {
  // Welcome (logo page) -> Licence -> Folder -> Finish, driven by keys alone: Enter presses the focused Next,
  // Alt+A the licence's accept choice, Alt+B Back. The licence's answer and the folder survive Back and Next.
  gtf_tdPrefix.Write("License_ENU.txt", "TERMS");
  const std::vector<std::pair<const char *, const char *>> aKeys = {
      {"Welcome.Class", "CInsDlgLogo"},     {"Welcome.Next", "Licence"},       {"Welcome.Title", "Welcome"},
      {"Licence.Class", "CInsDlgLicense"},  {"Licence.Next", "Folder"},        {"Licence.Back", "Welcome"},
      {"Licence.LicenseFile", "License_ENU.txt"},
      {"Folder.Back", "Licence"},           {"Folder.Next", "Finish"},
      {"Finish.Class", "CInsDlgLogo"},      {"Finish.NextAsFinish", "FINISH"}, {"Finish.Back", "Folder"},
      {"DestinationFolder", "$C:/Exact/Game/"},
  };
  for (const auto &key : aKeys) Set(key.first, key.second);
  ipt_inst.CreateDialog("Welcome");
  const std::string strScript = "key Enter\nidle\n"                         // Welcome -> Licence
                                "key Enter\nidle\n"                         // Next locked: nothing (Cancel is focused, but asks)
                                "key Escape\nidle\n"                        // ... the cancel question: No
                                "key Left Alt + A\nidle\nkey Enter\nidle\n" // accepted -> Folder
                                "key Left Alt + B\nidle\n"                  // back to the licence, still accepted
                                "key Enter\nidle\n"                         // -> Folder again
                                "save " + ScreenPath("Wizard_Folder") + "\n"
                                "key Enter\nidle\n"                         // enough room -> Finish
                                "key Enter\n";                              // Finish
  CAnsweredQuestions aq({});
  EXPECT_EQ(RunPagesWithScript(strScript), IDR_FINISH);
  EXPECT_EQ(Get("Licence.Accepted"), "1");
  EXPECT_EQ(Get("DestinationFolder"), "$C:/Exact/Game/");
}

TEST_F(FolderPageTest, AWizardThroughTheChoicePagesKeepsTheChoicesAcrossBackAndNext) {
  // Welcome -> Licence -> Folder -> check boxes -> radio choice -> Finish by keys: the underlined letter
  // chooses the radio button (the check box control takes no keys of its own); going back from the radio page
  // to the check boxes and on again finds every choice as it was left.
  gtf_tdPrefix.Write("License_ENU.txt", "TERMS");
  const std::vector<std::pair<const char *, const char *>> aKeys = {
      {"Welcome.Class", "CInsDlgLogo"},       {"Welcome.Next", "Licence"},
      {"Licence.Class", "CInsDlgLicense"},    {"Licence.Next", "Folder"},      {"Licence.Back", "Welcome"},
      {"Licence.LicenseFile", "License_ENU.txt"},
      {"Folder.Back", "Licence"},             {"Folder.Next", "Choices"},
      {"Choices.Class", "CInsDlgCheckBoxes"}, {"Choices.Next", "Mode"},        {"Choices.Back", "Folder"},
      {"Choices.Choice0", "&Shortcuts"},      {"Choices.Value0", "0"},
      {"Choices.Choice1", "&Read me"},        {"Choices.Value1", "1"},
      {"Mode.Class", "CInsDlgRadioChoice"},   {"Mode.Next", "Finish"},         {"Mode.Back", "Choices"},
      {"Mode.Choice0", "&Full"},              {"Mode.Choice1", "&Minimal"},
      {"Finish.Class", "CInsDlgLogo"},        {"Finish.NextAsFinish", "FINISH"}, {"Finish.Back", "Mode"},
      {"DestinationFolder", "$C:/Exact/Game/"},
  };
  for (const auto &key : aKeys) Set(key.first, key.second);
  ipt_inst.CreateDialog("Welcome");
  const std::string strScript = "key Enter\nidle\n"                          // Welcome -> Licence
                                "key Left Alt + A\nidle\nkey Enter\nidle\n"  // accepted -> Folder
                                "key Enter\nidle\n"                          // enough room -> Choices
                                "key Left Alt + N\nidle\n"                   // -> Mode
                                "key Left Alt + M\nidle\n"                   // minimal chosen
                                "key Left Alt + B\nidle\n"                   // back to Choices
                                "save " + ScreenPath("Wizard_ChoicesAgain") + "\n"
                                "key Left Alt + N\nidle\n"                   // -> Mode again
                                "save " + ScreenPath("Wizard_ModeAgain") + "\n"
                                "key Left Alt + N\nidle\n"                   // -> Finish
                                "key Enter\n";                                // Finish
  CAnsweredQuestions aq({});
  EXPECT_EQ(RunPagesWithScript(strScript), IDR_FINISH);
  EXPECT_TRUE(CAnsweredQuestions::Texts().empty());
  EXPECT_EQ(Get("Licence.Accepted"), "1");
  EXPECT_EQ(Get("Choices.Value0"), "0");
  EXPECT_EQ(Get("Choices.Value1"), "1");
  EXPECT_EQ(Get("Mode.SelectedChoice"), "1");
}
