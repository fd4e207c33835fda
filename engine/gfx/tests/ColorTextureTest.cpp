// Colour textures (a source texture put through colour correction, recomputed lazily) and movie textures
// (two API textures in the YUV format).

#include "engine/gfx/ColorFunctions.h"
#include "engine/gfx/ColorTexture.h"
#include "engine/gfx/MipMaps.h"
#include "engine/gfx/MovieTexture.h"
#include "engine/gfx/tests/TextureResourceSupport.h"

#include <cstring>

namespace {

// Holds two builders that leave the colour texture uncomputed, so a test can still change settings
// before the first lock or API request does the work.
class ColorTextureTest : public CSoftwareRendererFixture {
protected:
  // A 4 x 4 source whose red channel runs through the given values (green and blue 0, opaque).
  static Ptr<CStaticTexture> RedSource(const std::vector<UBYTE> &aubReds, TexFormat txf = TXF_RGBA8) {
    // Texels without a given value stay opaque black, and values past the sixteenth are dropped
    // because the image has only 16 texels.
    std::vector<COLOR> acol(16, 0xFF000000);
    // Red sits in bits 16 to 23: a value of 100 turns 0xFF000000 into 0xFF640000.
    for (size_t i = 0; i < aubReds.size() && i < 16; i++) acol[i] |= COLOR(aubReds[i]) << 16;
    Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
    // Create has to come first: SetPixels gets a bare pointer, so the size set here decides how
    // many colours are read from it.
    ptx->Create(4, 4, txf, TXF_MIPMAPS);
    ptx->SetPixels(acol.data());
    return ptx;
  }
  static Ptr<CColorTexture> ColorTextureOf(CTexture *ptxSource) {
    Ptr<CColorTexture> ptxc = memNew<CColorTexture>();
    ptxc->txc_ptxTexture = ptxSource;
    // A plain assignment to the member notifies nobody, so the change is announced by hand. The
    // address passed tells which member changed: the source leads to TXC_SOURCE_CHANGED, a setting
    // to TXC_SETTINGS_CHANGED.
    ptxc->OnMemberChanged(&ptxc->txc_ptxTexture);
    return ptxc;
  }
};

TEST_F(ColorTextureTest, DefaultSettingsCopyTheTopLevelAndRebuildTheMipMaps) {
  Ptr<CStaticTexture> ptxSource = txtMakeTexture(8, 4, TXF_RGBA8, TXF_MIPMAPS);
  Ptr<CColorTexture> ptxc = ColorTextureOf(ptxSource.Get());
  EXPECT_EQ(ptxc->txc_iUpdateState, TXC_SOURCE_CHANGED);
  // The lock is what triggers the computation; until then the texture is only marked.
  const COLOR *pcol = ptxc->LockPixels(TRUE);
  ASSERT_NE(pcol, nullptr);
  EXPECT_EQ(ptxc->txc_iUpdateState, TXC_UP_TO_DATE);
  EXPECT_EQ(ptxc->GetWidth(), 8);
  EXPECT_EQ(ptxc->GetHeight(), 4);
  EXPECT_EQ(ptxc->GetFormat(), TXF_RGBA8);
  EXPECT_NE(ptxc->GetFlags() & TXF_MODIFIED, 0u);
  EXPECT_EQ(ptxc->tx_aubContent.Count(), 0);
  const std::vector<COLOR> acol = txtPattern(8, 4);
  EXPECT_EQ(std::memcmp(pcol, acol.data(), 32 * sizeof(COLOR)), 0);
  // The whole chain of an 8 x 4 image: 32 + 8 + 2 + 1 = 43 colours.
  std::vector<COLOR> acolChain(43);
  std::memcpy(acolChain.data(), acol.data(), 32 * sizeof(COLOR));
  // The expected smaller levels are built from the top level alone, in place behind it, so the
  // comparison below covers the mip maps as well as the copied pixels.
  texMakeMipMaps(acolChain.data(), 8, 4, FALSE);
  EXPECT_EQ(std::memcmp(pcol, acolChain.data(), 43 * sizeof(COLOR)), 0);
  // Recomputed, it was uploaded from its resident copy.
  ASSERT_NE(ptxc->tx_ulAPIObject, 0u);
  EXPECT_EQ(TexturePixel(ptxc->tx_ulAPIObject, 3, 2), acol[2 * 8 + 3]);
}

TEST_F(ColorTextureTest, RampsMapTheChannelsAsTheGammaRampDoes) {
  struct Case {
    const char *strName;
    INDEX iLevels;
    FLOAT fRedBias;
    std::vector<UBYTE> aubReds;
    std::vector<UBYTE> aubExpected;
  };
  const Case cases[] = {
      // Two levels: 0-63 to 0, 64-191 to 128, 192-255 to 255.
      {"two levels", 2, 1.0f, {0, 63, 64, 128, 191, 192, 255}, {0, 0, 128, 128, 128, 255, 255}},
      // Doubled red: 100 becomes 200, everything from 128 on saturates; 127 gives 254.
      {"red bias 2", 256, 2.0f, {0, 100, 127, 128, 200, 255}, {0, 200, 254, 255, 255, 255}},
      {"red bias 0", 256, 0.0f, {0, 100, 255}, {0, 0, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    Ptr<CStaticTexture> ptxSource = RedSource(c.aubReds);
    Ptr<CColorTexture> ptxc = ColorTextureOf(ptxSource.Get());
    // No OnMemberChanged is needed for these two: the texture is still marked from getting its
    // source, so the first lock computes with whatever the settings hold by then.
    ptxc->txc_iLevels = c.iLevels;
    ptxc->txc_fRedBias = c.fRedBias;
    const COLOR *pcol = ptxc->LockPixels(TRUE);
    ASSERT_NE(pcol, nullptr);
    for (size_t i = 0; i < c.aubReds.size(); i++) {
      EXPECT_EQ((pcol[i] >> 16) & 0xFF, c.aubExpected[i]) << "red " << INDEX(c.aubReds[i]);
      // Alpha has to stay 255 even where red saturates or drops to 0.
      EXPECT_EQ(pcol[i] >> 24, 0xFFu);
    }
  }
}

TEST_F(ColorTextureTest, HueAndSaturationGoThroughTheColourHelper) {
  Ptr<CStaticTexture> ptxSource = txtMakeTexture(4, 4, TXF_RGBA8, 0);
  Ptr<CColorTexture> ptxc = ColorTextureOf(ptxSource.Get());
  ptxc->txc_fSaturation = 0.0f;
  const COLOR *pcol = ptxc->LockPixels(TRUE);
  ASSERT_NE(pcol, nullptr);
  // No saturation left: grey.
  for (INDEX i = 0; i < 16; i++) {
    // Red equal to green here and green equal to blue below make all three equal; the grey value
    // itself is left open.
    EXPECT_EQ((pcol[i] >> 16) & 0xFF, (pcol[i] >> 8) & 0xFF) << i;
    EXPECT_EQ((pcol[i] >> 8) & 0xFF, pcol[i] & 0xFF) << i;
  }
}

TEST_F(ColorTextureTest, EditedSettingsAreHeldToTheirRangesAndMarkTheTexture) {
  Ptr<CColorTexture> ptxc = memNew<CColorTexture>();
  struct Case {
    const char *strName;
    // Lambdas without captures convert to plain function pointers, so each one gets the texture as
    // its argument.
    void (*pfSet)(CColorTexture &);
    void (*pfCheck)(const CColorTexture &);
  };
  // Hue wraps round at 256, so 300 becomes 300 - 256 = 44. The other settings stop at the nearer
  // end of their range, as with levels, where 1 is raised to 2.
  const Case cases[] = {
      {"saturation", [](CColorTexture &t) { t.txc_fSaturation = 20.0f; },
       [](const CColorTexture &t) { EXPECT_EQ(t.txc_fSaturation, 10.0f); }},
      {"levels", [](CColorTexture &t) { t.txc_iLevels = 1; },
       [](const CColorTexture &t) { EXPECT_EQ(t.txc_iLevels, 2); }},
      {"hue", [](CColorTexture &t) { t.txc_iHueShift = 300; },
       [](const CColorTexture &t) { EXPECT_EQ(t.txc_iHueShift, 44); }},
      {"brightness", [](CColorTexture &t) { t.txc_fBrightness = -3.0f; },
       [](const CColorTexture &t) { EXPECT_EQ(t.txc_fBrightness, -1.0f); }},
      {"contrast", [](CColorTexture &t) { t.txc_fContrast = 0.0f; },
       [](const CColorTexture &t) { EXPECT_EQ(t.txc_fContrast, 0.1f); }},
      {"gamma", [](CColorTexture &t) { t.txc_fGamma = 11.0f; },
       [](const CColorTexture &t) { EXPECT_EQ(t.txc_fGamma, 10.0f); }},
      {"bias", [](CColorTexture &t) { t.txc_fBlueBias = -1.0f; },
       [](const CColorTexture &t) { EXPECT_EQ(t.txc_fBlueBias, 0.0f); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    // Put back for each case, so that the mark checked below comes from this change and not from
    // the one before.
    ptxc->txc_iUpdateState = TXC_UP_TO_DATE;
    c.pfSet(*ptxc);
    // The saturation's address is passed whichever setting was edited: a notice about one setting
    // brings the others into range too.
    ptxc->OnMemberChanged(&ptxc->txc_fSaturation);
    c.pfCheck(*ptxc);
    EXPECT_EQ(ptxc->txc_iUpdateState, TXC_SETTINGS_CHANGED);
  }
  ptxc->OnMemberChanged(&ptxc->txc_ptxTexture);
  EXPECT_EQ(ptxc->txc_iUpdateState, TXC_SOURCE_CHANGED);
  // Without a source nothing is computed.
  EXPECT_EQ(ptxc->LockPixels(TRUE), nullptr);
  // A lock that could not compute leaves the mark in place, so the work is still due once a source
  // is set.
  EXPECT_EQ(ptxc->txc_iUpdateState, TXC_SOURCE_CHANGED);
}

TEST_F(ColorTextureTest, ACompressedSourceGivesAPlainFormat) {
  struct Case {
    TexFormat txfSource;
    TexFormat txfExpected;
  };
  // The three compressed formats each get a plain counterpart; TXF_LA8 is already plain and shows
  // that such a format is kept.
  const Case cases[] = {{TXF_RGBc, TXF_RGB5}, {TXF_RGBcA, TXF_RGBA4}, {TXF_RGBAc, TXF_RGBA8}, {TXF_LA8, TXF_LA8}};
  for (const Case &c : cases) {
    Ptr<CStaticTexture> ptxSource = RedSource({1, 2, 3}, c.txfSource);
    Ptr<CColorTexture> ptxc = ColorTextureOf(ptxSource.Get());
    // Called for its effect: the request computes the texture, and only then is its format the one
    // to check.
    ptxc->GetAPIObject();
    EXPECT_EQ(ptxc->GetFormat(), c.txfExpected) << c.txfSource;
  }
}

TEST_F(ColorTextureTest, ASettingChangeRecomputesAtTheNextUse) {
  Ptr<CStaticTexture> ptxSource = RedSource({100});
  Ptr<CColorTexture> ptxc = ColorTextureOf(ptxSource.Get());
  const ULONG ulHandle = ptxc->GetAPIObject();
  ASSERT_NE(ulHandle, 0u);
  EXPECT_EQ((TexturePixel(ulHandle, 0, 0) >> 16) & 0xFF, 100u);
  ptxc->txc_fRedBias = 2.0f;
  ptxc->OnMemberChanged(&ptxc->txc_fRedBias);
  // Marked only: the API texture still shows the old pixels.
  EXPECT_EQ((TexturePixel(ulHandle, 0, 0) >> 16) & 0xFF, 100u);
  // This request does the recomputing, so it has to come before the next pixel check. The handle
  // stays the same, so users of the old one see the new pixels: 100 x 2 = 200.
  EXPECT_EQ(ptxc->GetAPIObject(), ulHandle);
  EXPECT_EQ((TexturePixel(ulHandle, 0, 0) >> 16) & 0xFF, 200u);
}

TEST_F(ColorTextureTest, ASourceThatChangedItsSizeIsTakenAnew) {
  Ptr<CStaticTexture> ptxSource = RedSource({10});
  Ptr<CColorTexture> ptxc = ColorTextureOf(ptxSource.Get());
  // Brings the texture up to date at 4 x 4, so that the later change counts as one of settings
  // only.
  ptxc->LockPixels(TRUE);
  // The source grows; only a setting changes. Reading it at the old size would be wrong, reading the old
  // size's chain layout out of the new one worse.
  const std::vector<COLOR> acol = txtPattern(16, 16);
  // The colour texture is not told about the new size; it has to notice by itself at its next
  // lock.
  ptxSource->Create(16, 16, TXF_RGBA8, 0);
  ptxSource->SetPixels(acol.data());
  // A bias of 1 leaves red as it is, so the result can be compared directly with the source
  // pattern.
  ptxc->txc_fRedBias = 1.0f;
  ptxc->OnMemberChanged(&ptxc->txc_fRedBias);
  const COLOR *pcol = ptxc->LockPixels(TRUE);
  ASSERT_NE(pcol, nullptr);
  EXPECT_EQ(ptxc->GetWidth(), 16);
  // The last pixel, index 255, lies far beyond the 16 + 4 + 1 = 21 colours of the old 4 x 4 chain,
  // so a result still laid out at the old size could not match.
  EXPECT_EQ(pcol[16 * 15 + 15], acol[16 * 15 + 15]);
}

TEST_F(ColorTextureTest, AColourTextureMadeFromItselfComputesNothing) {
  Ptr<CColorTexture> ptxc = memNew<CColorTexture>();
  ptxc->txc_ptxTexture = ptxc.Get();
  ptxc->OnMemberChanged(&ptxc->txc_ptxTexture);
  // Reported once a process, as an error; nothing is computed.
  EXPECT_EQ(ptxc->LockPixels(TRUE), nullptr);
  EXPECT_NE(ptxc->txc_iUpdateState, TXC_UP_TO_DATE);
  // Unlinks the texture from itself before the local pointer goes, so that it does not refer to
  // itself while being destroyed.
  ptxc->txc_ptxTexture = nullptr;
}

// ---- movie textures ----

TEST_F(ColorTextureTest, AMovieTextureMakesItsTwoTexturesOnceItHasASize) {
  Ptr<CMovieTexture> ptxm = memNew<CMovieTexture>();
  EXPECT_EQ(ptxm->GetFormat(), TXF_YV12);
  EXPECT_EQ(ptxm->GetWrapU(), GFX_CLAMP);
  EXPECT_EQ(ptxm->LockPixels(FALSE), nullptr);
  ptxm->Upload();
  // Without a size an upload makes nothing, and the handle stays 0.
  EXPECT_EQ(ptxm->GetAPIObject(), 0u);
  EXPECT_EQ(UsedTextures(), 0);

  ptxm->mt_pixWidth = 16;
  ptxm->mt_pixHeight = 8;
  // The size follows from the dimensions alone, 16 x 8 x 4 = 512, and is given before either API
  // texture exists.
  EXPECT_EQ(ptxm->GetDeviceMemorySize(), 16 * 8 * 4);
  ptxm->Upload();
  const ULONG ulFirst = ptxm->GetAPIObject();
  ASSERT_NE(ulFirst, 0u);
  // The index chooses which of the two handles GetAPIObject returns; both were made by the one
  // upload above.
  ptxm->mt_iCurrent = 1;
  const ULONG ulSecond = ptxm->GetAPIObject();
  ASSERT_NE(ulSecond, 0u);
  EXPECT_NE(ulFirst, ulSecond);
  // Asking again makes nothing new.
  ptxm->Upload();
  EXPECT_EQ(UsedTextures(), 2);

  ptxm->ReleaseAPIObject();
  // Releasing frees both textures and zeroes their handles but keeps the dimensions, which is why
  // the upload below can make them again.
  EXPECT_EQ(ptxm->mt_aulTextures[0], 0u);
  EXPECT_EQ(ptxm->mt_aulTextures[1], 0u);
  EXPECT_EQ(Record(ulFirst), nullptr);
  EXPECT_EQ(ptxm->GetWidth(), 16);
  ptxm->Upload();
  // The textures were uploaded again just before, so the final count of 0 shows that Clear frees
  // them itself, besides resetting the size and the index.
  ptxm->Clear();
  EXPECT_EQ(ptxm->GetWidth(), 0);
  EXPECT_EQ(ptxm->mt_iCurrent, 0);
  EXPECT_EQ(UsedTextures(), 0);
}

TEST_F(ColorTextureTest, AMovieTextureThatGoesTakesItsTexturesWithIt) {
  Ptr<CMovieTexture> ptxm = memNew<CMovieTexture>();
  ptxm->mt_pixWidth = 8;
  ptxm->mt_pixHeight = 8;
  ptxm->Upload();
  ASSERT_EQ(UsedTextures(), 2);
  // Drops the only reference, so the movie texture is destroyed without a release or Clear by
  // hand; the count must still return to 0.
  ptxm = nullptr;
  EXPECT_EQ(UsedTextures(), 0);
}

} // namespace
