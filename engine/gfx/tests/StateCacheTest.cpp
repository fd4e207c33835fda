// The state cache: what it sends to the function table (counted through a recording table), the matrix
// products it hands to vertex programs, status queries, clipping to a draw port and the out-of-memory report.

#include "engine/gfx/GfxStateCache.h"
#include "engine/gfx/tests/GfxTestSupport.h"

#include <array>
#include <cstring>

namespace {

// A function table that records the calls the state cache makes.
struct CRecordedCalls {
  // One entry per call, in call order, so the size doubles as the call count. The pointers are
  // only compared, and g_rc never follows them.
  std::vector<CDrawPort *> rc_apdpViewports;
  std::vector<std::array<PIX, 4>> rc_aClipRects;
  INDEX rc_ctEnableBlend = 0;
  INDEX rc_ctDisableBlend = 0;
  std::vector<std::pair<GfxBlend, GfxBlend>> rc_aBlendFuncs;
  INDEX rc_ctResetStreams = 0;
  // The last constants load: first register and the rows.
  INDEX rc_iFirstRegister = -1;
  // Four values per row, replaced by each load: a 3-row matrix leaves 12 values here, a 4-row one
  // 16.
  std::vector<FLOAT> rc_afRows;
  INDEX rc_ctConstantLoads = 0;
};

// At namespace scope because the recording lambdas capture nothing and must reach it by name.
// Tests assign a fresh CRecordedCalls to it to start counting from zero midway.
CRecordedCalls g_rc;

// Starts a new record, installs the table of the null API and then replaces single entries. The
// replacements must come after gfxSetDummyAPI, so that nothing it installs can overwrite them.
// Entries not replaced here stay as that call left them.
void InstallRecordingTable() {
  g_rc = CRecordedCalls();
  gfxSetDummyAPI(GFX_API_NULL);
  GfxFunctionTable &gft = gfxFunctionTable;
  gft.gfxSetViewport = [](CDrawPort *pdp) { g_rc.rc_apdpViewports.push_back(pdp); };
  gft.gfxSetClipRect = [](PIX x, PIX y, PIX w, PIX h) -> BOOL {
    g_rc.rc_aClipRects.push_back({x, y, w, h});
    return TRUE;
  };
  gft.gfxEnableBlend = [] { g_rc.rc_ctEnableBlend++; };
  gft.gfxDisableBlend = [] { g_rc.rc_ctDisableBlend++; };
  gft.gfxBlendFunc = [](GfxBlend eSource, GfxBlend eDestination) {
    g_rc.rc_aBlendFuncs.emplace_back(eSource, eDestination);
  };
  gft.gfxResetStreams = [] { g_rc.rc_ctResetStreams++; };
  gft.gfxSetVertexProgramConstants = [](INDEX iFirst, INDEX ctRows, const FLOAT *pfRows) {
    g_rc.rc_iFirstRegister = iFirst;
    // The rows are copied, so a test can compare them after the call has returned and whatever
    // pfRows pointed to has changed.
    g_rc.rc_afRows.assign(pfRows, pfRows + 4 * ctRows);
    g_rc.rc_ctConstantLoads++;
  };
}

class StateCacheTest : public ::testing::Test {
protected:
  // The cache is replaced last, so anything written to it while the table was installed is dropped
  // and each test begins with a default-constructed state.
  void SetUp() override {
    InstallRecordingTable();
    gfx_scState = GfxStateCache();
  }
  // Members are constructed before SetUp runs and destroyed in reverse order. The guard is
  // declared first, so its lifetime encloses that of sct_ft and everything a test does to the
  // global state.
  CGfxStateGuard sct_sg;
  CFakeTargets sct_ft;
};

// Selecting draw ports.

TEST_F(StateCacheTest, SelectingTheSameDrawPortTwiceSetsOnlyTheClipRectangleAgain) {
  CFakeCanvas fc;
  // Both boxes are given as left, top, right, bottom in canvas pixels: first the draw port's own
  // place, then its visible part. The last value is the key by which the cache recognizes it.
  CFakeDrawPort fdp{&fc, {0, 0, 64, 32}, {0, 0, 64, 32}, 11};
  EXPECT_TRUE(gfxSelectDrawPort(AsDrawPort(&fdp)));
  EXPECT_TRUE(gfxSelectDrawPort(AsDrawPort(&fdp)));
  EXPECT_EQ(fc.fc_ctActivations, 1);
  ASSERT_EQ(g_rc.rc_apdpViewports.size(), 1u);
  EXPECT_EQ(g_rc.rc_apdpViewports[0], AsDrawPort(&fdp));
  // The clip rectangle goes out on both selections, although the viewport and the canvas
  // activation are skipped on the second. With no clip rectangle set it is sent with a width and
  // height of -1.
  ASSERT_EQ(g_rc.rc_aClipRects.size(), 2u);
  for (const auto &a : g_rc.rc_aClipRects)
    EXPECT_EQ(a, (std::array<PIX, 4>{0, 0, -1, -1}));
  EXPECT_EQ(gfxGetCurrentDrawPort(), AsDrawPort(&fdp));
}

// The cache compares keys, not addresses. The copy fdpB has key 11 on the same canvas, so
// selecting it counts as selecting fdpA again: only the clip rectangle is sent and the current
// pointer stays at fdpA.
TEST_F(StateCacheTest, ADrawPortWithTheSameKeyDoesNotBecomeCurrent) {
  CFakeCanvas fc;
  CFakeDrawPort fdpA{&fc, {0, 0, 64, 32}, {0, 0, 64, 32}, 11};
  CFakeDrawPort fdpB = fdpA;
  gfxSelectDrawPort(AsDrawPort(&fdpA));
  gfxSelectDrawPort(AsDrawPort(&fdpB));
  EXPECT_EQ(gfxGetCurrentDrawPort(), AsDrawPort(&fdpA));
  EXPECT_EQ(g_rc.rc_apdpViewports.size(), 1u);
  EXPECT_EQ(g_rc.rc_aClipRects.size(), 2u);

  // A new key alone is enough for a switch and a second viewport. The canvas is still the same
  // one, so its activation count stays at 1.
  fdpB.fdp_iKey = 12;
  gfxSelectDrawPort(AsDrawPort(&fdpB));
  EXPECT_EQ(gfxGetCurrentDrawPort(), AsDrawPort(&fdpB));
  EXPECT_EQ(g_rc.rc_apdpViewports.size(), 2u);
  EXPECT_EQ(fc.fc_ctActivations, 1);
}

// The key is not the only thing compared: a change of canvas forces the full path even though both
// draw ports have key 11.
TEST_F(StateCacheTest, AnotherCanvasIsActivatedAndItsViewportSetEvenWithTheSameKey) {
  CFakeCanvas fcA, fcB;
  CFakeDrawPort fdpA{&fcA, {0, 0, 64, 32}, {0, 0, 64, 32}, 11};
  CFakeDrawPort fdpB{&fcB, {0, 0, 64, 32}, {0, 0, 64, 32}, 11};
  gfxSelectDrawPort(AsDrawPort(&fdpA));
  gfxSelectDrawPort(AsDrawPort(&fdpB));
  EXPECT_EQ(fcA.fc_ctActivations, 1);
  EXPECT_EQ(fcB.fc_ctActivations, 1);
  EXPECT_EQ(g_rc.rc_apdpViewports.size(), 2u);
  EXPECT_EQ(gfx_scState.sc_pCurrentCanvas, AsCanvas(&fcB));
  EXPECT_EQ(gfxGetCurrentDrawPort(), AsDrawPort(&fdpB));
}

TEST_F(StateCacheTest, SelectingNoDrawPortClearsTheCurrentOneAndCallsNothing) {
  CFakeCanvas fc;
  CFakeDrawPort fdp{&fc, {0, 0, 64, 32}, {0, 0, 64, 32}, 11};
  gfxSelectDrawPort(AsDrawPort(&fdp));
  // A rectangle other than the empty one, so that its return to GFX_EMPTY_CLIP below shows that
  // the failed selection cleared it.
  gfx_scState.sc_boxClip = {1, 2, 3, 4};
  // Drops the calls of the successful selection above, which would otherwise make the two empty()
  // checks fail.
  g_rc = CRecordedCalls();

  CFakeDrawPort fdpNoCanvas{nullptr, {0, 0, 8, 8}, {0, 0, 8, 8}, 5};
  // A draw port without a canvas is treated just like a null one. The cast gives both list
  // elements the same type, which the braced list needs for its type to be deduced.
  for (CDrawPort *pdp : {static_cast<CDrawPort *>(nullptr), AsDrawPort(&fdpNoCanvas)}) {
    EXPECT_FALSE(gfxSelectDrawPort(pdp));
    EXPECT_EQ(gfxGetCurrentDrawPort(), nullptr);
    EXPECT_EQ(gfx_scState.sc_iDrawPortKey, 0);
    EXPECT_EQ(gfx_scState.sc_boxClip, GFX_EMPTY_CLIP);
  }
  EXPECT_TRUE(g_rc.rc_apdpViewports.empty());
  EXPECT_TRUE(g_rc.rc_aClipRects.empty());
}

// Blend types.

TEST_F(StateCacheTest, BlendTypesSetTheirFactorPairs) {
  struct Case {
    INDEX iType;
    BOOL bBlend;
    GfxBlend eSource, eDestination;
  };
  const Case cases[] = {
      {GFU_BT_OPAQUE, FALSE, GFX_ZERO, GFX_ZERO},
      {GFU_BT_TRANSLUCENT, TRUE, GFX_SRC_ALPHA, GFX_INV_SRC_ALPHA},
      {GFU_BT_SHADE, TRUE, GFX_DST_COLOR, GFX_SRC_COLOR},
      {GFU_BT_ADD, TRUE, GFX_ONE, GFX_ONE},
      {GFU_BT_ADDALPHA, TRUE, GFX_SRC_ALPHA, GFX_ONE},
      {GFU_BT_MULTIPLY, TRUE, GFX_DST_COLOR, GFX_ZERO},
      {GFU_BT_INVMULTIPLY, TRUE, GFX_ZERO, GFX_INV_SRC_COLOR},
      {GFU_BT_NONE, FALSE, GFX_ZERO, GFX_ZERO}, // clamped up to opaque
      {-7, FALSE, GFX_ZERO, GFX_ZERO},
      {600, TRUE, GFX_ZERO, GFX_INV_SRC_COLOR}, // clamped down to inverse multiply
  };
  for (const Case &c : cases) {
    // Only the record is cleared, not the cache. Translucent is followed by shade and both expect
    // one enable call, so the setter sends its calls even when blending is already on.
    g_rc = CRecordedCalls();
    gfuSetBlendType(GfuBlendType(c.iType));
    EXPECT_EQ(g_rc.rc_ctEnableBlend, c.bBlend ? 1 : 0) << c.iType;
    EXPECT_EQ(g_rc.rc_ctDisableBlend, c.bBlend ? 0 : 1) << c.iType;
    // Opaque only switches blending off and sends no factors, so the factor columns of those cases
    // are not compared.
    if (!c.bBlend) {
      EXPECT_TRUE(g_rc.rc_aBlendFuncs.empty()) << c.iType;
      continue;
    }
    ASSERT_EQ(g_rc.rc_aBlendFuncs.size(), 1u) << c.iType;
    EXPECT_EQ(g_rc.rc_aBlendFuncs[0].first, c.eSource) << c.iType;
    EXPECT_EQ(g_rc.rc_aBlendFuncs[0].second, c.eDestination) << c.iType;
  }
}

// Matrices. M turns a quarter about Z and moves by (1, 2, 3); V scales by 2 and moves by (10, 20, 30); P' is
// a plain perspective (w = -z, z' = z + 1).

const Matrix34f MODEL = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3};
// Matrices are listed row by row, four values a row, with the translation in the fourth column.
const Matrix34f VIEW = {2, 0, 0, 10, 0, 2, 0, 20, 0, 0, 2, 30};
const Matrix44f PROJECTION = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0};
// Differs from PROJECTION in row 0 only, which is enough to tell which one a product used: with P,
// row 0 of P x V x M would be (0, -2, 0, 12) instead of (0, -1, 0, 6.25).
const Matrix44f ADJUSTED = {0.5f, 0, 0, 0.25f, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, -1, 0};

// By hand: MV = V x M, PVM = P' x V x M.
const FLOAT MODELVIEW_ROWS[12] = {0, -2, 0, 12, 2, 0, 0, 24, 0, 0, 2, 36};
// P' x V = (1, 0, 0, 5 + 0.25 ... ) worked row by row: row 0 is 0.5 x V row 0 + 0.25 x (0, 0, 0, 1) =
// (1, 0, 0, 5.25); row 1 = V row 1; row 2 = V row 2 + (0, 0, 0, 1); row 3 = -V row 2. Then times M.
const FLOAT MODELVIEWPROJ_ROWS[16] = {0, -1, 0, 6.25f, 2, 0, 0, 24, 0, 0, 2, 37, 0, 0, -2, -36};

// Copies ctRows rows of four values. Callers pass the address of m00, which relies on the matrix
// elements lying one after another in memory.
std::vector<FLOAT> Rows(const FLOAT *pf, INDEX ctRows) {
  return std::vector<FLOAT>(pf, pf + 4 * ctRows);
}

class MatrixConstantsTest : public StateCacheTest {
protected:
  void SetUp() override {
    // Has to come first: it replaces the whole cache, and matrices set before it would be lost.
    StateCacheTest::SetUp();
    gfxSetModelMatrix(MODEL);
    gfxSetViewMatrix(VIEW);
    gfxStoreProjection(PROJECTION, ADJUSTED);
  }
};

TEST_F(MatrixConstantsTest, EachTypeLoadsItsMatrixAtTheRegister) {
  struct Case {
    GfxMatrixType eType;
    std::vector<FLOAT> afExpected;
  };
  const Case cases[] = {
      {GFX_MODELVIEW, Rows(MODELVIEW_ROWS, 3)},
      {GFX_MODEL, Rows(&MODEL.m00, 3)},
      {GFX_VIEW, Rows(&VIEW.m00, 3)},
      {GFX_PROJECTION, Rows(&ADJUSTED.m00, 4)},
      {GFX_MODELVIEWPROJ, Rows(MODELVIEWPROJ_ROWS, 4)},
      {GfxMatrixType(99), Rows(MODELVIEWPROJ_ROWS, 4)}, // any other value: the full product
  };
  for (const Case &c : cases) {
    gfxSetMatrixConstants(c.eType, 7);
    EXPECT_EQ(g_rc.rc_iFirstRegister, 7) << c.eType;
    EXPECT_EQ(g_rc.rc_afRows, c.afExpected) << c.eType;
  }
}

// The first load fills the cached product, and the later ones show that only the valid bits, not
// the matrices themselves, decide whether it is computed again.
TEST_F(MatrixConstantsTest, TwoProductLoadsWithoutAChangeComputeTheProductOnce) {
  gfxSetMatrixConstants(GFX_MODELVIEWPROJ, 0);
  // One load of the full product leaves two bits set, since the product of projection and view is
  // kept along the way.
  EXPECT_EQ(gfx_scState.sc_ulValidProducts & (GFX_PV_VALID | GFX_PVM_VALID), GFX_PV_VALID | GFX_PVM_VALID);
  // A change that bypasses the setters is not seen: the cached product is loaded again.
  gfx_scState.sc_mModel = Matrix34f::Identity();
  gfxSetMatrixConstants(GFX_MODELVIEWPROJ, 0);
  EXPECT_EQ(g_rc.rc_afRows, Rows(MODELVIEWPROJ_ROWS, 4));
  // Through the setter it is.
  gfxSetModelMatrix(Matrix34f::Identity());
  gfxSetMatrixConstants(GFX_MODELVIEWPROJ, 0);
  // With an identity model matrix the full product is P' x V itself. Row 2, for example, is V's
  // (0, 0, 2, 30) plus (0, 0, 0, 1), which gives 31 at the end.
  const FLOAT afProjView[16] = {1, 0, 0, 5.25f, 0, 2, 0, 20, 0, 0, 2, 31, 0, 0, -2, -30};
  EXPECT_EQ(g_rc.rc_afRows, Rows(afProjView, 4));
}

// The model matrix is part of all products but PV, the view matrix of all of them, and the
// projection only of PV and PVM. A setter must clear every bit its matrix feeds, or a stale
// product would be loaded.
TEST_F(MatrixConstantsTest, ReplacingAMatrixDropsTheProductsThatDependOnIt) {
  struct Case {
    const char *strReplaced;
    void (*pfReplace)();
    ULONG ulLeftValid;
  };
  const ULONG ulAll = GFX_MV_VALID | GFX_PV_VALID | GFX_PVM_VALID | GFX_MODEL_DEPENDENT_VALID;
  const Case cases[] = {
      {"model", [] { gfxSetModelMatrix(MODEL); }, GFX_PV_VALID},
      {"view", [] { gfxSetViewMatrix(VIEW); }, 0},
      {"projection", [] { gfxStoreProjection(PROJECTION, ADJUSTED); },
       GFX_MV_VALID | GFX_MODEL_DEPENDENT_VALID},
  };
  for (const Case &c : cases) {
    // The bits are set by hand, without computing any product. The setters then receive the
    // matrices that are already in place, so they clear the bits even when the value does not
    // change.
    gfx_scState.sc_ulValidProducts = ulAll;
    c.pfReplace();
    EXPECT_EQ(gfx_scState.sc_ulValidProducts, c.ulLeftValid) << c.strReplaced;
  }
}

TEST_F(StateCacheTest, MatrixSettersKeepTheModelAndViewerPositions) {
  // M moves by (1, 2, 3). V turns a quarter about Z (x' = y, y' = -x) and moves by (1, 2, 3): the viewer is
  // the point V maps to the origin, -Rt x t = (2, -1, -3).
  const Matrix34f mView = {0, 1, 0, 1, -1, 0, 0, 2, 0, 0, 1, 3};
  gfxSetModelMatrix(MODEL);
  gfxSetViewMatrix(mView);
  EXPECT_EQ(gfx_scState.sc_vModelPosition, (Vector3f{1, 2, 3}));
  EXPECT_EQ(gfx_scState.sc_vViewerPosition, (Vector3f{2, -1, -3}));
  // Checks the viewer position against its definition: x' = -1 + 1, y' = -2 + 2 and z' = -3 + 3
  // are all 0.
  EXPECT_EQ(mView * gfx_scState.sc_vViewerPosition, (Vector3f{0, 0, 0}));
  // Each setter refreshes only its own position.
  gfxSetModelMatrix(Matrix34f::Identity());
  EXPECT_EQ(gfx_scState.sc_vModelPosition, (Vector3f{0, 0, 0}));
  EXPECT_EQ(gfx_scState.sc_vViewerPosition, (Vector3f{2, -1, -3}));
  gfxResetState();
  EXPECT_EQ(gfx_scState.sc_vViewerPosition, (Vector3f{0, 0, 0}));
}

TEST_F(StateCacheTest, ResetStateStartsFromIdentityMatricesAndNoPrograms) {
  gfxSetModelMatrix(MODEL);
  gfxSetViewMatrix(VIEW);
  gfxStoreProjection(PROJECTION, ADJUSTED);
  // These fields get values that differ from those expected after the reset, so that a field the
  // reset forgets fails its check.
  gfx_scState.sc_ulValidProducts = 0xF;
  gfx_scState.sc_ulVertexProgram = 3;
  gfx_scState.sc_ulPixelProgram = 4;
  gfx_scState.sc_iOutOfMemoryReaction = 0;
  gfx_scState.sc_iGammaKey = 1234;
  gfxResetState();
  EXPECT_EQ(gfx_scState.sc_mModel, Matrix34f::Identity());
  EXPECT_EQ(gfx_scState.sc_mView, Matrix34f::Identity());
  EXPECT_EQ(gfx_scState.sc_mProjection, Matrix44f::Identity());
  EXPECT_EQ(gfx_scState.sc_mAdjustedProjection, Matrix44f::Identity());
  EXPECT_EQ(gfx_scState.sc_ulValidProducts, 0u);
  EXPECT_EQ(gfx_scState.sc_ulVertexProgram, 0u);
  EXPECT_EQ(gfx_scState.sc_ulPixelProgram, 0u);
  EXPECT_EQ(gfx_scState.sc_iOutOfMemoryReaction, 2);
  EXPECT_EQ(gfx_scState.sc_iGammaKey, -1);
  // Counted from SetUp on, so the matrix setters above have not reset the streams either.
  EXPECT_EQ(g_rc.rc_ctResetStreams, 1);
}

// Status queries.

TEST_F(StateCacheTest, StatusQueriesWriteTheCachedWords) {
  GfxStateCache &sc = gfx_scState;
  // The fields are written directly instead of through setters, so the queries are tested alone,
  // against the cache words.
  sc.sc_bDepthWrite = TRUE;
  sc.sc_bClipPlaneTest = TRUE;
  sc.sc_eBlendSource = GFX_DST_COLOR;
  sc.sc_eBlendDestination = GFX_INV_SRC_ALPHA;
  sc.sc_eDepthFunc = GFX_NOT_EQUAL;
  sc.sc_fAlphaRef = 0.75f;
  sc.sc_colColorMask = 0x00FF00FF;
  sc.sc_eCullFace = GFX_FRONT;
  sc.sc_bFrontFaceCCW = FALSE;
  sc.sc_fDepthNear = 0.25f;
  sc.sc_fDepthFar = 0.5f;
  sc.sc_mModel = MODEL;
  sc.sc_mProjection = PROJECTION;
  sc.sc_mAdjustedProjection = ADJUSTED;

  // Gives the bit pattern of a float, which is how float statuses are returned. A plain conversion
  // to ULONG would turn 0.75 into 0.
  auto AsWord = [](FLOAT f) {
    ULONG ul;
    std::memcpy(&ul, &f, 4);
    return ul;
  };
  struct Case {
    GfxStatus eStatus;
    std::vector<ULONG> aulExpected;
  };
  std::vector<ULONG> aulModel, aulProjection;
  for (INDEX i = 0; i < 12; i++)
    aulModel.push_back(AsWord((&MODEL.m00)[i]));
  for (INDEX i = 0; i < 16; i++)
    aulProjection.push_back(AsWord((&PROJECTION.m00)[i]));
  const Case cases[] = {
      {GFX_DEPTH_WRITE, {1}},
      {GFX_DEPTH_TEST, {0}},
      {GFX_CLIP_PLANE_TEST, {1}},
      {GFX_BLEND_FUNC, {ULONG(GFX_DST_COLOR), ULONG(GFX_INV_SRC_ALPHA)}},
      {GFX_DEPTH_FUNC, {ULONG(GFX_NOT_EQUAL)}},
      {GFX_ALPHA_REF, {AsWord(0.75f)}},
      {GFX_COLOR_MASK, {0x00FF00FF}},
      {GFX_CULL_FACE, {ULONG(GFX_FRONT)}},
      {GFX_FRONT_FACE, {ULONG(GFX_CW)}},
      {GFX_DEPTH_RANGE, {AsWord(0.25f), AsWord(0.5f)}},
      {GFX_MODEL_MATRIX, aulModel},
      {GFX_PROJECTION_MATRIX, aulProjection}, // P as given, not P'
  };
  for (const Case &c : cases) {
    // One word more than expected, all filled with a marker: a write past the end hits the extra
    // word, and a word left unwritten shows the marker.
    std::vector<ULONG> aulOut(c.aulExpected.size() + 1, 0xCDCDCDCD);
    // The number of words depends on the status: one for most here, two for the blend factors and
    // the depth range, 12 or 16 for a matrix. The function gets no buffer size, so the caller must
    // provide the room.
    gfxGetStatus(c.eStatus, aulOut.data());
    // The expected words and not one more.
    EXPECT_EQ(aulOut.back(), 0xCDCDCDCDu) << c.eStatus;
    aulOut.pop_back();
    EXPECT_EQ(aulOut, c.aulExpected) << c.eStatus;
  }
}

// A caller that asks for one of these reads back whatever its buffer held before, so it has to
// fill in a default first.
TEST_F(StateCacheTest, StatusesThatAreNotCachedLeaveTheOutputUntouched) {
  for (GfxStatus eStatus : {GFX_POLYGON_MODE, GFX_POLYGON_OFFSET, GFX_VERTEX_PROGRAM, GFX_CURRENT_TEXTURE}) {
    ULONG aulOut[4] = {1, 2, 3, 4};
    gfxGetStatus(eStatus, aulOut);
    EXPECT_EQ(aulOut[0], 1u);
    EXPECT_EQ(aulOut[3], 4u);
  }
}

// Clipping to a draw port: a draw port 100 x 50 at (-10, 5) on a canvas 80 wide, visible at (0, 5)-(80, 55).

TEST_F(StateCacheTest, ClippingToADrawPortKeepsWhatIsInsideRelativeToIt) {
  CFakeCanvas fc;
  CFakeDrawPort fdp{&fc, {-10, 5, 90, 55}, {0, 5, 80, 55}, 3};
  struct Case {
    const char *strName;
    Box2l boxClip; // canvas pixels, or the empty clip rectangle
    // Left, top, width and height, relative to the draw port's own corner and not to its visible
    // part. The same holds for aOut.
    PIX aIn[4];
    BOOL bResult;
    PIX aOut[4];
  };
  // In the second case (0, 0, 20, 100) lies at (-10, 5)-(10, 105) on the canvas. Cut to the
  // visible part it is (0, 5)-(10, 55), and relative to (-10, 5) that is (10, 0) with size 10 x
  // 50. In the last case (15, 5)-(115, 105) is cut to (20, 10)-(30, 20), giving (30, 5) with size
  // 10 x 10. Right and bottom edges are exclusive, so rectangles that merely touch give FALSE.
  const Case cases[] = {
      {"inside", GFX_EMPTY_CLIP, {20, 10, 30, 20}, TRUE, {20, 10, 30, 20}},
      {"over the left and bottom", GFX_EMPTY_CLIP, {0, 0, 20, 100}, TRUE, {10, 0, 10, 50}},
      {"left at the clip's right", GFX_EMPTY_CLIP, {90, 0, 10, 10}, FALSE, {}},
      {"bottom at the clip's top", GFX_EMPTY_CLIP, {0, -20, 50, 20}, FALSE, {}},
      {"no width", GFX_EMPTY_CLIP, {20, 10, 0, 5}, FALSE, {}},
      {"clip rectangle set", {20, 10, 30, 20}, {25, 0, 100, 100}, TRUE, {30, 5, 10, 10}},
  };
  for (const Case &c : cases) {
    gfx_scState.sc_boxClip = c.boxClip;
    // Fresh copies for each case, because the function writes the clipped rectangle back through
    // the same four pointers.
    PIX x = c.aIn[0], y = c.aIn[1], w = c.aIn[2], h = c.aIn[3];
    EXPECT_EQ(gfxClipToDrawPort(AsDrawPort(&fdp), &x, &y, &w, &h), c.bResult) << c.strName;
    // After FALSE the four values are not checked, so callers should not rely on them.
    if (!c.bResult) continue;
    const std::array<PIX, 4> aExpected = {c.aOut[0], c.aOut[1], c.aOut[2], c.aOut[3]};
    EXPECT_EQ((std::array<PIX, 4>{x, y, w, h}), aExpected) << c.strName;
  }
  PIX x = 0, y = 0, w = 5, h = 5;
  // The rectangle itself is not empty, so the refusal comes from the null draw port.
  EXPECT_FALSE(gfxClipToDrawPort(nullptr, &x, &y, &w, &h));
}

// The out-of-memory report.

TEST_F(StateCacheTest, OutOfMemoryIsLoggedByReactionAndAPI) {
  struct Case {
    INDEX iReaction;
    GfxAPI eAPI;
    const char *strExpected; // null: nothing printed
  };
  const Case cases[] = {
      {1, GFX_API_SWR, "SoftwareRenderer: Out of memory! (CreateVertexBuffer)"},
      {1, GFX_API_OGL, "OpenGL: Out of memory! (CreateVertexBuffer)"},
      {1, GFX_API_D3D, "Direct3D: Out of memory! (CreateVertexBuffer)"},
      {0, GFX_API_SWR, nullptr},
      {1, GFX_API_NULL, nullptr},
  };
  for (const Case &c : cases) {
    // Made anew for each case, so that messages of earlier cases do not count in the Total()
    // check.
    CGfxLogWatch lw;
    gfxSetOutOfMemoryReaction(c.iReaction);
    // Only the current API number is changed, which is enough to select the name in the message.
    // The recording table stays installed.
    gfx_iCurrentAPI = c.eAPI;
    gfxReportOutOfMemory("CreateVertexBuffer");
    if (c.strExpected != nullptr) {
      EXPECT_EQ(lw.Count(CMT_ERROR, c.strExpected), 1) << c.strExpected;
    } else {
      // Nothing of any message type may be printed: reaction 0 silences a real API, and the null
      // API stays silent even with reaction 1.
      EXPECT_EQ(lw.Total(), 0u) << c.iReaction << " " << c.eAPI;
    }
  }
}

// The setter forces the value into 0 to 2 instead of refusing it, so -4 is stored as 0 and 9 as 2.
TEST_F(StateCacheTest, OutOfMemoryReactionIsClamped) {
  const INDEX aiCases[][2] = {{-4, 0}, {0, 0}, {1, 1}, {2, 2}, {9, 2}};
  for (const auto &ai : aiCases) {
    gfxSetOutOfMemoryReaction(ai[0]);
    EXPECT_EQ(gfx_scState.sc_iOutOfMemoryReaction, ai[1]) << ai[0];
  }
}

} // namespace
