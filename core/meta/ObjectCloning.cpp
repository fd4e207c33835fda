#include "core/meta/ObjectCloning.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/meta/CollectionResourceHooks.h"
#include "core/meta/MetaCollection.h"
#include "core/meta/Object.h"
#include "core/meta/ObjectCollection.h"
#include "core/meta/TypeTable.h"
#include "core/meta/ValueOperations.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

BOOL md_bCloneKeepHandles = FALSE;

namespace {

using CRawStaticArray = CStaticArray<UBYTE>;
using CRawStackArray = CStaticStackArray<UBYTE>;
using CPointerStackArray = CStaticStackArray<void *>;

INDEX g_ctCopyDepth = 0;

// Nesting of values inside one object; only broken declarations (a typedef or base that names itself) go
// deep, and they must not take the stack with them.
class CCopyDepthGuard {
public:
  CCopyDepthGuard() { g_ctCopyDepth++; }
  ~CCopyDepthGuard() { g_ctCopyDepth--; }
  CCopyDepthGuard(const CCopyDepthGuard &) = delete;
  CCopyDepthGuard &operator=(const CCopyDepthGuard &) = delete;
  bool TooDeep() const { return g_ctCopyDepth > MD_MAX_BASE_CHAIN; }
};

// Members that are not copied keep the value the destination had.
bool IsExcluded(ULONG ulFlags) {
  if (ulFlags & (SMF_TEMPORARY | SMF_DONTCOPY)) return true;
  return md_bClipboard && (ulFlags & SMF_NOCLIPBOARD);
}

CDataType *TargetTypeOf(CDataType *pdt) {
  CTypePtr *ptp = mdtGetTargetRef(pdt);
  if (ptp == nullptr) errThrowF("Cannot resolve type '%1'", pdt->dt_idName);
  return ptp->Resolve();
}

// The targets of a clone being copied: every object of the source graph, by its address, with its target
// (empty when it has none). A clone keeps them apart from the collection tables, which it has ended by the
// time it copies, so that a copy operation may clone a value of its own meanwhile.
using CCloneMap = std::unordered_map<const void *, CMetaPointer>;
std::vector<const CCloneMap *> g_apcmActive;
// Beside each active map: the targets that the copy has stored under an owning or a counted reference, which
// are their referrers' to free.
using CReferredSet = std::unordered_set<const void *>;
std::vector<CReferredSet *> g_apsetReferred;

class CActiveCloneScope {
public:
  CActiveCloneScope(const CCloneMap *pcm, CReferredSet *psetReferred) {
    g_apcmActive.push_back(pcm);
    g_apsetReferred.push_back(psetReferred);
  }
  ~CActiveCloneScope() {
    g_apsetReferred.pop_back();
    g_apcmActive.pop_back();
  }
  CActiveCloneScope(const CActiveCloneScope &) = delete;
  CActiveCloneScope &operator=(const CActiveCloneScope &) = delete;
};

// Notes that a reference the copy stored owns or counts the object.
void NoteReferred(const void *pObject) {
  if (pObject == nullptr || g_apsetReferred.empty()) return;
  g_apsetReferred.back()->insert(pObject);
}

// The target of a source object by its address; false when the object is not in the source graph. Outside
// a clone the clone targets of the collection tables are used.
bool FindTarget(const void *pObject, CMetaPointer &mpTarget) {
  if (!g_apcmActive.empty()) {
    const CCloneMap &cm = *g_apcmActive.back();
    const auto it = cm.find(pObject);
    if (it == cm.end()) return false;
    mpTarget = it->second;
    return true;
  }
  const INDEX iObject = mdFindCollectedObject(nullptr, const_cast<void *>(pObject));
  if (iObject < 0) return false;
  mpTarget = mdGetObjectCopy(iObject);
  return true;
}

bool IsSourceObject(const void *pObject) {
  CMetaPointer mp;
  return FindTarget(pObject, mp);
}

// The clone target of a reference: the pair itself for null; an object outside the source graph has none
// (an empty pair), so the copy never refers into the source graph by accident.
CMetaPointer CloneTargetOf(CDataType *pdt, void *pObject) {
  if (pObject == nullptr) return CMetaPointer(pdt, nullptr);
  CMetaPointer mpTarget;
  if (FindTarget(pObject, mpTarget)) return mpTarget;
  // Collected objects are known by their most-derived address.
  if (pdt != nullptr && FindTarget(mdtGetMostDerived(pdt, pObject).mp_pObject, mpTarget)) return mpTarget;
  return CMetaPointer();
}

// An owned object that the destination held is deleted before it is replaced, unless it is the new value
// itself or an object of the source graph (a destination given by the caller may share objects with the
// source, which the copy is still reading).
void DeleteReplaced(CDataType *pdt, void *pOld, void *pNew) {
  if (pOld == nullptr || pOld == pNew) return;
  if (IsSourceObject(pOld)) return;
  const CMetaPointer mpOld = mdtGetMostDerived(pdt, pOld);
  mdtDeleteValue(mpOld.mp_pdtDataType, mpOld.mp_pObject);
}

// One part of a value: its type's own copy operation, else the generic copy.
void CopyPart(CDataType *pdtDest, void *pDest, CDataType *pdtSource, const void *pSource, ULONG ulFlags) {
  const FTypeCopy pfCopy = reinterpret_cast<FTypeCopy>(pdtDest->GetOperation(DTFN_COPY));
  if (pfCopy != nullptr) {
    pfCopy(pdtDest, pDest, pdtSource, pSource);
    return;
  }
  mdCopyData(pdtDest, pDest, pdtSource, pSource, ulFlags);
}

void CopyBytes(CDataType *pdt, void *pDest, const void *pSource) {
  const FTypeCopy pfCopy = reinterpret_cast<FTypeCopy>(pdt->GetOperation(DTFN_COPY));
  if (pfCopy != nullptr) {
    pfCopy(pdt, pDest, pdt, pSource);
    return;
  }
  // A value with a destructor of its own (a string) shares its storage when copied as bytes; without a
  // copy operation it is left as it is rather than freed twice later.
  if (!(pdt->dt_ulFlags & DTF_RAWDATA) && pdt->GetOperation(DTFN_DESTRUCT) != nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  std::memcpy(pDest, pSource, size_t(pdt->dt_slSize));
}

void CopyPointer(CDataType *pdtDest, void **ppDest, CDataType *pdtSource, void *const *ppSource, ULONG ulFlags) {
  const CMetaPointer mpNew = CloneTargetOf(TargetTypeOf(pdtSource), *ppSource);
  if (ulFlags & SMF_OWNED) {
    DeleteReplaced(TargetTypeOf(pdtDest), *ppDest, mpNew.mp_pObject);
    NoteReferred(mpNew.mp_pObject);
  }
  *ppDest = mpNew.mp_pObject;
}

void CopyHandle(CDataType *pdtDest, void *pDest, CDataType *pdtSource, const void *pSource, ULONG ulFlags) {
  const CMetaPointer mpSource = mdtGetPointerTarget(pdtSource, const_cast<void *>(pSource));
  const CMetaPointer mpNew = CloneTargetOf(mpSource.mp_pdtDataType, mpSource.mp_pObject);
  if (ulFlags & SMF_OWNED) {
    const CMetaPointer mpOld = mdtGetPointerTarget(pdtDest, pDest);
    DeleteReplaced(mpOld.mp_pdtDataType, mpOld.mp_pObject, mpNew.mp_pObject);
    NoteReferred(mpNew.mp_pObject);
  }
  if (mpNew.mp_pObject == nullptr && md_bCloneKeepHandles) {
    *static_cast<ULONG *>(pDest) = *static_cast<const ULONG *>(pSource);
    return;
  }
  mdtSetPointerTarget(pdtDest, pDest, mpNew.mp_pdtDataType, mpNew.mp_pObject);
}

void CopyStruct(CDataType_Struct *pdts, UBYTE *pubDest, const UBYTE *pubSource, ULONG ulFlags) {
  if (!pdts->dst_tpBase.IsEmpty() && !IsExcluded(ulFlags)) {
    CDataType *pdtBase = pdts->dst_tpBase.Resolve();
    CopyPart(pdtBase, pubDest, pdtBase, pubSource, ulFlags);
  }
  for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
    const CDataType_StructMember &sm = pdts->dst_pMembers[i];
    if (IsExcluded(sm.sm_ulFlags)) continue;
    CDataType *pdtMember = sm.sm_tpType.Resolve();
    CopyPart(pdtMember, pubDest + sm.sm_slOffset, pdtMember, pubSource + sm.sm_slOffset, sm.sm_ulFlags);
  }
}

void CopyFixedArray(CDataType *pdtDest, UBYTE *pubDest, CDataType *pdtSource, const UBYTE *pubSource,
                    ULONG ulFlags) {
  CDataType_Array *pdta = static_cast<CDataType_Array *>(pdtDest);
  CDataType *pdtDestElement = TargetTypeOf(pdtDest);
  CDataType *pdtSourceElement = TargetTypeOf(pdtSource);
  const INDEX ct = pdta->da_ctDimensions > 0 ? pdta->da_piDimensions[0] : 0;
  for (INDEX i = 0; i < ct; i++) {
    CopyPart(pdtDestElement, pubDest + size_t(i) * size_t(pdtDestElement->dt_slSize), pdtSourceElement,
             pubSource + size_t(i) * size_t(pdtSourceElement->dt_slSize), ulFlags & MCM_OBJECTFRAME);
  }
}

// The elements of a static or stack array once the destination has its n elements.
void CopyElements(CDataType *pdtDest, UBYTE *pubDest, CDataType *pdtSource, const UBYTE *pubSource, INDEX ct,
                  ULONG ulFlags) {
  CDataType *pdtDestElement = TargetTypeOf(pdtDest);
  CDataType *pdtSourceElement = TargetTypeOf(pdtSource);
  const size_t sizeDest = size_t(pdtDestElement->dt_slSize);
  const size_t sizeSource = size_t(pdtSourceElement->dt_slSize);
  if ((pdtSourceElement->dt_ulFlags & DTF_RAWDATA) && sizeDest == sizeSource) {
    std::memcpy(pubDest, pubSource, size_t(ct) * sizeSource);
    return;
  }
  for (INDEX i = 0; i < ct; i++) {
    CopyPart(pdtDestElement, pubDest + size_t(i) * sizeDest, pdtSourceElement, pubSource + size_t(i) * sizeSource,
             ulFlags);
  }
}

void NewStaticArray(CDataType *pdt, void *pArray, INDEX ct) {
  mdtStaticArrayClear(pdt, pArray);
  mdtStaticArrayNew(pdt, pArray, ct);
}

void NewStackArray(CDataType *pdt, void *pArray, INDEX ct) {
  mdtStackArrayClear(pdt, pArray);
  mdtStackArrayGrow(pdt, pArray, ct);
}

// Empties an array and gives it n elements; an element type that cannot make them leaves it empty.
bool NewElements(void (*pfNew)(CDataType *, void *, INDEX), CDataType *pdt, void *pArray, INDEX ct) {
  try {
    pfNew(pdt, pArray, ct);
    return true;
  } catch (const CException &ex) {
    conWarning("%1\n", ex.GetMessage());
    return false;
  }
}

void CopyStaticArray(CDataType *pdtDest, void *pDest, CDataType *pdtSource, const void *pSource, ULONG ulFlags) {
  const CRawStaticArray *psaSource = static_cast<const CRawStaticArray *>(pSource);
  CRawStaticArray *psaDest = static_cast<CRawStaticArray *>(pDest);
  const INDEX ct = psaSource->sa_ctCount;
  if (!NewElements(&NewStaticArray, pdtDest, pDest, ct) || ct <= 0) return;
  CopyElements(pdtDest, psaDest->sa_pElements, pdtSource, psaSource->sa_pElements, ct, ulFlags & MCM_OBJECTFRAME);
}

void CopyStackArray(CDataType *pdtDest, void *pDest, CDataType *pdtSource, const void *pSource, ULONG ulFlags) {
  const CRawStackArray *pssaSource = static_cast<const CRawStackArray *>(pSource);
  CRawStackArray *pssaDest = static_cast<CRawStackArray *>(pDest);
  const INDEX ct = pssaSource->ssa_ctUsed;
  if (!NewElements(&NewStackArray, pdtDest, pDest, ct) || ct <= 0) return;
  if (IsExcluded(ulFlags)) return;
  CopyElements(pdtDest, pssaDest->ssa_pElements, pdtSource, pssaSource->ssa_pElements, ct,
               ulFlags | MCM_OBJECTFRAME);
}

void CopyContainer(CDataType *pdtDest, void *pDest, CDataType *pdtSource, const void *pSource, ULONG ulFlags) {
  const CPointerStackArray *pssaSource = static_cast<const CPointerStackArray *>(pSource);
  CPointerStackArray *pssaDest = static_cast<CPointerStackArray *>(pDest);
  // Owned objects of the destination go whenever it is emptied, also for an empty source: emptying alone
  // would lose them.
  if (ulFlags & SMF_OWNED) {
    CDataType *pdtDestElement = TargetTypeOf(pdtDest);
    for (INDEX i = 0; i < pssaDest->ssa_ctUsed; i++) {
      void *pOld = pssaDest->ssa_pElements[i];
      pssaDest->ssa_pElements[i] = nullptr;
      DeleteReplaced(pdtDestElement, pOld, nullptr);
    }
  }
  mdtContainerClear(pdtDest, pDest);
  CDataType *pdtSourceElement = TargetTypeOf(pdtSource);
  if (pssaSource->ssa_ctUsed > 0) pssaDest->Resize(pssaSource->ssa_ctUsed);
  for (INDEX i = 0; i < pssaSource->ssa_ctUsed; i++) {
    const CMetaPointer mpTarget = CloneTargetOf(pdtSourceElement, pssaSource->ssa_pElements[i]);
    if (mpTarget.mp_pObject == nullptr) continue;
    pssaDest->Push(mpTarget.mp_pObject);
    if (ulFlags & SMF_OWNED) NoteReferred(mpTarget.mp_pObject);
  }
}

// The type whose layout both objects share: the destination's when the source is of it or derived from it.
CDataType *SharedLayout(CDataType *pdtDest, CDataType *pdtSource) {
  if (pdtDest == pdtSource) return pdtDest;
  if (pdtDest->IsStruct() && pdtSource->IsStruct()) return mdtGetCommonBase(pdtSource, pdtDest);
  if (pdtDest->dt_eKind == pdtSource->dt_eKind && pdtDest->dt_slSize == pdtSource->dt_slSize) return pdtDest;
  return nullptr;
}

void CopyObject(const CMetaPointer &mpTarget, const CMetaPointer &mpSource) {
  // A target given by the caller may be of another class than the source; only their common part is
  // copied, so neither side is read or written beyond its own size.
  CDataType *pdtLayout = SharedLayout(mpTarget.mp_pdtDataType, mpSource.mp_pdtDataType);
  if (pdtLayout == nullptr) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  if (pdtLayout != mpTarget.mp_pdtDataType) {
    CopyPart(pdtLayout, mpTarget.mp_pObject, pdtLayout, mpSource.mp_pObject, MCM_OBJECTFRAME);
    return;
  }
  CopyPart(mpTarget.mp_pdtDataType, mpTarget.mp_pObject, mpSource.mp_pdtDataType, mpSource.mp_pObject,
           MCM_OBJECTFRAME);
}

// The target of each collected object: kept when set, the object itself for a resource in a file, nothing
// for any other object outside the graph, a new object otherwise. Returns the objects made.
std::vector<CMetaPointer> CreateTargets() {
  std::vector<CMetaPointer> ampCreated;
  for (INDEX i = 0; i < mdGetCollectedObjectCount(); i++) {
    if (mdGetObjectCopy(i).mp_pObject != nullptr) continue;
    const CMetaPointer mp = mdGetCollectedObject(i);
    if (mdIsObjectExternal(i)) {
      if (!mdIsResourceClass(mp.mp_pdtDataType)) continue;
      if (mdIsResourceInFile(mp)) {
        mdSetObjectCopy(mp, i);
        continue;
      }
    }
    try {
      const CMetaPointer mpNew = mdtCreateValue(mp.mp_pdtDataType);
      mdSetObjectCopy(mpNew, i);
      ampCreated.push_back(mpNew);
    } catch (const CException &ex) {
      // A class that cannot be created: references to it become null and the clone goes on.
      conDebug("%1\n", ex.GetMessage());
    }
  }
  return ampCreated;
}

// The collection of a clone, ended on the way out also when an exception passes, with the resolve-proxies
// flag restored.
class CCloneCollection {
public:
  CCloneCollection() : cc_bOldResolve(md_bResolveProxies) {
    mdResetCollection();
    md_bCollectOwnership = TRUE;
    md_bResolveProxies = FALSE;
  }
  ~CCloneCollection() {
    md_bResolveProxies = cc_bOldResolve;
    mdEndCollection();
  }
  CCloneCollection(const CCloneCollection &) = delete;
  CCloneCollection &operator=(const CCloneCollection &) = delete;

private:
  BOOL cc_bOldResolve;
};

// One collected object and its target.
struct CClonePair {
  CMetaPointer cp_mpSource;
  CMetaPointer cp_mpTarget;
};

// Collects the source graph and gives each object its target; the pairs in collection order, and the objects
// made for them. When the source gets no target the objects made are deleted again (nothing could reach
// them) and both lists are empty.
std::vector<CClonePair> CollectAndCreate(const CMetaPointer &mpGiven, CDataType *pdtSource, void *pSource,
                                         std::vector<CMetaPointer> &ampCreated) {
  CCloneCollection cc;
  mdCollectObject(pdtSource, pSource, SMF_OWNED);
  mdCollectPending();
  mdResetObjectCopies();
  if (mpGiven.mp_pObject != nullptr) {
    CDataType *pdtGiven =
        mpGiven.mp_pdtDataType != nullptr ? mpGiven.mp_pdtDataType : mdGetCollectedObject(0).mp_pdtDataType;
    mdSetObjectCopy(CMetaPointer(pdtGiven, mpGiven.mp_pObject), 0);
  }
  ampCreated = CreateTargets();
  std::vector<CClonePair> acp;
  if (mdGetObjectCopy(0).mp_pObject == nullptr) {
    for (const CMetaPointer &mp : ampCreated) mdtDeleteValue(mp.mp_pdtDataType, mp.mp_pObject);
    ampCreated.clear();
    return acp;
  }
  for (INDEX i = 0; i < mdGetCollectedObjectCount(); i++) {
    acp.push_back(CClonePair{mdGetCollectedObject(i), mdGetObjectCopy(i)});
  }
  return acp;
}

// After a failed copy nobody receives the objects made for it. As after a failed read: an object that a
// reference of the copy owns or counts is left to its referrer, which goes itself (or is the caller's given
// target); every other object made is deleted here, and takes what it owns or counts with it.
void DeleteAbandonedTargets(const std::vector<CMetaPointer> &ampCreated, const CReferredSet &setReferred) {
  for (auto it = ampCreated.rbegin(); it != ampCreated.rend(); ++it) {
    if (setReferred.count(it->mp_pObject) != 0) continue;
    mdtDeleteValue(it->mp_pdtDataType, it->mp_pObject);
  }
}

} // namespace

CMetaPointer objCloneObject(CMetaPointer &mpTarget, CDataType *pdtSource, void *pSource) {
  if (pdtSource == nullptr || pSource == nullptr) return CMetaPointer();
  std::vector<CMetaPointer> ampCreated;
  const std::vector<CClonePair> acp = CollectAndCreate(mpTarget, pdtSource, pSource, ampCreated);
  if (acp.empty()) {
    mpTarget = CMetaPointer();
    return mpTarget;
  }
  CCloneMap cm;
  cm.reserve(acp.size());
  for (const CClonePair &cp : acp) cm.emplace(cp.cp_mpSource.mp_pObject, cp.cp_mpTarget);

  CReferredSet setReferred;
  try {
    // Every object is copied before any hook runs, so a hook sees its whole copy.
    std::vector<CMetaPointer> ampCopied;
    {
      CActiveCloneScope acs(&cm, &setReferred);
      for (const CClonePair &cp : acp) {
        if (cp.cp_mpTarget.mp_pObject == nullptr || cp.cp_mpTarget.mp_pObject == cp.cp_mpSource.mp_pObject) continue;
        CopyObject(cp.cp_mpTarget, cp.cp_mpSource);
        ampCopied.push_back(cp.cp_mpTarget);
      }
    }
    for (const CMetaPointer &mp : ampCopied) mdtNotifyPostClone(mp.mp_pdtDataType, mp.mp_pObject);
  } catch (...) {
    DeleteAbandonedTargets(ampCreated, setReferred);
    throw;
  }
  mpTarget = acp[0].cp_mpTarget;
  return mpTarget;
}

BOOL objIsCloneCopying() { return !g_apcmActive.empty(); }

void mdCopyData(CDataType *pdtDest, void *pDest, CDataType *pdtSource, const void *pSource, ULONG ulMemberFlags) {
  if (pdtDest == nullptr || pDest == nullptr || pSource == nullptr) return;
  if (pdtSource == nullptr) pdtSource = pdtDest;
  CCopyDepthGuard cdg;
  if (cdg.TooDeep()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  UBYTE *pubDest = static_cast<UBYTE *>(pDest);
  const UBYTE *pubSource = static_cast<const UBYTE *>(pSource);
  switch (pdtDest->dt_eKind) {
  case DTT_SIMPLE:
  case DTT_VALUEFIELD: CopyBytes(pdtDest, pDest, pSource); return;
  case DTT_POINTER:
    CopyPointer(pdtDest, static_cast<void **>(pDest), pdtSource, static_cast<void *const *>(pSource), ulMemberFlags);
    return;
  case DTT_SMARTPOINTER: {
    void *psoSource = *static_cast<void *const *>(pSource);
    const CMetaPointer mpNew = CloneTargetOf(TargetTypeOf(pdtSource), psoSource);
    mdtSetPointerTarget(pdtDest, pDest, mpNew.mp_pdtDataType, mpNew.mp_pObject);
    NoteReferred(mpNew.mp_pObject);
    return;
  }
  case DTT_HANDLE: CopyHandle(pdtDest, pDest, pdtSource, pSource, ulMemberFlags); return;
  case DTT_STRUCT: CopyStruct(static_cast<CDataType_Struct *>(pdtDest), pubDest, pubSource, ulMemberFlags); return;
  case DTT_ARRAY: CopyFixedArray(pdtDest, pubDest, pdtSource, pubSource, ulMemberFlags); return;
  case DTT_STATICARRAY: CopyStaticArray(pdtDest, pDest, pdtSource, pSource, ulMemberFlags); return;
  case DTT_STATICSTACKARRAY: CopyStackArray(pdtDest, pDest, pdtSource, pSource, ulMemberFlags); return;
  case DTT_DYNAMICCONTAINER: CopyContainer(pdtDest, pDest, pdtSource, pSource, ulMemberFlags); return;
  case DTT_TYPEDEF:
    if (IsExcluded(ulMemberFlags)) return;
    CopyPart(TargetTypeOf(pdtDest), pDest, TargetTypeOf(pdtSource), pSource, ulMemberFlags);
    return;
  default: return;
  }
}

void mdCloneReference(CMetaPointer &mpDest, CDataType *pdtSource, void *pSource, ULONG ulMemberFlags) {
  const CMetaPointer mpNew = CloneTargetOf(pdtSource, pSource);
  if (ulMemberFlags & SMF_OWNED) {
    DeleteReplaced(mpDest.mp_pdtDataType, mpDest.mp_pObject, mpNew.mp_pObject);
    NoteReferred(mpNew.mp_pObject);
  }
  mpDest = mpNew;
}
