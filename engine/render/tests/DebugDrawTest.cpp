// Debug shapes and boxes on the recording table: what each shape sends (primitives, streams, shader), its
// extents and outward winding, its shading by longitude, and the culling it leaves behind.

#include "engine/render/DebugDraw.h"

#include "engine/gfx/ColorFunctions.h"
#include "engine/gfx/GfxBuiltIns.h"
#include "engine/gfx/SimpleShaders.h"
#include "engine/render/tests/DebugDrawTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr FLOAT PI = 3.14159265f;

// The grey of each longitude k: 185 + 64 sin(k pi/8), truncated.
constexpr ULONG LONGITUDE_GREYS[16] = {185, 209, 230, 244, 249, 244, 230, 209,
                                       185, 160, 139, 125, 121, 125, 139, 160};
COLOR Grey(ULONG ul) {
  return 0xFF000000UL + ul * 0x010101UL;
}

class DebugDrawTest : public CDebugDrawFixture {
protected:
  static const CRecordedDraw &OnlyDraw() {
    EXPECT_EQ(s_ardDraws.size(), 1u);
    return s_ardDraws.back();
  }
};

struct CShapeCase {
  const char *sc_strName;
  PrimitiveType sc_prt;
  FLOAT sc_fX, sc_fY, sc_fZ;
  GfxPrimitive sc_ePrimitive;
  INDEX sc_ctPrimitives;
  Vector3f sc_vExtent; // the largest coordinate drawn on each axis, and its negative the smallest
};

// Every size of a description is a full extent; a capsule's height includes its caps.
const CShapeCase SHAPES[] = {
    {"sphere", PRT_SPHERE, 2, 7, 9, GFX_TRIANGLES, 256, {1, 1, 1}},
    {"box", PRT_BOX, 2, 4, 6, GFX_QUADS, 6, {1, 2, 3}},
    {"capsule", PRT_CAPSULE, 2, 6, 9, GFX_TRIANGLES, 288, {1, 3, 1}},
    {"cylinder", PRT_CYLINDER, 2, 4, 9, GFX_TRIANGLES, 64, {1, 2, 1}},
    {"cone", PRT_CONE, 2, 4, 9, GFX_TRIANGLES, 32, {1, 2, 1}},
    {"ellipsoid", PRT_ELIPSOID, 2, 4, 6, GFX_TRIANGLES, 256, {1, 2, 3}},
    {"unknown", PrimitiveType(9), 5, 5, 5, GFX_TRIANGLES, 256, {1, 1, 1}},
};

CPrimitiveDesc Desc(const CShapeCase &sc) {
  CPrimitiveDesc pd;
  pd.pd_prtType = sc.sc_prt;
  pd.pd_fSizeX = sc.sc_fX;
  pd.pd_fSizeY = sc.sc_fY;
  pd.pd_fSizeZ = sc.sc_fZ;
  return pd;
}

TEST_F(DebugDrawTest, EachShapeIsOneDrawOfItsPrimitivesWithPositionsAndColours) {
  for (const CShapeCase &sc : SHAPES) {
    SCOPED_TRACE(sc.sc_strName);
    s_ardDraws.clear();
    renDrawPrimitive(Desc(sc), 0xFF00FF00, FALSE);
    const CRecordedDraw &rd = OnlyDraw();
    EXPECT_EQ(rd.rd_ePrimitive, sc.sc_ePrimitive);
    EXPECT_EQ(rd.rd_ctPrimitives, sc.sc_ctPrimitives);
    EXPECT_EQ(rd.rd_iFirstVertex, 0);
    EXPECT_EQ(rd.rd_eShader, GFU_SHD_POS_COL);
    const INDEX ctVertices = sc.sc_ctPrimitives * (sc.sc_ePrimitive == GFX_QUADS ? 4 : 3);
    ASSERT_EQ(rd.rd_mapStreams.count(0), 1u);
    ASSERT_EQ(rd.rd_mapStreams.count(3), 1u);
    const CRecordedStream &rsPos = rd.rd_mapStreams.at(0), &rsCol = rd.rd_mapStreams.at(3);
    EXPECT_EQ(rsPos.rs_eType, GFX_FLOAT3);
    EXPECT_EQ(rsPos.rs_slStride, 12);
    EXPECT_EQ(rsPos.rs_slSize, 12 * ctVertices);
    EXPECT_EQ(rsCol.rs_eType, GFX_UBYTE4N);
    EXPECT_EQ(rsCol.rs_slStride, 4);
    EXPECT_EQ(rsCol.rs_slSize, 4 * ctVertices);
  }
}

TEST_F(DebugDrawTest, EveryShapeSpansItsFullExtentsAndFacesOutwards) {
  for (const CShapeCase &sc : SHAPES) {
    SCOPED_TRACE(sc.sc_strName);
    s_ardDraws.clear();
    renDrawPrimitive(Desc(sc), 0xFFFFFFFF, FALSE);
    const CRecordedDraw &rd = OnlyDraw();
    const INDEX ctVertices = VertexCount(rd);
    Vector3f vMax{-1e9f, -1e9f, -1e9f}, vMin{1e9f, 1e9f, 1e9f};
    for (INDEX i = 0; i < ctVertices; i++) {
      const Vector3f v = Position(rd, i);
      vMax = {std::max(vMax.x, v.x), std::max(vMax.y, v.y), std::max(vMax.z, v.z)};
      vMin = {std::min(vMin.x, v.x), std::min(vMin.y, v.y), std::min(vMin.z, v.z)};
    }
    EXPECT_TRUE(ddNear(vMax, sc.sc_vExtent)) << vMax.x << " " << vMax.y << " " << vMax.z;
    EXPECT_TRUE(ddNear(vMin, sc.sc_vExtent * -1.0f)) << vMin.x << " " << vMin.y << " " << vMin.z;
    // The first three corners of each primitive wind so that its normal leaves the shape: from the centre
    // outwards (for the capsule, from the nearer centre of its caps' spheres). Slivers at the poles have no
    // direction worth checking.
    const INDEX ctCorners = sc.sc_ePrimitive == GFX_QUADS ? 4 : 3;
    const FLOAT fTube = sc.sc_prt == PRT_CAPSULE ? sc.sc_fY * 0.5f - sc.sc_fX * 0.5f : 0.0f;
    INDEX ctChecked = 0;
    for (INDEX i = 0; i + ctCorners <= ctVertices; i += ctCorners) {
      const Vector3f v0 = Position(rd, i), v1 = Position(rd, i + 1), v2 = Position(rd, i + 2);
      const Vector3f vNormal = mthCross(v1 - v0, v2 - v0);
      if (mthDot(vNormal, vNormal) < 1e-8f) continue;
      Vector3f vCentroid = (v0 + v1 + v2) * (1.0f / 3.0f);
      vCentroid.y -= std::clamp(vCentroid.y, -fTube, fTube);
      EXPECT_GT(mthDot(vNormal, vCentroid), 0.0f) << "primitive " << i / ctCorners;
      ctChecked++;
    }
    EXPECT_GE(ctChecked, sc.sc_ctPrimitives * 3 / 4);
  }
}

TEST_F(DebugDrawTest, RoundShapesAreShadedByLongitudeAndPolesByAFixedGrey) {
  for (const CShapeCase &sc : SHAPES) {
    if (sc.sc_prt == PRT_BOX || sc.sc_prt == PrimitiveType(9)) continue;
    SCOPED_TRACE(sc.sc_strName);
    s_ardDraws.clear();
    renDrawPrimitive(Desc(sc), 0xFFFFFFFF, FALSE);
    const CRecordedDraw &rd = OnlyDraw();
    const CRecordedStream &rsCol = rd.rd_mapStreams.at(3);
    for (INDEX i = 0; i < VertexCount(rd); i++) {
      const Vector3f v = Position(rd, i);
      const COLOR col = rsCol.Color(i);
      const FLOAT fRadius = std::sqrt(v.x * v.x + v.z * v.z);
      if (fRadius < 1e-3f) {
        // On the axis: a pole, a cap's or a base's centre, or the cone's apex.
        const BOOL bPole = sc.sc_prt == PRT_SPHERE || sc.sc_prt == PRT_ELIPSOID || sc.sc_prt == PRT_CAPSULE;
        if (bPole) {
          EXPECT_EQ(col, 0xFFBFBFBFu) << "vertex " << i;
        }
        continue;
      }
      // Flat caps and bases keep the colour; the sides are shaded by the longitude they lie on.
      const BOOL bFlat = (sc.sc_prt == PRT_CYLINDER || sc.sc_prt == PRT_CONE) && col == 0xFFFFFFFFu;
      if (bFlat) continue;
      const FLOAT fAngle = std::atan2(-v.z / sc.sc_vExtent.z, v.x / sc.sc_vExtent.x);
      const INDEX iLongitude = (INDEX(std::lround(fAngle / (PI / 8.0f))) + 16) % 16;
      EXPECT_EQ(col, Grey(LONGITUDE_GREYS[iLongitude])) << "vertex " << i << " longitude " << iLongitude;
    }
  }
}

TEST_F(DebugDrawTest, TheConesApexTakesTheShadeOfEachSegmentsPreviousLongitude) {
  renDrawCone(1.0f, 2.0f, 0xFFFFFFFF, FALSE);
  const CRecordedDraw &rd = OnlyDraw();
  const CRecordedStream &rsCol = rd.rd_mapStreams.at(3);
  std::vector<COLOR> acolApex;
  for (INDEX i = 0; i < VertexCount(rd); i++) {
    if (ddNear(Position(rd, i), Vector3f{0, 1, 0})) acolApex.push_back(rsCol.Color(i));
  }
  // One apex a segment; segment k's previous longitude is k - 1 (15 for the first).
  ASSERT_EQ(acolApex.size(), 16u);
  for (INDEX k = 0; k < 16; k++) {
    EXPECT_EQ(acolApex[size_t(k)], Grey(LONGITUDE_GREYS[(k + 15) % 16])) << k;
  }
}

TEST_F(DebugDrawTest, TheBoxsFacesAcrossXAreDarkerThanAcrossZAndLighterThanAcrossY) {
  struct Case {
    COLOR col;
    COLOR colZ, colX, colY;
  };
  const Case cases[] = {{0xFFFFFFFF, 0xFFFFFFFF, 0xFFBFBFBF, 0xFF7F7F7F},
                        {0xFF00FF00, 0xFF00FF00, 0xFF00BF00, 0xFF007F00}};
  for (const Case &c : cases) {
    s_ardDraws.clear();
    renDrawBox(2.0f, 2.0f, 2.0f, c.col, FALSE);
    const CRecordedDraw &rd = OnlyDraw();
    const CRecordedStream &rsCol = rd.rd_mapStreams.at(3);
    ASSERT_EQ(VertexCount(rd), 24);
    for (INDEX iFace = 0; iFace < 6; iFace++) {
      // The face's axis is the one on which all four corners agree.
      const Vector3f v0 = Position(rd, 4 * iFace), v2 = Position(rd, 4 * iFace + 2);
      const COLOR colExpected = v0.x == v2.x ? c.colX : v0.y == v2.y ? c.colY : c.colZ;
      for (INDEX i = 0; i < 4; i++) {
        EXPECT_EQ(rsCol.Color(4 * iFace + i), colExpected) << "face " << iFace;
      }
    }
  }
}

TEST_F(DebugDrawTest, AnUnknownTypeDrawsAUnitEllipsoidInItsOwnColour) {
  renDrawPrimitive(Desc(SHAPES[6]), 0xFF00FF00, FALSE);
  const CRecordedDraw &rd = OnlyDraw();
  const CRecordedStream &rsCol = rd.rd_mapStreams.at(3);
  INDEX ctOnLongitude4 = 0;
  for (INDEX i = 0; i < VertexCount(rd); i++) {
    const Vector3f v = Position(rd, i);
    if (!ddNear(v, Vector3f{0, 0, -1})) continue;
    EXPECT_EQ(rsCol.Color(i), colMultiply(REN_UNKNOWN_PRIMITIVE_COLOR, Grey(249)));
    ctOnLongitude4++;
  }
  EXPECT_GT(ctOnLongitude4, 0);
}

TEST_F(DebugDrawTest, CullingIsLeftAtBackWhateverTheSidesDrawn) {
  for (const BOOL bDoubleSided : {FALSE, TRUE}) {
    for (const CShapeCase &sc : SHAPES) {
      SCOPED_TRACE(sc.sc_strName);
      CGfxRecorder::gr_aCalls.clear();
      renDrawPrimitive(Desc(sc), 0xFF00FF00, bDoubleSided);
      std::vector<std::string> astrOrder;
      for (const CGfxCall &gc : CGfxRecorder::gr_aCalls) {
        if (gc.gc_strName == "CullFace") astrOrder.push_back(gc.gc_asqArgs[0] == GFX_NONE ? "none" : "back");
        if (gc.gc_strName == "DrawPrimitives") astrOrder.push_back("draw");
      }
      const std::vector<std::string> astrExpected = bDoubleSided
                                                        ? std::vector<std::string>{"none", "draw", "back"}
                                                        : std::vector<std::string>{"draw", "back"};
      EXPECT_EQ(astrOrder, astrExpected) << bDoubleSided;
      EXPECT_EQ(ArgsOf("CullFace").back()[0], GFX_BACK);
    }
  }
}

TEST_F(DebugDrawTest, ACapsuleAsTallAsItIsWideIsASphereWithAFlatTube) {
  renDrawCapsule(1.0f, 2.0f, 0xFFFFFFFF, FALSE);
  const CRecordedDraw &rd = OnlyDraw();
  EXPECT_EQ(rd.rd_ctPrimitives, 288);
  for (INDEX i = 0; i < VertexCount(rd); i++) {
    const Vector3f v = Position(rd, i);
    EXPECT_NEAR(std::sqrt(mthDot(v, v)), 1.0f, 1e-5f) << "vertex " << i;
  }
  // Shorter still, the caps overlap: each sphere's pole lies beyond the other's centre, as computed.
  s_ardDraws.clear();
  renDrawCapsule(1.0f, 1.0f, 0xFFFFFFFF, FALSE);
  FLOAT fTop = -1e9f;
  for (INDEX i = 0; i < VertexCount(OnlyDraw()); i++)
    fTop = std::max(fTop, Position(OnlyDraw(), i).y);
  EXPECT_NEAR(fTop, 0.5f, 1e-5f);
}

// ----------------------------------------------------------------------------------------------- boxes

TEST_F(DebugDrawTest, AnAlignedBoxIsFilledAndEdgedFromItsEightCorners) {
  const Box3f box{1, 2, 3, 4, 5, 6};
  renDrawAlignedBox(box, 0x00FF0000, 0xFF00FF00);
  ASSERT_EQ(s_aridDraws.size(), 2u);
  const CRecordedIndexedDraw &ridFill = s_aridDraws[0], &ridWire = s_aridDraws[1];
  // Corner i: x from the maximum with bit 2, y from the minimum with bit 1, z from the minimum with bit 0.
  const Vector3f avCorners[8] = {{1, 5, 6}, {1, 5, 3}, {1, 2, 6}, {1, 2, 3},
                                 {4, 5, 6}, {4, 5, 3}, {4, 2, 6}, {4, 2, 3}};
  ASSERT_EQ(VertexCount(ridFill.rid_rd), 8);
  for (INDEX i = 0; i < 8; i++) {
    EXPECT_TRUE(ddNear(Position(ridFill.rid_rd, i), avCorners[i])) << i;
  }
  EXPECT_EQ(ridFill.rid_rd.rd_ePrimitive, GFX_TRIANGLES);
  EXPECT_EQ(ridFill.rid_rd.rd_ctPrimitives, 12);
  EXPECT_EQ(ridFill.rid_ctVertices, 8);
  EXPECT_EQ(ridFill.rid_rd.rd_eShader, GFU_SHD_POS);
  // A fill whose alpha is 0 is still a colour.
  EXPECT_EQ(ridFill.rid_rd.rd_colShader, 0x00FF0000u);
  EXPECT_EQ(ridFill.rid_auwIndices,
            (std::vector<UWORD>{1, 3, 0, 0, 3, 2, 6, 7, 4, 4, 7, 5, 2, 6, 0, 0, 6, 4,
                                7, 3, 5, 5, 3, 1, 0, 4, 1, 1, 4, 5, 3, 7, 2, 2, 7, 6}));
  EXPECT_EQ(ridWire.rid_rd.rd_ePrimitive, GFX_LINES);
  EXPECT_EQ(ridWire.rid_rd.rd_ctPrimitives, 12);
  EXPECT_EQ(ridWire.rid_ctVertices, 8);
  EXPECT_EQ(ridWire.rid_rd.rd_colShader, 0xFF00FF00u);
  EXPECT_EQ(ridWire.rid_auwIndices,
            (std::vector<UWORD>{0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7, 7, 6, 6, 4, 0, 4, 2, 6, 1, 5, 3, 7}));
  EXPECT_EQ(ArgsOf("SetIndices"), (std::vector<std::vector<SQUAD>>{{36, GFX_UWORD}, {24, GFX_UWORD}}));
  // Blending, depth and culling stay the caller's.
  EXPECT_EQ(CGfxRecorder::Count("CullFace"), 0);
  EXPECT_EQ(CGfxRecorder::Count("EnableBlend") + CGfxRecorder::Count("DisableBlend"), 0);
}

TEST_F(DebugDrawTest, AnAlignedBoxDrawsOnlyThePartsWithAColour) {
  struct Case {
    COLOR colFill, colWire;
    std::vector<SQUAD> asqPrimitives;
  };
  const Case cases[] = {{0, 0, {}}, {0xFF102030, 0, {GFX_TRIANGLES}}, {0, 0x01000000, {GFX_LINES}}};
  for (const Case &c : cases) {
    CGfxRecorder::gr_aCalls.clear();
    renDrawAlignedBox(Box3f{0, 0, 0, 1, 1, 1}, c.colFill, c.colWire);
    std::vector<SQUAD> asq;
    for (const std::vector<SQUAD> &asqArgs : ArgsOf("DrawIndexedPrimitives"))
      asq.push_back(asqArgs[0]);
    EXPECT_EQ(asq, c.asqPrimitives) << c.colFill << " " << c.colWire;
    if (c.asqPrimitives.empty()) {
      EXPECT_TRUE(CGfxRecorder::gr_aCalls.empty());
    }
  }
}

TEST_F(DebugDrawTest, APlacedBoxScalesTheUnitCubeIntoItsPlacement) {
  const ULONG ulSavedVertices = gfx_ulUnitCubeVertices, ulSavedIndices = gfx_ulUnitCubeIndices;
  gfx_ulUnitCubeVertices = 41;
  gfx_ulUnitCubeIndices = 42;
  // A quarter turn about Y (X goes to -Z, Z to X), then 10 along X.
  const Matrix34f mPlacement = {0, 0, 1, 10, 0, 1, 0, 0, -1, 0, 0, 0};
  for (const COLOR col : {COLOR(0xFF336699), COLOR(0)}) {
    CGfxRecorder::gr_aCalls.clear();
    s_aridDraws.clear();
    gfuSetSimpleShaderColor(0xFFABCDEF);
    renDrawPlacedBox(mPlacement, Box3f{0, 0, 0, 2, 4, 6}, col);
    // The columns scaled by the extents 2, 4, 6; the centre (1, 2, 3) placed at (13, 2, -1).
    const Matrix34f mExpected = {0, 0, 6, 13, 0, 4, 0, 2, -2, 0, 0, -1};
    EXPECT_EQ(gfx_scState.sc_mModel, mExpected);
    EXPECT_EQ(ArgsOf("SetStreamBuffer"), (std::vector<std::vector<SQUAD>>{{0, 41, GFX_FLOAT3, 0, 96, 12}}));
    EXPECT_EQ(ArgsOf("SetIndexBuffer"), (std::vector<std::vector<SQUAD>>{{42, 0, 36}}));
    EXPECT_EQ(ArgsOf("DrawIndexedPrimitives"), (std::vector<std::vector<SQUAD>>{{GFX_TRIANGLES, 12, 8, 0}}));
    ASSERT_EQ(s_aridDraws.size(), 1u);
    EXPECT_EQ(s_aridDraws[0].rid_rd.rd_eShader, GFU_SHD_POS);
    // A colour of 0 keeps the shader's current colour.
    EXPECT_EQ(s_aridDraws[0].rid_rd.rd_colShader, col != 0 ? col : 0xFFABCDEF);
  }
  // The occlusion tests' name for it draws the same faces.
  CGfxRecorder::gr_aCalls.clear();
  renDrawBoxFaces(mPlacement, Vector3f{0, 0, 0}, Vector3f{2, 4, 6});
  EXPECT_EQ(gfx_scState.sc_mModel, (Matrix34f{0, 0, 6, 13, 0, 4, 0, 2, -2, 0, 0, -1}));
  EXPECT_EQ(CGfxRecorder::Count("DrawIndexedPrimitives"), 1);
  gfx_ulUnitCubeVertices = ulSavedVertices;
  gfx_ulUnitCubeIndices = ulSavedIndices;
}

} // namespace
