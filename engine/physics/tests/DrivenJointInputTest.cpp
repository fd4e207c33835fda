// Generic motor, balance and cone joints with damaged members, as mechanism data may bring them: zero,
// huge and non-finite values in every member, placement and body. Building, driving and waking them never
// crashes and never writes outside the rows a joint may take.

#include "engine/physics/BalanceJoint.h"
#include "engine/physics/ConeJoint.h"
#include "engine/physics/GenericMotorJoint.h"
#include "engine/physics/tests/JointHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

namespace {

void Damage(CJointLimit &jol, FLOAT f) {
  jol.jol_fLoStop = -f;
  jol.jol_fHiStop = f;
  jol.jol_fStopCsp = f;
  jol.jol_fBounce = f;
  jol.jol_fFmax = f;
  jol.jol_fVelocity = f;
  jol.jol_fDesiredPosition = f;
}

// A joint of each kind with every member of its own at a value.
std::unique_ptr<CJoint> MakeDamaged(INDEX iKind, FLOAT f) {
  const Quaternion4f q{f, 0.5f, f, f};
  if (iKind == 0) {
    auto pjo = std::make_unique<CGenericMotorJoint>();
    for (CJointLimit *pjol : {&pjo->jo_jolXAxisLimit, &pjo->jo_jolYAxisLimit, &pjo->jo_jolZAxisLimit,
                              &pjo->jo_jolHeadingLimit, &pjo->jo_jolPitchLimit}) {
      Damage(*pjol, f);
    }
    return pjo;
  }
  if (iKind == 1) {
    auto pjo = std::make_unique<CBalanceJoint>();
    pjo->jo_qDesiredDstInSrc = q;
    pjo->jo_fMotorForce = f;
    pjo->jo_fMotorVelocity = f;
    return pjo;
  }
  auto pjo = std::make_unique<CConeJoint>();
  Damage(pjo->jo_jolTwistLimit, f);
  pjo->jo_fSwingX = f;
  pjo->jo_fSwingY = -f;
  pjo->jo_qDesiredDstInSrc = q;
  pjo->jo_fStiffnessTorque = f;
  pjo->jo_fMotorForce = f;
  pjo->jo_fMotorVelocity = f;
  return pjo;
}

TEST(DrivenJointInputTest, DamagedMembersStayWithinTheirRows) {
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  const FLOAT afValues[] = {0.0f, 1.0f, 1e30f, 3e38f, -3e38f, fInf, -fInf, std::numeric_limits<FLOAT>::quiet_NaN()};
  for (INDEX iKind = 0; iKind < 3; iKind++) {
    for (const FLOAT f : afValues) {
      for (const FLOAT fStep : {0.01f, 0.0f, f}) {
        SCOPED_TRACE(testing::Message() << "kind " << iKind << ", value " << f << ", step " << fStep);
        std::unique_ptr<CJoint> pjo = MakeDamaged(iKind, f);
        const INDEX ctMax = pjo->GetMaxEquations();
        // One row before the joint's and two after its most.
        CJointHarness jh(ctMax + 3, fStep, 1);
        const QuatVect qv{{f, 0.25f, -f, f}, {f, -f, 1}};
        pjo->SetPlacements(qv, {{0.5f, f, 0.5f, f}, {1, f, -f}});
        pjo->jo_pboSrc = jh.AddBody(0, qv, {f, 0, 0}, {0, f, 0});
        pjo->jo_pboDst = jh.AddBody(1, {{f, f, f, f}, {f, f, f}});
        const INDEX ct = jh.Build(*pjo);
        EXPECT_GE(ct, 0);
        EXPECT_LE(ct, ctMax);
        // The rows outside the joint's keep the solver's preset.
        const CEquationSystem &eqs = jh.System();
        for (INDEX r = 0; r < ctMax + 3; r++) {
          if (r >= 1 && r < 1 + ct) continue;
          for (INDEX c = 0; c < 6; c++) {
            EXPECT_EQ(eqs.eqs_mJacobianSrc.At(r, c), 0.0f) << r;
            EXPECT_EQ(eqs.eqs_mJacobianDst.At(r, c), 0.0f) << r;
          }
          EXPECT_EQ(eqs.eqs_vRhs[r], 0.0f) << r;
          EXPECT_EQ(eqs.eqs_vLow[r], -PHY_UNBOUNDED) << r;
          EXPECT_EQ(eqs.eqs_vHigh[r], PHY_UNBOUNDED) << r;
          EXPECT_EQ(eqs.eqs_vCsp[r], 0.0f) << r;
        }
        pjo->jo_pboSrc = nullptr;
        pjo->jo_pboDst = nullptr;

        // Driving and waking with counting bodies.
        CWakeCountingBody boS, boD;
        pjo->jo_pboSrc = &boS;
        pjo->jo_pboDst = &boD;
        pjo->SetTargetPlacement(qv);
        pjo->WakeIfDriven();
        pjo->RenderDebug();
        pjo->jo_pboSrc = nullptr;
        pjo->jo_pboDst = nullptr;
      }
    }
  }
}

} // namespace
