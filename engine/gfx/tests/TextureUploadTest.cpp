// Texture upload and binding: the size and format the quality settings give, the reuse of API textures,
// cube maps, resident textures, the upload task on the main thread and from another thread, unbinding a
// texture that goes away, mip-level tinting, the sampler state of a binding, and the simple shaders.

#include "core/platform/Threads.h"
#include "engine/gfx/ColorFunctions.h"
#include "engine/gfx/SimpleShaders.h"
#include "engine/gfx/TextureUpload.h"
#include "engine/gfx/swr/GfxRenderState.h"
#include "engine/gfx/tests/GfxRecorder.h"
#include "engine/gfx/tests/TextureResourceSupport.h"

#include <cmath>
#include <cstring>
#include <thread>

namespace {

// The recorder's API with texture and program entries that keep the texture table as an API does (without
// pixels of their own) and record their arguments.
class TextureRecorderTest : public GfxRecorderFixture {
protected:
  // Uploads and bindings run against function table entries that only record their arguments and
  // keep the tables of textures and bindings up to date. A test sets the quality variables, makes
  // a texture, triggers the upload through Upload, GetAPIObject or gfuSetTexture, and then reads
  // the recorded calls to see which size, format and source data were chosen. Handles are the
  // record's index plus 1, which leaves 0 for "no texture". The entries are lambdas without
  // captures, so what they share with the tests is static, and SetUp has to reset the refusal
  // switch. The last fixture uses the software renderer instead, to compare real pixels.
  void SetUp() override {
    GfxRecorderFixture::SetUp();
    txtRegisterMetadata();
    tr_iSavedMaxSize = gfx_iMaxTextureSize;
    gfx_iMaxTextureSize = 4096;
    gfx_iCurrentAPI = GFX_API_D3D;
    s_bRefuseTextures = FALSE;
    GfxFunctionTable &t = gfxFunctionTable;
    t.gfxCreateTexture = [](PIX w, PIX h, PIX d, BOOL bMips, GfxColorFormat e) -> ULONG {
      CGfxRecorder::Record("CreateTexture", nullptr, {w, h, d, bMips, e});
      // The call is recorded before it is refused, so a failed attempt counts as a CreateTexture
      // call too.
      if (s_bRefuseTextures) return 0;
      const INDEX iRecord = gfxAllocateTextureRecord();
      GfxTextureObject &to = gfx_atoTextures[iRecord];
      // Each record points to the same static byte: the pointer is not null, but there is no image
      // behind it, and nothing may read pixels through it.
      to.to_pPixels = &s_ubPixels;
      to.to_uwWidth = UWORD(w);
      // A height of 0 stands for a cube map with sides of w. The record stores the real side,
      // because the upload entry works out the size of its source from it.
      to.to_uwHeight = UWORD(h == 0 ? w : h);
      to.to_uwDepth = UWORD(d);
      to.to_ubFormat = UBYTE(e);
      to.to_ubFlags = UBYTE((bMips ? GFX_TEXF_MIPMAPS : 0) | (h == 0 ? GFX_TEXF_CUBEMAP : 0));
      return ULONG(iRecord + 1);
    };
    t.gfxDeleteTexture = [](ULONG ul) {
      CGfxRecorder::Record("DeleteTexture", nullptr, {SQUAD(ul)});
      // The record is emptied before the table is shrunk, so that the shrinking sees it as free.
      gfx_atoTextures[INDEX(ul - 1)] = GfxTextureObject();
      gfxShrinkTextureTable();
    };
    t.gfxUploadTexture = [](ULONG ul, const void *p, GfxColorFormat e, INDEX i0, INDEX i1, GfxCubeFace f, INDEX r) {
      CGfxRecorder::Record("UploadTexture", p, {SQUAD(ul), e, i0, i1, f, r});
      // What an API reads: the chain of the texture's size in the source format.
      const GfxTextureObject &to = gfx_atoTextures[INDEX(ul - 1)];
      const UBYTE *pub = static_cast<const UBYTE *>(p);
      // The bytes are copied because the source may be a temporary buffer that is gone after the
      // upload. The full chain is read even for a texture without mip maps, so the source has to
      // hold it: 21 pixels * 4 bytes for 4 x 4 in 32 bits. Each upload replaces the last, so a
      // cube map leaves its final face here.
      s_aubUploaded.assign(pub, pub + texCalcImageSize(16, to.to_uwWidth, to.to_uwHeight, 1, e));
    };
    t.gfxBindTexture = [](INDEX iUnit, ULONG ul) {
      CGfxRecorder::Record("BindTexture", nullptr, {iUnit, SQUAD(ul)});
      // Freeing a texture looks for its handle among the bindings, so this table has to follow the
      // calls.
      gfx_aulBoundTextures[iUnit] = ul;
    };
    t.gfxSetTextureWrapping = [](INDEX iUnit, GfxTexWrap eU, GfxTexWrap eV, GfxTexWrap eW) {
      CGfxRecorder::Record("SetTextureWrapping", nullptr, {iUnit, eU, eV, eW});
    };
    t.gfxSetTextureFiltering = [](INDEX iUnit, GfxTexFilter e, INDEX iAnisotropy, FLOAT fBias) {
      // Recorded arguments are integers, so the bias is kept in hundredths: 0.5 becomes 50.
      CGfxRecorder::Record("SetTextureFiltering", nullptr, {iUnit, e, iAnisotropy, SQUAD(std::lround(fBias * 100))});
    };
    t.gfxSetTextureBorderColor = [](INDEX iUnit, COLOR col) {
      CGfxRecorder::Record("SetTextureBorderColor", nullptr, {iUnit, SQUAD(col)});
    };
  }
  void TearDown() override {
    // Cleared directly, without calls, so that no handle of this test's textures is left bound for
    // the next test.
    for (ULONG &ul : gfx_aulBoundTextures) ul = 0;
    gfx_iMaxTextureSize = tr_iSavedMaxSize;
    GfxRecorderFixture::TearDown();
  }

  // The arguments of the last call of a name.
  static std::vector<SQUAD> Last(const char *strName) {
    // With no such call the result is an empty vector, which makes a comparison fail cleanly;
    // callers that index into it rely on the call having been made.
    const std::vector<CGfxCall> aCalls = CGfxRecorder::Calls(strName);
    return aCalls.empty() ? std::vector<SQUAD>() : aCalls.back().gc_asqArgs;
  }
  static const void *LastData(const char *strName) {
    const std::vector<CGfxCall> aCalls = CGfxRecorder::Calls(strName);
    return aCalls.empty() ? nullptr : aCalls.back().gc_pObject;
  }

  static inline UBYTE s_ubPixels = 0;
  static inline std::vector<UBYTE> s_aubUploaded;
  static inline BOOL s_bRefuseTextures = FALSE;
  // As a member it is constructed before SetUp and destroyed after TearDown, so it spans both.
  CTextureSettingsGuard tr_tsg;
  INDEX tr_iSavedMaxSize = 0;
};

// ---- size and format ----

TEST_F(TextureRecorderTest, TheQualityRowPicksTheAPIFormat) {
  struct Case {
    const char *strName;
    INDEX iQuality;
    TexFormat txf;
    PIX pixWidth, pixHeight;
    GfxColorFormat eExpected;
  };
  // Row 0 keeps the stored format, 1 takes 16 bits, 2 takes 32 bits and 3 blocks; the alpha
  // channel is kept in each. For 8 x 2 the shorter side decides: 2 is below 4, so RGBA8 goes up as
  // RGBA4, as quality 1 would have it.
  const Case cases[] = {
      {"stored format", 0, TXF_RGBA4, 16, 16, GFX_RGBA4},
      {"16-bit", 1, TXF_RGB8, 16, 16, GFX_RGB5},
      {"32-bit", 2, TXF_RGB5, 16, 16, GFX_RGB8},
      {"blocks", 3, TXF_RGBA8, 16, 16, GFX_RGBAc},
      // Below 4 pixels a side blocks cannot be made: quality 1 instead.
      {"blocks too small", 3, TXF_RGBA8, 8, 2, GFX_RGBA4},
      {"clamped to 3", 9, TXF_RGB8, 16, 16, GFX_RGBc},
      {"clamped to 0", -4, TXF_L8, 16, 16, GFX_L8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    tex_iQuality = c.iQuality;
    Ptr<CStaticTexture> ptx = txtMakeTexture(c.pixWidth, c.pixHeight, c.txf, TXF_MIPMAPS);
    // This triggers the upload, so the recorded calls below belong to this row.
    ASSERT_NE(ptx->GetAPIObject(), 0u);
    EXPECT_EQ(Last("CreateTexture"), (std::vector<SQUAD>{c.pixWidth, c.pixHeight, 1, TRUE, c.eExpected}));
    // The clamped quality is written back to the variable: 9 becomes 3 and -4 becomes 0.
    EXPECT_EQ(tex_iQuality, std::min<INDEX>(std::max<INDEX>(c.iQuality, 0), 3));
    // The API converts: the source is the content's own format.
    EXPECT_EQ(Last("UploadTexture")[1], texGetContentFormat(c.txf));
  }
}

TEST_F(TextureRecorderTest, BaseMipAndMaximumSizeLeaveTopLevelsOutInPlace) {
  struct Case {
    const char *strName;
    PIX pixWidth, pixHeight;
    ULONG ulFlags;
    INDEX iBaseMip, iMaxSize;
    PIX pixExpectedWidth, pixExpectedHeight;
    SLONG slSkippedBytes; // where the upload starts in the content
  };
  // A maximum size of n allows 2^(2n) pixels, so 11 does not limit 1024 x 1024 and 5 allows 1024
  // pixels. A constant texture ignores both the base mip and this limit.
  const Case cases[] = {
      {"base mip 1", 1024, 1024, 0, 1, 11, 512, 512, 1024 * 1024 * 4},
      {"constant", 1024, 1024, TXF_CONSTANT, 1, 11, 1024, 1024, 0},
      // Only while above 4096 pixels: 128 x 128 once, then 64 x 64 is not.
      {"base mip stops at 4096 pixels", 128, 128, 0, 4, 11, 64, 64, 128 * 128 * 4},
      {"small enough already", 64, 64, 0, 4, 11, 64, 64, 0},
      // Area at most 2^10: 256 x 64, 128 x 32, 64 x 16.
      {"area", 256, 64, 0, 0, 5, 64, 16, (256 * 64 + 128 * 32) * 4},
      {"constant has no area limit", 64, 64, TXF_CONSTANT, 0, 5, 64, 64, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    tex_iBaseMip = c.iBaseMip;
    tex_iMaxSize = c.iMaxSize;
    Ptr<CStaticTexture> ptx = txtMakeTexture(c.pixWidth, c.pixHeight, TXF_RGBA8, TXF_MIPMAPS | c.ulFlags);
    ptx->Upload();
    EXPECT_EQ(Last("CreateTexture"),
              (std::vector<SQUAD>{c.pixExpectedWidth, c.pixExpectedHeight, 1, TRUE, GFX_RGBA8}));
    // Levels are left out by moving the start of the source, not by scaling or copying. In the
    // area row two levels are skipped: (16384 + 4096) * 4 = 81920 bytes.
    EXPECT_EQ(LastData("UploadTexture"), ptx->tx_aubContent.begin() + c.slSkippedBytes);
    // The level range starts at 0 again, as it counts from the API texture's own top level and not
    // from the content's.
    EXPECT_EQ(Last("UploadTexture"), (std::vector<SQUAD>{ptx->tx_ulAPIObject, GFX_RGBA8, 0, 15, 0, 0}));
  }
}

TEST_F(TextureRecorderTest, TheAPIsLargestSideLimitsEvenConstantTextures) {
  // 64 x 32 is halved until its longer side fits: 32 x 16, then 16 x 8. TXF_CONSTANT exempts a
  // texture from the quality limits, but not from what the API can take.
  gfx_iMaxTextureSize = 16;
  Ptr<CStaticTexture> ptx = txtMakeTexture(64, 32, TXF_RGB8, TXF_CONSTANT);
  ptx->Upload();
  EXPECT_EQ(Last("CreateTexture"), (std::vector<SQUAD>{16, 8, 1, FALSE, GFX_RGB8}));
}

TEST_F(TextureRecorderTest, SettingsOutOfRangeAreWrittenBackClamped) {
  tex_iMaxSize = 20;
  tex_iBaseMip = -1;
  lmp_iMaxSize = 3;
  lmp_iBaseMip = 9;
  Ptr<CStaticTexture> ptx = txtMakeTexture(8, 8, TXF_RGBA8, 0);
  // This texture is no lightmap, yet its upload corrects the lightmap variables as well. The four
  // values show one end of each range: at most 15 and at least 5 for the sizes, at least 0 and at
  // most 4 for the base mips.
  ptx->Upload();
  EXPECT_EQ(tex_iMaxSize, 15);
  EXPECT_EQ(tex_iBaseMip, 0);
  EXPECT_EQ(lmp_iMaxSize, 5);
  EXPECT_EQ(lmp_iBaseMip, 4);
}

TEST_F(TextureRecorderTest, LightmapsTakeTheLightmapSettings) {
  tex_iBaseMip = 0;
  tex_iQuality = 0;
  lmp_iBaseMip = 1;
  lmp_iQuality = 1;
  Ptr<CStaticTexture> ptx = txtMakeTexture(128, 128, TXF_RGB8, TXF_MIPMAPS);
  // The flag decides which set of variables applies. With base mip 1, the 16384 pixels of 128 x
  // 128 are above 4096 and are halved once to 64 x 64, and quality 1 turns RGB8 into RGB5; the
  // tex_ values of 0 ask for neither.
  ptx->tx_ulFlags |= TXF_LIGHTMAP;
  ptx->Upload();
  EXPECT_EQ(Last("CreateTexture"), (std::vector<SQUAD>{64, 64, 1, TRUE, GFX_RGB5}));
}

// ---- the API texture over time ----

TEST_F(TextureRecorderTest, AnAPITextureIsKeptWhileFormatAndSizeStillFit) {
  Ptr<CStaticTexture> ptx = txtMakeTexture(16, 16, TXF_RGB8, TXF_MIPMAPS);
  ptx->Upload();
  const ULONG ulHandle = ptx->tx_ulAPIObject;
  ASSERT_NE(ulHandle, 0u);
  // The second upload sends the pixels again but into the same API texture, hence two uploads and
  // one creation.
  ptx->Upload();
  EXPECT_EQ(ptx->tx_ulAPIObject, ulHandle);
  EXPECT_EQ(CGfxRecorder::Count("CreateTexture"), 1);
  EXPECT_EQ(CGfxRecorder::Count("DeleteTexture"), 0);
  EXPECT_EQ(CGfxRecorder::Count("UploadTexture"), 2);

  // Another quality: a new API texture in the new format.
  tex_iQuality = 1;
  // A changed setting takes effect at the next upload: the handle's format no longer matches, so
  // the old API texture is deleted and another one made.
  ptx->Upload();
  EXPECT_EQ(CGfxRecorder::Count("DeleteTexture"), 1);
  EXPECT_EQ(Last("CreateTexture"), (std::vector<SQUAD>{16, 16, 1, TRUE, GFX_RGB5}));
  // Smaller: again.
  tex_iMaxSize = 5;
  tex_iBaseMip = 0;
  Ptr<CStaticTexture> ptxLarge = txtMakeTexture(64, 64, TXF_RGB8, 0);
  ptxLarge->Upload();
  const INDEX ctCreated = CGfxRecorder::Count("CreateTexture");
  // At 5 the limit is 1024 pixels and 64 x 64 went up as 32 x 32. At 6 it is 4096, the full size
  // fits, and the existing API texture has the wrong size, so it is replaced.
  tex_iMaxSize = 6;
  ptxLarge->Upload();
  EXPECT_EQ(CGfxRecorder::Count("CreateTexture"), ctCreated + 1);
  EXPECT_EQ(Last("CreateTexture")[0], 64);
}

TEST_F(TextureRecorderTest, CubeMapsUploadFaceByFace) {
  Ptr<CStaticTexture> ptx = txtMakeTexture(4, 4, TXF_RGBA8, TXF_CUBEMAP | TXF_MIPMAPS);
  ptx->Upload();
  // Height and depth of 0 are how a cube map is asked for.
  EXPECT_EQ(Last("CreateTexture"), (std::vector<SQUAD>{4, 0, 0, TRUE, GFX_RGBA8}));
  const std::vector<CGfxCall> aUploads = CGfxRecorder::Calls("UploadTexture");
  ASSERT_EQ(aUploads.size(), 6u);
  // A face's chain: 16 + 4 + 1 pixels.
  for (INDEX iFace = 0; iFace < 6; iFace++) {
    // The faces lie one after the other, each with its whole chain, so face 5 starts at byte 5 *
    // 84 = 420.
    EXPECT_EQ(aUploads[iFace].gc_pObject, ptx->tx_aubContent.begin() + iFace * 21 * 4) << iFace;
    EXPECT_EQ(aUploads[iFace].gc_asqArgs, (std::vector<SQUAD>{ptx->tx_ulAPIObject, GFX_RGBA8, 0, 15, iFace, iFace}));
  }
}

TEST_F(TextureRecorderTest, ReleasedContentGoesOnlyWithASuccessfulUpload) {
  Ptr<CStaticTexture> ptx = txtMakeTexture(8, 8, TXF_RGBA8, 0);
  // Set after the texture is made, so that its content is there to be released by the first
  // successful upload.
  ptx->tx_ulFlags |= TXF_RELEASE;
  s_bRefuseTextures = TRUE;
  EXPECT_EQ(ptx->GetAPIObject(), 0u);
  // The content is the only source for another attempt, so a refused upload must neither free it
  // nor clear the flag.
  EXPECT_EQ(ptx->tx_aubContent.Count(), (64 + 16 + 4 + 1) * 4);
  EXPECT_NE(ptx->tx_ulFlags & TXF_RELEASE, 0u);
  // The next use tries again.
  s_bRefuseTextures = FALSE;
  // The handle is still 0, so asking for it starts the upload again.
  EXPECT_NE(ptx->GetAPIObject(), 0u);
  // Content and flag go together: with the flag cleared, a later upload does not try to release
  // what is already gone.
  EXPECT_EQ(ptx->tx_aubContent.Count(), 0);
  EXPECT_EQ(ptx->tx_ulFlags & TXF_RELEASE, 0u);
}

TEST_F(TextureRecorderTest, WithoutAnAPINothingIsUploaded) {
  gfx_iCurrentAPI = GFX_API_NULL;
  Ptr<CStaticTexture> ptx = txtMakeTexture(8, 8, TXF_RGBA8, 0);
  EXPECT_EQ(ptx->GetAPIObject(), 0u);
  EXPECT_EQ(CGfxRecorder::Count("CreateTexture"), 0);
}

TEST_F(TextureRecorderTest, ResidentTexturesGetTheirCopyFromTheTaskAndUploadFromItOnFirstUse) {
  Ptr<CStaticTexture> ptx = txtMakeTexture(4, 4, TXF_RGB8, TXF_RESIDENT);
  // On the main thread the task runs at once. For a resident texture it only makes the copy; the
  // API texture waits for the first use.
  texPostUploadTask(ptx.Get());
  ASSERT_NE(ptx->tx_pcolResident, nullptr);
  EXPECT_EQ(CGfxRecorder::Count("CreateTexture"), 0);
  // Written to, the copy is the newer data and the upload takes it.
  ptx->LockPixels(FALSE)[0] = 0xFF445566;
  ptx->GetAPIObject();
  EXPECT_EQ(LastData("UploadTexture"), ptx->tx_pcolResident);
  // The resident copy is 32-bit whatever the stored format, so the source format is GFX_RGBA8
  // although the texture is RGB8.
  EXPECT_EQ(Last("UploadTexture")[1], GFX_RGBA8);
  // A second task keeps what was written.
  texPostUploadTask(ptx.Get());
  // Making the copy anew from the content would have lost the pixel written above.
  EXPECT_EQ(ptx->tx_pcolResident[0], 0xFF445566u);
}

TEST_F(TextureRecorderTest, AnUploadAskedForOffTheMainThreadWaitsForTheMainThread) {
  // Multithreading has to be running before the worker starts, so that its requests are queued.
  thrStartMultiThreading();
  thrStartMultiThreadingSystem();
  Ptr<CStaticTexture> ptx = txtMakeTexture(8, 8, TXF_RGBA8, 0);
  CStaticTexture *ptxRaw = ptx.Get();
  // The worker gets a plain pointer and so never changes the reference count; ptx keeps the object
  // alive until after the join.
  std::thread th([ptxRaw] {
    ptxRaw->Upload();
    texPostUploadTask(ptxRaw);
  });
  // The checks read the call log and the resource without a lock, so the worker must have ended
  // first.
  th.join();
  // The worker touched neither the API nor the table; the resource carries its queued tasks.
  EXPECT_EQ(CGfxRecorder::Count("CreateTexture"), 0);
  EXPECT_EQ(ptxRaw->tx_ulAPIObject, 0u);
  EXPECT_NE(ptxRaw->so_ulFlags & SOF_RESOLVE, 0u);
  // The next use on the main thread runs them.
  const ULONG ulHandle = ptx->GetAPIObject();
  EXPECT_NE(ulHandle, 0u);
  // Two tasks were queued for the same texture, but only one API texture results.
  EXPECT_EQ(CGfxRecorder::Count("CreateTexture"), 1);
  thrStopMultiThreadingSystem();
}

TEST_F(TextureRecorderTest, ATextureFreedWhileBoundIsUnboundFirst) {
  Ptr<CStaticTexture> ptx = txtMakeTexture(8, 8, TXF_RGBA8, 0);
  // The first binding also uploads the texture; the second, on another unit, reuses the handle.
  gfuSetTexture(2, ptx.Get(), 0);
  gfuSetTexture(3, ptx.Get(), 1);
  // The handle has to be read now, as the object is gone once ptx is cleared.
  const ULONG ulHandle = ptx->tx_ulAPIObject;
  ASSERT_NE(gfx_aulBoundTextures[2], 0u);
  CGfxRecorder::gr_aCalls.clear();
  // This drops the last reference, so the texture is destroyed here and its calls are the only
  // ones in the log.
  ptx = nullptr;
  EXPECT_EQ(gfx_aulBoundTextures[2], 0u);
  EXPECT_EQ(gfx_aulBoundTextures[3], 0u);
  const std::vector<CGfxCall> &aCalls = CGfxRecorder::gr_aCalls;
  // Two unbindings, one for each unit, then the deletion. In the other order a unit would for a
  // moment hold a handle whose record has been emptied.
  ASSERT_EQ(aCalls.size(), 3u);
  EXPECT_EQ(aCalls[0].gc_strName, "BindTexture");
  EXPECT_EQ(aCalls[1].gc_strName, "BindTexture");
  EXPECT_EQ(aCalls[2].gc_strName, "DeleteTexture");
  EXPECT_EQ(aCalls[2].gc_asqArgs[0], SQUAD(ulHandle));
}

// ---- binding ----

TEST_F(TextureRecorderTest, BindingSetsTheTexturesSamplerState) {
  // Binding reads these variables as they are; texApplySettings is not called in this test.
  tex_eCurrentFilter = GFX_TRILINEAR;
  tex_iAnisotropy = 4;
  tex_fLODBias = 0.5f;
  struct Case {
    const char *strName;
    GfxTexWrap eU, eV;
    BOOL bLightmap, bAllowAnisotropy;
    SQUAD sqAnisotropy, sqBias100;
    BOOL bBorder;
  };
  // A lightmap gets anisotropy 1 and bias 0 unless lmp_bAllowAnisotropy is set, and then it is
  // treated like other textures. A border in either direction is enough for the border colour to
  // be sent.
  const Case cases[] = {
      {"border across", GFX_BORDER, GFX_REPEAT, FALSE, FALSE, 4, 50, TRUE},
      {"border down", GFX_CLAMP, GFX_BORDER, FALSE, FALSE, 4, 50, TRUE},
      {"no border", GFX_CLAMP, GFX_REPEAT, FALSE, FALSE, 4, 50, FALSE},
      {"lightmap", GFX_REPEAT, GFX_REPEAT, TRUE, FALSE, 1, 0, FALSE},
      {"lightmap allowed", GFX_REPEAT, GFX_REPEAT, TRUE, TRUE, 4, 50, FALSE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    lmp_bAllowAnisotropy = c.bAllowAnisotropy;
    Ptr<CStaticTexture> ptx = txtMakeTexture(8, 8, TXF_RGBA8, 0);
    ptx->SetWrap(c.eU, c.eV);
    ptx->SetBorderColor(0x80102030);
    if (c.bLightmap) ptx->tx_ulFlags |= TXF_LIGHTMAP;
    // Cleared for each row, so that a border colour sent in an earlier row cannot show up in this
    // one's count.
    CGfxRecorder::gr_aCalls.clear();
    gfuSetTexture(1, ptx.Get(), 3);
    EXPECT_EQ(Last("BindTexture"), (std::vector<SQUAD>{1, SQUAD(ptx->tx_ulAPIObject)}));
    // Only two directions are stored; the third takes the mode of the second.
    EXPECT_EQ(Last("SetTextureWrapping"), (std::vector<SQUAD>{1, c.eU, c.eV, c.eV}));
    EXPECT_EQ(Last("SetTextureFiltering"), (std::vector<SQUAD>{1, GFX_TRILINEAR, c.sqAnisotropy, c.sqBias100}));
    if (c.bBorder) {
      EXPECT_EQ(Last("SetTextureBorderColor"), (std::vector<SQUAD>{1, 0x80102030}));
    } else {
      EXPECT_EQ(CGfxRecorder::Count("SetTextureBorderColor"), 0);
    }
  }
  CGfxRecorder::gr_aCalls.clear();
  // A null texture makes no call at all, so the unit keeps what was bound.
  gfuSetTexture(0, nullptr, 0);
  EXPECT_TRUE(CGfxRecorder::gr_aCalls.empty());
}

// ---- tinting mip levels ----

TEST_F(TextureRecorderTest, TintingBlendsEachLowerLevelTowardTheColourOfItsSize) {
  // The table entry follows from a level's pixel count, not from its number: 16 pixels take entry
  // 8, 4 take entry 9, and 1 takes entry 10, the last. The top level keeps its colours.
  struct Case {
    const char *strName;
    PIX pixWidth, pixHeight;
    COLOR colSource;
    std::vector<COLOR> acolExpected; // the chain after tinting
  };
  // colLerp with 192 takes each channel 192/256 of the way (rounded down): 0 toward 255 gives 191, 0 toward
  // 127 gives 95, 255 toward 0 gives 63.
  const Case cases[] = {
      // 4 x 4: level 1 (2 x 2) gets entry 9 (white), level 2 (1 x 1) entry 10 (black).
      {"square", 4, 4, 0xFF000000,
       {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000,
        0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000,
        0xFFBFBFBF, 0xFFBFBFBF, 0xFFBFBFBF, 0xFFBFBFBF, 0xFF000000}},
      // 8 x 2 (16 pixels, as 4 x 4): 4 x 1 gets entry 9, 2 x 1 and 1 x 1 entry 10.
      {"oblong", 8, 2, 0xFF000000,
       {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000,
        0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000,
        0xFFBFBFBF, 0xFFBFBFBF, 0xFFBFBFBF, 0xFFBFBFBF, 0xFF000000, 0xFF000000, 0xFF000000}},
      // 2 x 1 would start beyond the table: its 1 x 1 level takes the last entry.
      {"tiny", 2, 1, 0xFFFFFFFF, {0xFFFFFFFF, 0xFFFFFFFF, 0xFF3F3F3F}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    std::vector<COLOR> acol(c.acolExpected.size(), c.colSource);
    // The filler differs from the expected colours, so a pixel that is not written shows up,
    // including one of the untinted top level, which has to be copied.
    std::vector<COLOR> acolOut(acol.size(), 0x12345678);
    texColorizeMipMaps(acol.data(), acolOut.data(), c.pixWidth, c.pixHeight, FALSE, GFX_RGBA8);
    EXPECT_EQ(acolOut, c.acolExpected);
    // In place as well.
    texColorizeMipMaps(acol.data(), acol.data(), c.pixWidth, c.pixHeight, FALSE, GFX_RGBA8);
    EXPECT_EQ(acol, c.acolExpected);
  }
  // 8 x 8 black: level 1 (4 x 4) gets entry 8, dark blue 0x00007F: blue 95.
  std::vector<COLOR> acol8(64 + 16 + 4 + 1, 0xFF000000);
  // The levels start at pixels 0, 64, 80 and 84. Pixel 84 is blended toward black and so stays
  // black.
  texColorizeMipMaps(acol8.data(), acol8.data(), 8, 8, FALSE, GFX_RGB8);
  EXPECT_EQ(acol8[63], 0xFF000000u);
  EXPECT_EQ(acol8[64], 0xFF00005Fu);
  EXPECT_EQ(acol8[80], 0xFFBFBFBFu);
  EXPECT_EQ(acol8[84], 0xFF000000u);
}

TEST_F(TextureRecorderTest, TintingBlockCompressedLevelsChangesTheirEndPoints) {
  // 4 x 4 in 8-byte blocks: three levels of one block. Black end points at level 1 go toward white:
  // 0xBF in each channel, narrowed to 5-6-5: red 23, green 47, blue 23, 0xBDF7.
  std::vector<UBYTE> aub(24, 0);
  for (INDEX i = 0; i < 3; i++) aub[i * 8 + 4] = 0xE4; // indices are left alone
  // The 2 x 2 and 1 x 1 levels still take a whole block each. Level 1 holds 0xBDF7 low byte first,
  // as F7 BD, in both end points; level 2 goes toward black and stays 0.
  texColorizeMipMaps(aub.data(), aub.data(), 4, 4, FALSE, GFX_RGBc);
  const std::vector<UBYTE> aubExpected = {0, 0, 0, 0, 0xE4, 0, 0, 0, 0xF7, 0xBD, 0xF7, 0xBD, 0xE4, 0, 0, 0,
                                          0, 0, 0, 0, 0xE4, 0, 0, 0};
  EXPECT_EQ(aub, aubExpected);
  // 16-byte blocks carry their end points behind 8 alpha bytes.
  std::vector<UBYTE> aubAlpha(48, 0);
  texColorizeMipMaps(aubAlpha.data(), aubAlpha.data(), 4, 4, FALSE, GFX_RGBAc);
  // Level 1 starts at byte 16: bytes 16 to 23 are alpha and stay as they were, and the end points
  // are bytes 24 to 27.
  EXPECT_EQ(aubAlpha[16 + 7], 0);
  EXPECT_EQ(aubAlpha[16 + 8], 0xF7);
  EXPECT_EQ(aubAlpha[16 + 11], 0xBD);
}

TEST_F(TextureRecorderTest, UploadsTintACopyUnlessTheTextureIsConstant) {
  tex_bColorizeMipmaps = TRUE;
  Ptr<CStaticTexture> ptx = txtMakeTexture(4, 4, TXF_RGBA8, TXF_MIPMAPS);
  ptx->Upload();
  // Tinting the content itself would add up, since each further upload would blend already tinted
  // pixels again.
  ASSERT_NE(LastData("UploadTexture"), ptx->tx_aubContent.begin());
  // The copy was tinted, the content not.
  ASSERT_EQ(s_aubUploaded.size(), 21u * 4u);
  const COLOR *pcolUploaded = reinterpret_cast<const COLOR *>(s_aubUploaded.data());
  const COLOR *pcolContent = reinterpret_cast<const COLOR *>(ptx->tx_aubContent.begin());
  EXPECT_EQ(pcolUploaded[5], pcolContent[5]);
  // Pixel 16 is the first of the 2 x 2 level, which is blended toward white, while pixel 5 above
  // is still in the top level.
  EXPECT_EQ(pcolUploaded[16], colLerp(pcolContent[16], 0xFFFFFFFF, 192));

  Ptr<CStaticTexture> ptxConstant = txtMakeTexture(4, 4, TXF_RGBA8, TXF_MIPMAPS | TXF_CONSTANT);
  ptxConstant->Upload();
  // For a constant texture no copy is made and the content is uploaded directly, even with tinting
  // switched on.
  EXPECT_EQ(LastData("UploadTexture"), ptxConstant->tx_aubContent.begin());
}

// ---- simple shaders ----

TEST_F(TextureRecorderTest, SimpleShadersAreSixPairsOfPrograms) {
  gfxFunctionTable.gfxCreateProgram = [](const char *strProgram, BOOL bVertex) -> ULONG {
    CGfxRecorder::Record("CreateProgram", strProgram, {bVertex});
    const INDEX iRecord = gfxAllocateProgramRecord();
    gfx_aprPrograms[iRecord].pr_ulObject = ULONG(100 + iRecord);
    return ULONG(iRecord + 1);
  };
  gfuCreateSimpleShaders();
  const std::vector<CGfxCall> aCalls = CGfxRecorder::Calls("CreateProgram");
  // Each pair creates its vertex program first, so pair i makes calls 2i and 2i + 1, and on an
  // empty program table these get handles 2i + 1 and 2i + 2.
  ASSERT_EQ(aCalls.size(), 12u);
  EXPECT_STREQ(static_cast<const char *>(aCalls[0].gc_pObject),
               "KRvs.1.1 \ndef  c0,   0.0, 0.5, 1.0, 0.25 \nm4x4 oPos, v0, c1 \nmov  oFog, c0.x \n");
  EXPECT_EQ(aCalls[0].gc_asqArgs[0], TRUE);
  EXPECT_STREQ(static_cast<const char *>(aCalls[1].gc_pObject), "KRps.1.1 \nmov  r0, c0 \n");
  EXPECT_EQ(aCalls[1].gc_asqArgs[0], FALSE);
  EXPECT_STREQ(static_cast<const char *>(aCalls[11].gc_pObject), "KRps.1.1 \ntex  t0, rect   \nmul  r0, t0, v0 \n");
  // Pairs 2 and 4 share their vertex program's text.
  EXPECT_STREQ(static_cast<const char *>(aCalls[4].gc_pObject), static_cast<const char *>(aCalls[8].gc_pObject));
  for (INDEX iPair = 0; iPair < GFU_SIMPLE_SHADER_PAIRS; iPair++) {
    EXPECT_EQ(gfuGetSimpleShaderProgram(iPair, TRUE), ULONG(2 * iPair + 1));
    EXPECT_EQ(gfuGetSimpleShaderProgram(iPair, FALSE), ULONG(2 * iPair + 2));
  }
  gfuDeleteSimpleShaders();
  EXPECT_EQ(CGfxRecorder::Count("ReleaseProgram"), 12);
  // After deletion the stored handles are reset to 0, so a stale one cannot be set by mistake.
  EXPECT_EQ(gfuGetSimpleShaderProgram(3, TRUE), 0u);
}

TEST_F(TextureRecorderTest, ASimpleShaderTakesTheRectanglePairForATextureOfAnySize) {
  std::vector<std::vector<FLOAT>> aafConstants;
  // The entry below cannot capture, so it reaches the local vector through this static pointer,
  // which is valid only while this test runs.
  static std::vector<std::vector<FLOAT>> *s_paaf;
  s_paaf = &aafConstants;
  gfxFunctionTable.gfxCreateProgram = [](const char *, BOOL) -> ULONG {
    const INDEX iRecord = gfxAllocateProgramRecord();
    gfx_aprPrograms[iRecord].pr_ulObject = 1;
    return ULONG(iRecord + 1);
  };
  gfxFunctionTable.gfxSetVertexProgram = [](ULONG ul) { CGfxRecorder::Record("SetVertexProgram", nullptr, {SQUAD(ul)}); };
  gfxFunctionTable.gfxSetPixelProgram = [](ULONG ul) { CGfxRecorder::Record("SetPixelProgram", nullptr, {SQUAD(ul)}); };
  gfxFunctionTable.gfxSetVertexProgramConstants = [](INDEX iFirst, INDEX ct, const FLOAT *pf) {
    CGfxRecorder::Record("SetVertexProgramConstants", nullptr, {iFirst, ct});
    s_paaf->emplace_back(pf, pf + 4 * ct);
  };
  gfuCreateSimpleShaders();
  // A width of 12 is not a power of two, which is what makes this a rectangle texture.
  const ULONG ulTexture = gfxCreateTexture(12, 8, 1, FALSE, GFX_RGBA8);
  gfxBindTexture(0, ulTexture);
  struct Case {
    const char *strName;
    GfuSimpleShader eShader;
    GfxAPI eAPI;
    ULONG ulFlags;
    INDEX iPair;
    FLOAT fScaleU, fScaleV;
  };
  // The rectangle pair is taken only when the shader reads a texture and GFX_TEXTURE_ANYSIZE is
  // missing: GFU_SHD_POS_TEX then moves from pair 2 to pair 4. OpenGL addresses rectangles in
  // pixels, so the coordinates are scaled by 12 and 8; under Direct3D they stay at 1.
  const Case cases[] = {
      {"untextured", GFU_SHD_POS_COL, GFX_API_OGL, 0, 1, 1.0f, 1.0f},
      {"rectangle", GFU_SHD_POS_TEX, GFX_API_D3D, 0, 4, 1.0f, 1.0f},
      {"rectangle in pixels", GFU_SHD_POS_TEX_COL, GFX_API_OGL, 0, 5, 12.0f, 8.0f},
      {"any size supported", GFU_SHD_POS_TEX, GFX_API_OGL, GFX_TEXTURE_ANYSIZE, 2, 1.0f, 1.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    gfx_iCurrentAPI = c.eAPI;
    gfx_ulAPIFlags = c.ulFlags;
    aafConstants.clear();
    gfuSetSimpleShader(c.eShader);
    EXPECT_EQ(gfx_grsRenderState.grs_eSimpleShader, c.eShader);
    EXPECT_EQ(Last("SetVertexProgram")[0], SQUAD(gfuGetSimpleShaderProgram(c.iPair, TRUE)));
    EXPECT_EQ(Last("SetPixelProgram")[0], SQUAD(gfuGetSimpleShaderProgram(c.iPair, FALSE)));
    // Five registers from c1 on: c1 to c4 are the matrix that the vertex program's m4x4 reads, and
    // c5 is the texture scale. c0 is left out, as the program defines it itself.
    EXPECT_EQ(Last("SetVertexProgramConstants"), (std::vector<SQUAD>{1, 5}));
    ASSERT_EQ(aafConstants.size(), 1u);
    // The state starts with identity matrices: the product is the identity.
    const std::vector<FLOAT> afExpected = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                                           c.fScaleU, c.fScaleV, 1, 1};
    EXPECT_EQ(aafConstants[0], afExpected);
  }
  gfuDeleteSimpleShaders();
}

TEST_F(TextureRecorderTest, TheSimpleShaderColourIsLoadedAsFractions) {
  static std::vector<FLOAT> s_afColor;
  gfxFunctionTable.gfxSetPixelProgramConstants = [](INDEX iFirst, INDEX ct, const FLOAT *pf) {
    CGfxRecorder::Record("SetPixelProgramConstants", nullptr, {iFirst, ct});
    s_afColor.assign(pf, pf + 4);
  };
  gfuSetSimpleShaderColor(0x80FF0000);
  EXPECT_EQ(Last("SetPixelProgramConstants"), (std::vector<SQUAD>{0, 1}));
  // The packed colour has alpha on top, but the register takes red, green, blue, alpha: 0x80 is
  // 128 and becomes 128 / 255 in the last place.
  EXPECT_EQ(s_afColor, (std::vector<FLOAT>{1.0f, 0.0f, 0.0f, 128.0f / 255.0f}));
  EXPECT_EQ(gfx_grsRenderState.grs_colColor, 0x80FF0000u);
}

// ---- with the software renderer ----

class TextureUploadTest : public CSoftwareRendererFixture {};

TEST_F(TextureUploadTest, TheTextureTableRecordHoldsEveryLevelOfTheContent) {
  Ptr<CStaticTexture> ptx = txtMakeTexture(8, 4, TXF_RGBA8, TXF_MIPMAPS);
  const ULONG ulHandle = ptx->GetAPIObject();
  const GfxTextureObject *pto = Record(ulHandle);
  ASSERT_NE(pto, nullptr);
  EXPECT_EQ(pto->to_uwWidth, 8);
  EXPECT_EQ(pto->to_uwHeight, 4);
  // 32 + 8 + 2 + 1 pixels.
  ASSERT_EQ(pto->to_ulSize, 43u * 4u);
  // Content and API texture have the same 32-bit format, so the levels can be compared byte for
  // byte.
  EXPECT_EQ(std::memcmp(pto->to_pPixels, ptx->tx_aubContent.begin(), 43 * 4), 0);
  // A base mip that halves it uploads from the second level.
  tex_iMaxSize = 5;
  // 64 x 32 is 2048 pixels, above the 1024 that size 5 allows, so it is halved once to 32 x 16.
  Ptr<CStaticTexture> ptxLarge = txtMakeTexture(64, 32, TXF_RGBA8, TXF_MIPMAPS);
  const ULONG ulLarge = ptxLarge->GetAPIObject();
  ASSERT_NE(Record(ulLarge), nullptr);
  EXPECT_EQ(Record(ulLarge)->to_uwWidth, 32);
  EXPECT_EQ(Record(ulLarge)->to_uwHeight, 16);
  const COLOR *pcolLevel1 = reinterpret_cast<const COLOR *>(ptxLarge->tx_aubContent.begin()) + 64 * 32;
  // Level 1 is 32 pixels wide, so pixel (7, 5) is number 5 * 32 + 7 = 167 after the 2048 pixels of
  // the top level.
  EXPECT_EQ(TexturePixel(ulLarge, 7, 5), pcolLevel1[5 * 32 + 7]);
}

} // namespace
