// The frames of the wizard's pages in the installer's 500 by 375 main window: the common page's white
// header with its separator line, the logo page's column and its background, and the button strip along the
// bottom of both. Each page leaves a picture in the build's screen folder.

#include "gui/controls/BaseControl.h"
#include "gui/controls/CheckBoxControl.h"
#include "gui/core/Decorators.h"
#include "gui/core/LayoutQueues.h"
#include "gui/core/NodeInterface.h"
#include "gui/core/ScrollDecorator.h"
#include "gui/core/SkinPreferences.h"
#include "installer/pages/Frame.h"
#include "installer/tests/InstallerPageFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr COLOR COL_FRAME_WHITE = 0xFFFFFFFF;
constexpr COLOR COL_SEPARATOR_TOP = 0xFF808080; // "Border.Separator": grey above, white below and right

class FramePageTest : public CInstallerPageTest {
protected:
  void SetUp() override {
    CInstallerPageTest::SetUp();
    StartInstallerGui();
  }
  CInstallerDialog *Frame(const char *strPage, const char *strClass) {
    Set((std::string(strPage) + ".Class").c_str(), strClass);
    CInstallerDialog *pid = MakePage(strPage);
    EXPECT_NE(pid, nullptr);
    return pid;
  }
};

// An uncompressed 32-bit TGA stored from the bottom row up, as the product's logos are: the top rows of the
// picture in one colour and the rest in another, or a left and a right part when bColumns.
void WriteTwoColourTga(const std::string &strPath, INDEX iWidth, INDEX iHeight, INDEX iSplit, BOOL bColumns,
                       COLOR colFirst, COLOR colSecond) {
  std::filesystem::create_directories(std::filesystem::path(strPath).parent_path());
  std::ofstream os(strPath, std::ios::binary);
  const unsigned char aubHeader[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       UBYTE(iWidth & 0xFF), UBYTE(iWidth >> 8), UBYTE(iHeight & 0xFF),
                                       UBYTE(iHeight >> 8), 32, 8};
  os.write(reinterpret_cast<const char *>(aubHeader), sizeof(aubHeader));
  for (INDEX y = iHeight - 1; y >= 0; y--) {
    for (INDEX x = 0; x < iWidth; x++) {
      const COLOR col = (bColumns ? x : y) < iSplit ? colFirst : colSecond;
      const unsigned char aubPixel[4] = {UBYTE(col), UBYTE(col >> 8), UBYTE(col >> 16), UBYTE(col >> 24)};
      os.write(reinterpret_cast<const char *>(aubPixel), sizeof(aubPixel));
    }
  }
}

} // namespace

// The window is 500 by 375 with its frame; its client area, which the page fills, is 498 by 349. The button
// strip is the bottom 45 rows (304 to 348) with a 2-row separator at its top (304 grey, 305 white); the
// common page's header is the top 60 rows, white, with a 2-row separator at its bottom (58 grey, 59 white).
TEST_F(FramePageTest, TheCommonPageHasAWhiteHeaderAboveItsBodyAndTheButtonStrip) {
  Set("ProductName", "Kel");
  Set("DlgCommon.Title", "Install <ProductName>");
  Set("DlgCommon.Explanation", "Choose");
  CInsDlgCommon *pdc = dynamic_cast<CInsDlgCommon *>(Frame("DlgCommon", "CInsDlgCommon"));
  ASSERT_NE(pdc, nullptr);
  Settle();
  SaveScreen("FramePageTest.CommonPage");
  // The title's variables are expanded; its text is drawn in the header, left of the logo.
  ASSERT_NE(pdc->dlg_pibcTitle, nullptr);
  EXPECT_STREQ(guiControlGetCaption(pdc->dlg_pibcTitle), "Install Kel");
  EXPECT_STREQ(guiControlGetCaption(pdc->dlg_pibcExplanation), "Choose");
  EXPECT_GT(CountOtherPixels(Box2l{10, 5, 200, 30}, COL_FRAME_WHITE), 0);
  EXPECT_EQ(CountOtherPixels(Box2l{200, 5, 390, 30}, COL_FRAME_WHITE), 0);
  const COLOR colBody = guiGetColor(IDENT("Color.Back_Normal"));
  ASSERT_NE(colBody, COL_FRAME_WHITE);
  struct Case {
    INDEX x, y;
    COLOR col;
    const char *strWhat;
  };
  const Case cases[] = {
      {5, 2, COL_FRAME_WHITE, "the header's top, left of the title"},
      {5, 57, COL_FRAME_WHITE, "the header's last white row"},
      {5, 58, COL_SEPARATOR_TOP, "the header's separator, grey"},
      {250, 59, COL_FRAME_WHITE, "the header's separator, white"},
      {5, 60, colBody, "the body's first row"},
      {250, 200, colBody, "the body"},
      {5, 303, colBody, "the body's last row"},
      {5, 304, COL_SEPARATOR_TOP, "the strip's separator, grey"},
      {490, 305, COL_FRAME_WHITE, "the strip's separator, white"},
      {5, 340, colBody, "the strip left of its buttons"},
      {5, 348, colBody, "the strip's last row"},
  };
  for (const Case &c : cases) EXPECT_EQ(WindowPixel(c.x, c.y), c.col) << c.strWhat;
}

TEST_F(FramePageTest, TheLogoPageHasNoHeaderAndKeepsTheButtonStrip) {
  ASSERT_NE(Frame("DlgWelcome", "CInsDlgLogo"), nullptr);
  Settle();
  SaveScreen("FramePageTest.LogoPage");
  const COLOR colBody = guiGetColor(IDENT("Color.Back_Normal"));
  // The logo column (no image file here) shows the window's background.
  EXPECT_EQ(WindowPixel(80, 5), colBody);
  EXPECT_EQ(WindowPixel(5, 304), COL_SEPARATOR_TOP);
  EXPECT_EQ(WindowPixel(5, 305), COL_FRAME_WHITE);
  EXPECT_EQ(WindowPixel(400, 58), WindowPixel(400, 100)) << "no header separator";
}

TEST_F(FramePageTest, TheLogoPagesAreaRightOfTheLogoHasTheBackgroundItsKeyNames) {
  // A point right of the logo, below the title and clear of the explanation's (empty) text.
  const COLOR colBody = guiGetColor(IDENT("Color.Back_Normal"));
  struct Case {
    const char *strKey;
    COLOR col;
  };
  const Case cases[] = {{"", COL_FRAME_WHITE}, {"NONE", colBody}, {"none", colBody}, {"Color.Red", 0xFFFF0000}};
  INDEX iPage = 0;
  for (const Case &c : cases) {
    const std::string strPage = "L" + std::to_string(iPage++);
    Set((strPage + ".BackgroundColor").c_str(), c.strKey);
    ASSERT_NE(Frame(strPage.c_str(), "CInsDlgLogo"), nullptr) << c.strKey;
    Settle();
    if (c.strKey[0] == 0) SaveScreen("FramePageTest.LogoPage_White");
    EXPECT_EQ(WindowPixel(400, 200), c.col) << c.strKey;
    EXPECT_EQ(WindowPixel(170, 300), c.col) << c.strKey;
    // The logo column keeps the window's background.
    EXPECT_EQ(WindowPixel(80, 200), colBody) << c.strKey;
  }
}

TEST_F(FramePageTest, CheckBoxesComeFromTheChoicesAndWriteTheirValuesBack) {
  struct Case {
    const char *strWhat;
    const char *strClass;
    std::vector<std::pair<std::string, std::string>> akeys;
    INDEX ctBoxes;
  };
  std::vector<std::pair<std::string, std::string>> akeysEleven;
  for (INDEX i = 0; i < 11; i++) {
    akeysEleven.push_back({"Choice" + std::to_string(i), "Item " + std::to_string(i)});
    akeysEleven.push_back({"Value" + std::to_string(i), "0"});
  }
  const Case cases[] = {
      {"a choice without its value ends the column", "CInsDlgCheckBoxes",
       {{"Choice0", "A"}, {"Value0", "1"}, {"Choice1", "B"}, {"Choice2", "C"}, {"Value2", "1"}}, 1},
      {"at most ten", "CInsDlgCheckBoxes", akeysEleven, 10},
      {"a logo page has them too", "CInsDlgLogo", {{"Choice0", "A"}, {"Value0", "0"}, {"Choice1", "B"}, {"Value1", "1"}}, 2},
  };
  INDEX iPage = 0;
  for (const Case &c : cases) {
    const std::string strPage = "C" + std::to_string(iPage++);
    for (const auto &key : c.akeys) Set((strPage + "." + key.first).c_str(), key.second.c_str());
    CInstallerDialog *pid = Frame(strPage.c_str(), c.strClass);
    ASSERT_NE(pid, nullptr) << c.strWhat;
    CInsDlgCheckBoxes *pcb = dynamic_cast<CInsDlgCheckBoxes *>(pid);
    CInsDlgLogo *plogo = dynamic_cast<CInsDlgLogo *>(pid);
    const CStaticStackArray<IBaseControl *> &apibc = pcb != nullptr ? pcb->dlg_apibcCheckBoxes : plogo->dlg_apibcCheckBoxes;
    EXPECT_EQ(apibc.Count(), c.ctBoxes) << c.strWhat;
  }
}

TEST_F(FramePageTest, ACheckBoxStartsFromItsValueAndTheUsersChoiceIsKept) {
  // "yes" is no "1": the box starts unchecked; the captions are not expanded.
  Set("ProductName", "Kel");
  Set("Q.Choice0", "Start <ProductName>");
  Set("Q.Value0", "yes");
  Set("Q.Choice1", "Readme");
  Set("Q.Value1", "1");
  CInsDlgCheckBoxes *pcb = dynamic_cast<CInsDlgCheckBoxes *>(Frame("Q", "CInsDlgCheckBoxes"));
  ASSERT_NE(pcb, nullptr);
  ASSERT_EQ(pcb->dlg_apibcCheckBoxes.Count(), 2);
  SaveScreen("FramePageTest.CheckBoxesPage");
  IBaseControl *pibc0 = pcb->dlg_apibcCheckBoxes[0];
  EXPECT_STREQ(guiControlGetCaption(pibc0), "Start <ProductName>");
  EXPECT_EQ(guiCheckBoxGetState(pibc0), CBS_UNCHECKED);
  EXPECT_EQ(guiCheckBoxGetState(pcb->dlg_apibcCheckBoxes[1]), CBS_CHECKED);
  // The user checks and unchecks the first box.
  guiExecuteControl(guiGetControl(pibc0));
  EXPECT_EQ(Get("Q.Value0"), "1");
  guiExecuteControl(guiGetControl(pibc0));
  EXPECT_EQ(Get("Q.Value0"), "0");
  guiExecuteControl(guiGetControl(pcb->dlg_apibcCheckBoxes[1]));
  EXPECT_EQ(Get("Q.Value1"), "0");
  // Shown again (after Back), the page is built from the keys as they were left.
  pcb = dynamic_cast<CInsDlgCheckBoxes *>(Frame("Q", "CInsDlgCheckBoxes"));
  ASSERT_NE(pcb, nullptr);
  ASSERT_EQ(pcb->dlg_apibcCheckBoxes.Count(), 2);
  EXPECT_EQ(guiCheckBoxGetState(pcb->dlg_apibcCheckBoxes[0]), CBS_UNCHECKED);
  EXPECT_EQ(guiCheckBoxGetState(pcb->dlg_apibcCheckBoxes[1]), CBS_UNCHECKED);
}

// The logos are the configuration's pictures at their natural sizes: the large one (163 by 312) fills the
// logo page's left column from the top, clipped by the button strip at row 304; the small one (100 by 60) is
// the rightmost part of the common page's header, columns 398 to 497 of the 498-wide client area.
TEST_F(FramePageTest, TheLogosAreDrawnWhereTheirPagesPlaceThem) {
  constexpr COLOR COL_FRAME_RED = 0xFFFF0000, COL_BLUE = 0xFF0000FF, COL_GREEN = 0xFF00FF00, COL_YELLOW = 0xFFFFFF00;
  const std::string strPrefix = gtf_tdPrefix.Path();
  WriteTwoColourTga(strPrefix + "/Content/Installer/Large.tga", 163, 312, 100, FALSE, COL_FRAME_RED, COL_BLUE);
  WriteTwoColourTga(strPrefix + "/Content/Installer/Small.tga", 100, 60, 50, TRUE, COL_GREEN, COL_YELLOW);
  Set("LargeLogo", "Content/Installer/Large.tga,163x312");
  Set("SmallLogo", "Content/Installer/Small.tga,100x60");
  const COLOR colBody = guiGetColor(IDENT("Color.Back_Normal"));
  struct Case {
    INDEX x, y;
    COLOR col;
    const char *strWhat;
  };

  ASSERT_NE(Frame("Welcome", "CInsDlgLogo"), nullptr);
  Settle();
  SaveScreen("FramePageTest.LargeLogo");
  const Case casesLarge[] = {
      {0, 0, COL_FRAME_RED, "the logo's top-left corner"},
      {162, 0, COL_FRAME_RED, "the logo's top-right corner"},
      {80, 50, COL_FRAME_RED, "the logo's upper part"},
      {80, 99, COL_FRAME_RED, "the upper part's last row"},
      {80, 100, COL_BLUE, "the lower part's first row"},
      {0, 303, COL_BLUE, "the lowest row above the strip"},
      {162, 250, COL_BLUE, "the logo's right edge"},
      {80, 304, COL_SEPARATOR_TOP, "the strip covers the logo's last rows"},
  };
  for (const Case &c : casesLarge) EXPECT_EQ(WindowPixel(c.x, c.y), c.col) << c.strWhat;
  EXPECT_EQ(CountOtherPixels(Box2l{10, 10, 150, 90}, COL_FRAME_RED), 0);
  EXPECT_EQ(CountOtherPixels(Box2l{10, 110, 150, 300}, COL_BLUE), 0);

  ASSERT_NE(Frame("Folder", "CInsDlgCommon"), nullptr);
  Settle();
  SaveScreen("FramePageTest.SmallLogo");
  const Case casesSmall[] = {
      {398, 0, COL_GREEN, "the logo's top-left corner"},
      {447, 30, COL_GREEN, "the left part's last column"},
      {448, 30, COL_YELLOW, "the right part's first column"},
      {497, 0, COL_YELLOW, "the logo's top-right corner"},
      {397, 30, COL_FRAME_WHITE, "the header left of the logo"},
      {420, 60, colBody, "the body below the header"},
  };
  for (const Case &c : casesSmall) EXPECT_EQ(WindowPixel(c.x, c.y), c.col) << c.strWhat;
  EXPECT_EQ(CountOtherPixels(Box2l{400, 2, 446, 56}, COL_GREEN), 0);
  EXPECT_EQ(CountOtherPixels(Box2l{450, 2, 496, 56}, COL_YELLOW), 0);
}

// A logo page's explanation that runs past the check boxes' row (the finish page naming what was skipped)
// pushes the boxes down below its last line, 10 rows under it, as far as the boxes still end 10 rows above
// the button strip (row 304): a box's own row never has text drawn over it. A text cut short ends with its
// last whole line at least 10 rows above the first box. The baked normal font's lines are 14 rows apart; the
// explanation starts at row 70. Short texts leave the boxes at row 150.
TEST_F(FramePageTest, ALongExplanationPushesTheLogoPagesCheckBoxesBelowItsLastLine) {
  struct Case {
    INDEX ctLines;
    INDEX ctBoxes;
    SLONG slTop;     // the first box's top row in the window
    SLONG slTextEnd; // the bottom of the last line shown
  };
  const Case cases[] = {
      {3, 1, 150, 70 + 3 * 14},     // 70 + 42 + 10 = 122: the usual row
      {12, 1, 248, 70 + 12 * 14},   // 238 + 10
      {12, 2, 248, 238},            // the second box ends at 248 + 20 + 15 = 283, above 294
      {14, 2, 304 - 10 - 15 - 20, 70 + 12 * 14}, // 276 would end the second box at 311: 259 is the lowest that
                                                 // fits, and 12 whole lines (to 238) end 10 rows above it
      {30, 1, 304 - 10 - 15, 70 + 14 * 14},      // 279, the lowest row for one box, below 14 whole lines (to 266)
  };
  INDEX iPage = 0;
  for (const Case &c : cases) {
    const std::string strPage = "Long" + std::to_string(iPage++);
    std::string strText;
    for (INDEX i = 0; i < c.ctLines; i++) {
      strText += (i > 0 ? "\n" : "") + std::string("Skipped: Levels/Level") + std::to_string(i) + "/Level.wld";
    }
    Set((strPage + ".Explanation").c_str(), strText.c_str());
    for (INDEX i = 0; i < c.ctBoxes; i++) {
      Set((strPage + ".Choice" + std::to_string(i)).c_str(), "Show");
      Set((strPage + ".Value" + std::to_string(i)).c_str(), "0");
    }
    CInsDlgLogo *plogo = dynamic_cast<CInsDlgLogo *>(Frame(strPage.c_str(), "CInsDlgLogo"));
    ASSERT_NE(plogo, nullptr);
    Settle();
    SCOPED_TRACE(std::to_string(c.ctLines) + " lines, " + std::to_string(c.ctBoxes) + " boxes");
    SaveScreen("FramePageTest.LongExplanation" + std::to_string(c.ctLines) + "_" + std::to_string(c.ctBoxes));
    ASSERT_EQ(plogo->dlg_apibcCheckBoxes.Count(), c.ctBoxes);
    // The page fills the window's client area from its top.
    const SLONG slWindowTop = guiGetNodeScreenBox(plogo->GetHost()).y0;
    EXPECT_EQ(guiGetNodeScreenBox(plogo->dlg_apibcCheckBoxes[0]->GetNode()).y0 - slWindowTop, c.slTop);
    // Right of the boxes' caption ("Show", with the box in front of it) their rows hold only the page's white,
    // and so do the rows between the last line shown and the first box: no line is cut there.
    for (INDEX i = 0; i < c.ctBoxes; i++) {
      const SLONG slTop = c.slTop + 20 * i;
      EXPECT_EQ(CountOtherPixels(Box2l{240, slTop, 480, slTop + 15}, COL_FRAME_WHITE), 0) << "box " << i;
    }
    EXPECT_EQ(CountOtherPixels(Box2l{175, c.slTextEnd, 480, c.slTop}, COL_FRAME_WHITE), 0);
    // Every line shown is seen, none hidden under a box: the middle rows of its 14 hold the glyphs of its
    // "Levels/Level<n>/Level.wld", right of the box's caption.
    for (SLONG slLine = 70; slLine < c.slTextEnd; slLine += 14) {
      EXPECT_GT(CountOtherPixels(Box2l{240, slLine + 4, 360, slLine + 10}, COL_FRAME_WHITE), 0) << "the line at " << slLine;
    }
  }
}

// A logo page without check boxes shows a text longer than its area with a scroll bar, so that every line is
// within reach (the end page that lists every item an uninstallation left); a short text shows none.
TEST_F(FramePageTest, ALogoPagesExplanationLongerThanItsAreaScrolls) {
  struct Case {
    INDEX ctLines;
    bool bBar;
  };
  // The area runs from row 70 to 40 rows above the strip: 264 - 70 = 194 rows, 13 lines of 14.
  const Case cases[] = {{3, false}, {60, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.ctLines) + " lines");
    const std::string strPage = "Scroll" + std::to_string(c.ctLines);
    std::string strText;
    for (INDEX i = 0; i < c.ctLines; i++) {
      strText += (i > 0 ? "\n" : "") + std::string("Refusing to remove Levels/Level") + std::to_string(i);
    }
    Set((strPage + ".Explanation").c_str(), strText.c_str());
    CInsDlgLogo *plogo = dynamic_cast<CInsDlgLogo *>(Frame(strPage.c_str(), "CInsDlgLogo"));
    ASSERT_NE(plogo, nullptr);
    ASSERT_NE(plogo->dlg_pibcExplanation, nullptr);
    Settle();
    SaveScreen("FramePageTest.ScrolledExplanation" + std::to_string(c.ctLines));
    IScrollDecorator *pisd = IScrollDecorator::Find(guiGetNodeInterface(plogo->dlg_pibcExplanation->GetNode()), IDENT());
    ASSERT_NE(pisd, nullptr);
    const CScrollDecorator *psd = static_cast<CScrollDecorator *>(pisd->GetNode());
    EXPECT_EQ(psd->sd_bVerticalShown, c.bBar);
    EXPECT_FALSE(psd->sd_bHorizontalShown);
  }
}
