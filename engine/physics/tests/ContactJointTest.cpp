// The contact joint: the normal row with its depth correction and bounce, the friction and rolling rows, the
// directions friction takes (and its one draw from the engine's generator), the materials it holds, and how
// it leaves its bodies.

#include "core/base/Random.h"
#include "core/io/Stream.h"
#include "core/meta/DataType.h"
#include "core/meta/MetaFileReader.h"
#include "core/meta/MetaFileWriter.h"
#include "core/meta/ObjectCloning.h"
#include "core/meta/TypeTable.h"
#include "engine/physics/ContactJoint.h"
#include "engine/physics/tests/JointHarness.h"
#include "engine/render/MaterialAttributes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Friction and bounce of a side without material, squared: what two such sides give.
constexpr FLOAT MU_DEFAULT = 0.7071f * 0.7071f;       // 0.49999
constexpr FLOAT E_DEFAULT = 0.54772f * 0.54772f;      // 0.29999

Ptr<CMaterialAttributes> Material(FLOAT fFriction, FLOAT fRolling, FLOAT fBounce) {
  Ptr<CMaterialAttributes> pma = memNew<CMaterialAttributes>();
  pma->ma_fFriction = fFriction;
  pma->ma_fRollingFriction = fRolling;
  pma->ma_fBounce = fBounce;
  return pma;
}

// A body resting on the world: the source 1 above the origin, the normal pointing down into the ground, the
// contact point half a unit below and beside the body's centre, the joint starting at row 2.
struct CRestingContact {
  CJointHarness rc_jh{7, 0.01f, 2};
  CContactJoint rc_jo;

  explicit CRestingContact(const Vector3f &vVelocity = {}, const Vector3f &vAngular = {}) {
    rc_jo.jo_pboSrc = rc_jh.AddBody(0, {Quaternion4f::Identity(), {0, 1, 0}}, vVelocity, vAngular);
    rc_jo.jo_vNormal = {0, -1, 0};
    rc_jo.jo_vInSrc = {0.5f, -0.5f, 0};
    rc_jo.jo_vInDst = {0.5f, 0.5f, 0};
    rc_jo.jo_vPosition = {0.5f, 0.5f, 0};
  }
  ~CRestingContact() { rc_jo.jo_pboSrc = nullptr; }
};

TEST(ContactJointTest, WithoutASourceBodyNothingIsBuilt) {
  CJointHarness jh(5);
  CContactJoint jo;
  EXPECT_EQ(jo.GetMaxEquations(), 5);
  EXPECT_EQ(jo.GetFixedEquations(), 0);
  EXPECT_EQ(jh.Build(jo), 0);
  jo.jo_pboDst = jh.AddBody(0);
  EXPECT_EQ(jh.Build(jo), 0);
  jh.Check();
  jo.jo_pboDst = nullptr;
}

TEST(ContactJointTest, ARestingContactWritesTheNormalAndTwoFrictionRows) {
  // No materials, no motion, and the depth correction off with a negative depth: the normal row asks for
  // nothing. The plane of -n = (0, 1, 0) is spanned by (-1, 0, 0) and (0, 0, 1), which stay as they are.
  CRestingContact rc;
  phy_bDepthCorrection = FALSE;
  rc.rc_jo.jo_fDepth = -0.05f;
  CJointHarness &jh = rc.rc_jh;
  // Normal: (-n, r0 x -n) = ((0, 1, 0), (0.5, -0.5, 0) x (0, 1, 0) = (0, 0, 0.5)).
  jh.ExpectColumns3(JHF_JSRC, 2, 0, {0, 1, 0});
  jh.ExpectColumns3(JHF_JSRC, 2, 3, {0, 0, 0.5f});
  jh.ExpectBounds(2, 0.0f, 3e38f);
  jh.Expect(JHF_RHS, 2, 0, 0.0f);
  // Friction along t1 = (-1, 0, 0): r0 x t1 = (0, 0, -0.5); along t2 = (0, 0, 1): r0 x t2 = (-0.5, -0.5, 0).
  jh.ExpectColumns3(JHF_JSRC, 3, 0, {-1, 0, 0});
  jh.ExpectColumns3(JHF_JSRC, 3, 3, {0, 0, -0.5f});
  jh.ExpectColumns3(JHF_JSRC, 4, 0, {0, 0, 1});
  jh.ExpectColumns3(JHF_JSRC, 4, 3, {-0.5f, -0.5f, 0});
  for (INDEX iRow : {3, 4}) {
    jh.ExpectBounds(iRow, -MU_DEFAULT, MU_DEFAULT);
    jh.Expect(JHF_RHS, iRow, 0, 0.0f);
    jh.Expect(JHF_CSP, iRow, 0, 1e-4f);
    jh.Expect(JHF_FRICTION, iRow, 0, 2.0f);
  }
  EXPECT_EQ(jh.Build(rc.rc_jo), 3);
  jh.Check(1e-5f);
}

TEST(ContactJointTest, TwoBodiesWithRollingFrictionWriteAllFiveRows) {
  // The source at the origin, the destination at (2, 0, 0), touching at (1, 0.5, 0) with the normal (1, 0, 0)
  // and depth 0.04: the correction is (0.04 - 0.015) x 20 = 0.5. Friction 0.5 x 2 (the source's multiplier)
  // and 0.8 x 0.5 (the destination's): mu = 1.0 x 0.4 = 0.4; rolling 0.2 x 2 and 0.3 x 0.5: rho = 0.06.
  // The plane of -n = (-1, 0, 0) is spanned by t1 = (0, -1, 0) and t2 = (0, 0, 1).
  CJointHarness jh(6, 0.01f, 1);
  Ptr<CMaterialAttributes> pmaSrc = Material(0.5f, 0.2f, 0.5f);
  Ptr<CMaterialAttributes> pmaDst = Material(0.8f, 0.3f, 0.4f);
  CContactJoint jo;
  jo.jo_pboSrc = jh.AddBody(0);
  jo.jo_pboDst = jh.AddBody(1, {Quaternion4f::Identity(), {2, 0, 0}});
  jo.jo_pboSrc->bo_fFrictionMultiplier = 2.0f;
  jo.jo_pboDst->bo_fFrictionMultiplier = 0.5f;
  jo.SetMaterials(pmaSrc, pmaDst);
  jo.jo_vNormal = {1, 0, 0};
  jo.jo_fDepth = 0.04f;
  jo.jo_vInSrc = {1, 0.5f, 0};
  jo.jo_vInDst = {-1, 0.5f, 0};
  jo.jo_bUseRollingFriction = TRUE;
  struct Row {
    Vector3f vLinSrc, vAngSrc, vLinDst, vAngDst;
    FLOAT fBound, fRhs;
  };
  const Row aRows[] = {
      // The normal: (-n, r0 x -n) and (n, r1 x n).
      {{-1, 0, 0}, {0, 0, 0.5f}, {1, 0, 0}, {0, 0, -0.5f}, 0.0f, 0.5f},
      // Friction: (t, r0 x t) and (-t, -(r1 x t)).
      {{0, -1, 0}, {0, 0, -1}, {0, 1, 0}, {0, 0, -1}, 0.4f, 0.0f},
      {{0, 0, 1}, {0.5f, -1, 0}, {0, 0, -1}, {-0.5f, -1, 0}, 0.4f, 0.0f},
      // Rolling: (t, -(r0 x t)) and (t, r1 x t).
      {{0, -1, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 1}, 0.06f, 0.0f},
      {{0, 0, 1}, {-0.5f, 1, 0}, {0, 0, 1}, {0.5f, 1, 0}, 0.06f, 0.0f},
  };
  for (INDEX i = 0; i < 5; i++) {
    const Row &row = aRows[i];
    jh.ExpectColumns3(JHF_JSRC, 1 + i, 0, row.vLinSrc);
    jh.ExpectColumns3(JHF_JSRC, 1 + i, 3, row.vAngSrc);
    jh.ExpectColumns3(JHF_JDST, 1 + i, 0, row.vLinDst);
    jh.ExpectColumns3(JHF_JDST, 1 + i, 3, row.vAngDst);
    jh.Expect(JHF_RHS, 1 + i, 0, row.fRhs);
    if (i == 0) {
      jh.ExpectBounds(1, 0.0f, 3e38f);
      continue;
    }
    jh.ExpectBounds(1 + i, -row.fBound, row.fBound);
    jh.Expect(JHF_CSP, 1 + i, 0, 1e-4f);
    jh.Expect(JHF_FRICTION, 1 + i, 0, 1.0f);
  }
  EXPECT_EQ(jh.Build(jo), 5);
  jh.Check(1e-5f);
  jo.jo_pboSrc = jo.jo_pboDst = nullptr;
}

TEST(ContactJointTest, TheDepthDecidesTheCorrection) {
  // The two contact points lie as far apart along the normal as the source is lifted: the corrected depth is
  // the recorded one less the lift.
  struct Case {
    const char *strWhat;
    BOOL bCorrection;
    FLOAT fLift;
    FLOAT fDepth;
    INDEX ctRows;
    FLOAT fRhs;
  };
  const Case aCases[] = {
      {"separated by more than the depth", TRUE, 0.25f, 0.125f, 0, 0.0f},
      {"just touching", TRUE, 0.25f, 0.25f, 3, 0.0f},
      {"within the allowance", TRUE, 0.0f, 0.015f, 3, 0.0f},
      {"half a step of correction", TRUE, 0.0f, 0.04f, 3, 0.5f},
      {"lifted, still overlapping", TRUE, 0.25f, 0.29f, 3, 0.5f},
      {"deep: at most 1", TRUE, 0.0f, 10.0f, 3, 1.0f},
      {"not corrected: lifted but deep", FALSE, 0.25f, 0.04f, 3, 0.5f},
      {"not corrected: negative", FALSE, 0.0f, -0.5f, 3, 0.0f},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJointHarness jh(5);
    phy_bDepthCorrection = c.bCorrection;
    CContactJoint jo;
    jo.jo_pboSrc = jh.AddBody(0, {Quaternion4f::Identity(), {0, 1.0f + c.fLift, 0}});
    jo.jo_vNormal = {0, -1, 0};
    jo.jo_vInSrc = {0, -0.5f, 0};
    jo.jo_vInDst = {0, 0.5f, 0};
    jo.jo_fDepth = c.fDepth;
    // An open contact leaves every row as the solver preset it.
    if (c.ctRows > 0) {
      jh.ExpectColumns3(JHF_JSRC, 0, 0, {0, 1, 0});
      jh.ExpectColumns3(JHF_JSRC, 0, 3, {0, 0, 0});
      jh.ExpectBounds(0, 0.0f, 3e38f);
      jh.Expect(JHF_RHS, 0, 0, c.fRhs);
      // r0 = (0, -0.5, 0): r0 x (-1, 0, 0) = (0, 0, -0.5), r0 x (0, 0, 1) = (-0.5, 0, 0).
      for (INDEX iRow : {1, 2}) {
        jh.ExpectColumns3(JHF_JSRC, iRow, 0, iRow == 1 ? Vector3f{-1, 0, 0} : Vector3f{0, 0, 1});
        jh.ExpectColumns3(JHF_JSRC, iRow, 3, iRow == 1 ? Vector3f{0, 0, -0.5f} : Vector3f{-0.5f, 0, 0});
        jh.ExpectBounds(iRow, -MU_DEFAULT, MU_DEFAULT);
        jh.Expect(JHF_RHS, iRow, 0, 0.0f);
        jh.Expect(JHF_CSP, iRow, 0, 1e-4f);
        jh.Expect(JHF_FRICTION, iRow, 0, 0.0f);
      }
    }
    EXPECT_EQ(jh.Build(jo), c.ctRows);
    jh.Check(1e-4f);
    jo.jo_pboSrc = nullptr;
  }
}

TEST(ContactJointTest, AFastApproachBouncesBackWithBothSidesBounce) {
  // The source moves at speed v along the normal (1, 0, 0) towards a destination at rest: the approach is v.
  // Without materials e = 0.54772^2 times both bodies' bounce multipliers (2 and 0.5): 0.29999; the friction
  // multipliers (3 and 5) leave the default friction alone. The threshold is 33 x 0.01 = 0.33, exclusive.
  const FLOAT fThreshold = 33.0f * 0.01f;
  struct Case {
    const char *strWhat;
    BOOL bBouncing;
    FLOAT fSpeed;
    FLOAT fRhs;
  };
  const Case aCases[] = {
      {"exactly at the threshold", TRUE, fThreshold, 0.0f},
      {"just above it", TRUE, std::nextafter(fThreshold, 1.0f), fThreshold * E_DEFAULT},
      {"fast", TRUE, 2.0f, 2.0f * E_DEFAULT},
      {"bouncing off", FALSE, 2.0f, 0.0f},
      {"moving apart", TRUE, -2.0f, 0.0f},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CJointHarness jh(5);
    phy_bBouncing = c.bBouncing;
    CContactJoint jo;
    jo.jo_pboSrc = jh.AddBody(0, QuatVect::Identity(), {c.fSpeed, 0, 0});
    jo.jo_pboDst = jh.AddBody(1, {Quaternion4f::Identity(), {2, 0, 0}});
    jo.jo_pboSrc->bo_fBounceMultiplier = 2.0f;
    jo.jo_pboDst->bo_fBounceMultiplier = 0.5f;
    jo.jo_pboSrc->bo_fFrictionMultiplier = 3.0f;
    jo.jo_pboDst->bo_fFrictionMultiplier = 5.0f;
    jo.jo_vNormal = {1, 0, 0};
    jo.jo_vInSrc = {1, 0, 0};
    jo.jo_vInDst = {-1, 0, 0};
    EXPECT_EQ(jh.Build(jo), 3);
    const CEquationSystem &eqs = jh.System();
    EXPECT_NEAR(eqs.eqs_vRhs[0], c.fRhs, 1e-6f);
    EXPECT_NEAR(eqs.eqs_vHigh[1], MU_DEFAULT, 1e-6f);
    jo.jo_pboSrc = jo.jo_pboDst = nullptr;
  }
}

TEST(ContactJointTest, TheBounceOfAMaterialAndAMissingDestination) {
  // Against the world only the source's multiplier counts: (0.5 x 3) x 0.54772 = 0.82158, approach 2.
  CRestingContact rc({0, -2.0f, 0});
  Ptr<CMaterialAttributes> pma = Material(1.0f, 0.1f, 0.5f);
  rc.rc_jo.SetMaterials(pma, nullptr);
  rc.rc_jo.jo_pboSrc->bo_fBounceMultiplier = 3.0f;
  rc.rc_jo.jo_fDepth = 0.0f;
  EXPECT_EQ(rc.rc_jh.Build(rc.rc_jo), 3);
  EXPECT_NEAR(rc.rc_jh.System().eqs_vRhs[2], 2.0f * 1.5f * 0.54772f, 1e-5f);
  // Friction 1.0 x 1 (the multiplier) against the default 0.7071.
  EXPECT_NEAR(rc.rc_jh.System().eqs_vHigh[3], 0.7071f, 1e-6f);
}

TEST(ContactJointTest, FewerRowsWithoutFriction) {
  struct Case {
    const char *strWhat;
    FLOAT fSrcFriction; // negative: no material on the source side
    FLOAT fDstFriction; // negative: no destination material
    BOOL bFrictionless;
    BOOL bRolling;
    INDEX ctRows;
  };
  const Case aCases[] = {
      {"source friction 0", 0.0f, -1.0f, FALSE, FALSE, 1},
      {"destination friction 0, rolling asked for", -1.0f, 0.0f, FALSE, TRUE, 1},
      {"friction product at the threshold", 1e-6f, 1.0f, FALSE, TRUE, 1},
      {"frictionless contacts", -1.0f, -1.0f, TRUE, TRUE, 1},
      {"friction just above the threshold", 1.1e-6f, 1.0f, FALSE, FALSE, 3},
      {"rolling", -1.0f, -1.0f, FALSE, TRUE, 5},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CRestingContact rc;
    phy_bFrictionlessContact = c.bFrictionless;
    Ptr<CMaterialAttributes> pmaSrc = c.fSrcFriction >= 0.0f ? Material(c.fSrcFriction, 0.1f, 0.5f) : nullptr;
    Ptr<CMaterialAttributes> pmaDst = c.fDstFriction >= 0.0f ? Material(c.fDstFriction, 0.1f, 0.5f) : nullptr;
    rc.rc_jo.SetMaterials(pmaSrc, pmaDst);
    rc.rc_jo.jo_bUseRollingFriction = c.bRolling;
    EXPECT_EQ(rc.rc_jh.Build(rc.rc_jo), c.ctRows);
  }
}

TEST(ContactJointTest, WithoutTheFrictionIndexTheIndicesAreLeftAlone) {
  CRestingContact rc;
  phy_bFrictionIndex = FALSE;
  rc.rc_jo.jo_bUseRollingFriction = TRUE;
  EXPECT_EQ(rc.rc_jh.Build(rc.rc_jo), 5);
  for (INDEX iRow = 0; iRow < 7; iRow++) EXPECT_EQ(rc.rc_jh.System().eqs_vFrictionIndex[iRow], -1) << iRow;
}

TEST(ContactJointTest, FrictionActsAgainstTheSliding) {
  // The contact point of the source slides along (3, 0, 4) over the ground: t1 turns to (0.6, 0, 0.8) and
  // t2 = t1 x n = (0.8, 0, -0.6). A spin about Y adds w x r0 = (0, 1, 0) x (0.5, -0.5, 0) = (0, 0, -0.5) to
  // a velocity of (3, 0, 4.5). Sliding slower than 1e-4 keeps the plane's own pair.
  struct Case {
    const char *strWhat;
    Vector3f v, w;
    Vector3f t1, t2;
  };
  const Case aCases[] = {
      {"sliding", {3, 0, 4}, {0, 0, 0}, {0.6f, 0, 0.8f}, {0.8f, 0, -0.6f}},
      {"sliding and spinning", {3, 0, 4.5f}, {0, 1, 0}, {0.6f, 0, 0.8f}, {0.8f, 0, -0.6f}},
      {"creeping", {5e-5f, 0, 0}, {0, 0, 0}, {-1, 0, 0}, {0, 0, 1}},
      // Straight down: no sliding at all, only an approach (which bounces).
      {"falling", {0, -3, 0}, {0, 0, 0}, {-1, 0, 0}, {0, 0, 1}},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CRestingContact rc(c.v, c.w);
    ULONG ulA, ulB;
    mthSetRandomState(12345, 67890);
    EXPECT_EQ(rc.rc_jh.Build(rc.rc_jo), 3);
    mthGetRandomState(ulA, ulB);
    EXPECT_EQ(ulA, 12345u);
    EXPECT_EQ(ulB, 67890u);
    const CEquationSystem &eqs = rc.rc_jh.System();
    for (INDEX i = 0; i < 3; i++) {
      EXPECT_NEAR(eqs.eqs_mJacobianSrc.At(3, i), (&c.t1.x)[i], 1e-5f) << i;
      EXPECT_NEAR(eqs.eqs_mJacobianSrc.At(4, i), (&c.t2.x)[i], 1e-5f) << i;
    }
  }
}

TEST(ContactJointTest, RandomFrictionTakesOneDrawFromTheGenerator) {
  // With the multiplicative part at 0 the generator's output is its shift register after one step:
  // 0x80000000 steps to 0x40000000 (a quarter turn), 0x40000000 to 0x20000000 (an eighth). The plane's pair
  // (-1, 0, 0), (0, 0, 1) turns by the angle a: t1' = cos a t1 + sin a t2, t2' = sin a t1 - cos a t2.
  const FLOAT f = 0.70710678f;
  struct Case {
    const char *strWhat;
    ULONG ulShift, ulShiftAfter;
    Vector3f t1, t2;
  };
  const Case aCases[] = {
      {"a quarter turn", 0x80000000UL, 0x40000000UL, {0, 0, 1}, {-1, 0, 0}},
      {"an eighth of a turn", 0x40000000UL, 0x20000000UL, {-f, 0, f}, {-f, 0, -f}},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CRestingContact rc;
    rc.rc_jo.jo_pboSrc->as_ulFlags |= ASF_RANDOMFRICTION;
    mthSetRandomState(0, c.ulShift);
    EXPECT_EQ(rc.rc_jh.Build(rc.rc_jo), 3);
    // The harness builds three times: each build takes exactly one step.
    ULONG ulA, ulB;
    mthSetRandomState(0, c.ulShift);
    rc.rc_jo.BuildEquations(rc.rc_jh.System());
    mthGetRandomState(ulA, ulB);
    EXPECT_EQ(ulA, 0u);
    EXPECT_EQ(ulB, c.ulShiftAfter);
    const CEquationSystem &eqs = rc.rc_jh.System();
    for (INDEX i = 0; i < 3; i++) {
      EXPECT_NEAR(eqs.eqs_mJacobianSrc.At(3, i), (&c.t1.x)[i], 1e-5f) << i;
      EXPECT_NEAR(eqs.eqs_mJacobianSrc.At(4, i), (&c.t2.x)[i], 1e-5f) << i;
    }
  }
}

TEST(ContactJointTest, OnlyContactsWhoseBodiesAllAskForItAreRandomised) {
  struct Case {
    const char *strWhat;
    BOOL bRandomized;
    bool bSrc, bDst, bHasDst;
  };
  const Case aCases[] = {
      {"switched off", FALSE, true, true, true},
      {"the source does not ask", TRUE, false, true, true},
      {"the destination does not ask", TRUE, true, false, true},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strWhat);
    CRestingContact rc;
    phy_bFrictionRandomized = c.bRandomized;
    CBody *pboDst = rc.rc_jh.AddBody(1, {Quaternion4f::Identity(), {0, -1, 0}});
    rc.rc_jo.jo_pboDst = pboDst;
    rc.rc_jo.jo_vInDst = {0.5f, 1.5f, 0};
    if (c.bSrc) rc.rc_jo.jo_pboSrc->as_ulFlags |= ASF_RANDOMFRICTION;
    if (c.bDst) pboDst->as_ulFlags |= ASF_RANDOMFRICTION;
    mthSetRandomState(0, 0x80000000UL);
    EXPECT_EQ(rc.rc_jh.Build(rc.rc_jo), 3);
    ULONG ulA, ulB;
    mthGetRandomState(ulA, ulB);
    EXPECT_EQ(ulB, 0x80000000UL);
    EXPECT_NEAR(rc.rc_jh.System().eqs_mJacobianSrc.At(3, 0), -1.0f, 1e-6f);
    rc.rc_jo.jo_pboDst = nullptr;
  }
}

TEST(ContactJointTest, DetachingLeavesTheBodiesAsleepButDestroyingWakesThem) {
  phytRegisterMetadata();
  CWakeCountingBody boSrc, boDst;
  for (bool bDestroy : {false, true}) {
    SCOPED_TRACE(bDestroy ? "destroyed" : "detached");
    boSrc.wcb_ctWakeUps = boDst.wcb_ctWakeUps = 0;
    CContactJoint *pjo = memNew<CContactJoint>();
    pjo->jo_pboSrc = &boSrc;
    pjo->jo_pboDst = &boDst;
    pjo->jo_ulFlags = JOF_ENABLED;
    boSrc.bo_pjoFirst = pjo;
    boDst.bo_pjoFirst = pjo;
    if (bDestroy) {
      memDeleteObject(pjo);
      EXPECT_EQ(boSrc.wcb_ctWakeUps, 1);
      EXPECT_EQ(boDst.wcb_ctWakeUps, 1);
    } else {
      pjo->Detach();
      EXPECT_EQ(boSrc.wcb_ctWakeUps, 0);
      EXPECT_EQ(boDst.wcb_ctWakeUps, 0);
      EXPECT_EQ(pjo->jo_pboSrc, nullptr);
      EXPECT_EQ(pjo->jo_pboDst, nullptr);
      EXPECT_EQ(pjo->jo_ulFlags & JOF_ENABLED, 0u);
      memDeleteObject(pjo);
      // Already detached: destroying it wakes nobody.
      EXPECT_EQ(boSrc.wcb_ctWakeUps, 0);
    }
    EXPECT_EQ(boSrc.bo_pjoFirst, nullptr);
    EXPECT_EQ(boDst.bo_pjoFirst, nullptr);
  }
}

TEST(ContactJointTest, TheJointHoldsTheMaterialsItPointsAt) {
  phytRegisterMetadata();
  Ptr<CMaterialAttributes> pmaA = Material(0.5f, 0.1f, 0.5f);
  Ptr<CMaterialAttributes> pmaB = Material(0.25f, 0.1f, 0.5f);
  CMaterialAttributes *pmaRawA = pmaA;
  {
    CContactJoint jo;
    jo.SetMaterials(pmaA, pmaB);
    EXPECT_EQ(pmaA->so_slReferences, 2);
    EXPECT_EQ(pmaB->so_slReferences, 2);
    jo.SetMaterials(pmaB, nullptr);
    EXPECT_EQ(pmaA->so_slReferences, 1);
    EXPECT_EQ(pmaB->so_slReferences, 2);
    jo.SetMaterials(pmaA, pmaB);
    // Whoever made the material lets it go while the contact still points at it: it stays.
    pmaA = nullptr;
    EXPECT_EQ(pmaRawA->so_slReferences, 1);
    CJointHarness jh(5);
    jo.jo_pboSrc = jh.AddBody(0);
    jo.jo_vNormal = {0, -1, 0};
    EXPECT_EQ(jh.Build(jo), 3);
    EXPECT_NEAR(jh.System().eqs_vHigh[1], 0.5f * 0.25f, 1e-6f);

    // A copy through the metadata copies the materials with it and holds its copies: deleting the copy of
    // the joint frees them.
    jo.jo_pboSrc = nullptr;
    CMetaPointer mp;
    objCloneObject(mp, CContactJoint::mdGetStaticType(), &jo);
    ASSERT_TRUE(mp.IsValid());
    const CContactJoint &joCopy = *static_cast<CContactJoint *>(mp.mp_pObject);
    ASSERT_NE(joCopy.jo_pmaDst, nullptr);
    EXPECT_EQ(joCopy.jo_pmaDst->ma_fFriction, 0.25f);
    EXPECT_EQ(joCopy.jo_pmaDst->so_slReferences, 1);
    EXPECT_EQ(pmaB->so_slReferences, 2);
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
  EXPECT_EQ(pmaB->so_slReferences, 1);
}

TEST(ContactJointTest, AJointReadFromAFileHoldsItsMaterials) {
  phytRegisterMetadata();
  // The material pointers keep their stored form: plain pointers.
  for (const char *strMember : {"jo_pmaSrc", "jo_pmaDst"}) {
    const CDataType_StructMember *psm =
        static_cast<CDataType_Struct *>(CContactJoint::mdGetStaticType())->FindMember(strMember);
    ASSERT_NE(psm, nullptr);
    CDataType *pdt = psm->sm_tpType.GetType();
    ASSERT_NE(pdt, nullptr);
    EXPECT_EQ(pdt->dt_eKind, DTT_POINTER) << strMember;
  }
  for (BOOL bText : {FALSE, TRUE}) {
    SCOPED_TRACE(bText ? "text" : "binary");
    Ptr<CMaterialAttributes> pma = Material(0.3f, 0.2f, 0.1f);
    CContactJoint jo;
    jo.SetMaterials(pma, nullptr);
    jo.jo_vPosition = {1, 2, 3};
    jo.jo_vNormal = {0, 0, -1};
    jo.jo_fDepth = 0.25f;
    jo.jo_vInSrc = {4, 5, 6};
    jo.jo_vInDst = {7, 8, 9};
    jo.jo_bUseRollingFriction = TRUE;
    md_bSaveAsText = bText;
    CStream strm;
    strm.OpenMemory();
    mdWriteMetaFile(strm, jo.mdGetDataType(), &jo);
    md_bSaveAsText = FALSE;
    strm.SetPos(0);
    const CMetaPointer mpRead = mdReadMetaStream(strm);
    ASSERT_NE(mpRead.mp_pObject, nullptr);
    const CMetaPointer mp = mdtGetMostDerived(mpRead.mp_pdtDataType, mpRead.mp_pObject);
    ASSERT_EQ(mp.mp_pdtDataType, CContactJoint::mdGetStaticType());
    const CContactJoint &joRead = *static_cast<CContactJoint *>(mp.mp_pObject);
    EXPECT_EQ(joRead.jo_vPosition, (Vector3f{1, 2, 3}));
    EXPECT_EQ(joRead.jo_vNormal, (Vector3f{0, 0, -1}));
    EXPECT_EQ(joRead.jo_fDepth, 0.25f);
    EXPECT_EQ(joRead.jo_vInSrc, (Vector3f{4, 5, 6}));
    EXPECT_EQ(joRead.jo_vInDst, (Vector3f{7, 8, 9}));
    EXPECT_EQ(joRead.jo_bUseRollingFriction, TRUE);
    EXPECT_EQ(joRead.jo_pmaDst, nullptr);
    ASSERT_NE(joRead.jo_pmaSrc, nullptr);
    EXPECT_EQ(joRead.jo_pmaSrc->ma_fFriction, 0.3f);
    // The material read with the joint belongs to nobody else: the joint's reference keeps it, and deleting
    // the joint frees it.
    EXPECT_EQ(joRead.jo_pmaSrc->so_slReferences, 1);
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}

TEST(ContactJointTest, TheTemplateAndTheMetadata) {
  phytRegisterMetadata();
  CContactJointTemplate jt;
  CJoint *pjo = jt.CreateJoint();
  ASSERT_NE(pjo, nullptr);
  ASSERT_EQ(pjo->mdGetDataType(), CContactJoint::mdGetStaticType());
  const CContactJoint &jo = *static_cast<CContactJoint *>(pjo);
  EXPECT_EQ(jo.jo_pmaSrc, nullptr);
  EXPECT_EQ(jo.jo_pmaDst, nullptr);
  EXPECT_EQ(jo.jo_vInSrc, (Vector3f{0, 0, 0}));
  EXPECT_EQ(jo.jo_vInDst, (Vector3f{0, 0, 0}));
  EXPECT_EQ(jo.jo_vNormal, (Vector3f{0, 0, 0}));
  EXPECT_EQ(jo.jo_fDepth, 0.0f);
  EXPECT_EQ(jo.jo_bUseRollingFriction, FALSE);
  EXPECT_EQ(jo.jo_fBreakForce, -1.0f);
  EXPECT_EQ(jo.jo_ulFlags, 0u);
  QuatVect qvSrc, qvDst;
  pjo->GetPlacements(qvSrc, qvDst);
  EXPECT_EQ(qvSrc, QuatVect::Identity());
  EXPECT_EQ(qvDst, QuatVect::Identity());
  memDeleteObject(pjo);

  CDataType_Struct *pdtsTemplate = static_cast<CDataType_Struct *>(CContactJointTemplate::mdGetStaticType());
  EXPECT_EQ(pdtsTemplate->dst_idDisplayName, IDENT("Contact joint"));
  EXPECT_EQ(pdtsTemplate->dt_iFormat, 1);
  EXPECT_EQ(CContactJoint::mdGetStaticType()->dt_iFormat, 4);
  const char *const astrMembers[] = {"jo_vPosition", "jo_vNormal", "jo_fDepth", "jo_pmaSrc",
                                     "jo_pmaDst", "jo_vInSrc", "jo_vInDst", "jo_bUseRollingFriction"};
  for (INDEX i = 0; i < 8; i++) {
    SCOPED_TRACE(astrMembers[i]);
    const CDataType_StructMember *psm =
        static_cast<CDataType_Struct *>(CContactJoint::mdGetStaticType())->FindMember(astrMembers[i]);
    ASSERT_NE(psm, nullptr);
    EXPECT_EQ(std::string(psm->sm_idID.ConstData()), std::to_string(i + 1));
    EXPECT_STREQ(psm->GetLabel(), "");
  }
  for (const char *strClass : {"CContactJoint", "CContactJointTemplate"}) {
    const CMetaPointer mp = mdtNewObject(CTypePtr(strClass));
    ASSERT_NE(mp.mp_pObject, nullptr) << strClass;
    mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
  }
}

} // namespace
