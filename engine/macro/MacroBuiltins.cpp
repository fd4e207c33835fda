// The macro language's own global functions: groups of objects, vector, quaternion and placement values,
// random numbers, and distances and angles between entities. Macro calls reach them by name through the
// generic function call; they are declared with the completion flag that the editor lists.

#include "engine/macro/MacroBuiltins.h"

#include "engine/macro/MacroInterpreter.h"

#include "core/base/Console.h"
#include "core/base/MathFunctions.h"
#include "core/base/Quaternion.h"
#include "core/base/Rotation.h"
#include "core/meta/CallStub.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Object.h"
#include "core/meta/Registration.h"
#include "core/resources/MetaHandle.h"

#include <algorithm>
#include <cmath>

namespace {

// Macro code works in degrees while the math library takes and gives radians, so the angles that
// cross between them pass through one of these two factors: 90 degrees becomes about 1.5708 on the
// way in, and about 90 again on the way out.
constexpr FLOAT DEG_TO_RAD = 0.017453292f;
constexpr FLOAT RAD_TO_DEG = 57.295776f;

// Null until macSetPlacementQuery installs a function. Until then PlacementOf fails for every
// handle, and the distance and angle functions return their failure values.
FPlacementQuery _pfPlacement = nullptr;

// Callers may read qv only after a TRUE result. FALSE covers a handle without an object, a query
// that is not installed yet, and an object that the query itself refuses.
BOOL PlacementOf(const Handle<CObject> &h, QuatVect &qv) {
  CObject *pob = h.Get();
  if (pob == nullptr || _pfPlacement == nullptr) return FALSE;
  return _pfPlacement(pob, qv);
}

// World to the frame of an orientation: the transpose of its rotation.
Vector3f ToLocal(const Quaternion4f &q, const Vector3f &v) {
  // Negating x, y and z gives the conjugate, which equals the inverse only for a quaternion of
  // unit length. Nothing is normalised here, so q has to arrive normalised.
  const Quaternion4f qInverse{-q.x, -q.y, -q.z, q.w};
  return mthRotateVector(qInverse, v);
}

FLOAT Length(const Vector3f &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

CVariant GroupOf(const CStaticStackArray<CObject *> &apob) { return CVariant::FromObjects(apob); }

// Compares pointers, not contents, and gives the first match or -1. A null pob is looked up like
// any other pointer, so it is found only if the list itself holds a null.
INDEX IndexIn(const CStaticStackArray<CObject *> &apob, const CObject *pob) {
  for (INDEX i = 0; i < apob.Count(); i++) {
    if (apob[i] == pob) return i;
  }
  return -1;
}

// The result carries heading in x, pitch in y and bank in z. FromDegrees reads the same order,
// which lets the macSetH, macSetP and macSetB functions change one component and convert back.
Vector3f EulerDegrees(const Quaternion4f &q) {
  FLOAT fH = 0.0f;
  FLOAT fP = 0.0f;
  FLOAT fB = 0.0f;
  mthEulerFromQuaternion(fH, fP, fB, q);
  return {fH * RAD_TO_DEG, fP * RAD_TO_DEG, fB * RAD_TO_DEG};
}

Quaternion4f FromDegrees(const Vector3f &vAngles) {
  Quaternion4f q;
  mthQuaternionFromEuler(q, vAngles.x * DEG_TO_RAD, vAngles.y * DEG_TO_RAD, vAngles.z * DEG_TO_RAD);
  return q;
}

} // namespace

void macSetPlacementQuery(FPlacementQuery pf) { _pfPlacement = pf; }

Handle<CObject> macGetEventSender() { return macGetLastEventSender(); }

INDEX macGetMembersCount(const CVariant &vntGroup) { return CVariant::GetObjects(vntGroup).Count(); }

BOOL macIsMember(const CVariant &vntGroup, Handle<CObject> hobMember) {
  return IndexIn(CVariant::GetObjects(vntGroup), hobMember.Get()) >= 0;
}

INDEX macGetMemberIndex(const CVariant &vntGroup, Handle<CObject> hobMember) {
  return IndexIn(CVariant::GetObjects(vntGroup), hobMember.Get());
}

// Members count from 0: in a group of three, 0 to 2 are valid, while -1 and 3 print the warning
// and give an empty handle.
Handle<CObject> macGetMember(const CVariant &vntGroup, INDEX iMember) {
  const CStaticStackArray<CObject *> apob = CVariant::GetObjects(vntGroup);
  if (iMember < 0 || iMember >= apob.Count()) {
    conWarning("GetMember() macro function called on variable with member index out of range (=%1)\n", iMember);
    return Handle<CObject>();
  }
  return Handle<CObject>(apob[iMember]);
}

CVariant macAddToGroup(const CVariant &vntGroup, const CVariant &vntNewMembers) {
  CStaticStackArray<CObject *> apob = CVariant::GetObjects(vntGroup);
  const CStaticStackArray<CObject *> apobNew = CVariant::GetObjects(vntNewMembers);
  for (INDEX i = 0; i < apobNew.Count(); i++) {
    // The search runs over the growing result, so a member repeated within vntNewMembers is also
    // added once: {A, B} plus {B, C, C} gives {A, B, C}. Repeats already present in vntGroup stay.
    if (IndexIn(apob, apobNew[i]) < 0) apob.Push(apobNew[i]);
  }
  return GroupOf(apob);
}

CVariant macRemoveFromGroup(const CVariant &vntGroup, const CVariant &vntMembersToRemove) {
  CStaticStackArray<CObject *> apob = CVariant::GetObjects(vntGroup);
  const CStaticStackArray<CObject *> apobGone = CVariant::GetObjects(vntMembersToRemove);
  CStaticStackArray<CObject *> apobKept;
  // The last member takes the place of a removed one.
  std::vector<CObject *> a;
  for (INDEX i = 0; i < apob.Count(); i++) a.push_back(apob[i]);
  for (INDEX i = 0; i < apobGone.Count(); i++) {
    // Each entry to remove takes out at most one occurrence, and one that is not in the group is
    // skipped. Order is not kept: removing B from {A, B, C, D} leaves {A, D, C}, so member indices
    // taken before the call may no longer fit.
    auto it = std::find(a.begin(), a.end(), apobGone[i]);
    if (it == a.end()) continue;
    *it = a.back();
    a.pop_back();
  }
  for (CObject *pob : a) apobKept.Push(pob);
  return GroupOf(apobKept);
}

FLOAT macRnd() { return mthRndF(); }
FLOAT macAbsF(FLOAT fNumber) { return std::fabs(fNumber); }

// A divisor of 0 and the smallest INDEX over -1 have no result in integer division: they give 0 instead of
// stopping the engine.
INDEX macDivI(INDEX iA, INDEX iB) {
  // The smallest INDEX divided by -1 would be 2147483648, one more than a 32-bit INDEX can hold.
  // Other quotients are cut toward zero: -7 over 3 gives -2.
  if (iB == 0 || (iB == -1 && iA == INDEX(0x80000000))) return 0;
  return iA / iB;
}
INDEX macModI(INDEX iA, INDEX iB) {
  // A remainder by -1 is 0 for any iA, so returning early loses nothing and keeps the smallest
  // INDEX away from the operator. Otherwise the sign follows iA: -7 by 3 gives -1.
  if (iB == 0 || iB == -1) return 0;
  return iA % iB;
}

Vector3f macV3f(FLOAT fX, FLOAT fY, FLOAT fZ) { return {fX, fY, fZ}; }
Quaternion4f macQ(FLOAT fH, FLOAT fP, FLOAT fB) { return FromDegrees({fH, fP, fB}); }
QuatVect macQV(const Quaternion4f &q, const Vector3f &v) { return {q, v}; }
FLOAT macGetX(const Vector3f &v) { return v.x; }
FLOAT macGetY(const Vector3f &v) { return v.y; }
FLOAT macGetZ(const Vector3f &v) { return v.z; }
Vector3f macSetX(const Vector3f &v, FLOAT f) { return {f, v.y, v.z}; }
Vector3f macSetY(const Vector3f &v, FLOAT f) { return {v.x, f, v.z}; }
Vector3f macSetZ(const Vector3f &v, FLOAT f) { return {v.x, v.y, f}; }
Vector3f macGetHPB(const Quaternion4f &q) { return EulerDegrees(q); }
FLOAT macGetH(const Quaternion4f &q) { return EulerDegrees(q).x; }
FLOAT macGetP(const Quaternion4f &q) { return EulerDegrees(q).y; }
FLOAT macGetB(const Quaternion4f &q) { return EulerDegrees(q).z; }
// Splits q into angles, replaces the heading and builds a new quaternion. The pitch and bank kept
// are those the decomposition finds, which need not be the numbers once given to macQ, since
// several sets of angles describe one rotation.
Quaternion4f macSetH(const Quaternion4f &q, FLOAT f) {
  Vector3f v = EulerDegrees(q);
  v.x = f;
  return FromDegrees(v);
}
Quaternion4f macSetP(const Quaternion4f &q, FLOAT f) {
  Vector3f v = EulerDegrees(q);
  v.y = f;
  return FromDegrees(v);
}
Quaternion4f macSetB(const Quaternion4f &q, FLOAT f) {
  Vector3f v = EulerDegrees(q);
  v.z = f;
  return FromDegrees(v);
}
Quaternion4f macGetQ(const QuatVect &qv) { return qv.q; }
Vector3f macGetV(const QuatVect &qv) { return qv.v; }
QuatVect macSetQ(const QuatVect &qv, const Quaternion4f &q) { return {q, qv.v}; }
QuatVect macSetV(const QuatVect &qv, const Vector3f &v) { return {qv.q, v}; }
FLOAT macLenV3f(const Vector3f &v) { return Length(v); }

Vector3f macGetViewAngle(Handle<CObject> henWatcher, Handle<CObject> henTarget) {
  QuatVect qvWatcher;
  QuatVect qvTarget;
  if (!PlacementOf(henWatcher, qvWatcher) || !PlacementOf(henTarget, qvTarget)) return {};
  Vector3f d{qvTarget.v.x - qvWatcher.v.x, qvTarget.v.y - qvWatcher.v.y, qvTarget.v.z - qvWatcher.v.z};
  const FLOAT fLength = Length(d);
  // For a very small length 1 / fLength would overflow to infinity; the cap of 3e38 still fits in
  // a FLOAT.
  const FLOAT fFactor = fLength > 0.0f ? std::min(1.0f / fLength, 3e38f) : 3e38f;
  d = {d.x * fFactor, d.y * fFactor, d.z * fFactor};
  if (fLength == 0.0f) d = {};
  const Vector3f l = ToLocal(qvWatcher.q, d);
  // Rounding can push l.y slightly past 1, where asin has no result, hence the clamp.
  const FLOAT fPitch = std::asin(std::clamp(l.y, -1.0f, 1.0f));
  // Straight ahead is -z and heading grows toward -x: l = (0, 0, -1) gives 0 and l = (-1, 0, 0)
  // gives 90 degrees. Beyond about 82 degrees of pitch the horizontal part is too small for a
  // steady heading, so it is fixed at 0.
  const FLOAT fHeading = (l.y > 0.99f || l.y < -0.99f) ? 0.0f : std::atan2(-l.x, -l.z);
  return {fHeading * RAD_TO_DEG, fPitch * RAD_TO_DEG, 0.0f};
}

// The offset is turned into the source's frame but not scaled, so its length is still the distance
// between the two.
Vector3f macGetRelDistance3D(Handle<CObject> henSrc, Handle<CObject> henDst) {
  QuatVect qvSrc;
  QuatVect qvDst;
  if (!PlacementOf(henSrc, qvSrc) || !PlacementOf(henDst, qvDst)) return {};
  return ToLocal(qvSrc.q, {qvDst.v.x - qvSrc.v.x, qvDst.v.y - qvSrc.v.y, qvDst.v.z - qvSrc.v.z});
}

// Uses positions alone, not orientations. A real distance is never negative, so -1 tells a missing
// placement from two entities at the same spot.
FLOAT macGetDistance(Handle<CObject> henSrc, Handle<CObject> henDst) {
  QuatVect qvSrc;
  QuatVect qvDst;
  if (!PlacementOf(henSrc, qvSrc) || !PlacementOf(henDst, qvDst)) return -1.0f;
  return Length({qvDst.v.x - qvSrc.v.x, qvDst.v.y - qvSrc.v.y, qvDst.v.z - qvSrc.v.z});
}

MD_MODULE("Engine");
MD_FUNCTION(macGetEventSender, 0x4002);
MD_FUNCTION(macGetMembersCount, 0x4002);
// The one function in this list that returns BOOL, and the one whose type name is given as text.
MD_FUNCTION_AS(macIsMember, "BOOL", 0x4002);
MD_FUNCTION(macGetMemberIndex, 0x4002);
MD_FUNCTION(macGetMember, 0x4002);
MD_FUNCTION(macAddToGroup, 0x4002);
MD_FUNCTION(macRemoveFromGroup, 0x4002);
MD_FUNCTION(macRnd, 0x4002);
MD_FUNCTION(macAbsF, 0x4002);
MD_FUNCTION(macDivI, 0x4002);
MD_FUNCTION(macModI, 0x4002);
MD_FUNCTION(macV3f, 0x4002);
MD_FUNCTION(macQ, 0x4002);
MD_FUNCTION(macQV, 0x4002);
MD_FUNCTION(macGetX, 0x4002);
MD_FUNCTION(macGetY, 0x4002);
MD_FUNCTION(macGetZ, 0x4002);
MD_FUNCTION(macSetX, 0x4002);
MD_FUNCTION(macSetY, 0x4002);
MD_FUNCTION(macSetZ, 0x4002);
MD_FUNCTION(macGetHPB, 0x4002);
MD_FUNCTION(macGetH, 0x4002);
MD_FUNCTION(macGetP, 0x4002);
MD_FUNCTION(macGetB, 0x4002);
MD_FUNCTION(macSetH, 0x4002);
MD_FUNCTION(macSetP, 0x4002);
MD_FUNCTION(macSetB, 0x4002);
MD_FUNCTION(macGetQ, 0x4002);
MD_FUNCTION(macGetV, 0x4002);
MD_FUNCTION(macSetQ, 0x4002);
MD_FUNCTION(macSetV, 0x4002);
MD_FUNCTION(macLenV3f, 0x4002);
MD_FUNCTION(macGetViewAngle, 0x4002);
MD_FUNCTION(macGetRelDistance3D, 0x4002);
MD_FUNCTION(macGetDistance, 0x4002);
