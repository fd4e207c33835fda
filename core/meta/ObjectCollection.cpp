#include "core/meta/ObjectCollection.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/StaticArray.h"
#include "core/base/String.h"
#include "core/meta/CollectionResourceHooks.h"
#include "core/meta/MetaFileFormat.h"
#include "core/meta/Object.h"
#include "core/meta/TypeTable.h"
#include "core/meta/ValueOperations.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

BOOL md_bCollectOwnership = FALSE;
CResourceFile *md_prfCollectFile = nullptr;
BOOL md_bFreeResourcesExternal = FALSE;
BOOL md_bClipboard = FALSE;
BOOL md_bResolveProxies = TRUE;
SLONG md_slCollectedBytes = 0;

namespace {

// What the resource hooks answer for a class (CF_KNOWN once asked).
enum EClassFacts : UBYTE { CF_KNOWN = 0x1, CF_PROXY = 0x2, CF_RESOURCE = 0x4 };

// The collection indices of the objects still to be walked, the nesting of values being walked, and the
// answers of the resource hooks for the classes met in the collection under way (a class is asked once,
// not once per object).
struct CCollectionWalk {
  std::vector<INDEX> cw_aiWork;
  INDEX cw_ctDepth = 0;
  std::unordered_map<CDataType *, UBYTE> cw_mapClassFacts;
  ULONG cw_ulFactsSerial = 0;
  CDataType *cw_pdtLastClass = nullptr;
  UBYTE cw_ubLastFacts = 0;
  // Per collected type: the bytes that the walk of a plain value of it adds when it reaches nothing and
  // adds no type the first walk did not add (LEAF_NONE when it may, LEAF_UNKNOWN before it is asked), with
  // the settings it was worked out for.
  std::vector<SLONG> cw_aslLeafBytes;
  ULONG cw_ulLeafSerial = 0;
  BOOL cw_bLeafOwnership = FALSE;
  BOOL cw_bLeafClipboard = FALSE;
  BOOL cw_bLeafEditorData = FALSE;
};

CCollectionWalk &Walk() {
  static CCollectionWalk s_cw;
  return s_cw;
}

UBYTE ClassFacts(CDataType *pdt) {
  CCollectionWalk &cw = Walk();
  if (cw.cw_ulFactsSerial != mdGetCollectionSerial()) {
    cw.cw_mapClassFacts.clear();
    cw.cw_pdtLastClass = nullptr;
    cw.cw_ulFactsSerial = mdGetCollectionSerial();
  }
  if (pdt == cw.cw_pdtLastClass && pdt != nullptr) return cw.cw_ubLastFacts;
  UBYTE &ubFacts = cw.cw_mapClassFacts[pdt];
  if (ubFacts == 0) {
    ubFacts = CF_KNOWN;
    if (mdIsProxyClass(pdt)) ubFacts |= CF_PROXY;
    if (mdIsResourceClass(pdt)) ubFacts |= CF_RESOURCE;
  }
  cw.cw_pdtLastClass = pdt;
  cw.cw_ubLastFacts = ubFacts;
  return ubFacts;
}

CString DescribeObject(CDataType *pdt, void *pObject) {
  const CString strName = mdtGetObjectDescription(pdt, pObject);
  const char *strType = pdt != nullptr ? pdt->GetNameText() : "";
  if (strName.IsEmpty()) return CString(strType);
  return strPrintF("%1 (%2)", strName, strType);
}

// An object of the engine starts where its CObject part does (every class derives from it first).
CObject *ObjectOf(const CMetaPointer &mp) { return static_cast<CObject *>(mp.mp_pObject); }

CMetaPointer OwnPair(CObject *pObject) {
  return CMetaPointer(pObject->mdGetDataType(), dynamic_cast<void *>(pObject));
}

// The type is added, and data of it is walked now.
void CollectWalkedType(CDataType *pdt) {
  if (pdt == nullptr) return;
  mdAddWalkedType(pdt);
}

// Nesting of values inside one object; only broken declarations (a typedef or base that names itself) go
// deep, and they must not take the stack with them.
class CDepthGuard {
public:
  CDepthGuard() { Walk().cw_ctDepth++; }
  ~CDepthGuard() { Walk().cw_ctDepth--; }
  CDepthGuard(const CDepthGuard &) = delete;
  CDepthGuard &operator=(const CDepthGuard &) = delete;
  bool TooDeep() const { return Walk().cw_ctDepth > MD_MAX_BASE_CHAIN; }
};

enum class EReach { Reference, Owned, Edit };

EReach ReachKindOf(CDataType *pdt, ULONG ulFlags, BOOL bSmart) {
  if (pdt != nullptr && (pdt->dt_ulFlags & DTF_EDITONLY)) return EReach::Edit;
  if ((ulFlags & SMF_OWNED) || bSmart) return (ulFlags & SMF_EDIT) ? EReach::Edit : EReach::Owned;
  return EReach::Reference;
}

CDataType *TargetTypeOf(CDataType *pdt) {
  CTypePtr *ptp = mdtGetTargetRef(pdt);
  if (ptp == nullptr) errThrowF("Cannot resolve type '%1'", pdt->dt_idName);
  CDataType *pdtTarget = ptp->Resolve();
  mdCollectType(pdtTarget);
  return pdtTarget;
}

bool IsLeftOut(ULONG ulFlags) {
  if (ulFlags & SMF_TEMPORARY) return true;
  if (!md_bCollectOwnership) return false;
  if (ulFlags & SMF_DONTCOPY) return true;
  return md_bClipboard && (ulFlags & SMF_NOCLIPBOARD);
}

void CollectFrame(CDataType *pdt, void *pData, ULONG ulFlags) {
  CMetaFrame mf(pdt, pData, ulFlags);
  mdCollectMember(mf);
}

// ---- leaf structures ------------------------------------------------------------------------------------
// A structure whose values hold only simple values (texts, numbers, enumerations), directly, through
// typedefs, bases and embedded structures of the same kind, reaches no object and has no collect operation:
// walking a value of it only adds up the same bytes every time, once its first walk has added its types. The
// walk of a graph of many such objects (an installation record) adds them up at once from the second value
// on.

constexpr SLONG LEAF_UNKNOWN = -2;
constexpr SLONG LEAF_NONE = -1;
// Member flags that change what a walk of the same type does; a frame with any of them takes the whole walk.
constexpr ULONG LEAF_FRAME_FLAGS = SMF_TEMPORARY | SMF_DONTCOPY | SMF_NOCLIPBOARD | SMF_EDIT;
// Leaf structures nest a few levels; deeper ones are left to the walk with its guard.
constexpr INDEX LEAF_MAX_DEPTH = 32;

SLONG LeafBytes(CDataType *pdt, ULONG ulFlags, INDEX ctDepth);

// The bytes of a value reached as mdCollectMember reaches it, or LEAF_NONE.
SLONG LeafMemberBytes(CDataType *pdt, ULONG ulFlags, INDEX ctDepth) {
  if (pdt == nullptr) return LEAF_NONE;
  if (IsLeftOut(ulFlags)) return 0;
  return LeafBytes(pdt, ulFlags, ctDepth + 1);
}

// The bytes of a value as CallCollect walks it, or LEAF_NONE.
SLONG LeafBytes(CDataType *pdt, ULONG ulFlags, INDEX ctDepth) {
  if (ctDepth > LEAF_MAX_DEPTH || pdt->GetOperation(DTFN_COLLECT) != nullptr) return LEAF_NONE;
  switch (pdt->dt_eKind) {
  case DTT_SIMPLE:
  case DTT_VALUEFIELD: return pdt->dt_slSize;
  case DTT_TYPEDEF: {
    const CTypePtr *ptp = mdtGetTargetRef(pdt);
    return LeafMemberBytes(ptp != nullptr ? ptp->GetType() : nullptr, 0, ctDepth);
  }
  case DTT_STRUCT: {
    CDataType_Struct *pdts = static_cast<CDataType_Struct *>(pdt);
    SLONG slBytes = 0;
    if (!pdts->dst_tpBase.IsEmpty()) {
      const SLONG sl = LeafMemberBytes(pdts->dst_tpBase.GetType(), ulFlags, ctDepth);
      if (sl < 0) return LEAF_NONE;
      slBytes += sl;
    }
    const ULONG ulEdit = ulFlags & SMF_EDIT;
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      const CDataType_StructMember &sm = pdts->dst_pMembers[i];
      const ULONG ulMemberFlags = sm.sm_ulFlags | ulEdit;
      if ((ulMemberFlags & SMF_EDIT) && !md_bEditorData) continue;
      const SLONG sl = LeafMemberBytes(sm.sm_tpType.GetType(), ulMemberFlags, ctDepth);
      if (sl < 0) return LEAF_NONE;
      slBytes += sl;
    }
    return slBytes;
  }
  default: return LEAF_NONE;
  }
}

// The entry of a collected type in the table of leaf structures, the table emptied when the collection or
// its settings are not those it was made for; null for a type that is not collected.
SLONG *LeafEntry(CDataType *pdt) {
  CCollectionWalk &cw = Walk();
  if (cw.cw_ulLeafSerial != mdGetCollectionSerial() || cw.cw_bLeafOwnership != md_bCollectOwnership ||
      cw.cw_bLeafClipboard != md_bClipboard || cw.cw_bLeafEditorData != md_bEditorData) {
    cw.cw_aslLeafBytes.clear();
    cw.cw_ulLeafSerial = mdGetCollectionSerial();
    cw.cw_bLeafOwnership = md_bCollectOwnership;
    cw.cw_bLeafClipboard = md_bClipboard;
    cw.cw_bLeafEditorData = md_bEditorData;
  }
  const INDEX iType = mdGetTypeSaveIndex(pdt);
  if (iType < 0) return nullptr;
  if (size_t(iType) >= cw.cw_aslLeafBytes.size()) {
    cw.cw_aslLeafBytes.resize(size_t(mdGetCollectedTypeCount()), LEAF_UNKNOWN);
  }
  return &cw.cw_aslLeafBytes[size_t(iType)];
}

// The type's own collect operation, else the generic walk; a base has its own turn as a level of its own.
void CallCollect(CMetaFrame &mf) {
  CDataType *pdt = mf.mf_pdtDescribed;
  const FTypeFrame pfCollect = reinterpret_cast<FTypeFrame>(pdt->GetOperation(DTFN_COLLECT));
  if (pfCollect != nullptr) {
    pfCollect(mf);
    return;
  }
  if (pdt->dt_eKind == DTT_STRUCT && (mf.mf_ulMemberFlags & LEAF_FRAME_FLAGS) == 0) {
    if (SLONG *psl = LeafEntry(pdt)) {
      if (*psl >= 0) {
        md_slCollectedBytes += *psl;
        return;
      }
      // The first value of the type is walked in full all the same: it adds the types in the order met.
      if (*psl == LEAF_UNKNOWN) *psl = LeafBytes(pdt, mf.mf_ulMemberFlags, 0);
    }
  }
  mdCollectData(mf);
}

void CollectStruct(CDataType_Struct *pdts, UBYTE *pubData, ULONG ulFlags) {
  if (!pdts->dst_tpBase.IsEmpty()) CollectFrame(pdts->dst_tpBase.Resolve(), pubData, ulFlags);
  const ULONG ulEdit = ulFlags & SMF_EDIT;
  for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
    const CDataType_StructMember &sm = pdts->dst_pMembers[i];
    const ULONG ulMemberFlags = sm.sm_ulFlags | ulEdit;
    // Edit-only data is not collected while there is no editor data.
    if ((ulMemberFlags & SMF_EDIT) && !md_bEditorData) continue;
    CollectFrame(sm.sm_tpType.Resolve(), pubData + sm.sm_slOffset, ulMemberFlags);
  }
}

// The elements of a static or stack array: raw elements are counted at once and only the first is visited.
void CollectArrayElements(CDataType *pdtArray, UBYTE *pubElements, INDEX ctElements) {
  CDataType *pdtElement = TargetTypeOf(pdtArray);
  if (pubElements == nullptr || ctElements <= 0) return;
  if (pdtElement->dt_ulFlags & DTF_RAWDATA) {
    md_slCollectedBytes += SLONG(ctElements - 1) * pdtElement->dt_slSize;
    ctElements = 1;
  }
  for (INDEX i = 0; i < ctElements; i++) {
    CollectFrame(pdtElement, pubElements + size_t(i) * size_t(pdtElement->dt_slSize), 0);
  }
}

void CollectSmartPointer(CDataType *pdt, void **ppsoValue, ULONG ulFlags) {
  CDataType *pdtTarget = TargetTypeOf(pdt);
  if (*ppsoValue != nullptr && md_bResolveProxies) {
    void *psoActual = mdResolveSmartObject(*ppsoValue);
    if (psoActual != nullptr) mdtSetPointerTarget(pdt, ppsoValue, pdtTarget, psoActual);
  }
  mdCollectSmartReference(pdtTarget, *ppsoValue, ulFlags);
}

void CollectContainer(CDataType *pdt, CStaticStackArray<void *> *pssa, ULONG ulFlags) {
  md_slCollectedBytes += SLONG(pssa->ssa_ctAllocated) * SLONG(sizeof(void *));
  CDataType *pdtElement = TargetTypeOf(pdt);
  for (INDEX i = 0; i < pssa->ssa_ctUsed; i++) mdCollectObject(pdtElement, pssa->ssa_pElements[i], ulFlags);
}

// Ownership off: whether an object is walked, or only names its type.
bool WalksWithoutOwnership(const CMetaPointer &mp) {
  const CMetaPointer mpActual = mdtGetMostDerived(mp.mp_pdtDataType, mp.mp_pObject);
  const UBYTE ubFacts = ClassFacts(mpActual.mp_pdtDataType);
  if (ubFacts & CF_PROXY) {
    mdCollectType(mdGetProxiedType(mpActual));
    return false;
  }
  if (!(ubFacts & CF_RESOURCE)) return true;
  if (!mdIsResourceInFile(mpActual) || mdGetResourceOwnerFile(mpActual) == md_prfCollectFile) return true;
  mdCollectType(mp.mp_pdtDataType);
  return false;
}

bool ShouldWalk(INDEX iObject, const CMetaPointer &mp) {
  if (!md_bCollectOwnership) return WalksWithoutOwnership(mp);
  if (!mdIsObjectExternal(iObject)) return true;
  mdCollectType(mp.mp_pdtDataType);
  return false;
}

void WalkObject(INDEX iObject, const CMetaPointer &mp) {
  mdClearObjectExternal(iObject);
  CDataType *pdt = mp.mp_pdtDataType;
  ULONG ulFrame = MCM_OBJECTFRAME;
  if (pdt->dt_eKind == DTT_DYNAMICCONTAINER || pdt->dt_eKind == DTT_POINTER) ulFrame |= SMF_OWNED;
  if (mdIsObjectEdit(iObject)) ulFrame |= SMF_EDIT;
  CollectWalkedType(pdt);
  CMetaFrame mf(pdt, mp.mp_pObject, ulFrame);
  CallCollect(mf);
  mdSetObjectProcessed(iObject);
}

void WalkPass(bool bEditPass) {
  std::vector<INDEX> &aiWork = Walk().cw_aiWork;
  // The end moves as objects are pushed while walking.
  for (size_t k = 0; k < aiWork.size(); k++) {
    const INDEX iObject = aiWork[k];
    if (mdIsObjectProcessed(iObject)) continue;
    if (!bEditPass && mdIsObjectEdit(iObject)) continue;
    const CMetaPointer mp = mdGetCollectedObject(iObject);
    if (ShouldWalk(iObject, mp)) WalkObject(iObject, mp);
  }
}

// Empties the work list on the way out of a walk, also when an exception passes.
class CWorkListScope {
public:
  CWorkListScope() = default;
  ~CWorkListScope() { Walk().cw_aiWork.clear(); }
  CWorkListScope(const CWorkListScope &) = delete;
  CWorkListScope &operator=(const CWorkListScope &) = delete;
};

// A collection for an entry point, ended on the way out also when an exception passes; the resolve-proxies
// flag is restored the same way.
class CCollectionScope {
public:
  explicit CCollectionScope(BOOL bResolveProxies) : cs_bOldResolve(md_bResolveProxies) {
    mdResetCollection();
    Walk().cw_aiWork.clear();
    md_bResolveProxies = bResolveProxies;
  }
  ~CCollectionScope() {
    md_bResolveProxies = cs_bOldResolve;
    Walk().cw_aiWork.clear();
    mdEndCollection();
  }
  CCollectionScope(const CCollectionScope &) = delete;
  CCollectionScope &operator=(const CCollectionScope &) = delete;

private:
  BOOL cs_bOldResolve;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Reaching objects.

void mdCollectReach(CDataType *pdt, void *pObject, ULONG ulMemberFlags, BOOL bMostDerived, BOOL bSmart) {
  if (pObject == nullptr) return;
  if (bMostDerived) {
    const CMetaPointer mp = mdtGetMostDerived(pdt, pObject);
    pdt = mp.mp_pdtDataType;
    pObject = mp.mp_pObject;
  }
  if (pdt == nullptr) {
    // An object without a type cannot be walked, copied or written.
    DBG_CODEGUARD_ONCE();
    return;
  }
  const EReach eReach = ReachKindOf(pdt, ulMemberFlags, bSmart);
  INDEX iObject = mdFindCollectedObject(pdt, pObject);
  const bool bNew = iObject < 0;
  if (bNew) iObject = mdAddCollectedObject(pdt, pObject);

  bool bPush = false;
  if (bNew) {
    bPush = true;
    if (eReach == EReach::Edit) mdSetObjectEdit(iObject);
  } else if (mdIsObjectEdit(iObject) && eReach == EReach::Owned) {
    mdClearObjectEdit(iObject);
    bPush = true;
  } else if (!mdIsObjectEdit(iObject) && eReach == EReach::Edit && !bSmart) {
    conDebug("Object %1 has lost SMF_EDIT qualifier due to collection order!\n", DescribeObject(pdt, pObject));
  }

  if (md_bCollectOwnership) {
    if (ulMemberFlags & SMF_OWNED) {
      if (!bNew && mdIsObjectExternal(iObject)) bPush = true;
      mdClearObjectExternal(pdt, pObject);
    }
    const CMetaPointer mpActual = bMostDerived ? CMetaPointer(pdt, pObject) : mdtGetMostDerived(pdt, pObject);
    if ((ClassFacts(mpActual.mp_pdtDataType) & CF_RESOURCE) && !mdIsResourceInFile(mpActual) &&
        !md_bFreeResourcesExternal) {
      mdClearObjectExternal(pdt, pObject);
    }
  }
  if (ulMemberFlags & MDR_PROXY) mdSetObjectProxyRef(pdt, pObject);
  if (ulMemberFlags & MDR_ONDEMAND) mdSetObjectOnDemandRef(pdt, pObject);
  if (bPush) Walk().cw_aiWork.push_back(iObject);
}

void mdCollectObject(CDataType *pdt, void *pObject, ULONG ulMemberFlags) {
  mdCollectReach(pdt, pObject, ulMemberFlags, TRUE, FALSE);
}

void mdCollectSmartReference(CDataType *pdt, void *pObject, ULONG ulMemberFlags) {
  if (pObject == nullptr) return;
  const CMetaPointer mpActual = mdtGetMostDerived(pdt, pObject);
  // A proxy stands for the class it will load, so it keeps the declared one.
  const BOOL bMostDerived = !(ClassFacts(mpActual.mp_pdtDataType) & CF_PROXY);
  mdCollectReach(pdt, pObject, ulMemberFlags, bMostDerived, TRUE);
  const CMetaPointer mp = bMostDerived ? mpActual : CMetaPointer(pdt, pObject);
  mdCountObjectReference(mp.mp_pdtDataType, mp.mp_pObject);
}

// ---------------------------------------------------------------------------------------------------------
// Collecting values.

void mdCollectMember(CMetaFrame &mf) {
  if (mf.mf_pdtDescribed == nullptr || mf.mf_pData == nullptr) return;
  if (IsLeftOut(mf.mf_ulMemberFlags)) return;
  CDepthGuard dg;
  if (dg.TooDeep()) {
    DBG_CODEGUARD_ONCE();
    return;
  }
  CollectWalkedType(mf.mf_pdtDescribed);
  CallCollect(mf);
}

void mdCollectData(CMetaFrame &mf) {
  CDataType *pdt = mf.mf_pdtDescribed;
  UBYTE *pubData = static_cast<UBYTE *>(mf.mf_pData);
  const ULONG ulFlags = mf.mf_ulMemberFlags;
  if (pdt == nullptr || pubData == nullptr) return;
  switch (pdt->dt_eKind) {
  case DTT_SIMPLE:
  case DTT_VALUEFIELD: md_slCollectedBytes += pdt->dt_slSize; return;
  case DTT_POINTER: {
    md_slCollectedBytes += pdt->dt_slSize;
    CDataType *pdtTarget = TargetTypeOf(pdt);
    mdCollectObject(pdtTarget, *reinterpret_cast<void **>(pubData), ulFlags);
    return;
  }
  case DTT_HANDLE: {
    md_slCollectedBytes += pdt->dt_slSize;
    TargetTypeOf(pdt);
    const CMetaPointer mp = mdtGetPointerTarget(pdt, pubData);
    mdCollectObject(mp.mp_pdtDataType, mp.mp_pObject, ulFlags);
    return;
  }
  case DTT_SMARTPOINTER:
    md_slCollectedBytes += pdt->dt_slSize;
    CollectSmartPointer(pdt, reinterpret_cast<void **>(pubData), ulFlags);
    return;
  case DTT_ARRAY: {
    CDataType_Array *pdta = static_cast<CDataType_Array *>(pdt);
    CDataType *pdtElement = TargetTypeOf(pdt);
    const INDEX ct = pdta->da_ctDimensions > 0 ? pdta->da_piDimensions[0] : 0;
    for (INDEX i = 0; i < ct; i++) {
      CollectFrame(pdtElement, pubData + size_t(i) * size_t(pdtElement->dt_slSize), ulFlags);
    }
    return;
  }
  case DTT_STRUCT: CollectStruct(static_cast<CDataType_Struct *>(pdt), pubData, ulFlags); return;
  case DTT_STATICARRAY: {
    md_slCollectedBytes += pdt->dt_slSize;
    CStaticArray<UBYTE> *psa = reinterpret_cast<CStaticArray<UBYTE> *>(pubData);
    CollectArrayElements(pdt, psa->sa_pElements, psa->sa_ctCount);
    return;
  }
  case DTT_STATICSTACKARRAY: {
    md_slCollectedBytes += pdt->dt_slSize;
    CStaticStackArray<UBYTE> *pssa = reinterpret_cast<CStaticStackArray<UBYTE> *>(pubData);
    CollectArrayElements(pdt, pssa->ssa_pElements, pssa->ssa_ctUsed);
    return;
  }
  case DTT_DYNAMICCONTAINER:
    md_slCollectedBytes += pdt->dt_slSize;
    CollectContainer(pdt, reinterpret_cast<CStaticStackArray<void *> *>(pubData), ulFlags);
    return;
  case DTT_TYPEDEF: CollectFrame(TargetTypeOf(pdt), pubData, 0); return;
  default: return;
  }
}

void mdCollectPending() {
  CWorkListScope wls;
  md_slCollectedBytes = 0;
  WalkPass(false);
  // Edit data comes last, so that an object reached both ways is walked as owned.
  WalkPass(true);
}

void mdCollectType(CDataType *pdt) {
  if (pdt != nullptr) mdAddCollectedType(pdt);
}

void mdCollectIdent(IDENT id) { mdAddCollectedIdent(id); }

// ---------------------------------------------------------------------------------------------------------
// Entry points.

SLONG objGetMemorySize(CObject *pObject) {
  if (pObject == nullptr) return 0;
  CCollectionScope cs(FALSE);
  md_bCollectOwnership = TRUE;
  const CMetaPointer mp = OwnPair(pObject);
  mdCollectReach(mp.mp_pdtDataType, mp.mp_pObject, SMF_OWNED, FALSE, FALSE);
  mdCollectPending();
  return md_slCollectedBytes;
}

void objCollectGraph(const CStaticStackArray<CMetaPointer> &ampRoots, CStaticStackArray<CMetaPointer> &ampInternal,
                     CStaticStackArray<CMetaPointer> &ampExternal, BOOL bResolveProxies) {
  ampInternal.Clear();
  ampExternal.Clear();
  CCollectionScope cs(bResolveProxies);
  md_bCollectOwnership = TRUE;
  try {
    for (INDEX i = 0; i < ampRoots.Count(); i++) {
      mdCollectReach(ampRoots[i].mp_pdtDataType, ampRoots[i].mp_pObject, SMF_OWNED, TRUE, FALSE);
    }
    mdCollectPending();
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
  // The lists grow by a fixed step: storage for all of them at once keeps a large graph linear.
  INDEX ctExternal = 0;
  for (INDEX i = 0; i < mdGetCollectedObjectCount(); i++) ctExternal += mdIsObjectExternal(i) ? 1 : 0;
  ampExternal.Resize(ctExternal);
  ampInternal.Resize(mdGetCollectedObjectCount() - ctExternal);
  for (INDEX i = 0; i < mdGetCollectedObjectCount(); i++) {
    CStaticStackArray<CMetaPointer> &amp = mdIsObjectExternal(i) ? ampExternal : ampInternal;
    amp.Push(mdGetCollectedObject(i));
  }
}

void objGetReferencedResources(CObject *pObject, CStaticStackArray<CObject *> &apResources,
                               CStaticStackArray<INDEX> &actReferences, BOOL bKeepProxies) {
  if (pObject == nullptr) return;
  const CMetaPointer mp = OwnPair(pObject);
  CCollectionScope cs(!bKeepProxies);
  md_prfCollectFile = mdGetResourceFile(mp);
  md_bCollectOwnership = FALSE;
  mdCollectReach(mp.mp_pdtDataType, mp.mp_pObject, 0, FALSE, FALSE);
  mdCollectPending();
  for (INDEX i = 0; i < mdGetCollectedObjectCount(); i++) {
    if (!mdIsObjectExternal(i)) continue;
    const CMetaPointer mpObject = mdGetCollectedObject(i);
    const CMetaPointer mpActual = mdtGetMostDerived(mpObject.mp_pdtDataType, mpObject.mp_pObject);
    if (!mdIsResourceClass(mpActual.mp_pdtDataType)) continue;
    apResources.Push(ObjectOf(mpActual));
    actReferences.Push(mdGetObjectRefCount(i));
  }
}

void objGetResourceDependencies(CObject *pObject, CStaticStackArray<CObject *> &apResources,
                                CStaticStackArray<INDEX> &actReferences, BOOL bKeepProxies) {
  std::unordered_set<CObject *> setListed(apResources.begin(), apResources.end());
  // Each level holds the resources that one object added and that are still to be followed; the deepest
  // level is followed first, as a recursive walk would, without its depth on the stack.
  struct CLevel {
    std::vector<CObject *> l_apToFollow;
    size_t l_iNext = 0;
  };
  std::vector<CLevel> aLevels;
  const auto AddLevel = [&](CObject *p, BOOL bKeep) {
    CStaticStackArray<CObject *> apFound;
    CStaticStackArray<INDEX> actFound;
    objGetReferencedResources(p, apFound, actFound, bKeep);
    CLevel lvl;
    for (INDEX i = 0; i < apFound.Count(); i++) {
      if (!setListed.insert(apFound[i]).second) continue;
      apResources.Push(apFound[i]);
      actReferences.Push(actFound[i]);
      lvl.l_apToFollow.push_back(apFound[i]);
    }
    aLevels.push_back(std::move(lvl));
  };
  AddLevel(pObject, bKeepProxies);
  while (!aLevels.empty()) {
    CLevel &lvl = aLevels.back();
    if (lvl.l_iNext >= lvl.l_apToFollow.size()) {
      aLevels.pop_back();
      continue;
    }
    CObject *pNext = lvl.l_apToFollow[lvl.l_iNext++];
    // Deeper levels always resolve proxies.
    AddLevel(pNext, FALSE);
  }
}
