// Triangle drawing: coverage by the top-left rule, clipping, culling, interpolation at pixel centres, polygon
// offset, outline mode and the safety of draws with bad input. Expected pixels and values are worked out by
// hand from the coverage and interpolation rules (pixel centres at half-integer positions).

#include "core/base/tests/CodeGuardCounter.h"
#include "engine/gfx/swr/PixelFunctions.h"
#include "engine/gfx/tests/RasterTestSupport.h"

#include <cmath>
#include <limits>
#include <numeric>

namespace {

// The corners (0, 0), (8, 0), (0, 8) of the offset tests in pixels run clockwise on the screen as seen, which
// is the back face under counter-clockwise front faces (a negative doubled area, y growing downwards).
const std::vector<UWORD> s_auwBackFacing = {0, 1, 2};
const std::vector<UWORD> s_auwFrontFacing = {0, 2, 1};

std::vector<UWORD> Sequence(size_t ct) {
  std::vector<UWORD> auw(ct);
  std::iota(auw.begin(), auw.end(), UWORD(0));
  return auw;
}

// A projection for positions given as (x, y, w) in clip space: x and y pass through, the position's z becomes
// w and the clip depth is 0.5, so a corner's depth is 0.5 + 0.25 / w.
Matrix44f ClipFromXYW() {
  Matrix44f m;
  m.m00 = 1.0f;
  m.m11 = 1.0f;
  m.m23 = 0.5f;
  m.m32 = 1.0f;
  return m;
}

// The (x, y, w) position that ClipFromXYW turns into the screen point (sx, sy) of an 8×8 viewport.
Vector3f OnScreen8(FLOAT fSX, FLOAT fSY, FLOAT fW) {
  return {(fSX / 4.0f - 1.0f) * fW, (1.0f - fSY / 4.0f) * fW, fW};
}

class ScanConversionTest : public CRasterFixture {
protected:
  // Binds the target and positions and draws with the recording pixel function; positions are in viewport
  // pixels unless the test has set a projection of its own (bPixels FALSE).
  void Draw(CRasterTarget &rt, const std::vector<Vector3f> &av, const std::vector<UWORD> &auw,
            BOOL bPixels = TRUE) {
    rt.Bind();
    if (bPixels) ras_rsState.rs_mProjection = PixelProjection(rt.Width(), rt.Height());
    rasSetArray(GFU_SSI_POS, SLONG(av.size() * sizeof(Vector3f)), GFX_FLOAT3, sizeof(Vector3f), av.data());
    g_prRecorder.Reset(rt.Width(), rt.Height());
    rasSetPixelFunction(RecordPixel);
    rasDrawTriangles(INDEX(auw.size() / 3), auw.data(), 1, INDEX(av.size()), 0);
  }
};

TEST_F(ScanConversionTest, CoverageFollowsTheTopLeftRule) {
  struct Case {
    const char *strName;
    std::vector<Vector3f> av;
    Picture astrExpected;
  };
  const Case cases[] = {
      // The centre (1.5, 1.5) of pixel (1, 1) lies on the right edge and is left out.
      {"small right triangle",
       {{0.5f, 0.5f, 0}, {2.5f, 0.5f, 0}, {0.5f, 2.5f, 0}},
       {"##..", "#...", "....", "...."}},
      // The hypotenuse x + y = 4 is a right edge: centres on it (x + y = 3 in pixels) are out.
      {"lower-left half", {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {"###.", "##..", "#...", "...."}},
      // The same hypotenuse is this triangle's left edge: centres on it are in.
      {"upper-right half", {{4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {"...#", "..##", ".###", "####"}},
      // A top edge through the centres of row 0 takes that row; the bottom corner on row 2's centre adds
      // none.
      {"flat top on centres",
       {{0.5f, 0.5f, 0}, {3.5f, 0.5f, 0}, {0.5f, 2.5f, 0}},
       {"###.", "##..", "....", "...."}},
      // Doubled area 0.125: drawn, it covers the centre of pixel (0, 0).
      {"thin but above the limit",
       {{0.4375f, 0.25f, 0}, {0.5625f, 0.25f, 0}, {0.5f, 1.25f, 0}},
       {"#...", "....", "....", "...."}},
      // Doubled area 0.09375 (at most 0.1): dropped although it covers the same centre.
      {"below the area limit",
       {{0.453125f, 0.25f, 0}, {0.546875f, 0.25f, 0}, {0.5f, 1.25f, 0}},
       {"....", "....", "....", "...."}},
      {"collinear", {{0, 0, 0}, {2, 2, 0}, {4, 4, 0}}, {"....", "....", "....", "...."}},
      {"one point", {{1.5f, 1.5f, 0}, {1.5f, 1.5f, 0}, {1.5f, 1.5f, 0}}, {"....", "....", "....", "...."}},
  };
  for (const Case &c : cases) {
    CRasterTarget rt(4, 4);
    Draw(rt, c.av, Sequence(3));
    EXPECT_EQ(c.astrExpected, g_prRecorder.Picture()) << c.strName;
  }
}

TEST_F(ScanConversionTest, TrianglesSharingEdgesCoverEachPixelOnce) {
  struct Case {
    const char *strName;
    std::vector<Vector3f> av;
    std::vector<UWORD> auw;
    Picture astrExpected;
  };
  const Picture astrFull4(4, "####");
  const Case cases[] = {
      // The diagonal passes through every pixel centre on it.
      {"square split on its diagonal",
       {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}},
       {0, 1, 2, 0, 2, 3},
       astrFull4},
      {"square split on the other diagonal",
       {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}},
       {0, 1, 3, 1, 2, 3},
       astrFull4},
      // Corners on pixel centres: the centres on the top and left borders are in, bottom and right out.
      {"rectangle between centres",
       {{0.5f, 0.5f, 0}, {2.5f, 0.5f, 0}, {2.5f, 2.5f, 0}, {0.5f, 2.5f, 0}},
       {0, 1, 2, 0, 2, 3},
       {"##..", "##..", "....", "...."}},
      // Eight triangles around an off-centre point fill the square; every shared edge is slanted.
      {"fan around an inner point",
       {{2.3f, 1.7f, 0},
        {0, 0, 0},
        {2, 0, 0},
        {4, 0, 0},
        {4, 2, 0},
        {4, 4, 0},
        {2, 4, 0},
        {0, 4, 0},
        {0, 2, 0}},
       {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5, 0, 5, 6, 0, 6, 7, 0, 7, 8, 0, 8, 1},
       astrFull4},
  };
  for (const Case &c : cases) {
    CRasterTarget rt(4, 4);
    Draw(rt, c.av, c.auw);
    EXPECT_EQ(c.astrExpected, g_prRecorder.Picture()) << c.strName;
  }
}

TEST_F(ScanConversionTest, ColourInterpolatesLinearlyAtPixelCentres) {
  // Corners red, green and blue at (0, 0), (8, 0) and (0, 8); clip depths −1, 1 and 0 (depths 0, 1, 0.5).
  // At a centre (sx, sy) the weights are sx/8 for green, sy/8 for blue and the rest for red.
  const std::vector<Vector3f> av = {{0, 0, -1}, {8, 0, 1}, {0, 8, 0}};
  const COLOR acol[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
  rasSetArray(GFU_SSI_COL, sizeof(acol), GFX_UBYTE4N, sizeof(COLOR), acol);
  CRasterTarget rt(8, 8);
  Draw(rt, av, Sequence(3));
  struct Case {
    SLONG slX, slY;
    Vector4f vColor;
    FLOAT fDepth;
  };
  const Case cases[] = {
      {1, 2, {0.5f, 0.1875f, 0.3125f, 1.0f}, 0.34375f},   // centre (1.5, 2.5)
      {3, 0, {0.5f, 0.4375f, 0.0625f, 1.0f}, 0.46875f},   // centre (3.5, 0.5)
      {0, 6, {0.125f, 0.0625f, 0.8125f, 1.0f}, 0.46875f}, // centre (0.5, 6.5)
  };
  for (const Case &c : cases) {
    ASSERT_EQ(1, g_prRecorder.Calls(c.slX, c.slY));
    const CRasterFragment &rf = g_prRecorder.Fragment(c.slX, c.slY);
    const Vector4f &v = rf.rf_avAttribute[GFU_SSI_COL];
    EXPECT_NEAR(c.vColor.x, v.x, 1e-5f) << c.slX << "," << c.slY;
    EXPECT_NEAR(c.vColor.y, v.y, 1e-5f) << c.slX << "," << c.slY;
    EXPECT_NEAR(c.vColor.z, v.z, 1e-5f) << c.slX << "," << c.slY;
    EXPECT_NEAR(c.vColor.w, v.w, 1e-5f) << c.slX << "," << c.slY;
    EXPECT_NEAR(c.fDepth, rf.rf_z, 1e-6f);
    EXPECT_NEAR(1.0f, rf.rf_w, 1e-6f);
  }
  // Only the position and the colour slot are carried.
  EXPECT_EQ(ULONG(0x9), ras_rsState.rs_ulAttributeMask);
  EXPECT_EQ(3, ras_rsState.rs_ctAttributes);
}

TEST_F(ScanConversionTest, TextureCoordinatesArePerspectiveCorrect) {
  // Screen corners A (0, 8) w 1, B (8, 8) w 3, C (0, 0) w 1; u is 1 at B, v is 1 at C. At the centre
  // (3.5, 7.5) the screen weights are A 1/2, B 7/16, C 1/16, so 1/w = 1/2 + 7/48 + 1/16 = 34/48,
  // u = (7/48) / (34/48) = 7/34 (the screen-linear value would be 7/16) and v = (3/48) / (34/48) = 3/34.
  // The depth is screen-linear in 0.5 + 0.25/w: 0.5 + 0.25 · 34/48.
  ras_rsState.rs_mProjection = ClipFromXYW();
  const std::vector<Vector3f> av = {OnScreen8(0, 8, 1), OnScreen8(8, 8, 3), OnScreen8(0, 0, 1)};
  const Vector2f avTex[] = {{0, 0}, {1, 0}, {0, 1}};
  rasSetArray(GFU_SSI_TEX, sizeof(avTex), GFX_FLOAT2, sizeof(Vector2f), avTex);
  CRasterTarget rt(8, 8);
  Draw(rt, av, Sequence(3), FALSE);
  ASSERT_EQ(1, g_prRecorder.Calls(3, 7));
  const CRasterFragment &rf = g_prRecorder.Fragment(3, 7);
  EXPECT_NEAR(7.0f / 34.0f, rf.rf_avAttribute[GFU_SSI_TEX].x, 1e-5f);
  EXPECT_NEAR(3.0f / 34.0f, rf.rf_avAttribute[GFU_SSI_TEX].y, 1e-5f);
  // GFX_FLOAT2 fills in z = 0 and w = 1.
  EXPECT_NEAR(0.0f, rf.rf_avAttribute[GFU_SSI_TEX].z, 1e-6f);
  EXPECT_NEAR(1.0f, rf.rf_avAttribute[GFU_SSI_TEX].w, 1e-5f);
  EXPECT_NEAR(34.0f / 48.0f, rf.rf_w, 1e-5f);
  EXPECT_NEAR(0.5f + 0.25f * 34.0f / 48.0f, rf.rf_z, 1e-5f);
}

TEST_F(ScanConversionTest, AttributesAtACornerOnAPixelCentreAreTheCornersOwn) {
  ras_rsState.rs_mProjection = ClipFromXYW();
  const std::vector<Vector3f> av = {OnScreen8(0.5f, 0.5f, 2), OnScreen8(6.5f, 0.5f, 1),
                                    OnScreen8(0.5f, 6.5f, 4)};
  const Vector4f avTex[] = {{0.25f, 0.75f, -2.0f, 3.0f}, {1, 1, 1, 1}, {-1, 5, 0, 0}};
  rasSetArray(GFU_SSI_TEX, sizeof(avTex), GFX_FLOAT4, sizeof(Vector4f), avTex);
  CRasterTarget rt(8, 8);
  Draw(rt, av, Sequence(3), FALSE);
  ASSERT_EQ(1, g_prRecorder.Calls(0, 0));
  const CRasterFragment &rf = g_prRecorder.Fragment(0, 0);
  EXPECT_NEAR(0.25f, rf.rf_avAttribute[GFU_SSI_TEX].x, 1e-5f);
  EXPECT_NEAR(0.75f, rf.rf_avAttribute[GFU_SSI_TEX].y, 1e-5f);
  EXPECT_NEAR(-2.0f, rf.rf_avAttribute[GFU_SSI_TEX].z, 1e-5f);
  EXPECT_NEAR(3.0f, rf.rf_avAttribute[GFU_SSI_TEX].w, 1e-5f);
  EXPECT_NEAR(0.5f, rf.rf_w, 1e-6f);
  EXPECT_NEAR(0.5f + 0.25f / 2.0f, rf.rf_z, 1e-6f);
}

TEST_F(ScanConversionTest, TrianglesCrossingTheNearPlaneAreClipped) {
  // Clip space with w = 1 on an 8×8 viewport (screen x = (x + 1) · 4, y = (1 − y) · 4).
  struct Case {
    const char *strName;
    std::vector<Vector3f> av;
    Picture astrExpected;
  };
  const Case cases[] = {
      // Two corners behind the near plane (z = −3): the cut runs along y = 0 (screen row line 4) from x −0.5
      // to 0.5, leaving the triangle (2, 4), (6, 4), (4, 8) on screen.
      {"one corner in front",
       {{-1, 1, -3}, {1, 1, -3}, {0, -1, 1}},
       {"........", "........", "........", "........", "..####..", "...##...", "...##...", "........"}},
      // One corner behind: the cut leaves the four corners (4, 0), (8, 0), (4, 8), (2, 4), drawn as a fan
      // of two triangles whose shared edge is covered once.
      {"two corners in front",
       {{-1, 1, -3}, {1, 1, 1}, {0, -1, 1}},
       {"....####", "...####.", "...####.", "..####..", "..####..", "...##...", "...##...", "........"}},
  };
  for (const Case &c : cases) {
    CRasterTarget rt(8, 8);
    Draw(rt, c.av, Sequence(3), FALSE);
    EXPECT_EQ(c.astrExpected, g_prRecorder.Picture()) << c.strName;
  }
}

TEST_F(ScanConversionTest, AVertexSharedByAClippedAndAnUnclippedTriangleLandsOnTheSamePoint) {
  // The clipped triangle of the test above, (−1, 1, −3), (1, 1, 1), (0, −1, 1), and beside it the unclipped
  // triangle (1, 1, 1), (1, −1, 1), (0, −1, 1), that is screen (8, 0), (8, 8), (4, 8): it covers the centres
  // right of x = 8 − y / 2, so column 7 from row 1, 6 from row 3, 5 from row 5 and 4 in row 7. The shared
  // edge splits the pixels between the two, each covered once.
  const std::vector<Vector3f> av = {{-1, 1, -3}, {1, 1, 1}, {0, -1, 1}, {1, -1, 1}};
  const Picture astrExpected = {"....####", "...#####", "...#####", "..######",
                                "..######", "...#####", "...#####", "....####"};
  for (const std::vector<UWORD> &auw :
       {std::vector<UWORD>{0, 1, 2, 1, 3, 2}, std::vector<UWORD>{1, 3, 2, 0, 1, 2}}) {
    CRasterTarget rt(8, 8);
    Draw(rt, av, auw, FALSE);
    EXPECT_EQ(astrExpected, g_prRecorder.Picture());
  }
}

TEST_F(ScanConversionTest, DepthAlongTheNearCutStartsAtTheDepthOffset) {
  // Depth range 0.25..0.75. Below the cut at screen y 4 the clip depth rises from −1 by 0.5 per pixel row,
  // so a centre at sy has depth 0.25 + (sy − 4) · 0.25 · 0.5.
  gfx_grsRenderState.grs_fDepthNear = 0.25f;
  gfx_grsRenderState.grs_fDepthFar = 0.75f;
  CRasterTarget rt(8, 8);
  Draw(rt, {{-1, 1, -3}, {1, 1, -3}, {0, -1, 1}}, Sequence(3), FALSE);
  const struct {
    SLONG slX, slY;
    FLOAT fDepth;
  } cases[] = {{2, 4, 0.3125f}, {5, 4, 0.3125f}, {3, 5, 0.4375f}, {4, 6, 0.5625f}};
  for (const auto &c : cases) {
    ASSERT_EQ(1, g_prRecorder.Calls(c.slX, c.slY));
    EXPECT_NEAR(c.fDepth, g_prRecorder.Fragment(c.slX, c.slY).rf_z, 1e-6f) << c.slX << "," << c.slY;
  }
}

TEST_F(ScanConversionTest, ATriangleLargerThanTheViewVolumeFillsOnlyTheViewport) {
  // A 16×16 buffer with the viewport at (4, 4)-(12, 12); the triangle reaches far past every side.
  CRasterTarget rt(16, 16, 0);
  rt.Bind();
  rasSetViewport(4, 4, 12, 12);
  const std::vector<Vector3f> av = {{-5, -5, 0}, {20, -5, 0}, {-5, 20, 0}};
  rasSetArray(GFU_SSI_POS, sizeof(Vector3f) * 3, GFX_FLOAT3, sizeof(Vector3f), av.data());
  gfx_grsRenderState.grs_colColor = 0xFF00FF00;
  rasSetPixelFunction(sfwShadePixel);
  const UWORD auw[] = {0, 1, 2};
  rasDrawTriangles(1, auw, 1, 3, 0);
  Picture astrExpected(16, std::string(16, '.'));
  for (SLONG slY = 4; slY < 12; slY++)
    astrExpected[slY].replace(4, 8, 8, '#');
  EXPECT_EQ(astrExpected, rt.Picture(0xFF00FF00));
  EXPECT_TRUE(rt.GuardsIntact());
}

TEST_F(ScanConversionTest, NothingIsWrittenOutsideTheBuffer) {
  // Viewports and clip rectangles that reach past an 8×8 buffer, with a triangle covering all of them.
  struct Case {
    const char *strName;
    SLONG aslViewport[4];
    SLONG aslClip[4];
  };
  const Case cases[] = {
      {"viewport larger than the buffer", {-4, -4, 12, 12}, {0, 0, -1, -1}},
      {"viewport beyond the bottom right", {4, 4, 20, 20}, {0, 0, -1, -1}},
      {"clip rectangle larger than the buffer", {0, 0, 8, 8}, {-100, -100, 100, 100}},
      {"both", {-8, 2, 30, 9}, {-3, -3, 40, 40}},
  };
  const std::vector<Vector3f> av = {{-5, -5, 0}, {20, -5, 0}, {-5, 20, 0}};
  for (const Case &c : cases) {
    CRasterTarget rt(8, 8, 0);
    rt.Bind();
    rasSetViewport(c.aslViewport[0], c.aslViewport[1], c.aslViewport[2], c.aslViewport[3]);
    gfx_grsRenderState.grs_slClipX0 = c.aslClip[0];
    gfx_grsRenderState.grs_slClipY0 = c.aslClip[1];
    gfx_grsRenderState.grs_slClipX1 = c.aslClip[2];
    gfx_grsRenderState.grs_slClipY1 = c.aslClip[3];
    rasSetArray(GFU_SSI_POS, sizeof(Vector3f) * 3, GFX_FLOAT3, sizeof(Vector3f), av.data());
    gfx_grsRenderState.grs_colColor = 0xFF00FF00;
    rasSetPixelFunction(sfwShadePixel);
    const UWORD auw[] = {0, 1, 2};
    rasDrawTriangles(1, auw, 1, 3, 0);
    EXPECT_TRUE(rt.GuardsIntact()) << c.strName;
    // Every buffer pixel inside the viewport is drawn.
    for (SLONG slY = 0; slY < 8; slY++) {
      for (SLONG slX = 0; slX < 8; slX++) {
        const BOOL bInView = slX >= c.aslViewport[0] && slX < c.aslViewport[2] && slY >= c.aslViewport[1] &&
                             slY < c.aslViewport[3];
        EXPECT_EQ(bInView ? 0xFF00FF00 : 0u, rt.Color(slX, slY)) << c.strName << " " << slX << "," << slY;
      }
    }
  }
}

TEST_F(ScanConversionTest, TheViewportFollowsBuffersSetAfterIt) {
  // The viewport rows 2-5 are set while a 16-wide buffer is bound; the draw goes to an 8-wide one.
  std::vector<ULONG> aulWide(16 * 16);
  rasSetBuffers(aulWide.data(), nullptr, 16, 16);
  rasSetViewport(0, 2, 8, 6);
  CRasterTarget rt(8, 8, 0);
  rasSetBuffers(rt.ColorBuffer(), rt.DepthBuffer(), 8, 8);
  const std::vector<Vector3f> av = {{-5, -5, 0}, {20, -5, 0}, {-5, 20, 0}};
  rasSetArray(GFU_SSI_POS, sizeof(Vector3f) * 3, GFX_FLOAT3, sizeof(Vector3f), av.data());
  rasSetPixelFunction(sfwShadePixel);
  const UWORD auw[] = {0, 1, 2};
  rasDrawTriangles(1, auw, 1, 3, 0);
  const Picture astrExpected = {"........", "........", "########", "########",
                                "########", "########", "........", "........"};
  EXPECT_EQ(astrExpected, rt.Picture(0xFFFFFFFF));
  EXPECT_TRUE(rt.GuardsIntact());
}

TEST_F(ScanConversionTest, TheClipRectangleLimitsThePixelFunction) {
  // A 10×10 buffer, viewport (1, 1)-(9, 9), clip rectangle (2, 3)-(5, 7) in buffer pixels: viewport
  // columns 1-3 and rows 2-5.
  CRasterTarget rt(10, 10);
  rt.Bind();
  rasSetViewport(1, 1, 9, 9);
  gfx_grsRenderState.grs_slClipX0 = 2;
  gfx_grsRenderState.grs_slClipY0 = 3;
  gfx_grsRenderState.grs_slClipX1 = 5;
  gfx_grsRenderState.grs_slClipY1 = 7;
  const std::vector<Vector3f> av = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  rasSetArray(GFU_SSI_POS, sizeof(Vector3f) * 4, GFX_FLOAT3, sizeof(Vector3f), av.data());
  g_prRecorder.Reset(8, 8);
  rasSetPixelFunction(RecordPixel);
  const UWORD auw[] = {0, 1, 2, 0, 2, 3};
  rasDrawTriangles(2, auw, 1, 4, 0);
  const Picture astrExpected = {"........", "........", ".###....", ".###....",
                                ".###....", ".###....", "........", "........"};
  EXPECT_EQ(astrExpected, g_prRecorder.Picture());
}

TEST_F(ScanConversionTest, CullingFollowsTheFrontFaceWinding) {
  // Counter-clockwise in clip space (y up) and its reverse.
  const std::vector<Vector3f> av = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}};
  const std::vector<UWORD> auwCCW = {0, 1, 2}, auwCW = {0, 2, 1};
  struct Case {
    GfxPolyFace eCull, eFront;
    BOOL bCCWDrawn, bCWDrawn;
  };
  const Case cases[] = {
      {GFX_BACK, GFX_CCW, TRUE, FALSE}, {GFX_FRONT, GFX_CCW, FALSE, TRUE}, {GFX_NONE, GFX_CCW, TRUE, TRUE},
      {GFX_BACK, GFX_CW, FALSE, TRUE},  {GFX_FRONT, GFX_CW, TRUE, FALSE},
  };
  for (const Case &c : cases) {
    gfx_grsRenderState.grs_eCullFace = c.eCull;
    gfx_grsRenderState.grs_eFrontFace = c.eFront;
    CRasterTarget rt(8, 8);
    Draw(rt, av, auwCCW, FALSE);
    const INDEX ctCCW = g_prRecorder.TotalCalls();
    Draw(rt, av, auwCW, FALSE);
    const INDEX ctCW = g_prRecorder.TotalCalls();
    EXPECT_EQ(c.bCCWDrawn, ctCCW > 0) << c.eCull << " " << c.eFront;
    EXPECT_EQ(c.bCWDrawn, ctCW > 0) << c.eCull << " " << c.eFront;
  }
}

TEST_F(ScanConversionTest, PolygonOffsetMovesTheDepth) {
  // Corners in pixels with depth 0.25 + sx/64 (clip depth 2 · depth − 1): at the centre (2.5, 3.5) the
  // depth is 0.2890625 and the larger slope is 1/64.
  const std::vector<Vector3f> av = {{0, 0, -0.5f}, {8, 0, -0.25f}, {0, 8, -0.5f}};
  const FLOAT fDepth = 0.2890625f;
  struct Case {
    const char *strName;
    FLOAT fFactor, fFrontFactor, fFar;
    BOOL bBackFacing;
    FLOAT fExpected;
  };
  const Case cases[] = {
      {"no offset", 0, 0, 1, FALSE, fDepth},
      {"factor 1", 1, 0, 1, FALSE, fDepth + 1.0f / 64.0f},
      {"front factor on a front face", 0, 1, 1, FALSE, fDepth + 1.0f / 64.0f},
      {"front factor ignored on a back face", 0, 1, 1, TRUE, fDepth},
      {"both factors on a front face", 1, 1, 1, FALSE, fDepth + 2.0f / 64.0f},
      {"factor capped at a tenth of the range", 100, 0, 1, FALSE, fDepth + 0.1f},
      // Range 0..0.5 halves depths and slopes: the cap is 0.05.
      {"cap follows the range", 100, 0, 0.5f, FALSE, fDepth / 2 + 0.05f},
      {"negative factor", -1, 0, 1, FALSE, fDepth - 1.0f / 64.0f},
  };
  for (const Case &c : cases) {
    gfx_grsRenderState = CGfxRenderState();
    gfx_grsRenderState.grs_fOffsetFactor = c.fFactor;
    gfx_grsRenderState.grs_fFrontOffsetFactor = c.fFrontFactor;
    gfx_grsRenderState.grs_fDepthFar = c.fFar;
    CRasterTarget rt(8, 8);
    Draw(rt, av, c.bBackFacing ? s_auwBackFacing : s_auwFrontFacing);
    ASSERT_EQ(1, g_prRecorder.Calls(2, 3)) << c.strName;
    EXPECT_NEAR(c.fExpected, g_prRecorder.Fragment(2, 3).rf_z, 1e-6f) << c.strName;
  }
}

TEST_F(ScanConversionTest, PolygonOffsetUnitsMoveAConstantDepthByWholeSteps) {
  // A constant depth of 0.5 has no slope, so every pixel carries exactly the start depth's steps.
  const std::vector<Vector3f> av = {{0, 0, 0}, {8, 0, 0}, {0, 8, 0}};
  const struct {
    FLOAT fUnits, fFrontUnits;
    BOOL bBackFacing;
    SLONG slSteps;
  } cases[] = {{1, 0, FALSE, 1}, {1, 2, FALSE, 3}, {1, 2, TRUE, 1}, {-4, 0, FALSE, -4}, {0, 0, FALSE, 0}};
  for (const auto &c : cases) {
    gfx_grsRenderState.grs_fOffsetUnits = c.fUnits;
    gfx_grsRenderState.grs_fFrontOffsetUnits = c.fFrontUnits;
    CRasterTarget rt(8, 8);
    Draw(rt, av, c.bBackFacing ? s_auwBackFacing : s_auwFrontFacing);
    ASSERT_EQ(1, g_prRecorder.Calls(1, 1));
    EXPECT_EQ(ULONG(SLONG(FloatBits(0.5f)) + c.slSteps), FloatBits(g_prRecorder.Fragment(1, 1).rf_z))
        << c.fUnits << " " << c.fFrontUnits;
  }
}

TEST_F(ScanConversionTest, FragmentDepthStaysWithinZeroAndOne) {
  // Depth 0.25 + sx/64 with offsets that push it past either end of the range.
  const std::vector<Vector3f> av = {{0, 0, -0.5f}, {8, 0, -0.25f}, {0, 8, -0.5f}};
  const struct {
    FLOAT fFactor, fUnits;
    FLOAT fExpected;
  } cases[] = {{-100, 0, 0.0f}, {0, 2e9f, 1.0f}};
  for (const auto &c : cases) {
    gfx_grsRenderState.grs_fOffsetFactor = c.fFactor;
    gfx_grsRenderState.grs_fOffsetUnits = c.fUnits;
    CRasterTarget rt(8, 8);
    Draw(rt, av, Sequence(3));
    for (const CRasterFragment &rf : g_prRecorder.pr_arfFragments) {
      EXPECT_GE(rf.rf_z, 0.0f);
      EXPECT_LE(rf.rf_z, 1.0f);
    }
    EXPECT_NEAR(c.fExpected, g_prRecorder.Fragment(2, 3).rf_z, 1e-6f);
  }
}

TEST_F(ScanConversionTest, NegativeUnitsAtDepthZeroKeepTheDepthsBelow) {
  // The top edge lies on row 0's centres at depth 0 and the depth grows by 1/8 per row. Moving 0 by −1 step
  // must not turn the edge's start depth into a NaN that flattens every row below to 0.
  const std::vector<Vector3f> av = {{0, 0.5f, -1}, {8, 0.5f, -1}, {0, 4.5f, 0}};
  gfx_grsRenderState.grs_fOffsetUnits = -1;
  CRasterTarget rt(8, 8);
  Draw(rt, av, Sequence(3));
  const FLOAT afRowDepth[] = {0.0f, 0.125f, 0.25f, 0.375f};
  for (SLONG slRow = 0; slRow < 4; slRow++) {
    ASSERT_EQ(1, g_prRecorder.Calls(0, slRow));
    EXPECT_NEAR(afRowDepth[slRow], g_prRecorder.Fragment(0, slRow).rf_z, 1e-6f) << slRow;
  }
}

TEST_F(ScanConversionTest, LineModeDrawsTheOutlineWithTheLineRules) {
  // Edges (0.5, 0.5)-(6.5, 0.5), (6.5, 0.5)-(0.5, 6.5) and (0.5, 6.5)-(0.5, 0.5): six pixels each from the
  // end with the smaller major coordinate, the far end's pixel left out.
  gfx_grsRenderState.grs_ePolyMode = GFX_LINE;
  gfx_grsRenderState.grs_colColor = 0xFF123456;
  CRasterTarget rt(8, 8, 0);
  Draw(rt, {{0.5f, 0.5f, 0}, {6.5f, 0.5f, 0}, {0.5f, 6.5f, 0}}, Sequence(3));
  const Picture astrExpected = {"######..", "#....#..", "#...#...", "#..#....",
                                "#.#.....", "##......", "#.......", "........"};
  EXPECT_EQ(astrExpected, rt.Picture(0xFF123456));
  EXPECT_EQ(0, g_prRecorder.TotalCalls());
}

TEST_F(ScanConversionTest, LineModeTakesTheCornerColours) {
  gfx_grsRenderState.grs_ePolyMode = GFX_LINE;
  const COLOR acol[] = {0xFFFF0000, 0xFFFF0000, 0xFF0000FF};
  rasSetArray(GFU_SSI_COL, sizeof(acol), GFX_UBYTE4N, sizeof(COLOR), acol);
  CRasterTarget rt(8, 8, 0);
  Draw(rt, {{0.5f, 0.5f, 0}, {6.5f, 0.5f, 0}, {0.5f, 6.5f, 0}}, Sequence(3));
  // The top edge runs between two red corners; the diagonal starts at the blue corner (0.5, 6.5).
  EXPECT_EQ(0xFFFF0000u, rt.Color(3, 0));
  EXPECT_EQ(0xFF0000FFu, rt.Color(0, 6));
}

TEST_F(ScanConversionTest, SixteenAndThirtyTwoBitIndicesGiveTheSameImage) {
  const std::vector<Vector3f> av = {
      {0.3f, 0.2f, 0}, {7.7f, 1.1f, 0.5f}, {3.1f, 7.9f, -0.5f}, {7.9f, 7.6f, 0}};
  const COLOR acol[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  const UWORD auw[] = {0, 1, 2, 2, 1, 3};
  const ULONG aul[] = {0, 1, 2, 2, 1, 3};
  gfx_grsRenderState.grs_eSimpleShader = GFU_SHD_POS_COL;
  CRasterTarget rt16(8, 8, 0), rt32(8, 8, 0);
  for (INDEX iWidth : {1, 0}) {
    CRasterTarget &rt = iWidth == 0 ? rt32 : rt16;
    rt.Bind();
    ras_rsState.rs_mProjection = PixelProjection(8, 8);
    rasSetArray(GFU_SSI_POS, sizeof(Vector3f) * 4, GFX_FLOAT3, sizeof(Vector3f), av.data());
    rasSetArray(GFU_SSI_COL, sizeof(acol), GFX_UBYTE4N, sizeof(COLOR), acol);
    rasSetPixelFunction(sfwShadePixel);
    rasDrawTriangles(2, iWidth == 0 ? static_cast<const void *>(aul) : auw, iWidth, 4, 0);
  }
  for (SLONG slY = 0; slY < 8; slY++) {
    for (SLONG slX = 0; slX < 8; slX++)
      EXPECT_EQ(rt16.Color(slX, slY), rt32.Color(slX, slY));
  }
  EXPECT_NE(0u, rt16.Color(4, 4));
}

TEST_F(ScanConversionTest, IndicesNameVerticesOfTheTransformedRange) {
  // Vertices 3-5 are transformed; indices are vertex numbers, not offsets from the first.
  const std::vector<Vector3f> av = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
  CRasterTarget rt(4, 4);
  rt.Bind();
  ras_rsState.rs_mProjection = PixelProjection(4, 4);
  rasSetArray(GFU_SSI_POS, sizeof(Vector3f) * 6, GFX_FLOAT3, sizeof(Vector3f), av.data());
  g_prRecorder.Reset(4, 4);
  rasSetPixelFunction(RecordPixel);
  const UWORD auwInRange[] = {3, 4, 5};
  rasDrawTriangles(1, auwInRange, 1, 3, 3);
  EXPECT_EQ((Picture{"###.", "##..", "#...", "...."}), g_prRecorder.Picture());

  // An index outside the range is a caller's fault: the triangle is skipped and reported.
  CCodeGuardCounter cgc;
  g_prRecorder.Reset(4, 4);
  const UWORD auwOutside[] = {3, 4, 2, 3, 4, 60000};
  rasDrawTriangles(2, auwOutside, 1, 3, 3);
  EXPECT_EQ(0, g_prRecorder.TotalCalls());
  EXPECT_GE(cgc.Count(), 1);
}

TEST_F(ScanConversionTest, DrawsWithNothingToDoLeaveTheBuffersAlone) {
  const std::vector<Vector3f> av = {{0, 0, 0}, {8, 0, 0}, {0, 8, 0}};
  const UWORD auw[] = {0, 1, 2};
  struct Case {
    const char *strName;
    BOOL bPositions;
    SLONG slViewWidth;
    BOOL bPixelFunction;
    INDEX ctVertices;
  };
  const Case cases[] = {
      {"no position array", FALSE, 8, TRUE, 3},
      {"empty viewport", TRUE, 0, TRUE, 3},
      {"no pixel function", TRUE, 8, FALSE, 3},
      {"no vertices", TRUE, 8, TRUE, 0},
  };
  for (const Case &c : cases) {
    ras_rsState = CRasterState();
    CRasterTarget rt(8, 8, 0x11111111, 0.5f);
    rt.Bind();
    rasSetViewport(0, 0, c.slViewWidth, 8);
    ras_rsState.rs_mProjection = PixelProjection(8, 8);
    if (c.bPositions) rasSetArray(GFU_SSI_POS, sizeof(Vector3f) * 3, GFX_FLOAT3, sizeof(Vector3f), av.data());
    if (c.bPixelFunction) rasSetPixelFunction(sfwShadePixel);
    rasDrawTriangles(1, auw, 1, c.ctVertices, 0);
    EXPECT_EQ(Picture(8, "########"), rt.Picture(0x11111111)) << c.strName;
    EXPECT_EQ(0.5f, rt.DepthF(3, 3)) << c.strName;
  }
}

TEST_F(ScanConversionTest, VerticesThatProjectToNoPointDrawNothingOutsideTheViewport) {
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  struct Case {
    const char *strName;
    std::vector<Vector3f> av;
    BOOL bNothing; // whether the draw must produce no pixels at all
  };
  const Case cases[] = {
      {"NaN corner", {{fNaN, 0, 0}, {8, 0, 0}, {0, 8, 0}}, TRUE},
      {"all NaN", {{fNaN, fNaN, fNaN}, {fNaN, fNaN, fNaN}, {fNaN, fNaN, fNaN}}, TRUE},
      {"infinite corner", {{fInf, 0, 0}, {8, 0, 0}, {0, 8, 0}}, FALSE},
      {"minus infinite depth", {{0, 0, -fInf}, {8, 0, 0}, {0, 8, 0}}, FALSE},
      {"huge corner", {{3e38f, -3e38f, 0}, {8, 0, 0}, {0, 8, 0}}, FALSE},
  };
  for (const Case &c : cases) {
    CRasterTarget rt(8, 8);
    Draw(rt, c.av, Sequence(3));
    if (c.bNothing) {
      EXPECT_EQ(0, g_prRecorder.TotalCalls()) << c.strName;
    }
    for (INDEX ct : g_prRecorder.pr_actCalls)
      EXPECT_LE(ct, 1) << c.strName;
    EXPECT_TRUE(rt.GuardsIntact()) << c.strName;
  }
}

TEST_F(ScanConversionTest, CornersAtZeroWAreClippedOrDropped) {
  // Positions (x, y, w): a corner at w = 0 has no projection of its own; the clipper cuts it away.
  ras_rsState.rs_mProjection = ClipFromXYW();
  struct Case {
    const char *strName;
    std::vector<Vector3f> av;
  };
  const Case cases[] = {
      {"off the origin", {{1, 0, 0}, {-1, -1, 1}, {-1, 1, 1}}},
      {"at the origin", {{0, 0, 0}, {-1, -1, 1}, {1, -1, 1}}},
  };
  for (const Case &c : cases) {
    CRasterTarget rt(8, 8);
    Draw(rt, c.av, Sequence(3), FALSE);
    for (INDEX ct : g_prRecorder.pr_actCalls)
      EXPECT_LE(ct, 1) << c.strName;
    for (const CRasterFragment &rf : g_prRecorder.pr_arfFragments) {
      EXPECT_FALSE(std::isnan(rf.rf_z)) << c.strName;
    }
    EXPECT_TRUE(rt.GuardsIntact()) << c.strName;
  }
}

TEST_F(ScanConversionTest, TheVertexCacheIsReusedAcrossDraws) {
  // A large draw followed by a small one: the small one sees only its own vertices.
  std::vector<Vector3f> av(100, Vector3f{9, 9, 9});
  av[97] = {0, 0, 0};
  av[98] = {4, 0, 0};
  av[99] = {0, 4, 0};
  CRasterTarget rt(4, 4);
  Draw(rt, av, {97, 98, 99});
  EXPECT_EQ((Picture{"###.", "##..", "#...", "...."}), g_prRecorder.Picture());
  Draw(rt, {{4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, Sequence(3));
  EXPECT_EQ((Picture{"...#", "..##", ".###", "####"}), g_prRecorder.Picture());
}

} // namespace
