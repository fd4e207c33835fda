/*
 * Swaps the hooks of the metadata layer for small functions that work on the test classes, and
 * puts the former ones back after each test. SetUp empties the shared call list and handle table
 * and saves each hook as it replaces it; TearDown deletes the tracked objects, then restores the
 * hooks and the global switches. The static helpers of the fixture build graphs from tracked
 * objects and turn a collected list into names that are easy to compare.
 */
#pragma once
// The fixture of the collection and cloning tests: the test types registered, and the object layer's hooks
// played by the tests themselves: counted references counted in CMcShared, handles numbered in a table,
// resources and proxies by CMcResource and CMcProxy.

#include "core/meta/CollectionResourceHooks.h"
#include "core/meta/ObjectCloning.h"
#include "core/meta/ObjectCollection.h"
#include "core/meta/TypeTable.h"
#include "core/meta/ValueOperations.h"
#include "core/meta/tests/CollectionTestClasses.h"
#include "core/meta/tests/MetaTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The pointer arrives untyped and is cast without a check, so it must be the address of a
// CMcShared.
inline void mcAddRef(void *pso) { static_cast<CMcShared *>(pso)->sh_ctReferences++; }
// Reaching zero does not delete the object, so a test can still read its count.
inline void mcRelease(void *pso) { static_cast<CMcShared *>(pso)->sh_ctReferences--; }

inline std::vector<void *> &mcHandles() {
  static std::vector<void *> s_ap;
  return s_ap;
}
// Gives an object the same number each time it is asked. Numbers are the index plus one, so the
// first object gets 1 and 0 stays free for the empty handle.
inline ULONG mcHandleOf(void *pObject) {
  std::vector<void *> &ap = mcHandles();
  for (size_t i = 0; i < ap.size(); i++) {
    if (ap[i] == pObject) return ULONG(i + 1);
  }
  ap.push_back(pObject);
  return ULONG(ap.size());
}
inline void *mcObjectOf(ULONG ulHandle) {
  const std::vector<void *> &ap = mcHandles();
  // With two entries, 2 yields the second object, while 0 and 3 yield null.
  return ulHandle >= 1 && ulHandle <= ap.size() ? ap[ulHandle - 1] : nullptr;
}

// Distinct addresses that stand for resource files.
inline CResourceFile *mcFile(INDEX i) {
  // Only the addresses matter, and they are never read through as files. The index must be 0 to 7.
  static char s_achFiles[8];
  return reinterpret_cast<CResourceFile *>(&s_achFiles[i]);
}

// Also true for a proxy, since CMcProxy is registered below CMcResource; mcIsProxy tells the two
// apart.
inline BOOL mcIsResource(CDataType *pdt) { return mdtIsDerivedFrom(pdt, CMcResource::md_pdtClassType); }
inline BOOL mcIsProxy(CDataType *pdt) { return mdtIsDerivedFrom(pdt, CMcProxy::md_pdtClassType); }
inline CMcResource *mcResourceOf(const CMetaPointer &mp) { return static_cast<CMcResource *>(mp.mp_pObject); }
inline BOOL mcIsInFile(const CMetaPointer &mp) { return mcResourceOf(mp)->rs_prfFile != nullptr; }
inline CResourceFile *mcOwnerFile(const CMetaPointer &mp) { return mcResourceOf(mp)->rs_prfFile; }
inline CResourceFile *mcGetFile(const CMetaPointer &mp) {
  // Unlike mcOwnerFile, this may be asked about an object that is no resource, so the type is
  // tested before the cast.
  return mcIsResource(mp.mp_pdtDataType) ? mcResourceOf(mp)->rs_prfFile : nullptr;
}
inline CDataType *mcProxiedType(const CMetaPointer &) { return CMcResource::md_pdtClassType; }
// Yields null both for an object that is not a proxy and for a proxy whose target was not set.
inline void *mcResolve(void *pso) {
  CMcProxy *ppx = dynamic_cast<CMcProxy *>(static_cast<CMcShared *>(pso));
  return ppx != nullptr ? ppx->rx_presActual : nullptr;
}

class CollectionTestBase : public testing::Test {
protected:
  void SetUp() override {
    mtSetUpTypes();
    // The core's string has a copy operation; the tests' stand-in registration may lack it.
    CDataType *pdtString = mdtFindTypeByName("CString");
    // Adds the operation only where it is missing, so one that is already registered is kept.
    // TearDown does not remove it.
    if (pdtString->GetOperation(DTFN_COPY) == nullptr) {
      pdtString->dt_pdtfFunctions->Set(DTFN_COPY, reinterpret_cast<FTypeFunction>(&CMetaOperations<CString>::Copy));
    }
    mcCalls().clear();
    mcHandles().clear();
    ctb_pfOldAddRef = mdtSetSmartPointerAddRefHook(&mcAddRef);
    ctb_pfOldRelease = mdtSetSmartPointerReleaseHook(&mcRelease);
    ctb_pfOldHandleOf = mdtSetHandleOfObjectHook(&mcHandleOf);
    ctb_pfOldObjectOf = mdtSetObjectOfHandleHook(&mcObjectOf);
    ctb_crhOld = mdGetCollectionResourceHooks();
    // The braces clear the structure first, so a hook that is not assigned below is null.
    CCollectionResourceHooks crh{};
    crh.crh_pfIsResource = &mcIsResource;
    crh.crh_pfIsProxy = &mcIsProxy;
    crh.crh_pfIsInFile = &mcIsInFile;
    crh.crh_pfGetOwnerFile = &mcOwnerFile;
    crh.crh_pfGetFile = &mcGetFile;
    crh.crh_pfGetProxiedType = &mcProxiedType;
    crh.crh_pfResolveSmartObject = &mcResolve;
    mdSetCollectionResourceHooks(&crh);
  }

  void TearDown() override {
    // Done before the hooks go back, so that no tracked object outlives the hooks it was used
    // with.
    CMcTracked::DeleteAll();
    mdtSetSmartPointerAddRefHook(ctb_pfOldAddRef);
    mdtSetSmartPointerReleaseHook(ctb_pfOldRelease);
    mdtSetHandleOfObjectHook(ctb_pfOldHandleOf);
    mdtSetObjectOfHandleHook(ctb_pfOldObjectOf);
    mdSetCollectionResourceHooks(&ctb_crhOld);
    // The switches get fixed values rather than saved ones, so a test may change them without
    // cleaning up. Proxy resolution is the one that is on by default.
    md_bEditorData = FALSE;
    md_bClipboard = FALSE;
    md_bFreeResourcesExternal = FALSE;
    md_bCloneKeepHandles = FALSE;
    md_bResolveProxies = TRUE;
  }

  // The node enters the live set on construction, so the caller need not delete it.
  static CMcNode *Node(const char *strName, INDEX iValue = 0) {
    CMcNode *pnd = memNew<CMcNode>();
    pnd->nd_strName = strName;
    pnd->nd_iValue = iValue;
    return pnd;
  }
  static CMcResource *Resource(INDEX iValue, CResourceFile *prfFile) {
    CMcResource *pres = memNew<CMcResource>();
    pres->sh_iValue = iValue;
    pres->rs_prfFile = prfFile;
    return pres;
  }
  // Stores a counted reference the way a Ptr would.
  template <class T> static void Refer(CMcRef<T> &ref, T *p) {
    // Counting the new object first keeps the count above zero when the same object is stored
    // again: 1, 2, 1 and not 1, 0, 1.
    if (p != nullptr) mcAddRef(p);
    if (ref.ref_p != nullptr) mcRelease(ref.ref_p);
    ref.ref_p = p;
  }
  // The cast to void yields the start of the complete object, the address that belongs with its
  // run-time type. The object must not be null.
  static CMetaPointer Pair(CObject *pObject) { return CMetaPointer(pObject->mdGetDataType(), dynamic_cast<void *>(pObject)); }

  // The name of a node of a list, or its class's name for another object.
  static std::vector<std::string> Names(const CStaticStackArray<CMetaPointer> &amp) {
    std::vector<std::string> astr;
    for (INDEX i = 0; i < amp.Count(); i++) {
      const CMetaPointer &mp = amp[i];
      // Classes derived from CMcNode pass as well and show their own name; a CMcResource appears
      // as "CMcResource".
      if (mdtIsDerivedFrom(mp.mp_pdtDataType, CMcNode::md_pdtClassType)) {
        astr.push_back(static_cast<CMcNode *>(mp.mp_pObject)->nd_strName.ConstData());
      } else {
        astr.push_back(mp.mp_pdtDataType->GetNameText());
      }
    }
    return astr;
  }

private:
  FSmartPointerAddRefHook ctb_pfOldAddRef = nullptr;
  FSmartPointerReleaseHook ctb_pfOldRelease = nullptr;
  FHandleOfObjectHook ctb_pfOldHandleOf = nullptr;
  FObjectOfHandleHook ctb_pfOldObjectOf = nullptr;
  CCollectionResourceHooks ctb_crhOld{};
};
