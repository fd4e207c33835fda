#include "core/meta/Object.h"

#include "core/base/Memory.h"
#include "core/meta/DataType.h"

CObject::~CObject() {}

void memDeleteObject(CObject *pObject) {
  if (pObject == nullptr) return;
  // The block starts at the most-derived object, which need not be where its CObject part is.
  void *pBlock = dynamic_cast<void *>(pObject);
  memReportFree(pBlock, mdtGetStats(pObject->mdGetDataType()));
  pObject->~CObject();
  memFree(pBlock);
}
