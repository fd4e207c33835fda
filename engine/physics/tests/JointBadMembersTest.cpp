// Wheels, turrets and sliders arrive in mechanism data, whose members may hold anything: zeros, huge values,
// numbers that are not numbers. Building their rows, driving and waking them and drawing them (the joint and
// its template, through the software renderer) must neither crash nor write outside the joint's own rows.

#include "core/base/Memory.h"
#include "engine/gfx/tests/Draw2DTestSupport.h"
#include "engine/physics/SliderJoint.h"
#include "engine/physics/TurretJoint.h"
#include "engine/physics/WheelJoint.h"
#include "engine/physics/HovercraftJoint.h"
#include "engine/physics/AircraftJoint.h"
#include "engine/physics/ParachutingJoint.h"
#include "engine/physics/tests/JointHarness.h"
#include "engine/world/Simulation.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

namespace {

// Puts six kinds of joint through eight extreme values, 48 passes in all, with each pass building
// its own harness, two bodies, a joint and a template. A table of factories makes the objects, so
// the loop at the end treats every kind alike. The joint is built into an equation system with
// spare rows around its own, then driven, given a solution, drawn and deleted. The template is
// drawn and asked for a joint in the same pass. The fixture supplies the canvas, the current world
// and the current simulation that these calls run under.
class JointBadMembersTest : public CSoftwareCanvasFixture {
protected:
  void SetUp() override {
    CSoftwareCanvasFixture::SetUp();
    phytRegisterMetadata();
    bm_pwo = memNew<CWorld>();
    wldSetCurrentWorld(bm_pwo);
    simSetCurrentSimulation(&bm_sim);
  }
  // The simulation and the world stop being current before the world is released and the canvas
  // fixture is torn down, so neither global is left pointing at something that has gone.
  void TearDown() override {
    simSetCurrentSimulation(nullptr);
    wldSetCurrentWorld(nullptr);
    bm_pwo = nullptr;
    CSoftwareCanvasFixture::TearDown();
  }

  // Held by value while its address is the current simulation, so it has to be unset before the
  // fixture is destroyed.
  CSimulation bm_sim;
  Ptr<CWorld> bm_pwo;
};

TEST_F(JointBadMembersTest, BuildingDrivingAndDrawingStayWithinBounds) {
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const FLOAT fInf = std::numeric_limits<FLOAT>::infinity();
  const FLOAT fMax = std::numeric_limits<FLOAT>::max();
  // 1e30 is finite, but its square overflows a FLOAT to infinity. The largest FLOAT, about 3.4e38,
  // even exceeds the 3e38 that marks an unbounded row. NaN makes every ordered comparison false,
  // so it slips past a clamp written as a plain less-than test.
  const FLOAT afValues[] = {0.0f, 1e30f, -1e30f, fMax, -fMax, fInf, -fInf, fNaN};

  // Both functions return a new object that the caller must delete.
  struct Kind {
    const char *strName;
    std::function<CJoint *(FLOAT)> pfJoint;          // a joint whose own members all hold the value
    std::function<CJointTemplate *(FLOAT)> pfTemplate; // the same for its template
  };
  // The high stop is the negated value, so the sign decides the order of the stops: -1e30 gives a
  // proper range from -1e30 to 1e30, 1e30 gives an inverted one, and 0 closes the range to a
  // point.
  const auto SetLimit = [](CJointLimit &jol, FLOAT f) {
    jol.jol_fLoStop = f;
    jol.jol_fHiStop = -f;
    jol.jol_fStopCsp = f;
    jol.jol_fBounce = f;
    jol.jol_fFmax = f;
    jol.jol_fVelocity = f;
    jol.jol_fDesiredPosition = f;
  };
  const Kind aKinds[] = {
      {"wheel",
       [&](FLOAT f) {
         CWheelJoint *pjo = memNew<CWheelJoint>();
         SetLimit(pjo->jo_jolSteerLimit, f);
         SetLimit(pjo->jo_jolDriveLimit, f);
         pjo->jo_fc = pjo->jo_fk = pjo->jo_fSpringOffset = f;
         pjo->jo_avAxes[0] = pjo->jo_avAxes[1] = {f, f, f};
         return pjo;
       },
       [](FLOAT f) {
         CWheelJointTemplate *pjt = memNew<CWheelJointTemplate>();
         pjt->jt_fLimitLo_Steer = pjt->jt_fLimitLo_Drive = f;
         pjt->jt_fLimitHi_Steer = pjt->jt_fLimitHi_Drive = -f;
         pjt->jt_fc = pjt->jt_fk = pjt->jt_fSpringOffset = f;
         return pjt;
       }},
      {"turret",
       [&](FLOAT f) {
         CTurretJoint *pjo = memNew<CTurretJoint>();
         for (CJointLimit &jol : pjo->jo_jolAxisLimit) SetLimit(jol, f);
         return pjo;
       },
       [](FLOAT f) {
         CTurretJointTemplate *pjt = memNew<CTurretJointTemplate>();
         pjt->jt_fLimitLo_H = pjt->jt_fLimitLo_P = f;
         pjt->jt_fLimitHi_H = pjt->jt_fLimitHi_P = -f;
         return pjt;
       }},
      {"slider",
       [&](FLOAT f) {
         CSliderJoint *pjo = memNew<CSliderJoint>();
         SetLimit(pjo->jo_jolAxisLimit, f);
         return pjo;
       },
       [](FLOAT f) {
         CSliderJointTemplate *pjt = memNew<CSliderJointTemplate>();
         pjt->jt_fLoLimit = f;
         pjt->jt_fHiLimit = -f;
         return pjt;
       }},
      {"hovercraft",
       [&](FLOAT f) {
         CHovercraftJoint *pjo = memNew<CHovercraftJoint>();
         SetLimit(pjo->jo_jolHeadingLimit, f);
         SetLimit(pjo->jo_jolBankingLimit, f);
         pjo->jo_vHeadingAxis = pjo->jo_vBankingAxis = {f, f, f};
         pjo->jo_fMaxFrontHeight = pjo->jo_fJetFrontOffset = pjo->jo_fMaxRearHeight = f;
         pjo->jo_fJetRearOffset = pjo->jo_fPropulsionJetVel = pjo->jo_fMaxPropulsionJetForce = f;
         pjo->jo_fMaxSideJetForce = pjo->jo_fSideJetVel = pjo->jo_fc = pjo->jo_fk = f;
         pjo->jo_fMaxSlopeAngle = pjo->jo_fFrontJetHitDist = pjo->jo_fRearJetHitDist = f;
         pjo->jo_bPropulsionVelUpdated = pjo->jo_bSideJetVelUpdated = TRUE;
         return pjo;
       },
       [](FLOAT f) {
         CHovercraftJointTemplate *pjt = memNew<CHovercraftJointTemplate>();
         pjt->jt_fMaxHeightFront = pjt->jt_fJetFrontOffset = pjt->jt_fMaxHeightRear = f;
         pjt->jt_fJetRearOffset = pjt->jt_fMaxSlopeAngle = f;
         return pjt;
       }},
      {"aircraft",
       [&](FLOAT f) {
         CAircraftJoint *pjo = memNew<CAircraftJoint>();
         SetLimit(pjo->jo_jolHeadingLimit, f);
         SetLimit(pjo->jo_jolBankingLimit, f);
         SetLimit(pjo->jo_jolPitchLimit, f);
         pjo->jo_vFrontAxis = pjo->jo_vRightAxis = pjo->jo_vUpAxis = {f, f, f};
         pjo->jo_fUpAxisDeccelForce = pjo->jo_fUpAxisAccelForce = pjo->jo_fUpAxisVel = f;
         pjo->jo_fFrontAxisDeccelForce = pjo->jo_fFrontAxisAccelForce = pjo->jo_fFrontAxisVel = f;
         pjo->jo_fRightAxisDeccelForce = pjo->jo_fRightAxisAccelForce = pjo->jo_fRightAxisVel = f;
         return pjo;
       },
       [](FLOAT) { return memNew<CAircraftJointTemplate>(); }},
      {"parachuting",
       [&](FLOAT f) {
         CParachutingJoint *pjo = memNew<CParachutingJoint>();
         pjo->jo_fParachuteCoefficient = f;
         return pjo;
       },
       [](FLOAT f) {
         CParachutingJointTemplate *pjt = memNew<CParachutingJointTemplate>();
         pjt->jt_fParachuteCoefficient = f;
         return pjt;
       }},
  };

  for (const Kind &k : aKinds) {
    for (const FLOAT f : afValues) {
      SCOPED_TRACE(std::string(k.strName) + " " + std::to_string(f));
      // The rotation comes first, then the position. For 0 the quaternion is all zeros, which has
      // no length to normalise by.
      const QuatVect qvBad{{f, f, f, f}, {f, f, f}};
      CJoint *pjo = k.pfJoint(f);
      const INDEX ctMax = pjo->GetMaxEquations();
      // Two rows before the joint's and two after; the step is the value too (0 for 0).
      const INDEX ctRows = ctMax + 4;
      // With a maximum of 6 equations the system has 10 rows: the joint may use rows 2 to 7, and
      // rows 0, 1, 8 and 9 must stay as preset.
      CJointHarness jh(ctRows, f, 2);
      pjo->SetPlacements(qvBad, qvBad);
      pjo->jo_pboSrc = jh.AddBody(0, qvBad, {f, f, f}, {f, f, f});
      pjo->jo_pboDst = jh.AddBody(1, {{0, f, 0, 1}, {f, 0, 0}});
      // AddBody hands its placement only to the equation system, so the bodies' own placements are
      // set here for code that reads them from the body.
      pjo->jo_pboSrc->as_qvRelPlacement = qvBad;
      pjo->jo_pboDst->as_qvRelPlacement = qvBad;

      // Build runs the joint three times, the last over the solver's preset, and it is that run's
      // rows which are inspected below.
      const INDEX ct = jh.Build(*pjo);
      EXPECT_GE(ct, pjo->GetFixedEquations());
      EXPECT_LE(ct, ctMax);
      // The range ends at the maximum, not at the returned count, so a reserved row that the joint
      // left out of its count may still have been written.
      jhExpectRowsOutsideUntouched(jh.System(), 2, 2 + ctMax, ctRows);

      pjo->SetTargetPlacement(qvBad);
      pjo->WakeIfDriven();
      // Holds exactly the joint's maximum and is indexed from 0, unlike the system's rows, which
      // start at 2.
      VectorXf vSolution(ctMax);
      pjo->WriteSolution(vSolution, 0);
      pjo->ReadSolution(vSolution, 0);
      pjo->RenderDebug();

      CJointTemplate *pjt = k.pfTemplate(f);
      pjt->jt_qvRelPlacement = qvBad;
      pjt->Render(qvBad, 0xFF0000FFu);
      // Under an identity parent, only the template's own members and relative placement carry the
      // bad value.
      pjt->Render(QuatVect::Identity(), 0xFF0000FFu);
      CJoint *pjoMade = pjt->CreateJoint();
      EXPECT_NE(pjoMade, nullptr);
      memDeleteObject(pjoMade);
      memDeleteObject(pjt);

      // The harness owns both bodies and deletes them when it leaves scope at the end of the pass,
      // so the joint drops its pointers and is deleted while they still exist.
      pjo->jo_pboSrc->Deactivate();
      pjo->jo_pboDst->Deactivate();
      pjo->jo_pboSrc = pjo->jo_pboDst = nullptr;
      memDeleteObject(pjo);
    }
  }
}

} // namespace
