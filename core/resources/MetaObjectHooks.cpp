// The metadata stores objects into Ptr<> and Handle<> values (when it reads a file, clones a graph or
// resolves a proxy) through hooks of its own; this layer fills them before the entry point. The metadata
// keeps each hook in a constant-initialised atomic, so the order of initialisation is no matter.
//
// An object is passed by the address where it starts, which is where its CObject part and, for a smart
// object, its CSmartObject part start: every engine class derives from them first.

#include "core/meta/ValueOperations.h"
#include "core/resources/Handle.h"
#include "core/resources/SmartObject.h"

namespace {

void AddRefFromMetadata(void *psoObject) { CSmartObject::AddRef(static_cast<CSmartObject *>(psoObject)); }
ULONG HandleForMetadata(void *pObject) { return hdlGetHandle(static_cast<CObject *>(pObject)); }
void *ObjectForMetadata(ULONG ulHandle) { return hdlGetObject(ulHandle); }

const bool g_bHooksInstalled = [] {
  mdtSetSmartPointerAddRefHook(&AddRefFromMetadata);
  mdtSetHandleOfObjectHook(&HandleForMetadata);
  mdtSetObjectOfHandleHook(&ObjectForMetadata);
  return true;
}();

} // namespace
