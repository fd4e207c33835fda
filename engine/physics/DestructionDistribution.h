#pragma once
// Where a destruction effect puts its pieces. A distribution says how many placements to make and gives, on
// each request, a random placement inside its shape (in the distribution's own frame) and a direction for a
// piece, pointing away from an origin. The plain distribution puts every piece at its origin; the sphere,
// line and box kinds spread them, and each kind turns every placement by a random disturbance.
//
// All randomness comes from the engine's one global generator (mthRndF): the number and order of draws of
// each operation are part of its behaviour, so that a seeded run places pieces the same way every time.
//
//   for (INDEX i = 0; i < pdd->GetPlacementCount(); i++) {
//     QuatVect qv;
//     pdd->GetPlacement(qv, i);
//   }
//
// Angles in the data are degrees.

#include "core/base/Ident.h"
#include "core/base/Quaternion.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Object.h"

// A random turn of heading, pitch and banking, each drawn between its minimum and maximum (degrees).
struct CDisturbOrientation {
  MD_DECLARE_STRUCT(CDisturbOrientation)
public:
  FLOAT do_fHMin = 0.0f;
  FLOAT do_fHMax = 0.0f;
  FLOAT do_fPMin = 0.0f;
  FLOAT do_fPMax = 0.0f;
  FLOAT do_fBMin = 0.0f;
  FLOAT do_fBMax = 0.0f;

  // Three draws (heading, pitch, banking), even when every range is empty.
  void GetRandomRotation(Quaternion4f &qOut) const;
};

// The plain distribution: one piece, at the origin, unturned.
class CDFXDistribution : public CObject {
  MD_DECLARE_CLASS(CDFXDistribution)
public:
  IDENT dfxd_idBoneName;                              // read by the effect that owns the distribution
  QuatVect dfxd_qvRelPlacement = QuatVect::Identity(); // likewise
  CDisturbOrientation dfxd_doDisturbOrientation;

  // Never negative: a negative count in the data makes no placements.
  virtual INDEX GetPlacementCount() const;
  // The placement of piece iPlacement (only the line reads the index).
  virtual void GetPlacement(QuatVect &qvOut, INDEX iPlacement) const;
  // The unit direction from the origin to the placement; the placement's -z axis when they coincide.
  virtual void GetDirection(Vector3f &vOut, const Vector3f &vOrigin, const QuatVect &qvPlacement) const;

protected:
  // The rotation times a fresh disturbance; the disturbance's draws come last.
  Quaternion4f Disturbed(const Quaternion4f &q) const;
};

// Pieces at a random distance from the centre in a random direction of heading and pitch.
class CDFXDistributionSphere : public CDFXDistribution {
  MD_DECLARE_CLASS(CDFXDistributionSphere)
public:
  INDEX dfxds_ctPlacements = 5;
  FLOAT dfxds_fRMin = 0.0f;
  FLOAT dfxds_fRMax = 5.0f;
  FLOAT dfxds_fHMin = 0.0f;
  FLOAT dfxds_fHMax = 360.0f;
  FLOAT dfxds_fPMin = -90.0f;
  FLOAT dfxds_fPMax = 90.0f;
  BOOL dfxds_bResetOrientation = TRUE; // FALSE: pieces face outwards

  INDEX GetPlacementCount() const override;
  void GetPlacement(QuatVect &qvOut, INDEX iPlacement) const override;
};

// Pieces spread evenly along the x axis, centred on the origin, each at a random angle and distance around
// the axis.
class CDFXDistributionLine : public CDFXDistribution {
  MD_DECLARE_CLASS(CDFXDistributionLine)
public:
  FLOAT dfxdl_fLength = 10.0f;
  FLOAT dfxdl_fRadius = 0.0f;
  FLOAT dfxdl_fAngleMin = 0.0f;
  FLOAT dfxdl_fAngleMax = 360.0f;
  FLOAT dfxdl_fRndOffsetRatio = 0.0f; // how far (times the spacing) a piece may move along the axis
  INDEX dfxdl_ctPlacements = 5;
  BOOL dfxdl_bResetOrientation = TRUE;

  INDEX GetPlacementCount() const override;
  void GetPlacement(QuatVect &qvOut, INDEX iPlacement) const override;
  // A fresh random direction across the line: the placement and the origin are not read.
  void GetDirection(Vector3f &vOut, const Vector3f &vOrigin, const QuatVect &qvPlacement) const override;
};

// Pieces uniform in a box centred on the origin.
class CDFXDistributionBox : public CDFXDistribution {
  MD_DECLARE_CLASS(CDFXDistributionBox)
public:
  Vector3f dfxdb_vSize{10.0f, 10.0f, 10.0f};
  INDEX dfxdb_ctPlacements = 5;
  BOOL dfxdl_bResetOrientation = TRUE; // named with the line's prefix, as files store it

  INDEX GetPlacementCount() const override;
  void GetPlacement(QuatVect &qvOut, INDEX iPlacement) const override;
};
