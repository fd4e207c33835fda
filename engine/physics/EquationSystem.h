#pragma once
// The buffer that joints write their constraint equations into: one row per equation, relating the
// velocities of the joint's two bodies, and one entry per body that takes part in the step. A joint writes
// only the entries its equations need, from row eqs_iEquation on; the solver presets the rest (unbounded
// rows, zero Jacobians and softness) and advances eqs_iEquation by what each joint wrote.

#include "core/base/DenseMatrix.h"
#include "core/base/StaticArray.h"

class CBody;

// The bounds that stand for "unbounded" throughout the physics subsystem, compared bit for bit.
inline constexpr FLOAT PHY_UNBOUNDED = 3e38f;

struct CEquationSystem {
  // Per equation, the source body's coefficients: columns 0-2 its linear velocity, 3-5 its angular velocity.
  MatrixXf eqs_mJacobianSrc;
  // The same for the destination body; written only when the joint has one.
  MatrixXf eqs_mJacobianDst;
  VectorXf eqs_vRhs;  // the wanted relative velocity, error correction included
  VectorXf eqs_vLow;  // the lowest impulse; -3e38 for none
  VectorXf eqs_vHigh; // the highest impulse; +3e38 for none
  VectorXf eqs_vCsp;  // constraint softness
  VectorXf eqs_vCfm;  // a second softness term
  // For a contact's friction equations, the row of its normal equation.
  CStaticArray<INDEX> eqs_vFrictionIndex;
  // Per body (row = its solver index): position x, y, z, then the rotation quaternion x, y, z, w.
  MatrixXf eqs_mBodyPlacements;
  // Per body, six entries from 6 x its solver index: linear, then angular velocity.
  VectorXf eqs_vBodyVelocities;
  INDEX eqs_iEquation = 0; // the row of the first equation of the joint being built
  FLOAT eqs_fStep = 0.0f;  // the step length in seconds

  // A body's placement by its solver index; the identity for a null body, an index outside the matrix or a
  // matrix narrower than 7 columns.
  QuatVect GetBodyPlacement(const CBody *pbo) const;
  // Whether ct rows from eqs_iEquation fit in every per-equation field: a joint checks it before writing.
  BOOL HasRoom(INDEX ct) const;
};
