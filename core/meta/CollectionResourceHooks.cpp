/*
 * Answers resource questions by forwarding them to one shared table of function pointers. Each
 * query looks its entry up anew, so a newly installed table takes effect from the next call.
 */
#include "core/meta/CollectionResourceHooks.h"

namespace {

// Built on first use, so even a static initialiser in another source file finds it ready, with
// every entry null.
CCollectionResourceHooks &Hooks() {
  static CCollectionResourceHooks s_crh{};
  return s_crh;
}

} // namespace

// Replaces the whole table: an entry left null in the new one does not keep its old hook.
void mdSetCollectionResourceHooks(const CCollectionResourceHooks *pcrh) {
  Hooks() = pcrh != nullptr ? *pcrh : CCollectionResourceHooks{};
}

const CCollectionResourceHooks &mdGetCollectionResourceHooks() { return Hooks(); }

BOOL mdIsResourceClass(CDataType *pdtClass) {
  const auto pf = Hooks().crh_pfIsResource;
  return pdtClass != nullptr && pf != nullptr && pf(pdtClass);
}

BOOL mdIsProxyClass(CDataType *pdtClass) {
  const auto pf = Hooks().crh_pfIsProxy;
  return pdtClass != nullptr && pf != nullptr && pf(pdtClass);
}

// A null object is passed on to the hook here, whereas mdGetResourceFile stops it.
BOOL mdIsResourceInFile(const CMetaPointer &mpResource) {
  const auto pf = Hooks().crh_pfIsInFile;
  return pf != nullptr && pf(mpResource);
}

CResourceFile *mdGetResourceOwnerFile(const CMetaPointer &mpResource) {
  const auto pf = Hooks().crh_pfGetOwnerFile;
  return pf != nullptr ? pf(mpResource) : nullptr;
}

CResourceFile *mdGetResourceFile(const CMetaPointer &mpObject) {
  const auto pf = Hooks().crh_pfGetFile;
  return pf != nullptr && mpObject.mp_pObject != nullptr ? pf(mpObject) : nullptr;
}

CDataType *mdGetProxiedType(const CMetaPointer &mpProxy) {
  const auto pf = Hooks().crh_pfGetProxiedType;
  return pf != nullptr ? pf(mpProxy) : nullptr;
}

// Null means no replacement, whether the hook, the object or a substitute is absent.
void *mdResolveSmartObject(void *psoObject) {
  const auto pf = Hooks().crh_pfResolveSmartObject;
  return pf != nullptr && psoObject != nullptr ? pf(psoObject) : nullptr;
}
