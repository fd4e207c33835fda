#pragma once
// Rotation conversions. Angles are radians; rotations by positive angles turn counter-clockwise seen from the
// positive end of their axis. Euler angles are heading (about +Y), pitch (about +X) and banking (about +Z),
// applied as R = R_Y(heading) · R_X(pitch) · R_Z(banking); a Vector3f of angles holds them in that order.

#include "core/base/Quaternion.h"

void mthMatrixFromEuler(Matrix33f &mOut, FLOAT fHeading, FLOAT fPitch, FLOAT fBanking);
void mthMatrixFromEuler(Matrix33f &mOut, const Vector3f &vAngles);
// q_H · q_P · q_B, the first product formed first.
void mthQuaternionFromEuler(Quaternion4f &qOut, FLOAT fHeading, FLOAT fPitch, FLOAT fBanking);
void mthQuaternionFromEuler(Quaternion4f &qOut, const Vector3f &vAngles);
// The angles of a unit quaternion. At a pitch of ±90 degrees the banking is 0 and the whole turn about Y goes
// into the heading.
void mthEulerFromQuaternion(FLOAT &fHeading, FLOAT &fPitch, FLOAT &fBanking, const Quaternion4f &q);
Vector3f mthEulerFromQuaternion(const Quaternion4f &q);

// (axis · sin(angle/2), cos(angle/2)); the axis is taken as given (callers pass a unit axis).
void mthQuaternionFromAxisAngle(Quaternion4f &qOut, FLOAT fAxisX, FLOAT fAxisY, FLOAT fAxisZ, FLOAT fAngle);
void mthMatrixFromAxisAngle(Matrix33f &mOut, FLOAT fAxisX, FLOAT fAxisY, FLOAT fAxisZ, FLOAT fAngle);

// A frame whose Z column is the direction (kept as given, not normalised).
void mthMatrixFromDirection(Matrix33f &mOut, const Vector3f &vDirection);
// A frame whose Y column is the direction (kept as given, not normalised).
void mthMatrixFromDirectionY(Matrix33f &mOut, const Vector3f &vDirection);

// Two vectors perpendicular to a unit normal n, with w = n × u.
void mthPlaneSpace(const Vector3f &vNormal, Vector3f &vU, Vector3f &vW);
