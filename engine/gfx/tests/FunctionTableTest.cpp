// The function table: the dummy API, the software renderer's fill and module symbols, the entry names, and
// the clamps that the state entries apply.

#include "core/base/StaticSymbol.h"
#include "engine/gfx/GfxFunctionTable.h"
#include "engine/gfx/swr/SoftwareRenderer.h"
#include "engine/gfx/tests/GfxTestSupport.h"

#include <cstring>

namespace {

// Base for tests that overwrite the global function table and render state. Googletest makes a new
// fixture object for each test, so the guard is constructed before SetUp and destroyed after
// TearDown.
class FunctionTableTest : public ::testing::Test {
protected:
  CGfxStateGuard ft_sg;
};

// Positions count from zero, so 77 entries end at 76. An entry added or removed shifts those
// behind it, which the sampled positions reveal.
TEST_F(FunctionTableTest, TableIsSeventySevenEntriesInTheirOrder) {
  EXPECT_EQ(GFX_FUNCTION_COUNT, 77);
  const GfxFunctionTable &gft = gfxFunctionTable;
  // The entries have different signatures, so they are compared after a cast to one common
  // function pointer type.
  const auto apf = TableEntries(gft);
  // First, a few in the middle, and the last.
  EXPECT_EQ(apf[0], reinterpret_cast<void (*)()>(gft.gfxInitialize));
  EXPECT_EQ(apf[19], reinterpret_cast<void (*)()>(gft.gfxColorMask));
  EXPECT_EQ(apf[33], reinterpret_cast<void (*)()>(gft.gfxSetGammaTable));
  EXPECT_EQ(apf[45], reinterpret_cast<void (*)()>(gft.gfxUploadTexture));
  EXPECT_EQ(apf[67], reinterpret_cast<void (*)()>(gft.gfxPresent));
  EXPECT_EQ(apf[76], reinterpret_cast<void (*)()>(gft.gfxReadPixels));
}

// With the dummy API the create calls for textures, programs and buffers give 0, and locking or
// reading gives null. Present and resize still report success, so a caller can run its frames
// without a device.
TEST_F(FunctionTableTest, DummyAPIReturnsAtOnceAndReportsNothingMade) {
  gfxSetDummyAPI(GFX_API_NULL);
  // Callers go through the table without testing an entry, so a null one would crash at its first
  // call.
  for (INDEX i = 0; i < GFX_FUNCTION_COUNT; i++)
    EXPECT_NE(TableEntries(gfxFunctionTable)[i], nullptr) << i;

  EXPECT_EQ(gfxCreateTexture(64, 64, 1, TRUE, GFX_RGBA8), 0u);
  EXPECT_EQ(gfxCreateProgram("!!program", TRUE), 0u);
  EXPECT_EQ(gfxCreateBufferObject(256, 0, nullptr), 0u);
  EXPECT_EQ(gfxLockBufferObject(1, FALSE, GFX_WRITEONLY, 16, 0), nullptr);
  const SLONG aslRect[4] = {0, 0, 4, 4};
  EXPECT_EQ(gfxReadPixels(aslRect, -1), nullptr);
  ULONG ulVisible = 77;
  EXPECT_FALSE(gfxGetOcclusionQueryResult(1, &ulVisible, FALSE));
  EXPECT_EQ(gfxSpareEntry2(), 0);
  ULONG ulTexture = 0;
  EXPECT_EQ(gfxCreateRenderTargetSurface(16, 16, 0, GFX_RGBA8, GFX_D16, &ulTexture), nullptr);
  EXPECT_TRUE(gfxPresent(nullptr, FALSE));
  EXPECT_TRUE(gfxResizeWindowSurface(nullptr));

  // A window surface is an exception to "nothing made": even without a window there is an object,
  // with two buffers but no pixels or bitmap. The caller owns it and deletes it below.
  GfxSurface *pgs = gfxCreateWindowSurface(nullptr, GFX_DMAIN);
  ASSERT_NE(pgs, nullptr);
  EXPECT_EQ(pgs->gs_ctBuffers, 2);
  EXPECT_EQ(pgs->gs_pColorBits, nullptr);
  EXPECT_EQ(pgs->gs_hBitmap, nullptr);
  delete pgs;
}

TEST_F(FunctionTableTest, DummyAPIFillsTheRecordOfItsNumber) {
  // Both globals start at values the call has to replace, so the zeros checked below cannot be
  // left over from before.
  gfx_ulAPIFlags = 0xFFFFFFFF;
  gfx_iCurrentDevice = -1;
  gfxSetDummyAPI(GFX_API_D3D);
  // The API number passed in selects the record, and the dummy describes itself as device 0 of it.
  const GfxDeviceInfo &di = gfx_aaiAPIs[GFX_API_D3D].ai_adiDevices[0];
  EXPECT_STREQ(di.di_strVendor.ConstData(), "Vostrel");
  EXPECT_STREQ(di.di_strRenderer.ConstData(), "dummy");
  EXPECT_STREQ(di.di_strVersion.ConstData(), "0.11");
  EXPECT_EQ(gfx_iCurrentDevice, 0);
  EXPECT_EQ(gfx_ulAPIFlags, 0u);
  // Display modes start as 640 x 480.
  EXPECT_EQ(di.di_admModes[49].dm_pixWidth, 640);
  EXPECT_EQ(di.di_admModes[49].dm_pixHeight, 480);
}

// The gamma entry must be replaced even when it is already set; otherwise it would still call into
// the renderer that was active before.
TEST_F(FunctionTableTest, DummyAPIReplacesAGammaEntryLeftByTheAPIBefore) {
  sfwFillFunctionTable();
  const auto pfRenderersGamma = gfxFunctionTable.gfxSetGammaTable;
  gfxSetDummyAPI(GFX_API_NULL);
  EXPECT_NE(gfxFunctionTable.gfxSetGammaTable, pfRenderersGamma);
  EXPECT_NE(gfxFunctionTable.gfxSetGammaTable, nullptr);
  // Three ramps of 256 values. The call shows that the new entry can be used, not just that it
  // differs.
  const UWORD auwRamps[3 * 256] = {};
  gfxSetGammaTable(auwRamps);
}

// The entry name looks up the table at the time of the call, so a pointer swapped in at run time
// takes effect at once.
TEST_F(FunctionTableTest, EntryNamesCallWhatTheTableHolds) {
  // A lambda converts to a plain function pointer only if it captures nothing, so the counter has
  // to be static.
  static INDEX s_ctCalls = 0;
  // A static keeps its value when the test is repeated in the same process, so it is set back
  // here.
  s_ctCalls = 0;
  gfxFunctionTable.gfxEnableBlend = [] { s_ctCalls++; };
  gfxEnableBlend();
  gfxEnableBlend();
  EXPECT_EQ(s_ctCalls, 2);
}

TEST_F(FunctionTableTest, SoftwareRendererFillsEveryEntry) {
  // Cleared first, so that an entry the renderer leaves out shows as null and is not hidden by an
  // earlier fill.
  std::memset(static_cast<void *>(&gfxFunctionTable), 0, sizeof(gfxFunctionTable));
  sfwFillFunctionTable();
  for (INDEX i = 0; i < GFX_FUNCTION_COUNT; i++)
    EXPECT_NE(TableEntries(gfxFunctionTable)[i], nullptr) << i;
}

TEST_F(FunctionTableTest, SoftwareRendererModuleIsPublishedAsStaticSymbols) {
  EXPECT_EQ(sysFindStaticSymbol("gfxStartupAPI"), &sfwFillFunctionTable);
  // The start function has another signature than the table's symbols, so its address is cast to
  // the common type for comparing.
  EXPECT_EQ(sysFindStaticSymbol("GfxSWR_Startup_t"), reinterpret_cast<FStaticFunction>(&sfwStartModule));
  EXPECT_NE(sysFindStaticSymbol("GfxSWR_Cleanup"), nullptr);

  // The loader's way in: the published start-up fills the table.
  std::memset(static_cast<void *>(&gfxFunctionTable), 0, sizeof(gfxFunctionTable));
  sysFindStaticSymbol("gfxStartupAPI")();
  for (INDEX i = 0; i < GFX_FUNCTION_COUNT; i++)
    EXPECT_NE(TableEntries(gfxFunctionTable)[i], nullptr) << i;
}

// The state entries of the software renderer, read back through the mirror.
class StateEntryTest : public FunctionTableTest {
protected:
  // The renderer's own entries must be in the table before a state call. The two maxima are set by
  // hand to give the size and width clamps a known upper bound.
  void SetUp() override {
    sfwFillFunctionTable();
    gfx_fMaxPointSize = 63.0f;
    gfx_fMaxLineWidth = 63.0f;
  }
  static std::pair<FLOAT, FLOAT> DepthRange() {
    // -1 lies outside the valid range, so a query that writes nothing is noticed. This query
    // writes two floats through an untyped pointer, so the array must have room for both.
    FLOAT af[2] = {-1.0f, -1.0f};
    gfxGetStatus(GFX_DEPTH_RANGE, af);
    return {af[0], af[1]};
  }
};

// GFX_FLIP is a request and not a state: what is stored is always one of the two windings. The
// mirror and the rasteriser's copy have to agree on it.
TEST_F(StateEntryTest, FlippingTheWindingTwiceRestoresIt) {
  for (GfxPolyFace eStart : {GFX_CW, GFX_CCW}) {
    gfxFrontFace(eStart);
    gfxFrontFace(GFX_FLIP);
    ULONG ulFace = 0;
    gfxGetStatus(GFX_FRONT_FACE, &ulFace);
    EXPECT_EQ(ulFace, ULONG(eStart == GFX_CW ? GFX_CCW : GFX_CW));
    EXPECT_EQ(gfx_grsRenderState.grs_eFrontFace, eStart == GFX_CW ? GFX_CCW : GFX_CW);
    gfxFrontFace(GFX_FLIP);
    gfxGetStatus(GFX_FRONT_FACE, &ulFace);
    EXPECT_EQ(ulFace, ULONG(eStart));
  }
}

// Near is clamped to 0 to 0.999 first, then far to near + 0.001 to 1. For 1 and 1, near becomes
// 0.999 and far 1.0, so the range never becomes empty or reversed.
TEST_F(StateEntryTest, DepthRangeIsClampedAndKeptApart) {
  struct Case {
    FLOAT fNear, fFar, fExpectedNear, fExpectedFar;
  };
  const Case cases[] = {
      {0.5f, 0.5f, 0.5f, 0.5f + 0.001f},     // equal: far raised to near + 0.001
      {0.3f, 0.1f, 0.3f, 0.3f + 0.001f},     // reversed
      {-1.0f, 2.0f, 0.0f, 1.0f},             // both clamped
      {1.0f, 1.0f, 0.999f, 0.999f + 0.001f}, // near at most 0.999
      {0.0f, 0.0f, 0.0f, 0.001f},            // far at least 0.001
      {0.25f, 0.75f, 0.25f, 0.75f},          // untouched
  };
  for (const Case &c : cases) {
    gfxDepthRange(c.fNear, c.fFar);
    const auto [fNear, fFar] = DepthRange();
    EXPECT_FLOAT_EQ(fNear, c.fExpectedNear) << c.fNear << " " << c.fFar;
    EXPECT_FLOAT_EQ(fFar, c.fExpectedFar) << c.fNear << " " << c.fFar;
    // The rasteriser has its own copy of the range, which must hold the clamped value too.
    EXPECT_FLOAT_EQ(gfx_grsRenderState.grs_fDepthFar, c.fExpectedFar);
  }
}

TEST_F(StateEntryTest, AlphaReferenceIsClampedToZeroOne) {
  struct Case {
    FLOAT fReference, fStored;
    SLONG slRasteriserByte; // round(reference x 255)
  };
  // 0.5 x 255 = 127.5 rounds up to 128, and 0.2 x 255 = 51. The clamp has to come before this
  // step, as 1.5 would give a value that no byte can hold.
  const Case cases[] = {{1.5f, 1.0f, 255}, {-1.0f, 0.0f, 0}, {0.5f, 0.5f, 128}, {0.2f, 0.2f, 51}};
  for (const Case &c : cases) {
    gfxAlphaFunc(GFX_GREATER_EQUAL, c.fReference);
    FLOAT fStored = -5.0f;
    gfxGetStatus(GFX_ALPHA_REF, &fStored);
    EXPECT_FLOAT_EQ(fStored, c.fStored) << c.fReference;
    EXPECT_EQ(gfx_grsRenderState.grs_slAlphaRef, c.slRasteriserByte) << c.fReference;
    ULONG ulFunction = 0;
    gfxGetStatus(GFX_ALPHA_FUNC, &ulFunction);
    EXPECT_EQ(ulFunction, ULONG(GFX_GREATER_EQUAL));
  }
}

TEST_F(StateEntryTest, PointSizeAndLineWidthAreClampedToTheAPIMaximum) {
  struct Case {
    FLOAT fGiven, fStored;
  };
  // The lower bound is 0.01, so zero and negative sizes still leave something to draw. The upper
  // bound is the 63 from SetUp.
  const Case cases[] = {{0.0f, 0.01f}, {100.0f, 63.0f}, {2.5f, 2.5f}, {-3.0f, 0.01f}};
  for (const Case &c : cases) {
    gfxPointSize(c.fGiven);
    gfxLineWidth(c.fGiven);
    FLOAT fPoint = 0.0f, fLine = 0.0f;
    gfxGetStatus(GFX_POINT_SIZE, &fPoint);
    gfxGetStatus(GFX_LINE_WIDTH, &fLine);
    EXPECT_FLOAT_EQ(fPoint, c.fStored) << c.fGiven;
    EXPECT_FLOAT_EQ(fLine, c.fStored) << c.fGiven;
  }
}

TEST_F(StateEntryTest, ColorMaskTakesTheFourArgumentsFromTheTopByteDown) {
  gfxColorMask(TRUE, TRUE, TRUE, TRUE);
  COLOR colMask = 0;
  gfxGetStatus(GFX_COLOR_MASK, &colMask);
  EXPECT_EQ(colMask, 0xFFFFFFFFu);
  // The alternating pattern also checks the direction: taken from the low byte up it would read
  // 0x00FF00FF.
  gfxColorMask(TRUE, FALSE, TRUE, FALSE);
  gfxGetStatus(GFX_COLOR_MASK, &colMask);
  EXPECT_EQ(colMask, 0xFF00FF00u);
  gfxColorMask(FALSE, FALSE, FALSE, FALSE);
  gfxGetStatus(GFX_COLOR_MASK, &colMask);
  EXPECT_EQ(colMask, 0u);
}

TEST_F(StateEntryTest, FogEntriesReturnThePreviousState) {
  // The state before the test is not known, so this first result is ignored and the call only sets
  // a starting point.
  gfxDisableFog();
  EXPECT_FALSE(gfxEnableFog());
  EXPECT_TRUE(gfxEnableFog());
  EXPECT_TRUE(gfxDisableFog());
  EXPECT_FALSE(gfxDisableFog());
}

// The console variables are looked at when an enable entry is called, not when drawing or reading
// back. Clearing them later does not revive the refused calls; a new enable call is needed.
TEST_F(StateEntryTest, SwitchesOffByConsoleVariableStayOff) {
  gfx_bNoAlphaTesting = TRUE;
  gfx_bNoAlphaBlending = TRUE;
  gfxEnableAlphaTest();
  gfxEnableBlend();
  gfx_bNoAlphaTesting = FALSE;
  gfx_bNoAlphaBlending = FALSE;
  // Both start as TRUE, so a query that fails to write its result cannot pass for "off".
  BOOL bAlphaTest = TRUE, bBlend = TRUE;
  gfxGetStatus(GFX_ALPHA_TEST, &bAlphaTest);
  gfxGetStatus(GFX_ALPHA_BLEND, &bBlend);
  EXPECT_FALSE(bAlphaTest);
  EXPECT_FALSE(bBlend);
  EXPECT_FALSE(gfx_grsRenderState.grs_bBlend);
  gfxEnableBlend();
  gfxGetStatus(GFX_ALPHA_BLEND, &bBlend);
  EXPECT_TRUE(bBlend);
  EXPECT_TRUE(gfx_grsRenderState.grs_bBlend);
}

TEST_F(StateEntryTest, ValuesOutsideTheirEnumerationChangeNothing) {
  // Valid values are set first, so that each refused call below has something it could spoil.
  gfxBlendFunc(GFX_SRC_ALPHA, GFX_INV_SRC_ALPHA);
  gfxCullFace(GFX_FRONT);
  gfxDepthFunc(GFX_LESS);
  gfxPolygonMode(GFX_LINE);
  gfxFrontFace(GFX_CW);

  // The second argument is valid, yet the destination factor must stay as well: one bad argument
  // drops the whole call.
  gfxBlendFunc(GfxBlend(19), GFX_ONE);
  // A winding is no face to cull, just as GFX_BACK further down is no winding. Both are named
  // constants, so the entries have to check for the values they accept.
  gfxCullFace(GFX_CW);
  gfxDepthFunc(GfxComp(48));
  gfxPolygonMode(GfxPolyMode(69));
  gfxFrontFace(GFX_BACK);

  ULONG aulBlend[2] = {}, ulCull = 0, ulDepth = 0, ulFace = 0;
  gfxGetStatus(GFX_BLEND_FUNC, aulBlend);
  gfxGetStatus(GFX_CULL_FACE, &ulCull);
  gfxGetStatus(GFX_DEPTH_FUNC, &ulDepth);
  gfxGetStatus(GFX_FRONT_FACE, &ulFace);
  EXPECT_EQ(aulBlend[0], ULONG(GFX_SRC_ALPHA));
  EXPECT_EQ(aulBlend[1], ULONG(GFX_INV_SRC_ALPHA));
  EXPECT_EQ(ulCull, ULONG(GFX_FRONT));
  EXPECT_EQ(ulDepth, ULONG(GFX_LESS));
  EXPECT_EQ(ulFace, ULONG(GFX_CW));
  // The polygon mode is read from the mirror itself, the others through gfxGetStatus.
  EXPECT_EQ(gfx_scState.sc_ePolygonMode, GFX_LINE);
  EXPECT_EQ(gfx_grsRenderState.grs_eCullFace, GFX_FRONT);
}

// Factor and units are folded into one number, and 8.4 is rounded to 8. The rasteriser's factor is
// therefore 0, or the slope part would count twice, while the mirror keeps the pair as it was
// given.
TEST_F(StateEntryTest, PolygonOffsetReachesTheRasteriserAsOneRoundedNumber) {
  gfxPolygonOffset(1.5f, 2.4f); // 1.5 x 4 + 2.4 = 8.4
  EXPECT_FLOAT_EQ(gfx_grsRenderState.grs_fOffsetUnits, 8.0f);
  EXPECT_FLOAT_EQ(gfx_grsRenderState.grs_fOffsetFactor, 0.0f);
  EXPECT_FLOAT_EQ(gfx_scState.sc_fPolygonOffsetFactor, 1.5f);
  EXPECT_FLOAT_EQ(gfx_scState.sc_fPolygonOffsetUnits, 2.4f);
}

} // namespace
