/*
 * Checks and completes skeletons after the metadata system has filled them in, and answers queries
 * about their LODs and bones. Loading first verifies that parents precede their children and then
 * derives the sorted name tables; cloning only derives the tables. Queries return pointers into
 * the skeleton's own arrays, which stay the skeleton's property. The one piece of shared state is
 * the edit handler, consulted when a skeleton is destroyed or asked whether it is open.
 */
#include "engine/model/Skeleton.h"

#include "core/base/CodeGuard.h"
#include "core/base/Memory.h"
#include "core/meta/MetaReader.h"
#include "core/meta/Registration.h"
#include "core/meta/Service.h"
#include "core/resources/ResourceTypes.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

MD_MODULE("Engine");

namespace {

// Not owned: nothing here deletes it, so whoever installs a handler must keep it alive until it is
// replaced.
CSkeletonEditHandler *g_psehEditHandler = nullptr;

// The renderer merges these tables against others sorted the same way, so the order is that of the
// identifier handles. Handles are compared, never subtracted: their difference does not fit an INDEX.
bool LookupBefore(const BoneLookup &bl1, const BoneLookup &bl2) {
  // The language leaves the order of unrelated pointers under < unspecified; as integers they have
  // the strict order that the sort requires.
  return reinterpret_cast<std::uintptr_t>(bl1.bl_idBoneName.ConstData()) <
         reinterpret_cast<std::uintptr_t>(bl2.bl_idBoneName.ConstData());
}

// Bones Hip, Spine, Head whose handles rank third, first and second give the rows Spine 1, Head 2,
// Hip 0. The sort is stable, so bones sharing a name stay in array order.
void BuildLODLookupTable(CSkeletonLOD &slod) {
  slod.slod_ablBoneLookupTable.Clear();
  const INDEX ctBones = slod.slod_asbBones.Count();
  slod.slod_ablBoneLookupTable.New(ctBones);
  for (INDEX i = 0; i < ctBones; i++) {
    slod.slod_ablBoneLookupTable[i].bl_idBoneName = slod.slod_asbBones[i].sb_idName;
    slod.slod_ablBoneLookupTable[i].bl_iBoneIndex = i;
  }
  std::stable_sort(slod.slod_ablBoneLookupTable.begin(), slod.slod_ablBoneLookupTable.end(), LookupBefore);
}

// The renderer poses bones in array order, so a parent that is missing or comes later would leave a bone
// placed from garbage: such a file is refused as a whole. The names seen so far are kept in a set, so that
// a LOD of very many bones is checked in linear time.
void ValidateSkeleton(const CSkeleton &skl) {
  std::unordered_set<IDENT> setEarlier;
  for (INDEX iLOD = 0; iLOD < skl.skl_aslodSkeletonLODs.Count(); iLOD++) {
    const CSkeletonLOD &slod = skl.skl_aslodSkeletonLODs[iLOD];
    // Starting afresh for each LOD means that a parent found only in another LOD does not count.
    setEarlier.clear();
    for (INDEX iBone = 0; iBone < slod.slod_asbBones.Count(); iBone++) {
      const SkeletonBone &sb = slod.slod_asbBones[iBone];
      if (!sb.sb_idParent.IsEmpty() && setEarlier.count(sb.sb_idParent) == 0) {
        // The reader's error names the file.
        mdReadErrorF("CSkeleton, LOD %1, bone %2 (\"%3\"): parent \"%4\" is not an earlier bone of the LOD.", iLOD,
                     iBone, sb.sb_idName, sb.sb_idParent);
      }
      // Inserted after the check, so a bone that names itself as its parent is refused too.
      // Repeated names are accepted, as are several roots.
      setEarlier.insert(sb.sb_idName);
    }
  }
}

void SkeletonLoaded(CDataType *, void *pObject) {
  if (pObject == nullptr) return;
  // A void pointer must be cast back to the type it was made from, here CObject, before going down
  // to CSkeleton.
  CSkeleton *pskl = static_cast<CSkeleton *>(static_cast<CObject *>(pObject));
  ValidateSkeleton(*pskl);
  sklBuildBoneLookupTables(pskl);
}

void SkeletonCloned(CDataType *, void *pObject) {
  if (pObject == nullptr) return;
  sklBuildBoneLookupTables(static_cast<CSkeleton *>(static_cast<CObject *>(pObject)));
}

} // namespace

SVC_DECLARE_SERVICE(Skeleton, Application, 11, 100, SST_AUTOMATIC, sklRegisterSkeletonType,
                    sklUnregisterSkeletonType);

MD_BEGIN_FLAGS(SkeletonBoneIKFlags)
  MD_VALUE(SIKF_HEADING, "Heading")
  MD_VALUE(SIKF_PITCH, "Pitch")
  MD_VALUE(SIKF_BANKING, "Banking")
MD_END_ENUM();

MD_BEGIN_CLASS(SkeletonBone, void, 3, MDO_CREATABLE)
  MD_MEMBER(sb_idName, "1")
  MD_MEMBER(sb_idParent, "2")
  MD_MEMBER(sb_fLength, "3")
  MD_MEMBER(sb_vMinLimit, "7")
  MD_MEMBER(sb_vMaxLimit, "8")
  MD_MEMBER(sb_ulIKFlags, "9")
  MD_MEMBER(sb_fOffsetLength, "6")
  MD_MEMBER(sb_qvRelPlacement, "4")
  MD_MEMBER(sb_mInvAbsPlacement, "5")
MD_END_CLASS();

MD_BEGIN_CLASS(BoneLookup, void, 1, MDO_CREATABLE)
  MD_MEMBER(bl_idBoneName, "1")
  MD_MEMBER(bl_iBoneIndex, "2")
MD_END_CLASS();

MD_BEGIN_CLASS(CSkeletonLOD, void, 3, MDO_CREATABLE)
  MD_MEMBER(slod_fMaxDistance, "1")
  MD_MEMBER(slod_plaPlatform, "4")
  MD_MEMBER(slod_asbBones, "2").Label("Bones")
  MD_MEMBER(slod_ablBoneLookupTable, "3").Flags(SMF_TEMPORARY)
MD_END_CLASS();

MD_BEGIN_CLASS(CEditSkeleton, CObject, 1, MDO_CREATABLE)
MD_END_CLASS();

MD_BEGIN_CLASS(CSkeleton, CResource, 1, MDO_CREATABLE)
  MD_MEMBER(skl_aslodSkeletonLODs, "1").Label("LODs")
  MD_MEMBER(skl_pesEdit, "2").Flags(SMF_EDIT | SMF_OWNED)
  MD_OPERATION(DTFN_POSTLOAD, &SkeletonLoaded)
  MD_OPERATION(DTFN_POSTCLONE, &SkeletonCloned)
MD_END_CLASS();

CEditSkeleton::~CEditSkeleton() = default;

CSkeleton::~CSkeleton() {
  if (skl_pesEdit != nullptr) {
    CEditSkeleton *pes = skl_pesEdit;
    // Cleared before the handover, so that the skeleton no longer refers to data that is being
    // deleted.
    skl_pesEdit = nullptr;
    // Without an editor nobody else would free the data that a file brought in.
    if (g_psehEditHandler != nullptr) {
      g_psehEditHandler->DeleteEditData(pes);
    } else {
      memDeleteObject(pes);
    }
  }
}

void CSkeleton::Finalize(EPlatform ePlatform, BOOL) {
  CStaticArray<CSkeletonLOD> &aslod = skl_aslodSkeletonLODs;
  // Going backwards, a removal shifts only LODs already examined. With platform masks 1, 2, 3 and
  // ePlatform 1, the last stays, the middle one is removed and the first stays. The array may end
  // up empty, and pointers obtained from sklGetLOD before this call may then refer to a different
  // LOD or to none.
  for (INDEX iLOD = aslod.Count() - 1; iLOD >= 0; iLOD--) {
    if ((INDEX(aslod[iLOD].slod_plaPlatform) & INDEX(ePlatform)) != 0) continue;
    for (INDEX i = iLOD; i < aslod.Count() - 1; i++) aslod[i] = std::move(aslod[i + 1]);
    aslod.Resize(aslod.Count() - 1);
  }
}

// Returning the old handler lets a caller put it back later.
CSkeletonEditHandler *sklSetEditHandler(CSkeletonEditHandler *pseh) {
  CSkeletonEditHandler *psehOld = g_psehEditHandler;
  g_psehEditHandler = pseh;
  return psehOld;
}

INDEX sklGetLODCount(const CSkeleton *pskl) {
  if (pskl == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return pskl->skl_aslodSkeletonLODs.Count();
}

// The -1 that sklFindLOD gives for an unserved distance yields null here but also reports to the
// code guard, so test for it first where that is an ordinary case.
CSkeletonLOD *sklGetLOD(CSkeleton *pskl, INDEX iLOD) {
  if (pskl == nullptr || iLOD < 0 || iLOD >= pskl->skl_aslodSkeletonLODs.Count()) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  return &pskl->skl_aslodSkeletonLODs[iLOD];
}

INDEX sklGetLODBoneCount(const CSkeletonLOD *pslod) {
  if (pslod == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  return pslod->slod_asbBones.Count();
}

FLOAT sklGetLODMaxDistance(const CSkeletonLOD *pslod) {
  if (pslod == nullptr) {
    DBG_CODEGUARD_ONCE();
    // No distance from zero upwards is below -1, so a caller's "distance < maximum" test fails for
    // a null LOD.
    return -1.0f;
  }
  return pslod->slod_fMaxDistance;
}

// Scans the bones themselves, not the lookup table, so it also works while the table is out of
// date. A name that is not found is no error and is not reported.
SkeletonBone *sklFindBone(CSkeletonLOD *pslod, IDENT idName) {
  if (pslod == nullptr) {
    DBG_CODEGUARD_ONCE();
    return nullptr;
  }
  for (SkeletonBone &sb : pslod->slod_asbBones) {
    if (sb.sb_idName == idName) return &sb;
  }
  return nullptr;
}

INDEX sklFindLOD(const CSkeleton *pskl, FLOAT fDistance) {
  if (pskl == nullptr) {
    DBG_CODEGUARD_ONCE();
    return -1;
  }
  INDEX iBest = -1;
  FLOAT fBest = 3e38f;
  for (INDEX iLOD = 0; iLOD < pskl->skl_aslodSkeletonLODs.Count(); iLOD++) {
    const FLOAT fMax = pskl->skl_aslodSkeletonLODs[iLOD].slod_fMaxDistance;
    // The LODs may stand in any order, since the scan covers the whole array. With maxima 10, 50,
    // 50, distance 20 skips the first, takes the second and then, through <=, the third; distance
    // 60 gives -1.
    if (fDistance < fMax && fMax <= fBest) {
      iBest = iLOD;
      fBest = fMax;
    }
  }
  return iBest;
}

// Only names and array positions enter the tables: adding, removing, reordering or renaming bones
// calls for a rebuild, while changing lengths, limits or placements does not.
void sklBuildBoneLookupTables(CSkeleton *pskl) {
  if (pskl == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  for (CSkeletonLOD &slod : pskl->skl_aslodSkeletonLODs) BuildLODLookupTable(slod);
}

// Null is an ordinary answer here and, unlike in the accessors above, is not reported. Without a
// handler the result is FALSE even if editing data is attached.
BOOL sklIsBeingEdited(const CSkeleton *pskl) {
  if (pskl == nullptr || pskl->skl_pesEdit == nullptr || g_psehEditHandler == nullptr) return FALSE;
  return g_psehEditHandler->IsOpen(pskl->skl_pesEdit);
}

void sklRegisterSkeletonType() {
  resRegisterResourceType("CSkeleton", "Skeleton", "*.skl", "CSkeleton", "Skeleton");
}

// Passes the same five values as the registration; change both together.
void sklUnregisterSkeletonType() {
  resUnregisterResourceType("CSkeleton", "Skeleton", "*.skl", "CSkeleton", "Skeleton");
}
