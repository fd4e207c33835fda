// The built-in default font: its metrics, the glyph records and their band layout, the lookup table, the
// glyph texture, text extents measured in it, and the "Font" service that makes it the replacement of fonts
// that cannot be loaded.

#include "core/meta/Service.h"
#include "core/resources/ResourceReplacement.h"
#include "core/resources/ResourceTypes.h"
#include "engine/gfx/DefaultFont.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/tests/Draw2DTestSupport.h"

#include <cmath>
#include <string>

namespace {

class DefaultFontTest : public ::testing::Test {
protected:
  void SetUp() override {
    drwRegisterMetadata();
    dft_pf = fntCreateDefaultFont();
    dft_fi.SetFont(dft_pf);
  }
  void TearDown() override {
    gfuSetFont(nullptr);
    gfuReleaseStandInFont();
  }

  Ptr<CFont> dft_pf;
  CFontInstance dft_fi;
};

TEST_F(DefaultFontTest, MetricsAndTexture) {
  EXPECT_EQ(dft_pf->fnt_pixScrCellBaseLine, 7);
  EXPECT_EQ(dft_pf->fnt_pixScrCellFixWidth, 5);
  EXPECT_EQ(dft_pf->fnt_pixScrCellHeight, 9);
  EXPECT_EQ(dft_pf->fnt_pixTexOriginalWidth, 128);
  EXPECT_EQ(dft_pf->fnt_pefEdit, nullptr);
  EXPECT_FALSE(dft_pf->IsInFile());
  EXPECT_TRUE(dft_pf->GetName().IsEmpty());
  CTexture *ptx = dft_pf->fnt_ptexFont;
  ASSERT_NE(ptx, nullptr);
  EXPECT_EQ(ptx->GetWidth(), 128);
  EXPECT_EQ(ptx->GetHeight(), 32);
  EXPECT_EQ(ptx->GetFormat(), TXF_A8);
  EXPECT_TRUE(ptx->IsConstant());
  EXPECT_EQ(dft_fi.GetFixedWidth(), 5);
}

TEST_F(DefaultFontTest, TellingGlyphRecords) {
  struct Case {
    INDEX iRecord;
    SLONG slTexX, slTexY, slWidth, slOffsetX;
    SBYTE sbTexIndex;
  };
  const Case cases[] = {
      {0, 0, 0, 3, 1, 0},    {1, 3, 0, 1, 0, 0},   {2, 4, 0, 1, 2, 0},     {3, 5, 0, 3, 1, 0},
      {4, 8, 0, 5, 0, 0},    {8, 28, 0, 1, 2, 0},  {33, 119, 0, 5, 0, 0},  {34, 0, 9, 5, 0, 0},
      {62, 123, 9, 3, 1, 0}, {63, 0, 18, 5, 0, 0}, {93, 123, 18, 1, 2, 0}, {94, 124, 18, 3, 1, 0},
      {95, 0, 0, 5, 0, -1},
  };
  ASSERT_EQ(dft_pf->fnt_afcFontCharacters.Count(), 96);
  for (const Case &c : cases) {
    const CFontCharacter &fc = dft_pf->fnt_afcFontCharacters[c.iRecord];
    EXPECT_EQ(fc.fc_slTexOffsetX, c.slTexX) << c.iRecord;
    EXPECT_EQ(fc.fc_slTexOffsetY, c.slTexY) << c.iRecord;
    EXPECT_EQ(fc.fc_slTexCharSizeX, c.slWidth) << c.iRecord;
    EXPECT_EQ(fc.fc_slScrCellOffsetX, c.slOffsetX) << c.iRecord;
    EXPECT_EQ(fc.fc_sbTexIndex, c.sbTexIndex) << c.iRecord;
  }
}

TEST_F(DefaultFontTest, EveryRecordFollowsTheCellAndBandRules) {
  const CStaticStackArray<CFontCharacter> &afc = dft_pf->fnt_afcFontCharacters;
  for (INDEX i = 0; i < 95; i++) {
    const CFontCharacter &fc = afc[i];
    EXPECT_EQ(fc.fc_slTexCharSizeY, 9) << i;
    EXPECT_EQ(fc.fc_slScrCellOffsetY, 0) << i;
    EXPECT_EQ(fc.fc_ulScrCellWidth, 5u) << i;
    EXPECT_EQ(fc.fc_sbTexIndex, 0) << i;
    EXPECT_GE(fc.fc_slTexCharSizeX, 1) << i;
    EXPECT_LE(fc.fc_slTexCharSizeX, 5) << i;
    // Centred in the cell; the space keeps its column at the left.
    const SLONG slWidth = fc.fc_slTexCharSizeX;
    const SLONG slOffset = i == 1 || slWidth >= 4 ? 0 : (slWidth >= 2 ? 1 : 2);
    EXPECT_EQ(fc.fc_slScrCellOffsetX, slOffset) << i;
    // Within a band each image starts where the previous one ends, and stays inside the texture.
    const bool bBandStart = i == 0 || i == 34 || i == 63;
    const SLONG slBandY = i < 34 ? 0 : (i < 63 ? 9 : 18);
    EXPECT_EQ(fc.fc_slTexOffsetY, slBandY) << i;
    if (!bBandStart) {
      EXPECT_EQ(fc.fc_slTexOffsetX, afc[i - 1].fc_slTexOffsetX + afc[i - 1].fc_slTexCharSizeX) << i;
    }
    EXPECT_LE(fc.fc_slTexOffsetX + fc.fc_slTexCharSizeX, 128) << i;
  }
}

TEST_F(DefaultFontTest, LookupTableMapsPrintableCodesAndGivesTheBoxForTheRest) {
  ASSERT_EQ(dft_pf->fnt_aiCharacterLUT.Count(), 127);
  for (INDEX iCode = 0; iCode < 127; iCode++) {
    const INDEX iExpected = iCode >= 32 && iCode <= 125 ? iCode - 31 : 0;
    EXPECT_EQ(dft_pf->fnt_aiCharacterLUT[iCode], iExpected) << iCode;
  }
  // Beyond the table: the default glyph.
  const CFontCharacter &fcBox = dft_pf->fnt_afcFontCharacters[0];
  for (INDEX iCode : {126, 127, 200, 0x263A}) {
    EXPECT_EQ(&dft_fi.GetCharacter(iCode), &fcBox) << iCode;
  }
  EXPECT_EQ(&dft_fi.GetCharacter('A'), &dft_pf->fnt_afcFontCharacters[34]);
  EXPECT_EQ(&dft_fi.GetCharacter('}'), &dft_pf->fnt_afcFontCharacters[94]);
}

TEST_F(DefaultFontTest, GlyphImageIsWhiteWithTheShapesInAlpha) {
  CTexture *ptx = dft_pf->fnt_ptexFont;
  const COLOR *pcol = ptx->LockPixels(TRUE);
  ASSERT_NE(pcol, nullptr);
  auto Alpha = [pcol](PIX x, PIX y) { return (pcol[y * 128 + x] >> 24) & 0xFF; };
  // The default glyph: a box outline in columns 0-2, rows 1-6.
  const char *const astrBox[9] = {"...", "###", "#.#", "#.#", "#.#", "#.#", "###", "...", "..."};
  for (PIX y = 0; y < 9; y++) {
    for (PIX x = 0; x < 3; x++) {
      EXPECT_EQ(Alpha(x, y), astrBox[y][x] == '#' ? 255u : 0u) << x << "," << y;
    }
  }
  // The space is blank, and so are rows 27 to 31.
  for (PIX y = 0; y < 9; y++)
    EXPECT_EQ(Alpha(3, y), 0u);
  for (PIX y = 27; y < 32; y++) {
    for (PIX x = 0; x < 128; x++)
      EXPECT_EQ(Alpha(x, y), 0u) << x << "," << y;
  }
}

TEST_F(DefaultFontTest, EveryCallBuildsANewFont) {
  Ptr<CFont> pfOther = fntCreateDefaultFont();
  EXPECT_NE(pfOther.Get(), dft_pf.Get());
  EXPECT_NE(pfOther->fnt_ptexFont.Get(), dft_pf->fnt_ptexFont.Get());
}

// Extents worked out from the cell width 5, the cell height 9 and the rules of measuring.
TEST_F(DefaultFontTest, TextExtents) {
  struct Case {
    const char *strText;
    ULONG ulFlags;
    SLONG slTracking;
    FLOAT fScale, fAspect, fLineSpacing, fShadowX, fShadowY;
    FLOAT fWidth, fHeight;
  };
  const Case cases[] = {
      {"Hi", 0, 0, 1, 1, 0, 0, 0, 10, 9},
      {"A\nB", 0, 0, 1, 1, 0, 0, 0, 5, 18},
      {"A\n", 0, 0, 1, 1, 0, 0, 0, 5, 9},               // a closing line feed opens no line
      {"AB\nCDE", 0, 0, 1, 1, 0, 0, 0, 15, 18},         // the widest line counts
      {"AB", 0, 2, 1, 1, 0, 0, 0, 12, 9},               // one gap of tracking
      {"AB\nC", 0, 1, 1, 1, 0, 0, 0, 12, 18},           // the closed line's count includes its line feed
      {"Hi", FNT_BOLD, 0, 1, 1, 0, 0, 0, 12, 9},        // 0.2 x 5 more per character
      {"Hi", FNT_ITALIC, 0, 1, 1, 0, 0, 0, 11, 9},      // 0.2 x 5 once
      {"Hi", FNT_FIXED_WIDTH, 0, 1, 1, 0, 0, 0, 10, 9}, // measured in cells all the same
      {"Hi", 0, 0, 2, 1, 0, 0, 0, 20, 18},
      {"Hi", 0, 0, 1, 2, 0, 0, 0, 20, 18},  // the aspect stretches the height too
      {"A\nB", 0, 0, 1, 1, 3, 0, 0, 5, 21}, // line spacing in pixels between lines
      {"Hi", 0, 0, 1, 1, 0, 2, 3, 12, 12},
      {"\xC3\x88", 0, 0, 1, 1, 0, 0, 0, 5, 9}, // a code beyond the table measures as the box
      {"~", 0, 0, 1, 1, 0, 0, 0, 5, 9},
      {"", 0, 3, 1, 1, 0, 0, 0, 0, 9}, // no characters, so no tracking either
  };
  for (const Case &c : cases) {
    CFontInstance fi;
    fi.SetFont(dft_pf);
    fi.fi_ulFlags = c.ulFlags;
    fi.fi_slTracking = c.slTracking;
    fi.fi_fScale = c.fScale;
    fi.fi_fAspect = c.fAspect;
    fi.fi_fLineSpacing = c.fLineSpacing;
    fi.fi_fShadowFactorX = c.fShadowX;
    fi.fi_fShadowFactorY = c.fShadowY;
    const Vector2f v = gfuGetTextExtent(c.strText, &fi);
    EXPECT_NEAR(v.x, c.fWidth, 1e-4f) << c.strText << " flags " << c.ulFlags;
    EXPECT_NEAR(v.y, c.fHeight, 1e-4f) << c.strText << " flags " << c.ulFlags;
    EXPECT_EQ(gfuGetTextWidth(c.strText, &fi), v.x);
    EXPECT_EQ(gfuGetTextHeight(c.strText, &fi), v.y);
  }
}

TEST_F(DefaultFontTest, ExtentWithoutTextOrInstanceIsZero) {
  EXPECT_EQ(gfuGetTextExtent(nullptr, &dft_fi), (Vector2f{0, 0}));
  gfuSetFont(nullptr);
  EXPECT_EQ(gfuGetTextExtent("Hi", nullptr), (Vector2f{0, 0}));
  const CFontInstance fiNoFont;
  EXPECT_EQ(gfuGetTextExtent("Hi", &fiNoFont), (Vector2f{0, 0}));
  // Null measures in the current instance.
  gfuSetFont(&dft_fi);
  EXPECT_EQ(gfuGetTextExtent("Hi", nullptr), (Vector2f{10, 9}));
}

TEST_F(DefaultFontTest, FontWithoutGlyphRecordsIsMeasuredInTheDefaultFont) {
  Ptr<CFont> pfEmpty = memNew<CFont>();
  CFontInstance fi;
  fi.SetFont(pfEmpty);
  EXPECT_EQ(gfuGetTextExtent("Hi\nyou", &fi), (Vector2f{15, 18}));
  fi.fi_ulFlags = FNT_BOLD;
  EXPECT_EQ(gfuGetTextExtent("Hi", &fi), (Vector2f{12, 9}));
}

// The service's start and stop, with the resource-type registry that the resource services keep.
class DefaultFontServiceTest : public ::testing::Test {
protected:
  void SetUp() override {
    drwRegisterMetadata();
    resCreateResourceTypeRegistry();
  }
  void TearDown() override { resDeleteResourceTypeRegistry(); }

  static bool ReplacementIsDefaultFont() {
    CResource *prs = resCreateReplacement(IDENT("CFont"));
    if (prs == nullptr) return false;
    Ptr<CResource> pHolder = prs;
    CFont *pf = dynamic_cast<CFont *>(prs);
    return pf != nullptr && pf->fnt_afcFontCharacters.Count() == 96 && pf->fnt_pixScrCellHeight == 9;
  }
};

TEST_F(DefaultFontServiceTest, StartRegistersTheTypeAndTheReplacementAndStopTakesThemAway) {
  EXPECT_FALSE(ReplacementIsDefaultFont());
  fntRegisterFontType();
  CResourceTypeInfo rti;
  ASSERT_TRUE(resGetResourceTypeInfo("CFont", rti, FALSE));
  EXPECT_STREQ(rti.rti_strGroup.ConstData(), "Font");
  EXPECT_STREQ(rti.rti_strMask.ConstData(), "*.fnt");
  EXPECT_STREQ(rti.rti_strClasses.ConstData(), "CFont");
  EXPECT_STREQ(rti.rti_strSingular.ConstData(), "Font");
  EXPECT_TRUE(ReplacementIsDefaultFont());

  fntUnregisterFontType();
  EXPECT_FALSE(resGetResourceTypeInfo("CFont", rti, FALSE));
  EXPECT_FALSE(ReplacementIsDefaultFont());
}

TEST_F(DefaultFontServiceTest, ServiceIsDeclaredInTheApplicationGroup) {
  CService *psvc = svcFindService(IDENT("Service.Font"));
  ASSERT_NE(psvc, nullptr);
  EXPECT_EQ(psvc->svc_idGroup, IDENT("Group.Application"));
  EXPECT_EQ(psvc->svc_iRunLevel, 11);
  EXPECT_EQ(psvc->svc_iPriority, 100);
  EXPECT_EQ(psvc->svc_sstType, SST_AUTOMATIC);
  EXPECT_EQ(psvc->svc_pfStart, &fntRegisterFontType);
  EXPECT_EQ(psvc->svc_pfStop, &fntUnregisterFontType);
}

} // namespace
