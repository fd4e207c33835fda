#include "core/resources/ResourceFileTeardown.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/Exception.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/meta/MetaCollection.h"
#include "core/meta/ObjectCollection.h"
#include "core/meta/TypeTable.h"
#include "core/meta/ValueOperations.h"
#include "core/resources/Handle.h"
#include "core/resources/Resource.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceStock.h"

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

namespace {

// The teardown state; teardowns run on the thread that destroys resource files, one at a time.
bool g_bTearingDown = false;
std::thread::id g_idTearingThread;
std::vector<ULONG> g_aulReleased;

// Values nest no deeper than their descriptions; this bounds a broken one.
constexpr INDEX MAX_VALUE_DEPTH = 256;

CObject *AsObject(void *pObject) { return static_cast<CObject *>(pObject); }

// Calls the function for every smart pointer inside a value (embedded values, bases, members, fixed, static
// and stack arrays of values that are not plain data, typedefs); objects behind pointers are not entered.
void ForEachSmartPointer(CDataType *pdt, UBYTE *pubValue, const std::function<void(CSmartPointer &)> &fn,
                         INDEX iDepth = 0) {
  if (pdt == nullptr || pubValue == nullptr || iDepth > MAX_VALUE_DEPTH) return;
  if ((pdt->dt_ulFlags & DTF_RAWDATA) != 0) return;
  switch (pdt->dt_eKind) {
  case DTT_SMARTPOINTER: fn(*reinterpret_cast<CSmartPointer *>(pubValue)); return;
  case DTT_TYPEDEF: ForEachSmartPointer(mdtGetTargetType(pdt), pubValue, fn, iDepth + 1); return;
  case DTT_STRUCT: {
    CDataType_Struct *pdts = static_cast<CDataType_Struct *>(pdt);
    if (!pdts->dst_tpBase.IsEmpty()) ForEachSmartPointer(pdts->dst_tpBase.GetType(), pubValue, fn, iDepth + 1);
    for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
      const CDataType_StructMember &sm = pdts->dst_pMembers[i];
      ForEachSmartPointer(sm.sm_tpType.GetType(), pubValue + sm.sm_slOffset, fn, iDepth + 1);
    }
    return;
  }
  case DTT_ARRAY: {
    CDataType *pdtElement = mdtGetTargetType(pdt);
    const CDataType_Array *pdta = static_cast<CDataType_Array *>(pdt);
    const INDEX ct = pdta->da_ctDimensions > 0 ? pdta->da_piDimensions[0] : 0;
    for (INDEX i = 0; pdtElement != nullptr && i < ct; i++) {
      ForEachSmartPointer(pdtElement, pubValue + size_t(i) * size_t(pdtElement->dt_slSize), fn, iDepth + 1);
    }
    return;
  }
  case DTT_STATICARRAY:
  case DTT_STATICSTACKARRAY: {
    CDataType *pdtElement = mdtGetTargetType(pdt);
    if (pdtElement == nullptr) return;
    UBYTE *pubElements = nullptr;
    INDEX ct = 0;
    if (pdt->dt_eKind == DTT_STATICARRAY) {
      CStaticArray<UBYTE> &sa = *reinterpret_cast<CStaticArray<UBYTE> *>(pubValue);
      pubElements = sa.sa_pElements;
      ct = sa.sa_ctCount;
    } else {
      CStaticStackArray<UBYTE> &ssa = *reinterpret_cast<CStaticStackArray<UBYTE> *>(pubValue);
      pubElements = ssa.ssa_pElements;
      ct = ssa.ssa_ctUsed;
    }
    for (INDEX i = 0; i < ct; i++) {
      ForEachSmartPointer(pdtElement, pubElements + size_t(i) * size_t(pdtElement->dt_slSize), fn, iDepth + 1);
    }
    return;
  }
  default: return;
  }
}

// One collection in ownership mode, ended whichever way the walk ends.
class COwnershipCollection {
public:
  COwnershipCollection() : oc_bOldOwnership(md_bCollectOwnership), oc_bOldResolve(md_bResolveProxies) {
    mdResetCollection();
    md_bCollectOwnership = TRUE;
    md_bResolveProxies = FALSE;
  }
  ~COwnershipCollection() {
    mdEndCollection();
    md_bCollectOwnership = oc_bOldOwnership;
    md_bResolveProxies = oc_bOldResolve;
  }
  COwnershipCollection(const COwnershipCollection &) = delete;
  COwnershipCollection &operator=(const COwnershipCollection &) = delete;

  void Reach(const CMetaPointer &mp) { mdCollectReach(mp.mp_pdtDataType, mp.mp_pObject, SMF_OWNED, TRUE, FALSE); }

private:
  BOOL oc_bOldOwnership;
  BOOL oc_bOldResolve;
};

bool IsSmartObjectType(CDataType *pdt) {
  return pdt != nullptr && mdtIsDerivedFrom(pdt, CSmartObject::md_pdtClassType);
}

// ---- the file's own resources ---------------------------------------------------------------------------

// Clears the smart pointers inside the graph that the file's resources own that point at a resource of one
// of the files.
void ReleaseReferencesInto(CResourceFile *prf, const std::vector<CResourceFile *> &aprfTargets) {
  if (prf->rf_crsShared.Count() == 0) return;
  std::vector<CMetaPointer> amp;
  {
    COwnershipCollection oc;
    for (CResource *prs : prf->rf_crsShared) oc.Reach(CMetaPointer(prs->mdGetDataType(), prs));
    mdCollectPending();
    for (INDEX i = 0; i < mdGetCollectedObjectCount(); i++) {
      if (!mdIsObjectExternal(i)) amp.push_back(mdGetCollectedObject(i));
    }
  }
  for (const CMetaPointer &mp : amp) {
    ForEachSmartPointer(mp.mp_pdtDataType, static_cast<UBYTE *>(mp.mp_pObject), [&aprfTargets](CSmartPointer &sp) {
      CSmartObject *pso = sp.GetRawObject();
      if (pso == nullptr || !mdtIsDerivedFrom(pso->mdGetDataType(), CResource::md_pdtClassType)) return;
      const CResource *prs = static_cast<CResource *>(pso);
      if (!prs->IsInFile()) return;
      if (std::find(aprfTargets.begin(), aprfTargets.end(), prs->rs_prf) != aprfTargets.end()) sp.SetObject(nullptr);
    });
  }
}

// The file's resources refer to one another through smart pointers; each is destroyed in turn, and one
// destroyed later would release a reference to one destroyed before it. Those references are let go first,
// while every resource still exists (a resource of a file outlives its last reference).
void ReleaseReferencesAmongResources(CResourceFile *prf) {
  ReleaseReferencesInto(prf, {prf});
}

void DeleteResources(CResourceFile *prf) {
  CStockLock sl;
  // The exposed resources belong to no file: they stay while referenced and must not keep a pointer here.
  for (CResource *prs : prf->rf_crsExposed) {
    prs->rs_iExposeID = -1;
    if (prs->rs_prfOwner == prf) prs->rs_prfOwner = nullptr;
  }
  prf->rf_crsExposed.Clear();
  // Taken off the list first, so that a resource's destructor that reaches this file finds it consistent.
  CDynamicContainer<CResource> crsShared = prf->rf_crsShared;
  prf->rf_crsShared.Clear();
  for (CResource *prs : crsShared) memDeleteObject(prs);
}

// ---- objects that lost a reference ----------------------------------------------------------------------

// The smart objects of the graph that an object owns whose references all come from inside that graph; none
// when the object itself is referenced from outside.
std::vector<CSmartObject *> HeldOnlyByTheirGraph(CSmartObject *psoRoot) {
  std::vector<CSmartObject *> apso;
  COwnershipCollection oc;
  oc.Reach(CMetaPointer(psoRoot->mdGetDataType(), psoRoot));
  mdCollectPending();
  for (INDEX i = 0; i < mdGetCollectedObjectCount(); i++) {
    if (mdIsObjectExternal(i)) continue;
    const CMetaPointer mp = mdGetCollectedObject(i);
    if (!IsSmartObjectType(mp.mp_pdtDataType)) continue;
    CSmartObject *pso = static_cast<CSmartObject *>(AsObject(mp.mp_pObject));
    const bool bHeldInside = pso->so_slReferences <= mdGetObjectRefCount(i);
    if (pso == psoRoot && !bHeldInside) return {};
    if (bHeldInside) apso.push_back(pso);
  }
  return apso;
}

// Clears the smart pointers inside the objects; each target is kept alive by one reference until all are
// cleared, then let go, which frees what only the cycle held.
void BreakCycles(CSmartObject *psoRoot) {
  const std::vector<CSmartObject *> apso = HeldOnlyByTheirGraph(psoRoot);
  std::vector<CSmartObject *> apsoKept;
  for (CSmartObject *pso : apso) {
    ForEachSmartPointer(pso->mdGetDataType(), reinterpret_cast<UBYTE *>(pso), [&apsoKept](CSmartPointer &sp) {
      CSmartObject *psoTarget = sp.GetRawObject();
      if (psoTarget == nullptr) return;
      CSmartObject::AddRef(psoTarget);
      apsoKept.push_back(psoTarget);
      sp.SetObject(nullptr);
    });
  }
  for (CSmartObject *pso : apsoKept) CSmartObject::Release(pso);
}

void BreakRecordedCycles() {
  // The list grows while it is walked: objects let go here are looked at too.
  for (size_t i = 0; i < g_aulReleased.size(); i++) {
    CObject *pObject = hdlGetObject(g_aulReleased[i]);
    if (pObject == nullptr) continue;
    try {
      BreakCycles(static_cast<CSmartObject *>(pObject));
    } catch (const CException &ex) {
      conError("%1\n", ex.GetMessage());
    }
  }
}

// The teardown state, cleared whichever way the teardown ends.
class CTeardownScope {
public:
  CTeardownScope() {
    g_bTearingDown = true;
    g_idTearingThread = std::this_thread::get_id();
    g_aulReleased.clear();
    ts_pfOldTracker = resSetReferenceTracker(&resTrackReference);
  }
  ~CTeardownScope() {
    resSetReferenceTracker(ts_pfOldTracker);
    g_aulReleased.clear();
    g_bTearingDown = false;
  }
  CTeardownScope(const CTeardownScope &) = delete;
  CTeardownScope &operator=(const CTeardownScope &) = delete;

private:
  FReferenceTracker ts_pfOldTracker;
};

} // namespace

void resTrackReference(CSmartObject *pso) {
  // Releases on other threads meanwhile are not the teardown's.
  if (!g_bTearingDown || pso == nullptr || std::this_thread::get_id() != g_idTearingThread) return;
  if (mdtIsDerivedFrom(pso->mdGetDataType(), CResource::md_pdtClassType)) {
    const CResource *prs = static_cast<CResource *>(pso);
    if (prs->IsInFile() || prs->IsExposed()) return;
  }
  const ULONG ulHandle = hdlGetHandle(pso);
  if (std::find(g_aulReleased.begin(), g_aulReleased.end(), ulHandle) != g_aulReleased.end()) return;
  g_aulReleased.push_back(ulHandle);
}

void resDeleteFileResources(CResourceFile *prf) {
  if (prf == nullptr) return;
  // The list is what makes a resource the file's: one whose read stopped before it learnt its file (a
  // damaged file) is still the file's to delete, and no reference count may delete it first.
  for (CResource *prs : prf->rf_crsShared) {
    prs->rs_prf = prf;
    if (prs->rs_iID == -1) prs->rs_iID = prf->rf_iNextFreeID++;
  }
  if (g_bTearingDown) {
    DBG_CODEGUARD_ONCE();
    DeleteResources(prf);
    return;
  }
  CTeardownScope ts;
  try {
    ReleaseReferencesAmongResources(prf);
  } catch (const CException &ex) {
    conError("%1\n", ex.GetMessage());
  }
  DeleteResources(prf);
  BreakRecordedCycles();
}

void resReleaseReferencesAmongFiles(const CDynamicContainer<CResourceFile> &crf) {
  std::vector<CResourceFile *> aprf;
  for (CResourceFile *prf : crf) aprf.push_back(prf);
  for (CResourceFile *prf : aprf) {
    try {
      ReleaseReferencesInto(prf, aprf);
    } catch (const CException &ex) {
      conError("%1\n", ex.GetMessage());
    }
  }
}
