/*
 * Hands out, ages and recycles the entries that hold the bone matrices of model instances. Two
 * doubly linked lists form the pool: an entry enters the used list when acquired, moves to its
 * head when touched, and goes to the free list when released or found idle by a trim. An entry and
 * its owner point at each other, so releasing or deleting the entry also clears the owner's
 * pointer. The lists exist only between mdlStartModelCache and mdlEndModelCache; outside that span
 * mdlAcquireCache gives the scratch entry.
 */
#include "engine/model/render/InstanceCache.h"

#include "core/base/Memory.h"
#include "core/meta/Registration.h"
#include "engine/gfx/Canvas.h"
#include "engine/model/AnimClock.h"
#include "engine/model/render/ModelConfiguration.h"
#include "engine/model/render/ModelInstance.h"

#include <algorithm>

MD_MODULE("Engine");

namespace {

constexpr INDEX MAX_CACHE_LIMIT = 2048;
// Minus one second: never equal to a clock that was set.
constexpr Time NEVER_TOUCHED{-(SQUAD(1) << 32)};

// An intrusive list of entries with its count.
struct CacheList {
  CModelInstanceCache *cl_pmicHead = nullptr;
  INDEX cl_ctEntries = 0;

  void AddHead(CModelInstanceCache *pmic) {
    pmic->mic_pmicPrev = nullptr;
    pmic->mic_pmicNext = cl_pmicHead;
    if (cl_pmicHead != nullptr) cl_pmicHead->mic_pmicPrev = pmic;
    cl_pmicHead = pmic;
    pmic->mic_bLinked = TRUE;
    cl_ctEntries++;
  }
  // The entry must be in this very list: one without a predecessor is taken for the head, so an
  // entry of the other list would replace this head and upset the count.
  void Remove(CModelInstanceCache *pmic) {
    if (pmic->mic_pmicPrev != nullptr) pmic->mic_pmicPrev->mic_pmicNext = pmic->mic_pmicNext;
    else cl_pmicHead = pmic->mic_pmicNext;
    if (pmic->mic_pmicNext != nullptr) pmic->mic_pmicNext->mic_pmicPrev = pmic->mic_pmicPrev;
    pmic->mic_pmicPrev = nullptr;
    pmic->mic_pmicNext = nullptr;
    pmic->mic_bLinked = FALSE;
    cl_ctEntries--;
  }
};

// The pool: both heads exist only while the service runs.
CacheList *_pclUsed = nullptr;
CacheList *_pclFree = nullptr;
INDEX _iLastTrimFrame = -1;
CModelInstanceCache _micScratch;

// Reuse must not allocate: the used count drops, the storage stays.
template <class T> void EmptyKeepingStorage(CStaticStackArray<T> &a) {
  while (a.Count() > 0) a.Delete(a.Count() - 1);
}

// mic_ulQueueAge keeps its old value; it is the time stamp that makes a reused entry invalid until
// its next touch.
void ResetEntry(CModelInstanceCache &mic) {
  mic.mic_iLastAccess = -1;
  mic.mic_tmLastAccess = NEVER_TOUCHED;
  EmptyKeepingStorage(mic.mic_amBoneTransform);
  EmptyKeepingStorage(mic.mic_amcrRecords);
}

void DeleteEntry(CModelInstanceCache *pmic) {
  if (pmic->mic_bLinked) {
    // mic_bCacheUsed names the list the entry is in, so it must change only while the entry is in
    // neither.
    if (pmic->mic_bCacheUsed) _pclUsed->Remove(pmic);
    else _pclFree->Remove(pmic);
  }
  if (pmic->mic_pmiOwner != nullptr) pmic->mic_pmiOwner->mi_pmicCache = nullptr;
  memDelete(pmic);
}

void DeleteAll(CacheList &cl) {
  while (cl.cl_pmicHead != nullptr) DeleteEntry(cl.cl_pmicHead);
}

} // namespace

MD_BEGIN_CLASS(CModelMutator, void, 2, MDO_CREATABLE)
  MD_MEMBER(mm_bCombineMaterials, "1").Type("BOOL")
  MD_MEMBER(mm_pmtrMaterial, "2")
  MD_MEMBER(mm_cmiChildren, "3").Flags(SMF_OWNED)
MD_END_CLASS();

MD_BEGIN_CLASS(CModelInstanceCache, void, 1, MDO_CREATABLE)
  MD_MEMBER(mic_bCacheUsed, "1").Type("BOOL")
  MD_MEMBER(mic_ulQueueAge, "2")
  MD_MEMBER(mic_iLastAccess, "3")
  MD_MEMBER(mic_tmLastAccess, "4")
  MD_MEMBER(mic_pmiOwner, "5")
  MD_MEMBER(mic_amBoneTransform, "6")
MD_END_CLASS();

CModelMutator::CModelMutator() = default;

CModelMutator::~CModelMutator() {
  for (INDEX i = 0; i < mm_cmiChildren.Count(); i++) memDelete(mm_cmiChildren[i]);
  mm_cmiChildren.Clear();
  mm_pmtrMaterial = nullptr;
}

CModelInstanceCache::CModelInstanceCache() : mic_tmLastAccess(NEVER_TOUCHED) {
  mic_amBoneTransform.ssa_ctGrowStep = 1;
  mic_amcrRecords.ssa_ctGrowStep = 1;
}

CModelInstanceCache *mdlGetScratchCache() { return &_micScratch; }

CModelInstanceCache *mdlAcquireCache(CModelInstance *pmi) {
  if (_iLastTrimFrame < gfx_iGlobalFrame) {
    // With the last trim at frame 10 and now 11 the age is 2: an entry touched at frame 9 stays,
    // one from 8 is released. Frames without any acquire widen the age, so a pause in drawing does
    // not empty the pool. The trim precedes the lookup below because it may take away this
    // instance's own entry.
    mdlTrimCache(gfx_iGlobalFrame - _iLastTrimFrame + 1);
    _iLastTrimFrame = gfx_iGlobalFrame;
  }
  if (!mdl_bCacheAnimations || pmi == nullptr || _pclUsed == nullptr) return &_micScratch;
  if (pmi->mi_pmicCache != nullptr) return pmi->mi_pmicCache;
  if (_pclUsed->cl_ctEntries >= mdl_ctMaxCachedModels) return &_micScratch;
  CModelInstanceCache *pmic = _pclFree->cl_pmicHead;
  if (pmic != nullptr) _pclFree->Remove(pmic);
  else pmic = memNew<CModelInstanceCache>();
  pmic->mic_pmiOwner = pmi;
  pmi->mi_pmicCache = pmic;
  pmic->mic_bCacheUsed = TRUE;
  _pclUsed->AddHead(pmic);
  return pmic;
}

BOOL mdlIsCacheValid(const CModelInstanceCache *pmic) {
  // The clock must be equal, so a step of the animation time in either direction makes the
  // matrices stale.
  return mdl_bCacheAnimations && pmic != nullptr && pmic != &_micScratch &&
         pmic->mic_tmLastAccess == aniCurrentTime;
}

void mdlTouchCache(CModelInstanceCache *pmic) {
  if (pmic == nullptr || pmic == &_micScratch) return;
  // Entries unlinked by mdlEndModelCache still have mic_bCacheUsed set, hence the test of
  // mic_bLinked.
  if (pmic->mic_bLinked && pmic->mic_bCacheUsed && _pclUsed != nullptr) {
    _pclUsed->Remove(pmic);
    _pclUsed->AddHead(pmic);
  }
  pmic->mic_iLastAccess = gfx_iGlobalFrame;
  pmic->mic_tmLastAccess = aniCurrentTime;
}

void mdlReleaseCache(CModelInstanceCache *pmic) {
  if (pmic == nullptr || pmic == &_micScratch) return;
  if (pmic->mic_pmiOwner != nullptr) pmic->mic_pmiOwner->mi_pmicCache = nullptr;
  pmic->mic_pmiOwner = nullptr;
  // The service stopped while an instance held the entry: no list to return it to.
  if (!pmic->mic_bLinked || _pclUsed == nullptr) {
    memDelete(pmic);
    return;
  }
  if (pmic->mic_bCacheUsed) _pclUsed->Remove(pmic);
  else _pclFree->Remove(pmic);
  pmic->mic_bCacheUsed = FALSE;
  _pclFree->AddHead(pmic);
  ResetEntry(*pmic);
}

void mdlTrimCache(INDEX iMaxAge) {
  mdl_ctMaxCachedModels = std::clamp(mdl_ctMaxCachedModels, INDEX(0), MAX_CACHE_LIMIT);
  if (_pclUsed == nullptr) return;
  // Acquiring creates an entry only when the free list is empty and the used count is below the
  // limit, so the sum exceeds the limit only after the limit has dropped. With a limit of 100, 60
  // used and 41 free entries are all deleted.
  if (_pclUsed->cl_ctEntries + _pclFree->cl_ctEntries > mdl_ctMaxCachedModels) {
    DeleteAll(*_pclUsed);
    DeleteAll(*_pclFree);
  }
  CModelInstanceCache *pmic = _pclUsed->cl_pmicHead;
  while (pmic != nullptr) {
    // Read before the release, which links the entry into the free list and overwrites its
    // mic_pmicNext.
    CModelInstanceCache *pmicNext = pmic->mic_pmicNext;
    if (gfx_iGlobalFrame - pmic->mic_iLastAccess > iMaxAge) mdlReleaseCache(pmic);
    pmic = pmicNext;
  }
}

void mdlStartModelCache() {
  if (_pclUsed != nullptr) return;
  _pclUsed = memNew<CacheList>();
  _pclFree = memNew<CacheList>();
  _iLastTrimFrame = -1;
}

void mdlEndModelCache() {
  if (_pclUsed == nullptr) return;
  DeleteAll(*_pclFree);
  // Entries still held by instances are unlinked so that their later release frees them instead of linking
  // them into the heads freed here.
  while (_pclUsed->cl_pmicHead != nullptr) _pclUsed->Remove(_pclUsed->cl_pmicHead);
  memDelete(_pclUsed);
  memDelete(_pclFree);
  _pclUsed = nullptr;
  _pclFree = nullptr;
}

INDEX mdlGetUsedCacheCount() { return _pclUsed != nullptr ? _pclUsed->cl_ctEntries : 0; }

INDEX mdlGetFreeCacheCount() { return _pclFree != nullptr ? _pclFree->cl_ctEntries : 0; }
