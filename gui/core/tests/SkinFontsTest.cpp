#ifdef TELMORA_BAKED_FONT_DIR
#include "core/base/Exception.h"
#include "core/base/Memory.h"
#include "core/resources/MetaFileType.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/ResourceTypes.h"
#include "engine/gfx/DefaultFont.h"
#include "engine/gfx/Font.h"
#include "gui/core/GuiUtilities.h"
#include "gui/core/SkinRegistries.h"
#include "gui/core/TextAdapter.h"
#include "gui/core/tests/GuiTestSupport.h"
#include "gui/testing/GuiTestFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class SkinFontsTest : public CGuiTestFixture {
protected:
  void SetUp() override {
    CGuiTestFixture::SetUp();
    resCreateResourceTypeRegistry();
    resRegisterResourceFileType();
    fntRegisterFontType();
    std::filesystem::create_directories(gtf_tdPrefix.Path() + "/Fonts");
    std::filesystem::copy_file(std::string(TELMORA_BAKED_FONT_DIR) + "/Normal.fnt", gtf_tdPrefix.Path() + "/Fonts/Normal.fnt");
  }
  void TearDown() override {
    guiClearFonts();
    for (CResourceFile *prf : resGetFiles()) memDeleteObject(prf);
    fntUnregisterFontType();
    resDeleteResourceTypeRegistry();
    CGuiTestFixture::TearDown();
  }
};

TEST_F(SkinFontsTest, TheLatestFontOfANameWinsAndOutlivesTheSkinRegistries) {
  CFontInstance *pfiFirst = guiRegisterFont(IDENT("Font.Default_Normal"), "Fonts/Normal.fnt");
  CFontInstance *pfiSecond = guiRegisterFont(IDENT("Font.Default_Normal"), "Fonts/Normal.fnt");
  ASSERT_NE(pfiFirst, nullptr);
  EXPECT_NE(pfiFirst, pfiSecond);
  EXPECT_EQ(guiGetFont(IDENT("Font.Default_Normal")), pfiSecond);
  EXPECT_NE(pfiSecond->fi_pfFont.Get(), nullptr);
  guiClearSkinRegistries();
  EXPECT_EQ(guiGetFont(IDENT("Font.Default_Normal")), pfiSecond);

  // Measures of several lines: "&" takes no room, "&&" is one "&", a line break adds a line's height.
  const CFont *pf = pfiSecond->fi_pfFont.Get();
  const SLONG slA = SLONG(fntGetCharacter(pf, 'A').fc_ulScrCellWidth);
  const SLONG slAmp = SLONG(fntGetCharacter(pf, '&').fc_ulScrCellWidth);
  const SLONG slLine = SLONG(pf->fnt_pixScrCellHeight);
  ASSERT_GT(slA, 0);
  struct Case {
    const char *strText;
    SLONG slWidth, slHeight;
  };
  const Case acase[] = {
      {"A&&A", 2 * slA + slAmp, slLine}, {"&A", slA, slLine}, {"AA\nA", 2 * slA, 2 * slLine}, {"", 0, slLine},
  };
  for (const Case &c : acase) {
    const Vector2l v = guiGetTextExtentML(c.strText, IDENT("Font.Default_Normal"));
    EXPECT_EQ(v.x, c.slWidth) << c.strText;
    EXPECT_EQ(v.y, c.slHeight) << c.strText;
  }

  // A file that cannot be loaded passes the stock's error out and leaves no record.
  EXPECT_THROW(guiRegisterFont(IDENT("Font.Missing"), "Fonts/None.fnt"), CException);
  EXPECT_EQ(guiGetFont(IDENT("Font.Missing")), nullptr);
}

// A configuration of the user's own may lack a font file: its registration fails (whoever registered it logs
// the file), and a text in that font is then measured and laid out as nothing, with no code guard. A name that
// nothing registered stays a fault of the code; a later registration from a file that is there takes the name
// off the list.
TEST_F(SkinFontsTest, ATextInAFontWhoseFileIsMissingIsNoFaultOfTheCode) {
  CCodeGuardWatch cgw;
  EXPECT_THROW(guiRegisterFont(IDENT("Font.Lacking"), "Fonts/None.fnt"), CException);
  EXPECT_TRUE(guiIsUnreadableSkinFile(IDENT("Font.Lacking")));
  EXPECT_EQ(guiGetTextExtent("A", IDENT("Font.Lacking")).x, 0);
  CTextAdapter ta;
  ta.SetFont(IDENT("Font.Lacking"));
  ta.SetText("A");
  EXPECT_EQ(ta.GetLinesSize().x, 0);
  EXPECT_EQ(cgw.Count(), 0);

  EXPECT_EQ(guiGetTextExtent("A", IDENT("Font.NeverRegistered")).x, 0);
  EXPECT_EQ(cgw.Count(), 1);

  ASSERT_NE(guiRegisterFont(IDENT("Font.Lacking"), "Fonts/Normal.fnt"), nullptr);
  EXPECT_FALSE(guiIsUnreadableSkinFile(IDENT("Font.Lacking")));
  EXPECT_GT(guiGetTextExtent("A", IDENT("Font.Lacking")).x, 0);
}

} // namespace
#endif
