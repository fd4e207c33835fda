// Texture quality settings: the filter digits, anisotropy and LOD bias held to the API's ranges, the quality
// rows, the memory a texture takes in the API, and the two texture reports (description and statistics).

#include "core/meta/Globals.h"
#include "core/meta/ObjectCollection.h"
#include "engine/gfx/tests/TextureResourceSupport.h"

#include <string>

namespace {

// Settings are put into global variables, a texture or texApplySettings is run against them, and
// the variables, sizes or report strings that come out are compared with tables of expected
// values. The loops do not reset the globals between rows, so a row depends on its loop body
// setting each variable that matters to it. The two limits of the API are saved after the base
// fixture's SetUp and put back before its TearDown, so that the values a test writes do not
// outlive it.
class TextureSettingsTest : public CSoftwareRendererFixture {
protected:
  void SetUp() override {
    CSoftwareRendererFixture::SetUp();
    ts_iMaxAnisotropy = gfx_iMaxAnisotropy;
    ts_fLODBiasRange = gfx_fLODBiasRange;
  }
  void TearDown() override {
    gfx_iMaxAnisotropy = ts_iMaxAnisotropy;
    gfx_fLODBiasRange = ts_fLODBiasRange;
    CSoftwareRendererFixture::TearDown();
  }
  INDEX ts_iMaxAnisotropy = 1;
  FLOAT ts_fLODBiasRange = 0.0f;
};

TEST_F(TextureSettingsTest, TheFilterDigitsChooseTheFilter) {
  struct Case {
    INDEX iFiltering;
    INDEX iWrittenBack;
    GfxTexFilter eFilter;
  };
  // Each digit is held to its own range: 999 becomes 222, and 5, read as 005, becomes 012 because
  // the minification digit may not be 0 while the mip digit stops at 2. For the same reason 201
  // becomes 211. A negative number ends as 10, the lowest setting.
  const Case cases[] = {
      // Magnification 0 takes the minification's choice.
      {22, 22, GFX_BILINEAR_BILINEAR_LINEAR},
      {110, 110, GFX_NEAREST_NEAREST_NONE},
      {211, 211, GFX_BILINEAR_NEAREST_NEAREST},
      {120, 120, GFX_NEAREST_BILINEAR_NONE},
      {999, 222, GFX_BILINEAR_BILINEAR_LINEAR},
      {5, 12, GFX_NEAREST_NEAREST_LINEAR},
      {201, 211, GFX_BILINEAR_NEAREST_NEAREST},
      {-5, 10, GFX_NEAREST_NEAREST_NONE},
  };
  for (const Case &c : cases) {
    tex_iFiltering = c.iFiltering;
    EXPECT_EQ(texApplySettings(), INDEX(c.eFilter) - 200) << c.iFiltering;
    EXPECT_EQ(tex_iFiltering, c.iWrittenBack) << c.iFiltering;
    EXPECT_EQ(tex_eCurrentFilter, c.eFilter) << c.iFiltering;
  }
}

TEST_F(TextureSettingsTest, AnisotropyAndLODBiasAreHeldToTheAPIsRanges) {
  struct Case {
    INDEX iMaxAnisotropy;
    INDEX iAnisotropy;
    INDEX iExpectedAnisotropy;
    FLOAT fRange;
    FLOAT fBias;
    FLOAT fExpectedBias;
  };
  // The API's limit is itself held to 1..255 before it limits the setting: 1000 with 300 gives
  // 255, and 0 with 4 gives 1. The bias is cut to plus or minus the range, so -3 in a range of 2
  // becomes -2, 0.25 stays, and a range of 0 forces 0.
  const Case cases[] = {
      {1, 8, 1, 0.0f, 1.5f, 0.0f},      {16, 8, 8, 2.0f, 3.5f, 2.0f},   {1000, 300, 255, 2.0f, -3.0f, -2.0f},
      {16, 0, 1, 2.0f, 0.25f, 0.25f},   {0, 4, 1, 0.0f, -1.0f, 0.0f},
  };
  for (const Case &c : cases) {
    gfx_iMaxAnisotropy = c.iMaxAnisotropy;
    gfx_fLODBiasRange = c.fRange;
    tex_iAnisotropy = c.iAnisotropy;
    tex_fLODBias = c.fBias;
    // The return value is not needed here; the corrected values are written back into the
    // variables themselves.
    texApplySettings();
    EXPECT_EQ(tex_iAnisotropy, c.iExpectedAnisotropy) << c.iMaxAnisotropy << " " << c.iAnisotropy;
    EXPECT_EQ(tex_fLODBias, c.fExpectedBias) << c.fRange << " " << c.fBias;
  }
}

TEST_F(TextureSettingsTest, TheVariablesAreDeclaredForTheConsole) {
  struct Case {
    const char *strName;
    void *pAddress;
    ULONG ulFlags;
  };
  const Case cases[] = {
      {"tex_iFiltering", &tex_iFiltering, 6},         {"tex_iQuality", &tex_iQuality, 6},
      {"lmp_iMaxSize", &lmp_iMaxSize, 6},             {"lmp_bAllowAnisotropy", &lmp_bAllowAnisotropy, 6},
      {"tex_bColorizeMipmaps", &tex_bColorizeMipmaps, 2}, {"tex_fLODBias", &tex_fLODBias, 6},
  };
  for (const Case &c : cases) {
    const CMetaGlobal *pmg = mdFindGlobal(c.strName);
    // An ASSERT, because the record is dereferenced in the next lines.
    ASSERT_NE(pmg, nullptr) << c.strName;
    // The address must be that of the variable the engine reads, or a value set through the record
    // would have no effect.
    EXPECT_EQ(pmg->mg_pAddress, c.pAddress) << c.strName;
    EXPECT_EQ(pmg->mg_ulFlags, c.ulFlags) << c.strName;
  }
}

TEST_F(TextureSettingsTest, DeviceMemoryIsTheAPISizeAtTheCurrentQualityPlusTheResidentCopy) {
  struct Case {
    const char *strName;
    PIX pixSize;
    TexFormat txf;
    ULONG ulFlags;
    INDEX iQuality, iLightmapQuality;
    INDEX iExpected;
  };
  // A 16 x 16 chain has 256 + 64 + 16 + 4 + 1 = 341 pixels; an 8 x 8 chain 85.
  const Case cases[] = {
      {"32-bit with mip maps", 16, TXF_RGBA8, TXF_MIPMAPS, 0, 0, 341 * 4},
      {"and resident", 16, TXF_RGBA8, TXF_MIPMAPS | TXF_RESIDENT, 0, 0, 341 * 4 * 2},
      {"top level only", 16, TXF_RGBA8, 0, 0, 0, 256 * 4},
      {"16-bit row", 16, TXF_RGBA8, TXF_MIPMAPS, 1, 0, 341 * 2},
      // Blocks of 16 bytes: 16 + 4 + 1 + 1 + 1 of them.
      {"block row", 16, TXF_RGBA8, TXF_MIPMAPS, 3, 0, 23 * 16},
      {"lightmap row", 16, TXF_RGB5, TXF_LIGHTMAP, 1, 2, 256 * 4},
      {"resident cube map", 8, TXF_RGB8, TXF_MIPMAPS | TXF_CUBEMAP | TXF_RESIDENT, 0, 0, 85 * 4 * 6 * 2},
      {"no format", 16, TXF_NONE, TXF_MIPMAPS, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    tex_iQuality = c.iQuality;
    lmp_iQuality = c.iLightmapQuality;
    Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
    ptx->Create(c.pixSize, c.pixSize, c.txf, c.ulFlags);
    // The bit is also set directly, so the size query finds it whatever Create keeps of its flags.
    // It selects lmp_iQuality: row 2 gives 256 * 4 bytes, where tex_iQuality 1 would give 256 * 2.
    ptx->tx_ulFlags |= c.ulFlags & TXF_LIGHTMAP;
    // For the resident cube map this is 85 pixels * 4 bytes * 6 faces * 2 copies = 4080 bytes. The
    // texture has not been uploaded at this point, so the size follows from the settings and not
    // from an API object.
    EXPECT_EQ(ptx->GetDeviceMemorySize(), c.iExpected);
  }
}

TEST_F(TextureSettingsTest, TheObjectSizeCountsTheResidentCopyAndTheAPITexture) {
  Ptr<CStaticTexture> ptx = txtMakeTexture(8, 8, TXF_RGBA8, TXF_MIPMAPS);
  const SLONG slPlain = objGetMemorySize(ptx.Get());
  EXPECT_GT(slPlain, 85 * 4);
  // Locking creates the 32-bit resident copy, which adds one chain of 85 * 4 = 340 bytes.
  ptx->LockPixels(TRUE);
  EXPECT_EQ(objGetMemorySize(ptx.Get()), slPlain + 85 * 4);
  // Asking for the API object uploads the texture, so it has to come before the last measurement,
  // which then holds a second 340 bytes.
  ASSERT_NE(ptx->GetAPIObject(), 0u);
  EXPECT_EQ(objGetMemorySize(ptx.Get()), slPlain + 85 * 4 * 2);
}

TEST_F(TextureSettingsTest, TheDescriptionNamesSizeMemoryAndProperties) {
  struct Case {
    PIX pixWidth, pixHeight;
    TexFormat txf;
    ULONG ulFlags;
    const char *strPrefix;
    const char *strSuffix;
  };
  // The properties come in a fixed order: A, C, NoMips, Cube, Resident, Const. The suffix starts
  // at the unit, so a row ending in " KB)" also shows that no property follows.
  const Case cases[] = {
      {16, 16, TXF_RGBA8, TXF_MIPMAPS, "16x16 (", " KB), A"},
      {16, 8, TXF_RGB8, TXF_MIPMAPS, "16x8 (", " KB)"},
      {16, 16, TXF_RGBc, 0, "16x16 (", " KB), C, NoMips"},
      {8, 8, TXF_RGB8, TXF_CUBEMAP | TXF_RESIDENT, "8x8 (", " KB), NoMips, Cube, Resident"},
      {8, 8, TXF_RGBA4, TXF_MIPMAPS | TXF_CONSTANT, "8x8 (", " KB), A, Const"},
      {16, 16, TXF_RGBAc, TXF_CONSTANT, "16x16 (", " KB), A, C, NoMips, Const"},
  };
  for (const Case &c : cases) {
    Ptr<CStaticTexture> ptx = txtMakeTexture(c.pixWidth, c.pixHeight, c.txf, c.ulFlags);
    const std::string str = ptx->Describe().ConstData();
    SCOPED_TRACE(str);
    ASSERT_EQ(str.rfind(c.strPrefix, 0), 0u);
    // Without this check the unsigned subtraction below could wrap.
    ASSERT_GE(str.size(), strlen(c.strSuffix));
    EXPECT_EQ(str.substr(str.size() - strlen(c.strSuffix)), c.strSuffix);
    // Between them the object size in kilobytes with one decimal.
    const std::string strKB = str.substr(strlen(c.strPrefix), str.find(" KB") - strlen(c.strPrefix));
    // The point in the last place but one means exactly one decimal: in "1.4" it is at index 1 of
    // 3 characters.
    EXPECT_EQ(strKB.find('.'), strKB.size() - 2);
    // Rounding to one decimal is off by at most half a step, 0.05.
    EXPECT_NEAR(std::stod(strKB), objGetMemorySize(ptx.Get()) / 1024.0, 0.05);
  }
}

TEST_F(TextureSettingsTest, TheStatisticsRowHasItsColumnsAligned) {
  Ptr<CStaticTexture> ptx = txtMakeTexture(16, 8, TXF_RGBA8, TXF_MIPMAPS);
  const CResourceStatistics rst = ptx->GetStatistics();
  EXPECT_STREQ(rst.rst_strFileName.ConstData(), "TextureRelated.csv");
  EXPECT_STREQ(rst.rst_strHeader.ConstData(),
               "Size [KB], Width, Height,   Alpha,   Compr, MipMaps, Frames,  CubeMap,  Constant,  Resident");
  const std::string strValues = rst.rst_strValues.ConstData();
  ASSERT_GE(strValues.size(), 10u);
  // The size column is 9 characters wide. Its value depends on the object's own size, so only the
  // position of its comma is checked and the comparison starts after it.
  EXPECT_EQ(strValues.find(','), 9u);
  EXPECT_EQ(strValues.substr(10), "    16,      8,   Alpha, NoCompr,    Mips, Non-Cube, Non-Const, Non-Rsndt");

  // This texture has the opposite state in each property column, so both words of each column are
  // covered.
  Ptr<CStaticTexture> ptxOther = txtMakeTexture(4, 4, TXF_RGBc, TXF_CUBEMAP | TXF_CONSTANT | TXF_RESIDENT);
  const std::string strOther = ptxOther->GetStatistics().rst_strValues.ConstData();
  EXPECT_EQ(strOther.substr(10), "     4,      4, NoAlpha,   Compr,  NoMips,     Cube,     Const,  Rsdnt");
}

} // namespace
