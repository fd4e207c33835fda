// Envelope evaluation: animation weights within a list, lists fading in over older ones, the rotation and
// colour blends, loop wrapping between the last and the first key, kinds left alone, positions relative to
// lengths, single strength channels, and the default motion handler dispatch.

#include "engine/model/tests/AnimTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class AnimEvaluationTest : public ::testing::Test {
protected:
  void SetUp() override {
    mdltRegisterMetadata();
    atSetClock(0.0);
    // "AetOne": strength 1 on AetFace, frames 0-9. "AetZero": strength 0 on AetFace.
    CAnimation *panOne = atNewAnimation("AetOne", 0, 9, 10.0f);
    atAddEnvelope<CFloatAnimEnvelope, FLOAT>(*panOne, "AetFace", {{0, 1.0f}});
    CAnimation *panZero = atNewAnimation("AetZero", 0, 9, 10.0f);
    atAddEnvelope<CFloatAnimEnvelope, FLOAT>(*panZero, "AetFace", {{0, 0.0f}});
    // "AetWrap": frames 0-9 at 2 frames per second, strength keys 0 at frame 0 and 1 at frame 9.
    CAnimation *panWrap = atNewAnimation("AetWrap", 0, 9, 2.0f);
    atAddEnvelope<CFloatAnimEnvelope, FLOAT>(*panWrap, "AetFace", {{0, 0.0f}, {9, 1.0f}});
    // "AetMove": frames 0-2 at 1 frame per second; positions, length-relative positions, rotations and
    // colours on AetArm, a rotation on AetLeg.
    CAnimation *panMove = atNewAnimation("AetMove", 0, 2, 1.0f);
    atAddEnvelope<CVec3AnimEnvelope, Vector3f>(*panMove, "AetArm", {{0, {0, 0, 0}}, {2, {4, 8, -2}}});
    CVec3LenAnimEnvelope *paeLen =
        atAddEnvelope<CVec3LenAnimEnvelope, Vector3f>(*panMove, "AetArm", {{0, {2, 0, 0}}, {2, {2, 4, 0}}});
    paeLen->ae_fOneOverLength = 0.5f;
    atAddEnvelope<CQuatAnimEnvelope, Quaternion4f>(*panMove, "AetArm",
                                                   {{0, Quaternion4f::Identity()}, {2, {0, 0, 1, 0}}});
    atAddEnvelope<CColorAnimEnvelope, COLOR>(*panMove, "AetArm", {{0, 0xFF000000}, {2, 0xFFFFFFFF}});
    atAddEnvelope<CQuatAnimEnvelope, Quaternion4f>(*panMove, "AetLeg", {{0, {0, 1, 0, 0}}});
    aet_pas = atNewSet({panOne, panZero, panWrap, panMove});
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

TEST_F(AnimEvaluationTest, AnAnimationContributesWithItsStrength) {
  aet_aq.PlayAnimation(aet_aq.NewPlayedList(0.0f), "AetOne", 1.0f, 0.5f, 0.0f, PAF_LOOPING, 0);
  atFillQuery(aet_eq, {"AetFace"}, {.bStrengths = true});
  Evaluate(aet_eq, 0.5);
  EXPECT_EQ(aet_eq.eq_aseStrengths[0].er_vTemporary, 0.5f);
  EXPECT_EQ(aet_eq.eq_aseStrengths[0].er_vResult, 0.5f);
}

TEST_F(AnimEvaluationTest, ANewerListFadesItsValueInOverTheOlderResult) {
  aet_aq.PlayAnimation(aet_aq.NewPlayedList(0.0f), "AetOne", 1.0f, 1.0f, 0.0f, PAF_LOOPING, 0);
  atSetClock(1.0);
  aet_aq.PlayAnimation(aet_aq.NewPlayedList(0.5f), "AetZero", 1.0f, 1.0f, 0.0f, PAF_LOOPING, 0);
  atFillQuery(aet_eq, {"AetFace"}, {.bStrengths = true});
  // A quarter of the newer list's fade: 1.0 faded a quarter toward 0.0.
  Evaluate(aet_eq, 1.125);
  EXPECT_EQ(aet_eq.eq_aseStrengths[0].er_vResult, 0.75f);
  // Through the single-channel form, between begin and end, from a default that nothing replaces.
  atSetClock(1.125);
  aniBeginEvaluation(&aet_aq);
  FLOAT fResult = -1.0f;
  aniEvaluateStrength(0.25f, IDENT("AetFace"), fResult);
  EXPECT_EQ(fResult, 0.75f);
  aniEvaluateStrength(0.25f, IDENT("AetNoSuchChannel"), fResult);
  EXPECT_EQ(fResult, 0.25f);
  aniEndEvaluation();
}

TEST_F(AnimEvaluationTest, ALoopingAnimationBlendsFromItsLastKeyRoundToItsFirst) {
  aet_aq.PlayAnimation(aet_aq.NewPlayedList(0.0f), "AetWrap", 1.0f, 1.0f, 0.0f, PAF_LOOPING, 0);
  atFillQuery(aet_eq, {"AetFace"}, {.bStrengths = true});
  // Frame 9.5: halfway from the key at 9 (1.0) to the key at 0 of the next loop (0.0).
  Evaluate(aet_eq, 4.75);
  EXPECT_EQ(aet_eq.eq_aseStrengths[0].er_vResult, 0.5f);
  // Held instead: the last key alone.
  aet_aq.StopList({0, &aet_aq});
  aet_aq.PlayAnimation(aet_aq.NewPlayedList(0.0f), "AetWrap", 1.0f, 1.0f, 0.0f, 0, 0);
  atFillQuery(aet_eq, {"AetFace"}, {.bStrengths = true});
  Evaluate(aet_eq, 4.75 + 4.75);
  EXPECT_EQ(aet_eq.eq_aseStrengths[0].er_vResult, 1.0f);
}

TEST_F(AnimEvaluationTest, EveryKindIsInterpolatedAndAShortArrayIsLeftAlone) {
  aet_aq.PlayAnimation(aet_aq.NewPlayedList(0.0f), "AetMove", 1.0f, 1.0f, 0.0f, 0, 0);
  // Frame 1: halfway between the keys at 0 and 2.
  atFillQuery(aet_eq, {"AetArm", "AetLeg"}, {.bPositions = true, .bRotations = true, .bColors = true});
  Evaluate(aet_eq, 1.0);
  const INDEX iArm = atIndexOf(aet_eq, "AetArm");
  const INDEX iLeg = atIndexOf(aet_eq, "AetLeg");
  EXPECT_EQ(aet_eq.eq_apePositions[iArm].er_vResult, Vector3f({2, 4, -1}));
  // Identity toward a half turn about z: a quarter turn, sin and cos of 45 degrees, not normalised.
  const Quaternion4f qArm = aet_eq.eq_areRotations[iArm].er_vResult;
  EXPECT_NEAR(qArm.z, 0.70710678f, 1e-6f);
  EXPECT_NEAR(qArm.w, 0.70710678f, 1e-6f);
  EXPECT_EQ(aet_eq.eq_areRotations[iLeg].er_vResult, Quaternion4f({0, 1, 0, 0}));
  // 127.5 of 255 rounds to 128, which the colour blend turns into 127 of 255 per channel.
  EXPECT_EQ(aet_eq.eq_aceColors[iArm].er_vResult, 0xFF7F7F7Fu);
  // Nothing drives the leg's position: it keeps what the caller put there.
  EXPECT_EQ(aet_eq.eq_apePositions[iLeg].er_vResult, Vector3f({0, 0, 0}));

  // One rotation evaluator for two names: no rotation is evaluated, the positions still are.
  atFillQuery(aet_eq, {"AetArm", "AetLeg"}, {.bPositions = true});
  CRotationEval re;
  re.er_vResult = {0.5f, 0.5f, 0.5f, 0.5f};
  aet_eq.eq_areRotations.Push(re);
  Evaluate(aet_eq, 1.0);
  EXPECT_EQ(aet_eq.eq_areRotations[0].er_vResult, Quaternion4f({0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(aet_eq.eq_apePositions[atIndexOf(aet_eq, "AetArm")].er_vResult, Vector3f({2, 4, -1}));

  // With lengths the length-relative keys are used: (2, 2, 0) at frame 1, times 3 × 0.5.
  atFillQuery(aet_eq, {"AetArm", "AetLeg"}, {.bPositions = true, .bLengths = true});
  Evaluate(aet_eq, 1.0);
  EXPECT_EQ(aet_eq.eq_apePositions[atIndexOf(aet_eq, "AetArm")].er_vResult, Vector3f({3, 3, 0}));
}

TEST_F(AnimEvaluationTest, TheRotationAndColourBlendsFollowTheirRules) {
  struct Case {
    Quaternion4f qA, qB;
    FLOAT fT;
    Quaternion4f qExpected;
  };
  const FLOAT fS = 0.70710678f;
  const Case cases[] = {
      // Opposite quaternions are the same rotation: the second is negated, giving the first.
      {{0, 0, fS, fS}, {0, 0, -fS, -fS}, 0.5f, {0, 0, fS, fS}},
      // A quarter turn about z halfway from the identity: an eighth turn.
      {{0, 0, 0, 1}, {0, 0, fS, fS}, 0.5f, {0, 0, 0.38268343f, 0.92387953f}},
      // Close rotations blend linearly, without normalising.
      {{0, 0, 0, 1}, {0, 0.1f, 0, 0.995f}, 0.5f, {0, 0.05f, 0, 0.9975f}},
      // The far side of the sphere is reached the short way: -b is used.
      {{0, 0, 0, 1}, {0, 0, -fS, -fS}, 1.0f, {0, 0, fS, fS}},
  };
  for (const Case &c : cases) {
    const Quaternion4f q = aniBlendRotations(c.qA, c.qB, c.fT);
    EXPECT_NEAR(q.x, c.qExpected.x, 1e-6f);
    EXPECT_NEAR(q.y, c.qExpected.y, 1e-6f);
    EXPECT_NEAR(q.z, c.qExpected.z, 1e-6f);
    EXPECT_NEAR(q.w, c.qExpected.w, 1e-6f);
  }
  EXPECT_EQ(aniBlendColors(0x00000000, 0xFFFFFFFF, 0.0f), 0x00000000u);
  EXPECT_EQ(aniBlendColors(0x00000000, 0xFFFFFFFF, 1.0f), 0xFFFFFFFFu);
  EXPECT_EQ(aniBlendColors(0x00000000, 0xFFFFFFFF, 2.0f), 0xFFFFFFFFu);
  EXPECT_EQ(aniBlendColors(0x20406080, 0x20406080, 0.3f), 0x20406080u);
  // 0.5 × 255 = 127.5 → 128, stretched to 128 of 256: up from 0 by 255 × 128 / 256 = 127.5 → 127; down from
  // 255 by 127.5, rounded down to 128 → 127.
  EXPECT_EQ(aniBlendColors(0x000000FF, 0x0000FF00, 0.5f), 0x00007F7Fu);
  // 0.25 × 255 = 63.75 → 64, stretched to 64: 255 × 64 / 256 = 63.75 → 63 (a truncated 63 would give 62).
  EXPECT_EQ(aniBlendColors(0x00000000, 0x000000FF, 0.25f), 0x0000003Fu);
}

// Records which adjustments it was asked for; answers TRUE for the names it is told to.
class CRecordingHandler : public CMotionHandler {
public:
  BOOL AdjustPosition(IDENT id, CPositionEval &, Vector3f &) override { return Note("position", id); }
  BOOL AdjustRotation(IDENT id, CRotationEval &, Quaternion4f &) override { return Note("rotation", id); }
  BOOL AdjustStrength(IDENT id, CStrengthEval &, FLOAT &) override { return Note("strength", id); }
  BOOL AdjustColor(IDENT id, CColorEval &, COLOR &) override { return Note("color", id); }
  BOOL AdjustPositionWithLength(IDENT id, CPositionEval &, Vector3f &, FLOAT fLength) override {
    return Note("length " + std::to_string(INDEX(fLength)), id);
  }
  BOOL Note(const std::string &strWhat, IDENT id) {
    rh_astrCalls.push_back(strWhat + " " + id.ConstData());
    return id == rh_idAnswerTrue;
  }
  std::vector<std::string> rh_astrCalls;
  IDENT rh_idAnswerTrue = IDENT("AetNobody");
};

TEST_F(AnimEvaluationTest, TheDefaultHandlerAsksForEveryRequestedChannel) {
  struct Case {
    CQueryKinds qk;
    std::vector<std::string> astrCalls;
  };
  const Case cases[] = {
      {{.bPositions = true}, {"position AetArm"}},
      {{.bPositions = true, .bLengths = true}, {"length 3 AetArm"}},
      {{.bRotations = true, .bStrengths = true, .bColors = true},
       {"rotation AetArm", "strength AetArm", "color AetArm"}},
      {{.bLengths = true}, {}},
      {{}, {}},
  };
  for (const Case &c : cases) {
    CRecordingHandler rh;
    atFillQuery(aet_eq, {"AetArm"}, c.qk);
    EXPECT_FALSE(rh.Evaluate(aet_eq));
    EXPECT_EQ(rh.rh_astrCalls, c.astrCalls);
  }
  // Any TRUE makes the answer TRUE; every channel is still asked.
  CRecordingHandler rh;
  rh.rh_idAnswerTrue = IDENT("AetArm");
  atFillQuery(aet_eq, {"AetArm", "AetLeg"}, {.bPositions = true, .bStrengths = true});
  EXPECT_TRUE(rh.Evaluate(aet_eq));
  EXPECT_EQ(rh.rh_astrCalls.size(), 4u);
  // A handler without overrides leaves everything and answers FALSE.
  CMotionHandler mh;
  atFillQuery(aet_eq, {"AetArm"}, {.bPositions = true, .bRotations = true, .bStrengths = true, .bColors = true});
  EXPECT_FALSE(mh.Evaluate(aet_eq));
}

} // namespace
