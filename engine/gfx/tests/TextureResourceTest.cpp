// Texture resources: creating, pixels and the resident copy, the content layout, borrowed API textures,
// member changes and copies, the texture list, loading a picture through the resource system, the
// placeholder texture, the texture service and texture modifiers.

#include "core/base/Console.h"
#include "core/base/TextPrimitives.h"
#include "core/io/FileSystem.h"
#include "core/io/Stream.h"
#include "core/io/ZipArchive.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/ObjectCloning.h"
#include "core/platform/ProgramInfo.h"
#include "core/resources/MetaFileType.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceProxy.h"
#include "core/resources/ResourceReplacement.h"
#include "core/resources/ResourceStock.h"
#include "core/resources/ResourceTypes.h"
#include "core/resources/TGAFileType.h"
#include "core/testing/TempDir.h"
#include "engine/gfx/MipMaps.h"
#include "engine/gfx/PlaceholderTexture.h"
#include "engine/gfx/TextureModifier.h"
#include "engine/gfx/TextureService.h"
#include "engine/gfx/TextureUpload.h"
#include "engine/gfx/TgaFile.h"
#include "engine/gfx/swr/SoftwareRendererInternal.h"
#include "engine/gfx/tests/GameRoot.h"
#include "engine/gfx/tests/TextureResourceSupport.h"
#include "engine/gfx/tests/TextureTestSupport.h"

#include <cstring>
#include <string>

namespace {

// Each test gets a fresh fixture object: SetUp starts the renderer with its state reset, and
// TearDown stops it once the test body has ended. Handles and table records therefore mean nothing
// outside one test, and a texture kept in a static or a fixture member would outlive the renderer.
class TextureResourceTest : public CSoftwareRendererFixture {};

// ---- Create, wrapping, flags ----

TEST_F(TextureResourceTest, CreateKeepsOnlyTheFlagsAndFormatsThatFitTheSize) {
  struct Case {
    const char *strName;
    PIX pixWidth, pixHeight;
    TexFormat txf;
    ULONG ulFlags;
    PIX pixExpectedHeight;
    TexFormat txfExpected;
    ULONG ulExpectedFlags;
    GfxTexWrap eExpectedWrap;
  };
  // A block format needs both sides to be powers of two and at least 4: 4 x 4 keeps TXF_RGBc,
  // while 48 x 64 and 64 x 2 lose their blocks. The fallback keeps alpha where there was some:
  // TXF_RGBc becomes TXF_RGB5, TXF_RGBcA and TXF_RGBAc become TXF_RGBA4. A cube map takes its
  // height from its width, so 64 x 32 becomes 64 x 64 and 2 x 9 becomes 2 x 2.
  const Case cases[] = {
      {"too small for blocks", 2, 2, TXF_RGBcA, TXF_MIPMAPS | TXF_LIGHTMAP, 2, TXF_RGBA4, TXF_MIPMAPS, GFX_REPEAT},
      {"cube maps are square and clamped", 64, 32, TXF_RGB8, TXF_CUBEMAP, 64, TXF_RGB8, TXF_CUBEMAP, GFX_CLAMP},
      {"48 is not a power of two", 48, 64, TXF_RGBc, 0, 64, TXF_RGB5, 0, GFX_REPEAT},
      {"alpha blocks on a thin texture", 64, 2, TXF_RGBAc, 0, 2, TXF_RGBA4, 0, GFX_REPEAT},
      {"4 x 4 takes blocks", 4, 4, TXF_RGBc, 0, 4, TXF_RGBc, 0, GFX_REPEAT},
      {"stored and run-time flags are dropped", 8, 8, TXF_RGBA8,
       TXF_CONSTANT | TXF_RESIDENT | TXF_FASTDXTC | TXF_PACKED | TXF_RELEASE | TXF_MODIFIED | TXF_ACQUIRED, 8,
       TXF_RGBA8, TXF_CONSTANT | TXF_RESIDENT | TXF_FASTDXTC, GFX_REPEAT},
      // A small cube map takes no blocks and keeps its wrapping.
      {"small cube map", 2, 9, TXF_RGBc, TXF_CUBEMAP, 2, TXF_RGB5, TXF_CUBEMAP, GFX_REPEAT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
    ptx->Create(c.pixWidth, c.pixHeight, c.txf, c.ulFlags);
    EXPECT_EQ(ptx->GetWidth(), c.pixWidth);
    EXPECT_EQ(ptx->GetHeight(), c.pixExpectedHeight);
    EXPECT_EQ(ptx->GetFormat(), c.txfExpected);
    EXPECT_EQ(ptx->GetFlags(), c.ulExpectedFlags);
    EXPECT_EQ(ptx->GetWrapU(), c.eExpectedWrap);
    EXPECT_EQ(ptx->GetWrapV(), c.eExpectedWrap);
    // Create settles only the description. The content stays empty until SetPixels or a member
    // change fills it, so a size alone does not mean there are pixels.
    EXPECT_EQ(ptx->tx_aubContent.Count(), 0);
  }
}

TEST_F(TextureResourceTest, ANewTextureIsEmptyAndSetWrapTakesUForAMissingV) {
  Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
  EXPECT_EQ(ptx->GetWidth(), 0);
  EXPECT_EQ(ptx->GetFormat(), TXF_RGBA8);
  EXPECT_EQ(ptx->GetWrapU(), GFX_REPEAT);
  // -1 means that the content lies in no file. A texture read from a stream has 0 or more here,
  // and its released content is fetched again from that place.
  EXPECT_EQ(ptx->tx_slContentPos, -1);
  EXPECT_EQ(ptx->tx_iStoredFormat, 9);
  // A V of 0 counts as not given and takes the value of U; the second call shows that a V which is
  // given stays independent.
  ptx->SetWrap(GFX_BORDER, GfxTexWrap(0));
  EXPECT_EQ(ptx->GetWrapU(), GFX_BORDER);
  EXPECT_EQ(ptx->GetWrapV(), GFX_BORDER);
  ptx->SetWrap(GFX_CLAMP, GFX_REPEAT);
  GfxTexWrap eU, eV;
  ptx->GetWrap(eU, eV);
  EXPECT_EQ(eU, GFX_CLAMP);
  EXPECT_EQ(eV, GFX_REPEAT);
}

TEST_F(TextureResourceTest, AlphaAndPowerOfTwoAnswers) {
  struct Case {
    TexFormat txf;
    BOOL bAlpha;
  };
  const Case cases[] = {{TXF_RGB8, FALSE},  {TXF_RGBA8, TRUE}, {TXF_RGB5, FALSE}, {TXF_RGB5A1, TRUE},
                        {TXF_RGBA4, TRUE},  {TXF_LA8, TRUE},   {TXF_L8, FALSE},   {TXF_RGBc, FALSE},
                        {TXF_RGBcA, TRUE},  {TXF_RGBAc, TRUE}, {TXF_A8, TRUE}};
  Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
  for (const Case &c : cases) {
    // The format is written straight into the member because Create would swap a block format on a
    // texture this small. HasAlpha has to answer from the format alone, as there are no pixels to
    // look at.
    ptx->tx_txfDefault = c.txf;
    EXPECT_EQ(ptx->HasAlpha(), c.bAlpha) << c.txf;
  }
  struct Size {
    PIX pixWidth, pixHeight;
    BOOL bNonPowerOf2;
  };
  // A side of 1 is a power of two, a side of 0 is not. The usual bit test x & (x - 1) gives 0 for
  // both, so zero needs a check of its own; the rows with a 0 on either side hold that in place.
  const Size sizes[] = {{16, 8, FALSE}, {1, 1, FALSE}, {0, 8, TRUE}, {12, 16, TRUE}, {16, 0, TRUE}};
  for (const Size &s : sizes) {
    ptx->tx_pixWidth = s.pixWidth;
    ptx->tx_pixHeight = s.pixHeight;
    EXPECT_EQ(ptx->IsNonPowerOf2(), s.bNonPowerOf2) << s.pixWidth << " x " << s.pixHeight;
  }
}

// ---- content and resident copy ----

TEST_F(TextureResourceTest, ContentHoldsEveryLevelOfEveryFace) {
  struct Case {
    const char *strName;
    PIX pixWidth, pixHeight;
    TexFormat txf;
    ULONG ulFlags;
    INDEX ctBytes;
  };
  const Case cases[] = {
      // 4 x 2, 2 x 1, 1 x 1 levels of 4 bytes a pixel, with or without mip maps.
      {"32-bit", 4, 2, TXF_RGBA8, 0, 44},
      {"16-bit formats keep 32-bit content", 4, 2, TXF_RGB5, TXF_MIPMAPS, 44},
      // Three levels of one 8-byte block each.
      {"blocks", 4, 4, TXF_RGBc, 0, 24},
      // 16 + 4 + 1 pixels, six faces.
      {"cube map", 4, 4, TXF_RGBA8, TXF_CUBEMAP, 6 * 21 * 4},
  };
  // It has to be in place before the textures are made. The software renderer compresses nothing,
  // and without a compressor SetPixels would send the pixels of the "blocks" row to the resident
  // copy and leave the content at 0 bytes instead of 24.
  CFakeCompressor fc;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.strName);
    Ptr<CStaticTexture> ptx = txtMakeTexture(c.pixWidth, c.pixHeight, c.txf, c.ulFlags);
    EXPECT_EQ(ptx->tx_aubContent.Count(), c.ctBytes);
    // Fresh content is laid out plainly; packing comes only when the texture is saved.
    EXPECT_EQ(ptx->tx_ulFlags & TXF_PACKED, 0u);
  }
}

TEST_F(TextureResourceTest, LockingMakesTheResidentChainsAndWritingMarksThemNewer) {
  Ptr<CStaticTexture> ptx = txtMakeTexture(4, 2, TXF_RGB8, 0);
  const std::vector<COLOR> acol = txtPattern(4, 2);
  // TRUE asks for reading only: the resident copy is made from the content, and the content stays
  // the valid master, so TXF_MODIFIED must not appear.
  const COLOR *pcol = ptx->LockPixels(TRUE);
  ASSERT_NE(pcol, nullptr);
  EXPECT_EQ(std::memcmp(pcol, acol.data(), 8 * sizeof(COLOR)), 0);
  // The lower levels are the content's: the whole chain of 11 pixels equals it.
  EXPECT_EQ(std::memcmp(pcol, ptx->tx_aubContent.begin(), 11 * sizeof(COLOR)), 0);
  EXPECT_EQ(ptx->tx_ulFlags & TXF_MODIFIED, 0u);
  // The second lock hands out the same memory, so pointers from the first stay good. FALSE
  // announces writing, and the flag is set at the lock itself, before any pixel has changed.
  EXPECT_EQ(ptx->LockPixels(FALSE), pcol);
  EXPECT_NE(ptx->tx_ulFlags & TXF_MODIFIED, 0u);

  // The resident copy is the master now: new pixels go there and the content goes.
  std::vector<COLOR> acolNew(11, 0xFF123456);
  ptx->SetPixels(acolNew.data());
  EXPECT_EQ(ptx->tx_aubContent.Count(), 0);
  ASSERT_NE(ptx->tx_pcolResident, nullptr);
  texMakeMipMaps(acolNew.data(), 4, 2, FALSE);
  EXPECT_EQ(std::memcmp(ptx->tx_pcolResident, acolNew.data(), 11 * sizeof(COLOR)), 0);
}

TEST_F(TextureResourceTest, PixelsThatCannotBeCompressedGoToTheResidentCopy) {
  // The software renderer compresses nothing: the content stays as it was and the resident copy, now the
  // newer data, holds the pixels and their lower levels.
  ASSERT_EQ(gfx_ulAPIFlags & GFX_TEXTURE_COMPRESSION, 0u);
  Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
  ptx->Create(4, 4, TXF_RGBc, TXF_MIPMAPS);
  std::vector<COLOR> acol = txtPattern(4, 4);
  // 16 + 4 + 1 pixels: room for the lower levels that texMakeMipMaps fills in further down for the
  // comparison.
  acol.resize(21);
  // The watch has to exist before SetPixels runs, or the warning would go by uncounted.
  CGfxLogWatch lw;
  ptx->SetPixels(acol.data());
  EXPECT_EQ(lw.Count(CMT_WARNING, "cannot be compressed"), 1);
  EXPECT_EQ(ptx->tx_aubContent.Count(), 0);
  // The format still says blocks although the only data are 32-bit pixels in the resident copy, so
  // the format alone does not tell how the pixels at hand are stored.
  EXPECT_EQ(ptx->GetFormat(), TXF_RGBc);
  EXPECT_NE(ptx->tx_ulFlags & TXF_MODIFIED, 0u);
  ASSERT_NE(ptx->tx_pcolResident, nullptr);
  texMakeMipMaps(acol.data(), 4, 4, FALSE);
  EXPECT_EQ(std::memcmp(ptx->tx_pcolResident, acol.data(), 21 * sizeof(COLOR)), 0);
}

TEST_F(TextureResourceTest, ATextureWithoutSizeHasNoResidentCopy) {
  CGfxLogWatch lw;
  Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
  // Even a lock for reading can give null, so callers have to test the pointer before they use it.
  EXPECT_EQ(ptx->LockPixels(TRUE), nullptr);
  EXPECT_EQ(lw.Count(CMT_WARNING, "Texture \"\" has invalid size; please recreate!"), 1);
}

TEST_F(TextureResourceTest, ASizeBeyondThe32BitByteCountGivesNoResidentCopy) {
  // 40000 x 40000 pixels take more than 6 GB in 32 bits: refused, not allocated.
  CGfxLogWatch lw;
  Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
  // The top level alone takes 40000 * 40000 * 4 = 6,400,000,000 bytes. Cut to 32 bits that is
  // 2,105,032,704, a positive number that looks like a valid size, and a buffer of that length
  // would be far too short. The check must therefore come before the product is cut down.
  ptx->Create(40000, 40000, TXF_RGBA8, 0);
  EXPECT_EQ(ptx->LockPixels(FALSE), nullptr);
  EXPECT_EQ(lw.Count(CMT_WARNING, "has invalid size"), 1);
  // Nor does an upload try to make one.
  EXPECT_EQ(ptx->GetAPIObject(), 0u);
}

TEST_F(TextureResourceTest, AResidentCopyWithoutContentAndWithoutFileIsBlack) {
  Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
  ptx->Create(2, 2, TXF_RGBA8, 0);
  const COLOR *pcol = ptx->LockPixels(TRUE);
  ASSERT_NE(pcol, nullptr);
  // The chain of a 2 x 2 texture has 4 + 1 = 5 pixels. They are 0 in alpha as well, so the black
  // is clear, not opaque.
  for (INDEX i = 0; i < 5; i++) EXPECT_EQ(pcol[i], 0u);
}

TEST_F(TextureResourceTest, SkippedLevelsLeaveConstantTexturesWhole) {
  struct Case {
    ULONG ulFlags;
    INDEX iBaseMip;
    INDEX ctExpected;
  };
  // 1024 x 1024: two halvings bring it to 256 x 256 (each step still above 4096 pixels); the area limit
  // (2^11)^2 and the side 2048 take nothing more.
  const Case cases[] = {{TXF_CONSTANT, 2, 0}, {0, 2, 2}, {0, 0, 0}};
  for (const Case &c : cases) {
    Ptr<CStaticTexture> ptx = memNew<CStaticTexture>();
    ptx->Create(1024, 1024, TXF_RGBA8, c.ulFlags);
    // No pixels were set: the answer comes from the size, the flags and the limits passed in, so
    // it can be asked before there is any content.
    EXPECT_EQ(ptx->CalcSkippedMips(c.iBaseMip, 11, 2048), c.ctExpected) << c.ulFlags << " " << c.iBaseMip;
  }
}

// ---- borrowed API textures, member changes, copies ----

TEST_F(TextureResourceTest, AnAcquiredAPITextureIsDescribedAndNeverDeleted) {
  const ULONG ulHandle = gfxCreateTexture(8, 4, 1, TRUE, GFX_RGBA8);
  ASSERT_NE(ulHandle, 0u);
  {
    Ptr<CStaticTexture> ptx = txtMakeTexture(2, 2, TXF_RGB8, 0);
    // The texture already has a size, a format and pixels of its own. Borrowing replaces the
    // description with that of the API texture and drops the content, since the 2 x 2 pixels no
    // longer belong to what the handle shows.
    ptx->AcquireAPIObject(ulHandle);
    EXPECT_EQ(ptx->GetWidth(), 8);
    EXPECT_EQ(ptx->GetHeight(), 4);
    EXPECT_EQ(ptx->GetFormat(), TXF_RGBA8);
    EXPECT_EQ(ptx->GetFlags(), ULONG(TXF_MIPMAPS | TXF_ACQUIRED));
    EXPECT_EQ(ptx->GetWrapU(), GFX_REPEAT);
    EXPECT_EQ(ptx->tx_aubContent.Count(), 0);
    EXPECT_EQ(ptx->GetAPIObject(), ulHandle);
    // An upload never replaces it.
    ptx->Upload();
    EXPECT_EQ(ptx->GetAPIObject(), ulHandle);
    // For a borrowed handle, releasing means forgetting: the member goes to 0 while the record
    // stays in the table.
    ptx->ReleaseAPIObject();
    EXPECT_EQ(ptx->tx_ulAPIObject, 0u);
    EXPECT_NE(Record(ulHandle), nullptr);
    // Borrowed once more so that the destructor at the end of the block meets a borrowed handle;
    // with the member at 0 the check after the block would prove nothing.
    ptx->AcquireAPIObject(ulHandle);
  }
  // Nor does the texture's end.
  EXPECT_NE(Record(ulHandle), nullptr);
  // Whoever created the handle still owns it and has to delete it; the texture object does not do
  // so.
  gfxDeleteTexture(ulHandle);
}

TEST_F(TextureResourceTest, ChangingTheSizeGivesZeroedContentAndDropsTheResidentCopy) {
  Ptr<CStaticTexture> ptx = txtMakeTexture(4, 4, TXF_RGBA8, 0);
  // This lock and the made-up file position give the texture a resident copy, a set TXF_MODIFIED
  // and a content position, so that the checks below have something to see cleared.
  ptx->LockPixels(FALSE);
  ptx->tx_slContentPos = 100;
  ptx->tx_pixWidth = 2;
  // Writing the member does not tell the texture anything; the call with the member's address
  // does. It must drop all that was laid out for the old size, the file position too, or a later
  // reload would read 4 x 4 data into a 2 x 4 texture.
  ptx->OnMemberChanged(&ptx->tx_pixWidth);
  // 2 x 4, 1 x 2, 1 x 1.
  ASSERT_EQ(ptx->tx_aubContent.Count(), (8 + 2 + 1) * 4);
  for (INDEX i = 0; i < ptx->tx_aubContent.Count(); i++) ASSERT_EQ(ptx->tx_aubContent[i], 0) << i;
  EXPECT_EQ(ptx->tx_pcolResident, nullptr);
  EXPECT_EQ(ptx->tx_ulFlags & TXF_MODIFIED, 0u);
  EXPECT_EQ(ptx->tx_slContentPos, -1);

  // A new format keeps the resident copy; another member changes nothing.
  ptx->LockPixels(FALSE);
  // The resident copy is always 32-bit whatever the format, so it still fits after this change;
  // only the content needs a new layout.
  ptx->tx_txfDefault = TXF_RGBc;
  ptx->OnMemberChanged(&ptx->tx_txfDefault);
  // Blocks of 8 bytes: 2 x 4, 1 x 2 and 1 x 1 take one each.
  ASSERT_EQ(ptx->tx_aubContent.Count(), 24);
  EXPECT_EQ(ptx->tx_aubContent[23], 0);
  EXPECT_NE(ptx->tx_pcolResident, nullptr);
  ptx->tx_txfDefault = TXF_RGBA8;
  ptx->OnMemberChanged(&ptx->tx_txfDefault);
  // A marker: a change of size or format gives zeroed content, so a 7 that survives the next call
  // shows that the content was left alone.
  ptx->tx_aubContent[0] = 7;
  ptx->OnMemberChanged(&ptx->tx_eWrapU);
  EXPECT_EQ(ptx->tx_aubContent[0], 7);
}

TEST_F(TextureResourceTest, ACloneBorrowsTheSourcesAPITextureAndCopiesItsResidentCopy) {
  Ptr<CStaticTexture> ptxSource = txtMakeTexture(4, 4, TXF_RGBA8, TXF_MIPMAPS);
  // Asking for the handle makes the API texture. This has to come before the cloning, because a
  // clone borrows only where the source already has a handle.
  const ULONG ulHandle = ptxSource->GetAPIObject();
  ASSERT_NE(ulHandle, 0u);
  ptxSource->LockPixels(TRUE);

  CMetaPointer mpTarget;
  objCloneObject(mpTarget, CStaticTexture::md_pdtClassType, ptxSource.Get());
  ASSERT_EQ(mpTarget.mp_pdtDataType, CStaticTexture::md_pdtClassType);
  Ptr<CStaticTexture> ptxCopy = static_cast<CStaticTexture *>(mpTarget.mp_pObject);
  EXPECT_EQ(ptxCopy->tx_ulAPIObject, ulHandle);
  EXPECT_NE(ptxCopy->tx_ulFlags & TXF_ACQUIRED, 0u);
  EXPECT_EQ(ptxCopy->GetWidth(), 4);
  // Borrowing clears what was copied: the copy is a view of the source's API texture.
  EXPECT_EQ(ptxCopy->tx_aubContent.Count(), 0);
  EXPECT_EQ(ptxCopy->tx_pcolResident, nullptr);
  // The clone ends first while the source still uses the handle. If the clone deleted it, the
  // source would be left with a dead handle.
  ptxCopy = nullptr;
  EXPECT_NE(Record(ulHandle), nullptr);

  // Without an API texture the copy keeps the content and an own resident copy.
  Ptr<CStaticTexture> ptxPlain = txtMakeTexture(2, 2, TXF_RGBA8, 0);
  // GetAPIObject is not called on this one, so there is nothing to borrow and the clone has to
  // keep pixels of its own.
  ptxPlain->LockPixels(TRUE);
  CMetaPointer mpPlain;
  objCloneObject(mpPlain, CStaticTexture::md_pdtClassType, ptxPlain.Get());
  Ptr<CStaticTexture> ptxPlainCopy = static_cast<CStaticTexture *>(mpPlain.mp_pObject);
  ASSERT_NE(ptxPlainCopy->tx_pcolResident, nullptr);
  // Two separate buffers with equal pixels: with a shared one, writing through either texture
  // would change the other. The sizes are those of 2 x 2 and 1 x 1: 5 pixels, 20 bytes.
  EXPECT_NE(ptxPlainCopy->tx_pcolResident, ptxPlain->tx_pcolResident);
  EXPECT_EQ(std::memcmp(ptxPlainCopy->tx_pcolResident, ptxPlain->tx_pcolResident, 5 * sizeof(COLOR)), 0);
  EXPECT_EQ(ptxPlainCopy->tx_aubContent.Count(), 20);
}

TEST_F(TextureResourceTest, AStoredTextureReadsBackPackedAndUploadsAtOnce) {
  Ptr<CStaticTexture> ptx = txtMakeTexture(8, 4, TXF_RGB8, TXF_MIPMAPS);
  CStream strm;
  strm.OpenMemory();
  // Writing is not free of side effects: it packs the content of the source object itself, which
  // stays packed afterwards.
  mdWriteMetaFile(strm, CStaticTexture::md_pdtClassType, ptx.Get());
  // Saving packed the content.
  EXPECT_NE(ptx->tx_ulFlags & TXF_PACKED, 0u);
  // Writing left the position at the end of the data, so the stream has to go back to the start
  // before it is read.
  strm.SetPos(0);
  const CMetaPointer mp = mdReadMetaStream(strm);
  ASSERT_EQ(mp.mp_pdtDataType, CStaticTexture::md_pdtClassType);
  Ptr<CStaticTexture> ptxRead = static_cast<CStaticTexture *>(mp.mp_pObject);
  EXPECT_EQ(ptxRead->GetWidth(), 8);
  EXPECT_EQ(ptxRead->GetHeight(), 4);
  EXPECT_EQ(ptxRead->GetFormat(), TXF_RGB8);
  EXPECT_EQ(ptxRead->tx_iStoredFormat, 9);
  EXPECT_GE(ptxRead->tx_slContentPos, 0);
  // Read on the main thread, the upload ran at once and released the content.
  const ULONG ulHandle = ptxRead->tx_ulAPIObject;
  ASSERT_NE(ulHandle, 0u);
  EXPECT_EQ(ptxRead->tx_aubContent.Count(), 0);
  const std::vector<COLOR> acol = txtPattern(8, 4);
  for (PIX y = 0; y < 4; y++) {
    for (PIX x = 0; x < 8; x++) EXPECT_EQ(TexturePixel(ulHandle, x, y), acol[y * 8 + x]) << x << "," << y;
  }
}

// ---- the texture list ----

TEST_F(TextureResourceTest, TheLastTextureOfTheListTakesTheFreedPlace) {
  CStaticStackArray<CTexture *> &aptx = texGetTextureList();
  // The list is shared by the whole process and may already hold textures, so places are counted
  // from here.
  const INDEX ctBefore = aptx.Count();
  Ptr<CStaticTexture> ptxA = memNew<CStaticTexture>();
  Ptr<CStaticTexture> ptxB = memNew<CStaticTexture>();
  Ptr<CStaticTexture> ptxC = memNew<CStaticTexture>();
  ASSERT_EQ(aptx.Count(), ctBefore + 3);
  EXPECT_EQ(aptx[ctBefore + 1], ptxB.Get());
  // The list closes the gap by moving its last entry into it: C goes from ctBefore + 2 to ctBefore
  // + 1. Places are therefore not stable, and code that deletes textures while it walks the list
  // by index can miss the one that was moved.
  ptxB = nullptr;
  ASSERT_EQ(aptx.Count(), ctBefore + 2);
  EXPECT_EQ(aptx[ctBefore], ptxA.Get());
  EXPECT_EQ(aptx[ctBefore + 1], ptxC.Get());
}

TEST_F(TextureResourceTest, ReleasingAndReloadingAllTexturesRemakesTheirAPITextures) {
  Ptr<CStaticTexture> ptxA = txtMakeTexture(4, 4, TXF_RGBA8, 0);
  Ptr<CStaticTexture> ptxB = txtMakeTexture(8, 8, TXF_RGB8, TXF_MIPMAPS);
  ASSERT_NE(ptxA->GetAPIObject(), 0u);
  ASSERT_NE(ptxB->GetAPIObject(), 0u);
  texReleaseAllTextures();
  EXPECT_EQ(ptxA->tx_ulAPIObject, 0u);
  EXPECT_EQ(ptxB->tx_ulAPIObject, 0u);
  // These two are the only API textures in the test, so an empty table shows that both records
  // went, not just the members.
  EXPECT_EQ(UsedTextures(), 0);
  texReloadTextures();
  ASSERT_NE(ptxA->tx_ulAPIObject, 0u);
  ASSERT_NE(ptxB->tx_ulAPIObject, 0u);
  // No file stands behind these textures, so the pixels can only come from what the objects kept
  // after their first upload. The expected value at column 5, row 3 is 0xFF050300.
  EXPECT_EQ(TexturePixel(ptxB->tx_ulAPIObject, 5, 3), txtPattern(8, 8)[3 * 8 + 5]);
}

// ---- the placeholder ----

TEST_F(TextureResourceTest, ThePlaceholderShowsFourSquaresBetweenBlackLines) {
  Ptr<CTexture> ptx = texCreatePlaceholderTexture();
  CStaticTexture *ptxs = dynamic_cast<CStaticTexture *>(ptx.Get());
  ASSERT_NE(ptxs, nullptr);
  EXPECT_EQ(ptx->GetWidth(), 32);
  EXPECT_EQ(ptx->GetHeight(), 32);
  EXPECT_EQ(ptx->GetFormat(), TXF_RGBA8);
  EXPECT_EQ(ptx->GetFlags(), ULONG(TXF_MIPMAPS));
  // No upload was posted: the first use makes the API texture.
  EXPECT_EQ(ptxs->tx_ulAPIObject, 0u);
  struct Case {
    PIX pixRow, pixColumn;
    COLOR col;
  };
  // Rows and columns 0 and 16 are black; the squares fill 1 to 15 and 17 to 31, so there is no
  // line at 31. Row comes before column here: {1, 17} lies at the top right and is cyan, {17, 1}
  // at the bottom left and is magenta. The corners of each square are listed to catch a line that
  // is one pixel too wide.
  const Case cases[] = {
      {20, 5, 0xFFFF00FF},  {16, 5, 0xFF000000},  {0, 31, 0xFF000000},  {31, 0, 0xFF000000},
      {5, 16, 0xFF000000},  {1, 1, 0xFF00FF00},   {15, 15, 0xFF00FF00}, {1, 17, 0xFF00FFFF},
      {15, 31, 0xFF00FFFF}, {17, 1, 0xFFFF00FF},  {31, 15, 0xFFFF00FF}, {17, 17, 0xFFFFFF00},
      {31, 31, 0xFFFFFF00}, {16, 16, 0xFF000000},
  };
  // Must come after the check for a handle of 0 above, since this call makes the API texture.
  const ULONG ulHandle = ptx->GetAPIObject();
  ASSERT_NE(ulHandle, 0u);
  // The top level lies first in the content, row by row in 32 bits. Unlike that of a texture read
  // from a file, this content is still there after the upload: there is nothing to load it from
  // again.
  const COLOR *pcolContent = reinterpret_cast<const COLOR *>(ptxs->tx_aubContent.begin());
  for (const Case &c : cases) {
    EXPECT_EQ(pcolContent[c.pixRow * 32 + c.pixColumn], c.col) << c.pixRow << "," << c.pixColumn;
    EXPECT_EQ(TexturePixel(ulHandle, c.pixColumn, c.pixRow), c.col) << c.pixRow << "," << c.pixColumn;
  }
}

// ---- the resource system ----

// A game root with the core's TGA file type and the texture service.
class TexturePictureTest : public CSoftwareRendererFixture {
protected:
  // The base class goes first because it registers the metadata and starts the renderer, on which
  // the texture type and its textures rely.
  void SetUp() override {
    CSoftwareRendererFixture::SetUp();
    tl_gr.Start();
    resCreateTGAFileType();
    texRegisterTextureType();
  }
  // Undone in the opposite order: the renderer stops last, so that textures let go on the way
  // still find it running.
  void TearDown() override {
    texUnregisterTextureType();
    tl_gr.Stop();
    CSoftwareRendererFixture::TearDown();
  }

  CGameRoot tl_gr;
};

TEST_F(TexturePictureTest, APictureLoadsAsATextureThatIsUploadedAndReadBack) {
  const std::vector<COLOR> acol = txtPattern(8, 4);
  texSaveTGA("Data/Pattern.tga", acol.data(), 8, 4, FALSE);
  Ptr<CResource> prs = resObtainResource(CTexture::md_pdtClassType, "Data/Pattern.tga", "");
  CStaticTexture *ptx = dynamic_cast<CStaticTexture *>(prs.Get());
  ASSERT_NE(ptx, nullptr);
  EXPECT_EQ(ptx->GetWidth(), 8);
  EXPECT_EQ(ptx->GetHeight(), 4);
  EXPECT_EQ(ptx->GetFormat(), TXF_RGB5);
  // TXF_RELEASE is masked out because it is a run-time mark and not part of what the picture
  // decides.
  EXPECT_EQ(ptx->GetFlags() & ~ULONG(TXF_RELEASE), ULONG(TXF_MIPMAPS));
  const ULONG ulHandle = ptx->GetAPIObject();
  ASSERT_NE(ulHandle, 0u);
  const GfxTextureObject *pto = Record(ulHandle);
  ASSERT_NE(pto, nullptr);
  EXPECT_EQ(pto->to_uwWidth, 8);
  EXPECT_EQ(pto->to_uwHeight, 4);
  EXPECT_NE(pto->to_ubFlags & GFX_TEXF_MIPMAPS, 0);
  for (PIX y = 0; y < 4; y++) {
    // An exact match is possible although the format is TXF_RGB5: the record holds 32-bit pixels.
    // In five bits the columns 0 to 7 would all become 0.
    for (PIX x = 0; x < 8; x++) EXPECT_EQ(TexturePixel(ulHandle, x, y), acol[y * 8 + x]) << x << "," << y;
  }
  // The content went with the upload, and comes back from the picture when asked for.
  EXPECT_EQ(ptx->tx_aubContent.Count(), 0);
  CStaticStackArray<CString> astrSources;
  ptx->GetSourceFiles(astrSources, FALSE);
  ASSERT_EQ(astrSources.Count(), 1);
  EXPECT_STREQ(astrSources[0].ConstData(), "Data/Pattern.tga");
  // Only the top level, 32 pixels or 128 bytes, is compared: that is what the picture file holds.
  ASSERT_TRUE(ptx->ReloadContent(FALSE));
  EXPECT_EQ(std::memcmp(ptx->tx_aubContent.begin(), acol.data(), acol.size() * sizeof(COLOR)), 0);
}

TEST_F(TexturePictureTest, APictureWithAlphaAndANonPowerOfTwoSize) {
  std::vector<COLOR> acol = txtPattern(6, 3);
  // One pixel decides the format: its alpha of 0x80 lies within 3..253, so the picture counts as
  // using alpha and becomes TXF_RGBA4 although the other 17 pixels are opaque.
  acol[0] = 0x80FFFFFF;
  texSaveTGA("Data/Odd.tga", acol.data(), 6, 3, TRUE);
  Ptr<CResource> prs = resObtainResource(CTexture::md_pdtClassType, "Data/Odd.tga", "");
  CTexture *ptx = dynamic_cast<CTexture *>(prs.Get());
  ASSERT_NE(ptx, nullptr);
  EXPECT_EQ(ptx->GetFormat(), TXF_RGBA4);
  EXPECT_FALSE(ptx->HasMipMaps());
  EXPECT_TRUE(ptx->IsNonPowerOf2());
  // The software renderer makes a texture of that very size, so the picture is drawn.
  EXPECT_NE(ptx->GetAPIObject(), 0u);
  // The pixel comes back unrounded. Through four bits the alpha would be cut to 8 and widen to
  // 0x88, so 0x80 shows that the lock gives the 32-bit pixels.
  EXPECT_EQ(ptx->LockPixels(TRUE)[0], 0x80FFFFFF);
}

TEST_F(TexturePictureTest, ATextureThatCannotBeLoadedIsReplacedByThePlaceholder) {
  // The length is passed because the bytes start with a zero, at which the constructor without a
  // length would stop. 22 counts the 21 characters written and the closing zero of the literal.
  tl_gr.Write("Data/Broken.tga", std::string("\0\0\2\0\0\0\0 not a picture", 22));
  Ptr<CResource> prs = resObtainNamedResourceRef(CTexture::md_pdtClassType, RPM_WAIT, TRUE, FALSE, "Data/Broken.tga", "");
  CTexture *ptx = dynamic_cast<CTexture *>(prs.Get());
  ASSERT_NE(ptx, nullptr);
  // 32 x 32 is the size by which these tests know the placeholder. The caller gets a usable
  // texture, not null, and has to look at it to learn that loading failed.
  EXPECT_EQ(ptx->GetWidth(), 32);
  EXPECT_EQ(ptx->GetHeight(), 32);
  EXPECT_NE(ptx->GetAPIObject(), 0u);
}

TEST_F(TexturePictureTest, ATextureFileLoadsUploadsAndGetsItsReleasedContentBackFromTheFile) {
  resRegisterResourceFileType();
  {
    // The file is written in a block of its own, and both the texture and the file object are gone
    // before the load, so what comes back has to be read from the saved file.
    CResourceFile *prf = memNew<CResourceFile>();
    prf->SetFileName("Data/Stone.tex");
    Ptr<CStaticTexture> ptx = txtMakeTexture(8, 8, TXF_RGB8, TXF_MIPMAPS);
    prf->AddResource(ptx.Get(), -1);
    prf->Save();
    ptx = nullptr;
    memDeleteObject(prf);
  }
  Ptr<CResource> prs = resObtainResource(CTexture::md_pdtClassType, "Data/Stone.tex", "");
  CStaticTexture *ptx = dynamic_cast<CStaticTexture *>(prs.Get());
  ASSERT_NE(ptx, nullptr);
  EXPECT_EQ(ptx->GetFormat(), TXF_RGB8);
  // Uploaded as it was read, and the content released.
  const ULONG ulHandle = ptx->tx_ulAPIObject;
  ASSERT_NE(ulHandle, 0u);
  EXPECT_EQ(ptx->tx_aubContent.Count(), 0);
  const std::vector<COLOR> acol = txtPattern(8, 8);
  EXPECT_EQ(TexturePixel(ulHandle, 6, 5), acol[5 * 8 + 6]);
  // The content comes back from where it lies in the file.
  EXPECT_GE(ptx->tx_slContentPos, 0);
  // With the content released and no resident copy made yet, this lock has to fetch the pixels
  // from the file at tx_slContentPos. The file must therefore stay readable for as long as the
  // texture may be locked.
  const COLOR *pcol = ptx->LockPixels(TRUE);
  ASSERT_NE(pcol, nullptr);
  EXPECT_EQ(std::memcmp(pcol, acol.data(), acol.size() * sizeof(COLOR)), 0);
}

TEST_F(TexturePictureTest, AMissingTextureFileIsReplacedByThePlaceholder) {
  // Needed here although the file is missing: the fixture registers only the TGA type, and the
  // test is about an absent file, not an unknown kind of file.
  resRegisterResourceFileType();
  Ptr<CResource> prs =
      resObtainNamedResourceRef(CTexture::md_pdtClassType, RPM_WAIT, TRUE, FALSE, "Data/Missing.tex", "");
  CTexture *ptx = dynamic_cast<CTexture *>(prs.Get());
  ASSERT_NE(ptx, nullptr);
  EXPECT_EQ(ptx->GetWidth(), 32);
  EXPECT_EQ(ptx->GetFormat(), TXF_RGBA8);
}

TEST_F(TexturePictureTest, TheServiceRegistersTheTypeAndThePlaceholderUntilItStops) {
  CResourceTypeInfo rti;
  ASSERT_TRUE(resGetResourceTypeInfo("CTexture", rti, FALSE));
  EXPECT_STREQ(rti.rti_strGroup.ConstData(), "Textures");
  EXPECT_STREQ(rti.rti_strMask.ConstData(), "*.tex");
  EXPECT_STREQ(rti.rti_strClasses.ConstData(), "CStaticTexture;CAnimTexture");
  EXPECT_STREQ(rti.rti_strSingular.ConstData(), "Texture");
  // A replacement is looked up by the class that was asked for, so the base classes need an entry
  // of their own as well as CStaticTexture.
  for (const char *strClass : {"CTexture", "CBaseTexture", "CStaticTexture"}) {
    Ptr<CResource> prs = resCreateReplacement(IDENT(strClass));
    CTexture *ptx = dynamic_cast<CTexture *>(prs.Get());
    ASSERT_NE(ptx, nullptr) << strClass;
    EXPECT_EQ(ptx->GetWidth(), 32) << strClass;
  }

  texUnregisterTextureType();
  EXPECT_FALSE(resGetResourceTypeInfo("CTexture", rti, FALSE));
  Ptr<CResource> prs = resCreateReplacement(IDENT("CStaticTexture"));
  CTexture *ptx = dynamic_cast<CTexture *>(prs.Get());
  // Without the service it is left open what comes back: null or some other texture will do, as
  // long as it is not the 32-pixel placeholder.
  EXPECT_TRUE(ptx == nullptr || ptx->GetWidth() != 32);
  // Pictures are plain pictures again.
  const std::vector<COLOR> acol = txtPattern(4, 4);
  texSaveTGA("Data/Plain.tga", acol.data(), 4, 4, FALSE);
  // No type is asked for, so the file itself decides what is made; with CTexture given, the
  // request would already name a texture.
  Ptr<CResource> prsPicture = resObtainResource(nullptr, "Data/Plain.tga", "");
  EXPECT_EQ(dynamic_cast<CTexture *>(prsPicture.Get()), nullptr);
  // Registered again because TearDown unregisters the type and expects to find it there.
  texRegisterTextureType();
}

// ---- texture modifiers ----

TEST_F(TextureResourceTest, AModifierWithoutATextureAnswersNeutrally) {
  Ptr<CTextureModifier> ptxm = memNew<CTextureModifier>();
  EXPECT_EQ(ptxm->GetWidth(), 0);
  EXPECT_EQ(ptxm->GetHeight(), 0);
  EXPECT_EQ(ptxm->GetFormat(), TXF_RGBA4);
  EXPECT_EQ(ptxm->GetAPIObject(), 0u);
  EXPECT_EQ(ptxm->LockPixels(TRUE), nullptr);
  EXPECT_EQ(ptxm->GetWrapU(), GFX_REPEAT);
  // Having nothing to reload counts as success, so an empty modifier does not look like a failed
  // load.
  EXPECT_TRUE(ptxm->ReloadContent(TRUE));
}

TEST_F(TextureResourceTest, AModifierShowsItsTextureWithItsOwnSamplerState) {
  Ptr<CStaticTexture> ptx = txtMakeTexture(8, 4, TXF_RGBA8, TXF_MIPMAPS | TXF_CONSTANT);
  ptx->SetWrap(GFX_REPEAT, GFX_REPEAT);
  Ptr<CTextureModifier> ptxm = memNew<CTextureModifier>();
  ptxm->txm_ptxTexture = ptx.Get();
  // The texture itself repeats, so a clamp seen further down can only come from the modifier. The
  // V of 0 follows U here as it does on a texture.
  ptxm->SetWrap(GFX_CLAMP, GfxTexWrap(0));
  ptxm->SetBorderColor(0xFF102030);
  EXPECT_EQ(ptxm->GetWidth(), 8);
  EXPECT_EQ(ptxm->GetHeight(), 4);
  EXPECT_TRUE(ptxm->HasAlpha());
  EXPECT_TRUE(ptxm->IsConstant());
  EXPECT_EQ(ptxm->GetFlags(), ptx->GetFlags());
  EXPECT_EQ(ptxm->GetDeviceMemorySize(), ptx->GetDeviceMemorySize());
  EXPECT_EQ(ptxm->GetWrapV(), GFX_CLAMP);
  EXPECT_EQ(ptxm->GetBorderColor(), 0xFF102030u);
  // Its API texture is the wrapped texture's; releasing the modifier's releases nothing.
  const ULONG ulHandle = ptxm->GetAPIObject();
  EXPECT_EQ(ulHandle, ptx->tx_ulAPIObject);
  // The handle belongs to the wrapped texture, which may be in use without the modifier, so the
  // modifier must leave it alone.
  ptxm->ReleaseAPIObject();
  EXPECT_EQ(ptx->tx_ulAPIObject, ulHandle);

  // Binding joins the two: the unit gets the handle of the wrapped texture but the wrapping of the
  // modifier. One texture can thus be drawn with different wrapping without a second copy of its
  // pixels.
  gfuSetTexture(1, ptxm.Get(), 0);
  EXPECT_EQ(gfx_aulBoundTextures[1], ulHandle);
  const GfxTextureObject &toSampler = sfw_swsState.sws_atoSamplers[1];
  EXPECT_EQ(toSampler.to_ubWrapU, UBYTE(GFX_CLAMP));
  EXPECT_EQ(toSampler.to_ubWrapV, UBYTE(GFX_CLAMP));
}

TEST_F(TextureResourceTest, AChainOfModifiersThatLoopsAnswersNeutrally) {
  Ptr<CTextureModifier> ptxmA = memNew<CTextureModifier>();
  Ptr<CTextureModifier> ptxmB = memNew<CTextureModifier>();
  ptxmA->txm_ptxTexture = ptxmB.Get();
  ptxmB->txm_ptxTexture = ptxmA.Get();
  // A modifier passes each question on to what it wraps, so without a stop A and B would call each
  // other until the stack ran out. A loop gives the same answers as a modifier without a texture:
  // 0, TXF_RGBA4 and null. B is asked too, because the loop has to be noticed from wherever it is
  // entered.
  EXPECT_EQ(ptxmA->GetWidth(), 0);
  EXPECT_EQ(ptxmA->GetFormat(), TXF_RGBA4);
  EXPECT_EQ(ptxmB->GetAPIObject(), 0u);
  EXPECT_EQ(ptxmA->LockPixels(FALSE), nullptr);
  // The loop is reported once a process, as an error.
  // The loop is broken by hand, or the two would keep each other alive.
  ptxmA->txm_ptxTexture = nullptr;
}

} // namespace
