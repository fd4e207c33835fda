#pragma once
// The macro language's built-in global functions (registered with the metadata under the module "Engine").
// Entities are objects whose placement the world answers: until the world exists, its host installs the
// placement query; an object it does not place counts as a dead handle.

#include "core/base/Quaternion.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/resources/Handle.h"
#include "core/resources/Variant.h"

class CObject;

using FPlacementQuery = BOOL (*)(CObject *pob, QuatVect &qvOut);
void macSetPlacementQuery(FPlacementQuery pf);

Handle<CObject> macGetEventSender();
INDEX macGetMembersCount(const CVariant &vntGroup);
BOOL macIsMember(const CVariant &vntGroup, Handle<CObject> hobMember);
INDEX macGetMemberIndex(const CVariant &vntGroup, Handle<CObject> hobMember);
Handle<CObject> macGetMember(const CVariant &vntGroup, INDEX iMember);
CVariant macAddToGroup(const CVariant &vntGroup, const CVariant &vntNewMembers);
CVariant macRemoveFromGroup(const CVariant &vntGroup, const CVariant &vntMembersToRemove);
FLOAT macRnd();
FLOAT macAbsF(FLOAT fNumber);
INDEX macDivI(INDEX iA, INDEX iB);
INDEX macModI(INDEX iA, INDEX iB);
Vector3f macV3f(FLOAT fX, FLOAT fY, FLOAT fZ);
Quaternion4f macQ(FLOAT fH, FLOAT fP, FLOAT fB);
QuatVect macQV(const Quaternion4f &q, const Vector3f &v);
FLOAT macGetX(const Vector3f &v);
FLOAT macGetY(const Vector3f &v);
FLOAT macGetZ(const Vector3f &v);
Vector3f macSetX(const Vector3f &v, FLOAT f);
Vector3f macSetY(const Vector3f &v, FLOAT f);
Vector3f macSetZ(const Vector3f &v, FLOAT f);
Vector3f macGetHPB(const Quaternion4f &q);
FLOAT macGetH(const Quaternion4f &q);
FLOAT macGetP(const Quaternion4f &q);
FLOAT macGetB(const Quaternion4f &q);
Quaternion4f macSetH(const Quaternion4f &q, FLOAT f);
Quaternion4f macSetP(const Quaternion4f &q, FLOAT f);
Quaternion4f macSetB(const Quaternion4f &q, FLOAT f);
Quaternion4f macGetQ(const QuatVect &qv);
Vector3f macGetV(const QuatVect &qv);
QuatVect macSetQ(const QuatVect &qv, const Quaternion4f &q);
QuatVect macSetV(const QuatVect &qv, const Vector3f &v);
FLOAT macLenV3f(const Vector3f &v);
Vector3f macGetViewAngle(Handle<CObject> henWatcher, Handle<CObject> henTarget);
Vector3f macGetRelDistance3D(Handle<CObject> henSrc, Handle<CObject> henDst);
FLOAT macGetDistance(Handle<CObject> henSrc, Handle<CObject> henDst);
