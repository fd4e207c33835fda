#pragma once
// What the wheel and the turret share: the source body turns relative to the destination body (or the world)
// about two axes, the Y axis of the destination's joint frame (steering, heading) and the X axis of the
// source's joint frame (the axle, the pitch axis). Three rows keep the anchors together and one keeps the
// two axes perpendicular; the angle about each axis goes to a limit.

#include "engine/physics/AnchoredJoint.h"

// The world axes of a two-axis joint and the angles about them, each in [0, 2 pi).
struct CTwoAxisState {
  Vector3f tas_vCarrierAxis;  // the Y axis of the destination's joint frame in the world
  Vector3f tas_vTurningAxis;  // the X axis of the source's joint frame in the world
  FLOAT tas_fCarrierAngle = 0.0f; // about the carrier axis: the turning axis seen in the destination frame
  FLOAT tas_fTurningAngle = 0.0f; // about the turning axis: the carrier axis seen in the source frame
  Vector3f tas_vAnchorError;  // the destination's anchor minus the source's, in the world
};

// fmod into [0, 2 pi). A tiny negative remainder plus 2 pi rounds to 2 pi itself in floats; it is taken as
// 0 so that the limits never see a full turn.
FLOAT phyWrapAngle(FLOAT fAngle);

class CTwoAxisJoint : public CAnchoredJoint {
protected:
  // Writes the three anchor rows and the perpendicularity row from eqs_iEquation, both corrected by k (the
  // kinds use a fixed factor, not the global setting), and gives the axes and angles for the limits. The
  // caller has checked CanBuild.
  CTwoAxisState BuildAxisEquations(CEquationSystem &eqs, FLOAT k) const;
};
