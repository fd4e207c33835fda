/*
 * Registers the distributions with the meta system and turns the ranges held in their members into
 * random placements. A shape first draws the numbers for its position, then builds the rotation
 * that faces outwards or takes the identity, and hands it to Disturbed, which draws three more for
 * heading, pitch and banking. The three shapes share this pattern, while the plain distribution
 * returns the identity without a draw. Because the generator's state is shared, adding, dropping
 * or reordering a draw in one method shifts the results of whatever draws next.
 */
#include "engine/physics/DestructionDistribution.h"

#include "core/base/MathFunctions.h"
#include "core/base/Rotation.h"
#include "core/meta/Registration.h"

#include <algorithm>
#include <cmath>

MD_MODULE("Engine");

MD_BEGIN_CLASS(CDisturbOrientation, void, 2, MDO_CREATABLE)
  MD_MEMBER(do_fHMin, "2").Label("H min")
  MD_MEMBER(do_fHMax, "3").Label("H max")
  MD_MEMBER(do_fPMin, "4").Label("P min")
  MD_MEMBER(do_fPMax, "5").Label("P max")
  MD_MEMBER(do_fBMin, "6").Label("B min")
  MD_MEMBER(do_fBMax, "7").Label("B max")
MD_END_CLASS();

MD_BEGIN_CLASS(CDFXDistribution, CObject, 4, MDO_CREATABLE)
  MD_DISPLAY_NAME("Normal distribution")
  MD_MEMBER(dfxd_idBoneName, "3").Label("Relative from bone")
  MD_MEMBER(dfxd_qvRelPlacement, "1").Label("Placement")
  MD_MEMBER(dfxd_doDisturbOrientation, "2").Label("Disturb orientation")
MD_END_CLASS();

MD_BEGIN_CLASS(CDFXDistributionSphere, CDFXDistribution, 2, MDO_CREATABLE)
  MD_DISPLAY_NAME("Sphere distribution")
  MD_MEMBER(dfxds_ctPlacements, "9").Label("Count of placements")
  MD_MEMBER(dfxds_fRMin, "2").Label("R min")
  MD_MEMBER(dfxds_fRMax, "3").Label("R max")
  MD_MEMBER(dfxds_fHMin, "4").Label("H min")
  MD_MEMBER(dfxds_fHMax, "5").Label("H max")
  MD_MEMBER(dfxds_fPMin, "6").Label("P min")
  MD_MEMBER(dfxds_fPMax, "7").Label("P max")
  MD_MEMBER(dfxds_bResetOrientation, "8").Label("Reset orientation").Type("BOOL")
MD_END_CLASS();

MD_BEGIN_CLASS(CDFXDistributionLine, CDFXDistribution, 5, MDO_CREATABLE)
  MD_DISPLAY_NAME("Line distribution")
  MD_MEMBER(dfxdl_fLength, "1").Label("Length")
  MD_MEMBER(dfxdl_fRadius, "4").Label("Radius")
  MD_MEMBER(dfxdl_fAngleMin, "8").Label("Angle min")
  MD_MEMBER(dfxdl_fAngleMax, "9").Label("Angle max")
  MD_MEMBER(dfxdl_fRndOffsetRatio, "6").Label("Rnd line offset ratio")
  MD_MEMBER(dfxdl_ctPlacements, "2").Label("Count of placements")
  MD_MEMBER(dfxdl_bResetOrientation, "7").Label("Reset orientation").Type("BOOL")
MD_END_CLASS();

MD_BEGIN_CLASS(CDFXDistributionBox, CDFXDistribution, 2, MDO_CREATABLE)
  MD_DISPLAY_NAME("Box distribution")
  MD_MEMBER(dfxdb_vSize, "2").Label("Size")
  MD_MEMBER(dfxdb_ctPlacements, "3").Label("Count of placements")
  MD_MEMBER(dfxdl_bResetOrientation, "4").Label("Reset orientation").Type("BOOL")
MD_END_CLASS();

namespace {

constexpr FLOAT DFX_DEG_TO_RAD = 0.017453292f;
// Below this a vector counts as zero and gives no direction of its own.
constexpr FLOAT DFX_ZERO_LENGTH = 1.2e-07f;

// min + r * (max - min) with r the next draw.
FLOAT DrawBetween(FLOAT fMin, FLOAT fMax) {
  // The draw is taken even when both bounds are equal, so the number of draws does not depend on
  // the range. The bounds need not be in order: from 10 to 4 with r = 0.5 gives 7.
  const FLOAT r = mthRndF();
  return fMin + r * (fMax - fMin);
}

Quaternion4f RotationOfDegrees(FLOAT fHeading, FLOAT fPitch, FLOAT fBanking) {
  Quaternion4f q;
  // mthQuaternionFromEuler is given radians here; a heading of 90 goes in as about 1.5708.
  mthQuaternionFromEuler(q, fHeading * DFX_DEG_TO_RAD, fPitch * DFX_DEG_TO_RAD, fBanking * DFX_DEG_TO_RAD);
  return q;
}

} // namespace

// C++ leaves the evaluation order of function arguments open, so draws written inside the
// RotationOfDegrees call could trade places between compilers and give a seeded run other
// rotations.
void CDisturbOrientation::GetRandomRotation(Quaternion4f &qOut) const {
  // Separate statements: the draws must come in this order.
  const FLOAT fH = DrawBetween(do_fHMin, do_fHMax);
  const FLOAT fP = DrawBetween(do_fPMin, do_fPMax);
  const FLOAT fB = DrawBetween(do_fBMin, do_fBMax);
  qOut = RotationOfDegrees(fH, fP, fB);
}

Quaternion4f CDFXDistribution::Disturbed(const Quaternion4f &q) const {
  Quaternion4f qDisturbance;
  dfxd_doDisturbOrientation.GetRandomRotation(qDisturbance);
  // The disturbance stands on the right, so it acts first, in the piece's own frame, and q then
  // carries the disturbed piece into place. Swapping the factors would turn the piece about the
  // distribution's axes instead.
  return q * qDisturbance;
}

INDEX CDFXDistribution::GetPlacementCount() const {
  return 1;
}

void CDFXDistribution::GetPlacement(QuatVect &qvOut, INDEX) const {
  qvOut = QuatVect::Identity();
}

void CDFXDistribution::GetDirection(Vector3f &vOut, const Vector3f &vOrigin, const QuatVect &qvPlacement) const {
  // Both points must be in the same frame, since they are subtracted as they are.
  const Vector3f vDelta = qvPlacement.v - vOrigin;
  const FLOAT fLength = mthLength(vDelta);
  // Too short a difference has no usable direction. The fallback is the same -z axis along which
  // the sphere pushes its pieces out, so a piece at radius 0 still gets a direction from its
  // rotation.
  if (fLength < DFX_ZERO_LENGTH) {
    vOut = mthRotateVector(qvPlacement.q, Vector3f{0.0f, 0.0f, -1.0f});
    return;
  }
  vOut = mthSafeNormalize(vDelta);
}

INDEX CDFXDistributionSphere::GetPlacementCount() const {
  // std::max needs both arguments to have one type, hence the cast of the zero.
  return std::max(dfxds_ctPlacements, INDEX(0));
}

void CDFXDistributionSphere::GetPlacement(QuatVect &qvOut, INDEX) const {
  // Six draws in all: heading, pitch, radius, then the three of the disturbance.
  const FLOAT fH = DrawBetween(dfxds_fHMin, dfxds_fHMax);
  const FLOAT fP = DrawBetween(dfxds_fPMin, dfxds_fPMax);
  const FLOAT fR = DrawBetween(dfxds_fRMin, dfxds_fRMax);
  const Quaternion4f qOutwards = RotationOfDegrees(fH, fP, 0.0f);
  // The piece starts on the -z axis and is turned into place: heading 0, pitch 0 and radius 3 give
  // (0, 0, -3). The radius is scaled straight from the draw, not by volume, so with even draws
  // from 0 to 5 half the pieces land within 2.5 and crowd the centre.
  qvOut.v = mthRotateVector(qOutwards, Vector3f{0.0f, 0.0f, -fR});
  // The reset changes just the piece's facing; its position keeps the drawn angles, and the
  // disturbance applies either way.
  qvOut.q = Disturbed(dfxds_bResetOrientation ? Quaternion4f::Identity() : qOutwards);
}

INDEX CDFXDistributionLine::GetPlacementCount() const {
  return std::max(dfxdl_ctPlacements, INDEX(0));
}

void CDFXDistributionLine::GetPlacement(QuatVect &qvOut, INDEX iPlacement) const {
  // The spacing divides by the count less one: a single piece has no spacing, takes no offset draw and sits
  // at the centre, where the formula centres every row of pieces.
  FLOAT fAlong = 0.0f;
  if (dfxdl_ctPlacements != 1) {
    // Taken even when the offset ratio is 0, so the ratio does not change the number of draws.
    const FLOAT r0 = mthRndF();
    const FLOAT fIntervals = FLOAT(dfxdl_ctPlacements - 1);
    const FLOAT fSpacing = dfxdl_fLength / fIntervals;
    // With length 10 and 5 pieces the spacing is 2.5 and the pieces sit at -5, -2.5, 0, 2.5 and 5.
    // At ratio 1, r0 = 0.9 moves a piece by 0.4 x 2.5 = 1 along the axis.
    fAlong = (FLOAT(iPlacement) / fIntervals - 0.5f) * dfxdl_fLength + (r0 - 0.5f) * dfxdl_fRndOffsetRatio * fSpacing;
  }
  const FLOAT fAngle = DrawBetween(dfxdl_fAngleMin, dfxdl_fAngleMax);
  const FLOAT fRadius = mthRndF() * dfxdl_fRadius;
  const Quaternion4f qAround = RotationOfDegrees(0.0f, fAngle, 0.0f);
  qvOut.v = Vector3f{fAlong, 0.0f, 0.0f} + mthRotateVector(qAround, Vector3f{0.0f, 0.0f, -fRadius});
  qvOut.q = Disturbed(dfxdl_bResetOrientation ? Quaternion4f::Identity() : qAround);
}

void CDFXDistributionLine::GetDirection(Vector3f &vOut, const Vector3f &, const QuatVect &) const {
  // This angle is drawn anew, so it differs from the one GetPlacement used for the same piece.
  // Angle 0 gives (0, 0, -1) and 90 gives (0, 1, 0); sine and cosine already make a unit vector.
  const FLOAT fAngle = DrawBetween(dfxdl_fAngleMin, dfxdl_fAngleMax) * DFX_DEG_TO_RAD;
  vOut = Vector3f{0.0f, std::sin(fAngle), -std::cos(fAngle)};
}

INDEX CDFXDistributionBox::GetPlacementCount() const {
  return std::max(dfxdb_ctPlacements, INDEX(0));
}

void CDFXDistributionBox::GetPlacement(QuatVect &qvOut, INDEX) const {
  const Vector3f &vSize = dfxdb_vSize;
  const FLOAT r1 = mthRndF();
  const FLOAT r2 = mthRndF();
  const FLOAT r3 = mthRndF();
  // Shifts a draw from 0 to 1 onto the span around the centre: size 10 and r1 = 0.8 give x = 3.
  qvOut.v = Vector3f{r1 * vSize.x - vSize.x / 2.0f, r2 * vSize.y - vSize.y / 2.0f, r3 * vSize.z - vSize.z / 2.0f};

  Quaternion4f q = Quaternion4f::Identity();
  const FLOAT fLength = mthLength(qvOut.v);
  // A piece at the very centre has no outward direction and keeps the identity, as with a reset.
  if (!dfxdl_bResetOrientation && fLength > DFX_ZERO_LENGTH) {
    const Vector3f u = mthSafeNormalize(qvOut.v);
    // Rounding can leave u.y just past 1, where asin returns NaN; the clamp prevents that.
    const FLOAT fPitch = std::asin(std::clamp(u.y, -1.0f, 1.0f));
    // Straight up or down the heading is undefined; take 0 rather than the noise of x and z.
    const FLOAT fHeading = (u.y > 0.99f || u.y < -0.99f) ? 0.0f : std::atan2(-u.x, -u.z);
    // These angles turn -z onto u and are already radians, so RotationOfDegrees would scale them
    // wrongly. For u = (1, 0, 0) the pitch is 0 and the heading a quarter turn backwards.
    mthQuaternionFromEuler(q, fHeading, fPitch, 0.0f);
  }
  qvOut.q = Disturbed(q);
}
