#pragma once
// Skeletons: the bone hierarchy of a model at several levels of detail, loaded from "*.skl" files and shared
// through the resource system. A skeleton is pure data; animation state lives in the model instance.
//
//   CSkeleton *pskl = ...;                         // loaded by the resource system
//   INDEX iLOD = sklFindLOD(pskl, fDistance);      // -1: no LOD serves that distance
//   CSkeletonLOD *pslod = sklGetLOD(pskl, iLOD);
//   SkeletonBone *psb = sklFindBone(pslod, IDENT("Head"));
//
// Each LOD keeps a lookup table (name, bone index) sorted by the identity of the name, so that the renderer
// can merge it against other tables sorted the same way. The tables are rebuilt whenever the metadata has
// filled a skeleton in (load and clone); code that edits bones by hand calls sklBuildBoneLookupTables.
//
// The accessors never throw: a null skeleton or LOD, or an index out of range, reports to the code guard
// (once per call site) and gives 0, null or -1.0.

#include "core/base/Ident.h"
#include "core/base/Matrix.h"
#include "core/base/Quaternion.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Types.h"
#include "core/base/Vector.h"
#include "core/meta/ClassDeclaration.h"
#include "core/meta/CoreTypes.h"
#include "core/meta/Object.h"
#include "core/resources/Resource.h"

// The rotation axes a bone offers to inverse kinematics (a set of bits).
enum SkeletonBoneIKFlags : ULONG {
  SIKF_HEADING = 1,
  SIKF_PITCH = 2,
  SIKF_BANKING = 4,
};
MD_DECLARE_ENUM(SkeletonBoneIKFlags);

// π as the single-precision value that the rotation limits default to.
inline constexpr FLOAT SKL_PI = 3.14159274f;

struct SkeletonBone {
  MD_DECLARE_STRUCT(SkeletonBone)
public:
  IDENT sb_idName = IDENT("Unnamed");
  IDENT sb_idParent;                 // empty for a root bone
  FLOAT sb_fLength = 1.0f;
  Vector3f sb_vMinLimit{-SKL_PI, -SKL_PI, -SKL_PI}; // heading, pitch, banking, in radians
  Vector3f sb_vMaxLimit{SKL_PI, SKL_PI, SKL_PI};
  SkeletonBoneIKFlags sb_ulIKFlags = SkeletonBoneIKFlags(0);
  FLOAT sb_fOffsetLength = 0.0f;
  QuatVect sb_qvRelPlacement = QuatVect::Identity();         // relative to the parent bone
  Matrix34f sb_mInvAbsPlacement = Matrix34f::Identity();     // inverse of the rest pose's absolute placement
};

struct BoneLookup {
  MD_DECLARE_STRUCT(BoneLookup)
public:
  IDENT bl_idBoneName;
  INDEX bl_iBoneIndex = 0; // in the LOD's bone array
};

class CSkeletonLOD {
  MD_DECLARE_STRUCT(CSkeletonLOD)
public:
  FLOAT slod_fMaxDistance = 1000000.0f;          // serves distances below this
  EPlatform slod_plaPlatform = EPlatform(-1);    // the platforms that use this LOD
  CStaticStackArray<SkeletonBone> slod_asbBones; // parents by name
  CStaticArray<BoneLookup> slod_ablBoneLookupTable; // derived: ascending by name identity
};

// Editing data that an editor attaches to a skeleton; its content belongs to the editor.
class CEditSkeleton : public CObject {
  MD_DECLARE_CLASS(CEditSkeleton)
public:
  ~CEditSkeleton() override;
};

class CSkeleton : public CResource {
  MD_DECLARE_CLASS(CSkeleton)
public:
  CSkeleton() = default;
  CSkeleton(const CSkeleton &) = delete;
  CSkeleton &operator=(const CSkeleton &) = delete;
  // Hands the editing data to the edit handler (or deletes it when there is none), then frees the LODs.
  ~CSkeleton() override;

  // Removes every LOD that none of the platforms in the mask uses; the others keep their order.
  void Finalize(EPlatform ePlatform, BOOL bFlag) override;

  CStaticArray<CSkeletonLOD> skl_aslodSkeletonLODs;
  CEditSkeleton *skl_pesEdit = nullptr; // owned; null at run time
};

// The process-wide hook through which an editor keeps track of the skeletons it has open. None is
// installed outside an editor.
class CSkeletonEditHandler {
public:
  virtual ~CSkeletonEditHandler() = default;
  // Whether the editing data is open in the editor.
  virtual BOOL IsOpen(CEditSkeleton *pes) = 0;
  // Takes the editing data of a skeleton being destroyed and deletes it.
  virtual void DeleteEditData(CEditSkeleton *pes) = 0;
};
// Installs a handler (null for none); returns the previous one.
CSkeletonEditHandler *sklSetEditHandler(CSkeletonEditHandler *pseh);

INDEX sklGetLODCount(const CSkeleton *pskl);
CSkeletonLOD *sklGetLOD(CSkeleton *pskl, INDEX iLOD);
INDEX sklGetLODBoneCount(const CSkeletonLOD *pslod);
FLOAT sklGetLODMaxDistance(const CSkeletonLOD *pslod);
// The first bone of that name (identifiers compare by identity); null when there is none.
SkeletonBone *sklFindBone(CSkeletonLOD *pslod, IDENT idName);
// The qualifying LOD (distance strictly below its maximum) with the smallest maximum distance, the last of
// equal ones; -1 when none qualifies. Distance 0 asks for the finest LOD.
INDEX sklFindLOD(const CSkeleton *pskl, FLOAT fDistance);
void sklBuildBoneLookupTables(CSkeleton *pskl);
BOOL sklIsBeingEdited(const CSkeleton *pskl);

// Start and stop of "Service.Skeleton": the row of CSkeleton in the resource-type registry.
void sklRegisterSkeletonType();
void sklUnregisterSkeletonType();
