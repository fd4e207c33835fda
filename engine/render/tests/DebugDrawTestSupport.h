/*
 * Replaces entries of the graphics function table with lambdas that log each call in CGfxRecorder,
 * so a test can check what drawing code sent and in what order. Index and stream calls set the
 * current state, and an indexed draw then copies that state into s_aridDraws. Tests read the
 * copies back through Position and VertexCount, and raw call arguments through ArgsOf.
 */
#pragma once
// What the debug drawing tests share: the draw recorder of the 2D drawing tests, with the culling, depth,
// blending, index and buffer entries recorded as well, and indexed draws kept with copies of their indices.

#include "engine/gfx/tests/Draw2DTestSupport.h"

#include <cmath>
#include <vector>

struct CRecordedIndexedDraw {
  CRecordedDraw rid_rd;
  INDEX rid_ctVertices = 0;
  std::vector<UWORD> rid_auwIndices; // those given in memory; empty for an index buffer
};

class CDebugDrawFixture : public CDrawRecorderFixture {
protected:
  // The base runs first, so nothing it installs in the table can overwrite the entries set here.
  // The lambdas capture nothing and keep their data in static members, which outlive a test and so
  // are emptied before each one.
  void SetUp() override {
    CDrawRecorderFixture::SetUp();
    s_auwIndices.clear();
    s_aridDraws.clear();
    GfxFunctionTable &t = gfxFunctionTable;
    t.gfxCullFace = [](GfxPolyFace e) { CGfxRecorder::Record("CullFace", nullptr, {e}); };
    t.gfxEnableDepthTest = [] { CGfxRecorder::Record("EnableDepthTest"); };
    t.gfxDisableDepthTest = [] { CGfxRecorder::Record("DisableDepthTest"); };
    t.gfxEnableDepthWrite = [] { CGfxRecorder::Record("EnableDepthWrite"); };
    t.gfxDisableDepthWrite = [] { CGfxRecorder::Record("DisableDepthWrite"); };
    t.gfxBlendFunc = [](GfxBlend eSource, GfxBlend eDestination) {
      CGfxRecorder::Record("BlendFunc", nullptr, {eSource, eDestination});
    };
    // Indices are read as UWORD whatever type is passed; the type is only logged. Copying them
    // keeps the record valid after the caller's array is gone.
    t.gfxSetIndices = [](const void *p, INDEX ct, GfxUsageType e) {
      CGfxRecorder::Record("SetIndices", p, {ct, e});
      const UWORD *puw = static_cast<const UWORD *>(p);
      s_auwIndices.assign(puw, puw + ct);
    };
    t.gfxSetIndexBuffer = [](ULONG ul, INDEX iFirst, INDEX ct) {
      CGfxRecorder::Record("SetIndexBuffer", nullptr, {SQUAD(ul), iFirst, ct});
      // Without this, a draw from an index buffer would be recorded with the indices of an earlier
      // in-memory call.
      s_auwIndices.clear();
    };
    t.gfxSetStreamBuffer = [](INDEX iChannel, ULONG ul, GfxUsageType e, SLONG slOffset, SLONG slSize,
                              SLONG slStride) {
      CGfxRecorder::Record("SetStreamBuffer", nullptr, {iChannel, SQUAD(ul), e, slOffset, slSize, slStride});
    };
    t.gfxDrawIndexedPrimitives = [](GfxPrimitive e, INDEX ct, INDEX ctVertices, INDEX iFirst) {
      CGfxRecorder::Record("DrawIndexedPrimitives", nullptr, {e, ct, ctVertices, iFirst});
      CRecordedIndexedDraw rid;
      rid.rid_rd.rd_ePrimitive = e;
      rid.rid_rd.rd_ctPrimitives = ct;
      rid.rid_rd.rd_iFirstVertex = iFirst;
      // Streams, shader, colour and indices are taken by value at the moment of the draw, so a
      // box's fill keeps its 36 indices when its edges then set 24.
      rid.rid_rd.rd_mapStreams = s_mapStreams;
      rid.rid_rd.rd_eShader = gfx_grsRenderState.grs_eSimpleShader;
      rid.rid_rd.rd_colShader = gfx_grsRenderState.grs_colColor;
      rid.rid_ctVertices = ctVertices;
      rid.rid_auwIndices = s_auwIndices;
      s_aridDraws.push_back(rid);
    };
  }

  // The arguments of each call of that name, in order.
  static std::vector<std::vector<SQUAD>> ArgsOf(const char *strName) {
    std::vector<std::vector<SQUAD>> aasq;
    for (const CGfxCall &gc : CGfxRecorder::Calls(strName))
      aasq.push_back(gc.gc_asqArgs);
    return aasq;
  }

  // A drawn vertex's position from stream 0.
  static Vector3f Position(const CRecordedDraw &rd, INDEX iVertex) {
    // Throws if the draw had no stream 0.
    const CRecordedStream &rs = rd.rd_mapStreams.at(0);
    return {rs.Float(iVertex, 0), rs.Float(iVertex, 1), rs.Float(iVertex, 2)};
  }
  static INDEX VertexCount(const CRecordedDraw &rd) {
    const CRecordedStream &rs = rd.rd_mapStreams.at(0);
    // For example, 96 bytes at stride 12 give 8 vertices; a stride of 0 gives 0 instead of
    // dividing by it.
    return rs.rs_slStride > 0 ? INDEX(rs.rs_slSize / rs.rs_slStride) : 0;
  }

  static inline std::vector<UWORD> s_auwIndices;
  static inline std::vector<CRecordedIndexedDraw> s_aridDraws;
};

// The tolerance is inclusive and applies to each axis separately. A NaN coordinate is near
// nothing, since its comparison is false.
inline bool ddNear(const Vector3f &v1, const Vector3f &v2, FLOAT fTolerance = 1e-5f) {
  return std::fabs(v1.x - v2.x) <= fTolerance && std::fabs(v1.y - v2.y) <= fTolerance &&
         std::fabs(v1.z - v2.z) <= fTolerance;
}
