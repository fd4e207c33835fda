/*
 * Checks the tables behind the library's handles: records for textures, vertex and index buffers,
 * and programs. A handle holds the record index plus one in its low bits and a generation above
 * them, so a handle kept too long can be told from that of the record's next owner. The tests
 * count on tables that start empty, so the first handle is 1. Buffer tests go on to sizes, locks,
 * borrowed memory and index widths. Calls that reach the API are read back from CGfxRecorder,
 * whose preset answers decide whether a buffer object is made or a mapping granted.
 */
#include "engine/gfx/tests/GfxRecorder.h"

#include "core/base/tests/CodeGuardCounter.h"

#include <cstring>
#include <vector>

namespace {

using GfxTablesTest = GfxRecorderFixture;

// A stand-in for the pixel memory an API hangs on a texture record.
UBYTE g_aubPixels[16];

// Fills a record by hand, as an API would, and returns index + 1. That value carries no generation
// bits, so the test for outdated texture handles asks gfxGetTextureHandle instead.
ULONG MakeTexture(PIX pixWidth, PIX pixHeight, PIX pixDepth, UBYTE ubFlags = 0) {
  const INDEX i = gfxAllocateTextureRecord();
  GfxTextureObject &to = gfx_atoTextures[i];
  // A record counts as taken while its pixel pointer is set. Without this line the next allocation
  // could hand out the same record again.
  to.to_pPixels = g_aubPixels;
  to.to_uwWidth = UWORD(pixWidth);
  to.to_uwHeight = UWORD(pixHeight);
  to.to_uwDepth = UWORD(pixDepth);
  to.to_ubFormat = GFX_RGBA8;
  to.to_ubWrapU = GFX_REPEAT;
  to.to_ubWrapV = GFX_CLAMP;
  to.to_ubWrapW = GFX_BORDER;
  to.to_ubFlags = ubFlags;
  return ULONG(i + 1);
}

// Clears the pixel pointer, which makes the record free, and then lets the table drop free records
// at its end. The index is the handle minus one, so the handle must have no generation bits.
void FreeTexture(ULONG ulTexture) {
  gfx_atoTextures[INDEX(ulTexture - 1)].to_pPixels = nullptr;
  gfxShrinkTextureTable();
}

// The figure covers the whole heap, so the callers compare two readings instead of expecting an
// absolute value.
SQUAD ExternalBytes() {
  CHeapInfo hi;
  memGetHeapInfo(hi);
  return hi.hi_slExternalBytes;
}

TEST_F(GfxTablesTest, TextureFormatSizes) {
  struct Case {
    PIX w, h, d;
    GfxColorFormat eFormat;
    SLONG slBytes;
  };
  // Plain formats multiply out: 16 x 8 x 2 pixels x 4 bytes = 1024. Block formats round up to
  // whole blocks: 8 x 2 takes two blocks of 8 bytes, and 8 x 8 in GFX_RGBAc four of 16. The values
  // 0 and 250 are counted as blocks of 16 bytes too, so 2 x 2 x 3 is one block in each of 3
  // slices, 48 in all. 65535 x 65535 x 4 is about 17 billion bytes, and 0 is returned.
  const Case cases[] = {
      {16, 8, 2, GFX_RGBA8, 1024},     {16, 8, 1, GFX_RGB8, 512},        {16, 8, 1, GFX_D32, 512},
      {16, 8, 1, GFX_D24S8, 512},      {16, 8, 1, GFX_RGB5, 256},        {16, 8, 1, GFX_RGB5A1, 256},
      {16, 8, 1, GFX_RGBA4, 256},      {16, 8, 1, GFX_LA8, 256},         {16, 8, 1, GFX_YUV, 256},
      {16, 8, 1, GFX_D16, 256},        {10, 10, 1, GFX_L8, 100},         {10, 10, 1, GFX_A8, 100},
      {4, 4, 1, GFX_RGBA16F, 128},     {5, 3, 1, GFX_YV12, 22}, // 15 x 3 / 2, rounded down
      {4, 4, 1, GFX_RGBc, 8},          {2, 2, 1, GFX_RGBc, 8},  // whole 4 x 4 blocks, half a byte a pixel
      {8, 2, 1, GFX_RGBc, 16},         {4, 4, 1, GFX_RGBcA, 16},         {8, 8, 1, GFX_RGBAc, 64},
      {1, 1, 1, GFX_DMAIN, 16},        {1, 1, 1, GfxColorFormat(0), 16}, {2, 2, 3, GfxColorFormat(250), 48},
      {65535, 65535, 1, GFX_RGBA8, 0}, // beyond 32 bits
  };
  for (const Case &c : cases) {
    EXPECT_EQ(gfxGetTextureFormatSize(c.w, c.h, c.d, c.eFormat), c.slBytes)
        << c.w << " x " << c.h << " x " << c.d << " format " << c.eFormat;
  }
}

TEST_F(GfxTablesTest, TextureRecordsAreReusedAndTheTableShrinks) {
  EXPECT_EQ(MakeTexture(8, 8, 1), 1u);
  EXPECT_EQ(MakeTexture(8, 8, 1), 2u);
  EXPECT_EQ(MakeTexture(8, 8, 1), 3u);
  // Record 1 lies between two taken ones. Shrinking removes records from the end only, so the
  // count stays 3.
  gfx_atoTextures[1].to_pPixels = nullptr;
  gfxShrinkTextureTable();
  EXPECT_EQ(gfx_atoTextures.Count(), 3);
  // The freed record comes back cleared.
  gfx_atoTextures[1].to_uwWidth = 77;
  EXPECT_EQ(gfxAllocateTextureRecord(), 1);
  EXPECT_EQ(gfx_atoTextures[1].to_uwWidth, 0);
  // The pointer marks the record as taken again; FreeTexture(2) below gives it back.
  gfx_atoTextures[1].to_pPixels = g_aubPixels;

  FreeTexture(3);
  EXPECT_EQ(gfx_atoTextures.Count(), 2);
  FreeTexture(2);
  FreeTexture(1);
  EXPECT_EQ(gfx_atoTextures.Count(), 1); // at least one record stays
  EXPECT_EQ(MakeTexture(4, 4, 1), 1u);
}

TEST_F(GfxTablesTest, TextureGettersGiveZeroForInvalidAndFreeHandles) {
  const ULONG ulTexture = MakeTexture(64, 32, 1);
  const ULONG ulFree = MakeTexture(8, 8, 1);
  // With a third texture behind it, handle 2 names a free record inside the table, and 4 is the
  // first handle beyond the end.
  MakeTexture(8, 8, 1);
  gfx_atoTextures[INDEX(ulFree - 1)].to_pPixels = nullptr;

  PIX w = -1, h = -1, d = -1;
  gfxGetTextureSize(ulTexture, &w, &h, &d);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
  EXPECT_EQ(d, 1);
  GfxTexWrap eU, eV, eW;
  gfxGetTextureWrapping(ulTexture, &eU, &eV, &eW);
  EXPECT_EQ(eU, GFX_REPEAT);
  EXPECT_EQ(eV, GFX_CLAMP);
  EXPECT_EQ(eW, GFX_BORDER);
  EXPECT_EQ(gfxGetTextureFormat(ulTexture), GFX_RGBA8);

  // Four kinds of bad handle: none at all, a free record, one past the last record, and one far
  // beyond.
  for (ULONG ulBad : {0u, ulFree, 4u, 1000u}) {
    // Starting from -1 tells a written 0 from an untouched variable: three untouched values would
    // add up to -3.
    w = h = d = -1;
    gfxGetTextureSize(ulBad, &w, &h, &d);
    EXPECT_EQ(w + h + d, 0) << ulBad;
    gfxGetTextureWrapping(ulBad, &eU, &eV, &eW);
    EXPECT_EQ(INDEX(eU) + INDEX(eV) + INDEX(eW), 0) << ulBad;
    EXPECT_EQ(gfxGetTextureFormat(ulBad), GFX_TEXFORMAT_NONE) << ulBad;
  }
}

TEST_F(GfxTablesTest, TextureShapeTests) {
  // 64 and 32 are both powers of two. In the next two, the height 48 and the depth 3 are not, so a
  // single odd dimension, depth included, is enough.
  const ULONG ulSquare = MakeTexture(64, 32, 1, GFX_TEXF_MIPMAPS);
  const ULONG ulOdd = MakeTexture(64, 48, 1, GFX_TEXF_CUBEMAP);
  const ULONG ulVolume = MakeTexture(16, 16, 3);
  EXPECT_FALSE(gfxIsTextureNonPowerOfTwo(ulSquare));
  EXPECT_TRUE(gfxIsTextureNonPowerOfTwo(ulOdd));
  EXPECT_TRUE(gfxIsTextureNonPowerOfTwo(ulVolume));
  EXPECT_TRUE(gfxTextureHasMipMaps(ulSquare));
  EXPECT_FALSE(gfxTextureHasMipMaps(ulOdd));
  EXPECT_TRUE(gfxTextureIsCubeMap(ulOdd));
  EXPECT_FALSE(gfxTextureIsCubeMap(ulSquare));
  // Handles below 1 give 0; one beyond the table is refused rather than read.
  for (ULONG ulBad : {0u, 4u, 500u}) {
    EXPECT_FALSE(gfxIsTextureNonPowerOfTwo(ulBad));
    EXPECT_FALSE(gfxTextureHasMipMaps(ulBad));
    EXPECT_FALSE(gfxTextureIsCubeMap(ulBad));
  }
}

TEST_F(GfxTablesTest, BoundTexturesByUnit) {
  // The entry is returned as stored, without a look into the texture table, which has no texture 7
  // here. Units run from 0 to GFX_MAX_TEXTURE_UNITS - 1, and a unit outside that range gives 0.
  gfx_aulBoundTextures[3] = 7;
  EXPECT_EQ(gfxGetBoundTexture(3), 7u);
  EXPECT_EQ(gfxGetBoundTexture(0), 0u);
  EXPECT_EQ(gfxGetBoundTexture(-1), 0u);
  EXPECT_EQ(gfxGetBoundTexture(GFX_MAX_TEXTURE_UNITS), 0u);
}

TEST_F(GfxTablesTest, BufferHandlesAreReusedFromTheLowestFreeRecord) {
  // A freed record comes back with its generation one higher, in the bits above the index.
  constexpr ULONG GEN = ULONG(1) << GFX_HANDLE_INDEX_BITS;
  EXPECT_EQ(gfxCreateVertexBuffer(16, GFX_SYSTEM, nullptr), 1u);
  EXPECT_EQ(gfxCreateVertexBuffer(32, GFX_SYSTEM, nullptr), 2u);
  EXPECT_EQ(gfxCreateVertexBuffer(64, GFX_SYSTEM, nullptr), 3u);
  // Deleting the last record lowers the used count, here from 3 to 2 and then to 1.
  gfxDeleteVertexBuffer(3);
  EXPECT_EQ(gfx_abrBuffers.Count(), 2);
  gfxDeleteVertexBuffer(2);
  EXPECT_EQ(gfx_abrBuffers.Count(), 1);
  // The low bits 2 mean record index 1. Its generation was kept although the used count had
  // dropped below it; starting again from zero would bring the old handle 2 back to life.
  EXPECT_EQ(gfxCreateVertexBuffer(8, GFX_SYSTEM, nullptr), GEN | 2u);

  // A hole below the last record is filled first; the last record keeps the used count.
  gfxDeleteVertexBuffer(1);
  EXPECT_EQ(gfx_abrBuffers.Count(), 2);
  EXPECT_EQ(gfxCreateVertexBuffer(4, GFX_SYSTEM, nullptr), GEN | 1u);
  EXPECT_EQ(gfxGetVertexBufferSize(GEN | 1u), 4);
  EXPECT_EQ(gfxGetVertexBufferSize(GEN | 2u), 8);

  // All gone: one record stays in the table, and record 0 is on its third generation.
  gfxDeleteVertexBuffer(GEN | 2u);
  gfxDeleteVertexBuffer(GEN | 1u);
  EXPECT_EQ(gfx_abrBuffers.Count(), 1);
  // The multiplication binds before the |, so this is generation 2 with low bits 1: record 0 was
  // freed twice.
  EXPECT_EQ(gfxCreateVertexBuffer(4, GFX_SYSTEM, nullptr), 2 * GEN | 1u);
}

TEST_F(GfxTablesTest, ABufferHandleKeptPastItsBufferNeverReachesTheNextOne) {
  const ULONG ulOld = gfxCreateVertexBuffer(16, GFX_SYSTEM, nullptr);
  gfxDeleteVertexBuffer(ulOld);
  // Freed and not yet reused: the old handle names nothing, quietly as any free handle.
  {
    // A counter placed in its own scope sees just the one lookup made inside it.
    CCodeGuardCounter cgc;
    EXPECT_EQ(gfxGetVertexBufferSize(ulOld), 0);
    EXPECT_EQ(cgc.Count(), 0);
  }
  const UBYTE aubNew[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Takes the record that ulOld named, with a higher generation. No other buffer may be created in
  // between, or the two handles could name different records and the cases below would prove
  // nothing.
  const ULONG ulNew = gfxCreateVertexBuffer(8, GFX_SYSTEM, aubNew);
  ASSERT_NE(ulNew, ulOld);
  struct Case {
    const char *strName;
    void (*pfUse)(ULONG ulOld);
  };
  // Each entry uses the outdated handle once and must get the empty result of its function. The
  // write passes eight zero bytes, which would show in the comparison with aubNew if they reached
  // the new buffer.
  const Case cases[] = {
      {"size", [](ULONG ul) { EXPECT_EQ(gfxGetVertexBufferSize(ul), 0); }},
      {"type", [](ULONG ul) { EXPECT_EQ(gfxGetVertexBufferType(ul), 0); }},
      {"record", [](ULONG ul) { EXPECT_EQ(gfxGetVertexBufferRecord(ul), nullptr); }},
      {"write", [](ULONG ul) {
         const UBYTE aub[8] = {};
         EXPECT_EQ(gfxWriteVertexBuffer(ul, aub, 8, 0), 0);
       }},
      {"lock", [](ULONG ul) { EXPECT_EQ(gfxLockVertexBuffer(ul, GFX_WRITEONLY, 0, 0), nullptr); }},
      {"unlock", [](ULONG ul) { gfxUnlockVertexBuffer(ul); }},
      {"delete", [](ULONG ul) { gfxDeleteVertexBuffer(ul); }},
  };
  for (const Case &c : cases) {
    CCodeGuardCounter cgc;
    c.pfUse(ulOld);
    // Now that the record has a new owner, each use of the old handle is reported exactly once,
    // unlike the silent lookup while the record was free.
    EXPECT_EQ(cgc.Count(), 1) << c.strName;
    // The new buffer is whole and unlocked.
    const GfxBufferRecord *pbr = gfxGetVertexBufferRecord(ulNew);
    ASSERT_NE(pbr, nullptr) << c.strName;
    EXPECT_EQ(pbr->br_swLocks, 0) << c.strName;
    EXPECT_EQ(std::memcmp(pbr->br_pubData, aubNew, 8), 0) << c.strName;
  }
  gfxDeleteVertexBuffer(ulNew);
}

TEST_F(GfxTablesTest, AHandleKeptPastItsTextureOrProgramNeverReachesTheNextOne) {
  // A texture record freed by the API and taken again.
  const INDEX iFirst = gfxAllocateTextureRecord();
  gfx_atoTextures[iFirst].to_pPixels = g_aubPixels;
  const ULONG ulOldTexture = gfxGetTextureHandle(iFirst);
  gfxReleaseTextureRecord(iFirst);
  const INDEX iSecond = gfxAllocateTextureRecord();
  // The rest of the test has a meaning only if the second allocation took the same record, so it
  // stops here otherwise.
  ASSERT_EQ(iSecond, iFirst);
  gfx_atoTextures[iSecond].to_pPixels = g_aubPixels;
  gfx_atoTextures[iSecond].to_uwWidth = 32;
  const ULONG ulNewTexture = gfxGetTextureHandle(iSecond);
  EXPECT_NE(ulNewTexture, ulOldTexture);
  {
    CCodeGuardCounter cgc;
    // Two lookups go through the old handle, but they add up to a single report.
    EXPECT_EQ(gfxGetTextureRecord(ulOldTexture), -1);
    PIX pixWidth = -1;
    // Null may be passed for a dimension that is not wanted.
    gfxGetTextureSize(ulOldTexture, &pixWidth, nullptr, nullptr);
    EXPECT_EQ(pixWidth, 0);
    EXPECT_EQ(cgc.Count(), 1);
  }
  EXPECT_EQ(gfxGetTextureRecord(ulNewTexture), iSecond);
  PIX pixWidth = 0;
  gfxGetTextureSize(ulNewTexture, &pixWidth, nullptr, nullptr);
  EXPECT_EQ(pixWidth, 32);

  // A program released and its record taken by another: deleting through the old handle releases nothing.
  const INDEX iProgram = gfxAllocateProgramRecord();
  // The object number is what the release passes on to the API; 7 and 9 tell the first owner of
  // the record from the second.
  gfx_aprPrograms[iProgram].pr_ulObject = 7;
  const ULONG ulOldProgram = gfxGetProgramHandle(iProgram);
  gfxDeleteVertexProgram(ulOldProgram);
  EXPECT_EQ(CGfxRecorder::Count("ReleaseProgram"), 1);
  ASSERT_EQ(gfxAllocateProgramRecord(), iProgram);
  gfx_aprPrograms[iProgram].pr_ulObject = 9;
  const ULONG ulNewProgram = gfxGetProgramHandle(iProgram);
  EXPECT_NE(ulNewProgram, ulOldProgram);
  {
    CCodeGuardCounter cgc;
    // The old handle is reported, while the release count stays at 1 and object 9 stays in the
    // record.
    gfxDeleteVertexProgram(ulOldProgram);
    EXPECT_EQ(cgc.Count(), 1);
  }
  EXPECT_EQ(CGfxRecorder::Count("ReleaseProgram"), 1);
  EXPECT_EQ(gfx_aprPrograms[iProgram].pr_ulObject, 9u);
  gfxDeleteVertexProgram(ulNewProgram);
  EXPECT_EQ(CGfxRecorder::Count("ReleaseProgram"), 2);
}

TEST_F(GfxTablesTest, DeletingAFreeHandleAgainChangesNothing) {
  const ULONG ulFirst = gfxCreateVertexBuffer(16, GFX_SYSTEM, nullptr);
  const ULONG ulSecond = gfxCreateVertexBuffer(16, GFX_SYSTEM, nullptr);
  gfxDeleteVertexBuffer(ulFirst);
  // ulSecond keeps the table from shrinking, so the freed record is still inside it when it is
  // deleted again.
  gfxDeleteVertexBuffer(ulFirst);
  EXPECT_EQ(gfxGetVertexBufferSize(ulSecond), 16);
  // The slot is given out again once (in its next generation), not twice.
  EXPECT_EQ(gfxCreateVertexBuffer(8, GFX_SYSTEM, nullptr), (ULONG(1) << GFX_HANDLE_INDEX_BITS) | ulFirst);
  // A second entry for the same free record would come back here in place of the new handle 3.
  EXPECT_EQ(gfxCreateVertexBuffer(8, GFX_SYSTEM, nullptr), 3u);
}

TEST_F(GfxTablesTest, InvalidBufferHandlesAreIgnored) {
  UBYTE aub[8] = {};
  gfxCreateVertexBuffer(16, GFX_SYSTEM, nullptr);
  // One buffer exists, so 2 is the first handle beyond the table. 0xFFFFFFFF has the index bits
  // and the generation bits all set.
  for (ULONG ulBad : {0u, 2u, 99u, 0xFFFFFFFFu}) {
    EXPECT_EQ(gfxGetVertexBufferSize(ulBad), 0) << ulBad;
    EXPECT_EQ(gfxGetVertexBufferType(ulBad), 0) << ulBad;
    EXPECT_EQ(gfxWriteVertexBuffer(ulBad, aub, 8, 0), 0) << ulBad;
    EXPECT_EQ(gfxLockVertexBuffer(ulBad, GFX_READWRITE, 0, 0), nullptr) << ulBad;
    gfxUnlockVertexBuffer(ulBad);
    gfxDeleteVertexBuffer(ulBad);
  }
  EXPECT_EQ(gfxGetVertexBufferSize(1), 16);
  // A size of 0 or less makes no buffer and gives handle 0.
  EXPECT_EQ(gfxCreateVertexBuffer(0, GFX_SYSTEM, nullptr), 0u);
  EXPECT_EQ(gfxCreateVertexBuffer(-5, GFX_STATIC, nullptr), 0u);
}

TEST_F(GfxTablesTest, WritesMustFitTheBuffer) {
  struct Case {
    SLONG slSize;
    SLONG slOffset;
    SLONG slWritten;
  };
  // Size 0 stands for the whole buffer and is still checked against the offset. A write that does
  // not fit is dropped as a whole, not cut short at the end.
  const Case cases[] = {
      {8, 60, 0}, // 68 > 64: nothing
      {8, 56, 8}, // up to the end exactly
      {0, 0, 64}, // the whole buffer
      {0, 1, 0},  // the whole buffer from offset 1 does not fit
      {8, -1, 0}, // before the start
      {-8, 0, 0},
  };
  UBYTE aubSource[64];
  // The source runs from 100 to 163, so it differs from the zeros in the buffer, and a shifted
  // copy shows: after the write at offset 56, byte 56 has to be 100.
  for (INDEX i = 0; i < 64; i++)
    aubSource[i] = UBYTE(100 + i);
  for (const Case &c : cases) {
    std::vector<UBYTE> aubInitial(64, 0);
    const ULONG ulBuffer = gfxCreateVertexBuffer(64, GFX_SYSTEM, aubInitial.data());
    EXPECT_EQ(gfxWriteVertexBuffer(ulBuffer, aubSource, c.slSize, c.slOffset), c.slWritten)
        << c.slSize << " at " << c.slOffset;
    const UBYTE *pub = static_cast<const UBYTE *>(gfxLockVertexBuffer(ulBuffer, GFX_READONLY, 0, 0));
    ASSERT_NE(pub, nullptr);
    for (INDEX i = 0; i < 64; i++) {
      const BOOL bWritten = c.slWritten > 0 && i >= c.slOffset && i < c.slOffset + c.slWritten;
      // Bytes outside the written range must still be 0. ASSERT stops at the first wrong byte
      // instead of reporting up to 64 of them.
      ASSERT_EQ(pub[i], bWritten ? aubSource[i - c.slOffset] : 0) << "byte " << i;
    }
    gfxUnlockVertexBuffer(ulBuffer);
    gfxDeleteVertexBuffer(ulBuffer);
  }
}

TEST_F(GfxTablesTest, LocksMustBeCoveredByTheFirstLock) {
  // A second lock is granted when the bits it needs were set by the first. After GFX_READWRITE
  // just the write bit is set, so GFX_WRITEONLY passes, while GFX_READONLY and a second
  // GFX_READWRITE, which also need the read bit, are refused.
  struct Case {
    GfxAccessType eFirst;
    GfxAccessType eSecond;
    BOOL bGranted;
  };
  // The first lock sets the write bit for GFX_WRITEONLY and GFX_READWRITE, the read bit for GFX_READONLY.
  const Case cases[] = {
      {GFX_READWRITE, GFX_READWRITE, FALSE}, {GFX_READWRITE, GFX_WRITEONLY, TRUE},
      {GFX_READWRITE, GFX_READONLY, FALSE},  {GFX_WRITEONLY, GFX_WRITEONLY, TRUE},
      {GFX_READONLY, GFX_READONLY, TRUE},    {GFX_READONLY, GFX_WRITEONLY, FALSE},
  };
  for (const Case &c : cases) {
    const ULONG ulBuffer = gfxCreateVertexBuffer(32, GFX_SYSTEM, nullptr);
    ASSERT_NE(gfxLockVertexBuffer(ulBuffer, c.eFirst, 0, 0), nullptr);
    // 8 bytes at offset 8 fit into the 32, so a refusal can come only from the kind of access.
    void *pSecond = gfxLockVertexBuffer(ulBuffer, c.eSecond, 8, 8);
    EXPECT_EQ(pSecond != nullptr, c.bGranted) << c.eFirst << " then " << c.eSecond;
    const GfxBufferRecord *pbr = gfxGetVertexBufferRecord(ulBuffer);
    EXPECT_EQ(pbr->br_swLocks, c.bGranted ? 2 : 1);
    gfxUnlockVertexBuffer(ulBuffer);
    // A refused lock is not counted and must not be unlocked; each granted one needs its own
    // unlock.
    if (c.bGranted) gfxUnlockVertexBuffer(ulBuffer);
    EXPECT_EQ(pbr->br_swLocks, 0);
    // The access bits are gone once the last lock is released, which leaves the next first lock
    // free to choose its access.
    EXPECT_EQ(pbr->br_ubFlags & (GFX_BUFF_READLOCK | GFX_BUFF_WRITELOCK), 0);
    gfxDeleteVertexBuffer(ulBuffer);
  }
}

TEST_F(GfxTablesTest, LocksGiveTheRangeAndUnlockingTooOftenIsRefused) {
  const ULONG ulBuffer = gfxCreateVertexBuffer(64, GFX_SYSTEM, nullptr);
  UBYTE *pubWhole = static_cast<UBYTE *>(gfxLockVertexBuffer(ulBuffer, GFX_WRITEONLY, 0, 0));
  ASSERT_NE(pubWhole, nullptr);
  // The size comes before the offset: 16 bytes at 48 end exactly at 64, while 16 at 49 would end
  // at 65.
  EXPECT_EQ(gfxLockVertexBuffer(ulBuffer, GFX_WRITEONLY, 16, 48), pubWhole + 48);
  EXPECT_EQ(gfxLockVertexBuffer(ulBuffer, GFX_WRITEONLY, 16, 49), nullptr); // beyond the end
  gfxUnlockVertexBuffer(ulBuffer);
  gfxUnlockVertexBuffer(ulBuffer);
  gfxUnlockVertexBuffer(ulBuffer); // one too many
  const GfxBufferRecord *pbr = gfxGetVertexBufferRecord(ulBuffer);
  // The unlock without a lock leaves the count at 0; at -1 the next lock would not be seen as the
  // first.
  EXPECT_EQ(pbr->br_swLocks, 0);
  // The buffer locks afresh afterwards, here for reading.
  EXPECT_NE(gfxLockVertexBuffer(ulBuffer, GFX_READONLY, 0, 0), nullptr);
  // Refused because the first lock is now for reading. Had the write bit of the earlier locks been
  // left set, this call would succeed.
  EXPECT_EQ(gfxLockVertexBuffer(ulBuffer, GFX_WRITEONLY, 0, 0), nullptr);
  gfxUnlockVertexBuffer(ulBuffer);
}

TEST_F(GfxTablesTest, BorrowedMemoryIsUsedUntilTheFirstWrite) {
  UBYTE aubCaller[16];
  for (INDEX i = 0; i < 16; i++)
    aubCaller[i] = UBYTE(i);
  const ULONG ulBuffer = gfxCreateSystemBuffer(16, aubCaller);
  EXPECT_EQ(gfxGetVertexBufferType(ulBuffer), GFX_SYSTEM);
  // The lock returns an address inside the caller's array, so nothing has been copied yet. Until
  // the first write the caller has to keep that array alive.
  EXPECT_EQ(gfxLockVertexBuffer(ulBuffer, GFX_READONLY, 4, 4), aubCaller + 4);
  gfxUnlockVertexBuffer(ulBuffer);

  const UBYTE aubNew[2] = {200, 201};
  // The first write moves the buffer to memory of its own: the 16 bytes are copied and then bytes
  // 6 and 7 replaced, which ends the borrowing.
  EXPECT_EQ(gfxWriteVertexBuffer(ulBuffer, aubNew, 2, 6), 2);
  // The caller's memory is left alone; the buffer's own copy keeps the other bytes.
  EXPECT_EQ(aubCaller[6], 6);
  const UBYTE *pub = static_cast<const UBYTE *>(gfxLockVertexBuffer(ulBuffer, GFX_READONLY, 0, 0));
  ASSERT_NE(pub, nullptr);
  EXPECT_NE(pub, aubCaller);
  const UBYTE aubExpected[16] = {0, 1, 2, 3, 4, 5, 200, 201, 8, 9, 10, 11, 12, 13, 14, 15};
  EXPECT_EQ(std::memcmp(pub, aubExpected, 16), 0);
  gfxUnlockVertexBuffer(ulBuffer);
  EXPECT_EQ(gfxGetVertexBufferRecord(ulBuffer)->br_ubFlags & GFX_BUFF_BORROWED, 0);
  gfxDeleteVertexBuffer(ulBuffer);
}

TEST_F(GfxTablesTest, SystemBufferWithoutDataGetsMemoryOfItsOwn) {
  // With no memory to borrow the buffer allocates its own, so the borrowed flag is clear from the
  // start and a write lock is granted.
  const ULONG ulBuffer = gfxCreateSystemBuffer(16, nullptr);
  ASSERT_NE(ulBuffer, 0u);
  EXPECT_EQ(gfxGetVertexBufferRecord(ulBuffer)->br_ubFlags & GFX_BUFF_BORROWED, 0);
  EXPECT_NE(gfxLockVertexBuffer(ulBuffer, GFX_WRITEONLY, 0, 0), nullptr);
  gfxUnlockVertexBuffer(ulBuffer);
}

TEST_F(GfxTablesTest, CreatedDataIsCopied) {
  UBYTE aubData[4] = {1, 2, 3, 4};
  const ULONG ulBuffer = gfxCreateVertexBuffer(4, GFX_NOREAD, aubData);
  // The request for GFX_NOREAD ends up as a system buffer here, so it can be locked for reading
  // below.
  EXPECT_EQ(gfxGetVertexBufferType(ulBuffer), GFX_SYSTEM);
  // Changed after the creation: the buffer must still hold the old 1, which a kept pointer would
  // not give.
  aubData[0] = 9;
  const UBYTE *pub = static_cast<const UBYTE *>(gfxLockVertexBuffer(ulBuffer, GFX_READONLY, 0, 0));
  EXPECT_EQ(pub[0], 1);
  EXPECT_EQ(pub[3], 4);
  gfxUnlockVertexBuffer(ulBuffer);
}

TEST_F(GfxTablesTest, IndexBuffersCarryTheirIndexWidth) {
  struct Case {
    GfxBufferType eType;
    GfxUsageType eIndexType;
    ULONG ulObject;
    INDEX iType;
    INDEX iIndexBits;
  };
  // The type reported joins the memory kind and the index width in one number. ulObject is the
  // buffer object the API will answer with, and iIndexBits is -1 where no API call is expected.
  const Case cases[] = {
      {GFX_SYSTEM, GFX_UWORD, 0, GFX_SYSTEM | GFX_INDEX16, -1}, // no API call for system buffers
      {GFX_SYSTEM, GFX_ULONG, 0, GFX_SYSTEM | GFX_INDEX32, -1},
      {GFX_STATIC, GFX_UWORD, 5, GFX_STATIC | GFX_INDEX16, 16},
      {GFX_STATIC, GFX_ULONG, 5, GFX_STATIC | GFX_INDEX32, 32},
      {GFX_STATIC, GFX_UWORD, 0, GFX_SYSTEM | GFX_INDEX16, 16}, // the API made nothing: system memory
  };
  for (const Case &c : cases) {
    // The recorder collects calls across the cases, so it is emptied before each; otherwise the
    // check for exactly one call would count earlier ones.
    CGfxRecorder::gr_aCalls.clear();
    CGfxRecorder::gr_gaAnswers.ga_ulNextBufferObject = c.ulObject;
    const ULONG ulBuffer = gfxCreateIndexBuffer(12, c.eType, c.eIndexType, nullptr);
    EXPECT_EQ(gfxGetVertexBufferType(ulBuffer), c.iType) << c.eType << " " << c.eIndexType;
    const std::vector<CGfxCall> aCalls = CGfxRecorder::Calls("CreateBufferObject");
    if (c.iIndexBits < 0) {
      EXPECT_TRUE(aCalls.empty());
    } else {
      ASSERT_EQ(aCalls.size(), 1u);
      EXPECT_EQ(aCalls[0].gc_asqArgs, (std::vector<SQUAD>{12, c.iIndexBits}));
    }
    gfxDeleteVertexBuffer(ulBuffer);
  }
}

TEST_F(GfxTablesTest, StaticBuffersGoThroughTheApiAndItsStatistics) {
  CGfxRecorder::gr_gaAnswers.ga_ulNextBufferObject = 40;
  const SQUAD sqExternalBefore = ExternalBytes();
  const ULONG ulBuffer = gfxCreateVertexBuffer(100, GFX_STATIC, nullptr);
  EXPECT_EQ(gfxGetVertexBufferType(ulBuffer), GFX_STATIC);
  // The 100 bytes held by the API are added to the heap's external figure, and deleting the buffer
  // has to take them off again.
  EXPECT_EQ(ExternalBytes() - sqExternalBefore, 100);

  const UBYTE aub[10] = {};
  EXPECT_EQ(gfxWriteVertexBuffer(ulBuffer, aub, 10, 20), 10);
  // The recorded arguments begin with the API's object 40, not the library's handle, and end with
  // the size 10 and the offset 20.
  EXPECT_EQ(CGfxRecorder::Calls("WriteBufferObject")[0].gc_asqArgs, (std::vector<SQUAD>{40, 0, 10, 20}));

  // 70 bytes at offset 30 end exactly at byte 100, the end of the buffer.
  EXPECT_EQ(gfxLockVertexBuffer(ulBuffer, GFX_WRITEONLY, 70, 30), CGfxRecorder::gr_aubMapped + 30);
  EXPECT_EQ(CGfxRecorder::Calls("LockBufferObject")[0].gc_asqArgs,
            (std::vector<SQUAD>{40, 0, GFX_WRITEONLY, 70, 30}));
  EXPECT_NE(gfxLockVertexBuffer(ulBuffer, GFX_WRITEONLY, 0, 0), nullptr);
  gfxUnlockVertexBuffer(ulBuffer);
  gfxUnlockVertexBuffer(ulBuffer);
  // The API is told the lock count before each unlock.
  const std::vector<CGfxCall> aUnlocks = CGfxRecorder::Calls("UnlockBufferObject");
  ASSERT_EQ(aUnlocks.size(), 2u);
  // The third argument is the lock count before this unlock: 2 with both locks held, then 1 for
  // the last.
  EXPECT_EQ(aUnlocks[0].gc_asqArgs[2], 2);
  EXPECT_EQ(aUnlocks[1].gc_asqArgs[2], 1);

  gfxDeleteVertexBuffer(ulBuffer);
  EXPECT_EQ(CGfxRecorder::Calls("DeleteBufferObject")[0].gc_asqArgs, (std::vector<SQUAD>{40, 0}));
  EXPECT_EQ(ExternalBytes(), sqExternalBefore);
}

TEST_F(GfxTablesTest, ARefusedMappingIsNotCountedAsALock) {
  CGfxRecorder::gr_gaAnswers.ga_ulNextBufferObject = 3;
  CGfxRecorder::gr_gaAnswers.ga_bMapBuffers = FALSE;
  const ULONG ulBuffer = gfxCreateVertexBuffer(32, GFX_STATIC, nullptr);
  // The API gives no memory, so the caller gets null and has nothing to unlock. A lock counted
  // here would never be released, and its read bit would refuse the later write lock.
  EXPECT_EQ(gfxLockVertexBuffer(ulBuffer, GFX_READONLY, 0, 0), nullptr);
  const GfxBufferRecord *pbr = gfxGetVertexBufferRecord(ulBuffer);
  EXPECT_EQ(pbr->br_swLocks, 0);
  EXPECT_EQ(pbr->br_ubFlags & (GFX_BUFF_READLOCK | GFX_BUFF_WRITELOCK), 0);
  // A later write lock is not held back by the refused read lock.
  CGfxRecorder::gr_gaAnswers.ga_bMapBuffers = TRUE;
  EXPECT_NE(gfxLockVertexBuffer(ulBuffer, GFX_WRITEONLY, 0, 0), nullptr);
  gfxUnlockVertexBuffer(ulBuffer);
}

TEST_F(GfxTablesTest, ProgramsAreReleasedOnceAndStopBeingCurrent) {
  // Makes handle 1 as a vertex program with object 7 and handle 2 as a pixel program with object
  // 8. The data value 99 is there to show that a release clears the record.
  for (ULONG ulObject : {7u, 8u}) {
    const INDEX i = gfxAllocateProgramRecord();
    gfx_aprPrograms[i].pr_ulObject = ulObject;
    gfx_aprPrograms[i].pr_ulData = 99;
    gfx_aprPrograms[i].pr_ulKind = ulObject == 8 ? GFX_PROGRAM_PIXEL : 0;
  }
  gfx_scState.sc_ulPixelProgram = 2;
  gfxDeletePixelProgram(2);
  EXPECT_EQ(gfx_scState.sc_ulPixelProgram, 0u);
  // The second argument tells the API the kind of program: FALSE for a pixel program, TRUE for a
  // vertex program, as the release of object 7 below shows.
  EXPECT_EQ(CGfxRecorder::Calls("ReleaseProgram")[0].gc_asqArgs, (std::vector<SQUAD>{8, FALSE}));
  EXPECT_EQ(gfx_aprPrograms.Count(), 1);
  // Record 1 is now beyond the used count of 1, so the array's storage is read directly instead of
  // through the index operator.
  EXPECT_EQ(gfx_aprPrograms.ssa_pElements[1].pr_ulData, 0u);

  // The record is free and the handle 0 names no program, so neither call may reach the API; the
  // release count stays at 1.
  gfxDeletePixelProgram(2); // released already
  gfxDeleteVertexProgram(0);
  EXPECT_EQ(CGfxRecorder::Count("ReleaseProgram"), 1);

  // A handle beyond the table only stops being current.
  gfx_scState.sc_ulVertexProgram = 5;
  gfxDeleteVertexProgram(5);
  EXPECT_EQ(gfx_scState.sc_ulVertexProgram, 0u);
  EXPECT_EQ(CGfxRecorder::Count("ReleaseProgram"), 1);

  gfx_scState.sc_ulVertexProgram = 1;
  gfxDeleteVertexProgram(1);
  EXPECT_EQ(gfx_scState.sc_ulVertexProgram, 0u);
  EXPECT_EQ(CGfxRecorder::Calls("ReleaseProgram")[1].gc_asqArgs, (std::vector<SQUAD>{7, TRUE}));
  // The count stays 1 although both programs are gone: the table keeps one record, as the texture
  // and buffer tables do. The next allocation hands out that free record, index 0.
  EXPECT_EQ(gfx_aprPrograms.Count(), 1);
  EXPECT_EQ(gfxAllocateProgramRecord(), 0);
}

} // namespace
