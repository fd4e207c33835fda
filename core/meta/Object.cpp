#include "core/meta/Object.h"

#include "core/base/Memory.h"
#include "core/meta/DataType.h"

#include <atomic>

CObject::~CObject() {}

namespace {
std::atomic<FDeletingObjectHook> g_pfDeletingObject{nullptr};
} // namespace

FDeletingObjectHook mdSetDeletingObjectHook(FDeletingObjectHook pfHook) { return g_pfDeletingObject.exchange(pfHook); }

void memDeleteObject(CObject *pObject) {
  if (pObject == nullptr) return;
  // The block starts at the most-derived object, which need not be where its CObject part is.
  void *pBlock = dynamic_cast<void *>(pObject);
  const FDeletingObjectHook pfHook = g_pfDeletingObject.load();
  CDataType *pdtCharged = pfHook != nullptr ? pfHook(pBlock) : nullptr;
  if (pdtCharged == nullptr) pdtCharged = pObject->mdGetDataType();
  memReportFree(pBlock, mdtGetStats(pdtCharged));
  pObject->~CObject();
  memFree(pBlock);
}
