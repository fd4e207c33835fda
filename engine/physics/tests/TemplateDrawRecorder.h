#pragma once
// A recording of what the editor's drawings of templates and joints send to the graphics function table:
// each draw's primitive, its colour (the shader's, or the vertex colours') and its vertices taken into the
// world through the model matrix in force when it was drawn.

#include "engine/gfx/tests/Draw2DTestSupport.h"
#include "engine/physics/tests/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// A draw as the template sent it: what was drawn, its colour (the shader's, or the vertex colours') and its
// vertices in the world (through the model matrix in force).
struct CTemplateDraw {
  GfxPrimitive td_ePrimitive;
  INDEX td_ctPrimitives;
  bool td_bVertexColours;
  COLOR td_col;
  std::vector<COLOR> td_acolVertices;
  std::vector<Vector3f> td_avWorld;
};

class CTemplateDrawFixture : public CDrawRecorderFixture {
protected:
  void SetUp() override {
    CDrawRecorderFixture::SetUp();
    phytRegisterMetadata();
    gfxFunctionTable.gfxDisableDepthTest = [] { CGfxRecorder::Record("DisableDepthTest"); };
    gfxFunctionTable.gfxDisableDepthWrite = [] { CGfxRecorder::Record("DisableDepthWrite"); };
    s_pfRecordedDraw = gfxFunctionTable.gfxDrawPrimitives;
    gfxFunctionTable.gfxDrawPrimitives = [](GfxPrimitive e, INDEX ct, INDEX iFirst) {
      s_amModels.push_back(gfx_scState.sc_mModel);
      s_pfRecordedDraw(e, ct, iFirst);
    };
    s_amModels.clear();
  }

  // The draws recorded so far, with their vertices in the world.
  static std::vector<CTemplateDraw> Draws() {
    std::vector<CTemplateDraw> atd;
    for (size_t i = 0; i < s_ardDraws.size(); i++) {
      const CRecordedDraw &rd = s_ardDraws[i];
      CTemplateDraw td{rd.rd_ePrimitive, rd.rd_ctPrimitives, false, rd.rd_colShader, {}, {}};
      const auto itPos = rd.rd_mapStreams.find(GFU_SSI_POS);
      if (itPos != rd.rd_mapStreams.end()) {
        const CRecordedStream &rs = itPos->second;
        for (INDEX v = 0; v < rs.rs_slSize / rs.rs_slStride; v++) {
          const Vector3f vLocal{rs.Float(v, 0), rs.Float(v, 1), rs.Float(v, 2)};
          td.td_avWorld.push_back(s_amModels[i] * vLocal);
        }
      }
      const auto itCol = rd.rd_mapStreams.find(GFU_SSI_COL);
      if (itCol != rd.rd_mapStreams.end() && rd.rd_eShader == GFU_SHD_POS_COL) {
        td.td_bVertexColours = true;
        for (INDEX v = 0; v < itCol->second.rs_slSize / itCol->second.rs_slStride; v++)
          td.td_acolVertices.push_back(itCol->second.Color(v));
      }
      atd.push_back(td);
    }
    return atd;
  }

  // The largest distance of a draw's vertices from a point, across an axis (the other two components) and
  // along it.
  static void Extent(const CTemplateDraw &td, const Vector3f &vCentre, INDEX iAxis, FLOAT &fAcross, FLOAT &fAlong) {
    fAcross = 0.0f;
    fAlong = 0.0f;
    for (const Vector3f &v : td.td_avWorld) {
      const Vector3f d = v - vCentre;
      const FLOAT afD[3] = {d.x, d.y, d.z};
      FLOAT fAcross2 = 0.0f;
      for (INDEX i = 0; i < 3; i++) {
        if (i != iAxis) fAcross2 += afD[i] * afD[i];
      }
      fAcross = std::max(fAcross, std::sqrt(fAcross2));
      fAlong = std::max(fAlong, std::fabs(afD[iAxis]));
    }
  }

  static void ExpectNear(const Vector3f &v, const Vector3f &vExpected) {
    EXPECT_NEAR(v.x, vExpected.x, 1e-5f);
    EXPECT_NEAR(v.y, vExpected.y, 1e-5f);
    EXPECT_NEAR(v.z, vExpected.z, 1e-5f);
  }

  static inline void (*s_pfRecordedDraw)(GfxPrimitive, INDEX, INDEX) = nullptr;
  static inline std::vector<Matrix34f> s_amModels;
};

// Every vertex colour of a shaded shape keeps the alpha and the channels that are zero in the colour given.
inline void ExpectShadesOf(const CTemplateDraw &td, COLOR col) {
  ASSERT_TRUE(td.td_bVertexColours);
  ASSERT_FALSE(td.td_acolVertices.empty());
  for (COLOR colVertex : td.td_acolVertices) {
    EXPECT_EQ(colVertex & 0xFF000000u, col & 0xFF000000u);
    for (INDEX iShift : {0, 8, 16}) {
      if (((col >> iShift) & 0xFF) == 0) {
        EXPECT_EQ((colVertex >> iShift) & 0xFF, 0u);
      }
    }
  }
}
