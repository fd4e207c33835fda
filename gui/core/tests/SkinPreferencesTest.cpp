#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/testing/LogWatch.h"
#include "engine/gfx/TgaFile.h"
#include "gui/core/DefaultStyle.h"
#include "gui/core/GuiBorders.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/SkinPreferences.h"
#include "gui/core/SkinRegistries.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"
#include "gui/core/tests/CoreTestHelpers.h"

#include <gtest/gtest.h>

namespace {

class SkinColorsTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    guiSetColorPreferences(memNew<CGuiColorPreferences>());
  }
};

TEST_F(SkinColorsTest, ARegistrationRenewsOnlyTheDefaultOfAKnownColour) {
  guiRegisterColor(IDENT("Color.Back_Normal"), 0xFFD4D0C8);
  EXPECT_EQ(guiGetColor(IDENT("Color.Back_Normal")), 0xFFD4D0C8u);

  // The user's saved value stays through a registration; the reset brings the new default.
  CGuiColorPreferences *pcp = guiGetColorPreferences();
  ASSERT_EQ(pcp->cp_arcolColors.Count(), 1);
  pcp->cp_arcolColors[0].rcol_colColor = 0xFF0A246A;
  guiRegisterColor(IDENT("Color.Back_Normal"), 0xFF111111);
  EXPECT_EQ(guiGetColor(IDENT("Color.Back_Normal")), 0xFF0A246Au);
  EXPECT_EQ(pcp->cp_arcolColors.Count(), 1);
  pcp->SetDefaults();
  EXPECT_EQ(guiGetColor(IDENT("Color.Back_Normal")), 0xFF111111u);

  CLogWatch lw;
  guiRegisterColor(IDENT("none color"), 0x00000000);
  EXPECT_EQ(guiGetColor(IDENT("none color")), 0x00000000u);
  EXPECT_EQ(lw.Count(CMT_WARNING, ""), 0);
  EXPECT_EQ(guiGetColor(IDENT("Color.Never")), 0xFFFF0000u);
  EXPECT_EQ(guiGetColor(IDENT("Color.Never")), 0xFFFF0000u);
  EXPECT_EQ(lw.Count(CMT_WARNING, "Color Color.Never isn't registered.\n"), 2);
}

TEST_F(SkinColorsTest, TheActiveObjectGivenAgainStaysAliveAndAnotherReplacesIt) {
  CGuiColorPreferences *pcp = guiGetColorPreferences();
  guiRegisterColor(IDENT("Color.Kept"), 0xFF123456);
  guiSetColorPreferences(pcp); // must not free the object it keeps
  EXPECT_EQ(guiGetColorPreferences(), pcp);
  EXPECT_EQ(guiGetColor(IDENT("Color.Kept")), 0xFF123456u);

  guiSetColorPreferences(memNew<CGuiColorPreferences>());
  EXPECT_EQ(guiGetColor(IDENT("Color.Kept")), 0xFFFF0000u);

  CGuiFontPreferences *pfp = static_cast<CGuiFontPreferences *>(guiCreateFontPreferences());
  guiSetFontPreferences(pfp);
  EXPECT_TRUE(guiGetHighlightAccelerators());
  EXPECT_FALSE(guiGetUnderlineAccelerators());
  guiSetUnderlineAccelerators(TRUE);
  guiSetFontPreferences(pfp);
  EXPECT_TRUE(guiGetUnderlineAccelerators());
  pfp->SetDefaults();
  EXPECT_FALSE(guiGetUnderlineAccelerators());
}

TEST_F(SkinColorsTest, WithoutActiveObjectsReadersGetDefaultsAndWritersAreReported) {
  guiSetColorPreferences(nullptr);
  guiSetFontPreferences(nullptr);
  EXPECT_EQ(guiGetColor(IDENT("Color.Back_Normal")), 0xFFFF0000u);
  EXPECT_TRUE(guiGetHighlightAccelerators());
  EXPECT_FALSE(guiGetUnderlineAccelerators());
  {
    CCodeGuardWatch cgw;
    dbgRearmCodeGuards();
    guiSetHighlightAccelerators(FALSE);
    guiSetUnderlineAccelerators(TRUE);
    EXPECT_EQ(cgw.Count(), 2);
  }
  EXPECT_TRUE(guiGetHighlightAccelerators());
  // A registration before the colour page is applied still has a home.
  guiRegisterColor(IDENT("Color.Early"), 0xFF010203);
  EXPECT_EQ(guiGetColor(IDENT("Color.Early")), 0xFF010203u);
}

class DefaultStyleTest : public SkinColorsTest {
protected:
  void SetUp() override {
    SkinColorsTest::SetUp();
    guiClearSkinRegistries();
  }
  void TearDown() override {
    guiClearSkinRegistries();
    SkinColorsTest::TearDown();
  }
};

TEST_F(DefaultStyleTest, TheStyleRegistersItsColoursValuesLinksAndBorders) {
  guiRegisterDefaultStyle();

  struct ColorCase {
    const char *strName;
    COLOR col;
  };
  // The palette by its rule (hue channels 3F 7F BF FF FF FF FF, the others 00 00 00 00 3F 7F BF), the fixed
  // hues, and the colours derived halfway to white (c + (255 - c) / 2, rounded down).
  const ColorCase accColors[] = {
      {"none color", 0x00000000},
      {"Color.Gray", 0xFF7F7F7F},
      {"Color.Red_VeryDark", 0xFF3F0000},
      {"Color.Red", 0xFFFF0000},
      {"Color.Red_VeryLight", 0xFFFFBFBF},
      {"Color.Green_MediumDark", 0xFF00BF00},
      {"Color.Blue_Light", 0xFF7F7FFF},
      {"Color.Cyan_MediumLight", 0xFF3FFFFF},
      {"Color.Magenta_Light", 0xFFFF7FFF},
      {"Color.Yellow_Dark", 0xFF7F7F00},
      {"Color.Orange", 0xFFFF7F3F},
      {"Color.Brown_MediumLight", 0xFFBF3F0F},
      {"Color.Pink_VeryLight", 0xFFF68C8C},
      {"Color.Back_Normal", 0xFFD4D0C8},
      {"TreeGrid.FocusedBackColorNoInput", 0xFFEDF0F7},         // from DC E2 F0
      {"TreeGrid.SelectedBackColorNoInput", 0xFFFFFBF0},        // from FF F7 E1
      {"TreeGrid.FocusedAndSelectedGridColorNoInput", 0xFFCAC8C5}, // from 95 92 8C
      {"Color.StatusLine_Error", 0xFFFFC0C0},
  };
  CLogWatch lw;
  for (const ColorCase &cc : accColors) EXPECT_EQ(guiGetColor(IDENT(cc.strName)), cc.col) << cc.strName;
  EXPECT_EQ(lw.Count(CMT_WARNING, "isn't registered"), 0);
  EXPECT_EQ(guiGetColorPreferences()->cp_arcolColors.Count(), 143);

  EXPECT_EQ(guiGetValue(IDENT("ActiveNormalScrollSize")), 14.0f);
  EXPECT_EQ(guiGetValue(IDENT("Value.CtrlSpliterDecorator_Size")), 3.0f);
  EXPECT_EQ(guiGetControlLink(IDENT("DOUBLE")), IDENT("Control.TextBox_Naked_SL_VC"));
  EXPECT_EQ(guiGetControlLink(IDENT("*")), IDENT("Control.MetaPointer"));
  EXPECT_EQ(guiGetControlLink(IDENT("CText")), IDENT("Control.Text"));
  EXPECT_TRUE(guiGetControlLink(IDENT("CFont")).IsEmpty());

  struct WidthCase {
    const char *strName;
    SLONG asl[4];
  };
  const WidthCase awc[] = {
      {"TabItemActiveBorder", {1, 0, 1, 1}}, {"3DInLightBorder", {2, 2, 2, 2}}, {"StatusBarBorder", {0, 1, 0, 0}},
      {"PanelBorder", {3, 3, 3, 3}},         {"NoBorder", {0, 0, 0, 0}},
  };
  for (const WidthCase &wc : awc) {
    SLONG asl[4];
    guiGetBorderStyleWidths(IDENT(wc.strName), asl);
    for (INDEX i = 0; i < 4; i++) EXPECT_EQ(asl[i], wc.asl[i]) << wc.strName << " side " << i;
    EXPECT_EQ(guiGetBorderStyle(IDENT(wc.strName))->bs_idName, IDENT(wc.strName));
  }
  SLONG asl[4];
  guiGetBorderWidths(asl, guiGetBorder(IDENT("Border.LayoutTest")));
  for (SLONG sl : asl) EXPECT_EQ(sl, 1);
  EXPECT_EQ(guiGetBorder(IDENT("Border.LayoutTest"))->gb_acolY1[0], 0xFF2D2D2Du);

  // A second start: the line border keeps its single lines; a customised base colour moves its derived one.
  CGuiColorPreferences *pcp = guiGetColorPreferences();
  for (INDEX i = 0; i < pcp->cp_arcolColors.Count(); i++) {
    if (pcp->cp_arcolColors[i].rcol_idColor == IDENT("TreeGrid.SelectedBackColor"))
      pcp->cp_arcolColors[i].rcol_colColor = 0xFF000000;
  }
  guiClearSkinRegistries();
  guiRegisterDefaultStyle();
  guiGetBorderWidths(asl, guiGetBorder(IDENT("Border.LayoutTest")));
  for (SLONG sl : asl) EXPECT_EQ(sl, 1);
  EXPECT_EQ(guiGetColor(IDENT("TreeGrid.SelectedBackColor")), 0xFF000000u);
  // The derived colour gets the new default; its current value, which the user may have set, stays.
  const RegisteredColor *prc = nullptr;
  for (INDEX i = 0; i < pcp->cp_arcolColors.Count(); i++) {
    if (pcp->cp_arcolColors[i].rcol_idColor == IDENT("TreeGrid.SelectedBackColorNoInput")) prc = &pcp->cp_arcolColors[i];
  }
  ASSERT_NE(prc, nullptr);
  EXPECT_EQ(prc->rcol_colDefault, 0xFF7F7F7Fu);
  EXPECT_EQ(prc->rcol_colColor, 0xFFFFFBF0u);
  EXPECT_EQ(guiGetColorPreferences()->cp_arcolColors.Count(), 143);
}

// Without the style's images, a start tells of each missing image once: the cursors, all cut from one sheet, are
// one error that names it rather than a failed read and two warnings for each cursor. Asking for a cursor then
// keeps the system's cursor and is no fault of the code; a cursor that nothing registered still is one.
TEST_F(DefaultStyleTest, AMissingCursorSheetIsOneErrorThatNamesIt) {
  dbgRearmCodeGuards();
  CLogWatch lw;
  guiRegisterDefaultCursors();
  EXPECT_EQ(lw.Count(CMT_WARNING, ""), 0);
  EXPECT_EQ(lw.Count(CMT_ERROR, ""), 1);
  EXPECT_EQ(lw.Count(CMT_ERROR, "Missing cursor image '" GUI_DEFAULT_CURSOR_SHEET "'\n"), 1);
  EXPECT_EQ(guiFindCursor(IDENT("Cursor.Arrow")), nullptr);
  guiSetCursor(IDENT("Cursor.Arrow"));
  guiSetCursor(IDENT());
  EXPECT_EQ(lw.CountContaining("Code guard"), 0);
  guiSetCursor(IDENT("Cursor.NoSuchCursor"));
  EXPECT_EQ(lw.CountContaining("Code guard"), 1);
}

} // namespace

#ifdef TELMORA_GUI_SKIN_DIR
#include <filesystem>

namespace {

// The images that tools/GuiSkinImages draws fit the style's tables: every cursor cuts from the sheet without a
// warning, and the icon sheet and the pattern have the sizes that the icon boxes assume.
TEST_F(DefaultStyleTest, TheDrawnImagesFitTheStylesCursorsAndIcons) {
  const std::string strSource = std::string(TELMORA_GUI_SKIN_DIR) + "/Content";
  std::filesystem::copy(strSource, gtf_tdPrefix.Path() + "/Content", std::filesystem::copy_options::recursive);
  StartCanvas(16, 16, 0xFF000000);
  CLogWatch lw;
  guiRegisterDefaultCursors();
  EXPECT_EQ(lw.Count(CMT_WARNING, ""), 0);
  for (const char *strCursor : {"Cursor.Arrow", "Cursor.Wait", "Cursor.Hand", "Cursor.DragMove"}) {
    EXPECT_NE(guiFindCursor(IDENT(strCursor)), nullptr) << strCursor;
  }
  struct Case {
    const char *strFile;
    PIX pixWidth, pixHeight;
  };
  const Case acase[] = {{GUI_DEFAULT_CURSOR_SHEET, 416, 32}, {GUI_DEFAULT_ICON_SHEET, 128, 128}, {GUI_DEFAULT_PATTERN, 16, 16}};
  for (const Case &c : acase) {
    PIX pixWidth = 0, pixHeight = 0;
    BOOL bAlpha = FALSE;
    COLOR *pcol = texLoadTGA(CString(c.strFile), pixWidth, pixHeight, bAlpha);
    EXPECT_EQ(pixWidth, c.pixWidth) << c.strFile;
    EXPECT_EQ(pixHeight, c.pixHeight) << c.strFile;
    EXPECT_TRUE(bAlpha) << c.strFile;
    memHeapFree(pcol);
  }
  EXPECT_TRUE(std::filesystem::exists(gtf_tdPrefix.Path() + "/" GUI_DEFAULT_FILE_ICONS));
}

} // namespace
#endif
