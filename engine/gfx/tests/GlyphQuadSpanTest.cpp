// Glyphs and flat rectangles give all four corners of a quad one colour, so the span functions shade such
// quads with that colour once per span instead of interpolating it pixel by pixel. Those quads must come out
// with exactly the bytes of the pixel-by-pixel path: at fractional positions, cut by the view's edges and by
// the clip rectangle, with colours of every alpha, mixed over the background or replacing it, with w = 1 and
// with one w other than 1 at every corner, with AVX2 and without.

#include "engine/gfx/swr/PixelFunctions.h"
#include "engine/gfx/tests/RasterTestSupport.h"

#include <string>
#include <vector>

namespace {

constexpr SLONG WIDTH = 41;
constexpr SLONG HEIGHT = 29;

COLOR Background(SLONG x, SLONG y) {
  return COLOR((x * 37 + y * 101) * 0x01030507u);
}

// A quad in pixels: its left and top, its size, its colour, and the texture rectangle of its glyph in texels
// of an 8 × 8 texture.
struct CQuad {
  FLOAT fX, fY, fWidth, fHeight;
  COLOR col;
  FLOAT fU0, fV0, fU1, fV1;
};

const CQuad QUADS[] = {
    // Odd fractional positions and sizes.
    {2.3f, 1.7f, 5.6f, 7.2f, 0xFF20C080, 0.0f, 0.0f, 5.0f, 7.0f},
    {9.5f, 2.5f, 4.0f, 6.0f, 0x80FFFFFF, 1.0f, 1.0f, 5.0f, 7.0f},
    {14.49f, 3.51f, 3.02f, 9.98f, 0x01FEDCBA, 2.0f, 0.0f, 5.0f, 8.0f},
    // Across the left, the top, the right and the bottom edge of the view.
    {-3.4f, 12.2f, 7.7f, 5.3f, 0xC0123456, 0.0f, 2.0f, 6.0f, 8.0f},
    {20.6f, -4.1f, 6.2f, 8.8f, 0x7F7F7F7F, 3.0f, 0.0f, 8.0f, 6.0f},
    {36.8f, 6.3f, 9.1f, 4.4f, 0xFF000000, 0.0f, 0.0f, 8.0f, 8.0f},
    {25.2f, 24.6f, 5.5f, 9.9f, 0x40FF00FF, 1.0f, 3.0f, 6.0f, 8.0f},
    // Fully transparent ink, and a quad over others.
    {5.1f, 18.9f, 6.0f, 6.0f, 0x00FFFFFF, 0.0f, 0.0f, 6.0f, 6.0f},
    {3.0f, 4.0f, 12.0f, 3.0f, 0xE0A0C0E0, 0.5f, 0.5f, 7.5f, 3.5f},
    // A glyph drawn several texels to a pixel and one stretched over many pixels.
    {30.3f, 14.7f, 3.3f, 2.2f, 0xFFFFFFFF, 0.0f, 0.0f, 8.0f, 8.0f},
    {8.7f, 10.4f, 17.9f, 11.3f, 0xB0F08020, 2.0f, 2.0f, 4.0f, 4.0f},
};

// The rest of the render state: tests, blending beyond the plain mix, the colour mask.
struct CTests {
  BOOL bDepthTest = FALSE;
  BOOL bDepthWrite = FALSE;
  BOOL bAlphaTest = FALSE;
  GfxBlend eSource = GFX_SRC_ALPHA;
  GfxBlend eDestination = GFX_INV_SRC_ALPHA;
  COLOR colMask = 0xFFFFFFFF;
};

class GlyphQuadSpanTest : public CRasterFixture {
protected:
  std::vector<COLOR> gq_acolTexels = std::vector<COLOR>(8 * 8);

  void SetUp() override {
    CRasterFixture::SetUp();
    // Opaque, transparent and partly transparent texels, as a glyph's edges have.
    for (size_t i = 0; i < gq_acolTexels.size(); i++) {
      const COLOR col = COLOR((i + 5) * 2654435761u);
      gq_acolTexels[i] = i % 3 == 0 ? (col | 0xFF000000) : (i % 3 == 1 ? (col & 0x00FFFFFF) : col);
    }
  }

  void TearDown() override {
    rasAllowAvx2(TRUE);
    CRasterFixture::TearDown();
  }

  // The quads drawn as a text batch draws them (top left, bottom left, bottom right, top right; two
  // triangles sharing the diagonal), through the span functions or the pixel function. With a w other than 1
  // every position is scaled by it, which lands it on the same pixel.
  CRasterTarget Draw(BOOL bSpans, GfuSimpleShader eShader, BOOL bBlend, FLOAT fW, BOOL bClip,
                     const CTests &t = CTests()) {
    ras_rsState = CRasterState();
    gfx_grsRenderState = CGfxRenderState();
    CRasterTarget rt(WIDTH, HEIGHT);
    for (SLONG y = 0; y < HEIGHT; y++) {
      for (SLONG x = 0; x < WIDTH; x++) {
        rt.Color(x, y) = Background(x, y);
        rt.Depth(x, y) = FloatBits(FLOAT((x * 7 + y * 3) % 17) / 16.0f);
      }
    }
    rt.Bind();
    std::vector<Vector3f> avPositions;
    std::vector<Vector2f> avTexCoords;
    std::vector<COLOR> acolVertices;
    std::vector<UWORD> auwIndices;
    for (const CQuad &q : QUADS) {
      const FLOAT fL = q.fX, fT = q.fY, fR = q.fX + q.fWidth, fB = q.fY + q.fHeight;
      const Vector2f avCorner[4] = {{fL, fT}, {fL, fB}, {fR, fB}, {fR, fT}};
      const Vector2f avTex[4] = {{q.fU0, q.fV0}, {q.fU0, q.fV1}, {q.fU1, q.fV1}, {q.fU1, q.fV0}};
      const UWORD uwFirst = UWORD(avPositions.size());
      for (INDEX i = 0; i < 4; i++) {
        avPositions.push_back({avCorner[i].x * fW, avCorner[i].y * fW, fW});
        avTexCoords.push_back({avTex[i].x / 8.0f, avTex[i].y / 8.0f});
        acolVertices.push_back(q.col);
      }
      for (INDEX i : {0, 1, 2, 0, 2, 3})
        auwIndices.push_back(UWORD(uwFirst + i));
    }
    Matrix44f m = PixelProjectionOverW(WIDTH, HEIGHT);
    // Clip z = 0.3 · w: every quad lies at depth 0.65, in front of some stored depths and behind others.
    m.m22 = 0.3f;
    ras_rsState.rs_mProjection = m;
    rasSetArray(GFU_SSI_POS, 0, GFX_FLOAT3, sizeof(Vector3f), avPositions.data());
    if (eShader == GFU_SHD_POS_TEX_COL) {
      rasSetArray(GFU_SSI_TEX, 0, GFX_FLOAT2, sizeof(Vector2f), avTexCoords.data());
    }
    rasSetArray(GFU_SSI_COL, 0, GFX_UBYTE4N, sizeof(COLOR), acolVertices.data());
    rasSetTexture(0, gq_acolTexels.data(), 8, 8);
    CGfxRenderState &grs = gfx_grsRenderState;
    grs.grs_eSimpleShader = eShader;
    grs.grs_colColor = 0x90406080;
    grs.grs_bBlend = bBlend;
    grs.grs_eBlendSource = t.eSource;
    grs.grs_eBlendDestination = t.eDestination;
    grs.grs_bDepthTest = t.bDepthTest;
    grs.grs_eDepthFunc = GFX_LESS;
    grs.grs_bDepthWrite = t.bDepthWrite;
    grs.grs_bAlphaTest = t.bAlphaTest;
    grs.grs_eAlphaFunc = GFX_GREATER;
    grs.grs_slAlphaRef = 100;
    grs.grs_colWriteMask = t.colMask;
    grs.grs_eCullFace = GFX_NONE;
    if (bClip) {
      // Cuts through several quads, on odd columns and rows.
      grs.grs_slClipX0 = 3;
      grs.grs_slClipY0 = 5;
      grs.grs_slClipX1 = 33;
      grs.grs_slClipY1 = 22;
    }
    rasSetPixelFunction(sfwShadePixel, bSpans ? sfwChooseShadeSpan : nullptr);
    rasDrawTriangles(INDEX(auwIndices.size() / 3), auwIndices.data(), 1, INDEX(avPositions.size()), 0);
    EXPECT_TRUE(rt.GuardsIntact());
    return rt;
  }
};

TEST_F(GlyphQuadSpanTest, OneColouredQuadsDrawTheBytesOfThePixelPath) {
  for (GfuSimpleShader eShader : {GFU_SHD_POS_TEX_COL, GFU_SHD_POS_COL}) {
    for (BOOL bBlend : {FALSE, TRUE}) {
      for (FLOAT fW : {1.0f, 2.5f}) {
        for (BOOL bClip : {FALSE, TRUE}) {
          CRasterTarget rtPixels = Draw(FALSE, eShader, bBlend, fW, bClip);
          // A comparison of two untouched targets would prove nothing; the clip rectangle must keep
          // something out.
          INDEX ctChanged = 0;
          for (SLONG y = 0; y < HEIGHT; y++) {
            for (SLONG x = 0; x < WIDTH; x++)
              ctChanged += rtPixels.Color(x, y) != Background(x, y) ? 1 : 0;
          }
          EXPECT_GT(ctChanged, 100);
          if (bClip) {
            EXPECT_EQ(Background(2, 6), rtPixels.Color(2, 6));
            EXPECT_EQ(Background(14, 22), rtPixels.Color(14, 22));
          }
          for (BOOL bAvx2 : {TRUE, FALSE}) {
            SCOPED_TRACE("shader " + std::to_string(eShader) + (bBlend ? " blended" : "") + " w " +
                         std::to_string(fW) + (bClip ? " clipped" : "") + (bAvx2 ? "" : " without AVX2"));
            rasAllowAvx2(bAvx2);
            CRasterTarget rtSpans = Draw(TRUE, eShader, bBlend, fW, bClip);
            rasAllowAvx2(TRUE);
            for (SLONG y = 0; y < HEIGHT; y++) {
              for (SLONG x = 0; x < WIDTH; x++)
                ASSERT_EQ(rtPixels.Color(x, y), rtSpans.Color(x, y)) << "at " << x << ", " << y;
            }
          }
        }
      }
    }
  }
}

TEST_F(GlyphQuadSpanTest, AnOpaqueRectangleStoresItsColourOverExactlyItsPixels) {
  // A rectangle from (2.5, 3.2) to (6.5, 5.8): the pixels whose centres lie inside are columns 2..5 (centres
  // 2.5 .. 5.5; the right edge at 6.5 excludes centre 6.5) and rows 3..5 (centres 3.5 .. 5.5).
  ras_rsState = CRasterState();
  gfx_grsRenderState = CGfxRenderState();
  CRasterTarget rt(WIDTH, HEIGHT);
  rt.Bind();
  const std::vector<Vector3f> avPositions = {
      {2.5f, 3.2f, 0.0f}, {2.5f, 5.8f, 0.0f}, {6.5f, 5.8f, 0.0f}, {6.5f, 3.2f, 0.0f}};
  const std::vector<COLOR> acol(4, 0xFF336699);
  const std::vector<UWORD> auwIndices = {0, 1, 2, 0, 2, 3};
  ras_rsState.rs_mProjection = PixelProjection(WIDTH, HEIGHT);
  rasSetArray(GFU_SSI_POS, 0, GFX_FLOAT3, sizeof(Vector3f), avPositions.data());
  rasSetArray(GFU_SSI_COL, 0, GFX_UBYTE4N, sizeof(COLOR), acol.data());
  gfx_grsRenderState.grs_eSimpleShader = GFU_SHD_POS_COL;
  gfx_grsRenderState.grs_eCullFace = GFX_NONE;
  rasSetPixelFunction(sfwShadePixel, sfwChooseShadeSpan);
  rasDrawTriangles(2, auwIndices.data(), 1, 4, 0);
  for (SLONG y = 0; y < HEIGHT; y++) {
    for (SLONG x = 0; x < WIDTH; x++) {
      const BOOL bInside = x >= 2 && x <= 5 && y >= 3 && y <= 5;
      ASSERT_EQ(bInside ? COLOR(0xFF336699) : COLOR(0), rt.Color(x, y)) << "at " << x << ", " << y;
    }
  }
  EXPECT_TRUE(rt.GuardsIntact());
}

TEST_F(GlyphQuadSpanTest, OneColouredQuadsUnderTestsBlendingAndMasksDrawTheBytesOfThePixelPath) {
  // Depth-tested quads pass where the stored depth lies above theirs and are written where the test passes;
  // the alpha test keeps the pixels whose alpha exceeds 100; additive blending and a mask that keeps red and
  // blue go through the general blend and the masked store.
  const CTests aTests[] = {
      {TRUE, TRUE, FALSE, GFX_SRC_ALPHA, GFX_INV_SRC_ALPHA, 0xFFFFFFFF},
      {FALSE, FALSE, TRUE, GFX_SRC_ALPHA, GFX_INV_SRC_ALPHA, 0xFFFFFFFF},
      {FALSE, FALSE, FALSE, GFX_ONE, GFX_ONE, 0xFFFFFFFF},
      {FALSE, FALSE, FALSE, GFX_SRC_ALPHA, GFX_INV_SRC_ALPHA, 0x00FF00FF},
      {TRUE, FALSE, TRUE, GFX_ONE, GFX_ONE, 0xFF00FF00},
  };
  for (const CTests &t : aTests) {
    for (GfuSimpleShader eShader : {GFU_SHD_POS_TEX_COL, GFU_SHD_POS_COL}) {
      for (BOOL bBlend : {FALSE, TRUE}) {
        for (FLOAT fW : {1.0f, 2.5f}) {
          CRasterTarget rtPixels = Draw(FALSE, eShader, bBlend, fW, TRUE, t);
          for (BOOL bAvx2 : {TRUE, FALSE}) {
            SCOPED_TRACE("shader " + std::to_string(eShader) + (bBlend ? " blended" : "") + " w " +
                         std::to_string(fW) + (t.bDepthTest ? " depth" : "") +
                         (t.bAlphaTest ? " alpha" : "") + " blend " + std::to_string(t.eSource) + " mask " +
                         std::to_string(t.colMask) + (bAvx2 ? "" : " without AVX2"));
            rasAllowAvx2(bAvx2);
            CRasterTarget rtSpans = Draw(TRUE, eShader, bBlend, fW, TRUE, t);
            rasAllowAvx2(TRUE);
            for (SLONG y = 0; y < HEIGHT; y++) {
              for (SLONG x = 0; x < WIDTH; x++) {
                ASSERT_EQ(rtPixels.Color(x, y), rtSpans.Color(x, y)) << "at " << x << ", " << y;
                ASSERT_EQ(rtPixels.Depth(x, y), rtSpans.Depth(x, y)) << "at " << x << ", " << y;
              }
            }
          }
        }
      }
    }
  }
}

// A draw's triangles that share an edge as a quad's halves do are scanned row by row together, and a row whose
// two spans go on seamlessly is drawn as one span. Drawing each triangle in a draw of its own must give the
// same bytes: for slanted quads, whose halves start and end on different rows, for quads whose halves' values
// meet exactly and for those whose don't, and for a pair whose second triangle lies over its first, where the
// pixels they share are mixed twice, first by the first triangle.
TEST_F(GlyphQuadSpanTest, TrianglePairsDrawTheBytesOfTrianglesDrawnOneByOne) {
  const std::vector<Vector3f> avPositions = {
      // A glyph at whole pixels, eight texels wide over eight pixels: its halves' values meet exactly.
      {2.0f, 2.0f, 0.0f}, {2.0f, 10.0f, 0.0f}, {10.0f, 10.0f, 0.0f}, {10.0f, 2.0f, 0.0f},
      // A slanted glyph at fractions of pixels.
      {15.7f, 1.3f, 0.0f}, {13.2f, 11.6f, 0.0f}, {19.9f, 11.6f, 0.0f}, {22.4f, 1.3f, 0.0f},
      // A stretched glyph.
      {24.3f, 13.1f, 0.0f}, {24.3f, 27.4f, 0.0f}, {39.6f, 27.4f, 0.0f}, {39.6f, 13.1f, 0.0f},
      // The second triangle over the first: corners 0, 1, 2 and then 2, 1, 3 with 3 inside the first.
      {3.0f, 14.0f, 0.0f}, {20.0f, 15.0f, 0.0f}, {4.0f, 27.0f, 0.0f}, {8.0f, 18.0f, 0.0f},
  };
  const std::vector<Vector2f> avTexCoords = {
      {0.0f, 0.0f},   {0.0f, 1.0f},   {1.0f, 1.0f},   {1.0f, 0.0f},   {0.125f, 0.0f}, {0.125f, 0.875f},
      {0.75f, 0.875f}, {0.75f, 0.0f}, {0.25f, 0.25f}, {0.25f, 0.5f},  {0.5f, 0.5f},   {0.5f, 0.25f},
      {0.0f, 0.0f},   {1.0f, 0.25f},  {0.1f, 0.9f},   {0.3f, 0.4f},
  };
  const std::vector<COLOR> acolVertices = {
      0xC0FFFFFF, 0xC0FFFFFF, 0xC0FFFFFF, 0xC0FFFFFF, 0xFF2080F0, 0xFF2080F0, 0xFF2080F0, 0xFF2080F0,
      0x80F0E0D0, 0x80F0E0D0, 0x80F0E0D0, 0x80F0E0D0, 0x9010FF40, 0x9010FF40, 0x9010FF40, 0x9010FF40,
  };
  const std::vector<UWORD> auwIndices = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11, 12, 13, 14, 14, 13, 15};
  const auto draw = [&](BOOL bOneByOne) {
    ras_rsState = CRasterState();
    gfx_grsRenderState = CGfxRenderState();
    CRasterTarget rt(WIDTH, HEIGHT);
    for (SLONG y = 0; y < HEIGHT; y++) {
      for (SLONG x = 0; x < WIDTH; x++)
        rt.Color(x, y) = Background(x, y);
    }
    rt.Bind();
    ras_rsState.rs_mProjection = PixelProjection(WIDTH, HEIGHT);
    rasSetArray(GFU_SSI_POS, 0, GFX_FLOAT3, sizeof(Vector3f), avPositions.data());
    rasSetArray(GFU_SSI_TEX, 0, GFX_FLOAT2, sizeof(Vector2f), avTexCoords.data());
    rasSetArray(GFU_SSI_COL, 0, GFX_UBYTE4N, sizeof(COLOR), acolVertices.data());
    rasSetTexture(0, gq_acolTexels.data(), 8, 8);
    CGfxRenderState &grs = gfx_grsRenderState;
    grs.grs_eSimpleShader = GFU_SHD_POS_TEX_COL;
    grs.grs_bBlend = TRUE;
    grs.grs_eCullFace = GFX_NONE;
    rasSetPixelFunction(sfwShadePixel, sfwChooseShadeSpan);
    const INDEX ctTriangles = INDEX(auwIndices.size() / 3);
    if (bOneByOne) {
      for (INDEX i = 0; i < ctTriangles; i++)
        rasDrawTriangles(1, auwIndices.data() + 3 * i, 1, INDEX(avPositions.size()), 0);
    } else {
      rasDrawTriangles(ctTriangles, auwIndices.data(), 1, INDEX(avPositions.size()), 0);
    }
    EXPECT_TRUE(rt.GuardsIntact());
    return rt;
  };
  for (BOOL bAvx2 : {TRUE, FALSE}) {
    SCOPED_TRACE(bAvx2 ? "with AVX2" : "without AVX2");
    rasAllowAvx2(bAvx2);
    CRasterTarget rtOneByOne = draw(TRUE);
    CRasterTarget rtPairs = draw(FALSE);
    rasAllowAvx2(TRUE);
    // The pixel at (12, 17), whose centre lies inside both triangles of the overlapping pair, is drawn.
    EXPECT_NE(Background(12, 17), rtOneByOne.Color(12, 17));
    for (SLONG y = 0; y < HEIGHT; y++) {
      for (SLONG x = 0; x < WIDTH; x++)
        ASSERT_EQ(rtOneByOne.Color(x, y), rtPairs.Color(x, y)) << "at " << x << ", " << y;
    }
  }
}

} // namespace
