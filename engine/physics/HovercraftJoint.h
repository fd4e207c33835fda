#pragma once
// The hovercraft: two jets along the Z axis of the joint frame on the source body, one in front and one
// behind, probe the ground with rays down the frame's Y axis and push the body up like a spring and damper
// wherever the ground is nearer than their reach. Limits about the heading and banking axes hold or drive the
// craft's orientation, a propulsion row drives it along the frame's -Z and a side row along its X. A craft
// tilted past its slope angle, or with both rays missing, is airborne and gets no rows at all.
//
// Equation bits: 0-2 the heading limit (friction, stop, motor), 3-5 the banking limit, 8 the propulsion row;
// the jet rows and the side row set none. The kind keeps no impulses from one step to the next.
//
// The drive members (the jet velocities and forces, the limits' motors and the two update flags) belong to
// whatever controls the vehicle; the joint only reads them.

#include "engine/physics/AnchoredJoint.h"
#include "engine/physics/JointTemplate.h"

#include "core/base/Ident.h"

class CHovercraftJoint : public CAnchoredJoint {
  MD_DECLARE_CLASS(CHovercraftJoint)
public:
  CHovercraftJoint();
  INDEX GetMaxEquations() override { return 10; }
  INDEX GetFixedEquations() override { return 0; }
  INDEX BuildEquations(CEquationSystem &eqs) override;
  // Each jet's cone and its ray as the last build saw it; needs the source body.
  void RenderDebug() override;
  // Wakes the bodies while a limit is driven or the controller marked a jet velocity as changed; the two
  // update flags stay as they are.
  void WakeIfDriven() override;

  CJointLimit jo_jolHeadingLimit;
  CJointLimit jo_jolBankingLimit;
  Vector3f jo_vHeadingAxis{0.0f, 1.0f, 0.0f}; // the frame's world Y of the last build
  Vector3f jo_vBankingAxis{1.0f, 0.0f, 0.0f}; // the frame's world Z of the last build
  FLOAT jo_fMaxFrontHeight = 1.0f;
  FLOAT jo_fJetFrontOffset = -1.0f; // along the frame's Z
  FLOAT jo_fMaxRearHeight = 1.0f;
  FLOAT jo_fJetRearOffset = 1.0f;
  FLOAT jo_fPropulsionJetVel = 0.0f; // along the frame's -Z
  FLOAT jo_fMaxPropulsionJetForce = 0.0f;
  BOOL jo_bPropulsionVelUpdated = FALSE;
  FLOAT jo_fMaxSideJetForce = 0.0f;
  FLOAT jo_fSideJetVel = 0.0f; // along the frame's X
  BOOL jo_bSideJetVelUpdated = FALSE;
  FLOAT jo_fc = 60000.0f; // jet spring stiffness
  FLOAT jo_fk = 5000.0f;  // jet damping
  BOOL jo_bTouchingGround = FALSE;
  IDENT jo_idCategory;           // the category of the jets' rays
  FLOAT jo_fMaxSlopeAngle = 1.0471976f; // radians
  FLOAT jo_fFrontJetHitDist = 0.0f;     // of the last build: the hit distance, or the reach on a miss
  FLOAT jo_fRearJetHitDist = 0.0f;
  FLOAT jo_afSolution[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  UWORD jo_uwActiveEquation = 0;

private:
  // The reach of a jet's ray from a frame (rotation matrix and origin), or its hit distance when it found
  // ground; the reach when the frame leans past the slope angle.
  FLOAT ProbeJet(const Matrix33f &m, const Vector3f &vOrigin, FLOAT fOffset, FLOAT fReach);
};

class CHovercraftJointTemplate : public CJointTemplate {
  MD_DECLARE_CLASS(CHovercraftJointTemplate)
public:
  // A hovercraft with the template's jets and its slope angle in radians.
  CJoint *CreateJoint() override;
  // The two jets' cones and reaches at the placement; the colour is not used.
  void Render(const QuatVect &qvPlacement, COLOR col) override;
  Box3f &GetBox(Box3f &boxOut) override { return GetSphereBox(boxOut); }

  FLOAT jt_fMaxHeightFront = 1.0f;  // "2" "Front jet max height"
  FLOAT jt_fJetFrontOffset = -1.0f; // "3" "Front jet offset"
  FLOAT jt_fMaxHeightRear = 1.0f;   // "5" "Rear jet max height"
  FLOAT jt_fJetRearOffset = 1.0f;   // "6" "Rear jet offset"
  FLOAT jt_fMaxSlopeAngle = 60.0f;  // "7" "Max slope angle"; degrees
};
