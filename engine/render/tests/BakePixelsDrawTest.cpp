// The light-baking pixel functions drawn as the bakers draw them: small quads through the software
// rasteriser, registers set with rasSetConstants, shadow images and the pixel function bound through the
// rasteriser's calls, and the target read back pixel by pixel. The world position of each quad is an affine
// function of the screen, so every pixel centre lands on a point worked out by hand. The point light's span
// routine is drawn over the same meshes as its pixel function, word for word.

#include "engine/gfx/tests/RasterTestSupport.h"
#include "engine/render/BakePixels.h"

#include <bit>
#include <cmath>
#include <string>
#include <vector>

namespace {

FLOAT W(ULONG ul) { return std::bit_cast<FLOAT>(ul); }

COLOR DepthTexel(FLOAT f) { return std::bit_cast<COLOR>(f); }

// A world position that runs with the screen: origin + sx · per x + sy · per y.
struct CWorldRamp {
  Vector3f wr_vOrigin;
  Vector3f wr_vPerX;
  Vector3f wr_vPerY;
  Vector3f At(FLOAT fX, FLOAT fY) const { return wr_vOrigin + wr_vPerX * fX + wr_vPerY * fY; }
};

// One vertex as the bakers lay their streams out: screen position, normal, world position, interleaved.
struct CBakeVertex {
  Vector3f bv_vScreen;
  Vector3f bv_vNormal;
  Vector3f bv_vWorld;
};

class BakePixelsDrawTest : public CRasterFixture {
protected:
  std::vector<COLOR> bd_acolShadow;
  std::vector<CBakeVertex> bd_abv;

  void SetUp() override {
    CRasterFixture::SetUp();
    rasSetTexture(1, nullptr, 0, 0);
    // Projection rows 0-3: the world position itself with w = 1.
    SetRegister(0, {1, 0, 0, 0});
    SetRegister(1, {0, 1, 0, 0});
    SetRegister(2, {0, 0, 1, 0});
    SetRegister(3, {0, 0, 0, 1});
    SetShadow(2, 2, {1.0f});
  }

  void SetRegister(INDEX iRegister, const Vector4f &v) {
    const FLOAT af[4] = {v.x, v.y, v.z, v.w};
    rasSetConstants(iRegister, 1, af);
  }
  // A shadow image of the given size; its texels repeat the given depths.
  void SetShadow(SLONG slW, SLONG slH, const std::vector<FLOAT> &afDepths) {
    bd_acolShadow.resize(size_t(slW * slH));
    for (size_t i = 0; i < bd_acolShadow.size(); i++) bd_acolShadow[i] = DepthTexel(afDepths[i % afDepths.size()]);
    rasSetTexture(0, bd_acolShadow.data(), slW, slH);
  }
  // A directional light from +z.
  void SetDirectional(COLOR col, COLOR colAmbient, FLOAT fExponent, BOOL bDark) {
    SetRegister(11, {0, 0, 1, fExponent});
    SetRegister(12, {W(col), W(colAmbient), W(bDark ? 1 : 0), 0});
  }
  // An omnidirectional point light at the world origin, unrotated, with the shadow projection taking the
  // face point's x and y and a fixed depth of 0.75.
  void SetOmniLight(COLOR col, COLOR colAmbient, FLOAT fHotSpot, FLOAT fFallOff) {
    SetRegister(8, {1, 0, 0, 0});
    SetRegister(9, {0, 1, 0, 0});
    SetRegister(10, {0, 0, 1, 0});
    SetRegister(11, {W(col), W(colAmbient), W(0), 0});
    SetRegister(12, {fHotSpot, fFallOff, 1.0f / (fFallOff - fHotSpot), fHotSpot * fHotSpot});
    SetRegister(13, {-1, -1, 0, fFallOff * fFallOff});
    SetRegister(4, {1, 0, 0, 0});
    SetRegister(5, {0, 1, 0, 0});
    SetRegister(6, {0, 0, 0, 0.5f});
    SetRegister(7, {0, 0, 0, 1});
  }

  // Draws the screen rectangle x0..x1, y0..y1 (pixels) as two triangles with the given pixel function, a
  // constant normal and the world ramp.
  void DrawQuad(CRasterTarget &rt, FRasterPixelFunction pf, FLOAT fX0, FLOAT fY0, FLOAT fX1, FLOAT fY1,
                const Vector3f &vNormal, const CWorldRamp &wr) {
    rt.Bind();
    ras_rsState.rs_mProjection = PixelProjection(rt.Width(), rt.Height());
    bd_abv.clear();
    for (const FLOAT fY : {fY0, fY1}) {
      for (const FLOAT fX : {fX0, fX1}) bd_abv.push_back({{fX, fY, 0}, vNormal, wr.At(fX, fY)});
    }
    const SLONG slStride = sizeof(CBakeVertex);
    const SLONG slSize = SLONG(bd_abv.size()) * slStride;
    rasSetArray(GFU_SSI_POS, slSize, GFX_FLOAT3, slStride, &bd_abv[0].bv_vScreen);
    rasSetArray(1, slSize, GFX_FLOAT3, slStride, &bd_abv[0].bv_vNormal);
    rasSetArray(2, slSize, GFX_FLOAT3, slStride, &bd_abv[0].bv_vWorld);
    rasSetPixelFunction(pf);
    const UWORD auwIndices[] = {0, 1, 2, 1, 3, 2};
    rasDrawTriangles(2, auwIndices, 1, 4, 0);
  }
  void DrawAll(CRasterTarget &rt, FRasterPixelFunction pf, const Vector3f &vNormal, const CWorldRamp &wr) {
    DrawQuad(rt, pf, 0, 0, FLOAT(rt.Width()), FLOAT(rt.Height()), vNormal, wr);
  }

  // Every row of the target holds these words, column by column.
  static void ExpectColumns(CRasterTarget &rt, const std::vector<COLOR> &acol, const char *strCase) {
    for (SLONG slY = 0; slY < rt.Height(); slY++) {
      for (SLONG slX = 0; slX < rt.Width(); slX++) {
        EXPECT_EQ(acol[size_t(slX)], rt.Color(slX, slY)) << strCase << " at " << slX << ", " << slY;
      }
    }
    EXPECT_TRUE(rt.GuardsIntact()) << strCase;
  }
  static void ExpectAll(CRasterTarget &rt, COLOR col, const char *strCase) {
    ExpectColumns(rt, std::vector<COLOR>(size_t(rt.Width()), col), strCase);
  }
};

const Vector3f NORMAL_Z{0, 0, 1};
const CWorldRamp AT_ORIGIN{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

TEST_F(BakePixelsDrawTest, PointsOutsideTheVolumeGetOnlyTheMark) {
  // The quad covers columns 1-4 of 6; world x = sx − 3 puts the centres of columns 1 and 4 at ∓1.5, outside
  // the volume, and those of 2 and 3 at ∓0.5, inside. Columns 0 and 5 are not drawn at all.
  const CWorldRamp wr{{-3, 0, 0}, {1, 0, 0}, {0, 0, 0}};
  const COLOR colStart = 0x00102030, colMarked = 0xFF102030;
  struct Case {
    const char *strName;
    FRasterPixelFunction pf;
    COLOR colInside;
  };
  const Case cases[] = {
      // 0x10 + 0x01 + 0x40, 0x20 + 0x02 + 0x20, 0x30 + 0x03 + 0x10: ambient and full light.
      {"directional", renBakeDirectionalLightPixel, 0xFF514243},
      // 0x102030 + 255.
      {"visibility", renBakeVisibilityPixel, 0xFF10212F},
  };
  for (const Case &c : cases) {
    SetUp();
    SetDirectional(0x402010, 0x010203, 1.0f, FALSE);
    CRasterTarget rt(6, 2, colStart);
    DrawQuad(rt, c.pf, 1, 0, 5, 2, NORMAL_Z, wr);
    ExpectColumns(rt, {colStart, colMarked, c.colInside, c.colInside, colMarked, colStart}, c.strName);
  }
}

TEST_F(BakePixelsDrawTest, ShadowImageDepthDecidesTheLight) {
  // World z = sx / 2 − 1.25: the column centres lie at z −1, −0.5, 0, 0.5, depths 0, 0.25, 0.5, 0.75. A
  // texel counts when the depth is at most its own, so an image of zeros still lights depth 0.
  const CWorldRamp wr{{0, 0, -1.25f}, {0, 0, 0.5f}, {0, 0, 0}};
  const COLOR colLit = 0xFF412213, colDark = 0xFF010203; // light 0x402010 over ambient 0x010203
  const COLOR colSeen = 0xFF0000FF, colHidden = 0xFF000000;
  struct Case {
    FLOAT fShadow;
    FRasterPixelFunction pf;
    std::vector<COLOR> acolExpected;
  };
  const Case cases[] = {
      {1.0f, renBakeDirectionalLightPixel, {colLit, colLit, colLit, colLit}},
      {0.0f, renBakeDirectionalLightPixel, {colLit, colDark, colDark, colDark}},
      {0.5f, renBakeDirectionalLightPixel, {colLit, colLit, colLit, colDark}},
      {1.0f, renBakeVisibilityPixel, {colSeen, colSeen, colSeen, colSeen}},
      {0.0f, renBakeVisibilityPixel, {colSeen, colHidden, colHidden, colHidden}},
      {0.5f, renBakeVisibilityPixel, {colSeen, colSeen, colSeen, colHidden}},
  };
  for (const Case &c : cases) {
    SetUp();
    SetDirectional(0x402010, 0x010203, 1.0f, FALSE);
    SetShadow(2, 2, {c.fShadow});
    CRasterTarget rt(4, 2, 0);
    DrawAll(rt, c.pf, NORMAL_Z, wr);
    ExpectColumns(rt, c.acolExpected, c.pf == renBakeVisibilityPixel ? "visibility" : "directional");
  }
}

TEST_F(BakePixelsDrawTest, ShadowLookupWeighsFourTexels) {
  // A 2 × 1 image lit in its left texel only. World x = sx / 2 − 1.25 gives u = 0, 0.25, 0.5, 0.75 and
  // column positions fx = 0, 0.5, 1, 1.5: visibility 1, 0.5 (the left texel's two corners weigh
  // 0.5 · 0.5 each), 0 and 0.
  SetShadow(2, 1, {1.0f, 0.0f});
  SetRegister(11, {0, 0, 1, 0});
  CRasterTarget rt(4, 1, 0);
  DrawAll(rt, renBakeVisibilityPixel, NORMAL_Z, {{-1.25f, 0, 0}, {0.5f, 0, 0}, {0, 0, 0}});
  // 0.5 · 255 = 127.5 rounds to the even 128.
  ExpectColumns(rt, {0xFF0000FF, 0xFF000080, 0xFF000000, 0xFF000000}, "visibility");
}

TEST_F(BakePixelsDrawTest, AddModeSaturatesOverRepeatedDraws) {
  SetDirectional(0x604020, 0, 1.0f, FALSE);
  CRasterTarget rt(2, 2, 0);
  // Each draw adds (channel · 256) >> 8, the whole channel; red stops at 255 on the third, green on the
  // fourth.
  const COLOR acolAfterDraw[] = {0xFF604020, 0xFFC08040, 0xFFFFC060, 0xFFFFFF80};
  for (const COLOR col : acolAfterDraw) {
    DrawAll(rt, renBakeDirectionalLightPixel, NORMAL_Z, AT_ORIGIN);
    ExpectAll(rt, col, "add");
  }
}

TEST_F(BakePixelsDrawTest, DarkModeScalesTheWord) {
  struct Case {
    const char *strName;
    Vector3f vNormal;
    COLOR col, colAmbient;
    COLOR colExpected;
  };
  // The word starts at 0x808080 with alpha 0; a white ambient leaves it: ((255 + 1) · d) >> 8 = d.
  const Case cases[] = {
      {"black at full intensity", NORMAL_Z, 0x000000, 0xFFFFFF, 0xFF000000},
      // k = 0.0015 ≥ 0.001 but n = round(0.38) = 0: colLerp gives white, the word stays.
      {"black at intensity 0", {1, 0, 0.0015f}, 0x000000, 0xFFFFFF, 0xFF808080},
      // k = 0.6, n = 153: m = 255 − 153 = 102, (103 · 128) >> 8 = 51.
      {"black at 153", {0.8f, 0, 0.6f}, 0x000000, 0xFFFFFF, 0xFF333333},
      // Full green keeps green and darkens red and blue: (1 · 128) >> 8 = 0.
      {"green at full intensity", NORMAL_Z, 0x00FF00, 0xFFFFFF, 0xFF008000},
      // A white light changes nothing; the ambient 0x808080 halves: (129 · 128) >> 8 = 64.
      {"dark ambient", NORMAL_Z, 0xFFFFFF, 0x808080, 0xFF404040},
  };
  for (const Case &c : cases) {
    SetUp();
    SetDirectional(c.col, c.colAmbient, 1.0f, TRUE);
    CRasterTarget rt(2, 2, 0x00808080);
    DrawAll(rt, renBakeDirectionalLightPixel, c.vNormal, AT_ORIGIN);
    ExpectAll(rt, c.colExpected, c.strName);
  }
}

TEST_F(BakePixelsDrawTest, DiffuseExponent) {
  struct Case {
    FLOAT fExponent;
    Vector3f vNormal;
    COLOR colExpected;
  };
  // k = 0.8 for the normal (0.6, 0, 0.8); red channel = (255 · (n + 1)) >> 8.
  const Case cases[] = {
      {1.0f, {0.6f, 0, 0.8f}, 0xFFCC0000}, // n = 204
      {2.0f, {0.6f, 0, 0.8f}, 0xFFA30000}, // 0.64 · 255 = 163.2: n = 163
      {0.5f, {0.6f, 0, 0.8f}, 0xFFE40000}, // √0.8 · 255 = 228.08: n = 228
      {1.0f, {0, 0, -1}, 0xFF000000},      // facing away: no light
      {2.0f, {0, 0, -1}, 0xFF000000},
  };
  for (const Case &c : cases) {
    SetUp();
    SetDirectional(0xFF0000, 0, c.fExponent, FALSE);
    CRasterTarget rt(2, 2, 0);
    DrawAll(rt, renBakeDirectionalLightPixel, c.vNormal, AT_ORIGIN);
    ExpectAll(rt, c.colExpected, "exponent");
  }
}

TEST_F(BakePixelsDrawTest, PointLightReachAlongAStrip) {
  // Light at the origin, hot-spot 1, fall-off 2.5; world x = sx − 0.5 puts the columns at x = 0, 1, 2, 3 and
  // the normals face the light. Six 1 × 1 faces, all open.
  SetOmniLight(0xFF0000, 0x0000FF, 1.0f, 2.5f);
  SetShadow(1, 6, {1.0f});
  CRasterTarget rt(4, 1, 0x00102030);
  DrawAll(rt, renBakePointLightPixel, {-1, 0, 0}, {{-0.5f, 0, 0}, {1, 0, 0}, {0, 0, 0}});
  ExpectColumns(rt,
                {
                    0xFF102030, // at the light: only the mark
                    0xFFFF20FF, // within the hot-spot: ambient and light at full strength, saturated
                    0xFF652085, // a = 1 − (2 − 1) / 1.5: n = 85, each channel gains (255 · 86) >> 8 = 85
                    0xFF102030, // d² = 9 ≥ 6.25: beyond the fall-off
                },
                "point");
}

TEST_F(BakePixelsDrawTest, OmnidirectionalTiesChooseTheZFaces) {
  struct Case {
    Vector3f vWorld;
    INDEX iFace;
  };
  const Case cases[] = {
      {{1, 1, -1}, 0},    {{1, 1, 1}, 1},     {{-1, -1, -1}, 0}, {{-1, -1, 1}, 1},
      {{2, -2, 2}, 1},    {{1, -2, -2}, 0},   // z ties with one of the others
      {{-1, -1, 0.5f}, 5}, {{1, 1, -0.5f}, 4}, // x and y tie: y
  };
  for (const Case &c : cases) {
    SetUp();
    SetOmniLight(0xFF0000, 0, 10.0f, 11.0f);
    // Six 2 × 2 faces one after another; only the expected face lets light through.
    SetShadow(2, 12, {0.0f});
    for (INDEX i = 0; i < 4; i++) bd_acolShadow[size_t(c.iFace * 4 + i)] = DepthTexel(1.0f);
    CRasterTarget rt(2, 2, 0);
    DrawAll(rt, renBakePointLightPixel, -c.vWorld, {c.vWorld, {0, 0, 0}, {0, 0, 0}});
    ExpectAll(rt, 0xFFFF0000, ("face " + std::to_string(c.iFace)).c_str());
  }
}

TEST_F(BakePixelsDrawTest, VisibilityWordCarriesIntoTheNextByte) {
  struct Case {
    const char *strName;
    FLOAT fShadow;
    COLOR colStart;
    INDEX ctDraws;
    COLOR colExpected;
  };
  const Case cases[] = {
      {"low byte overflows", 1.0f, 0x000000FF, 1, 0xFF0001FE},
      {"two bytes overflow", 1.0f, 0x0000FF80, 1, 0xFF01007F},
      {"three passes sum", 1.0f, 0x00000000, 3, 0xFF0002FD}, // 3 · 255 = 765
      {"fully shadowed adds 0", 0.0f, 0x000000FF, 2, 0xFF0000FF},
  };
  for (const Case &c : cases) {
    SetUp();
    // Depth 0.75 at z = 0.5: only an open image sees it.
    SetShadow(2, 2, {c.fShadow});
    SetRegister(11, {0, 0, 1, 0});
    CRasterTarget rt(2, 2, c.colStart);
    for (INDEX i = 0; i < c.ctDraws; i++) {
      DrawAll(rt, renBakeVisibilityPixel, NORMAL_Z, {{0, 0, 0.5f}, {0, 0, 0}, {0, 0, 0}});
    }
    ExpectAll(rt, c.colExpected, c.strName);
  }
}

// The point light's span routine against its pixel function: a mesh of uneven triangles (the normal and the
// world position vary across them, and with perspective so does w) drawn once pixel by pixel and once span
// by span gives the same words everywhere, for spot and omnidirectional lights, add and dark mode, and a
// shadow image that shadows part of the mesh.
TEST_F(BakePixelsDrawTest, PointLightSpansWriteWhatThePixelFunctionWrites) {
  constexpr SLONG W_PIXELS = 24, H_PIXELS = 16;
  constexpr INDEX CELLS_X = 4, CELLS_Y = 3;
  struct Case {
    const char *strName;
    BOOL bOmni;
    FLOAT fCone, fSoft; // whole angles of a spot
    FLOAT fHotSpot, fFallOff;
    COLOR colAmbient;
    BOOL bDark;
  };
  const Case cases[] = {
      {"spot with ambient", FALSE, 1.2f, 1.8f, 0.5f, 3.0f, 0x102030, FALSE},
      {"spot without ambient", FALSE, 0.8f, 2.6f, 0.0f, 2.2f, 0x000000, FALSE},
      {"dark spot", FALSE, 1.2f, 1.8f, 0.5f, 3.0f, 0x808080, TRUE},
      {"omnidirectional", TRUE, 0, 0, 0.3f, 4.0f, 0x030201, FALSE},
      {"dark omnidirectional", TRUE, 0, 0, 0.3f, 4.0f, 0xFFFFFF, TRUE},
  };
  for (const Case &c : cases) {
    for (const BOOL bPerspective : {FALSE, TRUE}) {
      for (const BOOL bCurved : {FALSE, TRUE}) {
        const std::string strCase = std::string(c.strName) + (bPerspective ? ", perspective" : ", flat w") +
                                    (bCurved ? ", curved" : ", one normal");
        SetUp();
        gfx_grsRenderState.grs_eCullFace = GFX_NONE;
        // World to light space: a turn about y and a shift.
        SetRegister(8, {0.96f, 0, 0.28f, 0.1f});
        SetRegister(9, {0, 1, 0, -0.2f});
        SetRegister(10, {-0.28f, 0, 0.96f, -0.5f});
        SetRegister(11, {W(0xC08040), W(c.colAmbient), W(c.bDark ? 1 : 0), 0});
        const FLOAT fH = c.fHotSpot, fF = c.fFallOff;
        SetRegister(12, {fH, fF, 1.0f / (fF - fH), fH * fH});
        if (c.bOmni) {
          SetRegister(13, {-1, -1, 0, fF * fF});
        } else {
          const FLOAT fCosCone = std::cos(0.5f * c.fCone), fCosSoft = std::cos(0.5f * c.fSoft);
          SetRegister(13, {fCosCone, fCosSoft, 1.0f / (fCosSoft - fCosCone), fF * fF});
        }
        // A frustum along −z with depths 0.8 − 0.15 / distance, over an image of uneven depths.
        SetRegister(4, {1, 0, 0, 0});
        SetRegister(5, {0, 1, 0, 0});
        SetRegister(6, {0, 0, -0.6f, -0.3f});
        SetRegister(7, {0, 0, -1, 0});
        std::vector<FLOAT> afDepths;
        for (INDEX i = 0; i < 17; i++) afDepths.push_back(FLOAT((i * 7) % 17) / 16.0f);
        SetShadow(8, c.bOmni ? 48 : 8, afDepths);

        std::vector<CBakeVertex> abv;
        for (INDEX j = 0; j <= CELLS_Y; j++) {
          for (INDEX i = 0; i <= CELLS_X; i++) {
            const FLOAT fX = FLOAT(i) * W_PIXELS / CELLS_X + FLOAT((i * 3 + j) % 4) * 0.3f - 0.4f;
            const FLOAT fY = FLOAT(j) * H_PIXELS / CELLS_Y + FLOAT((i + j * 2) % 3) * 0.4f - 0.5f;
            const FLOAT fW = bPerspective ? 1.0f + 0.35f * FLOAT((i + 2 * j) % 3) : 1.0f;
            const Vector3f vNormal = bCurved ? Vector3f{0.3f * FLOAT(i) - 0.6f, 1.0f, 0.25f * FLOAT(j) - 0.3f}
                                             : Vector3f{0.2f, 0.9f, -0.4f};
            const Vector3f vWorld{0.8f * FLOAT(i) - 1.7f, 0.35f * FLOAT(j) - 0.4f + 0.1f * FLOAT(i * j),
                                  -1.2f - 0.5f * FLOAT(j) + 0.2f * FLOAT(i)};
            abv.push_back({{fX * fW, fY * fW, fW}, vNormal, vWorld});
          }
        }
        // Each cell as a quad's two halves, as a model hands them over.
        std::vector<UWORD> auw;
        for (INDEX j = 0; j < CELLS_Y; j++) {
          for (INDEX i = 0; i < CELLS_X; i++) {
            const UWORD a = UWORD(j * (CELLS_X + 1) + i), b = UWORD(a + 1), d = UWORD(a + CELLS_X + 1);
            const UWORD e = UWORD(d + 1);
            for (const UWORD uw : {a, b, d, d, b, e}) auw.push_back(uw);
          }
        }
        auto Draw = [&](CRasterTarget &rt, FRasterSpanChooser pfChooser) {
          rt.Bind();
          ras_rsState.rs_mProjection = PixelProjectionOverW(rt.Width(), rt.Height());
          const SLONG slStride = sizeof(CBakeVertex), slSize = SLONG(abv.size()) * slStride;
          rasSetArray(GFU_SSI_POS, slSize, GFX_FLOAT3, slStride, &abv[0].bv_vScreen);
          rasSetArray(1, slSize, GFX_FLOAT3, slStride, &abv[0].bv_vNormal);
          rasSetArray(2, slSize, GFX_FLOAT3, slStride, &abv[0].bv_vWorld);
          rasSetPixelFunction(renBakePointLightPixel, pfChooser);
          rasDrawTriangles(INDEX(auw.size() / 3), auw.data(), 1, INDEX(abv.size()), 0);
        };
        CRasterTarget rtPixels(W_PIXELS, H_PIXELS), rtSpans(W_PIXELS, H_PIXELS);
        for (SLONG i = 0; i < W_PIXELS * H_PIXELS; i++) {
          rtPixels.ColorBuffer()[i] = rtSpans.ColorBuffer()[i] = 0x00402000u + COLOR(i * 0x010203);
        }
        Draw(rtPixels, nullptr);
        Draw(rtSpans, renChoosePointLightSpan);
        ASSERT_NE(ras_rsState.rs_pfSpanFunction, nullptr) << strCase;
        INDEX ctLit = 0;
        for (SLONG slY = 0; slY < H_PIXELS; slY++) {
          for (SLONG slX = 0; slX < W_PIXELS; slX++) {
            ASSERT_EQ(rtPixels.Color(slX, slY), rtSpans.Color(slX, slY)) << strCase << " at " << slX << ", " << slY;
            const COLOR colStart = 0xFF402000u + COLOR((slY * W_PIXELS + slX) * 0x010203);
            if (rtSpans.Color(slX, slY) != colStart) ctLit++;
          }
        }
        // The case lights some texels and leaves others as they were.
        EXPECT_GT(ctLit, 0) << strCase;
        EXPECT_LT(ctLit, W_PIXELS * H_PIXELS) << strCase;
        EXPECT_TRUE(rtSpans.GuardsIntact()) << strCase;
      }
    }
  }
}

TEST_F(BakePixelsDrawTest, PointLightSpansNeedTheNormalAndThePosition) {
  // Without a world position the pixel function reads what the fragment last held: the draw stays with it.
  SetOmniLight(0xFF0000, 0, 1.0f, 2.5f);
  CRasterTarget rt(2, 2, 0);
  rt.Bind();
  ras_rsState.rs_mProjection = PixelProjection(2, 2);
  const Vector3f av[4] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}};
  rasSetArray(GFU_SSI_POS, sizeof(av), GFX_FLOAT3, sizeof(Vector3f), av);
  rasSetArray(1, sizeof(av), GFX_FLOAT3, sizeof(Vector3f), av);
  rasSetPixelFunction(renBakePointLightPixel, renChoosePointLightSpan);
  const UWORD auw[] = {0, 1, 2, 2, 1, 3};
  rasDrawTriangles(2, auw, 1, 4, 0);
  EXPECT_EQ(ras_rsState.rs_pfSpanFunction, nullptr);
  rasSetArray(2, sizeof(av), GFX_FLOAT3, sizeof(Vector3f), av);
  rasDrawTriangles(2, auw, 1, 4, 0);
  EXPECT_NE(ras_rsState.rs_pfSpanFunction, nullptr);
}

} // namespace
