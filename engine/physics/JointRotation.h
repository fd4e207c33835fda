#pragma once
// Rotation arithmetic that the orientation-driven joint kinds share: the drive of a relative rotation
// towards a desired one, the split of a rotation into swing and twist, and the outward direction of the
// swing cone's ellipse.

#include "core/base/Quaternion.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"

struct CEquationSystem;

// The unit quaternion of q; the identity when its squared length is not positive (or not a number).
Quaternion4f phyNormalizeOrIdentity(const Quaternion4f &q);

// The angular velocity, in the source body's frame, that turns the current relative rotation
// conj(qSrc) qDst towards qDesired the short way round: 0.8 of the error angle per step, at most fMaxSpeed.
// Zero when the error's axis is shorter than 1e-5.
Vector3f phyOrientationDriveVelocity(const Quaternion4f &qSrc, const Quaternion4f &qDst,
                                     const Quaternion4f &qDesired, FLOAT fStep, FLOAT fMaxSpeed);

// Writes three angular rows from iRow that drive the relative rotation towards qDesired: the source's
// angular block the identity, the destination's minus the identity (with a destination), right-hand sides
// minus the drive velocity in the world, bounds plus and minus fForce.
void phyWriteOrientationDrive(CEquationSystem &eqs, INDEX iRow, BOOL bDst, const Quaternion4f &qSrc,
                              const Quaternion4f &qDst, const Quaternion4f &qDesired, FLOAT fMaxSpeed,
                              FLOAT fForce);

// Splits a rotation t (the source body's rotation seen from a joint frame) into the twist about the frame's
// z axis and the swing that tips the z axis: fTwist = 2 atan2(t.z, t.w); (fSwingX, fSwingY) is the x and y
// part of the swing's rotation vector, whose length is the swing angle.
void phySwingTwistFromQuaternion(const Quaternion4f &t, FLOAT &fTwist, FLOAT &fSwingX, FLOAT &fSwingY);

// The outward direction of the swing ellipse (half-axes fA and fB) at its point (fX, fY), as the swing
// limit extends it to find a point well outside: (x / 2, y a² / (2 b²)); on the y axis (|1.5 x| < 1e-6) it
// is (0, the sign of y), a zero y giving 0.
Vector2f phyEllipseOutwardDirection(FLOAT fX, FLOAT fY, FLOAT fA, FLOAT fB);
