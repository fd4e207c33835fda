/*
 * Keeps the process-wide list of resource proxies, where a request (type, file, and name or ID) is
 * looked up before a proxy is made for it. A first use goes from GetActualObject through
 * StartLoading to the loader, whose load ends in SetResource; the waiting caller then reads the
 * resource. RPF_REQUESTED, rp_bLoadBegun and rp_evLoaded hold a proxy's progress, and the ways
 * back to not loaded clear all three together. Where locks are held together here, the reference
 * lock comes first, then the registry lock, then a proxy's state lock; the request lock also comes
 * before the state lock.
 */
#include "core/resources/ResourceProxy.h"

#include "core/base/CodeGuard.h"
#include "core/base/Console.h"
#include "core/base/StaticArray.h"
#include "core/base/StaticStackArray.h"
#include "core/base/TextPrimitives.h"
#include "core/meta/CallStub.h"
#include "core/meta/Globals.h"
#include "core/meta/MetaFileFormat.h"
#include "core/meta/ObjectCollection.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"
#include "core/meta/ValueOperations.h"
#include "core/resources/ResourceFile.h"
#include "core/resources/ResourceLoader.h"
#include "core/resources/ResourceStock.h"

#include <algorithm>
#include <new>

MD_MODULE("Core");

MD_BEGIN_CLASS(CResourceProxy, CSmartObject, 1, 0)
MD_END_CLASS();

MD_FUNCTION(resDumpResourceProxies, MGF_COMPLETION);
MD_FUNCTION(resFreeUnusedProxies, MGF_COMPLETION);

namespace {

constexpr INDEX REGISTRY_GROW_STEP = 16;
// Only fills the name field of a proxy by ID. The name search skips proxies by ID, so a resource
// really called this is not confused with them.
constexpr const char *BY_ID_NAME = "invalid";

// The list holds plain pointers that count no reference, so a proxy nobody uses stays findable
// until resFreeUnusedProxies removes it.
struct CProxyRegistry {
  CMutex pr_mx;
  CStaticStackArray<CResourceProxy *> pr_aprp;
  INDEX pr_ctReverted = 0; // resource pointers turned into proxies by the last reverting pass

  CProxyRegistry() { pr_aprp.ssa_ctGrowStep = REGISTRY_GROW_STEP; }
};

// Built on first use and never destroyed: proxies live until the process ends unless freed.
CProxyRegistry &Registry() {
  alignas(CProxyRegistry) static unsigned char s_aubStorage[sizeof(CProxyRegistry)];
  // The initialiser of a local static runs once even when several threads arrive together, and raw
  // storage has no destructor to run at exit.
  static CProxyRegistry *s_ppr = new (s_aubStorage) CProxyRegistry();
  return *s_ppr;
}

// A proxy's flags as a request in the given mode wants them.
void TakeRequestFlags(CResourceProxy &rp, INDEX iMode, BOOL bReplace, BOOL bReport) {
  // Flags of several requesters add up: one that wants a replacement or a report gets it for all.
  // RPF_REVERTIBLE goes the other way: a single request that is not lazy removes it, and a later
  // lazy one does not bring it back.
  CScopedLock sl(rp.rp_mxState);
  if (bReplace) rp.rp_ulFlags |= RPF_REPLACE;
  if (bReport) rp.rp_ulFlags |= RPF_REPORT;
  if (iMode != RPM_LAZY) rp.rp_ulFlags &= ~RPF_REVERTIBLE;
}

// Starts a new proxy's load as its mode asks.
void StartNewProxy(CResourceProxy &rp, INDEX iMode) {
  if (iMode == RPM_LAZY) return;
  // Held across both the test and RequestLoad, so that two threads cannot both find the flag clear
  // and queue the load twice. The state lock is let go before RequestLoad, which runs the whole
  // load on this thread when there is no loader.
  CScopedLock sl(rp.rp_mxRequest);
  {
    CScopedLock slState(rp.rp_mxState);
    if ((rp.rp_ulFlags & RPF_REQUESTED) != 0) return;
  }
  rp.RequestLoad(iMode != RPM_QUEUE);
}

// Back to not loaded: the next use loads the resource again. Returns the resource it held, which the caller
// releases outside the state lock. A load that is still queued or running is left to complete.
Ptr<CResource> Unload(CResourceProxy &rp) {
  CScopedLock sl(rp.rp_mxState);
  // A task pointer means the load is queued; a begun load without the event set means it is
  // running. The empty pointer returned then leaves the proxy untouched.
  if (rp.rp_ptskLoad != nullptr || (rp.rp_bLoadBegun && !rp.rp_evLoaded.Poll())) return Ptr<CResource>();
  // The three marks go together. With rp_bLoadBegun left set, RunLoad would refuse the next load
  // and nobody would set the event again, so its waiters would hang.
  rp.rp_ulFlags &= ~RPF_REQUESTED;
  rp.rp_bLoadBegun = false;
  rp.rp_evLoaded.Reset();
  rp.rp_prfResourceFile = nullptr;
  return std::move(rp.rp_pResource);
}

// Types match only when they are the same type object. A null type and CResource's own type both
// load as CResource, yet they make separate proxies.
bool IsSameRequest(const CResourceProxy &rp, CDataType *pdtType, const CString &strFile) {
  return rp.rp_pdtType == pdtType && rp.rp_strFile == strFile;
}

// The dump's order: count, file, by name before by ID, then ID or name.
bool ComesBefore(const CResourceProxy *prp1, const CResourceProxy *prp2) {
  // Fewest references first, so unused proxies head the dump.
  if (prp1->so_slReferences != prp2->so_slReferences) return prp1->so_slReferences < prp2->so_slReferences;
  const INDEX iFiles = strCompareNoCase(prp1->rp_strFile, prp2->rp_strFile);
  if (iFiles != 0) return iFiles < 0;
  if (prp1->IsByID() != prp2->IsByID()) return !prp1->IsByID();
  if (prp1->IsByID()) return prp1->rp_iID < prp2->rp_iID;
  return strCompareNoCase(prp1->rp_strName, prp2->rp_strName) < 0;
}

// Compares addresses only and never follows pso, which may point to an object that no longer
// exists.
bool HoldsResource(const CResourceFile *prf, const CSmartObject *pso) {
  for (const CResource *prs : prf->rf_crsShared) {
    if (static_cast<const CSmartObject *>(prs) == pso) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// Turning on-demand references into proxies: a walk of one value by its type.

INDEX RevertValue(CDataType *pdt, void *pData, ULONG ulFlags);

INDEX RevertElements(CDataType *pdtElement, UBYTE *pubElements, INDEX ctElements) {
  if (pdtElement == nullptr || pubElements == nullptr) return 0;
  INDEX ct = 0;
  for (INDEX i = 0; i < ctElements; i++) {
    // Elements get no flags of their own: the on-demand mark belongs to a struct member. What is
    // found in an array are marked members of its struct elements. With elements of 24 bytes,
    // element 3 starts at byte 72.
    ct += RevertValue(pdtElement, pubElements + size_t(i) * size_t(pdtElement->dt_slSize), 0);
  }
  return ct;
}

INDEX RevertStruct(CDataType_Struct *pdts, UBYTE *pubData, ULONG ulFlags) {
  INDEX ct = 0;
  // The base part starts at the object's own address and keeps the flags passed in, while each
  // member below brings its own flags and offset.
  if (!pdts->dst_tpBase.IsEmpty()) ct += RevertValue(pdts->dst_tpBase.Resolve(), pubData, ulFlags);
  for (INDEX i = 0; i < pdts->dst_ctMembers; i++) {
    const CDataType_StructMember &sm = pdts->dst_pMembers[i];
    ct += RevertValue(sm.sm_tpType.Resolve(), pubData + sm.sm_slOffset, sm.sm_ulFlags);
  }
  return ct;
}

INDEX RevertSmartPointer(void *pData, ULONG ulFlags) {
  // Gives 1 for a pointer turned into a proxy, otherwise 0. A pointer that already holds a proxy
  // fails the type test below, since a proxy is not a CResource, so a repeated walk neither
  // changes nor counts it again.
  if ((ulFlags & MDR_ONDEMAND) == 0) return 0;
  CSmartPointer *psp = static_cast<CSmartPointer *>(pData);
  CSmartObject *pso = psp->GetRawObject();
  if (pso == nullptr || !mdtIsDerivedFrom(pso->mdGetDataType(), CResource::md_pdtClassType)) return 0;
  CResource *prs = static_cast<CResource *>(pso);
  // A proxy names its resource by file and ID: one that belongs to no file cannot be given back.
  if (!prs->IsInFile()) return 0;
  Ptr<CResourceProxy> pproxy;
  // Lazy mode only registers the request, so reverting starts no load; a proxy made here is also
  // revertible. The type asked for is the object's own, not the one the pointer was declared with.
  resLoadResourceProxyByID(pproxy, RPM_LAZY, TRUE, TRUE, prs->mdGetDataType(), prs->GetFileName(),
                           prs->rs_iID);
  psp->SetObject(pproxy.GetRawObject());
  return 1;
}

INDEX RevertValue(CDataType *pdt, void *pData, ULONG ulFlags) {
  if (pdt == nullptr || pData == nullptr) return 0;
  UBYTE *pubData = static_cast<UBYTE *>(pData);
  switch (pdt->dt_eKind) {
  case DTT_STRUCT:
    return RevertStruct(pdt->AsStruct(), pubData, ulFlags);
  case DTT_ARRAY: {
    const CDataType_Array *pdta = static_cast<const CDataType_Array *>(pdt);
    // Dimensions multiply into one flat count: 2 by 3 gives 6 elements, and a zero dimension gives
    // none.
    INDEX ct = 1;
    for (INDEX i = 0; i < pdta->da_ctDimensions; i++)
      ct *= pdta->da_piDimensions[i];
    return RevertElements(pdta->da_tpElement.Resolve(), pubData, ct);
  }
  case DTT_STATICARRAY: {
    CDataType *pdtElement = mdtGetElementType(pdt);
    if (pdtElement == nullptr || (pdtElement->dt_ulFlags & DTF_RAWDATA) != 0) return 0;
    // The cast reads just the pointer and count through a byte array; the element size comes from
    // the element type. It relies on the array template having the same layout for whatever
    // element it holds.
    const CStaticArray<UBYTE> *psa = static_cast<const CStaticArray<UBYTE> *>(pData);
    return RevertElements(pdtElement, psa->sa_pElements, psa->sa_ctCount);
  }
  case DTT_STATICSTACKARRAY: {
    CDataType *pdtElement = mdtGetElementType(pdt);
    if (pdtElement == nullptr || (pdtElement->dt_ulFlags & DTF_RAWDATA) != 0) return 0;
    const CStaticStackArray<UBYTE> *pssa = static_cast<const CStaticStackArray<UBYTE> *>(pData);
    // Goes up to the used count, not the allocated one.
    return RevertElements(pdtElement, pssa->ssa_pElements, pssa->ssa_ctUsed);
  }
  case DTT_TYPEDEF:
    // The flags pass through, so an on-demand member declared by an alias is still recognised.
    return RevertValue(static_cast<CDataType_Typedef *>(pdt)->dtd_tpAliased.Resolve(), pData, ulFlags);
  case DTT_SMARTPOINTER:
    return RevertSmartPointer(pData, ulFlags);
  default:
    return 0;
  }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The proxy.

CResourceProxy::CResourceProxy()
    : rp_ulFlags(0), rp_iID(-1), rp_pdtType(nullptr), rp_ptskLoad(nullptr), rp_bLoadBegun(false),
      rp_prfResourceFile(nullptr) {
  so_ulFlags |= SOF_RESOLVE;
  // Manual reset keeps the event set for every waiter and for repeated polls, until an unload or a
  // forgotten file resets it.
  rp_evLoaded.Create(SEF_MANUALRESET);
}

// Does not take the proxy out of the registry: whoever deletes one must remove its entry first, as
// resFreeUnusedProxies does.
CResourceProxy::~CResourceProxy() {}

// Registers without looking for a duplicate; the callers here hold the registry lock from their
// search until this returns. The push comes last, so the registry never shows a half-filled proxy.
void CResourceProxy::InitByName(CDataType *pdtType, const CString &strFile, const CString &strName,
                                BOOL bReplace, BOOL bReport, BOOL bRevertible) {
  if (bReplace) rp_ulFlags |= RPF_REPLACE;
  if (bReport) rp_ulFlags |= RPF_REPORT;
  if (bRevertible) rp_ulFlags |= RPF_REVERTIBLE;
  rp_strName = strName;
  rp_strFile = strFile;
  rp_pdtType = pdtType;
  CProxyRegistry &pr = Registry();
  CScopedLock sl(pr.pr_mx);
  pr.pr_aprp.Push(this);
}

void CResourceProxy::InitByID(CDataType *pdtType, const CString &strFile, INDEX iID, BOOL bReplace,
                              BOOL bReport, BOOL bRevertible) {
  // Set before InitByName registers the proxy, so that searches treat it as one by ID from the
  // start.
  rp_ulFlags |= RPF_BYID;
  rp_iID = iID;
  InitByName(pdtType, strFile, BY_ID_NAME, bReplace, bReport, bRevertible);
}

// Nothing is freed at zero: the proxy keeps its resource and serves the next request for it, until
// resFreeUnusedProxies runs.
void CResourceProxy::OnZeroReferences() {}

// Blocks until the load completes. The result is null when the load failed without a replacement,
// or when the loading thread asks for the resource it is loading.
CSmartObject *CResourceProxy::GetActualObject() {
  StartLoading();
  resWaitForProxy(this);
  // The loaded resource may want resolving itself (tasks queued for the main thread).
  return rp_pResource.Get();
}

void CResourceProxy::StartLoading() {
  CScopedLock sl(rp_mxRequest);
  {
    CScopedLock slState(rp_mxState);
    // The flag stays set after a load completes, a failed one included, so a failure is not
    // retried on each use but only after the proxy has been unloaded or its file's resources
    // forgotten.
    if ((rp_ulFlags & RPF_REQUESTED) != 0) return;
  }
  RequestLoad(TRUE);
}

// Tells that a load has completed, not that it succeeded: a failed load sets the event with a null
// resource.
BOOL CResourceProxy::IsLoaded() {
  return rp_evLoaded.Poll();
}

void CResourceProxy::SetResource(CResource *prs) {
  // Counted before the state lock: the reference lock comes first in the lock order.
  Ptr<CResource> prsNew(prs);
  // Declared outside the block so that the old resource is released after the state lock is gone.
  Ptr<CResource> prsOld;
  {
    CScopedLock sl(rp_mxState);
    rp_ptskLoad = nullptr;
    prsOld = std::move(rp_pResource);
    rp_pResource = std::move(prsNew);
    rp_prfResourceFile = prs != nullptr ? prs->GetFile() : nullptr;
    // Set last: whoever sees the event finds the resource and its file already in place.
    rp_evLoaded.Set();
  }
}

// ---------------------------------------------------------------------------------------------------------
// The registry.

Ptr<CResourceProxy> resFindProxyByName(CDataType *pdtType, const CString &strFile, const CString &strName) {
  CProxyRegistry &pr = Registry();
  // The reference lock first: the found proxy is counted before the registry could free it.
  CScopedLock slReferences(soGetReferenceLock());
  CScopedLock sl(pr.pr_mx);
  for (CResourceProxy *prp : pr.pr_aprp) {
    if (prp->IsByID() || !IsSameRequest(*prp, pdtType, strFile) || prp->rp_strName != strName) continue;
    return Ptr<CResourceProxy>(prp);
  }
  return nullptr;
}

Ptr<CResourceProxy> resFindProxyByID(CDataType *pdtType, const CString &strFile, INDEX iID) {
  CProxyRegistry &pr = Registry();
  CScopedLock slReferences(soGetReferenceLock());
  CScopedLock sl(pr.pr_mx);
  for (CResourceProxy *prp : pr.pr_aprp) {
    if (!prp->IsByID() || !IsSameRequest(*prp, pdtType, strFile) || prp->rp_iID != iID) continue;
    return Ptr<CResourceProxy>(prp);
  }
  return nullptr;
}

void resLoadResourceProxy(Ptr<CResourceProxy> &pproxy, INDEX iMode, BOOL bReplace, BOOL bReport,
                          CDataType *pdtType, const CString &strFile, const char *strName) {
  const CString strResource = strName != nullptr ? strName : "";
  {
    CScopedLock slReferences(soGetReferenceLock());
    // Held from the search to the registration, or two threads could each miss and register the
    // same request twice. The search and InitByName take this lock again on the same thread.
    CScopedLock sl(Registry().pr_mx);
    pproxy = resFindProxyByName(pdtType, strFile, strResource);
    if (resProxyOf(pproxy) != nullptr) {
      TakeRequestFlags(*resProxyOf(pproxy), iMode, bReplace, bReport);
      return;
    }
    CResourceProxy *prp = memNew<CResourceProxy>();
    prp->InitByName(pdtType, strFile, strResource, bReplace, bReport, iMode == RPM_LAZY);
    pproxy = prp;
  }
  // Outside both locks taken above, since without a loader the whole load runs right here.
  StartNewProxy(*resProxyOf(pproxy), iMode);
}

void resLoadResourceProxyByID(Ptr<CResourceProxy> &pproxy, INDEX iMode, BOOL bReplace, BOOL bReport,
                              CDataType *pdtType, const CString &strFile, INDEX iID) {
  {
    CScopedLock slReferences(soGetReferenceLock());
    CScopedLock sl(Registry().pr_mx);
    pproxy = resFindProxyByID(pdtType, strFile, iID);
    if (resProxyOf(pproxy) != nullptr) {
      TakeRequestFlags(*resProxyOf(pproxy), iMode, bReplace, bReport);
      return;
    }
    CResourceProxy *prp = memNew<CResourceProxy>();
    prp->InitByID(pdtType, strFile, iID, bReplace, bReport, iMode == RPM_LAZY);
    pproxy = prp;
  }
  StartNewProxy(*resProxyOf(pproxy), iMode);
}

CMutex &resGetProxyTableLock() { return Registry().pr_mx; }

// Counts unreferenced proxies too, as long as they are registered.
INDEX resGetProxyCount() {
  CProxyRegistry &pr = Registry();
  CScopedLock sl(pr.pr_mx);
  return pr.pr_aprp.Count();
}

// ---------------------------------------------------------------------------------------------------------
// Console functions.

void resDumpResourceProxies() {
  CProxyRegistry &pr = Registry();
  CScopedLock slReferences(soGetReferenceLock());
  CScopedLock sl(pr.pr_mx);
  conInfo("Dumping resource proxies:\n");
  // Sorts the registry itself. Lookups do not depend on its order, as a request has one proxy at
  // most.
  std::stable_sort(pr.pr_aprp.begin(), pr.pr_aprp.end(), &ComesBefore);
  SLONG ctReferences = 0;
  for (const CResourceProxy *prp : pr.pr_aprp) {
    if (prp->IsByID()) {
      conInfo("'%1', '%2', %3 refs.\n", prp->rp_strFile, prp->rp_iID, prp->so_slReferences);
    } else {
      conInfo("'%1', '%2', %3 refs.\n", prp->rp_strFile, prp->rp_strName, prp->so_slReferences);
    }
    ctReferences += prp->so_slReferences;
  }
  conInfo("Total of '%1' resource proxies with '%2' references.\n", pr.pr_aprp.Count(), ctReferences);
}

void resFreeUnusedProxies() {
  // No load may complete a proxy while it is unloaded or freed.
  resPauseLoading();
  INDEX ctFreed = 0;
  {
    CProxyRegistry &pr = Registry();
    // Taken only after the pause: a running load may need this lock, and the pause waits for that
    // load to end, so the other order could block for ever.
    CScopedLock slReferences(soGetReferenceLock());
    CScopedLock sl(pr.pr_mx);
    CStaticStackArray<CResourceProxy *> &aprp = pr.pr_aprp;
    // Backwards, because a removal fills the hole with the last entry, which has then been
    // visited. With A, B, C, D and B freed at index 1, D moves there and the walk goes on at 0.
    for (INDEX i = aprp.Count() - 1; i >= 0; i--) {
      CResourceProxy *prp = aprp[i];
      if (prp->so_slReferences > 0) {
        const bool bRevert =
            (prp->rp_ulFlags & RPF_REQUESTED) != 0 && (prp->rp_ulFlags & RPF_REVERTIBLE) != 0;
        // The returned pointer dies at the end of this statement, when Unload has already dropped
        // the state lock.
        if (bRevert) Unload(*prp);
        continue;
      }
      aprp[i] = aprp[aprp.Count() - 1];
      aprp.ssa_ctUsed--;
      // A queued or held-back load still counts a reference to its proxy, so none is waiting for
      // this one. A running load has given that reference up, and there the pause is the
      // protection.
      memDeleteObject(prp);
      ctFreed++;
    }
  }
  // After the locks are released, because the tasks held back are posted from here and run at once
  // on this thread when there is no loader.
  resResumeLoading();
  conPrint(CMT_LOG, "resFreeUnusedProxies() released '%1' proxy object.\n", ctFreed);
}

// ---------------------------------------------------------------------------------------------------------
// The stock's side.

INDEX resRevertResourcesToProxies(CResourceFile *prf) {
  if (prf == nullptr) {
    DBG_CODEGUARD_ONCE();
    return 0;
  }
  CProxyRegistry &pr = Registry();
  pr.pr_ctReverted = 0;
  CStockLock sl;
  for (CResource *prs : prf->GetSharedResources()) {
    CStaticStackArray<CMetaPointer> ampRoots, ampInternal, ampExternal;
    ampRoots.Push(CMetaPointer(prs->mdGetDataType(), static_cast<CObject *>(prs)));
    // The graph is collected in full before a pointer is changed, so the replacing does not
    // disturb the walk. An object reached from two resources is visited twice, but its pointers
    // count only the first time.
    objCollectGraph(ampRoots, ampInternal, ampExternal, FALSE);
    for (const CMetaPointer &mp : ampInternal)
      pr.pr_ctReverted += RevertValue(mp.mp_pdtDataType, mp.mp_pObject, 0);
  }
  return pr.pr_ctReverted;
}

void resForgetFileResources(CResourceFile *prf) {
  if (prf == nullptr) return;
  CProxyRegistry &pr = Registry();
  CScopedLock sl(pr.pr_mx);
  for (CResourceProxy *prp : pr.pr_aprp) {
    CScopedLock slState(prp->rp_mxState);
    // Skips proxies that hold nothing from this file, including those not loaded.
    if (prp->rp_prfResourceFile != prf) continue;
    // A file that only changes its path still holds the resource. (The pointer may dangle: it is compared,
    // never cast or followed.)
    if (HoldsResource(prf, prp->rp_pResource.GetRawObject())) continue;
    // The resource is gone: its pointer is moved into storage that is never destroyed, so that nothing
    // releases it.
    alignas(Ptr<CResource>) static thread_local unsigned char s_aubForgotten[sizeof(Ptr<CResource>)];
    // Each use overwrites the pointer stored before without running its destructor, so no
    // reference count of a dead object is touched.
    new (s_aubForgotten) Ptr<CResource>(std::move(prp->rp_pResource));
    prp->rp_prfResourceFile = nullptr;
    // The next use loads the resource afresh. This applies to proxies that are not revertible as
    // well, since what they held no longer exists.
    prp->rp_ulFlags &= ~RPF_REQUESTED;
    prp->rp_bLoadBegun = false;
    prp->rp_evLoaded.Reset();
  }
}
