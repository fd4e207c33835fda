#pragma once
// The linear motion joint: a motor that drives the source body relative to the destination body (or the
// world) along a world direction with separate accelerating and braking forces, and resists sliding along a
// side direction and, when asked, an up direction: what a vehicle moving over the ground needs. It holds no
// position; the controlling code sets the axes, velocity and forces. It draws nothing, keeps no impulses and
// never wakes its bodies by itself.

#include "engine/physics/AnchoredJoint.h"
#include "engine/physics/JointTemplate.h"

class CLinearMotionJoint : public CAnchoredJoint {
  MD_DECLARE_CLASS(CLinearMotionJoint)
public:
  // Stores both frames and, with a source body, the source body's position relative to the destination body
  // (in the source body's axes), or its world position without a destination.
  void SetPlacements(const QuatVect &qvInSrc, const QuatVect &qvInDst) override;
  // 3 when jo_im is 3, otherwise 2: a damaged file's count never sizes a solver's rows (reported once).
  INDEX GetMaxEquations() override;
  INDEX GetFixedEquations() override { return 0; }
  // The driven row and the side row, and the up row when jo_im is 3; 0 without bodies or without room.
  INDEX BuildEquations(CEquationSystem &eqs) override;

  Vector3f jo_vOffset;         // source body position relative to the destination body, in the source's axes
  Vector3f jo_vDirectionAxis;  // world direction of the driven row
  Vector3f jo_vSideAxis;       // world direction of the side row
  Vector3f jo_vUpAxis;         // world direction of the optional third row
  // The braking bound of this joint's rows; not the breaking force that every joint carries (CJoint's member
  // of the same name, which files keep apart from this one).
  FLOAT jo_fBreakForce = 0.0f;
  FLOAT jo_fAccelForce = 0.0f; // accelerating bound of the driven row
  FLOAT jo_fVelocity = 0.0f;   // wanted velocity along the direction
  INDEX jo_im = 2;             // equations: 2, or 3 with the up row
};

class CLinearMotionJointTemplate : public CJointTemplate {
  MD_DECLARE_CLASS(CLinearMotionJointTemplate)
public:
  // A joint driving along (0, 0, -1) and resisting along (1, 0, 0), with two equations.
  CJoint *CreateJoint() override;
};
