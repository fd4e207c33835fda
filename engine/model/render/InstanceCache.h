#pragma once
// The model mutator and the bone-matrix cache of model instances.
//
// The mutator lets one instance differ from its shared configuration: another material and extra children.
//
// The cache keeps the bone matrices the model renderer computed for an instance, so that an instance drawn
// again at the same animation time with an unchanged queue need not be posed again. Entries come from a pool
// of at most mdl_ctMaxCachedModels entries, run by the front end's frame counter; instances that find none
// share one scratch entry that never counts as valid. Released entries wait in a free list with their
// storage, so a steady scene acquires, touches and releases without allocating.
//
//   CModelInstanceCache *pmic = mdlAcquireCache(pmi);
//   if (!mdlIsCacheValid(pmic) || pmic->mic_ulQueueAge != ulAge) { ...pose...; mdlTouchCache(pmic); }
//
// The pool lives while the "ModelCache" service runs; it is used on the rendering thread only.

#include "core/base/DynamicContainer.h"
#include "core/base/Matrix.h"
#include "core/base/StaticStackArray.h"
#include "core/base/Time.h"
#include "core/base/Types.h"
#include "core/meta/ClassDeclaration.h"
#include "core/resources/SmartObject.h"

#include <cstdint>

class CModelConfigChild;
class CModelInstance;
class CShaderPreset;

class CModelMutator {
  MD_DECLARE_STRUCT(CModelMutator)
public:
  CModelMutator();
  CModelMutator(const CModelMutator &) = delete;
  CModelMutator &operator=(const CModelMutator &) = delete;
  // Deletes the children and releases the material.
  ~CModelMutator();

  BOOL mm_bCombineMaterials = FALSE;
  Ptr<CShaderPreset> mm_pmtrMaterial;
  CDynamicContainer<CModelConfigChild> mm_cmiChildren; // owned
};

// What the renderer keeps per model entry beside the matrices: whether it was animated and the key that
// tells it is still current.
struct CModelCacheRecord {
  BOOL mcr_bAnimated = FALSE;
  // The address of the skeleton LOD the matrices were made with: it needs the width of a pointer.
  std::uintptr_t mcr_ulKey = 0;
};

class CModelInstanceCache {
  MD_DECLARE_STRUCT(CModelInstanceCache)
public:
  CModelInstanceCache();
  CModelInstanceCache(const CModelInstanceCache &) = delete;
  CModelInstanceCache &operator=(const CModelInstanceCache &) = delete;
  ~CModelInstanceCache() = default;

  BOOL mic_bCacheUsed = FALSE;         // in the used list
  ULONG mic_ulQueueAge = 0xFFFFFFFF;   // the queue age the matrices were made for
  INDEX mic_iLastAccess = -1;          // the frame of the last touch
  Time mic_tmLastAccess;               // the animation clock at the last touch
  CModelInstance *mic_pmiOwner = nullptr;
  CStaticStackArray<Matrix34f> mic_amBoneTransform;
  CStaticStackArray<CModelCacheRecord> mic_amcrRecords; // not saved

  // The pool's intrusive link.
  CModelInstanceCache *mic_pmicPrev = nullptr;
  CModelInstanceCache *mic_pmicNext = nullptr;
  BOOL mic_bLinked = FALSE;
};

extern INDEX mdl_bCacheAnimations;
extern INDEX mdl_ctMaxCachedModels;

// An entry for the instance: its own, a free or new one, or the scratch entry when caching is off or the
// pool is full. Runs the frame's trim first, at most once per frame.
CModelInstanceCache *mdlAcquireCache(CModelInstance *pmi);
// Only an entry of the pool touched at the current animation clock while caching is on.
BOOL mdlIsCacheValid(const CModelInstanceCache *pmic);
// To the head of the used list, stamped with the frame and the clock; nothing for the scratch entry.
void mdlTouchCache(CModelInstanceCache *pmic);
CModelInstanceCache *mdlGetScratchCache();
// Back to the free list with empty arrays (their storage kept); the owner forgets it. An entry that the pool
// no longer knows (the service stopped while its instance held it) is freed instead.
void mdlReleaseCache(CModelInstanceCache *pmic);
// Clamps the limit into 0..2048 (stored back), deletes every entry when the pool is over it, then releases the
// used entries idle for more than the age in frames.
void mdlTrimCache(INDEX iMaxAge);

// The "ModelCache" service: the pool's lists.
void mdlStartModelCache();
void mdlEndModelCache();

// The pool's counts, for the statistics and the tests.
INDEX mdlGetUsedCacheCount();
INDEX mdlGetFreeCacheCount();
