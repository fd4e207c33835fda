// The span functions that go with the standard pixel function draw exactly the bytes of the pixel-by-pixel
// path: the same draws go through both, over the same colour and depth contents, for every combination of
// shader, depth test, alpha test, blending and colour mask, with perspective and without, and with each kind
// of texture addressing; colour and depth buffers must match word for word. The span functions draw once with
// AVX2 where the processor has it and once without.

#include "engine/gfx/swr/PixelFunctions.h"
#include "engine/gfx/tests/RasterTestSupport.h"

#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr SLONG SIZE = 24;

// Triangles that overlap each other and reach past the view (so that clipping makes corners of their own),
// with texture coordinates beyond 0..1 and vertex colours of every alpha. Positions are (x, y, z) for a
// projection with w = z (perspective) or w = 1.
struct CScene {
  std::vector<Vector3f> sc_avPositions = {
      {-1.2f, -1.0f, 1.5f}, {1.1f, -0.8f, 2.5f}, {-0.3f, 1.3f, 2.0f},
      {-1.0f, 0.9f, 2.8f},  {0.9f, 1.0f, 1.6f},  {0.2f, -1.4f, 1.9f},
      {-0.6f, -0.2f, 2.2f}, {0.7f, 0.3f, 1.7f},  {0.1f, 0.8f, 2.6f},
  };
  std::vector<Vector2f> sc_avTexCoords = {
      {-0.7f, -0.3f}, {1.6f, 0.1f}, {0.4f, 2.2f}, {-1.3f, 1.1f}, {2.1f, 1.9f},
      {0.5f, -1.2f},  {0.0f, 0.0f}, {1.0f, 0.5f}, {0.3f, 1.0f},
  };
  std::vector<COLOR> sc_acolVertices = {0xFF2080F0, 0x80FF0000, 0x0000FF7F, 0xC0123456, 0x40FFFFFF,
                                        0xFF000000, 0x7F7F7F7F, 0x01FEDCBA, 0xE0A0C0E0};
  std::vector<UWORD> sc_auwIndices = {0, 1, 2, 3, 4, 5, 6, 7, 8, 2, 4, 0};
  // An 8 x 8 and a 3 x 5 texture of scattered opaque and transparent texels.
  std::vector<COLOR> sc_acolTexels8 = MakeTexels(64);
  std::vector<COLOR> sc_acolTexels3x5 = MakeTexels(15);

  static std::vector<COLOR> MakeTexels(size_t ct) {
    std::vector<COLOR> acol(ct);
    for (size_t i = 0; i < ct; i++)
      acol[i] = COLOR((i + 7) * 2654435761u);
    return acol;
  }
};

// One configuration of the render state.
struct CState {
  GfuSimpleShader eShader;
  BOOL bDepthTest;
  GfxComp eDepthFunc;
  BOOL bDepthWrite;
  BOOL bAlphaTest;
  GfxComp eAlphaFunc;
  BOOL bBlend;
  GfxBlend eSource, eDestination;
  COLOR colMask;

  std::string Name() const {
    return "shader " + std::to_string(eShader) + (bDepthTest ? " depth " + std::to_string(eDepthFunc) : "") +
           (bDepthWrite ? "w" : "") + (bAlphaTest ? " alpha " + std::to_string(eAlphaFunc) : "") +
           (bBlend ? " blend " + std::to_string(eSource) + "/" + std::to_string(eDestination) : "") +
           " mask " + std::to_string(colMask);
  }
};

class SpanFunctionTest : public CRasterFixture {
protected:
  CScene sft_sc;
  COLOR sft_colColor = 0xA0C08040;

  // Draws the scene with the state into a target prepared the same way each time; with the chooser the span
  // functions draw, without it the pixel function.
  CRasterTarget Draw(const CState &st, BOOL bSpans, BOOL bPerspective, INDEX iTexture, GfxTexWrap eWrap) {
    ras_rsState = CRasterState();
    gfx_grsRenderState = CGfxRenderState();
    CRasterTarget rt(SIZE, SIZE);
    for (SLONG y = 0; y < SIZE; y++) {
      for (SLONG x = 0; x < SIZE; x++) {
        rt.Color(x, y) = COLOR((x * 37 + y * 101) * 0x01030507u);
        rt.Depth(x, y) = FloatBits(FLOAT((x * 7 + y * 3) % 17) / 16.0f);
      }
    }
    rt.Bind();
    Matrix44f mProjection = Matrix44f::Identity();
    if (bPerspective) {
      // w = z and clip z = z − 2, so depths spread over the middle of 0..1.
      mProjection.m22 = 1.0f;
      mProjection.m23 = -2.0f;
      mProjection.m32 = 1.0f;
      mProjection.m33 = 0.0f;
    } else {
      mProjection.m22 = 0.4f;
      mProjection.m23 = -0.8f;
    }
    ras_rsState.rs_mProjection = mProjection;
    rasSetArray(GFU_SSI_POS, 0, GFX_FLOAT3, sizeof(Vector3f), sft_sc.sc_avPositions.data());
    if (st.eShader == GFU_SHD_POS_TEX || st.eShader == GFU_SHD_POS_TEX_COL) {
      rasSetArray(GFU_SSI_TEX, 0, GFX_FLOAT2, sizeof(Vector2f), sft_sc.sc_avTexCoords.data());
    }
    if (st.eShader == GFU_SHD_POS_COL || st.eShader == GFU_SHD_POS_TEX_COL) {
      rasSetArray(GFU_SSI_COL, 0, GFX_UBYTE4N, sizeof(COLOR), sft_sc.sc_acolVertices.data());
    }
    if (iTexture == 0) rasSetTexture(0, sft_sc.sc_acolTexels8.data(), 8, 8);
    if (iTexture == 1) rasSetTexture(0, sft_sc.sc_acolTexels3x5.data(), 3, 5);
    rasSetTextureAddressing(0, eWrap, eWrap == GFX_BORDER ? GFX_CLAMP : eWrap, 0x80406020);

    CGfxRenderState &grs = gfx_grsRenderState;
    grs.grs_eSimpleShader = st.eShader;
    grs.grs_colColor = sft_colColor;
    grs.grs_bDepthTest = st.bDepthTest;
    grs.grs_eDepthFunc = st.eDepthFunc;
    grs.grs_bDepthWrite = st.bDepthWrite;
    grs.grs_bAlphaTest = st.bAlphaTest;
    grs.grs_eAlphaFunc = st.eAlphaFunc;
    grs.grs_slAlphaRef = 100;
    grs.grs_bBlend = st.bBlend;
    grs.grs_eBlendSource = st.eSource;
    grs.grs_eBlendDestination = st.eDestination;
    grs.grs_colWriteMask = st.colMask;
    grs.grs_eCullFace = GFX_NONE;
    rasSetPixelFunction(sfwShadePixel, bSpans ? sfwChooseShadeSpan : nullptr);
    rasDrawTriangles(INDEX(sft_sc.sc_auwIndices.size() / 3), sft_sc.sc_auwIndices.data(), 1,
                     INDEX(sft_sc.sc_avPositions.size()), 0);
    EXPECT_TRUE(rt.GuardsIntact());
    return rt;
  }

  void TearDown() override {
    rasAllowAvx2(TRUE);
    CRasterFixture::TearDown();
  }

  void ExpectSameBytes(const CState &st, BOOL bPerspective, INDEX iTexture, GfxTexWrap eWrap,
                       BOOL bSomethingDrawn = TRUE) {
    CRasterTarget rtPixels = Draw(st, FALSE, bPerspective, iTexture, eWrap);
    const std::string strCase = st.Name() + (bPerspective ? " perspective" : " flat") + " texture " +
                                std::to_string(iTexture) + " wrap " + std::to_string(eWrap);
    for (BOOL bAvx2 : {TRUE, FALSE}) {
      rasAllowAvx2(bAvx2);
      CRasterTarget rtSpans = Draw(st, TRUE, bPerspective, iTexture, eWrap);
      rasAllowAvx2(TRUE);
      SCOPED_TRACE(strCase + (bAvx2 ? "" : " without AVX2"));
      for (SLONG y = 0; y < SIZE; y++) {
        for (SLONG x = 0; x < SIZE; x++) {
          ASSERT_EQ(rtPixels.Color(x, y), rtSpans.Color(x, y)) << "at " << x << ", " << y;
          ASSERT_EQ(rtPixels.Depth(x, y), rtSpans.Depth(x, y)) << "at " << x << ", " << y;
        }
      }
    }
    // A comparison of two untouched targets would prove nothing.
    if (bSomethingDrawn) {
      INDEX ctChanged = 0;
      for (SLONG y = 0; y < SIZE; y++) {
        for (SLONG x = 0; x < SIZE; x++) {
          if (rtPixels.Color(x, y) != COLOR((x * 37 + y * 101) * 0x01030507u)) ctChanged++;
        }
      }
      EXPECT_GT(ctChanged, 0) << strCase;
    }
  }
};

TEST_F(SpanFunctionTest, EveryStateCombinationDrawsTheBytesOfThePixelPath) {
  const GfuSimpleShader aeShaders[] = {GFU_SHD_POS, GFU_SHD_POS_COL, GFU_SHD_POS_TEX, GFU_SHD_POS_TEX_COL};
  struct Depth {
    BOOL bTest;
    GfxComp eFunction;
    BOOL bWrite;
  };
  const Depth aDepths[] = {{FALSE, GFX_LESS_EQUAL, TRUE},
                           {TRUE, GFX_LESS, TRUE},
                           {TRUE, GFX_GREATER_EQUAL, FALSE},
                           {TRUE, GFX_NOT_EQUAL, TRUE}};
  struct Alpha {
    BOOL bTest;
    GfxComp eFunction;
  };
  const Alpha aAlphas[] = {{FALSE, GFX_ALWAYS}, {TRUE, GFX_GREATER}, {TRUE, GFX_LESS_EQUAL}};
  struct Blend {
    BOOL bOn;
    GfxBlend eSource, eDestination;
  };
  const Blend aBlends[] = {{FALSE, GFX_ONE, GFX_ZERO},
                           {TRUE, GFX_SRC_ALPHA, GFX_INV_SRC_ALPHA},
                           {TRUE, GFX_ONE, GFX_ZERO},
                           {TRUE, GFX_ONE, GFX_ONE},
                           {TRUE, GFX_DST_COLOR, GFX_SRC_COLOR},
                           {TRUE, GFX_INV_DST_COLOR, GFX_INV_SRC_COLOR},
                           {TRUE, GFX_SRC_ALPHA, GFX_ONE}};
  const COLOR acolMasks[] = {0xFFFFFFFF, 0x00FF00FF};
  for (GfuSimpleShader eShader : aeShaders) {
    for (const Depth &d : aDepths) {
      for (const Alpha &a : aAlphas) {
        for (const Blend &b : aBlends) {
          for (COLOR colMask : acolMasks) {
            const CState st = {eShader,     d.bTest, d.eFunction, d.bWrite,       a.bTest,
                               a.eFunction, b.bOn,   b.eSource,   b.eDestination, colMask};
            // The constant colour's alpha (160) is above the reference (100).
            const BOOL bRefused = eShader == GFU_SHD_POS && a.bTest && a.eFunction == GFX_LESS_EQUAL;
            for (BOOL bPerspective : {FALSE, TRUE}) {
              ExpectSameBytes(st, bPerspective, 0, GFX_REPEAT, !bRefused);
              if (HasFatalFailure()) return;
            }
          }
        }
      }
    }
  }
}

TEST_F(SpanFunctionTest, EveryAddressingDrawsTheBytesOfThePixelPath) {
  // Textures whose sides are powers of two or not, repeated, clamped or with a border, under the textured
  // shaders with blending.
  for (GfuSimpleShader eShader : {GFU_SHD_POS_TEX, GFU_SHD_POS_TEX_COL}) {
    const CState st = {eShader, TRUE,          GFX_LESS_EQUAL,    TRUE,      FALSE, GFX_ALWAYS,
                       TRUE,    GFX_SRC_ALPHA, GFX_INV_SRC_ALPHA, 0xFFFFFFFF};
    for (INDEX iTexture : {0, 1, 2}) {
      for (GfxTexWrap eWrap : {GFX_REPEAT, GFX_CLAMP, GFX_BORDER}) {
        for (BOOL bPerspective : {FALSE, TRUE}) {
          ExpectSameBytes(st, bPerspective, iTexture, eWrap);
          if (HasFatalFailure()) return;
        }
      }
    }
  }
}

TEST_F(SpanFunctionTest, ExtremeStatesDrawTheBytesOfThePixelPath) {
  // Nothing passes, nothing is written, or the constant colour fails its alpha test.
  const CState acases[] = {
      {GFU_SHD_POS, TRUE, GFX_NEVER, TRUE, FALSE, GFX_ALWAYS, FALSE, GFX_ONE, GFX_ZERO, 0xFFFFFFFF},
      {GFU_SHD_POS_TEX, FALSE, GFX_ALWAYS, TRUE, FALSE, GFX_ALWAYS, TRUE, GFX_ONE, GFX_ONE, 0x00000000},
      {GFU_SHD_POS, TRUE, GFX_ALWAYS, TRUE, TRUE, GFX_LESS, FALSE, GFX_ONE, GFX_ZERO, 0xFFFFFFFF},
      {GFU_SHD_POS, TRUE, GFX_ALWAYS, TRUE, TRUE, GFX_NEVER, FALSE, GFX_ONE, GFX_ZERO, 0xFFFFFFFF},
      {GFU_SHD_POS, FALSE, GFX_ALWAYS, FALSE, TRUE, GFX_GREATER, FALSE, GFX_ONE, GFX_ZERO, 0xFFFFFFFF},
  };
  for (const CState &st : acases) {
    ExpectSameBytes(st, TRUE, 0, GFX_REPEAT, FALSE);
    if (HasFatalFailure()) return;
  }
}

TEST_F(SpanFunctionTest, RepeatedTexturesFarFromTheOriginDrawTheBytesOfThePixelPath) {
  // The textured spans without tests that go four or eight pixels at a time: coordinates hundreds of repeats
  // away on both sides of zero and beyond the float-to-integer range, spans of every length up to the view's
  // width (so that every count of left-over pixels occurs), a current colour that is opaque, white or dark,
  // and both the replacing and the alpha-mixing store. Opaque texels under an opaque colour mix with the full
  // weight, which keeps the source exactly.
  struct Case {
    FLOAT fTexScale;
    COLOR colColor;
    BOOL bOpaqueTexels;
  };
  const Case aCases[] = {{1.0f, 0xA0C08040, FALSE},    {-517.25f, 0xFFFFFFFF, FALSE},
                         {301.7f, 0xFF102030, TRUE},   {3e10f, 0x80FFFFFF, FALSE},
                         {-0.003f, 0x40FF00FF, FALSE}, {2.5f, 0xFFFFFFFF, TRUE}};
  const std::vector<Vector2f> avOriginal = sft_sc.sc_avTexCoords;
  const std::vector<COLOR> acolOriginal = sft_sc.sc_acolTexels8;
  for (const Case &c : aCases) {
    for (size_t i = 0; i < avOriginal.size(); i++) {
      sft_sc.sc_avTexCoords[i] = {avOriginal[i].x * c.fTexScale, avOriginal[i].y * c.fTexScale + 0.37f};
    }
    for (size_t i = 0; i < acolOriginal.size(); i++) {
      sft_sc.sc_acolTexels8[i] = acolOriginal[i] | (c.bOpaqueTexels ? 0xFF000000 : 0);
    }
    sft_colColor = c.colColor;
    for (BOOL bMix : {FALSE, TRUE}) {
      const CState st = {
          GFU_SHD_POS_TEX,   FALSE,     GFX_ALWAYS, FALSE, FALSE, GFX_ALWAYS, bMix, GFX_SRC_ALPHA,
          GFX_INV_SRC_ALPHA, 0xFFFFFFFF};
      for (BOOL bPerspective : {FALSE, TRUE}) {
        SCOPED_TRACE("scale " + std::to_string(c.fTexScale) + " colour " + std::to_string(c.colColor));
        ExpectSameBytes(st, bPerspective, 0, GFX_REPEAT);
        if (HasFatalFailure()) return;
      }
    }
  }
}

// One quad per row, each covering exactly the columns start .. start + length − 1 of its row, for every
// length from 1 to 17 and starts on every position within a group of four, so that the span functions that
// go several pixels at a time meet every count of left-over pixels and every alignment. The target is 37
// pixels wide, so that rows themselves start at every alignment too. Ended at the right, the quads end where
// their rows do, and the last one where the target's buffer does.
class ShortSpanTest : public CRasterFixture {
protected:
  static constexpr SLONG WIDTH = 37;
  static constexpr SLONG LONGEST = 17;
  static constexpr SLONG STARTS[] = {0, 1, 2, 3, 6};
  static constexpr SLONG HEIGHT = LONGEST * SLONG(std::size(STARTS));

  std::vector<Vector3f> sst_avPositions;
  std::vector<Vector2f> sst_avTexCoords;
  std::vector<COLOR> sst_acolVertices;
  std::vector<UWORD> sst_auwIndices;
  std::vector<COLOR> sst_acolTexels = std::vector<COLOR>(8 * 8);

  BOOL sst_bEndAtRight = FALSE;

  SLONG Start(SLONG slRow) const {
    return sst_bEndAtRight ? WIDTH - Length(slRow) : STARTS[slRow % SLONG(std::size(STARTS))];
  }
  static SLONG Length(SLONG slRow) { return slRow / SLONG(std::size(STARTS)) + 1; }
  static COLOR Background(SLONG x, SLONG y) { return COLOR((x * 37 + y * 101) * 0x01030507u); }

  void SetUp() override {
    CRasterFixture::SetUp();
    for (size_t i = 0; i < sst_acolTexels.size(); i++)
      sst_acolTexels[i] = COLOR((i + 3) * 2654435761u);
    MakeRows();
  }

  void TearDown() override {
    rasAllowAvx2(TRUE);
    CRasterFixture::TearDown();
  }

  void MakeRows() {
    sst_avPositions.clear();
    sst_avTexCoords.clear();
    sst_acolVertices.clear();
    sst_auwIndices.clear();
    for (SLONG slRow = 0; slRow < HEIGHT; slRow++) {
      const FLOAT fX0 = FLOAT(Start(slRow)), fX1 = FLOAT(Start(slRow) + Length(slRow)), fY = FLOAT(slRow);
      // Corners at different depths (w), so that 1/w changes along the span under the perspective
      // projection; the texture repeats several times across a long span, so that pixels sample the
      // texture's last column beside its first.
      const FLOAT afW[4] = {1.0f, 1.5f, 2.0f, 1.25f};
      const Vector2f av[4] = {{fX0, fY}, {fX1, fY}, {fX1, fY + 1.0f}, {fX0, fY + 1.0f}};
      const UWORD uwFirst = UWORD(sst_avPositions.size());
      for (INDEX i = 0; i < 4; i++) {
        sst_avPositions.push_back({av[i].x, av[i].y, afW[i]});
        sst_avTexCoords.push_back({av[i].x * 0.61f - 1.3f, av[i].y * 0.07f + FLOAT(i) * 0.3f});
        sst_acolVertices.push_back(COLOR((slRow * 4 + i + 1) * 0x9E3779B9u));
      }
      for (INDEX i : {0, 1, 2, 0, 2, 3})
        sst_auwIndices.push_back(UWORD(uwFirst + i));
    }
  }

  // The rows drawn with the state, through the span functions or the pixel function.
  CRasterTarget Draw(BOOL bSpans, BOOL bPerspective, GfuSimpleShader eShader, BOOL bBlend) {
    ras_rsState = CRasterState();
    gfx_grsRenderState = CGfxRenderState();
    CRasterTarget rt(WIDTH, HEIGHT);
    for (SLONG y = 0; y < HEIGHT; y++) {
      for (SLONG x = 0; x < WIDTH; x++)
        rt.Color(x, y) = Background(x, y);
    }
    rt.Bind();
    // Positions are pixels; with perspective a position's third value is its w, and (x · w, y · w, w)
    // lands on pixel (x, y), so the array holds the pixel times w.
    std::vector<Vector3f> avPositions = sst_avPositions;
    Matrix44f m = PixelProjection(WIDTH, HEIGHT);
    m.m22 = 0.0f;
    if (bPerspective) {
      for (Vector3f &v : avPositions) {
        v.x *= v.z;
        v.y *= v.z;
      }
      m = PixelProjectionOverW(WIDTH, HEIGHT);
    }
    ras_rsState.rs_mProjection = m;
    rasSetArray(GFU_SSI_POS, 0, GFX_FLOAT3, sizeof(Vector3f), avPositions.data());
    if (eShader == GFU_SHD_POS_TEX || eShader == GFU_SHD_POS_TEX_COL) {
      rasSetArray(GFU_SSI_TEX, 0, GFX_FLOAT2, sizeof(Vector2f), sst_avTexCoords.data());
    }
    if (eShader == GFU_SHD_POS_COL || eShader == GFU_SHD_POS_TEX_COL) {
      rasSetArray(GFU_SSI_COL, 0, GFX_UBYTE4N, sizeof(COLOR), sst_acolVertices.data());
    }
    rasSetTexture(0, sst_acolTexels.data(), 8, 8);
    CGfxRenderState &grs = gfx_grsRenderState;
    grs.grs_eSimpleShader = eShader;
    grs.grs_colColor = 0xB0F08020;
    grs.grs_bBlend = bBlend;
    grs.grs_eBlendSource = GFX_SRC_ALPHA;
    grs.grs_eBlendDestination = GFX_INV_SRC_ALPHA;
    grs.grs_eCullFace = GFX_NONE;
    rasSetPixelFunction(sfwShadePixel, bSpans ? sfwChooseShadeSpan : nullptr);
    rasDrawTriangles(INDEX(sst_auwIndices.size() / 3), sst_auwIndices.data(), 1, INDEX(avPositions.size()),
                     0);
    EXPECT_TRUE(rt.GuardsIntact());
    return rt;
  }
};

TEST_F(ShortSpanTest, EveryLengthAndStartDrawsTheBytesOfThePixelPath) {
  for (BOOL bEndAtRight : {FALSE, TRUE}) {
    sst_bEndAtRight = bEndAtRight;
    MakeRows();
    for (GfuSimpleShader eShader : {GFU_SHD_POS, GFU_SHD_POS_COL, GFU_SHD_POS_TEX, GFU_SHD_POS_TEX_COL}) {
      for (BOOL bBlend : {FALSE, TRUE}) {
        for (BOOL bPerspective : {FALSE, TRUE}) {
          CRasterTarget rtPixels = Draw(FALSE, bPerspective, eShader, bBlend);
          for (BOOL bAvx2 : {TRUE, FALSE}) {
            SCOPED_TRACE("shader " + std::to_string(eShader) + (bBlend ? " blended" : "") +
                         (bPerspective ? " perspective" : " flat") +
                         (bEndAtRight ? " ending at the right" : "") + (bAvx2 ? "" : " without AVX2"));
            rasAllowAvx2(bAvx2);
            CRasterTarget rtSpans = Draw(TRUE, bPerspective, eShader, bBlend);
            rasAllowAvx2(TRUE);
            for (SLONG y = 0; y < HEIGHT; y++) {
              for (SLONG x = 0; x < WIDTH; x++) {
                ASSERT_EQ(rtPixels.Color(x, y), rtSpans.Color(x, y)) << "at " << x << ", " << y;
                // Exactly the quad's columns are drawn: every pixel there changes (no texel, vertex colour
                // or blend here gives back the background's bytes), and none beside it, though the spans
                // that go eight pixels at a time store the words after a span's end back as they were.
                const BOOL bInside = x >= Start(y) && x < Start(y) + Length(y);
                ASSERT_EQ(bInside, rtSpans.Color(x, y) != Background(x, y)) << "at " << x << ", " << y;
              }
            }
          }
        }
      }
    }
  }
}

TEST_F(ShortSpanTest, AConstantFillWritesTheColourOverExactlyItsColumns) {
  // The plain fill stores the colour itself, whatever the length and alignment.
  for (BOOL bPerspective : {FALSE, TRUE}) {
    CRasterTarget rt = Draw(TRUE, bPerspective, GFU_SHD_POS, FALSE);
    for (SLONG y = 0; y < HEIGHT; y++) {
      for (SLONG x = 0; x < WIDTH; x++) {
        const BOOL bInside = x >= Start(y) && x < Start(y) + Length(y);
        ASSERT_EQ(bInside ? COLOR(0xB0F08020) : Background(x, y), rt.Color(x, y)) << "at " << x << ", " << y;
      }
    }
  }
}

} // namespace
