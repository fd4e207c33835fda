// Envelope providers: the base answers, the parent of a listed and of an unlisted target, the box drawn as
// twelve edges under the given matrix, and the hit test through the ray-query call-outs.

#include "engine/gfx/tests/GfxRecorder.h"
#include "engine/model/EnvelopeProvider.h"
#include "engine/model/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Two targets, "EptSpine" under "EptHips"; only the spine has a box, (-1, -2, -3) to (1, 2, 3).
class CTestProvider : public CEnvelopeProvider {
public:
  CAnimHost *GetAnimHost() override { return nullptr; }
  CAnimQueue *GetAnimQueue() override { return nullptr; }
  void GetEnvelopeTargets(CStaticStackArray<CEnvelopeTarget> &aet) override {
    aet.Push({IDENT("EptHips"), IDENT()});
    aet.Push({IDENT("EptSpine"), IDENT("EptHips")});
  }
  Box3f GetEnvelopeBox(IDENT id) override {
    if (id == IDENT("EptSpine")) return {-1, -2, -3, 1, 2, 3};
    return CEnvelopeProvider::GetEnvelopeBox(id);
  }
};

// A provider that keeps every answer of the base.
class CBareProvider : public CEnvelopeProvider {
public:
  CAnimHost *GetAnimHost() override { return nullptr; }
  CAnimQueue *GetAnimQueue() override { return nullptr; }
};

TEST(EnvelopeProviderTest, TheBaseAnswersWithNothingAndParentsComeFromTheTargetList) {
  mdltRegisterMetadata();
  CBareProvider bp;
  const Matrix34f m = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const Matrix34f mZero;
  const Matrix34f mGot = bp.GetEnvelopeMatrix(IDENT("EptSpine"));
  EXPECT_EQ(std::vector<FLOAT>(&mGot.m00, &mGot.m00 + 12), std::vector<FLOAT>(&mZero.m00, &mZero.m00 + 12));
  const Matrix34f mConverted = bp.ConvertEnvelopeMatrix(IDENT("EptSpine"), m);
  EXPECT_EQ(std::vector<FLOAT>(&mConverted.m00, &mConverted.m00 + 12), std::vector<FLOAT>(&m.m00, &m.m00 + 12));
  const Matrix34f mPlacement = bp.GetPlacementMatrix();
  const Matrix34f mIdentity = Matrix34f::Identity();
  EXPECT_EQ(std::vector<FLOAT>(&mPlacement.m00, &mPlacement.m00 + 12),
            std::vector<FLOAT>(&mIdentity.m00, &mIdentity.m00 + 12));
  const Box3f box = bp.GetEnvelopeBox(IDENT("EptSpine"));
  EXPECT_EQ(box.x0, 3e38f);
  EXPECT_EQ(box.x1, -3e38f);
  EXPECT_EQ(bp.GetParentTargetName(IDENT("EptSpine")), IDENT());

  CTestProvider tp;
  EXPECT_EQ(tp.GetParentTargetName(IDENT("EptSpine")), IDENT("EptHips"));
  EXPECT_EQ(tp.GetParentTargetName(IDENT("EptHips")), IDENT());
  EXPECT_EQ(tp.GetParentTargetName(IDENT("EptUnlisted")), IDENT());
}

// The positions of each line drawn and the colours set, recorded from the function table.
struct CDrawRecord {
  static inline std::vector<std::pair<Vector3f, Vector3f>> dr_aLines;
  static inline std::vector<std::vector<FLOAT>> dr_aColors;
  static inline const Vector3f *dr_pvPositions = nullptr;
  static void Install() {
    dr_aLines.clear();
    dr_aColors.clear();
    gfxFunctionTable.gfxSetStream = [](INDEX iChannel, const void *pData, GfxUsageType, SLONG, SLONG) {
      if (iChannel == GFU_SSI_POS) dr_pvPositions = static_cast<const Vector3f *>(pData);
    };
    gfxFunctionTable.gfxDrawPrimitives = [](GfxPrimitive ePrimitive, INDEX ct, INDEX) {
      if (ePrimitive == GFX_LINES && ct == 1) dr_aLines.push_back({dr_pvPositions[0], dr_pvPositions[1]});
    };
    gfxFunctionTable.gfxSetPixelProgramConstants = [](INDEX, INDEX, const FLOAT *pf) {
      dr_aColors.push_back({pf[0], pf[1], pf[2], pf[3]});
    };
  }
};

class EnvelopeBoxTest : public GfxRecorderFixture {};

TEST_F(EnvelopeBoxTest, ABoxIsDrawnAsItsTwelveEdgesUnderTheMatrix) {
  mdltRegisterMetadata();
  CDrawRecord::Install();
  CTestProvider tp;
  const Matrix34f m = {0, -1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 7};
  // Not asked to render, or a target without a box: nothing.
  tp.RenderEnvelopeBox(m, IDENT("EptSpine"), FALSE, FALSE);
  tp.RenderEnvelopeBox(m, IDENT("EptHips"), TRUE, FALSE);
  EXPECT_TRUE(CDrawRecord::dr_aLines.empty());
  EXPECT_EQ(gfx_scState.sc_mModel.m03, 0.0f);

  tp.RenderEnvelopeBox(m, IDENT("EptSpine"), TRUE, FALSE);
  EXPECT_EQ(gfx_scState.sc_mModel.m03, 5.0f);
  EXPECT_EQ(gfx_scState.sc_mModel.m01, -1.0f);
  ASSERT_EQ(CDrawRecord::dr_aLines.size(), 12u);
  // Every edge joins two corners that differ on exactly one axis, and each of the twelve such pairs is drawn
  // once.
  std::vector<std::pair<INDEX, INDEX>> aEdges;
  const auto Corner = [](const Vector3f &v) {
    return INDEX(v.x > 0) | (INDEX(v.y > 0) << 1) | (INDEX(v.z > 0) << 2);
  };
  for (const auto &line : CDrawRecord::dr_aLines) {
    for (const Vector3f &v : {line.first, line.second}) {
      EXPECT_EQ(std::abs(v.x), 1.0f);
      EXPECT_EQ(std::abs(v.y), 2.0f);
      EXPECT_EQ(std::abs(v.z), 3.0f);
    }
    const INDEX i0 = Corner(line.first), i1 = Corner(line.second);
    const INDEX iDiff = i0 ^ i1;
    EXPECT_TRUE(iDiff == 1 || iDiff == 2 || iDiff == 4);
    aEdges.push_back({std::min(i0, i1), std::max(i0, i1)});
  }
  std::sort(aEdges.begin(), aEdges.end());
  EXPECT_EQ(std::unique(aEdges.begin(), aEdges.end()), aEdges.end());
  // In the edge colour 0x50FFFFC0 (red, green, blue, alpha).
  ASSERT_FALSE(CDrawRecord::dr_aColors.empty());
  EXPECT_EQ(CDrawRecord::dr_aColors.back(), std::vector<FLOAT>({1.0f, 1.0f, 192 / 255.0f, 80 / 255.0f}));
}

// A ray query: a start distance and the nearest hit so far, lowered by each recorded hit.
struct CFakeRayQuery {
  static inline FLOAT frq_fStart = 0.0f;
  static inline FLOAT frq_fNearest = 3e38f;
  static inline INDEX frq_ctRecorded = 0;
  static void GetLimits(FLOAT &fStart, FLOAT &fNearest) {
    fStart = frq_fStart;
    fNearest = frq_fNearest;
  }
  static void RecordHit(FLOAT fDistance) {
    frq_fNearest = fDistance;
    frq_ctRecorded++;
  }
};

TEST(EnvelopeProviderTest, TheHitTestRecordsTheNearerEntryThroughTheRayQuery) {
  mdltRegisterMetadata();
  CTestProvider tp;
  CBareProvider bp;
  // The box turned a quarter about z (its x along world y) and moved to (10, 0, 0).
  const Matrix34f m = {0, -1, 0, 10, 1, 0, 0, 0, 0, 0, 1, 0};
  const Ray3f ray = {{0, 0, 0}, {1, 0, 0}};
  // No call-outs installed: no hit.
  EXPECT_FALSE(tp.HitTestEnvelope(m, IDENT("EptSpine"), ray));

  CEnvelopeRayQueryCallOuts erq;
  erq.erq_pfGetLimits = &CFakeRayQuery::GetLimits;
  erq.erq_pfRecordHit = &CFakeRayQuery::RecordHit;
  const CEnvelopeRayQueryCallOuts erqOld = aniSetEnvelopeRayQueryCallOuts(erq);
  CFakeRayQuery::frq_fNearest = 3e38f;
  CFakeRayQuery::frq_ctRecorded = 0;
  // The box's y half size (2) lies along world x: the ray enters at 10 - 2.
  EXPECT_TRUE(tp.HitTestEnvelope(m, IDENT("EptSpine"), ray));
  EXPECT_EQ(CFakeRayQuery::frq_fNearest, 8.0f);
  // Not nearer than the hit recorded, or not beyond the start: no hit.
  EXPECT_FALSE(tp.HitTestEnvelope(m, IDENT("EptSpine"), ray));
  CFakeRayQuery::frq_fNearest = 3e38f;
  CFakeRayQuery::frq_fStart = 9.0f;
  EXPECT_FALSE(tp.HitTestEnvelope(m, IDENT("EptSpine"), ray));
  CFakeRayQuery::frq_fStart = 0.0f;
  // A ray that passes the box, a target without a box, a provider without boxes.
  EXPECT_FALSE(tp.HitTestEnvelope(m, IDENT("EptSpine"), {{0, 5, 0}, {1, 0, 0}}));
  EXPECT_FALSE(tp.HitTestEnvelope(m, IDENT("EptHips"), ray));
  EXPECT_FALSE(bp.HitTestEnvelope(m, IDENT("EptSpine"), ray));
  EXPECT_EQ(CFakeRayQuery::frq_ctRecorded, 1);
  aniSetEnvelopeRayQueryCallOuts(erqOld);
}

} // namespace
