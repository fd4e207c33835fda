// The inverse-kinematics motion handler: it replaces the placement of the envelopes it holds, alone and
// after the blend of an animation queue.

#include "engine/model/render/IKMotionHandler.h"
#include "engine/model/tests/AnimTestSupport.h"

#include <gtest/gtest.h>

namespace {

class IKMotionHandlerTest : public ::testing::Test {
protected:
  void SetUp() override {
    mdltRegisterMetadata();
    atSetClock(0.0);
    // "AetMove": frames 0-2 at 1 frame per second; a position on AetArm, a rotation on AetLeg.
    CAnimation *panMove = atNewAnimation("AetMove", 0, 2, 1.0f);
    atAddEnvelope<CVec3AnimEnvelope, Vector3f>(*panMove, "AetArm", {{0, {0, 0, 0}}, {2, {4, 8, -2}}});
    atAddEnvelope<CQuatAnimEnvelope, Quaternion4f>(*panMove, "AetLeg", {{0, {0, 1, 0, 0}}});
    aet_pas = atNewSet({panMove});
    atSetHostSets(aet_ah, {aet_pas.Get()});
    aet_aq.taq_pah = &aet_ah;
  }
  void TearDown() override {
    aniEndEvaluation();
    atSetClock(0.0);
  }
  void Evaluate(CEvaluationQuery &eq, DOUBLE dClock) {
    atSetClock(dClock);
    aniBeginEvaluation(&aet_aq);
    aniEvaluate(eq);
    aniEndEvaluation();
  }
  Ptr<CAnimSet> aet_pas;
  CTestAnimHost aet_ah;
  CTestAnimQueue aet_aq;
  CEvaluationQuery aet_eq;
};

TEST_F(IKMotionHandlerTest, TheIKHandlerReplacesThePlacementOfItsEnvelopesOnly) {
  CIKMotionHandler ikmh;
  for (const char *strName : {"AetArm", "AetLeg"}) {
    CIKEnvelopeData ike;
    ike.ike_idEnvelope = IDENT(strName);
    ike.ike_qvEnvelope = {{0, 0, 1, 0}, {7, 8, 9}};
    ikmh.ikmh_aikeEnvelopeData.Push(ike);
  }
  // A later entry of the same name wins.
  ikmh.ikmh_aikeEnvelopeData[1].ike_qvEnvelope.v = {1, 2, 3};
  CIKEnvelopeData ikeLater = ikmh.ikmh_aikeEnvelopeData[1];
  ikeLater.ike_qvEnvelope.v = {4, 5, 6};
  ikmh.ikmh_aikeEnvelopeData.Push(ikeLater);

  atFillQuery(aet_eq, {"AetLeg", "AetHead"}, {.bPositions = true, .bRotations = true});
  EXPECT_TRUE(ikmh.Evaluate(aet_eq));
  const INDEX iLeg = atIndexOf(aet_eq, "AetLeg");
  const INDEX iHead = atIndexOf(aet_eq, "AetHead");
  EXPECT_EQ(aet_eq.eq_apePositions[iLeg].er_vResult, Vector3f({4, 5, 6}));
  EXPECT_EQ(aet_eq.eq_areRotations[iLeg].er_vResult, Quaternion4f({0, 0, 1, 0}));
  EXPECT_EQ(aet_eq.eq_apePositions[iHead].er_vResult, Vector3f({0, 0, 0}));
  EXPECT_EQ(aet_eq.eq_areRotations[iHead].er_vResult, Quaternion4f::Identity());

  atFillQuery(aet_eq, {"AetHead"}, {.bPositions = true, .bRotations = true});
  EXPECT_FALSE(ikmh.Evaluate(aet_eq));
  EXPECT_EQ(aet_eq.eq_apePositions[0].er_vResult, Vector3f({0, 0, 0}));

  // In a queue it runs after the blend: the blended leg rotation is replaced, only rotations asked for.
  aet_aq.PlayAnimation(aet_aq.NewPlayedList(0.0f), "AetMove", 1.0f, 1.0f, 0.0f, 0, 0);
  aet_aq.AddMotionHandler(&ikmh);
  atFillQuery(aet_eq, {"AetLeg", "AetArm"}, {.bRotations = true});
  Evaluate(aet_eq, 1.0);
  EXPECT_EQ(aet_eq.eq_areRotations[atIndexOf(aet_eq, "AetLeg")].er_vResult, Quaternion4f({0, 0, 1, 0}));
  aet_aq.RemoveMotionHandler(&ikmh);
}

} // namespace
