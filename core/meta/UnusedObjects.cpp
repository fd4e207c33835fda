/*
 * Disposes of leftover objects, naming each one in the log first if asked, and logs their total
 * separately.
 */
#include "core/meta/UnusedObjects.h"

#include "core/base/Console.h"
#include "core/meta/Registration.h"
#include "core/meta/TypeTable.h"

#include <atomic>

INDEX md_iReportUnusedObjects = 1;

MD_MODULE("Core");
MD_VARIABLE(md_iReportUnusedObjects, MGF_COMPLETION);

namespace {

std::atomic<FUnusedObjectDeleter> g_pfDeleter{nullptr};

} // namespace

FUnusedObjectDeleter mdSetUnusedObjectDeleter(FUnusedObjectDeleter pfDeleter) { return g_pfDeleter.exchange(pfDeleter); }

void mdDisposeUnusedObject(INDEX iObject, CDataType *pdt, void *pObject, const CString &strStreamName) {
  if (pObject == nullptr) return;
  // A value of 3 still logs the count but names no objects.
  if (md_iReportUnusedObjects == 2) {
    conInfo("Object %1 type '%2' from '%3' will be deleted because it isn't used.\n", iObject,
            pdt != nullptr ? pdt->GetNameText() : "NULL", strStreamName);
  }
  // Loaded once, so that an exchange on another thread cannot make it null between test and call.
  const FUnusedObjectDeleter pfDeleter = g_pfDeleter.load();
  if (pfDeleter != nullptr) {
    pfDeleter(pdt, pObject);
    return;
  }
  mdtDeleteValue(pdt, pObject);
}

// A read that disposed of nothing logs nothing.
void mdReportUnusedObjects(INDEX ct, const CString &strStreamName) {
  if (ct <= 0 || md_iReportUnusedObjects <= 0) return;
  conTrace("Meta loader deleted %1 unused objects from '%2' file.\n", ct, strStreamName);
}
