// Fonts baked from TrueType fonts at build time: each one loads through the resource system and draws text
// through the software renderer, lighting pixels in every glyph's image and nothing outside the text's
// measured extent.

#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/io/ZipArchive.h"
#include "core/platform/ProgramInfo.h"
#include "core/resources/MetaFileType.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/ResourceTypes.h"
#include "core/testing/TempDir.h"
#include "engine/gfx/DefaultFont.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/tests/Draw2DTestSupport.h"
#include "engine/gfx/tests/FontFileFixture.h"

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string ReadHostFile(const std::string &strPath) {
  std::ifstream strm(strPath, std::ios::binary);
  std::ostringstream strmBytes;
  strmBytes << strm.rdbuf();
  return strmBytes.str();
}

// A fresh folder as the root holding a copy of one baked font in "Data/", over the software canvas.
class BakedFontTest : public CFontFileFixture {
protected:
  // The baked font of that name, copied under the root and loaded; null when it is not there.
  Ptr<CFont> LoadBakedFont(const std::string &strName) {
    const std::string strBytes = ReadHostFile(std::string(TELMORA_BAKED_FONT_DIR) + "/" + strName + ".fnt");
    if (strBytes.empty()) return nullptr;
    fff_gr.Write("Data/" + strName + ".fnt", strBytes);
    Ptr<CResource> prs = resObtainResource(CFont::md_pdtClassType, ("Data/" + strName + ".fnt").c_str(), "");
    return dynamic_cast<CFont *>(prs.Get());
  }

  bool Lit(PIX x, PIX y) const { return !drwNearColor(Pixel(x, y), PAPER); }

};

struct Case {
  const char *strFont;
  PIX pixMinCellHeight; // the pixel height the font was baked at: its cells are at least that high
};
const Case cases[] = {{"Normal", 11}, {"Bold", 11}, {"BigBold", 16}, {"Fixed", 13}};

TEST_F(BakedFontTest, EachFontLoadsWithItsGlyphsAndTexture) {
  for (const Case &c : cases) {
    Ptr<CFont> pf = LoadBakedFont(c.strFont);
    ASSERT_NE(pf.Get(), nullptr) << c.strFont;
    // Not the default font that stands in for a font that cannot be loaded.
    EXPECT_GE(pf->fnt_pixScrCellHeight, c.pixMinCellHeight) << c.strFont;
    EXPECT_GT(pf->fnt_pixScrCellBaseLine, 0) << c.strFont;
    EXPECT_LT(pf->fnt_pixScrCellBaseLine, pf->fnt_pixScrCellHeight) << c.strFont;
    ASSERT_EQ(pf->fnt_aiCharacterLUT.Count(), 256) << c.strFont;
    ASSERT_NE(pf->fnt_ptexFont.Get(), nullptr) << c.strFont;
    EXPECT_EQ(pf->fnt_ptexFont->GetWidth(), pf->fnt_pixTexOriginalWidth) << c.strFont;
    // Every printable ASCII character has a glyph of its own, and its image lies inside its cell and the
    // texture.
    for (INDEX iCode = 33; iCode < 127; iCode++) {
      const INDEX iRecord = pf->fnt_aiCharacterLUT[iCode];
      ASSERT_GT(iRecord, 0) << c.strFont << " " << iCode;
      const CFontCharacter &fc = pf->fnt_afcFontCharacters[iRecord];
      EXPECT_GT(fc.fc_slTexCharSizeX, 0) << c.strFont << " " << iCode;
      EXPECT_GE(fc.fc_slScrCellOffsetX, 0) << c.strFont << " " << iCode;
      EXPECT_LE(fc.fc_slScrCellOffsetX + fc.fc_slTexCharSizeX, SLONG(fc.fc_ulScrCellWidth))
          << c.strFont << " " << iCode;
      EXPECT_LE(fc.fc_slScrCellOffsetY + fc.fc_slTexCharSizeY, pf->fnt_pixScrCellHeight)
          << c.strFont << " " << iCode;
      EXPECT_LE(fc.fc_slTexOffsetX + fc.fc_slTexCharSizeX, pf->fnt_ptexFont->GetWidth());
      EXPECT_LE(fc.fc_slTexOffsetY + fc.fc_slTexCharSizeY, pf->fnt_ptexFont->GetHeight());
    }
    // The fixed-width font's glyphs all advance alike.
    if (std::string(c.strFont) == "Fixed") {
      EXPECT_EQ(pf->fnt_afcFontCharacters[pf->fnt_aiCharacterLUT['i']].fc_ulScrCellWidth,
                pf->fnt_afcFontCharacters[pf->fnt_aiCharacterLUT['W']].fc_ulScrCellWidth);
    }
  }
}

TEST_F(BakedFontTest, TextLightsEveryGlyphAndStaysInsideItsExtent) {
  const char *strText = "Hg|";
  const Vector3f vOrigin{3, 2, 0};
  for (const Case &c : cases) {
    gfuSetBlendType(GFU_BT_OPAQUE);
    gfuClearDrawPort(PAPER);
    gfuSetBlendType(GFU_BT_TRANSLUCENT);
    Ptr<CFont> pf = LoadBakedFont(c.strFont);
    ASSERT_NE(pf.Get(), nullptr) << c.strFont;
    CFontInstance fi;
    fi.SetFont(pf);
    gfuSetFont(&fi);

    // The extent is the sum of the cells by the line height.
    const Vector2f vExtent = gfuGetTextExtent(strText, &fi);
    ULONG ulCells = 0;
    for (const char *pch = strText; *pch != 0; pch++)
      ulCells += fi.GetCharacter(*pch).fc_ulScrCellWidth;
    EXPECT_EQ(vExtent.x, FLOAT(ulCells)) << c.strFont;
    EXPECT_EQ(vExtent.y, FLOAT(pf->fnt_pixScrCellHeight)) << c.strFont;
    ASSERT_LE(vOrigin.x + vExtent.x, FLOAT(CANVAS_WIDTH)) << c.strFont;
    ASSERT_LE(vOrigin.y + vExtent.y, FLOAT(CANVAS_HEIGHT)) << c.strFont;

    gfuPutText(strText, vOrigin, 0xFFFFFFFF);
    const Box2l boxExtent{PIX(vOrigin.x), PIX(vOrigin.y), PIX(vOrigin.x + vExtent.x), PIX(vOrigin.y + vExtent.y)};
    EXPECT_TRUE(OnlyInside(boxExtent)) << c.strFont;

    // Each glyph lights pixels inside its image's box in its cell, and no pixel of its cell outside it.
    PIX pixCellX = PIX(vOrigin.x);
    for (const char *pch = strText; *pch != 0; pch++) {
      const CFontCharacter &fc = fi.GetCharacter(*pch);
      const PIX pixImageX0 = pixCellX + fc.fc_slScrCellOffsetX;
      const PIX pixImageY0 = PIX(vOrigin.y) + fc.fc_slScrCellOffsetY;
      INDEX ctLit = 0, ctStray = 0;
      for (PIX y = PIX(vOrigin.y); y < boxExtent.y1; y++) {
        for (PIX x = pixCellX; x < pixCellX + PIX(fc.fc_ulScrCellWidth); x++) {
          if (!Lit(x, y)) continue;
          const bool bInImage = x >= pixImageX0 && x < pixImageX0 + fc.fc_slTexCharSizeX && y >= pixImageY0 &&
                                y < pixImageY0 + fc.fc_slTexCharSizeY;
          (bInImage ? ctLit : ctStray)++;
        }
      }
      EXPECT_GT(ctLit, 0) << c.strFont << " '" << *pch << "'";
      EXPECT_EQ(ctStray, 0) << c.strFont << " '" << *pch << "'";
      pixCellX += PIX(fc.fc_ulScrCellWidth);
    }
    gfuSetFont(nullptr);
  }
}

} // namespace
