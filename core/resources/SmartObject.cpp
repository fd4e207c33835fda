#include "core/resources/SmartObject.h"

#include "core/base/Mutex.h"
#include "core/meta/Registration.h"

#include <atomic>
#include <new>

MD_MODULE("Core");

MD_BEGIN_CLASS(CSmartObject, CObject, 1, MDO_ABSTRACT)
MD_END_CLASS();

namespace {

std::atomic<FReferenceTracker> g_pfReferenceTracker{nullptr};

void ReleaseFromMetadata(void *psoObject) { CSmartObject::Release(static_cast<CSmartObject *>(psoObject)); }

// The metadata frees values of smart-pointer types through this layer. Installed before the entry point;
// the metadata keeps the hook in a constant-initialised atomic, so the order of initialisation is no matter.
const bool g_bReleaseHookInstalled = [] {
  mdtSetSmartPointerReleaseHook(&ReleaseFromMetadata);
  return true;
}();

} // namespace

CMutex &soGetReferenceLock() {
  // Built on first use and never destroyed: smart objects are still released by static destructors.
  alignas(CMutex) static unsigned char s_aubStorage[sizeof(CMutex)];
  static CMutex *s_pmx = new (s_aubStorage) CMutex();
  return *s_pmx;
}

FReferenceTracker resSetReferenceTracker(FReferenceTracker pfTracker) {
  return g_pfReferenceTracker.exchange(pfTracker);
}

CSmartObject::~CSmartObject() {}

void CSmartObject::OnZeroReferences() { memDeleteObject(this); }

CSmartObject *CSmartObject::GetActualObject() { return nullptr; }

void CSmartObject::StartLoading() {}

BOOL CSmartObject::IsLoaded() { return FALSE; }

void CSmartObject::AddRef(CSmartObject *pso) {
  if (pso == nullptr) return;
  CScopedLock sl(soGetReferenceLock());
  pso->so_slReferences++;
}

SLONG CSmartObject::Release(CSmartObject *pso) {
  if (pso == nullptr) return 0;
  CScopedLock sl(soGetReferenceLock());
  const SLONG slCount = --pso->so_slReferences;
  if (slCount < 1) {
    // The object may be gone when this returns; nothing of it is read afterwards.
    pso->OnZeroReferences();
    return 0;
  }
  const FReferenceTracker pfTracker = g_pfReferenceTracker.load();
  if (pfTracker != nullptr) pfTracker(pso);
  return slCount;
}

// Counted references.

CSmartPointer::CSmartPointer(CSmartObject *pso) : sp_psoObject(pso) { CSmartObject::AddRef(pso); }

CSmartPointer::CSmartPointer(const CSmartPointer &sp) : sp_psoObject(sp.sp_psoObject) {
  CSmartObject::AddRef(sp_psoObject);
}

CSmartPointer::~CSmartPointer() { CSmartObject::Release(sp_psoObject); }

CSmartPointer &CSmartPointer::operator=(CSmartPointer &&sp) noexcept {
  if (&sp == this) return *this;
  CSmartObject *psoOld = sp_psoObject;
  sp_psoObject = sp.sp_psoObject;
  sp.sp_psoObject = nullptr;
  CSmartObject::Release(psoOld);
  return *this;
}

void CSmartPointer::SetObject(CSmartObject *pso) {
  // The new reference first: storing the object already held must not let it reach zero in between.
  CSmartObject::AddRef(pso);
  CSmartObject *psoOld = sp_psoObject;
  sp_psoObject = pso;
  CSmartObject::Release(psoOld);
}

CSmartObject *CSmartPointer::GetObject() const {
  // Repeated at every use: a resource may be flagged again later.
  if (sp_psoObject != nullptr && (sp_psoObject->so_ulFlags & SOF_RESOLVE) != 0) {
    const_cast<CSmartPointer *>(this)->SetObject(sp_psoObject->GetActualObject());
  }
  return sp_psoObject;
}
