// The slider: its orientation lock, the position lock across the sliding axis and the directions it uses,
// the stop and motor along the axis, the warm-start exchange of its five lock equations, its wake-ups, its
// debug drawing and its template's.

#include "core/base/CodeGuard.h"
#include "core/base/Rotation.h"
#include "core/meta/TypeTable.h"
#include "engine/physics/PhysicsDomain.h"
#include "engine/physics/SliderJoint.h"
#include "engine/physics/tests/JointHarness.h"
#include "engine/physics/tests/PhysicsTestTurns.h"
#include "engine/physics/tests/TemplateDrawRecorder.h"
#include "engine/world/Simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// k = phy_fGlobalSp / h with the default 0.2 and the harness's step of 0.01.
constexpr FLOAT SLIDER_K = 20.0f;
constexpr FLOAT SLIDER_CFM = 1e-5f;

TEST(SliderJointTest, WithoutASourceBodyItBuildsNothing) {
  for (const bool bDst : {false, true}) {
    SCOPED_TRACE(bDst ? "a destination only" : "no bodies");
    CJointHarness jh(7);
    CSliderJoint jo;
    if (bDst) jo.jo_pboDst = jh.AddBody(0);
    EXPECT_EQ(jh.Build(jo), 0);
    EXPECT_EQ(jo.jo_uwActiveEquation, 0);
    jh.Check();
    jo.jo_pboDst = nullptr;
  }
}

TEST(SliderJointTest, AgainstTheWorldTheSlidingAxisIsTheWorldFramesX) {
  CJointHarness jh(7);
  CSliderJoint jo;
  EXPECT_EQ(jo.GetMaxEquations(), 7);
  EXPECT_EQ(jo.GetFixedEquations(), 5);
  // The source stands 0.1 above and 0.2 behind the world frame's axis, 0.7 along it.
  jo.jo_pboSrc = jh.AddBody(1, {Quaternion4f::Identity(), {0.7f, 0.1f, 0.2f}});
  jh.ExpectBlock33(JHF_JSRC, 0, 3, Matrix33f::Identity());
  jh.ExpectRows3(JHF_RHS, 0, {0, 0, 0});
  jh.ExpectRows3(JHF_CFM, 0, {SLIDER_CFM, SLIDER_CFM, SLIDER_CFM});
  // n = X: p = (0, 1, 0), q = n x p = (0, 0, 1); the error from the source to the frame is (-0.7, -0.1, -0.2).
  jh.ExpectColumns3(JHF_JSRC, 3, 0, {0, 1, 0});
  jh.ExpectColumns3(JHF_JSRC, 4, 0, {0, 0, 1});
  jh.Expect(JHF_RHS, 3, 0, SLIDER_K * -0.1f);
  jh.Expect(JHF_RHS, 4, 0, SLIDER_K * -0.2f);
  // Without stops or a motor nothing more.
  EXPECT_EQ(jh.Build(jo), 5);
  EXPECT_EQ(jo.jo_uwActiveEquation, 0x1F);
  jh.Check();
}

TEST(SliderJointTest, ARelativeTurnIsCorrectedTheShorterWayWhicheverSignItIsGivenIn) {
  // The destination frame is turned 90 degrees about Y; given as q or as -q, the same rotation.
  const Quaternion4f q = Turn(90, 0, 1, 0);
  const Quaternion4f aq[] = {q, {-q.x, -q.y, -q.z, -q.w}};
  for (const Quaternion4f &qDst : aq) {
    SCOPED_TRACE(qDst.w);
    CJointHarness jh(7);
    CSliderJoint jo;
    jo.jo_pboSrc = jh.AddBody(0);
    jo.jo_pboDst = jh.AddBody(1, {Quaternion4f::Identity(), {2, 0, 0}});
    jo.SetPlacements(QuatVect::Identity(), {qDst, {-2, 0.1f, 0}});
    jh.ExpectBlock33(JHF_JSRC, 0, 3, Matrix33f::Identity());
    jh.ExpectBlock33(JHF_JDST, 0, 3, Matrix33f::Identity() * -1.0f);
    // 2k times the vector part (0, sin 45, 0).
    jh.ExpectRows3(JHF_RHS, 0, {0, 2.0f * SLIDER_K * 0.70710677f, 0});
    jh.ExpectRows3(JHF_CFM, 0, {SLIDER_CFM, SLIDER_CFM, SLIDER_CFM});
    // n = (0, 0, -1) takes the second branch: p = (0, 1, 0), q = (1, 0, 0). The destination's angular
    // entries are half of d x p and d x q for d = (2, 0, 0).
    jh.ExpectColumns3(JHF_JSRC, 3, 0, {0, 1, 0});
    jh.ExpectColumns3(JHF_JSRC, 4, 0, {1, 0, 0});
    jh.ExpectColumns3(JHF_JDST, 3, 0, {0, -1, 0});
    jh.ExpectColumns3(JHF_JDST, 4, 0, {-1, 0, 0});
    jh.ExpectColumns3(JHF_JDST, 3, 3, {0, 0, 1});
    jh.ExpectColumns3(JHF_JDST, 4, 3, {0, 0, 0});
    // The anchors 0.1 apart along p.
    jh.Expect(JHF_RHS, 3, 0, SLIDER_K * 0.1f);
    jh.Expect(JHF_RHS, 4, 0, 0.0f);
    EXPECT_EQ(jh.Build(jo), 5);
    jh.Check();
  }
}

TEST(SliderJointTest, TheDirectionsAcrossTheAxisSwitchBranchesAboveHalfRootTwoInZ) {
  struct Case {
    const char *strWhat;
    FLOAT fW; // of the destination frame's rotation (0, -0.5, 0, w), whose X axis is (0.5, 0, w)
    Vector3f vP, vQ;
  };
  const Case aCases[] = {
      // |n.z| = 0.70710677 exactly: p = (-n.y, n.x, 0) / |(n.x, n.y)| = (0, 1, 0), q = n x p.
      {"on the threshold", 0.70710677f, {0, 1, 0}, {-0.70710677f, 0, 0.5f}},
      // Above it: p = (0, -n.z, n.y) / |(n.y, n.z)| = (0, -1, 0), q = n x p.
      {"above the threshold", 0.72f, {0, -1, 0}, {0.72f, 0, -0.5f}},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJointHarness jh(7);
    CSliderJoint jo;
    jo.jo_pboSrc = jh.AddBody(0);
    jo.SetPlacements(QuatVect::Identity(), {{0, -0.5f, 0, c.fW}, {0, 0, 0}});
    jh.Build(jo);
    const CEquationSystem &eqs = jh.System();
    for (INDEX i = 0; i < 3; i++) {
      EXPECT_NEAR(eqs.eqs_mJacobianSrc.At(3, i), (&c.vP.x)[i], 1e-6f) << i;
      EXPECT_NEAR(eqs.eqs_mJacobianSrc.At(4, i), (&c.vQ.x)[i], 1e-6f) << i;
    }
  }
}

TEST(SliderJointTest, TheStopsAndTheMotorAlongTheAxis) {
  struct Case {
    const char *strWhat;
    FLOAT fPosition; // of the source along the world X axis, which the frame slides on
    FLOAT fFmax;
    INDEX ctRows;
    UWORD uwBits;
    FLOAT fRhs, fLow, fHigh, fCsp; // of row 5
  };
  // Stops at -0.5 and 0.5, corrected by phy_fLimitSp / h = 20 and pushing one way; a motor of velocity 0.3.
  const Case aCases[] = {
      {"between the stops", 0.2f, 0.0f, 5, 0x1F, 0, 0, 0, 0},
      {"above the high stop", 0.7f, 0.0f, 6, 0x3F, 20.0f * (0.5f - 0.7f), -PHY_UNBOUNDED, 0.0f, 0.02f},
      {"below the low stop", -0.8f, 0.0f, 6, 0x3F, 20.0f * (-0.5f + 0.8f), 0.0f, PHY_UNBOUNDED, 0.02f},
      {"driven between the stops", 0.2f, 10.0f, 6, 0x5F, 0.3f, -10.0f, 10.0f, 0.02f},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJointHarness jh(7);
    CSliderJoint jo;
    jo.jo_jolAxisLimit.jol_fLoStop = -0.5f;
    jo.jo_jolAxisLimit.jol_fHiStop = 0.5f;
    jo.jo_jolAxisLimit.jol_fStopCsp = 0.02f;
    jo.jo_jolAxisLimit.jol_fFmax = c.fFmax;
    jo.jo_jolAxisLimit.jol_fVelocity = 0.3f;
    jo.jo_pboSrc = jh.AddBody(0, {Quaternion4f::Identity(), {c.fPosition, 0, 0}});
    EXPECT_EQ(jh.Build(jo), c.ctRows);
    EXPECT_EQ(jo.jo_uwActiveEquation, c.uwBits);
    if (c.ctRows < 6) continue;
    const CEquationSystem &eqs = jh.System();
    EXPECT_EQ(eqs.eqs_mJacobianSrc.At(5, 0), 1.0f);
    EXPECT_NEAR(eqs.eqs_vRhs[5], c.fRhs, 1e-4f);
    EXPECT_TRUE(CJointHarness::SameBits(eqs.eqs_vLow[5], c.fLow)) << eqs.eqs_vLow[5];
    EXPECT_TRUE(CJointHarness::SameBits(eqs.eqs_vHigh[5], c.fHigh)) << eqs.eqs_vHigh[5];
    EXPECT_EQ(eqs.eqs_vCsp[5], c.fCsp);
  }
}

TEST(SliderJointTest, OnlyTheFiveLockEquationsExchangeTheirImpulses) {
  CSliderJoint jo;
  for (FLOAT &f : jo.jo_afSolution) f = 9.0f;
  // Bits 0, 2, 4 and the stop's 5.
  jo.jo_uwActiveEquation = 0x35;
  VectorXf vSolution(5);
  for (INDEX i = 0; i < 5; i++) vSolution[i] = FLOAT(i);
  jo.ReadSolution(vSolution, 2);
  const FLOAT afRead[7] = {2, 0, 3, 0, 4, 9, 9};
  for (INDEX i = 0; i < 7; i++) EXPECT_EQ(jo.jo_afSolution[i], afRead[i]) << i;
  EXPECT_EQ(jo.jo_uwActiveEquation, 0x20);

  for (INDEX i = 0; i < 7; i++) jo.jo_afSolution[i] = FLOAT(10 + i);
  jo.jo_uwActiveEquation = 0x5A; // bits 1, 3, 4 and the motor's 6
  for (INDEX i = 0; i < 5; i++) vSolution[i] = -1.0f;
  jo.WriteSolution(vSolution, 1);
  const FLOAT afWritten[5] = {-1, 11, 13, 14, -1};
  for (INDEX i = 0; i < 5; i++) EXPECT_EQ(vSolution[i], afWritten[i]) << i;
}

class SliderWakeTest : public PhysicsWorldFixture {};

TEST_F(SliderWakeTest, ItWakesItsBodiesWhateverTheLimitHolds) {
  CSimulation sim;
  simSetCurrentSimulation(&sim);
  CBody *pboSrc = memNew<CDynamicBody>();
  CBody *pboDst = memNew<CDynamicBody>();
  CSliderJoint jo;
  struct Case {
    const char *strWhat;
    CBody *pboDst;
    SLONG slSeconds;
  };
  const Case aCases[] = {{"against the world", nullptr, 3}, {"two bodies", pboDst, 4}, {"again", pboDst, 5}};
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    pboSrc->Deactivate();
    pboDst->Deactivate();
    sim.sim_tmCurrent = Time::FromWholeSeconds(c.slSeconds);
    jo.jo_pboSrc = pboSrc;
    jo.jo_pboDst = c.pboDst;
    jo.WakeIfDriven();
    EXPECT_TRUE(Domain()->IsActiveBody(pboSrc));
    EXPECT_EQ(pboSrc->bo_tmLastMove, Time::FromWholeSeconds(c.slSeconds));
    EXPECT_EQ(Domain()->IsActiveBody(pboDst), c.pboDst != nullptr ? TRUE : FALSE);
  }
  EXPECT_EQ(pboDst->bo_tmLastMove, Time::FromWholeSeconds(5));
  jo.jo_pboSrc = jo.jo_pboDst = nullptr;
  memDeleteObject(pboSrc);
  memDeleteObject(pboDst);
  simSetCurrentSimulation(nullptr);
}

TEST(SliderJointTest, TheTemplateGivesItsTravel) {
  phytRegisterMetadata();
  CSliderJointTemplate jt;
  EXPECT_EQ(jt.jt_fLoLimit, -1.0f);
  EXPECT_EQ(jt.jt_fHiLimit, 1.0f);
  jt.jt_fLoLimit = -0.25f;
  jt.jt_fHiLimit = 2.5f;
  CJoint *pjo = jt.CreateJoint();
  ASSERT_NE(pjo, nullptr);
  ASSERT_EQ(pjo->mdGetDataType(), CSliderJoint::mdGetStaticType());
  EXPECT_EQ(static_cast<CSliderJoint *>(pjo)->jo_jolAxisLimit.jol_fLoStop, -0.25f);
  EXPECT_EQ(static_cast<CSliderJoint *>(pjo)->jo_jolAxisLimit.jol_fHiStop, 2.5f);
  memDeleteObject(pjo);
  CDataType_Struct *pdts = static_cast<CDataType_Struct *>(CSliderJointTemplate::mdGetStaticType());
  EXPECT_EQ(pdts->dst_idDisplayName, IDENT("Slider joint"));
  Box3f box;
  jt.GetBox(box);
  EXPECT_EQ(box, Box3f::FromCorners({-0.01f, -0.01f, -0.01f}, {0.01f, 0.01f, 0.01f}));
  for (const char *strClass : {"CSliderJoint", "CSliderJointTemplate"}) {
    SCOPED_TRACE(strClass);
    const CMetaPointer mp = mdtNewObject(CTypePtr(strClass));
    ASSERT_TRUE(mp.IsValid());
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}

// The drawing, with the render-state calls it makes recorded as well.
class SliderDrawingTest : public CTemplateDrawFixture {
protected:
  void SetUp() override {
    CTemplateDrawFixture::SetUp();
    gfxFunctionTable.gfxEnableDepthWrite = [] { CGfxRecorder::Record("EnableDepthWrite"); };
    gfxFunctionTable.gfxEnableDepthTest = [] { CGfxRecorder::Record("EnableDepthTest"); };
    gfxFunctionTable.gfxDisableAlphaTest = [] { CGfxRecorder::Record("DisableAlphaTest"); };
  }
  void Clear() {
    s_ardDraws.clear();
    s_amModels.clear();
    CGfxRecorder::gr_aCalls.clear();
  }
  // The render state goes opaque and depth-tested before the first draw, in this order.
  static void ExpectOpaqueStateFirst() {
    std::vector<std::string> astr;
    for (const std::string &str : CallNames()) {
      if (str == "DrawPrimitives") break;
      if (str == "EnableDepthWrite" || str == "EnableDepthTest" || str == "DisableBlend" || str == "DisableAlphaTest")
        astr.push_back(str);
    }
    EXPECT_EQ(astr, (std::vector<std::string>{"EnableDepthWrite", "EnableDepthTest", "DisableBlend", "DisableAlphaTest"}));
  }
  // The largest and smallest coordinates of a draw's vertices along an axis of the frame.
  static void Span(const CTemplateDraw &td, const QuatVect &qvFrame, INDEX iAxis, FLOAT &fMin, FLOAT &fMax) {
    const QuatVect qvInverse = mthInvertPlacement(qvFrame);
    fMin = 3e38f;
    fMax = -3e38f;
    for (const Vector3f &v : td.td_avWorld) {
      const Vector3f vLocal = qvInverse * v;
      fMin = std::min(fMin, (&vLocal.x)[iAxis]);
      fMax = std::max(fMax, (&vLocal.x)[iAxis]);
    }
  }
};

TEST_F(SliderDrawingTest, TheRodRunsBetweenTheStopsWithASquareAtEach) {
  // The destination body turned a quarter about Z at (0, 0, 1); the joint frame 1 along its X: in the world
  // at (0, 1, 1), sliding along +Y.
  CDynamicBody boSrc, boDst;
  boDst.as_qvRelPlacement = {Turn(90, 0, 0, 1), {0, 0, 1}};
  CSliderJoint jo;
  jo.jo_pboSrc = &boSrc;
  jo.jo_pboDst = &boDst;
  jo.SetPlacements(QuatVect::Identity(), {Quaternion4f::Identity(), {1, 0, 0}});
  jo.jo_jolAxisLimit.jol_fLoStop = -0.5f;
  jo.jo_jolAxisLimit.jol_fHiStop = 1.5f;
  jo.RenderDebug();
  jo.jo_pboSrc = jo.jo_pboDst = nullptr;
  const QuatVect qvFrame{Turn(90, 0, 0, 1), {0, 1, 1}};

  const std::vector<CTemplateDraw> atd = Draws();
  ASSERT_EQ(atd.size(), 6u);
  ExpectOpaqueStateFirst();
  FLOAT fMin, fMax;
  // The rod: yellow, 0.025 across, from -0.5 to 1.5 along the sliding axis.
  ExpectShadesOf(atd[0], 0xFFFFFF00u);
  Span(atd[0], qvFrame, 0, fMin, fMax);
  EXPECT_NEAR(fMin, -0.5f, 1e-5f);
  EXPECT_NEAR(fMax, 1.5f, 1e-5f);
  Span(atd[0], qvFrame, 1, fMin, fMax);
  EXPECT_NEAR(fMax, 0.0125f, 1e-5f);
  // The joint: a green ball 0.2 across at the frame's origin.
  ExpectShadesOf(atd[1], 0xFF00FF00u);
  Span(atd[1], qvFrame, 0, fMin, fMax);
  EXPECT_NEAR(fMin, -0.1f, 1e-5f);
  EXPECT_NEAR(fMax, 0.1f, 1e-5f);
  // The squares, 0.15 on a side across the axis, each drawn both ways round: red at the low stop, green at
  // the high one.
  const struct {
    FLOAT fAt;
    COLOR col;
  } aSquares[] = {{-0.5f, 0xFFFF0000u}, {-0.5f, 0xFFFF0000u}, {1.5f, 0xFF00FF00u}, {1.5f, 0xFF00FF00u}};
  for (INDEX i = 0; i < 4; i++) {
    SCOPED_TRACE(i);
    const CTemplateDraw &td = atd[2 + i];
    EXPECT_EQ(td.td_ePrimitive, GFX_QUADS);
    EXPECT_EQ(td.td_col, aSquares[i].col);
    Span(td, qvFrame, 0, fMin, fMax);
    EXPECT_NEAR(fMin, aSquares[i].fAt, 1e-5f);
    EXPECT_NEAR(fMax, aSquares[i].fAt, 1e-5f);
    for (const INDEX iAxis : {1, 2}) {
      Span(td, qvFrame, iAxis, fMin, fMax);
      EXPECT_NEAR(fMin, -0.075f, 1e-5f);
      EXPECT_NEAR(fMax, 0.075f, 1e-5f);
    }
  }
  // The two faces of a square turn opposite ways.
  const Vector3f vFace0 = mthCross(atd[2].td_avWorld[1] - atd[2].td_avWorld[0], atd[2].td_avWorld[2] - atd[2].td_avWorld[1]);
  const Vector3f vFace1 = mthCross(atd[3].td_avWorld[1] - atd[3].td_avWorld[0], atd[3].td_avWorld[2] - atd[3].td_avWorld[1]);
  EXPECT_LT(mthDot(vFace0, vFace1), 0.0f);
  EXPECT_EQ(gfx_scState.sc_mModel, Matrix34f::Identity());
}

TEST_F(SliderDrawingTest, WhatCannotBeDrawnIsLeftOut) {
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  struct Case {
    const char *strWhat;
    bool bSrc, bDst;
    FLOAT fLo, fHi;
    std::vector<COLOR> acol; // of the draws in order (the shapes' in their shades)
  };
  const Case aCases[] = {
      {"stops the wrong way round: no squares", true, false, 1.0f, 0.5f, {0xFFFFFF00u, 0xFF00FF00u}},
      {"no stops (a joint made without its template): the ball only", true, true, -3e38f, 3e38f, {0xFF00FF00u}},
      {"one open stop: the ball and the bounded stop's square", true, false, -3e38f, 0.5f,
       {0xFF00FF00u, 0xFF00FF00u, 0xFF00FF00u}},
      {"stops not numbers", true, false, fNaN, fInf, {0xFF00FF00u}},
      {"no bodies: the frame is a world placement", false, false, 0.0f, 1.0f,
       {0xFFFFFF00u, 0xFF00FF00u, 0xFFFF0000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF00FF00u}},
      {"a destination without a source: nothing", false, true, 0.0f, 1.0f, {}},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    Clear();
    CDynamicBody boSrc, boDst;
    CSliderJoint jo;
    jo.jo_pboSrc = c.bSrc ? &boSrc : nullptr;
    jo.jo_pboDst = c.bDst ? &boDst : nullptr;
    jo.jo_jolAxisLimit.jol_fLoStop = c.fLo;
    jo.jo_jolAxisLimit.jol_fHiStop = c.fHi;
    jo.RenderDebug();
    jo.jo_pboSrc = jo.jo_pboDst = nullptr;
    const std::vector<CTemplateDraw> atd = Draws();
    ASSERT_EQ(atd.size(), c.acol.size());
    for (size_t i = 0; i < atd.size(); i++) {
      if (atd[i].td_bVertexColours) {
        ExpectShadesOf(atd[i], c.acol[i]);
      } else {
        EXPECT_EQ(atd[i].td_col, c.acol[i]) << i;
      }
      for (const Vector3f &v : atd[i].td_avWorld) {
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << i;
      }
    }
  }
}

TEST_F(SliderDrawingTest, TheTemplateDrawsTheRodInItsColourAndKeepsTheLastModelMatrix) {
  CSliderJointTemplate jt;
  jt.jt_qvRelPlacement = {Quaternion4f::Identity(), {0, 0, 1}};
  const COLOR col = 0xFF3366CCu;
  jt.Render({Quaternion4f::Identity(), {1, 0, 0}}, col);
  const std::vector<CTemplateDraw> atd = Draws();
  ASSERT_EQ(atd.size(), 6u);
  ExpectOpaqueStateFirst();
  ExpectShadesOf(atd[0], col);
  // The default travel from -1 to 1 along X from (1, 0, 1).
  const QuatVect qvFrame{Quaternion4f::Identity(), {1, 0, 1}};
  FLOAT fMin, fMax;
  Span(atd[0], qvFrame, 0, fMin, fMax);
  EXPECT_NEAR(fMin, -1.0f, 1e-5f);
  EXPECT_NEAR(fMax, 1.0f, 1e-5f);
  // The high stop's square was drawn last: its model matrix stays.
  ExpectNear(gfx_scState.sc_mModel.GetTranslation(), {2, 0, 1});
}

} // namespace
